/*
 * Finds the mount points of removable media by joining two sources: the mount table names devices
 * and paths, and sysfs tells whether a device is removable. The table is read and parsed, then
 * each mount passes a chain of filters, and the surviving paths become the roots. The work sits in
 * static functions that take their paths as arguments, so a lister can run it without the object.
 */
#include "devices/mountvolumesource.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

//! The mount table is small; a larger file is not believed.
constexpr qint64 maxMountInfoSize = 4 * 1024 * 1024;

} // namespace

VolumeSource::Lister MountVolumeSource::lister() const
{
    // The function captures copies of the paths and not this object, so it does not depend on the
    // object's lifetime.
    const QString mountInfoPath = m_mountInfoPath;
    const QString sysfsRoot = m_sysfsRoot;
    return [mountInfoPath, sysfsRoot] { return removableRoots(mountInfoPath, sysfsRoot); };
}

QStringList MountVolumeSource::removableRoots(const QString &mountInfoPath, const QString &sysfsRoot)
{
    QFile file(mountInfoPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "MountVolumeSource: cannot read" << mountInfoPath;
        return {};
    }
    // /proc files report no size: read until the end, up to the cap.
    QByteArray text;
    // An empty chunk means the end or a read error, and in both cases the text so far is parsed.
    // Full chunks reach the cap after 64 reads.
    while (text.size() < maxMountInfoSize) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        text += chunk;
    }
    return removableRoots(sysfsRoot, Util::parseMountInfo(text));
}

QStringList MountVolumeSource::removableRoots(const QVector<Util::FileSystemMount> &mounts) const
{
    return removableRoots(m_sysfsRoot, mounts);
}

QStringList MountVolumeSource::removableRoots(const QString &sysfsRoot, const QVector<Util::FileSystemMount> &mounts)
{
    QStringList roots;
    for (const Util::FileSystemMount &mount : mounts) {
        // The order matters: plain checks on the entry come first, then the sysfs lookup, and the
        // query to the mounted file system last, because that one can block on a device that
        // hangs.
        if (mount.isNull() || mount.isNetwork() || isPseudoFileSystem(mount.fileSystem))
            continue;
        if (!mount.source.startsWith(QLatin1String("/dev/")) || !isRemovableDevice(sysfsRoot, mount.source))
            continue;
        if (!isReadable(mount.path)) {
            qDebug() << "MountVolumeSource: not readable" << mount.path;
            continue;
        }
        // A path mounted more than once is listed once, at its first position.
        const QString root = QDir(mount.path).absolutePath();
        if (!roots.contains(root))
            roots.append(root);
    }
    return roots;
}

bool MountVolumeSource::isPseudoFileSystem(const QString &fileSystem)
{
    static const QStringList pseudo = {
        QStringLiteral("proc"),      QStringLiteral("sysfs"),     QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"),  QStringLiteral("devpts"),    QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),   QStringLiteral("overlay"),   QStringLiteral("squashfs"),
        QStringLiteral("autofs"),    QStringLiteral("debugfs"),   QStringLiteral("securityfs"),
        QStringLiteral("pstore"),    QStringLiteral("bpf"),       QStringLiteral("tracefs"),
        QStringLiteral("mqueue"),    QStringLiteral("hugetlbfs"), QStringLiteral("fusectl"),
        QStringLiteral("configfs"),  QStringLiteral("binfmt_misc"), QStringLiteral("ramfs"),
        QStringLiteral("nsfs"),      QStringLiteral("efivarfs"),  QStringLiteral("rpc_pipefs"),
    };
    // The match is exact. "fuseblk", used for disks mounted through FUSE, is not in the list and
    // passes.
    return pseudo.contains(fileSystem);
}

bool MountVolumeSource::isRemovableDevice(const QString &sysfsRoot, const QString &source)
{
    // "/dev/sdb1" gives "sdb1", looked up as class/block/sdb1; the dot names would lead to a
    // folder instead of a device.
    const QString name = QFileInfo(source).fileName();
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        return false;
    const QFileInfo node(sysfsRoot + QStringLiteral("/class/block/") + name);
    if (!node.exists())
        return false;
    // The class entry is a link into the device tree, and only its resolved path shows the bus.
    // USB hard disks often report 0 in their removable flag, so the path is tested before the
    // flag.
    const QString real = node.canonicalFilePath().isEmpty() ? node.absoluteFilePath() : node.canonicalFilePath();
    if (real.contains(QLatin1String("/usb")))
        return true;
    // A partition's node lies inside its disk's node, which holds the flag.
    for (const QString &folder : {real, QFileInfo(real).absolutePath()}) {
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly) && flag.read(8).trimmed() == "1")
            return true;
    }
    return false;
}
