// fuzz-sources: widgets/mimeidlist.cpp
// Reads arbitrary bytes as the id list a drop carries: every whole 32-bit id
// and nothing of a torn last one.
#include "widgets/mimeidlist.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QMimeData mime;
    mime.setData(QStringLiteral("application/clip.id.list"),
                 QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (idListFromMimeData(&mime, QStringLiteral("application/clip.id.list")).size() != int(size / 4))
        __builtin_trap();
    return 0;
}
