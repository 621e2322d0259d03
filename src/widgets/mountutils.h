#pragma once

#include "data/filelocationdata.h"
#include "data/mediaspacedata.h"
#include "util/drives.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <QVector>

#include <functional>

namespace Kelm {
class ClipFiles;
}

//! Maps where the servers say a file is (its media-space locations) to a local
//! path on a mounted network share whose share name matches the media space.
namespace MountUtils {

struct ClipPaths
{
    QString mainPath;
    QStringList audioPaths;
    QStringList dataPaths;

    bool isEmpty() const { return mainPath.isEmpty() && audioPaths.isEmpty() && dataPaths.isEmpty(); }
    bool operator==(const ClipPaths &o) const
    {
        return mainPath == o.mainPath && audioPaths == o.audioPaths && dataPaths == o.dataPaths;
    }
};

//! The mounts searched for shares, in order; the system's own by default.
using MountTable = std::function<QVector<Util::FileSystemMount>()>;
//! Replaces the mount table (an empty function restores the system's).
void setMountTable(const MountTable &table);

QStringList shareNames(const Kelm::MediaSpaceData &space);
QString shareUser(const Kelm::MediaSpaceData &space);
//! The first network mount whose share name is one of \a names (any case) and whose
//! root marks (or, for other users than "_kelm", does not mark) a managed volume.
bool findMappedDrive(const QStringList &names, const QString &user, QDir *root);
//! The path below the share for a location: the user path, with another user's Avid
//! MXF folder renamed as the servers store it. Current user's name given.
QString relativePath(const Kelm::LocationData &location, const QString &currentUser);
//! The absolute path of \a relative on the media space's mounted share; empty when it
//! is not mounted, or when \a relative is absolute or climbs out with "..".
QString mountedPath(const Kelm::MediaSpaceData &space, const QString &relative);

QString mountedFilePath(const QList<Kelm::MediaSpaceData> &spaces, const QList<Kelm::LocationData> &locations);
QString mountedFilePath(const Kelm::FileLocationData &file);
QString mountedFilePath(const Kelm::LocationData &location);
QString mountedFilePath(const Kelm::ClipFiles &clip);
ClipPaths mountedFilePaths(const Kelm::ClipFiles &clip);
ClipPaths proxyFilePaths(const Kelm::ClipFiles &clip);
QString localFilePath(const Kelm::ClipFiles *clip);
//! Whether a file is at \a path. It may wait as long as the mount holding it does:
//! call it from the window's thread only for paths known to be on local disks.
bool fileExists(const QString &path);
//! Answers fileExists() in place of the file system (an empty function restores it).
using ExistenceCheck = std::function<bool(const QString &path)>;
void setExistenceCheck(const ExistenceCheck &check);

} // namespace MountUtils
