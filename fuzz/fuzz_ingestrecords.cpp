// The ingest servers' values as they arrive: the first byte picks the reader, the
// rest is the peer's bytes. RPC stream forms (sources, source use, capture jobs,
// disk figures), the ingest service's JSON (jobs, capture lists, capture-clip
// messages) and the job password's packed text. A value that reads cleanly must
// write bytes that read back to the same value, and what was read is used the
// way the client uses it (frame counts of timecodes, clip ids, disk figures).
#include "data/acquiredsource.h"
#include "data/capturedescription.h"
#include "data/ingestcaptureclips.h"
#include "data/ingestjobdata.h"
#include "data/ingestsource.h"
#include "data/jobdescription.h"
#include "util/diskinfo.h"
#include "util/json.h"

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

//! Reads the value; a clean read must survive a write and a second read unchanged.
template<typename T>
void roundTrip(const QByteArray &bytes)
{
    QDataStream in(bytes);
    T value;
    in >> value;
    if (in.status() != QDataStream::Ok)
        return;
    const QByteArray written = bytesOf(value);
    QDataStream again(written);
    T second;
    again >> second;
    if (again.status() != QDataStream::Ok || bytesOf(second) != written)
        std::abort();
}

void readJob(const QVariant &body)
{
    Ingest::JobData job;
    job.fromJSON(body);
    (void)job.effectiveType();
    (void)(job.requestedEnd - job.requestedStart).frames();
    (void)job.actualStart.toString();
    Ingest::JobData again;
    again.fromJSON(job.toJSON());
    again.toJSON();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 8) {
    case 0:
        roundTrip<QList<Ingest::Source>>(bytes);
        break;
    case 1:
        roundTrip<Ingest::AcquiredSourceList>(bytes);
        break;
    case 2:
        roundTrip<Ingest::JobDescriptionList>(bytes);
        break;
    case 3: {
        QDataStream in(bytes);
        DiskInfo info;
        in >> info;
        (void)info.isValid();
        break;
    }
    case 4:
        readJob(Util::JSON::toVariant(bytes));
        break;
    case 5: {
        Ingest::CaptureClips clips;
        if (clips.fromJSON(Util::JSON::toVariant(bytes)))
            (void)clips.clipIds();
        break;
    }
    case 6: {
        const CaptureDescription capture(Util::JSON::toVariant(bytes));
        roundTrip<CaptureDescription>(bytesOf(capture));
        break;
    }
    default:
        (void)Ingest::JobData::decodePassword(QString::fromLatin1(bytes));
        break;
    }
    return 0;
}
