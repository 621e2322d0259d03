#pragma once

#include "media/timecode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

//! One log entry as the timeline shows it (fields of the row's first record).
struct TimelineLogEntry
{
    int id = -1;
    Media::Timecode in;
    Media::Timecode out;
    QImage thumbnail;
    QString comment;
    QColor colour;
    int rating = 0;

    bool isValid() const { return id != -1; }
};

//! The log list as the timeline binding reads and changes it. The logging
//! panel lives in a later folder: it implements this over its list and its
//! undo commands, so every change made on the timeline is one undo step.
class TimelineLogList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual int entryCount() = 0;
    //! The entry at a view row; an invalid entry when there is none.
    virtual TimelineLogEntry entryAt(int row) = 0;
    virtual TimelineLogEntry entry(int id) = 0;
    virtual QList<TimelineLogEntry> selectedEntries() = 0;
    virtual void selectEntry(int id) = 0;
    virtual void nextEntry(bool selectOnly) = 0;
    virtual void previousEntry() = 0;

    // Each pushes one undo command; one that would change nothing adds no step.
    virtual void addLog(const Media::Timecode &in) = 0;
    virtual void addLog(const TimelineLogEntry &entry) = 0;
    virtual void removeLog(int id) = 0;
    virtual void updateTimes(int id, const Media::Timecode &in, const Media::Timecode &out, const QImage &thumbnail) = 0;
    virtual void updateComment(int id, const QString &comment) = 0;
    virtual void updateRatingAndColour(int id, int rating, const QColor &colour) = 0;

signals:
    //! The selection changed; the binding reads selectedEntries().
    void entriesSelected();
    //! The entries were read again as a whole; the binding marks them all anew.
    void entriesReloaded();
};
