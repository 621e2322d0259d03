/*
 * Undoable removal of a marker: the constructor copies the entry while it still exists, redo
 * removes it by id, and undo adds the copy back under that id.
 */
#include "markers/kelmcmdremovesequencemarker.h"

#include "markers/panel.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>

KelmCmdRemoveSequenceMarker::KelmCmdRemoveSequenceMarker(int id)
    : KelmCmd(QCoreApplication::translate("KelmCmdRemoveSequenceMarker", "Remove Marker"), 5, id)
{
    // The copy has to be taken here, since after doRedo() the list has no such entry left to read.
    if (Markers::MarkerList *list = Markers::Panel::instance())
        m_entry = list->entry(id);
}

void KelmCmdRemoveSequenceMarker::doRedo()
{
    Markers::MarkerList *list = Markers::Panel::instance();
    if (!list)
        return;
    list->removeEntry(entityId());
    emit KelmSignals::instance()->signalMarkerRemoved(entityId());
}

void KelmCmdRemoveSequenceMarker::doUndo()
{
    Markers::MarkerList *list = Markers::Panel::instance();
    if (!list)
        return;
    const int id = list->addEntry(m_entry, entityId());
    if (id < 0)
        return;
    m_entry = list->entry(id);
    setEntityId(id);
    emit KelmSignals::instance()->signalMarkerAdded(id);
}
