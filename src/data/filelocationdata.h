#pragma once

#include "data/filedata.h"
#include "data/systemdata.h"

#include <QFileInfo>
#include <QList>
#include <QMap>

namespace Kelm {

//! One copy of a file in a media space.
class LocationData : public SystemData
{
public:
    enum Field { LockedUntilField = 1 };

    LocationData() = default;
    LocationData(int fileID, int mediaSpaceLocationID, const QString &mediaSpaceName, const QUuid &mediaSpaceUuid,
                 const QString &userName, const QString &userPath, bool archive, const QDateTime &lockedUntil,
                 const QVariant &token);
    //! The copy in the media space named \a mediaSpaceName; an empty name picks
    //! the first copy's media space and returns its name and uuid.
    LocationData(QString &mediaSpaceName, QUuid &mediaSpaceUuid, const QList<LocationData> &locations);

    int fileID() const { return m_fileID; }
    int mediaSpaceLocationID() const { return m_mediaSpaceLocationID; }
    bool isArchive() const { return m_archive; }
    QString mediaSpaceName() const { return m_mediaSpaceName; }
    QUuid mediaSpaceUuid() const { return m_mediaSpaceUuid; }
    QString username() const { return m_userName; }
    QString userpath() const { return m_userPath; }
    QString callerpath() const { return m_callerPath; }
    QDateTime lockedUntil() const { return m_lockedUntil; }
    QVariant token() const { return m_token; }

    void setFileID(int id) { m_fileID = id; }
    void setMediaSpaceLocationID(int id) { m_mediaSpaceLocationID = id; }
    void setLockedUntil(const QDateTime &when) { setField(m_lockedUntil, when, LockedUntilField); }

    bool isValid() const { return m_fileID != -1 && m_mediaSpaceLocationID != -1; }
    bool isLocked() const { return m_lockedUntil.isValid(); }
    void resetIDs() { m_fileID = -1; }

    QString fileName() const;
    QString directory() const;
    QString relativeMediaPath(const QString &userName) const;
    QString relativeMediaDirectory(const QString &userName) const;

    static QMap<int, QList<LocationData>> byFileID(const QList<LocationData> &locations);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_fileID = -1;
    int m_mediaSpaceLocationID = -1;
    bool m_archive = false;
    QString m_mediaSpaceName;
    QUuid m_mediaSpaceUuid;
    QString m_userName;
    QString m_userPath;
    QString m_callerPath;
    QDateTime m_lockedUntil;
    QVariant m_token;
};

//! One backup of a file on a disk or a tape.
class BackupLocationData : public SystemData
{
public:
    enum BackupType { Unknown = 0, Disk = 1, Tape = 2 };

    int backupLocationID() const { return m_id; }
    int backupType() const { return m_type; }
    int fileID() const { return m_fileID; }
    QString tag() const { return m_tag; }
    QString path() const { return m_path; }
    QDateTime when() const { return m_when; }
    QStringList tapes() const { return m_tapes; }

    void setBackupLocationID(int id) { m_id = id; }
    void setBackupType(int type) { m_type = type; }
    void setFileID(int id) { m_fileID = id; }
    void setTag(const QString &tag) { m_tag = tag; }
    void setPath(const QString &path) { m_path = path; }
    void setWhen(const QDateTime &when) { m_when = when; }
    void setTapes(const QStringList &tapes) { m_tapes = tapes; }

    void resetIDs()
    {
        m_id = -1;
        m_fileID = -1;
    }
    QString shortName() const;

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    int m_id = -1;
    int m_type = Unknown;
    int m_fileID = -1;
    QString m_tag;
    QString m_path;
    QDateTime m_when;
    QStringList m_tapes;
};

//! A file record with the copies of the file in media spaces, archives and backups.
class FileLocationData : public SystemData
{
public:
    FileLocationData() = default;
    explicit FileLocationData(const FileData &file) : m_file(file) {}

    FileData &fileData() { return m_file; }
    const FileData &fileData() const { return m_file; }
    QList<LocationData> &locations() { return m_locations; }
    const QList<LocationData> &locations() const { return m_locations; }
    QList<LocationData> &goneLocations() { return m_goneLocations; }
    const QList<LocationData> &goneLocations() const { return m_goneLocations; }
    QList<LocationData> &archiveLocations() { return m_archiveLocations; }
    const QList<LocationData> &archiveLocations() const { return m_archiveLocations; }
    QList<BackupLocationData> &backupLocations() { return m_backupLocations; }
    const QList<BackupLocationData> &backupLocations() const { return m_backupLocations; }
    void addLocation(const LocationData &location) { m_locations.append(location); }

    QFileInfo fileInfo() const { return m_fileInfo; }
    void setFileInfo(const QFileInfo &info) { m_fileInfo = info; }

    bool hasFileID() const { return m_file.fileID() > 0; }
    QString localPath() const;
    QString fileName() const;
    QString baseName() const;
    int statusFlags() const;
    void resetIDs();

    void clearModifiedChildren() override { m_file.clearModified(); }
    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    FileData m_file;
    QList<LocationData> m_locations;
    QList<LocationData> m_goneLocations;
    QList<LocationData> m_archiveLocations;
    QList<BackupLocationData> m_backupLocations;
    QFileInfo m_fileInfo;
};

} // namespace Kelm
