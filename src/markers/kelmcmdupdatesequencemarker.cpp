/*
 * Undoable edit of a marker's time, colour and comment. The old values are read at construction,
 * and redo and undo go through one method that writes a full set of values.
 */
#include "markers/kelmcmdupdatesequencemarker.h"

#include "markers/panel.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>

KelmCmdUpdateSequenceMarker::KelmCmdUpdateSequenceMarker(int id, const Media::Timecode &time, const QColor &colour,
                                                         const QString &comment)
    : KelmCmd(QCoreApplication::translate("KelmCmdUpdateSequenceMarker", "Update Marker"), 6, id), m_time(time),
      m_colour(colour), m_comment(comment)
{
    if (Markers::MarkerList *list = Markers::Panel::instance())
        m_old = list->entry(id);
    if (m_old.time == time && m_old.colour == colour && m_old.comment == comment)
        setValid(false);
}

void KelmCmdUpdateSequenceMarker::apply(const Media::Timecode &time, const QColor &colour, const QString &comment)
{
    Markers::MarkerList *list = Markers::Panel::instance();
    if (!list)
        return;
    list->setColour(colour, entityId());
    list->setComment(comment, entityId());
    list->setTime(time, entityId());
    emit KelmSignals::instance()->signalMarkerUpdated(entityId());
}

void KelmCmdUpdateSequenceMarker::doRedo()
{
    apply(m_time, m_colour, m_comment);
}

void KelmCmdUpdateSequenceMarker::doUndo()
{
    apply(m_old.time, m_old.colour, m_old.comment);
}

bool KelmCmdUpdateSequenceMarker::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const KelmCmdUpdateSequenceMarker *>(other);
    // Both commands must move the time. With a first move from frame 10 to 12 and a next one to
    // 15, the merged command goes from 10 to 15, while an edit of colour alone stays a step of its
    // own.
    if (!next || next->entityId() != entityId() || next->m_time == next->m_old.time || m_time == m_old.time)
        return false;
    // m_old is left as it is, so undo returns to the values before the first of the merged moves.
    m_time = next->m_time;
    m_colour = next->m_colour;
    m_comment = next->m_comment;
    return true;
}
