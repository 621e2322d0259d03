#pragma once

#include "logging/loglistentry.h"
#include "widgets/kelmcmd.h"

class KelmCmdUpdateLogPrivate;

//! Changes fields of one log entry. It is invalid (and leaves no undo step) when
//! it would change nothing. Successive moves of the same entry's in, out or mark
//! time merge into one step.
class KelmCmdUpdateLog : public KelmCmd
{
public:
    KelmCmdUpdateLog(int id, const QString &name, const QString &event, const QString &comment);
    KelmCmdUpdateLog(int id, const QString &comment);
    //! A custom field by its key; never merges.
    KelmCmdUpdateLog(int id, const QString &fieldKey, const QVariant &value);
    KelmCmdUpdateLog(int id, const Media::Timecode &in, const Media::Timecode &out, const QImage &thumbnail);
    KelmCmdUpdateLog(int id, int rating, const QColor &colour);
    ~KelmCmdUpdateLog() override;

    bool mergeWith(const QUndoCommand *other) override;
    //! What the step keeps: the entry before and after it.
    Logging::LogListEntryList snapshots() const;

protected:
    void doUndo() override;
    void doRedo() override;

private:
    void apply(const Logging::LogListEntry &target, bool onlyChanges);

    KelmCmdUpdateLogPrivate *d;
};
