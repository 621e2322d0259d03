// Readers of the values that arrive over the RPC connections. The first byte
// picks the reader, the rest is the peer's stream. Besides not crashing or
// allocating from a bad count, a value that reads cleanly must write bytes that
// read back to the same value, and whatever was read is then used the way the
// program uses it (frame counts, text forms, active sizes), where a value no
// check stopped would overflow.
#include "data/ingestdevicetype.h"
#include "data/outputformat.h"
#include "data/proxymanagementconfig.h"
#include "data/restorejob.h"
#include "data/serverinfo.h"
#include "data/userdata.h"
#include "data/zuvrecords.h"
#include "media/encoding.h"
#include "media/framegeometry.h"
#include "media/timecode.h"
#include "util/timeinterval.h"

#include <QByteArray>
#include <QDataStream>

#include <cstdint>
#include <cstdlib>

namespace {

template<typename T>
QByteArray bytesOf(const T &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

void use(const Media::Timecode &t)
{
    (void)t.frames();
    for (int format = 0; format <= 7; ++format)
        (void)t.toString(format);
    (void)(t + t);
    (void)t.addSeconds(-1);
}

void use(const Media::FrameGeometry &geometry)
{
    (void)geometry.activeSize();
}

void use(const Media::Encoding &encoding)
{
    use(encoding.geometry());
    (void)encoding.activeSize();
}

void use(const Zuv::RestoreItem &item)
{
    use(item.start);
    use(item.end);
}

void use(const Zuv::RestoreJob &job)
{
    for (const Zuv::RestoreItem &item : job.items)
        use(item);
}

void use(const QList<Ingest::OutputFormat> &formats)
{
    for (const Ingest::OutputFormat &format : formats)
        use(format.videoEncoding);
}

void use(TimeInterval interval)
{
    (void)interval.toString();
    interval.normalise();
    (void)TimeInterval::fromString(interval.toString());
}

template<typename T>
void use(const T &)
{
}

//! Reads one value and uses it; when the read is clean, it must be writable (a
//! reply goes back to the server as an update) and, when \a stable, its written
//! form must settle.
template<typename T>
void check(const QByteArray &input, bool stable = true)
{
    T value;
    QDataStream in(input);
    in >> value;
    use(value);
    if (in.status() != QDataStream::Ok)
        return;
    const QByteArray once = bytesOf(value);
    if (!stable)
        return;
    T again;
    QDataStream second(once);
    second >> again;
    if (second.status() != QDataStream::Ok || bytesOf(again) != once)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 17) {
    case 0: check<Util::ServerInfo>(input); break;
    // Qt's own date-time form does not settle for dates outside its range.
    case 1: check<Zuv::RestoreJob>(input, false); break;
    case 2: check<Zuv::RestoreItem>(input); break;
    case 3: check<Zuv::BackupDetailList>(input); break;
    case 4: check<QList<Zuv::RestoreTarget>>(input); break;
    case 5: check<QList<Zuv::BackupRaid>>(input); break;
    case 6: check<QList<Zuv::BackupTapeServer>>(input); break;
    case 7: check<Zuv::BackupLocationOnZuvServer>(input); break;
    case 8: check<Zuv::Backup>(input); break;
    case 9: {
        ProxyManagementConfig config;
        QDataStream in(input);
        in >> config;
        break;
    }
    case 10: check<TimeInterval>(input); break;
    // An unknown encoding name reads as the registry's fallback, so the bytes
    // need not be stable; the reader must still hold.
    case 11: check<QList<Ingest::OutputFormat>>(input, false); break;
    case 12: check<Kelm::Features>(input); break;
    case 14: check<Media::Timecode>(input); break;
    case 15: check<Media::FrameGeometry>(input); break;
    // An encoding carries its registry entry's fields beside the streamed geometry.
    case 16: check<Media::Encoding>(input, false); break;
    default: check<Ingest::DeviceTypes>(input); break;
    }
    return 0;
}
