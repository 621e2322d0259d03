/*
 * Keeps in one QThread subclass what a folder monitor has to remember between its slots: the names
 * it knows, the files still pending, two timers, and flags for the passes under way.
 */
#pragma once

#include "browser/directorymonitorqfs.h"

#include "util/serialwork.h"
#include "widgets/pathwatcher.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>

class DirectoryMonitorQFS::DirectoryMonitorQFSPrivate : public QThread
{
    Q_OBJECT

public:
    DirectoryMonitorQFSPrivate(DirectoryMonitorQFS *q, const QDir &directory);
    ~DirectoryMonitorQFSPrivate() override;

    struct PendingFile
    {
        QFileInfo info;
        // No real file has size -1, so a new entry cannot match a size just read, not even the 0
        // of an empty file.
        qint64 size = -1;
    };

    DirectoryMonitorQFS *q;
    //! Adds and removes on a thread of its own: the folder may sit on a share
    //! that hangs.
    PathWatcher watcher;
    QDir directory;
    QStringList knownNames;
    bool listed = false;
    bool polling = false;
    QTimer directoryTimer;
    QTimer fileTimer;
    QList<PendingFile> pendingFiles;
    //! The folder's path, for the workers.
    QString path;
    Util::SerialWork *passes;
    bool directoryPass = false;
    bool changedDuringPass = false;
    bool filePass = false;

public slots:
    void onFileChanged(const QString &s);
    void onDirectoryChanged(const QString &s);
    void onDirectoryTimeout();
    void onFileTimeout();
    void onListed();
    void onWatched(const QString &watchedPath);
    void onNotWatched(const QString &watchedPath);

protected:
    void run() override;

private:
    // Static, so it works from the path alone and touches no member, whichever thread calls it.
    static QStringList listNames(const QString &path);
    void applyListing(const QStringList &names, const QHash<QString, qint64> &sizes);
};
