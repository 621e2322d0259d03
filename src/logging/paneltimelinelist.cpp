/*
 * Lets a timeline show and edit the entries of a log list. Reads convert the list's entries to
 * TimelineLogEntry copies, while selection and stepping go straight to the list. Edits never touch
 * the list here: they push commands that carry an entry's id or its new values. The list is held
 * by a QPointer, so once it is destroyed reads give empty results and edits do nothing.
 */
#include "logging/paneltimelinelist.h"

#include "logging/kelmcmdaddlog.h"
#include "logging/kelmcmdremovelog.h"
#include "logging/kelmcmdupdatelog.h"
#include "logging/loglist.h"
#include "logging/panel.h"
#include "widgets/kelmundostack.h"

namespace Logging {

PanelTimelineList::PanelTimelineList(LogList *list, QObject *parent) : TimelineLogList(parent), m_list(list)
{
    if (list) {
        // Signal to signal: the list's own notices go out again as this object's, so a listener
        // needs no pointer to the list.
        connect(list, &LogList::entriesSelected, this, &TimelineLogList::entriesSelected);
        connect(list, &LogList::entriesReloaded, this, &TimelineLogList::entriesReloaded);
    }
}

TimelineLogEntry PanelTimelineList::toTimelineEntry(const LogListEntry &entry)
{
    TimelineLogEntry shown;
    // An invalid entry, as for an id that is gone, becomes a default TimelineLogEntry, and none of
    // its fields are read.
    if (!entry.isValid())
        return shown;
    shown.id = entry.id();
    shown.in = entry.inTime();
    shown.out = entry.outTime();
    shown.thumbnail = entry.record(-1).thumbnailImage();
    shown.comment = entry.comment();
    shown.colour = entry.color();
    shown.rating = entry.rating();
    return shown;
}

int PanelTimelineList::entryCount()
{
    return m_list ? m_list->entryCount() : 0;
}

TimelineLogEntry PanelTimelineList::entryAt(int row)
{
    return m_list ? toTimelineEntry(m_list->entryAt(row)) : TimelineLogEntry();
}

TimelineLogEntry PanelTimelineList::entry(int id)
{
    return m_list ? toTimelineEntry(m_list->entry(id)) : TimelineLogEntry();
}

QList<TimelineLogEntry> PanelTimelineList::selectedEntries()
{
    QList<TimelineLogEntry> selected;
    if (!m_list)
        return selected;
    for (const LogListEntry &entry : m_list->selectedEntries())
        selected.append(toTimelineEntry(entry));
    return selected;
}

void PanelTimelineList::selectEntry(int id)
{
    if (m_list)
        m_list->selectEntry(id);
}

void PanelTimelineList::nextEntry(bool selectOnly)
{
    if (m_list)
        m_list->nextEntry(selectOnly);
}

void PanelTimelineList::previousEntry()
{
    if (m_list)
        m_list->previousEntry();
}

void PanelTimelineList::addLog(const Media::Timecode &in)
{
    // The order matters: without a list the confirmation is not even asked for.
    if (m_list && Panel::confirmInOutChange())
        KelmUndoStack::instance()->push(new KelmCmdAddLog(in));
}

void PanelTimelineList::addLog(const TimelineLogEntry &entry)
{
    if (!m_list || !Panel::confirmInOutChange())
        return;
    // The id of the given entry is not passed on, so a copied entry does not claim the id of its
    // source.
    LogListEntry source(entry.thumbnail, QString(), entry.in, entry.out, entry.comment, entry.rating);
    if (entry.colour.isValid())
        source.setColor(entry.colour);
    KelmUndoStack::instance()->push(new KelmCmdAddLog(source));
}

void PanelTimelineList::removeLog(int id)
{
    // A mark that is gone already (another client removed it) leaves no step.
    if (m_list && m_list->entry(id).isValid())
        KelmUndoStack::instance()->push(new KelmCmdRemoveLog(id));
}

void PanelTimelineList::updateTimes(int id, const Media::Timecode &in, const Media::Timecode &out,
                                    const QImage &thumbnail)
{
    // Both times and the picture travel in one command, so a single undo step covers them
    // together.
    if (m_list && Panel::confirmInOutChange())
        KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, in, out, thumbnail));
}

void PanelTimelineList::updateComment(int id, const QString &comment)
{
    // No in or out point changes here, so no confirmation is asked for, unlike in updateTimes().
    if (m_list)
        KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, comment));
}

void PanelTimelineList::updateRatingAndColour(int id, int rating, const QColor &colour)
{
    if (m_list)
        KelmUndoStack::instance()->push(new KelmCmdUpdateLog(id, rating, colour));
}

} // namespace Logging
