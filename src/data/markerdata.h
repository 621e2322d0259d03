/*
 * Holds two separate kinds of marker: one with its own small set of fields, tied to a capture, and
 * one that is a full log entry tied to a sequence. Setters that go through setField pass a field
 * number, which the JSON writers look at for partial bodies. The setters for marker, capture and
 * sequence IDs store plainly, as those values are written whenever they are set.
 */
#pragma once

#include "data/logentrydata.h"
#include "data/systemdata.h"
#include "media/timecode.h"

#include <QColor>

namespace Kelm {

//! A point on a capture: time, colour, comment, user and custom fields.
class BaseMarker : public CustomSystemData
{
public:
    enum Field { TimeField = 1, CommentField = 2, ColorField = 3, UserField = 4, ModifiedField = 5 };

    Media::Timecode time() const { return m_time; }
    QColor color() const { return m_color; }
    QString comment() const { return m_comment; }
    QString user() const { return m_user; }
    QDateTime modified() const { return m_modified; }
    int markerID() const { return m_markerID; }
    QUuid markerUuid() const { return m_markerUuid; }
    // Needs both a positive ID and a uuid, so a marker just built, with ID -1, is not valid until
    // both are set.
    bool isValid() const { return m_markerID >= 1 && !m_markerUuid.isNull(); }

    void setTime(const Media::Timecode &time) { setField(m_time, time, TimeField); }
    void setComment(const QString &comment) { setField(m_comment, comment, CommentField); }
    void setColor(const QColor &color) { setField(m_color, color, ColorField); }
    void setUser(const QString &user) { setField(m_user, user, UserField); }
    void setModifiedDate(const QDateTime &when) { setField(m_modified, when, ModifiedField); }
    void setMarkerID(int id) { m_markerID = id; }
    void setMarkerUuid(const QUuid &uuid) { m_markerUuid = uuid; }

    QVariantMap markerToJSON(int flags) const;
    bool markerFromJSON(const QVariantMap &json);

protected:
    // The derived class names the JSON key of the ID; markerToJSON and markerFromJSON both use it,
    // so the ID is written and read under the same name.
    explicit BaseMarker(const QString &idKey) : m_idKey(idKey) {}
    BaseMarker(const QString &idKey, const Media::Timecode &time, const QString &comment, const QColor &colour)
        : m_time(time), m_color(colour), m_comment(comment), m_idKey(idKey) {}

private:
    Media::Timecode m_time;
    QColor m_color;
    QString m_comment;
    QString m_user;
    QDateTime m_modified;
    int m_markerID = -1;
    QString m_idKey;
    QUuid m_markerUuid;
};

//! A marker on a capture.
class OldCaptureMarker : public BaseMarker
{
public:
    OldCaptureMarker();
    OldCaptureMarker(const Media::Timecode &time, const QString &comment, const QColor &colour);

    int captureID() const { return m_captureID; }
    void setCaptureID(int id) { m_captureID = id; }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_captureID = -1;
};

//! A marker on a sequence: a log entry tied to the sequence's timeline or to one
//! of its entries.
class SequenceMarkerData : public LogEntryData
{
public:
    // Shares one number space with the fields of LogEntryData: 15 is free there, between
    // EventField (14) and ApprovedField (17). A number used twice would make two fields look
    // modified together.
    enum Field { SequenceEntryIDField = 15 };

    SequenceMarkerData() = default;

    int sequenceEntryID() const { return m_sequenceEntryID; }
    int sequenceID() const { return m_sequenceID; }
    Media::Timecode timeInSequence() const { return m_timeInEntry; }

    void setSequenceEntryID(int id) { setField(m_sequenceEntryID, id, SequenceEntryIDField); }
    void setSequenceID(int id) { m_sequenceID = id; }
    // Marks InTimeField although it stores m_timeInEntry, because toJSON tests that one field for
    // whichever of the two times it writes.
    void setTimeInSequence(const Media::Timecode &time) { setField(m_timeInEntry, time, InTimeField); }

    bool isValid() const override { return m_logEntryID >= 1 && !m_uuid.isNull(); }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_sequenceEntryID = -1;
    int m_sequenceID = -1;
    Media::Timecode m_timeInEntry;
};

} // namespace Kelm
