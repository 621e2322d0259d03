#pragma once

#include "devices/volumesource.h"
#include "util/drives.h"

#include <memory>

class PathWatcher;
class QSocketNotifier;

//! Removable volumes from the mount table: block devices whose sysfs node is
//! removable or on a USB bus, without network and pseudo file systems, and
//! only while they can be read.
class MountVolumeSource : public VolumeSource
{
    Q_OBJECT

public:
    //! The mount table and sysfs tree are given so that tests can stand in
    //! their own; watch starts listening for changes.
    MountVolumeSource(const QString &mountInfoPath, const QString &sysfsRoot, bool watch, QObject *parent = nullptr);
    ~MountVolumeSource() override;

    using VolumeSource::removableRoots;
    Lister lister() const override;

    //! The removable roots among the mounts.
    QStringList removableRoots(const QVector<Util::FileSystemMount> &mounts) const;
    //! Reads the mount table and keeps its removable, readable roots.
    static QStringList removableRoots(const QString &mountInfoPath, const QString &sysfsRoot);
    static QStringList removableRoots(const QString &sysfsRoot, const QVector<Util::FileSystemMount> &mounts);
    //! The block device's node under <sysfs>/class/block, or of its whole disk,
    //! says removable, or its path runs through a USB controller.
    bool isRemovableDevice(const QString &source) const { return isRemovableDevice(m_sysfsRoot, source); }
    static bool isRemovableDevice(const QString &sysfsRoot, const QString &source);
    static bool isPseudoFileSystem(const QString &fileSystem);
    //! The mount point answers a file-system query.
    static bool isReadable(const QString &path);
    //! Folders where the desktop mounts removable media for this user.
    static QStringList mediaFolders();

private:
    void startWatching();

    QString m_mountInfoPath;
    QString m_sysfsRoot;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_fd = -1;
    PathWatcher *m_watcher = nullptr;
};
