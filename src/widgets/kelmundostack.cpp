/*
 * Hands accepted commands to QUndoStack, which owns them from then on, and deletes refused ones
 * here, so a caller must not touch a command after push() returned false.
 */
#include "widgets/kelmundostack.h"

#include "widgets/kelmcmd.h"

#include <QtDebug>

KelmUndoStack::KelmUndoStack() = default;

KelmUndoStack *KelmUndoStack::instance()
{
    static KelmUndoStack *stack = new KelmUndoStack;
    return stack;
}

bool KelmUndoStack::push(KelmCmd *command)
{
    if (!command)
        return false;
    if (KelmCmd::isInUndoRedo()) {
        qDebug() << "Pushing a kelm command from within undo() or redo() function is forbidden";
        delete command;
        return false;
    }
    if (!command->isValid()) {
        qWarning() << "Invalid command pushed";
        delete command;
        return false;
    }
    // QUndoStack runs the command's redo() during this call, so validity has to be settled before
    // it.
    QUndoStack::push(command);
    return true;
}
