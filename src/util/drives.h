#pragma once

#include <QFileInfo>
#include <QString>
#include <QVector>

namespace Util {

//! One entry of the system's table of mounted file systems.
struct FileSystemMount
{
    QString path;
    QString fileSystem;
    //! What is mounted: a device, or for a network mount the remote share
    //! ("//server/share", "server:/export", "user@host:/path").
    QString source;

    bool isNull() const { return path.isEmpty(); }
    //! NFS, SMB/CIFS and SSHFS mounts.
    bool isNetwork() const;
    //! The last component of a network mount's remote path; empty otherwise.
    QString shareName() const;
};

//! Parses the text of /proc/<pid>/mountinfo; malformed lines are skipped.
QVector<FileSystemMount> parseMountInfo(const QByteArray &text);
//! The mount that holds the absolute path: the longest mount path that is the
//! path or one of its folders; of mounts stacked on one path, the last.
FileSystemMount mountPointOf(const QVector<FileSystemMount> &mounts, const QString &absolutePath);
//! The mounts of this process's view of the system.
QVector<FileSystemMount> mountPoints();

//! True when the drive (or folder) lies on a network mount.
bool isNetworkDrive(const QFileInfo &drive);
//! The share name of the network mount holding the drive; empty when it is not
//! on a network mount.
QString driveLabel(const QFileInfo &drive);

} // namespace Util
