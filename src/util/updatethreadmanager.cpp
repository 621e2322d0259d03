#include "util/updatethreadmanager.h"

#include "util/updatethreaditem.h"
#include "util/updatethreadmanager_p.h"
#include "util/utilities.h"

#include <QDebug>

bool UpdateThreadItems::add(UpdateThreadItem *item)
{
    {
        QWriteLocker lock(&m_itemsLock);
        const quint64 place = m_nextPlace++;
        m_items.emplace_hint(m_items.end(), place, item);
        m_places[item].append(place);
    }
    return m_passQueued.testAndSetOrdered(0, 1);
}

void UpdateThreadItems::remove(UpdateThreadItem *item, bool onUpdateThread)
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
        {
            QWriteLocker current(&m_currentLock);
            if (m_current != item)
                return;
            if (onUpdateThread) {
                // The item goes from within its own update, further up this very
                // stack: waiting would never end. The pass lets go of it instead,
                // and its lock, which the pass holds on this thread, is freed
                // before the item's memory is.
                m_current = nullptr;
                m_currentGone = true;
                item->m_mutex.unlock();
                return;
            }
        }
        qDebug() << "UpdateThread::removeItem - update in progress" << this;
        Util::msleep(10);
    }
}

void UpdateThreadItems::pass()
{
    std::vector<UpdateThreadItem *> items;
    {
        QReadLocker itemsLock(&m_itemsLock);
        // Cleared under the lock that add appends under: an item added after
        // this point queues a pass of its own, one added before is in this copy.
        m_passQueued.storeRelease(0);
        if (!stopping()) {
            items.reserve(m_items.size());
            for (const auto &placed : m_items)
                items.push_back(placed.second);
        }
        QWriteLocker removed(&m_removedLock);
        m_removed.clear();
    }
    for (UpdateThreadItem *item : items) {
        // A shutdown waits for this pass: it ends at the next item.
        if (stopping())
            break;
        {
            // The item becomes current before the removed list is consulted, so a
            // removeItem that comes later waits for this update to end.
            QWriteLocker current(&m_currentLock);
            m_current = item;
            m_currentGone = false;
            QReadLocker removed(&m_removedLock);
            if (m_removed.contains(item)) {
                m_current = nullptr;
                break;
            }
        }
        item->m_mutex.lock();
        item->updateForPass();
        QWriteLocker current(&m_currentLock);
        if (!m_currentGone)
            item->m_mutex.unlock();
        m_current = nullptr;
        m_currentGone = false;
    }
    QWriteLocker removed(&m_removedLock);
    m_removed.clear();
}

UpdateThreadImpl::UpdateThreadImpl(UpdateThreadItems &items) : m_items(items) {}

UpdateThreadImpl::~UpdateThreadImpl()
{
    if (!m_shutdown.loadAcquire() || !m_complete.loadAcquire())
        qWarning() << "UpdateThreadImpl::DTOR - not shutdown";
}

void UpdateThreadImpl::onTimeout()
{
    m_items.pass();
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

UpdateThreadManager::UpdateThreadManager(QObject *parent)
    : QThread(parent), m_items(std::make_unique<UpdateThreadItems>())
{
}

UpdateThreadManager::~UpdateThreadManager()
{
    qDebug() << "UpdateThreadManager::UpdateThreadManager >> DTOR";
    // A pass in progress ends after its current item, so this wait lasts one
    // update at most.
    shutdown();
    wait();
    qDebug() << "UpdateThreadManager::UpdateThreadManager << DTOR";
    if (isRunning() || !isFinished())
        qDebug() << "\nUpdateThreadManager::UpdateThreadManager - not shutdown";
}

bool UpdateThreadManager::isReady() const
{
    QMutexLocker lock(&m_workerMutex);
    return m_worker != nullptr;
}

void UpdateThreadManager::addItem(UpdateThreadItem *item)
{
    // Held while the pass is queued, so the worker stays; an update may register
    // items itself (removeItem takes no lock the passes hold).
    QMutexLocker lock(&m_workerMutex);
    if (!m_worker)
        return;
    if (m_items->add(item))
        QMetaObject::invokeMethod(m_worker, &UpdateThreadImpl::onTimeout, Qt::QueuedConnection);
}

void UpdateThreadManager::removeItem(UpdateThreadItem *item)
{
    m_items->remove(item, QThread::currentThread() == this);
}

void UpdateThreadManager::shutdown()
{
    m_items->stop();
    quit();
}

void UpdateThreadManager::run()
{
    UpdateThreadImpl worker(*m_items);
    worker.m_timer.setInterval(10000);
    connect(&worker.m_timer, &QTimer::timeout, &worker, &UpdateThreadImpl::onTimeout);
    worker.m_timer.start();
    worker.m_timer.setInterval(m_interval);
    {
        QMutexLocker lock(&m_workerMutex);
        m_worker = &worker;
    }
    exec();
    {
        QMutexLocker lock(&m_workerMutex);
        m_worker = nullptr;
    }
    worker.shutdown();
}
