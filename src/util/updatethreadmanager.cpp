#include "util/updatethreadmanager.h"

#include "util/updatethreaditem.h"
#include "util/updatethreadmanager_p.h"
#include "util/utilities.h"

#include <QDebug>
#include <QElapsedTimer>

UpdateThreadImpl::UpdateThreadImpl() = default;

UpdateThreadImpl::~UpdateThreadImpl()
{
    if (!m_shutdown.loadAcquire() || !m_complete.loadAcquire())
        qWarning() << "UpdateThreadImpl::DTOR - not shutdown";
}

void UpdateThreadImpl::addItem(UpdateThreadItem *item)
{
    {
        QWriteLocker lock(&m_itemsLock);
        const quint64 place = m_nextPlace++;
        m_items.emplace_hint(m_items.end(), place, item);
        m_places[item].append(place);
    }
    if (m_passQueued.testAndSetOrdered(0, 1))
        QMetaObject::invokeMethod(this, &UpdateThreadImpl::onTimeout, Qt::QueuedConnection);
}

void UpdateThreadImpl::removeItem(UpdateThreadItem *item)
{
    {
        QWriteLocker items(&m_itemsLock);
        if (const auto places = m_places.find(item); places != m_places.end()) {
            for (const quint64 place : qAsConst(*places))
                m_items.erase(place);
            m_places.erase(places);
        }
        QWriteLocker removed(&m_removedLock);
        m_removed.insert(item);
    }
    for (;;) {
        QReadLocker current(&m_currentLock);
        if (m_current != item)
            return;
        qDebug() << "UpdateThread::removeItem - update in progress" << this;
        Util::msleep(10);
    }
}

void UpdateThreadImpl::onTimeout()
{
    std::vector<UpdateThreadItem *> items;
    {
        QReadLocker itemsLock(&m_itemsLock);
        // Cleared under the lock that addItem appends under: an item added after
        // this point queues a pass of its own, one added before is in this copy.
        m_passQueued.storeRelease(0);
        items.reserve(m_items.size());
        for (const auto &placed : m_items)
            items.push_back(placed.second);
        QWriteLocker removed(&m_removedLock);
        m_removed.clear();
    }
    for (UpdateThreadItem *item : items) {
        {
            // The item becomes current before the removed list is consulted, so a
            // removeItem that comes later waits for this update to end.
            QWriteLocker current(&m_currentLock);
            m_current = item;
            QReadLocker removed(&m_removedLock);
            if (m_removed.contains(item)) {
                m_current = nullptr;
                break;
            }
        }
        {
            QMutexLocker itemLock(&item->m_mutex);
            item->update();
        }
        QWriteLocker current(&m_currentLock);
        m_current = nullptr;
    }
    {
        QWriteLocker removed(&m_removedLock);
        m_removed.clear();
    }
    if (m_shutdown.loadAcquire()) {
        m_timer.stop();
        m_complete.storeRelease(1);
    }
}

void UpdateThreadImpl::shutdown()
{
    qDebug() << "UpdateThreadImpl::shutdown";
    if (m_shutdown.loadAcquire())
        qWarning() << "UpdateThreadImpl::shutdown: called twice";
    m_shutdown.storeRelease(1);
    m_timer.stop();
}

UpdateThreadManager::UpdateThreadManager(QObject *parent) : QThread(parent) {}

UpdateThreadManager::~UpdateThreadManager()
{
    qDebug() << "UpdateThreadManager::UpdateThreadManager >> DTOR";
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            QMutexLocker lock(&m_workerMutex);
            if (!m_worker)
                break;
            if (!m_worker->m_shutdown.loadAcquire())
                qWarning() << "UpdateThreadImpl::complete: called before shutdown()";
            if (m_worker->m_complete.loadAcquire())
                break;
        }
        Util::msleep(100);
        if (clock.elapsed() > 10000) {
            qWarning() << "updates not completer after 10s";
            break;
        }
    }
    quit();
    wait();
    qDebug() << "UpdateThreadManager::UpdateThreadManager << DTOR";
    if (isRunning() || !isFinished())
        qDebug() << "\nUpdateThreadManager::UpdateThreadManager - not shutdown";
}

bool UpdateThreadManager::isReady() const
{
    return worker() != nullptr;
}

// Items are added and removed only while the thread runs, never at the same time as
// shutdown or destruction, so the worker outlives these calls; the lock is not held
// while removeItem waits, so an update may register items itself.
UpdateThreadImpl *UpdateThreadManager::worker() const
{
    QMutexLocker lock(&m_workerMutex);
    return m_worker;
}

void UpdateThreadManager::addItem(UpdateThreadItem *item)
{
    if (UpdateThreadImpl *w = worker())
        w->addItem(item);
}

void UpdateThreadManager::removeItem(UpdateThreadItem *item)
{
    if (UpdateThreadImpl *w = worker())
        w->removeItem(item);
}

void UpdateThreadManager::shutdown()
{
    quit();
}

void UpdateThreadManager::run()
{
    UpdateThreadImpl worker;
    worker.m_timer.setInterval(10000);
    connect(&worker.m_timer, &QTimer::timeout, &worker, &UpdateThreadImpl::onTimeout);
    worker.m_timer.start();
    worker.m_timer.setInterval(m_interval);
    {
        QMutexLocker lock(&m_workerMutex);
        m_worker = &worker;
    }
    exec();
    worker.shutdown();
    QMutexLocker lock(&m_workerMutex);
    m_worker = nullptr;
}
