#pragma once

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <utility>

namespace Util {

//! Whether the caller runs on the application's (the window's) thread.
inline bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

//! Runs \a work on the global thread pool and hands its result to \a done on the
//! thread of \a receiver, which must be the calling thread; nothing is handed over
//! once \a receiver has gone. \a work must not touch the receiver: it shares state
//! with it only through what it captured.
template <typename T>
void runOffThread(QObject *receiver, std::function<T()> work, std::function<void(const T &)> done)
{
    if (!receiver || !work)
        return;
    // The watcher belongs to the receiver: a receiver destroyed meanwhile hears nothing.
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

//! \a work may wait for a server, a database or a file: on the window's thread it
//! runs on the global thread pool and \a done gets its result later, on the window's
//! thread, by its event loop; on any other thread both run at once, in order.
//! \a done holds what must outlive the work (it is released on the window's thread).
template <typename T>
void offGuiThread(std::function<T()> work, std::function<void(const T &)> done)
{
    if (!onGuiThread()) {
        const T result = work();
        if (done)
            done(result);
        return;
    }
    runOffThread<T>(QCoreApplication::instance(), std::move(work), std::move(done));
}

} // namespace Util
