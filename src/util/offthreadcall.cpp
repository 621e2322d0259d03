#include "util/offthreadcall.h"

#include "util/backgroundwork.h"
#include "util/stoprequest.h"

#include <QDebug>
#include <QEventLoop>
#include <QThread>

namespace Util {

OffThreadCall::OffThreadCall(QObject *parent) : QObject(parent) {}

OffThreadCall::~OffThreadCall()
{
    cancel();
}

bool OffThreadCall::run(const std::function<void()> &work)
{
    if (m_thread) {
        qWarning() << "OffThreadCall::run - a call is already running";
        return false;
    }
    m_cancelled = false;
    QThread *thread = QThread::create(work);
    // A cancelled call's worker may still be inside a request when the
    // application ends; the end stops it and waits, as for the other runs.
    BackgroundWork::waitAtEnd(thread);
    // The thread object goes when its work ends, whether the caller still waits or not.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    connect(this, &OffThreadCall::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    thread->start();
    emit runningChanged(true);
    if (!thread->isFinished())
        loop.exec(QEventLoop::AllEvents);
    // The application's end leaves every event loop with the work still going:
    // that is a cancelled call, whose results the caller must not read.
    if (!m_cancelled && m_thread && !m_thread->isFinished())
        cancel();
    const bool finished = !m_cancelled;
    m_thread.clear();
    if (finished)
        emit runningChanged(false);
    return finished;
}

void OffThreadCall::cancel()
{
    if (!m_thread || m_cancelled)
        return;
    m_cancelled = true;
    m_thread->requestInterruption();
    // The worker keeps its thread object alive until it ends.
    m_thread.clear();
    emit runningChanged(false);
}

bool OffThreadCall::stopRequested()
{
    return Util::stopRequested();
}

} // namespace Util
