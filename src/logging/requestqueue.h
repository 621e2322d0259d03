#pragma once

#include <QString>

#include <functional>

class QObject;
class QThread;

namespace Logging {

//! Runs jobs (requests to the servers with their retries) one after another, in
//! the order they were posted, on a thread of its own, so that the GUI thread
//! never waits for a server. stop() ends the thread within its bound whatever
//! the servers do: the thread is asked to stop, which ends its HTTP waits and
//! retry pauses at once (Util::stopRequested), the jobs not started yet are
//! dropped, and a thread still inside a call when the bound runs out is left to
//! end on its own.
class RequestQueue
{
public:
    explicit RequestQueue(const QString &name);
    //! stop(2000).
    ~RequestQueue();
    RequestQueue(const RequestQueue &) = delete;
    RequestQueue &operator=(const RequestQueue &) = delete;

    //! Runs \a job on the queue's thread after every job posted before it; a
    //! job posted after stop() never runs.
    void post(std::function<void()> job);
    //! True once the queue no longer runs jobs; false when the thread was still
    //! in a call after \a milliseconds (it then ends on its own).
    bool stop(int milliseconds);
    bool isStopped() const { return !m_thread; }

private:
    QThread *m_thread;
    QObject *m_context;
};

} // namespace Logging
