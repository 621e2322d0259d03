/*
 * Describes a stretch of a clip by its start and end timecodes, together with its position in a
 * sequence, and tracks which of these values changed. The JSON names of the ID and the UUID are
 * data members, which lets the derived project entry reuse the whole conversion under other keys.
 * Both classes share one set of change marks per object, so their field numbers form a single
 * range.
 */
#pragma once

#include "data/systemdata.h"
#include "media/timecode.h"

#include <QImage>

namespace Kelm {

//! One clip placed in a sequence: which clip, which frames of it, and where.
class SequenceEntryData : public SystemData
{
public:
    // Values mark changes in SystemData and must stay distinct, also from those of
    // ProjectClipEntryData below.
    enum Field { ClipIDField = 1, StartField = 2, EndField = 3, NameField = 4, CommentField = 5,
                 ThumbnailField = 6, SequenceField = 8 };

    SequenceEntryData() = default;
    SequenceEntryData(int clipID, const Media::Timecode &start, const Media::Timecode &end, const QString &name,
                      const QString &thumbnail, const QString &comment);

    int sequenceEntryID() const { return m_entryID; }
    int clipID() const { return m_clipID; }
    Media::Timecode start() const { return m_start; }
    Media::Timecode end() const { return m_end; }
    QString name() const { return m_name; }
    QString thumbnail() const { return m_thumbnail; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    // Returns a reference to the member, so it must not be kept beyond the life of the entry.
    const QString &comment() const { return m_comment; }
    int sequenceID() const { return m_sequenceID; }
    int sequenceIndex() const { return m_sequenceIndex; }
    QUuid uuid() const { return m_uuid; }

    // Neither the entry ID nor the UUID has a field number. Setting them marks nothing, and toJSON
    // writes them whenever they are set.
    void setSequenceEntryID(int id) { m_entryID = id; }
    void setUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setClipID(int id) { setField(m_clipID, id, ClipIDField); }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setComment(const QString &comment) { setField(m_comment, comment, CommentField); }
    void setThumbnail(const QString &name) { setField(m_thumbnail, name, ThumbnailField); }
    void setThumbnailImage(const QImage &image);
    void setSequence(int sequenceID, int sequenceIndex);
    void setStart(const Media::Timecode &start);
    void setEnd(const Media::Timecode &end);

    // Needs the entry's own ID and UUID as well as a clip. An entry made with the six-argument
    // constructor is thus invalid until setSequenceEntryID and setUuid have been called.
    virtual bool isValid() const { return m_entryID >= 1 && m_clipID >= 1 && !m_uuid.isNull(); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

protected:
    // For derived classes that store the entry under other JSON keys; the keys must be in place
    // before toJSON or fromJSON runs.
    SequenceEntryData(const QString &idKey, const QString &uuidKey) : m_idKey(idKey), m_uuidKey(uuidKey) {}

    int m_entryID = -1;
    int m_clipID = -1;
    Media::Timecode m_start;
    Media::Timecode m_end;
    QString m_name;
    QString m_thumbnail;
    // Held in memory only; the JSON carries the thumbnail's name, not this image.
    QImage m_thumbnailImage;
    QString m_comment;
    // -1 in both the ID and the index means that the entry is not placed in a sequence.
    int m_sequenceID = -1;
    int m_sequenceIndex = -1;
    QString m_idKey = QStringLiteral("sequence_entry_id");
    QString m_uuidKey = QStringLiteral("sequence_entry_uuid");
    QUuid m_uuid;
};

//! A clip placed in a project: a sequence entry under the project's own keys,
//! with a subclip flag and multicam offsets.
class ProjectClipEntryData : public SequenceEntryData
{
public:
    // Continues the base numbering, where 8 is the highest. Reusing a base value would make one
    // change look like the other.
    enum Field { MulticamOffsetDataField = 9 };

    ProjectClipEntryData();
    ProjectClipEntryData(int clipID, const Media::Timecode &start, const Media::Timecode &end, const QString &name,
                         const QString &thumbnail, const QString &comment);

    bool isSubclip() const { return m_subclip; }
    QString multicamOffsetData() const { return m_multicamOffsetData; }
    // Sets the flag without a change mark.
    void setSubclip(bool subclip) { m_subclip = subclip; }
    void setMulticamOffsetData(const QString &data) { setField(m_multicamOffsetData, data, MulticamOffsetDataField); }

    bool isValid() const override { return SequenceEntryData::isValid(); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    bool m_subclip = false;
    QString m_multicamOffsetData;
};

} // namespace Kelm
