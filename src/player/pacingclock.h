#pragma once

#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>

#include <functional>

//! The frame clock of the pacing thread and the ways its threads wait: the
//! pacing thread for its tick and for decoded frames, the thread that decodes
//! ahead for room in its queue. Tests put in one whose time moves only when
//! every thread that uses it waits, so pacing is checked without waiting.
class PacingClock
{
public:
    virtual ~PacingClock();
    virtual void restart();
    //! Milliseconds since the last restart.
    virtual qint64 elapsed() const;
    virtual void sleep(int milliseconds);
    //! Returns once ready() holds or the milliseconds have passed. ready()
    //! is asked with the clock's own lock held: it may take a lock of its
    //! own, which nobody holds while calling into the clock.
    virtual void waitFor(const std::function<bool()> &ready, int milliseconds);
    //! As waitFor(), for what the GUI thread does: a thread that keeps no
    //! time by this clock.
    virtual void waitForGuiThread(const std::function<bool()> &ready, int milliseconds)
    {
        waitFor(ready, milliseconds);
    }
    //! Something a waitFor() may be waiting for has changed.
    virtual void wake();
    //! A thread begins (or ends) to wait through this clock; the calls pair.
    //! enter() may be called on behalf of a thread about to start.
    virtual void enter() {}
    virtual void leave() {}

private:
    QElapsedTimer m_timer;
    QMutex m_lock;
    QWaitCondition m_changed;
};
