#include "data/filelocationdata.h"

#include "data/recordlist_p.h"
#include "util/filenames.h"
#include "util/utilities.h"

#include <algorithm>
#include <utility>

namespace Kelm {

namespace {

const QString kFileID = QStringLiteral("file_id");
const QString kLocationID = QStringLiteral("media_space_location_id");
const QString kMediaSpaceName = QStringLiteral("media_space_name");
const QString kMediaSpaceUuid = QStringLiteral("media_space_uuid");
const QString kUserName = QStringLiteral("username");
const QString kUserPath = QStringLiteral("userpath");
const QString kCallerPath = QStringLiteral("callerpath");
const QString kArchive = QStringLiteral("archive");
const QString kLockedUntil = QStringLiteral("locked_until");
const QString kToken = QStringLiteral("token");
const QString kAvidMxf = QStringLiteral("Avid MediaFiles/MXF/");

// The folder part (up to and including the last "/") and the name part of a path.
std::pair<QString, QString> splitUserPath(const QString &path)
{
    std::pair<QString, QString> parts;
    Util::splitPath(path, parts.first, parts.second);
    return parts;
}

} // namespace

LocationData::LocationData(int fileID, int mediaSpaceLocationID, const QString &mediaSpaceName,
                           const QUuid &mediaSpaceUuid, const QString &userName, const QString &userPath,
                           bool archive, const QDateTime &lockedUntil, const QVariant &token)
    : m_fileID(fileID), m_mediaSpaceLocationID(mediaSpaceLocationID), m_archive(archive),
      m_mediaSpaceName(mediaSpaceName), m_mediaSpaceUuid(mediaSpaceUuid),
      m_userName(userName.isNull() ? QLatin1String("") : userName), m_userPath(userPath),
      m_lockedUntil(lockedUntil), m_token(token)
{
}

LocationData::LocationData(QString &mediaSpaceName, QUuid &mediaSpaceUuid, const QList<LocationData> &locations)
{
    if (locations.isEmpty())
        return;
    if (mediaSpaceName.isEmpty()) {
        mediaSpaceName = locations.first().m_mediaSpaceName;
        mediaSpaceUuid = locations.first().m_mediaSpaceUuid;
    }
    for (const LocationData &location : locations) {
        if (location.m_mediaSpaceName == mediaSpaceName) {
            *this = location;
            return;
        }
    }
    qWarning() << "no locations for file in media space:" << mediaSpaceName;
}

QString LocationData::fileName() const
{
    return splitUserPath(m_userPath).second;
}

QString LocationData::directory() const
{
    return splitUserPath(m_userPath).first;
}

QString LocationData::relativeMediaPath(const QString &userName) const
{
    if (m_userName.isEmpty() || m_userName == userName || m_userPath.startsWith(QLatin1String("quicktime/"))
        || !m_userPath.startsWith(kAvidMxf))
        return m_userPath;
    return QString(m_userPath).replace(kAvidMxf, kAvidMxf + m_userName + QLatin1Char('_'));
}

QString LocationData::relativeMediaDirectory(const QString &userName) const
{
    return splitUserPath(relativeMediaPath(userName)).first;
}

QMap<int, QList<LocationData>> LocationData::byFileID(const QList<LocationData> &locations)
{
    QMap<int, QList<LocationData>> groups;
    for (const LocationData &location : locations)
        groups[location.m_fileID].append(location);
    return groups;
}

QVariant LocationData::toJSON(int flags) const
{
    QVariantMap json;
    json.insert(kFileID, m_fileID);
    json.insert(kLocationID, m_mediaSpaceLocationID);
    json.insert(kMediaSpaceName, m_mediaSpaceName);
    json.insert(kMediaSpaceUuid, uuidText(m_mediaSpaceUuid));
    if (!m_userName.isEmpty())
        json.insert(kUserName, m_userName);
    if (!m_userPath.isEmpty())
        json.insert(kUserPath, m_userPath);
    if (!m_callerPath.isEmpty())
        json.insert(kCallerPath, m_callerPath);
    json.insert(kArchive, m_archive);
    if ((!(flags & ModifiedOnly) && m_lockedUntil.isValid()) || isFieldModified(LockedUntilField))
        json.insert(kLockedUntil, dateTimeToJSON(m_lockedUntil));
    if (!m_token.isNull())
        json.insert(kToken, m_token);
    return json;
}

bool LocationData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "LocationData"))
        return false;
    m_fileID = intFromJSON(json, kFileID);
    m_mediaSpaceLocationID = intFromJSON(json, kLocationID);
    m_mediaSpaceName = json.value(kMediaSpaceName).toString();
    if (!readUuid(json, kMediaSpaceUuid, m_mediaSpaceUuid) && !json.contains(kMediaSpaceUuid))
        m_mediaSpaceUuid = QUuid();
    m_userName = json.value(kUserName).toString();
    m_userPath = json.value(kUserPath).toString();
    m_callerPath = json.value(kCallerPath).toString();
    m_archive = json.value(kArchive).toBool();
    if (readDateTime(json, kLockedUntil, m_lockedUntil))
        markModified(LockedUntilField);
    m_token = json.value(kToken);
    return true;
}

// ---------------------------------------------------------------------------

QString BackupLocationData::shortName() const
{
    if (m_type == Disk) {
        QStringList parts = m_tag.split(QLatin1Char('-'));
        if (parts.size() < 5)
            return QString();
        parts.removeLast();
        return parts.mid(3).join(QLatin1Char('-'));
    }
    if (m_type == Tape) {
        const QStringList parts = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() < 4)
            return QString();
        const QString part = parts.at(3);
        return part.endsWith(QLatin1String("_1")) ? part.chopped(2) : QString();
    }
    return QString();
}

QVariant BackupLocationData::toJSON(int) const
{
    QVariantMap json;
    json.insert(kFileID, m_fileID);
    json.insert(QStringLiteral("backup_location_id"), m_id);
    json.insert(QStringLiteral("backup_type"), m_type == Disk   ? QStringLiteral("disk")
                                               : m_type == Tape ? QStringLiteral("tape")
                                                                : QStringLiteral("unknown"));
    json.insert(QStringLiteral("tag"), m_tag);
    json.insert(QStringLiteral("path"), m_path);
    json.insert(QStringLiteral("when"), dateTimeToJSON(m_when));
    if (!m_tapes.isEmpty())
        json.insert(QStringLiteral("tapes"), m_tapes);
    return json;
}

bool BackupLocationData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "BackupLocationData"))
        return false;
    m_fileID = intFromJSON(json, kFileID);
    m_id = intFromJSON(json, QStringLiteral("backup_location_id"));
    const QString type = json.value(QStringLiteral("backup_type")).toString();
    m_type = type == QLatin1String("disk") ? Disk : type == QLatin1String("tape") ? Tape : Unknown;
    m_tag = json.value(QStringLiteral("tag")).toString();
    m_path = json.value(QStringLiteral("path")).toString();
    m_when = dateTimeFromJSON(json.value(QStringLiteral("when")).toString());
    m_tapes = json.value(QStringLiteral("tapes")).toStringList();
    return true;
}

// ---------------------------------------------------------------------------

QString FileLocationData::localPath() const
{
    if (m_fileInfo.exists())
        return m_fileInfo.absoluteFilePath();
    for (const QList<LocationData> *list : {&m_locations, &m_goneLocations, &m_archiveLocations}) {
        if (!list->isEmpty())
            return list->first().userpath();
    }
    return QString();
}

QString FileLocationData::fileName() const
{
    const QString path = localPath();
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QString FileLocationData::baseName() const
{
    const QString path = localPath();
    return path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
}

int FileLocationData::statusFlags() const
{
    int flags = m_backupLocations.isEmpty() ? 0 : int(FileData::StatusArchived);
    if (!m_locations.isEmpty()) {
        const bool anyArchive = std::any_of(m_locations.begin(), m_locations.end(),
                                            [](const LocationData &l) { return l.isArchive(); });
        const bool anyOnline = std::any_of(m_locations.begin(), m_locations.end(),
                                           [](const LocationData &l) { return !l.isArchive(); });
        flags = (anyArchive || !m_backupLocations.isEmpty()) ? int(FileData::StatusArchived) : 0;
        if (anyOnline)
            flags |= FileData::StatusOnline;
    }
    if (m_fileInfo.exists())
        flags |= FileData::StatusLocal;
    if (m_file.isPlaceholder()) {
        flags &= ~FileData::StatusOnline;
        flags |= FileData::StatusPlaceholder;
    }
    return flags;
}

void FileLocationData::resetIDs()
{
    m_file.resetIDs();
    for (QList<LocationData> *list : {&m_locations, &m_goneLocations, &m_archiveLocations}) {
        for (LocationData &location : *list)
            location.resetIDs();
    }
    for (BackupLocationData &backup : m_backupLocations)
        backup.resetIDs();
}

QVariant FileLocationData::toJSON(int flags) const
{
    QVariantMap json;
    json.insert(QStringLiteral("file"), m_file.toJSON(flags));
    if (!m_backupLocations.isEmpty())
        json.insert(QStringLiteral("backup_locations"), recordsToJSON(m_backupLocations));
    if (!m_locations.isEmpty())
        json.insert(QStringLiteral("locations"), recordsToJSON(m_locations));
    if (!m_goneLocations.isEmpty())
        json.insert(QStringLiteral("gone_locations"), recordsToJSON(m_goneLocations));
    if (!m_archiveLocations.isEmpty())
        json.insert(QStringLiteral("archive_locations"), recordsToJSON(m_archiveLocations));
    if (flags & DisplayValues) {
        const int status = statusFlags() | FileData::StatusProxy;
        json.insert(QStringLiteral("status_text"), FileData::statusText(status));
        json.insert(QStringLiteral("status_flags"), FileData::statusNames(status));
        json.insert(QStringLiteral("display_filesize"), Util::fileSizeText(quint64(qMax<qint64>(0, m_file.filesize())), 0, 2));
        QString name = baseName();
        if (name.isEmpty() && m_file.isPlaceholder())
            name = m_file.asset().comment();
        json.insert(QStringLiteral("display_name"), name);
        json.insert(QStringLiteral("display_filetype"), m_file.type().name());
    }
    return json;
}

bool FileLocationData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "FileLocationData"))
        return false;
    m_file.fromJSON(json.value(QStringLiteral("file"), QVariantMap()));
    m_backupLocations = recordsFromJSON<BackupLocationData>(json.value(QStringLiteral("backup_locations")));
    m_locations = recordsFromJSON<LocationData>(json.value(QStringLiteral("locations")));
    m_goneLocations = recordsFromJSON<LocationData>(json.value(QStringLiteral("gone_locations")));
    m_archiveLocations = recordsFromJSON<LocationData>(json.value(QStringLiteral("archive_locations")));
    return true;
}

} // namespace Kelm
