/*
 * Runs the service and its event loop on this thread, with one mutex guarding the state shared
 * with callers. One condition reports that start-up is over; the other parks the event loop while
 * the service is held.
 */
#include "standin/servicethread.h"

#include <QDebug>

namespace StandIn {

ServiceThread::ServiceThread(const AdminState &state, QObject *parent) : QThread(parent), m_state(state) {}

ServiceThread::~ServiceThread()
{
    // Must come first: a held event loop cannot act on quit(), and wait() would then never return.
    release();
    quit();
    wait();
}

bool ServiceThread::startListening()
{
    QMutexLocker locker(&m_mutex);
    start();
    // Waiting gives up the mutex, which run() needs to publish its result; the loop covers
    // spurious wake-ups.
    while (!m_started)
        m_ready.wait(&m_mutex);
    return m_port != 0;
}

quint16 ServiceThread::port() const
{
    QMutexLocker locker(&m_mutex);
    return m_port;
}

int ServiceThread::logins() const
{
    QMutexLocker locker(&m_mutex);
    return m_service ? m_service->logins() : 0;
}

int ServiceThread::logouts() const
{
    QMutexLocker locker(&m_mutex);
    return m_service ? m_service->logouts() : 0;
}

void ServiceThread::hold()
{
    QMutexLocker locker(&m_mutex);
    if (m_held || !m_service)
        return;
    m_held = true;
    // The service lives in the other thread, so the call is queued there and blocks that event
    // loop.
    QMetaObject::invokeMethod(m_service, [this] {
        QMutexLocker held(&m_mutex);
        while (m_held)
            m_released.wait(&m_mutex);
    });
}

void ServiceThread::release()
{
    QMutexLocker locker(&m_mutex);
    m_held = false;
    m_released.wakeAll();
}

void ServiceThread::run()
{
    AdminRpcService service(m_state);
    QString error;
    const bool listening = service.listen(QHostAddress::LocalHost, 0, &error);
    if (!listening)
        qWarning().noquote() << "StandIn::ServiceThread::run:" << error;
    {
        QMutexLocker locker(&m_mutex);
        m_service = listening ? &service : nullptr;
        m_port = listening ? service.port() : 0;
        m_started = true;
        m_ready.wakeAll();
    }
    if (listening)
        exec();
    QMutexLocker locker(&m_mutex);
    // The service is on this stack, so the pointer is cleared under the lock before the object
    // goes.
    m_service = nullptr;
}

} // namespace StandIn
