#include "util/backgroundwork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

namespace Util {

namespace {

//! The runs whose work has not returned yet. A window never waits for its
//! run, but the process must: Qt's own objects (text codecs among them) go
//! after the application object, and a run still reading then crashes the
//! process on its way out.
//! Neither is ever destroyed: a run that outlives the wait at the end still
//! takes itself off the list after the program's statics have gone.
QBasicMutex liveLock;
QSet<QThread *> &live()
{
    static auto *threads = new QSet<QThread *>;
    return *threads;
}

//! How long the application's end waits for runs asked to stop. Some work
//! cannot stop half-way (a large sidecar's XML parse takes seconds); the
//! window's program ends its process sooner anyway (its exit bound, without
//! destroying anything), so this bound only matters to programs without one.
constexpr int endWaitMs = 10000;

// Set when the application object's destructor has waited already, so that
// the clean-up routine after it does not wait a second time for a run that
// did not end.
std::atomic<bool> waitedByApplication{ false };

void waitAtApplicationEnd()
{
    if (waitedByApplication.exchange(false))
        return;
    if (!BackgroundWork::endAllRuns(endWaitMs))
        qWarning("BackgroundWork: a run did not end within %d ms of the application's end", endWaitMs);
}

} // namespace

void BackgroundWork::endRunsAtApplicationEnd()
{
    waitAtApplicationEnd();
    waitedByApplication.store(true);
}

BackgroundWork::BackgroundWork(QObject *parent) : QObject(parent) {}

bool BackgroundWork::endAllRuns(int timeoutMs)
{
    QSet<QThread *> threads;
    {
        QMutexLocker locker(&liveLock);
        threads = live();
    }
    // Called on the thread that owns the thread objects (the application's),
    // which runs no events meanwhile: none of them is deleted during the wait.
    // A run looks at the stop request; a thread that serves calls (a watcher,
    // a sender) runs an event loop, which only its end makes it leave.
    for (QThread *thread : threads) {
        thread->requestInterruption();
        thread->quit();
    }
    const QDeadlineTimer deadline(timeoutMs);
    bool ended = true;
    for (QThread *thread : threads)
        ended = thread->wait(deadline) && ended;
    return ended;
}

void BackgroundWork::waitAtEnd(QThread *thread)
{
    static const bool waitsAtEnd = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(waitAtApplicationEnd);
        return true;
    }();
    Q_UNUSED(waitsAtEnd);
    {
        QMutexLocker locker(&liveLock);
        live().insert(thread);
    }
    // On the run's own thread, before the thread object can be deleted.
    connect(
        thread, &QThread::finished, thread,
        [thread] {
            QMutexLocker locker(&liveLock);
            live().remove(thread);
        },
        Qt::DirectConnection);
}

BackgroundWork::~BackgroundWork()
{
    cancel();
}

void BackgroundWork::start(const std::function<void()> &work)
{
    cancel();
    QThread *thread = QThread::create(work);
    thread->setObjectName(QStringLiteral("BackgroundWork"));
    waitAtEnd(thread);
    const quint64 run = ++m_run;
    connect(thread, &QThread::finished, this, [this, run] {
        if (run != m_run || !m_running)
            return;
        m_running = false;
        m_thread.clear();
        emit finished();
    });
    // The thread object goes when its work ends, whoever still waits for it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_thread = thread;
    m_running = true;
    m_stopRequested = false;
    thread->start();
}

void BackgroundWork::requestStop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    if (m_thread)
        m_thread->requestInterruption();
}

void BackgroundWork::cancel()
{
    requestStop();
    m_running = false;
    m_thread.clear();
}

} // namespace Util
