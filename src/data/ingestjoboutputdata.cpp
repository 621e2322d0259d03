/*
 * Converts the settings of one capture output to and from a JSON map. Reading first resets the
 * record's own fields, then takes over the keys it finds; writing leaves out values that count as
 * unset. For fields where false or empty is a real value, a separate has-flag decides whether the
 * key is written. Both directions end with the base class's handling of custom data, which gets
 * the same map.
 */
#include "data/ingestjoboutputdata.h"

#include "data/ingestjson_p.h"
#include "data/listrule.h"
#include "util/utilities.h"
#include "util/wrappertype.h"

namespace Ingest {

// Resets the fields this class adds but keeps the custom setting and the base part. These are
// copied into a fresh object first, because the final assignment overwrites the whole record.
void JobOutputData::clear()
{
    JobOutputData fresh;
    fresh.setCustom(custom());
    // The casts to the base reference limit this assignment to the Kelm::SystemData part; without
    // them it would copy the old output fields back.
    static_cast<Kelm::SystemData &>(fresh) = static_cast<const Kelm::SystemData &>(*this);
    *this = fresh;
}

bool JobOutputData::fromJSON(const QVariant &value)
{
    clear();
    const QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("format")))
        format = json::uuid(map, "format");
    if (map.contains(QStringLiteral("container")))
        container = Util::WrapperType::fromString(map.value(QStringLiteral("container")).toString());
    json::readText(map, "codec", codec);
    if (map.contains(QStringLiteral("frame_rate")))
        frameRate = Media::FrameRate::fromRationalString(map.value(QStringLiteral("frame_rate")).toString());
    if (map.contains(QStringLiteral("audio_channels"))) {
        // The flag follows the presence of the key, not its content, so an empty channel text is
        // also remembered and written back as a key.
        hasAudioChannels = true;
        audioChannels = Util::bitArrayFromString(map.value(QStringLiteral("audio_channels")).toString());
    }
    hasCaptureData = json::readBool(map, "capture_data", captureData);
    clipName = map.value(QStringLiteral("clipname")).toString();
    if (map.contains(QStringLiteral("clips")))
        clips = Kelm::readRecords<JobClipData>(map.value(QStringLiteral("clips")),
                                               [](JobClipData &clip, const QVariant &element) {
                                                   // JobClipData::fromJSON() always returns true, so
                                                   // this callback refuses no element.
                                                   return clip.fromJSON(element);
                                               });
    if (map.contains(QStringLiteral("clipname_tokens")))
        StringToken::listFromJSON(map.value(QStringLiteral("clipname_tokens")), clipNameTokens);
    project = map.value(QStringLiteral("project")).toString();
    tape = map.value(QStringLiteral("tape")).toString();
    scene = map.value(QStringLiteral("scene")).toString();
    take = map.value(QStringLiteral("take")).toString();
    comment = map.value(QStringLiteral("comment")).toString();
    creationDate = dateTimeFromJSON(map.value(QStringLiteral("creation_date")).toString());
    json::readInt(map, "chunk_length_seconds", chunkLength);
    if (map.contains(QStringLiteral("locations"))) {
        // A list in the map replaces the existing locations as a whole, and an empty list leaves
        // none.
        locations.clear();
        for (const QVariant &element : map.value(QStringLiteral("locations")).toList()) {
            OutputLocation location;
            location.fromJSON(element);
            locations.append(location);
        }
    }
    startTimecode = Media::Timecode();
    stopTimecode = Media::Timecode();
    json::readTimecode(map, "start_timecode", startTimecode);
    json::readTimecode(map, "stop_timecode", stopTimecode);
    hasWidescreen = json::readBool(map, "widescreen", widescreen);
    if (map.contains(QStringLiteral("cropping_rect"))) {
        // The conversion works on the variant in place, so it needs a copy that can be changed. If
        // the variant holds no rectangle afterwards, toRect() gives a null one, and the flag is
        // set all the same.
        QVariant rect = map.value(QStringLiteral("cropping_rect"));
        customValueFromJSON(QMetaType::QRect, rect);
        hasCroppingRect = true;
        croppingRect = rect.toRect();
    }
    json::readInt(map, "parent_clip_id", parentClipId);
    json::readText(map, "tape_source_id", tapeSourceId);
    json::readInt(map, "project_id", projectId);
    json::readInt(map, "project_folder_id", projectFolderId);
    json::readInt(map, "project_entry_id", projectEntryId);
    hasPartialRewrap = json::readBool(map, "partial_rewrap", partialRewrap);
    // The map is passed on whole, including the keys already read above.
    customFromJSON(map);
    return true;
}

QVariant JobOutputData::toJSON(int flags) const
{
    QVariantMap map;
    json::writeUuid(map, "format", format);
    // A container of 0 counts as unset. The lowercased display name is the text that fromJSON()
    // hands to WrapperType::fromString(), so a change to a display name also changes what is
    // exchanged.
    if (container != 0)
        map.insert(QStringLiteral("container"), Util::WrapperType::displayName(container).toLower());
    if (!codec.isEmpty())
        map.insert(QStringLiteral("codec"), codec);
    if (frameRate.isValid())
        map.insert(QStringLiteral("frame_rate"), frameRate.toRationalString());
    if (hasAudioChannels)
        map.insert(QStringLiteral("audio_channels"), Util::bitArrayToString(audioChannels));
    // The flag decides here, not the value: with it set, false is written as false; without it,
    // even true is left out.
    if (hasCaptureData)
        map.insert(QStringLiteral("capture_data"), captureData);
    if (!clipName.isEmpty())
        map.insert(QStringLiteral("clipname"), clipName);
    if (!clips.isEmpty()) {
        QVariantList list;
        for (const JobClipData &clip : clips)
            list.append(clip.toJSON());
        map.insert(QStringLiteral("clips"), list);
    }
    if (!clipNameTokens.isEmpty())
        map.insert(QStringLiteral("clipname_tokens"), StringToken::listToJSON(clipNameTokens));
    // These five texts share one rule, so the loop pairs each key with a pointer to its member. An
    // empty text writes no key, and reading then gives an empty text again.
    const QList<QPair<const char *, const QString *>> texts{
        { "project", &project }, { "tape", &tape }, { "scene", &scene }, { "take", &take }, { "comment", &comment }
    };
    for (const auto &text : texts) {
        if (!text.second->isEmpty())
            map.insert(json::key(text.first), *text.second);
    }
    if (!creationDate.isNull())
        map.insert(QStringLiteral("creation_date"), dateTimeToJSON(creationDate));
    if (chunkLength > 0)
        map.insert(QStringLiteral("chunk_length_seconds"), chunkLength);
    if (!locations.isEmpty()) {
        QVariantList list;
        for (const OutputLocation &location : locations)
            list.append(location.toJSON());
        map.insert(QStringLiteral("locations"), list);
    }
    json::writeTimecode(map, "start_timecode", startTimecode);
    json::writeTimecode(map, "stop_timecode", stopTimecode);
    if (hasWidescreen)
        map.insert(QStringLiteral("widescreen"), widescreen);
    if (hasCroppingRect) {
        QVariant rect = croppingRect;
        customValueToJSON(QMetaType::QRect, rect);
        map.insert(QStringLiteral("cropping_rect"), rect);
    }
    // An id of 0 or below counts as unset. With a project id of 12 and a folder id of 0,
    // "project_id" is written and "project_folder_id" is not. The tape source id is a text and is
    // handled separately below.
    const QList<QPair<const char *, qint32>> ids{ { "parent_clip_id", parentClipId },
                                                 { "project_id", projectId },
                                                 { "project_folder_id", projectFolderId },
                                                 { "project_entry_id", projectEntryId } };
    for (const auto &id : ids) {
        if (id.second > 0)
            map.insert(json::key(id.first), id.second);
    }
    if (!tapeSourceId.isEmpty())
        map.insert(QStringLiteral("tape_source_id"), tapeSourceId);
    if (hasPartialRewrap)
        map.insert(QStringLiteral("partial_rewrap"), partialRewrap);
    // The custom data goes in last, into a map that already holds the keys above. The flags have
    // no influence on those keys; they are just handed on here.
    customToJSON(map, flags);
    return map;
}

} // namespace Ingest
