#pragma once

#include "logging/loglistentry.h"
#include "widgets/kelmcmd.h"

class KelmCmdRemoveLogPrivate;

//! Removes a log entry; undo puts it back under its id with the values it had.
class KelmCmdRemoveLog : public KelmCmd
{
public:
    explicit KelmCmdRemoveLog(int id);
    ~KelmCmdRemoveLog() override;
    //! The entry the step puts back.
    Logging::LogListEntry entry() const;

protected:
    void doUndo() override;
    void doRedo() override;

private:
    KelmCmdRemoveLogPrivate *d;
};
