#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QFileSystemWatcher;
class QThread;

//! A file system watcher whose adds and removes run on a thread of its own:
//! adding a path asks the file system about it, and on a mount that hangs (a
//! pulled card, a silent share) that waits as long as the mount does. Its
//! signals come on the thread that made it. A path that cannot be watched is
//! warned of once and reported by notWatched(); it is not tried again unless
//! added again.
class PathWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PathWatcher(QObject *parent = nullptr);
    //! Waits a bounded time for an add under way; one that still hangs is left
    //! to end with the program.
    ~PathWatcher() override;

    enum Absent { WarnIfAbsent, SkipIfAbsent };
    //! Watches \a path from its thread; with SkipIfAbsent a path that is not
    //! there is passed over without a word.
    void addPath(const QString &path, Absent absent = WarnIfAbsent);
    void removePath(const QString &path);

    //! The longest the end of a watcher waits for its thread.
    static constexpr unsigned long endWaitMs = 1000;

signals:
    void directoryChanged(const QString &path);
    void fileChanged(const QString &path);
    //! \a path is watched from now on: what changed before may not be reported.
    void watched(const QString &path);
    //! \a path could not be watched (or, with WarnIfAbsent, was not there).
    void notWatched(const QString &path);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread;
    QFileSystemWatcher *m_watcher;
};
