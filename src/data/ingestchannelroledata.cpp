/*
 * Converts one source of a channel to and from JSON. Reading starts from a cleared record, so a
 * missing key means the default; writing mostly leaves out unset values, while the role and the
 * output list are always present. Clips and outputs convert themselves.
 */
#include "data/ingestchannelroledata.h"

#include "data/ingestjson_p.h"

namespace Ingest {

namespace {

// Indexed by the ChannelRole number, so the order must follow that enum; the 4 in the loops and
// checks below is this table's length.
const char *const roleNames[] = { "not_set", "sdi_ingest", "file_ingest", "playout" };

} // namespace

// Members not named here keep their defaults, such as sequenceId -1 and no outputs.
ChannelRoleData::ChannelRoleData(const QUuid &sourceId, const QString &name, TimecodeSource timecode, qint32 input)
    : sourceUuid(sourceId), sourceName(name), timecodeSource(timecode), routerInput(input), role(SdiIngest)
{
}

bool ChannelRoleData::fromJSON(const QVariant &value)
{
    clear();
    const QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("role"))) {
        const QString text = map.value(QStringLiteral("role")).toString();
        role = RoleNotSet;
        // Starts at 1 because RoleNotSet is already assigned: "not_set" and unknown texts both end
        // there.
        for (int i = 1; i < 4; ++i) {
            if (text == QLatin1String(roleNames[i]))
                role = i;
        }
    }
    if (map.contains(QStringLiteral("source_id")))
        sourceUuid = json::uuid(map, "source_id");
    json::readText(map, "source_name", sourceName);
    if (map.contains(QStringLiteral("timecode_source")))
        timecodeSource = timecodeSourceFromString(map.value(QStringLiteral("timecode_source")).toString());
    if (map.contains(QStringLiteral("source_clips"))) {
        for (const QVariant &element : map.value(QStringLiteral("source_clips")).toList()) {
            JobFileData clip;
            // An element that fails to parse is dropped and the rest are kept; the outputs below
            // follow the same rule.
            if (clip.fromJSON(element))
                sourceClips.append(clip);
        }
    }
    json::readTimecode(map, "sequence_start_timecode", sequenceStartTimecode);
    json::readInt(map, "sequence_id", sequenceId);
    json::readText(map, "device_name", deviceName);
    json::readInt(map, "router_input", routerInput);
    if (map.contains(QStringLiteral("outputs"))) {
        for (const QVariant &element : map.value(QStringLiteral("outputs")).toList()) {
            JobOutputData output;
            if (output.fromJSON(element))
                outputs.append(output);
        }
    }
    if (map.contains(QStringLiteral("black_duration"))) {
        // Presence is kept apart from the value, so toJSON() can tell a given duration from none
        // at all.
        hasBlackDuration = true;
        json::readTimecode(map, "black_duration", blackDuration);
    }
    return true;
}

QVariant ChannelRoleData::toJSON() const
{
    QVariantMap map;
    // The role is a plain integer and may lie outside the table, hence the range check. The
    // "invalid" written then reads back as RoleNotSet.
    map.insert(QStringLiteral("role"),
               role >= 0 && role < 4 ? QString::fromLatin1(roleNames[role]) : QStringLiteral("invalid"));
    json::writeUuid(map, "source_id", sourceUuid);
    if (!sourceName.isEmpty())
        map.insert(QStringLiteral("source_name"), sourceName);
    if (timecodeSource != NoTimecodeSource)
        map.insert(QStringLiteral("timecode_source"), timecodeSourceToString(timecodeSource));
    if (!sourceClips.isEmpty()) {
        QVariantList list;
        for (const JobFileData &clip : sourceClips)
            list.append(clip.toJSON());
        map.insert(QStringLiteral("source_clips"), list);
    }
    json::writeTimecode(map, "sequence_start_timecode", sequenceStartTimecode);
    // For sequences 0 counts as unset, but router input 0 below is a real input and is sent; only
    // negative inputs are left out.
    if (sequenceId > 0)
        map.insert(QStringLiteral("sequence_id"), sequenceId);
    if (!deviceName.isEmpty())
        map.insert(QStringLiteral("device_name"), deviceName);
    if (routerInput >= 0)
        map.insert(QStringLiteral("router_input"), routerInput);
    QVariantList outputList;
    for (const JobOutputData &output : outputs)
        outputList.append(output.toJSON(0));
    // The receiver gets the key even for an empty list.
    map.insert(QStringLiteral("outputs"), outputList);
    if (hasBlackDuration)
        map.insert(QStringLiteral("black_duration"), blackDuration.toString(Media::Timecode::FormatWithRate));
    return map;
}

} // namespace Ingest
