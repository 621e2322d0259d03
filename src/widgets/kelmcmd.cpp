/*
 * Wraps a subclass's doUndo() and doRedo() in one flag shared by all commands, which
 * isInUndoRedo() reports; an invalid command does nothing.
 */
#include "widgets/kelmcmd.h"

namespace {
bool g_inUndoRedo = false;
}

class KelmCmdPrivate
{
public:
    bool valid = true;
    int entityId = -1;
    int commandId = -1;
};

KelmCmd::KelmCmd(const QString &text, int commandId, int entityId)
    : QUndoCommand(text)
    , d(new KelmCmdPrivate)
{
    d->commandId = commandId;
    d->entityId = entityId;
}

KelmCmd::~KelmCmd() = default;

void KelmCmd::undo()
{
    if (!d->valid)
        return;
    g_inUndoRedo = true;
    doUndo();
    g_inUndoRedo = false;
}

// QUndoStack::push() calls this at once, so the flag is also set while a new command first does
// its work.
void KelmCmd::redo()
{
    if (!d->valid)
        return;
    g_inUndoRedo = true;
    doRedo();
    g_inUndoRedo = false;
}

int KelmCmd::id() const
{
    return d->commandId;
}

bool KelmCmd::isValid() const
{
    return d->valid;
}

void KelmCmd::setValid(bool valid)
{
    d->valid = valid;
}

int KelmCmd::entityId() const
{
    return d->entityId;
}

void KelmCmd::setEntityId(int id)
{
    d->entityId = id;
}

bool KelmCmd::isInUndoRedo()
{
    return g_inUndoRedo;
}

void KelmCmd::doUndo()
{
}

void KelmCmd::doRedo()
{
}
