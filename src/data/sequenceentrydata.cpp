/*
 * Checks and records changes to a clip placement and converts it to and from JSON. Setters that
 * find a real change store it and mark its field, and toJSON uses those marks when the
 * ModifiedOnly flag is given. Reading a body marks fields as well, so a freshly parsed entry
 * counts as modified in what the body supplied. The project variant runs the base conversion
 * first, under its own ID and UUID keys, and then adds its two extra values.
 */
#include "data/sequenceentrydata.h"

#include "data/resourcelocation.h"

namespace Kelm {

namespace {
const QString kClipID = QStringLiteral("clip_id");
const QString kStart = QStringLiteral("start");
const QString kEnd = QStringLiteral("end");
const QString kName = QStringLiteral("name");
const QString kComment = QStringLiteral("comment");
const QString kComments = QStringLiteral("comments");
const QString kThumbnail = QStringLiteral("thumbnail");
const QString kSequenceID = QStringLiteral("sequence_id");
const QString kSequenceIndex = QStringLiteral("sequence_index");
const QString kSubclip = QStringLiteral("subclip");
const QString kMulticam = QStringLiteral("multicam_offset_data");
} // namespace

SequenceEntryData::SequenceEntryData(int clipID, const Media::Timecode &start, const Media::Timecode &end,
                                     const QString &name, const QString &thumbnail, const QString &comment)
    : m_clipID(clipID), m_start(start), m_end(end), m_name(name), m_thumbnail(thumbnail), m_comment(comment)
{
    // Only a warning: the entry is still built with the bad ID, and isValid() then reports false.
    // The constructor sets its members directly, so it marks no field as modified.
    if (clipID <= 0)
        qWarning() << "invalid clip for sequence entry";
}

void SequenceEntryData::setThumbnailImage(const QImage &image)
{
    // The cache key compares identity, not pixels. Copies of one image share a key and are
    // skipped, while the same picture loaded twice has two keys and counts as a change.
    if (image.cacheKey() == m_thumbnailImage.cacheKey())
        return;
    m_thumbnailImage = image;
    markModified(ThumbnailField);
}

void SequenceEntryData::setSequence(int sequenceID, int sequenceIndex)
{
    // ID and index form one position under a single field number, so a change to either marks
    // both.
    if (sequenceID == m_sequenceID && sequenceIndex == m_sequenceIndex)
        return;
    m_sequenceID = sequenceID;
    m_sequenceIndex = sequenceIndex;
    markModified(SequenceField);
}

void SequenceEntryData::setStart(const Media::Timecode &start)
{
    if (start == m_start)
        return;
    // The check is skipped while the end has a null frame rate, and it only warns; the new start
    // is stored either way. To move 100-200 to 300-400 without a warning, set the end first:
    // calling setStart(300) first would compare 300 with the old end of 200.
    if (!m_end.frameRate().isNull() && start > m_end)
        qWarning() << "SequenceEntry: start time set after end time: end:" << m_end.toString(0)
                   << "new start:" << start.toString(0);
    m_start = start;
    markModified(StartField);
}

void SequenceEntryData::setEnd(const Media::Timecode &end)
{
    if (end == m_end)
        return;
    // Mirror of the check in setStart. When a range moves to an earlier place, set the start
    // first, or the new end falls before the old start and this warns.
    if (!m_start.frameRate().isNull() && end < m_start)
        qWarning() << "SequenceEntry: end time set before start time: start:" << m_start.toString(0)
                   << "new end:" << end.toString(0);
    m_end = end;
    markModified(EndField);
}

QVariant SequenceEntryData::toJSON(int flags) const
{
    QVariantMap json;
    // The entry ID and UUID are written whatever the flags say, so that a body holding only
    // modified fields still tells which entry it belongs to.
    if (m_entryID != -1)
        json.insert(m_idKey, m_entryID);
    if (!m_uuid.isNull())
        json.insert(m_uuidKey, uuidText(m_uuid));
    if (writes(flags, ClipIDField))
        json.insert(kClipID, m_clipID);
    if (writes(flags, StartField))
        json.insert(kStart, timecodeToVariant(m_start));
    if (writes(flags, EndField))
        json.insert(kEnd, timecodeToVariant(m_end));
    if (writes(flags, NameField))
        json.insert(kName, m_name);
    if (writes(flags, CommentField))
        json.insert(kComment, m_comment);
    if (writes(flags, ThumbnailField)) {
        json.insert(kThumbnail, m_thumbnail);
        // The path is derived from the name for the reader's use. fromJSON does not read it back,
        // so the name remains the only stored value.
        if (!m_thumbnail.isEmpty())
            json.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
    }
    if (m_sequenceID != -1)
        json.insert(kSequenceID, m_sequenceID);
    // A full body gives the index once either half of the position is set: sequence 12 with index
    // -1 still writes -1, while -1 and -1 write nothing. With ModifiedOnly the index goes out only
    // if setSequence or fromJSON marked it.
    const bool placed = m_sequenceID != -1 || m_sequenceIndex != -1;
    if (isFieldModified(SequenceField) || (!(flags & ModifiedOnly) && placed))
        json.insert(kSequenceIndex, m_sequenceIndex);
    return json;
}

bool SequenceEntryData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "SequenceEntryData"))
        return false;
    // A body without the ID key leaves the present ID alone, unlike the UUID below, which is reset
    // to null when its key is missing.
    if (json.contains(m_idKey))
        m_entryID = intFromJSON(json, m_idKey);
    if (!json.contains(m_uuidKey))
        m_uuid = QUuid();
    readUuid(json, m_uuidKey, m_uuid);
    if (json.contains(kClipID)) {
        m_clipID = intFromJSON(json, kClipID);
        markModified(ClipIDField);
    }
    if (readTimecode(json, kStart, m_start))
        markModified(StartField);
    if (readTimecode(json, kEnd, m_end))
        markModified(EndField);
    readField(json, kName, m_name, NameField);
    readField(json, kComment, m_comment, CommentField);
    // The plural key is accepted with a warning. It is read after 'comment', so if a body has
    // both, the text of 'comments' is the one kept.
    if (json.contains(kComments)) {
        qWarning() << "SequenceEntryData::fromJSON: use 'comment' rather than 'comments'";
        readField(json, kComments, m_comment, CommentField);
    }
    readField(json, kThumbnail, m_thumbnail, ThumbnailField);
    // The sequence ID alone marks nothing; the position is marked only when the index is present.
    if (json.contains(kSequenceID))
        m_sequenceID = intFromJSON(json, kSequenceID);
    if (json.contains(kSequenceIndex)) {
        m_sequenceIndex = intFromJSON(json, kSequenceIndex);
        markModified(SequenceField);
    }
    return true;
}

// ---------------------------------------------------------------------------

ProjectClipEntryData::ProjectClipEntryData()
    : SequenceEntryData(QStringLiteral("project_clip_id"), QStringLiteral("project_clip_uuid"))
{
}

ProjectClipEntryData::ProjectClipEntryData(int clipID, const Media::Timecode &start, const Media::Timecode &end,
                                           const QString &name, const QString &thumbnail, const QString &comment)
    : SequenceEntryData(clipID, start, end, name, thumbnail, comment)
{
    // This base constructor leaves the sequence entry keys in place, so they are replaced here.
    // Without this, the object would read and write its ID and UUID under the wrong names.
    m_idKey = QStringLiteral("project_clip_id");
    m_uuidKey = QStringLiteral("project_clip_uuid");
}

QVariant ProjectClipEntryData::toJSON(int flags) const
{
    QVariantMap json = SequenceEntryData::toJSON(flags).toMap();
    // The flag has no field number, so it is written for any flags, but only when true. A missing
    // key therefore stands for false in a full body.
    if (m_subclip)
        json.insert(kSubclip, true);
    if (!m_multicamOffsetData.isEmpty() && writes(flags, MulticamOffsetDataField))
        json.insert(kMulticam, m_multicamOffsetData);
    return json;
}

bool ProjectClipEntryData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "ProjectClipEntryData"))
        return false;
    // The result can be ignored because the body has already been turned into a map above.
    SequenceEntryData::fromJSON(json);
    if (json.contains(kSubclip))
        m_subclip = json.value(kSubclip).toBool();
    // Cleared first so that offsets from an earlier body do not survive one that lacks the key.
    m_multicamOffsetData.clear();
    readField(json, kMulticam, m_multicamOffsetData, MulticamOffsetDataField);
    return true;
}

} // namespace Kelm
