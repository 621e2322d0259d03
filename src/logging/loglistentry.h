#pragma once

#include "data/logentrydata.h"

#include <QDebug>
#include <QList>
#include <QMetaType>

namespace Logging {

//! One row of the log list: a logged moment or range with one record per capture
//! it was logged against (several when captures are logged together). Getters take
//! a capture id and read that capture's record, else the first; setters write the
//! records of that capture id, or every record for -1.
class LogListEntry
{
public:
    LogListEntry();
    explicit LogListEntry(const Kelm::LogEntryData &record);
    LogListEntry(const QImage &thumbnail, const QString &name, const Media::Timecode &in,
                 const Media::Timecode &out, const QString &comment, int rating);
    LogListEntry(const QList<int> &captureIds, const QImage &thumbnail, const QString &name,
                 const Media::Timecode &in, const Media::Timecode &out, const QString &comment, int rating,
                 int id = -1);

    int id() const { return m_id; }
    int sortIndex() const { return m_sortIndex; }
    void setSortIndex(int index) { m_sortIndex = index; }
    bool isValid() const { return m_id != -1; }
    //! Rows read as a sequence's markers are written through the marker routes.
    bool isMarker() const { return m_marker; }
    void setMarker(bool marker) { m_marker = marker; }
    //! Where a marker row is kept on the server: the stored entry of its sequence
    //! and the clip time in that entry. Its time on the timeline follows from
    //! them and the sequence's entries as they are now (-1 and an invalid time
    //! for a marker kept by its time on the timeline).
    int markerEntryId() const { return m_markerEntryId; }
    Media::Timecode markerTimeInEntry() const { return m_markerTimeInEntry; }
    void setMarkerPlace(int sequenceEntryId, const Media::Timecode &timeInEntry)
    {
        m_markerEntryId = sequenceEntryId;
        m_markerTimeInEntry = timeInEntry;
    }

    int captureId() const;
    QList<int> captureIds() const;
    int logEntryId(int captureId = -1) const;
    //! Stores the server id on the first record without a modification mark.
    void setLogEntryId(int id);
    bool isStored() const;
    bool hasCaptureIds() const;
    bool isModified() const;
    QSet<int> modifiedFields() const;
    void clearModified();

    int recordCount() const { return m_records.size(); }
    const QList<Kelm::LogEntryData> &records() const { return m_records; }
    QList<Kelm::LogEntryData> &records() { return m_records; }
    //! The record of a capture: for -1 the first; for an id no record has, a
    //! shared scratch record whose changes are lost.
    Kelm::LogEntryData &record(int captureId);
    const Kelm::LogEntryData &record(int captureId) const;

    Media::Timecode inTime(int captureId = -1) const { return readRecord(captureId).inTime(); }
    Media::Timecode outTime(int captureId = -1) const { return readRecord(captureId).outTime(); }
    Media::Timecode markTime(int captureId = -1) const { return readRecord(captureId).markTime(); }
    QString name(int captureId = -1) const { return readRecord(captureId).name(); }
    QString comment(int captureId = -1) const { return readRecord(captureId).comment(); }
    QString event(int captureId = -1) const { return readRecord(captureId).event(); }
    QString user(int captureId = -1) const { return readRecord(captureId).user(); }
    QString thumbnailName(int captureId = -1) const { return readRecord(captureId).thumbnailName(); }
    QColor color(int captureId = -1) const { return readRecord(captureId).color(); }
    int rating(int captureId = -1) const { return readRecord(captureId).rating(); }
    QVariantMap customValues(int captureId = -1) const { return readRecord(captureId).custom(); }
    //! The thumbnail picture, fetched from the metadata service once when only its
    //! name is known; a fetched picture is never marked for writing back.
    QImage thumbnail(int captureId = -1);

    void setInTime(const Media::Timecode &time, int captureId = -1);
    void setOutTime(const Media::Timecode &time, int captureId = -1);
    void setMarkTime(const Media::Timecode &time, int captureId = -1);
    void setName(const QString &name, int captureId = -1);
    void setComment(const QString &comment, int captureId = -1);
    void setEvent(const QString &event, int captureId = -1);
    void setUser(const QString &user, int captureId = -1);
    void setRating(int rating, int captureId = -1);
    void setThumbnailImage(const QImage &image, int captureId = -1);
    void setThumbnailName(const QString &name, int captureId = -1);
    //! Replaces the map and marks the keys whose value changed.
    void setCustomValues(const QVariantMap &values, int captureId = -1);
    void setCustomValue(const QString &key, const QVariant &value, int captureId = -1);
    void setColor(const QColor &color);
    //! The records' pictures without their modification marks: \a from's record
    //! of the same place each (a null picture past its records). Names stay.
    void takePictures(const LogListEntry &from);

private:
    const Kelm::LogEntryData &readRecord(int captureId) const;
    template<typename F>
    void forRecords(int captureId, F apply);
    void takeNextId(int explicitId);

    int m_id = -1;
    int m_sortIndex = -1;
    bool m_marker = false;
    int m_markerEntryId = -1;
    Media::Timecode m_markerTimeInEntry;
    QList<Kelm::LogEntryData> m_records;
};

using LogListEntryList = QList<LogListEntry>;

QDebug operator<<(QDebug debug, const LogListEntry &entry);

} // namespace Logging

Q_DECLARE_METATYPE(Logging::LogListEntry)
Q_DECLARE_METATYPE(Logging::LogListEntryList)
