// Reads arbitrary text as the name of a media file and asks whether it is one
// of the separate audio files of an Avid-style MXF clip (a name from a camera
// card or a folder, so outside input). The answer may depend on the name only,
// never on the folder it sits in.
// fuzz-libs: kelm_util
#include "util/filetype.h"

#include <QFileInfo>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(bytes), int(size));
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return 0;
    const bool alone = Util::FileType::mxfNamePattern(QFileInfo(name));
    const bool inFolder = Util::FileType::mxfNamePattern(QFileInfo(QStringLiteral("/card/CONTENTS/") + name));
    if (alone != inFolder)
        __builtin_trap();
    (void)Util::FileType::isAvidMxf(QFileInfo(QStringLiteral("/card/") + name));
    return 0;
}
