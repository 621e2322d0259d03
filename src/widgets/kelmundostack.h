#pragma once

#include <QUndoStack>

class KelmCmd;

//! The single application-wide undo history of user edits. It keeps every command
//! until cleared and refuses pushes made from inside a command's own undo/redo.
class KelmUndoStack : public QUndoStack
{
    Q_OBJECT

public:
    static KelmUndoStack *instance();

    //! Takes ownership of the command in every case; false when it was refused
    //! (null, pushed from inside undo/redo work, or marked invalid) and deleted.
    bool push(KelmCmd *command);

private:
    KelmUndoStack();
};
