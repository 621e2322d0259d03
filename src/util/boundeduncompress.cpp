#include "util/boundeduncompress.h"

#include <QtEndian>

#include <climits>

#include <zlib.h>

namespace Util {

namespace {

// The first step of output room; it doubles as the stream fills it.
constexpr int firstRoom = 64 * 1024;

} // namespace

bool uncompressBounded(const QByteArray &packed, int maxBytes, QByteArray *out, QString *error)
{
    out->clear();
    if (packed.size() < 4) {
        *error = QStringLiteral("%1 bytes are too short for a length").arg(packed.size());
        return false;
    }
    const quint32 declared = qFromBigEndian<quint32>(packed.constData());
    // The bound keeps one byte past the length inside an int.
    if (declared > quint32(qBound(0, maxBytes, INT_MAX - 1))) {
        *error = QStringLiteral("declares %1 bytes, above the limit of %2").arg(declared).arg(maxBytes);
        return false;
    }
    if (declared == 0 && packed.size() == 4)
        return true;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        *error = QStringLiteral("cannot start inflating");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData() + 4));
    stream.avail_in = uInt(packed.size() - 4);
    // One byte past the length tells a stream that holds more from one that fits.
    const qint64 limit = qint64(declared) + 1;
    QByteArray buffer(int(qMin<qint64>(limit, firstRoom)), Qt::Uninitialized);
    int result = Z_OK;
    while (true) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer.data() + stream.total_out);
        stream.avail_out = uInt(buffer.size() - qint64(stream.total_out));
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK || qint64(stream.total_out) >= limit)
            break;
        if (stream.avail_out != 0) {
            // All input taken, output room left, and no end of the stream.
            result = Z_BUF_ERROR;
            break;
        }
        buffer.resize(int(qMin<qint64>(limit, qint64(buffer.size()) * 2)));
    }
    const qint64 produced = qint64(stream.total_out);
    inflateEnd(&stream);
    if (produced > qint64(declared)) {
        *error = QStringLiteral("unpacks to more than its length of %1 bytes").arg(declared);
        return false;
    }
    if (result != Z_STREAM_END) {
        *error = result == Z_BUF_ERROR ? QStringLiteral("no complete zlib stream: it is cut short")
                                       : QStringLiteral("no complete zlib stream: zlib error %1").arg(result);
        return false;
    }
    buffer.truncate(int(produced));
    *out = buffer;
    return true;
}

} // namespace Util
