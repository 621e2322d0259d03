#include "devices/mountvolumesource.h"

#include "widgets/pathwatcher.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

MountVolumeSource::MountVolumeSource(const QString &mountInfoPath, const QString &sysfsRoot, bool watch,
                                     QObject *parent)
    : VolumeSource(parent), m_mountInfoPath(mountInfoPath), m_sysfsRoot(sysfsRoot)
{
    if (watch)
        startWatching();
}

MountVolumeSource::~MountVolumeSource()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void MountVolumeSource::startWatching()
{
    // The kernel marks the mount table with POLLPRI when a mount comes or goes.
    m_fd = ::open(QFile::encodeName(m_mountInfoPath).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Exception);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            // Reading to the end re-arms the notification.
            char buffer[4096];
            ::lseek(m_fd, 0, SEEK_SET);
            while (::read(m_fd, buffer, sizeof buffer) > 0) {
            }
            emit changed();
        });
    }
    // The folders where the desktop mounts media, a hint when the table is quiet;
    // most users have none of them. Added off this thread: a folder on a mount
    // that hangs holds the watcher's thread, not the window's.
    m_watcher = new PathWatcher(this);
    connect(m_watcher, &PathWatcher::directoryChanged, this, &VolumeSource::changed);
    for (const QString &folder : mediaFolders())
        m_watcher->addPath(folder, PathWatcher::SkipIfAbsent);
}

bool MountVolumeSource::isReadable(const QString &path)
{
    struct statvfs info;
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList MountVolumeSource::mediaFolders()
{
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty() || user.contains(QLatin1Char('/')))
        return {};
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}
