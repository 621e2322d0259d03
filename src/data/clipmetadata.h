/*
 * Holds what describes a clip and the recording it came from, as two independent SystemData
 * objects. Setters for numbered fields go through setField with the field's number, and the JSON
 * code uses the same numbers to choose what to write and to mark what a read changed. IDs, the
 * chunk group and the source have no number and are assigned directly. A new numbered field
 * therefore needs an enum value, a setter and a line in both JSON methods.
 */
#pragma once

#include "data/systemdata.h"
#include "media/timecode.h"

namespace Kelm {

//! A clip's descriptive metadata: names, scene, take, capture time and timecodes.
class ClipMetaData : public SystemData
{
public:
    // A number has meaning only together with its class: CaptureData counts from 0, so 1 is the
    // clip name here and the tape there. Two fields of one class must not share a number.
    enum Field { ClipNameField = 1, ClipNameWithExtensionField = 2, SceneField = 3, TakeField = 4,
                 CapturedField = 5, TimecodeInField = 6, TimecodeOutField = 7 };

    int metadataID() const { return m_metadataID; }
    QString clipName() const { return m_clipName; }
    QString clipNameWithExtension() const { return m_clipNameWithExtension; }
    QString scene() const { return m_scene; }
    QString take() const { return m_take; }
    QDateTime captured() const { return m_captured; }
    Media::Timecode timecodeIn() const { return m_timecodeIn; }
    Media::Timecode timecodeOut() const { return m_timecodeOut; }
    QUuid metadataUuid() const { return m_metadataUuid; }

    // Plain assignment without setField, so a new ID is not reported as a field change.
    void setMetadataID(int id) { m_metadataID = id; }
    void setMetadataUuid(const QUuid &uuid) { m_metadataUuid = uuid; }
    void setClipName(const QString &name) { setField(m_clipName, name, ClipNameField); }
    void setClipNameWithExtension(const QString &name) { setField(m_clipNameWithExtension, name, ClipNameWithExtensionField); }
    void setScene(const QString &scene) { setField(m_scene, scene, SceneField); }
    void setTake(const QString &take) { setField(m_take, take, TakeField); }
    void setCaptured(const QDateTime &when) { setField(m_captured, when, CapturedField); }
    // In and out are stored one by one; neither setter compares its value with the other.
    void setTimecodeIn(const Media::Timecode &t) { setField(m_timecodeIn, t, TimecodeInField); }
    void setTimecodeOut(const Media::Timecode &t) { setField(m_timecodeOut, t, TimecodeOutField); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    // -1 means that no ID is set, and toJSON then leaves the key out.
    int m_metadataID = -1;
    QString m_clipName;
    QString m_clipNameWithExtension;
    QString m_scene;
    QString m_take;
    QDateTime m_captured;
    Media::Timecode m_timecodeIn;
    Media::Timecode m_timecodeOut;
    QUuid m_metadataUuid;
};

//! The capture (an ingest recording) that a clip belongs to.
class CaptureData : public SystemData
{
public:
    enum Field { ProjectField = 0, TapeField = 1, RecordingIDField = 2 };

    int captureID() const { return m_captureID; }
    bool hasCaptureID() const { return m_captureID != -1; }
    int chunkGroupID() const { return m_chunkGroupID; }
    int chunkGroupIndex() const { return m_chunkGroupIndex; }
    QUuid chunkGroupUuid() const { return m_chunkGroupUuid; }
    QString project() const { return m_project; }
    QString tape() const { return m_tape; }
    QUuid recordingID() const { return m_recordingID; }
    QString source() const { return m_source; }

    // This setter and the four after it assign directly, because their members have no entry in
    // Field.
    void setCaptureID(int id) { m_captureID = id; }
    void setChunkGroupID(int id) { m_chunkGroupID = id; }
    void setChunkGroupIndex(int index) { m_chunkGroupIndex = index; }
    void setChunkGroupUuid(const QUuid &uuid) { m_chunkGroupUuid = uuid; }
    void setSource(const QString &source) { m_source = source; }
    void setProject(const QString &project) { setField(m_project, project, ProjectField); }
    void setTape(const QString &tape) { setField(m_tape, tape, TapeField); }
    void setRecordingID(const QUuid &id) { setField(m_recordingID, id, RecordingIDField); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_captureID = -1;
    // toJSON writes this only when it is above 0, so 0 counts as unset just like -1.
    int m_chunkGroupID = -1;
    // Starts at -1 because 0 is a valid index and has to stay distinct from "not set".
    int m_chunkGroupIndex = -1;
    QUuid m_chunkGroupUuid;
    QString m_project;
    QString m_tape;
    QUuid m_recordingID;
    QString m_source;
};

} // namespace Kelm
