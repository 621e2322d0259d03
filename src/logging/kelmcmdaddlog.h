#pragma once

#include "logging/loglistentry.h"
#include "widgets/kelmcmd.h"

class KelmCmdAddLogPrivate;

//! Adds a log entry to the log list; undo removes it again. A redo after an undo
//! adds it under the id the list gave it the first time, so later commands that
//! name that id still apply.
class KelmCmdAddLog : public KelmCmd
{
public:
    explicit KelmCmdAddLog(const Media::Timecode &in);
    //! Takes the source's times, rating, texts, colour, custom values and
    //! thumbnail name, not its id, mark, event or user.
    explicit KelmCmdAddLog(const Logging::LogListEntry &source);
    ~KelmCmdAddLog() override;

    Logging::LogListEntry entry() const;

protected:
    void doUndo() override;
    void doRedo() override;

private:
    KelmCmdAddLogPrivate *d;
};
