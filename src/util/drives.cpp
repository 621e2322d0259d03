/*
 * Turns the text of the mount table into records and finds the one a path lies on. isNetworkDrive
 * and driveLabel resolve the drive to a canonical path, fetch the table through mountPoints, pick
 * a record with mountPointOf and question it. No table is kept between calls, so asking both reads
 * it twice.
 */
#include "util/drives.h"

#include <QDir>
#include <QList>

#include <algorithm>

namespace Util {

namespace {

// The kernel writes blanks, tabs, line feeds and backslashes in paths as
// three-digit octal escapes.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // An escape needs three more bytes after the backslash: "\040" gives octal 40, which is
        // 32, a blank. A backslash without three octal digits behind it is kept as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '7'; })) {
                bytes.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        bytes.append(c);
    }
    // Decoded only now, since an escape stands for one byte and not for a character.
    return QString::fromUtf8(bytes);
}

QString cleanPath(const QFileInfo &drive)
{
    // The canonical path is empty when the drive does not exist; the absolute path, links
    // unresolved, is used then.
    const QString canonical = drive.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? drive.absoluteFilePath() : canonical);
}

} // namespace

bool FileSystemMount::isNetwork() const
{
    static const QStringList networkTypes = {QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"),
                                             QStringLiteral("smb3"), QStringLiteral("fuse.sshfs")};
    return networkTypes.contains(fileSystem);
}

QString FileSystemMount::shareName() const
{
    if (!isNetwork())
        return QString();
    // "//server/share/sub" for SMB; "server:/export/path" for NFS and SSHFS.
    QString remote = source;
    if (!remote.startsWith(QLatin1String("//"))) {
        const int colon = remote.indexOf(QLatin1Char(':'));
        remote = colon < 0 ? QString() : remote.mid(colon + 1);
    } else {
        remote = remote.mid(2);
        const int slash = remote.indexOf(QLatin1Char('/'));
        remote = slash < 0 ? QString() : remote.mid(slash + 1);
    }
    // "server:/export/path" arrives here as "/export/path" and gives "path"; "//server" has
    // nothing left and gives an empty name.
    const QStringList components = remote.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components.isEmpty() ? QString() : components.last();
}

QVector<FileSystemMount> parseMountInfo(const QByteArray &text)
{
    QVector<FileSystemMount> mounts;
    for (const QByteArray &line : text.split('\n')) {
        // Split before unescaping, so that an escaped blank in a path does not break its field in
        // two.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id parent major:minor root mount-path options [optional fields...] - type source super-options
        const int separator = fields.indexOf("-");
        // Six fields come first, so the "-" stands at index 6 or later.
        if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size())
            continue;
        FileSystemMount mount;
        mount.path = unescapeMountField(fields.at(4));
        mount.fileSystem = unescapeMountField(fields.at(separator + 1));
        mount.source = unescapeMountField(fields.at(separator + 2));
        if (!mount.path.startsWith(QLatin1Char('/')))
            continue;
        mounts.append(mount);
    }
    return mounts;
}

FileSystemMount mountPointOf(const QVector<FileSystemMount> &mounts, const QString &absolutePath)
{
    FileSystemMount best;
    for (const FileSystemMount &mount : mounts) {
        // The added "/" keeps "/mnt/a" from holding "/mnt/ab".
        const bool holds = mount.path == QLatin1String("/") || absolutePath == mount.path
                           || absolutePath.startsWith(mount.path + QLatin1Char('/'));
        if (holds && mount.path.size() >= best.path.size())
            best = mount;
    }
    return best;
}

bool isNetworkDrive(const QFileInfo &drive)
{
    return mountPointOf(mountPoints(), cleanPath(drive)).isNetwork();
}

QString driveLabel(const QFileInfo &drive)
{
    return mountPointOf(mountPoints(), cleanPath(drive)).shareName();
}

} // namespace Util
