/*
 * Undoable addition of a marker: redo adds the held entry to the panel's list, then keeps the id
 * and values the list reports, so that undo removes that very marker and a later redo asks for the
 * same id.
 */
#include "markers/kelmcmdaddsequencemarker.h"

#include "markers/panel.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>

KelmCmdAddSequenceMarker::KelmCmdAddSequenceMarker(const Markers::MarkerListEntry &entry)
    : KelmCmd(QCoreApplication::translate("KelmCmdAddSequenceMarker", "Add Marker"), 4, entry.id),
      m_entry(entry)
{
}

void KelmCmdAddSequenceMarker::doRedo()
{
    Markers::MarkerList *list = Markers::Panel::instance();
    if (!list)
        return;
    const int id = list->addEntry(m_entry, m_entry.id < 0 ? -1 : m_entry.id);
    if (id < 0)
        return;
    // Read back because a missing colour or null comment gets filled with a default on adding; a
    // second redo then repeats these values and not newer defaults.
    m_entry = list->entry(id);
    setEntityId(id);
    emit KelmSignals::instance()->signalMarkerAdded(id);
}

void KelmCmdAddSequenceMarker::doUndo()
{
    Markers::MarkerList *list = Markers::Panel::instance();
    if (!list)
        return;
    list->removeEntry(entityId());
    emit KelmSignals::instance()->signalMarkerRemoved(entityId());
}
