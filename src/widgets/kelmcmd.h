#pragma once

#include <QScopedPointer>
#include <QUndoCommand>

class KelmCmdPrivate;

//! Base of every undoable user edit of log entries, markers and the template.
//! Subclasses put their work in doUndo()/doRedo(); the base sets the process-wide
//! in-undo/redo flag around it so that the work cannot push further commands.
class KelmCmd : public QUndoCommand
{
public:
    KelmCmd(const QString &text, int commandId, int entityId);
    ~KelmCmd() override;

    void undo() override;
    void redo() override;
    int id() const override;

    bool isValid() const;
    void setValid(bool valid);
    int entityId() const;
    void setEntityId(int id);

    //! True exactly while some valid command's own undo or redo work runs.
    static bool isInUndoRedo();

protected:
    virtual void doUndo();
    virtual void doRedo();

private:
    QScopedPointer<KelmCmdPrivate> d;
};
