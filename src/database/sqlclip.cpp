#include "database/sqlclip.h"

#include "database/databaseutil.h"
#include "database/sqlfile.h"
#include "database/sqlfilelinks.h"
#include "database/sqllocation.h"
#include "database/sqlzuv.h"

#include <QDebug>
#include <QSet>

namespace SQL::Clip {

namespace {

const QString q = QStringLiteral("quillmere");

const QString clipForFileBase = QStringLiteral(
    "SELECT DISTINCT c.clip_id FROM quillmere.clips AS c INNER JOIN quillmere.%1 AS v ON c.clip_id = v.clip_id WHERE "
    "file_id=? AND c.virtual_parent_clip_id IS NULL");

} // namespace

QList<int> clipIdsForName(const QString &clipName)
{
    return DatabaseUtil::selectIntList(
        QStringLiteral("SELECT clip_id FROM quillmere.clips JOIN quillmere.clip_meta_data ON "
                       "clips.clip_meta_id=clip_meta_data.clip_meta_id WHERE ( clipname=? )"),
        q, {clipName});
}

int clipIdForAsset(int assetId)
{
    return DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT clip_id FROM quillmere.clips WHERE asset_id = '%1'").arg(assetId), q);
}

int clipIdForFile(int fileId)
{
    const int video = DatabaseUtil::selectSingleInt(clipForFileBase.arg(QStringLiteral("video_essence")), q, {fileId});
    if (video > 0)
        return video;
    const int audio = DatabaseUtil::selectSingleInt(clipForFileBase.arg(QStringLiteral("audio_essence")), q, {fileId});
    return audio > 0 ? audio : -1;
}

int clipIdForVideoFile(int fileId)
{
    return DatabaseUtil::selectSingleInt(QStringLiteral("SELECT clip_id FROM quillmere.video_essence WHERE file_id=?"),
                                         q, {fileId});
}

bool deleteLocations(const QList<Kelm::LocationData> &locations, const QList<Kelm::BackupLocationData> &backups,
                     bool deleteFiles)
{
    QSet<int> deletedFiles;
    QSet<int> handledLocations;
    for (const Kelm::LocationData &location : locations) {
        if (!SQL::MediaSpace::deleteLinks(location))
            return false;
        if (deleteFiles && !deletedFiles.contains(location.fileID())) {
            if (!SQL::File::removeFromDatabase(location.fileID()))
                return false;
            deletedFiles.insert(location.fileID());
        }
        const int locationId = location.mediaSpaceLocationID();
        if (!handledLocations.contains(locationId)) {
            if (!SQL::Location::isInUse(locationId) && !SQL::Location::deleteLocation(locationId))
                return false;
            handledLocations.insert(locationId);
        }
    }
    QSet<QString> handledTags;
    for (const Kelm::BackupLocationData &backup : backups) {
        if (handledTags.contains(backup.tag()))
            continue;
        if (!Zuv::removeBackupTag(backup.tag()))
            return false;
        handledTags.insert(backup.tag());
    }
    return true;
}

} // namespace SQL::Clip
