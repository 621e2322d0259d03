#include "browser/directorymonitorqfs.h"
#include "browser/directorymonitorqfs_p.h"

#include "util/settings.h"

#include <QDebug>
#include <QFile>

namespace {

const Settings::Key timeoutKey("monitor-timeout");

} // namespace

DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::DirectoryMonitorQFSPrivate(DirectoryMonitorQFS *q,
                                                                           const QDir &directory)
    : q(q), directory(directory)
{
    qDebug() << "DirectoryMonitorPrivate CTOR";
    const int interval = qMax(1, Settings::instance()->value(timeoutKey, 3000).toInt());
    directoryTimer.setInterval(interval);
    fileTimer.setInterval(interval);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &DirectoryMonitorQFSPrivate::onDirectoryChanged);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &DirectoryMonitorQFSPrivate::onFileChanged);
    connect(&directoryTimer, &QTimer::timeout, this, &DirectoryMonitorQFSPrivate::onDirectoryTimeout);
    connect(&fileTimer, &QTimer::timeout, this, &DirectoryMonitorQFSPrivate::onFileTimeout);
    connect(this, &QThread::finished, this, &DirectoryMonitorQFSPrivate::onListed);
    // Watched before the first listing, so that nothing arriving meanwhile is
    // missed: a pass waits for the listing.
    polling = !watcher.addPath(directory.absolutePath());
    if (polling)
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

QStringList DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::listNames() const
{
    return directory.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::run()
{
    // Only the first listing runs here; the thread ends with it.
    knownNames = listNames();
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
    directoryTimer.start();
}

void DirectoryMonitorQFS::DirectoryMonitorQFSPrivate::onDirectoryTimeout()
{
    if (!listed)
        return;
    const QSet<QString> old(knownNames.cbegin(), knownNames.cend());
    knownNames = listNames();
    const QSet<QString> now(knownNames.cbegin(), knownNames.cend());
    if (old == now) {
        // A folder that cannot be watched is polled for as long as it is monitored.
        if (!polling)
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
        pending.size = pending.info.size();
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
    // Every file that settled is reported; one still locked does not hold up the others.
    QStringList settled;
    for (int i = 0; i < pendingFiles.size();) {
        PendingFile &pending = pendingFiles[i];
        pending.info.refresh();
        const qint64 size = pending.info.size();
        if (size != pending.size) {
            pending.size = size;
            ++i;
            continue;
        }
        QFile file(pending.info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "DirectoryMonitor: file size of" << pending.info.fileName() << "stabilised at" << size
                     << " but file isn't finailised";
            ++i;
            continue;
        }
        qDebug() << "DirectoryMonitor: file size of" << pending.info.fileName() << "stabilised at" << size;
        watcher.addPath(pending.info.absoluteFilePath());
        settled.append(pending.info.fileName());
        pendingFiles.removeAt(i);
    }
    for (const QString &name : qAsConst(settled))
        emit q->fileAdded(name);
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
