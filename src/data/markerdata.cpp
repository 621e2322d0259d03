/*
 * Turns markers into JSON maps and back, both for points on a capture and for log entries placed
 * on a sequence. Capture markers build on markerToJSON and markerFromJSON and then add the capture
 * ID. Sequence markers let LogEntryData do the main work, then move its ID keys and swap its in
 * time for a time on the sequence or within one entry. Readers note what they took in with
 * markModified, and under ModifiedOnly the writers consult those marks.
 */
#include "data/markerdata.h"

namespace Kelm {

namespace {
const QString kMarkerUuid = QStringLiteral("marker_uuid");
const QString kTime = QStringLiteral("time");
const QString kColor = QStringLiteral("color");
const QString kComment = QStringLiteral("comment");
const QString kUser = QStringLiteral("user");
const QString kModified = QStringLiteral("modified");
const QString kCaptureID = QStringLiteral("capture_id");
const QString kMarkerID = QStringLiteral("marker_id");
const QString kLogEntryID = QStringLiteral("log_entry_id");
const QString kLogEntryUuid = QStringLiteral("log_entry_uuid");
const QString kSequenceMarkerID = QStringLiteral("sequence_marker_id");
const QString kSequenceMarkerUuid = QStringLiteral("sequence_marker_uuid");
const QString kSequenceEntryID = QStringLiteral("sequence_entry_id");
const QString kSequenceID = QStringLiteral("sequence_id");
const QString kInTime = QStringLiteral("in_time");
const QString kTimeInSequence = QStringLiteral("time_in_sequence");
const QString kTimeInEntry = QStringLiteral("time_in_sequence_entry");
const QString kCreated = QStringLiteral("created_date");
} // namespace

// A full body leaves out values that are unset. With ModifiedOnly the mark alone decides, so a
// comment marked modified and now empty still goes out as empty text, where the full form drops
// it. The ID and uuid stand outside this test and are written whenever they are set.
QVariantMap BaseMarker::markerToJSON(int flags) const
{
    const bool full = !(flags & ModifiedOnly);
    auto wanted = [&](bool fullCondition, int field) { return full ? fullCondition : isFieldModified(field); };
    QVariantMap json;
    if (m_markerID != -1)
        json.insert(m_idKey, m_markerID);
    if (!m_markerUuid.isNull())
        json.insert(kMarkerUuid, uuidText(m_markerUuid));
    if (wanted(!m_time.frameRate().isNull(), TimeField))
        json.insert(kTime, timecodeToVariant(m_time));
    if (wanted(m_color.isValid(), ColorField))
        json.insert(kColor, m_color.name());
    if (wanted(!m_comment.isEmpty(), CommentField))
        json.insert(kComment, m_comment);
    if (wanted(!m_user.isEmpty(), UserField))
        json.insert(kUser, m_user);
    if (wanted(!m_modified.isNull(), ModifiedField))
        json.insert(kModified, dateTimeToJSON(m_modified));
    customToJSON(json, flags);
    return json;
}

bool BaseMarker::markerFromJSON(const QVariantMap &json)
{
    m_markerID = intFromJSON(json, m_idKey);
    // A body without the key clears the old uuid, so an object that is read into twice does not
    // keep the identity of the first marker.
    if (!json.contains(kMarkerUuid))
        m_markerUuid = QUuid();
    readUuid(json, kMarkerUuid, m_markerUuid);
    if (readTimecode(json, kTime, m_time))
        markModified(TimeField);
    if (readColor(json, kColor, m_color))
        markModified(ColorField);
    readField(json, kComment, m_comment, CommentField);
    readField(json, kUser, m_user, UserField);
    if (readDateTime(json, kModified, m_modified))
        markModified(ModifiedField);
    return customFromJSON(json);
}

OldCaptureMarker::OldCaptureMarker() : BaseMarker(kMarkerID) {}

OldCaptureMarker::OldCaptureMarker(const Media::Timecode &time, const QString &comment, const QColor &colour)
    : BaseMarker(kMarkerID, time, comment, colour)
{
}

QVariant OldCaptureMarker::toJSON(int flags) const
{
    QVariantMap json = markerToJSON(flags);
    if (m_captureID != -1)
        json.insert(kCaptureID, m_captureID);
    return json;
}

bool OldCaptureMarker::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "OldCaptureMarker"))
        return false;
    markerFromJSON(json);
    m_captureID = intFromJSON(json, kCaptureID);
    return true;
}

// ---------------------------------------------------------------------------

QVariant SequenceMarkerData::toJSON(int flags) const
{
    // What the base wrote under the log entry keys is moved to the sequence marker keys; take()
    // removes each value as it is moved, so the body carries it once.
    QVariantMap json = LogEntryData::toJSON(flags).toMap();
    if (json.contains(kLogEntryID))
        json.insert(kSequenceMarkerID, json.take(kLogEntryID));
    if (json.contains(kLogEntryUuid))
        json.insert(kSequenceMarkerUuid, json.take(kLogEntryUuid));
    if (m_sequenceEntryID > 0)
        json.insert(kSequenceEntryID, m_sequenceEntryID);
    if (m_sequenceID > 0)
        json.insert(kSequenceID, m_sequenceID);
    // At most one time key replaces in_time, picked by the entry ID: with -1 the in time goes out
    // as time_in_sequence, with 7 m_timeInEntry goes out as time_in_sequence_entry. Both share
    // InTimeField, so one mark covers either in a ModifiedOnly body.
    json.remove(kInTime);
    if (!(flags & ModifiedOnly) || isFieldModified(InTimeField)) {
        if (m_sequenceEntryID < 1)
            json.insert(kTimeInSequence, timecodeToVariant(m_inTime));
        else
            json.insert(kTimeInEntry, timecodeToVariant(m_timeInEntry));
    }
    return json;
}

bool SequenceMarkerData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "SequenceMarkerData"))
        return false;
    if (!LogEntryData::fromJSON(json))
        return false;
    // The base reader has already run, so the sequence keys have the last word. Without the check,
    // a body lacking this key would overwrite the ID that the base left.
    if (json.contains(kSequenceMarkerID))
        m_logEntryID = intFromJSON(json, kSequenceMarkerID);
    readUuid(json, kSequenceMarkerUuid, m_uuid);
    if (json.contains(kSequenceEntryID)) {
        m_sequenceEntryID = intFromJSON(json, kSequenceEntryID);
        markModified(SequenceEntryIDField);
    }
    if (json.contains(kSequenceID))
        m_sequenceID = intFromJSON(json, kSequenceID);
    if (!json.value(kTimeInSequence).toString().isEmpty() && readTimecode(json, kTimeInSequence, m_inTime))
        markModified(InTimeField);
    // Read into a local first, so a text that can't be read leaves both times as they were. When a
    // body carries both times this one wins: the in time taken just above is cleared again.
    if (!json.value(kTimeInEntry).toString().isEmpty()) {
        Media::Timecode entryTime;
        if (readTimecode(json, kTimeInEntry, entryTime)) {
            m_inTime = Media::Timecode();
            m_timeInEntry = entryTime;
            markModified(InTimeField);
        }
    }
    return true;
}

} // namespace Kelm
