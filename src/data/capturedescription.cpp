/*
 * Builds a CaptureDescription from JSON, compares it member by member and streams it through
 * QDataStream. Registering the type with its stream operators lets a QVariant that holds one be
 * written and read as binary. The two stream operators describe one format and must change
 * together.
 */
#include "data/capturedescription.h"

#include "data/datastreamlist.h"
#include "data/ingestjson_p.h"

namespace {

// The lambda runs during static initialisation, and the constant exists only to trigger it;
// without the registration a QVariant could not stream the type.
[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<CaptureDescription>("CaptureDescription");
    qRegisterMetaTypeStreamOperators<CaptureDescription>("CaptureDescription");
    return 0;
}();

} // namespace

CaptureDescription::CaptureDescription(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    sourceNames = map.value(QStringLiteral("source_names")).toStringList();
    serverId = Ingest::json::uuid(map, "server_id");
    jobId = Ingest::json::uuid(map, "job_id");
    // A default-built description has -1 here, so it compares unequal to one read from JSON
    // without these keys, which has 0.
    channel = Ingest::json::int32(map, "channel", 0);
    captureId = Ingest::json::int32(map, "capture_id", 0);
    clipName = map.value(QStringLiteral("clipname")).toString();
    start = Media::Timecode::fromString(map.value(QStringLiteral("start")).toString(),
                                        Media::Timecode::FormatWithRate, Media::FrameRate());
}

bool CaptureDescription::operator==(const CaptureDescription &other) const
{
    return sourceNames == other.sourceNames && serverId == other.serverId && channel == other.channel
        && jobId == other.jobId && captureId == other.captureId && clipName == other.clipName
        && start == other.start;
}

QDataStream &operator<<(QDataStream &stream, const CaptureDescription &description)
{
    // The count goes first, as 32 bits, because the reader must know how many names follow.
    stream << qint32(description.sourceNames.size());
    for (const QString &name : description.sourceNames)
        stream << name;
    return stream << description.serverId << description.channel << description.jobId << description.captureId
                  << description.clipName << description.start;
}

QDataStream &operator>>(QDataStream &stream, CaptureDescription &description)
{
    QList<QString> names;
    Kelm::DataStream::readList(stream, names, 4, "CaptureDescription");
    description.sourceNames = names;
    return stream >> description.serverId >> description.channel >> description.jobId >> description.captureId
                  >> description.clipName >> description.start;
}
