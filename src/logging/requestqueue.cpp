#include "logging/requestqueue.h"

#include <QDebug>
#include <QThread>

#include <atomic>
#include <memory>

namespace Logging {

namespace {

constexpr int defaultStopMs = 2000;

} // namespace

RequestQueue::RequestQueue(const QString &name) : m_thread(new QThread), m_context(new QObject)
{
    m_thread->setObjectName(name);
    m_context->moveToThread(m_thread);
    m_thread->start();
}

RequestQueue::~RequestQueue()
{
    stop(defaultStopMs);
}

void RequestQueue::post(std::function<void()> job)
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_context,
        [job = std::move(job)] {
            // Once stopping, the jobs still queued make no request at all: each
            // would hold the end of the run for a whole time-out.
            if (!QThread::currentThread()->isInterruptionRequested())
                job();
        },
        Qt::QueuedConnection);
}

bool RequestQueue::stop(int milliseconds)
{
    if (!m_thread)
        return true;
    QThread *thread = m_thread;
    QObject *context = m_context;
    m_thread = nullptr;
    m_context = nullptr;
    thread->requestInterruption();
    thread->quit();
    if (thread->wait(qMax(0, milliseconds))) {
        delete context;
        delete thread;
        return true;
    }
    qWarning().noquote() << "RequestQueue::stop:" << thread->objectName()
                         << "is still in a call; it ends on its own";
    // Both go once the call returns; the thread may also have ended between the
    // wait and the connection, which the flag makes safe.
    auto done = std::make_shared<std::atomic<bool>>(false);
    const auto cleanUp = [thread, context, done] {
        if (done->exchange(true))
            return;
        delete context;
        thread->deleteLater();
    };
    QObject::connect(thread, &QThread::finished, thread, cleanUp, Qt::DirectConnection);
    if (thread->isFinished())
        cleanUp();
    return false;
}

} // namespace Logging
