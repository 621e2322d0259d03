#include "util/backgroundwork.h"

#include <QThread>

namespace Util {

BackgroundWork::BackgroundWork(QObject *parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    cancel();
}

void BackgroundWork::start(const std::function<void()> &work)
{
    cancel();
    QThread *thread = QThread::create(work);
    thread->setObjectName(QStringLiteral("BackgroundWork"));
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
