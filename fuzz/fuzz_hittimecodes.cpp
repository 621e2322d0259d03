// The in and out timecodes of a search hit, as the search service sends them
// with a hit (text that carries its own rate): a hit that reads a time must
// write it back in the same text, under every key a hit of its kind writes
// ("time" for a marker, "in_time" and "out_time" for a log entry), and reading
// that back must give the same time; a text it cannot read leaves the time
// unset. The input is the in text, then a NUL, then the out text.
// fuzz-sources: search/searchresult.cpp
#include "search/searchresult.h"

#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkKey(const QVariantMap &written, const char *key, const Media::Timecode &time, bool expected)
{
    const QString name = QLatin1String(key);
    if (written.contains(name) != expected)
        abort();
    if (expected && written.value(name).toString() != time.toString(Media::Timecode::FormatWithRate))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QString inText = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString outText = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    for (const char *idKey : { "marker_id", "log_entry_id" }) {
        Search::ResultWithData hit;
        hit.fromJSON(QVariantMap{ { QLatin1String(idKey), 7 }, { QStringLiteral("in"), inText }, { QStringLiteral("out"), outText } });
        const bool hasIn = !hit.in.frameRate().isNull();
        const bool hasOut = !hit.out.frameRate().isNull();
        // A time read is one of the text's own: never a time its fields do not say.
        if ((hasIn && !hit.in.isValid()) || (hasOut && !hit.out.isValid()))
            abort();
        const QVariantMap written = hit.toJSON().toMap();
        const bool marker = hit.markerId > 0;
        checkKey(written, "in", hit.in, hasIn);
        checkKey(written, "out", hit.out, hasOut);
        checkKey(written, "time", hit.in, hasIn && marker);
        checkKey(written, "in_time", hit.in, hasIn && !marker);
        checkKey(written, "out_time", hit.out, hasOut && !marker);

        Search::ResultWithData back;
        back.fromJSON(written);
        if (!(back.in == hit.in) || !(back.out == hit.out))
            abort();
        if (back.in.frameRate().isNull() != !hasIn || back.out.frameRate().isNull() != !hasOut)
            abort();
    }
    return 0;
}
