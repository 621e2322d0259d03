// fuzz-sources: delete/deleteerrordetail.cpp
// The detail that a failed deletion shows is cut out of whatever error text a
// server sent: the result is always part of the text, and it is either the
// whole text or a part without double quotes.
#include "delete/deleteerrordetail.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString detail = deleteErrorDetail(text);
    if (!text.contains(detail))
        abort();
    if (detail != text && detail.contains(QLatin1Char('"')))
        abort();
    return 0;
}
