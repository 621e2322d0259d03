/*
 * Converts a job record to and from its JSON map, packs and unpacks the password, and works out
 * which job type applies. Reading merges into the existing record: keys such as the channels,
 * schedule, state and events keep their old value when absent, while the name, thumbnail, user and
 * attempts are replaced in any case. Both directions take the type from effectiveType(), which
 * depends on the schedule and the channels, so those must be filled in before it is called.
 */
#include "data/ingestjobdata.h"

#include "data/ingestjson_p.h"
#include "data/resourcelocation.h"
#include "data/systemdata.h"
#include "util/boundeduncompress.h"

namespace Ingest {

namespace {

// A password is tiny; refuse a form that claims or unpacks to more.
constexpr int maxPasswordBytes = 4096;

// An absent key returns false and leaves the output untouched. The calls below ignore the result,
// so a job read again without a date keeps the date it had.
bool readDate(const QVariantMap &map, const char *name, QDateTime &out)
{
    const auto it = map.constFind(json::key(name));
    if (it == map.constEnd())
        return false;
    out = Kelm::SystemData::dateTimeFromJSON(it->toString());
    return true;
}

} // namespace

// qCompress puts the uncompressed length in four bytes ahead of the zlib data, so the packed form
// is not a bare zlib stream. Base64 is pure ASCII, which makes the Latin-1 conversion lossless.
QString JobData::encodePassword(const QString &text)
{
    return QString::fromLatin1(qCompress(text.toUtf8()).toBase64());
}

// An empty input is a normal case and returns without a warning; a failed decoding warns and gives
// an empty string too, so a caller can't tell the two apart by the result. The warnings leave out
// the text itself.
QString JobData::decodePassword(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // With this option an illegal character yields an empty array instead of being skipped, and
    // the check below relies on that.
    const QByteArray packed = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (packed.isEmpty()) {
        qWarning() << "Ingest::JobData::decodePassword: the password is no Base64 text";
        return QString();
    }
    QByteArray plain;
    QString error;
    // The limit counts UTF-8 bytes, not characters: a text of two-byte characters reaches 4096 at
    // 2048 characters.
    if (!Util::uncompressBounded(packed, maxPasswordBytes, &plain, &error)) {
        qWarning().noquote() << "Ingest::JobData::decodePassword: refused the packed password:" << error;
        return QString();
    }
    return QString::fromUtf8(plain);
}

// A valid schedule wins over a file source. The emptiness checks must come before first(), which
// may not be called on an empty list. A file source in a second channel, or second in the first
// channel, does not change the type.
JobType JobData::effectiveType() const
{
    if (schedule.isValid())
        return ScheduledJob;
    if (!channels.isEmpty() && !channels.first().sources.isEmpty() && channels.first().sources.first().isFileIngest())
        return FileIngestJob;
    return type;
}

bool JobData::hasEvents(qint32 minimumSeverity) const
{
    for (const JobEvent &event : events) {
        if (event.severity >= minimumSeverity)
            return true;
    }
    return false;
}

bool JobData::fromJSON(const QVariant &value)
{
    // A value that is no map turns into an empty one, so the call still succeeds and handles every
    // key as absent.
    const QVariantMap map = value.toMap();
    jobId = json::uuid(map, "job_id");
    name.clear();
    json::readText(map, "name", name);
    thumbnail.clear();
    json::readText(map, "thumbnail", thumbnail);
    if (map.contains(QStringLiteral("channels")))
        channels = ChannelData::listFromJSON(map.value(QStringLiteral("channels")));
    json::readInt(map, "order", order);
    if (map.contains(QStringLiteral("schedule")))
        schedule.fromJSON(map.value(QStringLiteral("schedule")));
    if (map.contains(QStringLiteral("sequence_data")))
        sequenceData.fromJSON(map.value(QStringLiteral("sequence_data")));
    user = map.value(QStringLiteral("user")).toString();
    if (map.contains(QStringLiteral("password")))
        password = decodePassword(map.value(QStringLiteral("password")).toString());
    json::readTimecode(map, "requested_start_timecode", requestedStart);
    json::readTimecode(map, "requested_end_timecode", requestedEnd);
    json::readTimecode(map, "actual_start_timecode", actualStart);
    json::readTimecode(map, "actual_end_timecode", actualEnd);
    json::readTimecode(map, "current_timecode", currentTimecode);
    if (map.contains(QStringLiteral("state")))
        state = jobStateFromString(map.value(QStringLiteral("state")).toString());
    readDate(map, "created", created);
    readDate(map, "started", started);
    readDate(map, "completed", completed);
    progressValue = json::int32(map, "progress", 0);
    json::readInt(map, "capture_id", capture);
    if (map.contains(QStringLiteral("events")))
        events = JobEvent::listFromJSON(map.value(QStringLiteral("events")));
    attempts = 0;
    json::readInt(map, "attempts", attempts);
    json::readText(map, "custom_configuration_name", customConfigurationName);
    json::readInt(map, "custom_configuration_id", customConfigurationId);
    // Setting UserJob first stops effectiveType() from falling back to the type of an earlier
    // read. With a valid schedule the result is ScheduledJob and "job_type" is ignored; with
    // neither schedule nor file source, an absent "job_type" leaves UserJob and an unknown text
    // gives 0.
    type = UserJob;
    type = effectiveType();
    if (type != FileIngestJob && type != ScheduledJob && map.contains(QStringLiteral("job_type")))
        type = jobTypeFromString(map.value(QStringLiteral("job_type")).toString());
    json::readText(map, "stopped_by", stoppedBy);
    return true;
}

QVariant JobData::toJSON() const
{
    QVariantMap map;
    json::writeUuid(map, "job_id", jobId);
    // The derived type is sent rather than the stored one, so a UserJob that was given a valid
    // schedule goes out as scheduled.
    map.insert(QStringLiteral("job_type"), jobTypeToString(effectiveType()));
    if (!name.isEmpty())
        map.insert(QStringLiteral("name"), name);
    if (!thumbnail.isEmpty()) {
        map.insert(QStringLiteral("thumbnail"), thumbnail);
        // This path is derived from the thumbnail on each write, and fromJSON() does not read it
        // back.
        map.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, thumbnail));
    }
    map.insert(QStringLiteral("channels"), ChannelData::listToJSON(channels));
    if (schedule.isValid())
        map.insert(QStringLiteral("schedule"), schedule.toJSON());
    if (sequenceData.isValid())
        map.insert(QStringLiteral("sequence_data"), sequenceData.toJSON());
    if (!user.isEmpty())
        map.insert(QStringLiteral("user"), user);
    if (!password.isEmpty())
        map.insert(QStringLiteral("password"), encodePassword(password));
    json::writeTimecode(map, "requested_start_timecode", requestedStart);
    json::writeTimecode(map, "requested_end_timecode", requestedEnd);
    json::writeTimecode(map, "actual_start_timecode", actualStart);
    json::writeTimecode(map, "actual_end_timecode", actualEnd);
    json::writeTimecode(map, "current_timecode", currentTimecode);
    // The state gates this whole block: a job with capture id 12 but state 0 writes no
    // "capture_id". The actual and current timecodes are handled above, whatever the state.
    if (state != JobInvalid) {
        map.insert(QStringLiteral("state"), jobStateToString(state));
        const QList<QPair<const char *, const QDateTime *>> dates{ { "created", &created },
                                                                  { "started", &started },
                                                                  { "completed", &completed } };
        for (const auto &date : dates) {
            if (!date.second->isNull())
                map.insert(json::key(date.first), Kelm::SystemData::dateTimeToJSON(*date.second));
        }
        if (progressValue >= 0)
            map.insert(QStringLiteral("progress"), progressValue);
        if (capture > 0)
            map.insert(QStringLiteral("capture_id"), capture);
        if (!events.isEmpty())
            map.insert(QStringLiteral("events"), JobEvent::listToJSON(events));
    }
    // Just -1 means unset here, so an order of 0 is written, unlike the ids, which need a value
    // above 0.
    if (order != -1)
        map.insert(QStringLiteral("order"), order);
    map.insert(QStringLiteral("attempts"), attempts);
    if (!customConfigurationName.isEmpty())
        map.insert(QStringLiteral("custom_configuration_name"), customConfigurationName);
    if (customConfigurationId > 0)
        map.insert(QStringLiteral("custom_configuration_id"), customConfigurationId);
    if (!stoppedBy.isEmpty())
        map.insert(QStringLiteral("stopped_by"), stoppedBy);
    return map;
}

} // namespace Ingest
