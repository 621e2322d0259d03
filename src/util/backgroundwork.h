#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QThread;

namespace Util {

//! One piece of blocking work (reading a file, applying an import) on a thread of
//! its own, for a window that keeps answering while it runs, shows its progress
//! and may stop it. The window never waits for the work: finished() comes by a
//! queued signal once the work has returned. The work shares its results with the
//! window only through what it captured (a shared pointer, since a cancelled run
//! may end after its window has gone) and must not touch the window's objects.
class BackgroundWork : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundWork(QObject *parent = nullptr);
    //! A run still going is cancelled; its thread ends on its own, and the
    //! application's end waits for it (at most ten seconds).
    ~BackgroundWork() override;

    //! Runs \a work on a new thread; a run still going is cancelled first.
    void start(const std::function<void()> &work);
    //! Asks the run to stop: Util::stopRequested() turns true on its thread, so
    //! its reads, retry pauses and HTTP waits end early. finished() still comes
    //! when the work returns.
    void requestStop();
    //! Asks the run to stop and forgets it: finished() does not come for it.
    void cancel();
    //! Asks every run of the process whose work has not returned to stop, and
    //! waits for them at most \a timeoutMs; whether all ended. The application's
    //! end does this (ten seconds), so that no run outlives Qt's own objects.
    //! Call it on the application's thread, outside its event loop.
    static bool endAllRuns(int timeoutMs);
    //! The application's end: endAllRuns() for ten seconds, warned when a run
    //! did not end. Util::Application does it first in its destructor, before
    //! Qt's clean-up routines end the libraries a run may still be inside (the
    //! MariaDB client's among them, ended by Qt's MySQL driver); with a plain
    //! application object the clean-up routine of waitAtEnd() does it.
    static void endRunsAtApplicationEnd();
    //! Puts a thread that is not a BackgroundWork run (not started yet, deleted
    //! when it finishes) among the runs endAllRuns() stops and waits for.
    static void waitAtEnd(QThread *thread);
    //! Whether a run is going whose end is still to come.
    bool isRunning() const { return m_running; }
    bool stopRequested() const { return m_stopRequested; }

signals:
    //! The work of the current run has returned (stopped early or not).
    void finished();

private:
    QPointer<QThread> m_thread;
    //! The number of the latest run: a queued end of an earlier one is not this run's.
    quint64 m_run = 0;
    bool m_running = false;
    bool m_stopRequested = false;
};

} // namespace Util
