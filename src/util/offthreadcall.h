#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QThread;

namespace Util {

//! Runs one blocking call (a server request with its retries) on a thread of its
//! own while the calling thread keeps its event loop running, so that a window
//! stays drawn and answers while a server is waited for. cancel() stops the wait
//! at once: the worker is asked to stop (its HTTP waits and retry pauses end
//! early) and finishes on its own; whatever it produces then is dropped by the
//! caller's shared state.
class OffThreadCall : public QObject
{
    Q_OBJECT

public:
    explicit OffThreadCall(QObject *parent = nullptr);
    //! A call still running is cancelled; its thread ends on its own.
    ~OffThreadCall() override;

    //! Runs \a work and returns when it finished (true) or was cancelled (false).
    //! \a work must not touch objects of the calling thread: it shares state with
    //! the caller only through what it captured (a shared pointer where the caller
    //! may have gone when it ends). A call made while another runs returns false.
    bool run(const std::function<void()> &work);
    void cancel();
    bool isRunning() const { return !m_thread.isNull(); }

    //! Whether the calling thread was asked to stop (a cancelled call's worker) or
    //! the run is ending (Util::stopRequested): waits and retry loops check it to
    //! end early.
    static bool stopRequested();

signals:
    void runningChanged(bool running);

private:
    QPointer<QThread> m_thread;
    bool m_cancelled = false;
};

} // namespace Util
