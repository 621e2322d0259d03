// The byte-range headers of a proxy server's replies: a "Content-Range" the
// block cache accepts has its first byte at or before its last and, with a
// known total, inside the file, and reads back from its own text; a
// "Content-Length" it accepts is a plain number.
// fuzz-sources: player/cacherangeheaders.cpp
#include "player/cacherangeheaders.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024)
        return 0;
    const QByteArray header(reinterpret_cast<const char *>(data), int(size));
    Cache::RangeHeaders::ContentRange range;
    if (Cache::RangeHeaders::parseContentRange(header, &range)) {
        if (range.first < 0 || range.last < range.first || (range.total >= 0 && range.last >= range.total)
            || range.total < -1)
            abort();
        const QByteArray text = "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last) + '/'
                                + (range.total < 0 ? QByteArray("*") : QByteArray::number(range.total));
        Cache::RangeHeaders::ContentRange back;
        if (!Cache::RangeHeaders::parseContentRange(text, &back) || back.first != range.first
            || back.last != range.last || back.total != range.total)
            abort();
    }
    qint64 length = -1;
    if (Cache::RangeHeaders::parseContentLength(header, &length) && length < 0)
        abort();
    return 0;
}
