/*
 * Queues adds and removes to a QFileSystemWatcher living on its own thread, so callers return at
 * once and the calls run there in the order they were made. The outcome of an add travels back
 * through Shared, which queued calls keep alive even after the PathWatcher is gone. Its owner
 * pointer, read under the lock, tells whether anyone is left to receive the answer.
 */
#include "widgets/pathwatcher.h"

#include "util/backgroundwork.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFileSystemWatcher>
#include <QMutex>
#include <QSet>
#include <QThread>

struct PathWatcher::Shared
{
    QMutex lock;
    //! Null once the watcher has gone: answers of its thread are dropped.
    PathWatcher *owner = nullptr;
    //! Paths warned of (the watcher's thread only).
    QSet<QString> warned;
};

PathWatcher::PathWatcher(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_thread(new QThread), m_watcher(new QFileSystemWatcher)
{
    m_shared->owner = this;
    m_thread->setObjectName(QStringLiteral("PathWatcher"));
    // Possible only because the watcher was made without a parent: Qt does not move an object that
    // has one. Its signals then arrive here queued, on this object's thread.
    m_watcher->moveToThread(m_thread);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &PathWatcher::directoryChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &PathWatcher::fileChanged);
    // Deletion hangs on the end of the thread, not of this object, so a call still stuck in the
    // file system keeps its watcher.
    connect(m_thread, &QThread::finished, m_watcher, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    Util::BackgroundWork::waitAtEnd(m_thread);
    m_thread->start();
}

PathWatcher::~PathWatcher()
{
    {
        QMutexLocker locker(&m_shared->lock);
        // The lock must be free again before the wait below: an add that is finishing needs it,
        // and would otherwise hold its thread until the wait ran out.
        m_shared->owner = nullptr;
    }
    disconnect(m_watcher, nullptr, this, nullptr);
    m_thread->quit();
    if (!m_thread->wait(endWaitMs))
        qWarning() << "PathWatcher: a watched path still does not answer; its thread is left to end with the program";
}

void PathWatcher::addPath(const QString &path, Absent absent)
{
    // Captured as locals instead of through this, since the call may run after the PathWatcher is
    // destroyed.
    QFileSystemWatcher *watcher = m_watcher;
    const std::shared_ptr<Shared> shared = m_shared;
    QMetaObject::invokeMethod(
        m_watcher,
        [watcher, shared, path, absent] {
            const bool there = MountUtils::fileExists(path);
            if (!there && absent == SkipIfAbsent)
                return;
            const bool watching = there && watcher->addPath(path);
            // A repeated failure is not logged again, but notWatched() is still sent for it.
            if (!watching && !shared->warned.contains(path)) {
                shared->warned.insert(path);
                qWarning().noquote() << "PathWatcher: cannot watch" << path
                                     << (there ? "- its changes are not followed" : "- it is not there");
            }
            QMutexLocker locker(&shared->lock);
            // Posted while the owner is there: a posted call of an object that goes
            // meanwhile is dropped with it.
            if (PathWatcher *owner = shared->owner) {
                QMetaObject::invokeMethod(
                    owner,
                    [owner, path, watching] {
                        if (watching)
                            emit owner->watched(path);
                        else
                            emit owner->notWatched(path);
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void PathWatcher::removePath(const QString &path)
{
    QFileSystemWatcher *watcher = m_watcher;
    QMetaObject::invokeMethod(
        m_watcher, [watcher, path] { watcher->removePath(path); }, Qt::QueuedConnection);
}
