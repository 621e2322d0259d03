/*
 * Turns the locations that the server stores for a file into paths on this computer's network
 * mounts. A media space gives share names and a user, findMappedDrive() looks for the matching
 * mount, and the location's relative path is joined to that mount's root. The clip functions
 * prefer local files and turn to the mounts when there are none. The mount table and the existence
 * check can be replaced, and one mutex guards both. An empty path means not found throughout.
 */
#include "widgets/mountutils.h"

#include "data/storagekind.h"
#include "data/userdata.h"
#include "widgets/clipfiles.h"
#include "widgets/mediaspacesource.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtDebug>

namespace MountUtils {

namespace {

// The closing slash matters: relativePath() puts the user name directly after this prefix.
const QString kAvidMxf = QStringLiteral("Avid MediaFiles/MXF/");
const QString kNotMounted = QStringLiteral("MountUtils::mountedFilePath: no local path and media space not mounted - ");

QMutex g_tableMutex;
MountTable g_table;
ExistenceCheck g_existenceCheck;

QVector<Util::FileSystemMount> currentMounts()
{
    MountTable table;
    {
        // The function is copied under the lock and called after its release, so a slow mount
        // listing does not hold up other threads and the function may itself call setMountTable().
        QMutexLocker lock(&g_tableMutex);
        table = g_table;
    }
    return table ? table() : Util::mountPoints();
}

QList<Kelm::MediaSpaceData> knownMediaSpaces()
{
    Storage::MediaSpaceSource *source = Storage::MediaSpaceSource::instance();
    return source ? source->mediaSpaces() : QList<Kelm::MediaSpaceData>();
}

bool isMarkedVolume(const QDir &root)
{
    return root.exists(QStringLiteral("Content")) && root.exists(QStringLiteral("uuid"));
}

// A path from the server must stay below the share it is joined to.
bool staysBelowRoot(const QString &relative)
{
    // An empty path is refused too, as it would name the share itself.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1Char('\\')))
        return false;
    // Whole parts are compared after backslashes became slashes: "a\..\b" is refused, while
    // "a/..b" passes.
    const QStringList parts = QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// The mounted path of one file's locations, or empty.
QString mountedTrackPath(const Kelm::FileLocationData &file)
{
    return mountedFilePath(knownMediaSpaces(), file.locations());
}

} // namespace

void setMountTable(const MountTable &table)
{
    // An empty function brings back the system's own mount list.
    QMutexLocker lock(&g_tableMutex);
    g_table = table;
}

// The names under which the space's share may appear in the mount table. A storage kind not listed
// here gives no names, which matches no mount.
QStringList shareNames(const Kelm::MediaSpaceData &space)
{
    const Kelm::CredentialsSet &c = space.credentials();
    switch (space.mountType()) {
    case Kelm::QuillmereStorage:
        return {c.quillmere.smbShare};
    case Kelm::SMBStorage:
        return {c.smb.share};
    case Kelm::ISISStorage:
        // A workspace may be listed with its host: "news" on host "store1" gives "news" and "news
        // (\\store1)".
        return {c.isis.workspace, QStringLiteral("%1 (\\\\%2)").arg(c.isis.workspace, c.isis.host)};
    case Kelm::AzureSMBStorage:
        return {c.azureSMB.share};
    default:
        return {};
    }
}

// The name is not compared with the user of a mount; findMappedDrive() uses it only to tell
// whether a marked volume is wanted.
QString shareUser(const Kelm::MediaSpaceData &space)
{
    const Kelm::CredentialsSet &c = space.credentials();
    switch (space.mountType()) {
    case Kelm::QuillmereStorage:
        return c.quillmere.username;
    case Kelm::SMBStorage:
        return c.smb.user;
    case Kelm::ISISStorage:
        return c.isis.user;
    case Kelm::ObjectMatrixStorage:
        return c.objectMatrix.username;
    case Kelm::AzureSMBStorage:
        return c.azureSMB.username;
    default:
        return QString();
    }
}

// The first network mount with a matching name and marking wins. The root is written only on
// success and may be null when the caller just wants to know whether the share is mounted.
bool findMappedDrive(const QStringList &names, const QString &user, QDir *root)
{
    const bool wantMarked = user == QLatin1String("_kelm");
    for (const Util::FileSystemMount &mount : currentMounts()) {
        if (!mount.isNetwork())
            continue;
        if (!names.contains(mount.shareName(), Qt::CaseInsensitive))
            continue;
        const QDir dir(mount.path);
        // The marking has to agree both ways: the user "_kelm" accepts only a volume holding both
        // "Content" and "uuid", and other users only one that does not. This test reads the disk,
        // so it comes after the comparisons of names.
        if (isMarkedVolume(dir) != wantMarked)
            continue;
        if (root)
            *root = dir;
        return true;
    }
    return false;
}

QString relativePath(const Kelm::LocationData &location, const QString &currentUser)
{
    QString path = location.userpath();
    const QString user = location.username();
    if (path.startsWith(QLatin1String("quicktime/")))
        return path;
    // Another user's media lies in folders that carry that user's name. For user "anna", "Avid
    // MediaFiles/MXF/1/a.mxf" becomes "Avid MediaFiles/MXF/anna_1/a.mxf"; the current user's own
    // paths stay as they are.
    if (!user.isEmpty() && user != currentUser && path.startsWith(kAvidMxf))
        path.replace(kAvidMxf, kAvidMxf + user + QLatin1Char('_'));
    return path;
}

// Joins the path to the share's root without checking that the file exists; the caller does that.
QString mountedPath(const Kelm::MediaSpaceData &space, const QString &relative)
{
    if (!staysBelowRoot(relative)) {
        qWarning() << "MountUtils::mountedPath - refusing a path that leaves the share:" << relative;
        return QString();
    }
    QDir root;
    if (!findMappedDrive(shareNames(space), shareUser(space), &root))
        return QString();
    return root.absoluteFilePath(relative);
}

// The order of the spaces outranks the order of the locations, and the first file that exists is
// returned. A mounted share that lacks the file does not end the search. Nothing is logged when
// all fail, as the overloads below add their own warning.
QString mountedFilePath(const QList<Kelm::MediaSpaceData> &spaces, const QList<Kelm::LocationData> &locations)
{
    const QString currentUser = Kelm::UserData::current().username();
    for (const Kelm::MediaSpaceData &space : spaces) {
        for (const Kelm::LocationData &location : locations) {
            if (location.mediaSpaceName() != space.name())
                continue;
            if (!findMappedDrive(shareNames(space), shareUser(space), nullptr))
                continue;
            const QString relative = relativePath(location, currentUser);
            qDebug() << "MountUtils::mountedFilePath - relative path" << relative;
            const QString path = mountedPath(space, relative);
            // Asks the disk directly, not the check set through setExistenceCheck().
            if (!path.isEmpty() && QFileInfo::exists(path))
                return QFileInfo(path).absoluteFilePath();
        }
    }
    return QString();
}

QString mountedFilePath(const Kelm::FileLocationData &file)
{
    const QString path = mountedTrackPath(file);
    if (path.isEmpty())
        qWarning().noquote() << kNotMounted + file.fileName();
    return path;
}

QString mountedFilePath(const Kelm::LocationData &location)
{
    const QString path = mountedFilePath(knownMediaSpaces(), {location});
    if (path.isEmpty())
        qWarning().noquote() << kNotMounted + location.userpath();
    return path;
}

QString mountedFilePath(const Kelm::ClipFiles &clip)
{
    const QString path = mountedTrackPath(clip.mainFileLocation());
    if (path.isEmpty())
        qWarning().noquote() << kNotMounted + clip.displayName(0);
    return path;
}

// Tries the local files first and returns them if the main file exists. Otherwise the main file
// and any separate sound and data files must be found on the mounts; one missing file gives an
// empty result, so a caller never gets a mounted clip with a track left out.
ClipPaths mountedFilePaths(const Kelm::ClipFiles &clip)
{
    ClipPaths paths;
    paths.mainPath = clip.localVideoPath();
    if (paths.mainPath.isEmpty() && clip.videoEssenceData().fileID() == -1) {
        // A clip with sound only: its main file is its first sound file.
        const QFileInfo sound = clip.mainFileLocation().fileInfo();
        if (!sound.filePath().isEmpty() && sound.exists())
            paths.mainPath = sound.absoluteFilePath();
    }
    // Drops empty paths, repeats and the main file itself. It compares with paths.mainPath by
    // reference, so the main path has to be settled before the first call.
    auto gather = [&paths](QStringList &list, const QString &path) {
        if (!path.isEmpty() && path != paths.mainPath && !list.contains(path))
            list.append(path);
    };
    for (int i = 0; i < clip.audioEssenceCount(); ++i)
        gather(paths.audioPaths, clip.audioEssence(i).file().fileInfo().absoluteFilePath());
    for (int i = 0; i < clip.dataEssenceCount(); ++i)
        gather(paths.dataPaths, clip.dataEssence(i).file().fileInfo().absoluteFilePath());
    if (fileExists(paths.mainPath))
        return paths;

    paths.mainPath = mountedTrackPath(clip.mainFileLocation());
    if (paths.mainPath.isEmpty()) {
        qWarning().noquote() << kNotMounted + clip.displayName(0);
        return ClipPaths();
    }
    const int videoFile = clip.videoEssenceData().fileID();
    // The first track decides for all: if it lies in the video's file, the sound comes with the
    // main path and no track is looked up.
    if (clip.audioEssenceCount() > 0 && clip.audioEssence(0).fileID() != videoFile) {
        for (int i = 0; i < clip.audioEssenceCount(); ++i) {
            const QString path = mountedTrackPath(clip.audioEssence(i).file());
            if (path.isEmpty()) {
                qWarning() << "MountUtils::mountedFilePath: no local path and media space not mounted for audio track"
                           << i << clip.displayName(0);
                return ClipPaths();
            }
            paths.audioPaths.append(path);
        }
    }
    if (clip.dataEssenceCount() > 0 && clip.dataEssence(0).fileID() != videoFile) {
        for (int i = 0; i < clip.dataEssenceCount(); ++i) {
            const QString path = mountedTrackPath(clip.dataEssence(i).file());
            if (path.isEmpty()) {
                qWarning() << "MountUtils::mountedFilePath: no local path and media space not mounted for data track"
                           << i << clip.displayName(0);
                return ClipPaths();
            }
            paths.dataPaths.append(path);
        }
    }
    return paths;
}

// The proxy replaces the main path and every sound path, keeping the number of sound entries; data
// paths stay. With two sound files the proxy appears three times. A clip with no reachable
// originals still gets the proxy as its main path.
ClipPaths proxyFilePaths(const Kelm::ClipFiles &clip)
{
    ClipPaths paths = mountedFilePaths(clip);
    const QString proxy = clip.localProxyPath();
    if (!proxy.isEmpty()) {
        paths.mainPath = proxy;
        for (QString &audio : paths.audioPaths)
            audio = proxy;
    }
    return paths;
}

QString localFilePath(const Kelm::ClipFiles *clip)
{
    if (!clip)
        return QString();
    // A local path is returned as given, without an existence test here; only an empty one leads
    // to the mounts.
    const QString local = clip->localVideoPath();
    if (!local.isEmpty())
        return local;
    return mountedFilePath(*clip);
}

bool fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    ExistenceCheck check;
    {
        // Copied under the lock and called outside it, like the mount table, so a check that waits
        // on a slow disk blocks no one else.
        QMutexLocker lock(&g_tableMutex);
        check = g_existenceCheck;
    }
    return check ? check(path) : QFile::exists(path);
}

// An empty function restores the plain QFile::exists() test.
void setExistenceCheck(const ExistenceCheck &check)
{
    QMutexLocker lock(&g_tableMutex);
    g_existenceCheck = check;
}

} // namespace MountUtils
