/*
 * Converts clip metadata and capture data to JSON maps and back. Writing leaves out unset IDs and
 * asks writes() about the numbered fields. Reading first turns the body into a map, then fills the
 * members and reports changed fields under the same field numbers. What a missing key does differs
 * from member to member, so check the single line before relying on it when an object is read
 * twice.
 */
#include "data/clipmetadata.h"

namespace Kelm {

namespace {
// Reading and writing share these constants, so a key cannot differ between the two directions.
// They are built during static initialisation, so static objects in other source files must not
// depend on them.
const QString kMetadataID = QStringLiteral("metadata_id");
const QString kMetadataUuid = QStringLiteral("metadata_uuid");
const QString kClipName = QStringLiteral("clip_name");
const QString kClipNameExt = QStringLiteral("clip_name_with_extension");
const QString kScene = QStringLiteral("scene");
const QString kTake = QStringLiteral("take");
const QString kCaptured = QStringLiteral("captured");
const QString kTimecodeIn = QStringLiteral("timecode_in");
const QString kTimecodeOut = QStringLiteral("timecode_out");

const QString kCaptureID = QStringLiteral("capture_id");
const QString kChunkGroupID = QStringLiteral("chunk_group_id");
const QString kChunkGroupIndex = QStringLiteral("chunk_group_index");
const QString kChunkGroupUuid = QStringLiteral("chunk_group_uuid");
const QString kProject = QStringLiteral("project");
const QString kTape = QStringLiteral("tape");
const QString kRecordingID = QStringLiteral("recording_id");
const QString kSource = QStringLiteral("source");
} // namespace

QVariant ClipMetaData::toJSON(int flags) const
{
    QVariantMap json;
    // An unset ID is left out instead of being written as -1. The flags play no part in this.
    if (m_metadataID != -1)
        json.insert(kMetadataID, m_metadataID);
    if (!m_metadataUuid.isNull())
        json.insert(kMetadataUuid, uuidText(m_metadataUuid));
    if (writes(flags, ClipNameField))
        json.insert(kClipName, m_clipName);
    if (writes(flags, ClipNameWithExtensionField))
        json.insert(kClipNameExt, m_clipNameWithExtension);
    if (writes(flags, SceneField))
        json.insert(kScene, m_scene);
    if (writes(flags, TakeField))
        json.insert(kTake, m_take);
    if (writes(flags, CapturedField))
        json.insert(kCaptured, dateTimeToJSON(m_captured));
    if (writes(flags, TimecodeInField))
        json.insert(kTimecodeIn, timecodeToVariant(m_timecodeIn));
    if (writes(flags, TimecodeOutField))
        json.insert(kTimecodeOut, timecodeToVariant(m_timecodeOut));
    return json;
}

bool ClipMetaData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    // A body that cannot be turned into a map ends the read here, before a member has been
    // touched.
    if (!bodyToMap(body, json, "ClipMetaData"))
        return false;
    // Assigned with or without the key in the body, so an ID from an earlier read does not
    // survive.
    m_metadataID = intFromJSON(json, kMetadataID);
    // Cleared first, so that a body without the key does not leave the UUID of an earlier read in
    // place.
    if (!json.contains(kMetadataUuid))
        m_metadataUuid = QUuid();
    readUuid(json, kMetadataUuid, m_metadataUuid);
    readField(json, kClipName, m_clipName, ClipNameField);
    readField(json, kClipNameExt, m_clipNameWithExtension, ClipNameWithExtensionField);
    readField(json, kScene, m_scene, SceneField);
    readField(json, kTake, m_take, TakeField);
    // Date and timecode readers return a bool instead of taking the field number, so the field has
    // to be marked here.
    if (readDateTime(json, kCaptured, m_captured))
        markModified(CapturedField);
    if (readTimecode(json, kTimecodeIn, m_timecodeIn))
        markModified(TimecodeInField);
    if (readTimecode(json, kTimecodeOut, m_timecodeOut))
        markModified(TimecodeOutField);
    return true;
}

QVariant CaptureData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_captureID != -1)
        json.insert(kCaptureID, m_captureID);
    if (writes(flags, TapeField))
        json.insert(kTape, m_tape);
    if (writes(flags, ProjectField))
        json.insert(kProject, m_project);
    if (writes(flags, RecordingIDField))
        json.insert(kRecordingID, uuidText(m_recordingID));
    // The group ID and the index have different limits: an ID of 0 is left out, while an index of
    // 0 is a real position and is written. Group 0 with index 0 therefore gives only the index.
    if (m_chunkGroupID > 0)
        json.insert(kChunkGroupID, m_chunkGroupID);
    if (m_chunkGroupIndex >= 0)
        json.insert(kChunkGroupIndex, m_chunkGroupIndex);
    if (!m_chunkGroupUuid.isNull())
        json.insert(kChunkGroupUuid, uuidText(m_chunkGroupUuid));
    // Written even when empty and whatever the flags say, since source has no field number.
    json.insert(kSource, m_source);
    return json;
}

bool CaptureData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "CaptureData"))
        return false;
    m_captureID = intFromJSON(json, kCaptureID);
    // A body without this key keeps the group ID already held, unlike the capture ID above. The
    // index below follows the same rule.
    if (json.contains(kChunkGroupID))
        m_chunkGroupID = intFromJSON(json, kChunkGroupID);
    readUuid(json, kChunkGroupUuid, m_chunkGroupUuid);
    if (json.contains(kChunkGroupIndex))
        m_chunkGroupIndex = intFromJSON(json, kChunkGroupIndex);
    readField(json, kProject, m_project, ProjectField);
    readField(json, kTape, m_tape, TapeField);
    if (readUuid(json, kRecordingID, m_recordingID))
        markModified(RecordingIDField);
    // A missing key gives an invalid QVariant and so an empty string, which clears the earlier
    // source.
    m_source = json.value(kSource).toString();
    return true;
}

} // namespace Kelm
