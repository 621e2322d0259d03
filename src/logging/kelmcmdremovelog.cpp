/*
 * Deletes a log entry as an undoable step: the constructor takes a snapshot, redo removes the
 * entry by id, and undo adds the snapshot back. The command must be made while the entry is still
 * listed, since redo takes no snapshot.
 */
#include "logging/kelmcmdremovelog.h"

#include "logging/loglist.h"
#include "widgets/kelmsignals.h"

#include <QCoreApplication>

class KelmCmdRemoveLogPrivate
{
public:
    Logging::LogListEntry entry;
};

KelmCmdRemoveLog::KelmCmdRemoveLog(int id)
    : KelmCmd(QCoreApplication::translate("KelmCmdRemoveLog", "Remove Log"), 2, id), d(new KelmCmdRemoveLogPrivate)
{
    if (Logging::LogList *list = Logging::LogList::instance())
        d->entry = list->entry(id);
    // Put back, a row takes the player's picture, not the one it had.
    d->entry.takePictures({});
}

KelmCmdRemoveLog::~KelmCmdRemoveLog()
{
    delete d;
}

Logging::LogListEntry KelmCmdRemoveLog::entry() const
{
    return d->entry;
}

void KelmCmdRemoveLog::doRedo()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list)
        return;
    list->removeEntry(entityId());
    emit KelmSignals::instance()->signalLogRemoved(entityId());
}

void KelmCmdRemoveLog::doUndo()
{
    Logging::LogList *list = Logging::LogList::instance();
    if (!list)
        return;
    const int id = list->addEntry(d->entry, entityId());
    // The snapshot becomes the entry as the list now holds it, which can bring a picture along, so
    // that is dropped again.
    d->entry = list->entry(id);
    d->entry.takePictures({});
    emit KelmSignals::instance()->signalLogAdded(id);
}
