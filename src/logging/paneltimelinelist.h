#pragma once

#include "preview/timelineloglist.h"

#include <QPointer>

namespace Logging {

class LogList;
class LogListEntry;

//! The log list as the window's timeline reads and changes it: reads go to the
//! list, every change is an undo command on the application's undo stack, so a
//! drag or a key on the timeline undoes like an edit in the table.
class PanelTimelineList : public TimelineLogList
{
    Q_OBJECT

public:
    explicit PanelTimelineList(LogList *list, QObject *parent = nullptr);

    int entryCount() override;
    TimelineLogEntry entryAt(int row) override;
    TimelineLogEntry entry(int id) override;
    QList<TimelineLogEntry> selectedEntries() override;
    void selectEntry(int id) override;
    void nextEntry(bool selectOnly) override;
    void previousEntry() override;

    void addLog(const Media::Timecode &in) override;
    void addLog(const TimelineLogEntry &entry) override;
    void removeLog(int id) override;
    void updateTimes(int id, const Media::Timecode &in, const Media::Timecode &out, const QImage &thumbnail) override;
    void updateComment(int id, const QString &comment) override;
    void updateRatingAndColour(int id, int rating, const QColor &colour) override;

    static TimelineLogEntry toTimelineEntry(const LogListEntry &entry);

private:
    QPointer<LogList> m_list;
};

} // namespace Logging
