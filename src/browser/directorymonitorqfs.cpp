#include "browser/directorymonitorqfs.h"
#include "browser/directorymonitorqfs_p.h"

#include "util/serialwork.h"
#include "util/settings.h"
#include "widgets/mountutils.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace {

const Settings::Key timeoutKey("monitor-timeout");

} // namespace

DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::DirectoryMonitorQFSPrivate(DirectoryMonitorQFS *q,
                                                                           const QDir &directory)
    : q(q), directory(directory), path(directory.absolutePath()), passes(new Util::SerialWork(this))
{
    qDebug() << "DirectoryMonitorPrivate CTOR";
    const int interval = qMax(1, Settings::instance()->value(timeoutKey, 3000).toInt());
    directoryTimer.setInterval(interval);
    fileTimer.setInterval(interval);
    connect(&watcher, &PathWatcher::directoryChanged, this, &DirectoryMonitorQFSPrivate::onDirectoryChanged);
    connect(&watcher, &PathWatcher::fileChanged, this, &DirectoryMonitorQFSPrivate::onFileChanged);
    connect(&watcher, &PathWatcher::watched, this, &DirectoryMonitorQFSPrivate::onWatched);
    connect(&watcher, &PathWatcher::notWatched, this, &DirectoryMonitorQFSPrivate::onNotWatched);
    connect(&directoryTimer, &QTimer::timeout, this, &DirectoryMonitorQFSPrivate::onDirectoryTimeout);
    connect(&fileTimer, &QTimer::timeout, this, &DirectoryMonitorQFSPrivate::onFileTimeout);
    connect(this, &QThread::finished, this, &DirectoryMonitorQFSPrivate::onListed);
    watcher.addPath(path);
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onWatched(const QString &watchedPath)
{
    // The watch may begin after the first listing: one pass looks at what
    // arrived in between (it waits for the listing).
    if (watchedPath == path)
        directoryTimer.start();
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onNotWatched(const QString &watchedPath)
{
    // A folder that cannot be watched is polled for as long as it is monitored
    // (the watcher warned once); a file is only noted while it changes.
    if (watchedPath != path)
        return;
    polling = true;
    directoryTimer.start();
}

DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::~DirectoryMonitorQFSPrivate()
{
    qDebug() << "DirectoryMonitorPrivate >> DTOR";
    quit();
    wait();
    qDebug() << "DirectoryMonitorPrivate << DTOR";
    if (isRunning() || !isFinished())
        qDebug() << "\nDirectoryMonitorPrivate - not shutdown";
}

QStringList DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::listNames(const QString &path)
{
    // A QDir of its own: copies share the listing they cache.
    return QDir(path).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::run()
{
    // Only the first listing runs here; the thread ends with it.
    knownNames = listNames(path);
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onListed()
{
    listed = true;
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onFileChanged(const QString &s)
{
    // Noted only: the file's size is not asked here, on the window's thread, of
    // a share that may hang; the passes read what they need.
    qDebug() << "onFileChanged:" << s;
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onDirectoryChanged(const QString &s)
{
    qDebug() << "onDirectoryChanged:" << s;
    if (directoryPass)
        changedDuringPass = true;
    directoryTimer.start();
}

// The folder may sit on a share that hangs: each pass reads the folder on a
// worker, one pass after the other, and its answer is applied here.
void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onDirectoryTimeout()
{
    if (!listed || directoryPass)
        return;
    directoryPass = true;
    changedDuringPass = false;
    struct Listing
    {
        QStringList names;
        //! The size of each file that was not known before the pass.
        QHash<QString, qint64> sizes;
    };
    const QString folder = path;
    const QSet<QString> known(knownNames.cbegin(), knownNames.cend());
    passes->add<Listing>(
        [folder, known] {
            Listing listing;
            listing.names = listNames(folder);
            const QDir dir(folder);
            for (const QString &name : qAsConst(listing.names)) {
                if (!known.contains(name))
                    listing.sizes.insert(name, QFileInfo(dir.absoluteFilePath(name)).size());
            }
            return listing;
        },
        [this](const Listing &listing) {
            directoryPass = false;
            applyListing(listing.names, listing.sizes);
        });
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::applyListing(const QStringList &names,
                                                                   const QHash<QString, qint64> &sizes)
{
    const QSet<QString> old(knownNames.cbegin(), knownNames.cend());
    knownNames = names;
    const QSet<QString> now(knownNames.cbegin(), knownNames.cend());
    if (old == now) {
        // A folder that cannot be watched is polled for as long as it is monitored;
        // a change seen while the pass ran is looked at by the next one.
        if (!polling && !changedDuringPass)
            directoryTimer.stop();
        return;
    }
    // Both directions in one pass: a renamed file leaves under its old name and
    // arrives under its new one.
    for (const QString &name : qAsConst(knownNames)) {
        if (old.contains(name))
            continue;
        PendingFile pending;
        pending.info = QFileInfo(directory.absoluteFilePath(name));
        pending.size = sizes.value(name, -1);
        pendingFiles.append(pending);
    }
    if (!pendingFiles.isEmpty() && !fileTimer.isActive())
        fileTimer.start();
    for (const QString &name : old) {
        if (now.contains(name))
            continue;
        for (int i = 0; i < pendingFiles.size(); ++i) {
            if (pendingFiles.at(i).info.fileName() == name) {
                pendingFiles.removeAt(i);
                break;
            }
        }
        watcher.removePath(directory.absoluteFilePath(name));
        emit q->fileRemoved(name);
    }
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onFileTimeout()
{
    if (pendingFiles.isEmpty()) {
        fileTimer.stop();
        return;
    }
    if (filePass)
        return;
    filePass = true;
    struct FileState
    {
        QString path;
        qint64 size = -1;
        bool readable = false;
    };
    QList<FileState> asked;
    for (const PendingFile &pending : qAsConst(pendingFiles))
        asked.append(FileState{pending.info.absoluteFilePath(), pending.size, false});
    passes->add<QList<FileState>>(
        [asked] {
            QList<FileState> states;
            for (const FileState &file : asked) {
                FileState state{file.path, -1, false};
                // A file gone before it settled waits for the folder's pass,
                // which reports it gone.
                if (MountUtils::fileExists(file.path)) {
                    state.size = QFileInfo(file.path).size();
                    state.readable = state.size == file.size && QFile(file.path).open(QIODevice::ReadOnly);
                }
                states.append(state);
            }
            return states;
        },
        [this](const QList<FileState> &states) {
            filePass = false;
            // Every file that settled is reported; one still locked does not hold up the others.
            QStringList settled;
            for (const FileState &state : states) {
                const auto pending = std::find_if(pendingFiles.begin(), pendingFiles.end(), [&state](const PendingFile &p) {
                    return p.info.absoluteFilePath() == state.path;
                });
                // Gone from the folder meanwhile.
                if (pending == pendingFiles.end())
                    continue;
                if (state.size != pending->size) {
                    pending->size = state.size;
                    continue;
                }
                if (!state.readable) {
                    qDebug() << "DirectoryMonitor: file size of" << pending->info.fileName() << "stabilised at"
                             << state.size << " but file isn't finailised";
                    continue;
                }
                qDebug() << "DirectoryMonitor: file size of" << pending->info.fileName() << "stabilised at"
                         << state.size;
                watcher.addPath(state.path, PathWatcher::SkipIfAbsent);
                settled.append(pending->info.fileName());
                pendingFiles.erase(pending);
            }
            for (const QString &name : qAsConst(settled))
                emit q->fileAdded(name);
        });
}

DirectoryMonitorQFS::DirectoryMonitorQFS(const QDir &directory, FirstListing first)
    : d(new DirectoryMonitorQFSPrivate(this, directory))
{
    if (first == ListOnThread)
        d->start(QThread::InheritPriority);
}

void DirectoryMonitorQFS::setListing(const QStringList &names)
{
    if (d->listed || d->isRunning() || d->isFinished()) {
        qWarning() << "DirectoryMonitorQFS::setListing: the folder is listed already";
        return;
    }
    d->knownNames = names;
    // A change seen meanwhile started the pass timer, whose passes wait for this.
    d->listed = true;
}

DirectoryMonitorQFS::~DirectoryMonitorQFS()
{
    qDebug() << "DirectoryMonitor >> DTOR";
    delete d;
    qDebug() << "DirectoryMonitor << DTOR";
}

bool DirectoryMonitorQFS::isListed() const
{
    return d->listed;
}

bool DirectoryMonitorQFS::isPolling() const
{
    return d->polling;
}
