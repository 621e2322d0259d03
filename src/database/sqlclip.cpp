/*
 * Finds clips by name, asset or file, and deletes a clip together with what hangs on it.
 * deleteClip does its work in one transaction: with media deletion it first removes the essences,
 * then the locations, files and backup tags gathered from them, then leftover placeholder files.
 * The clip row follows, then its metadata, capture and asset. Files that another clip uses are
 * left out while gathering, so deleteLocations never gets to see them.
 */
#include "database/sqlclip.h"

#include "database/databaseutil.h"
#include "database/sqlasset.h"
#include "database/sqlcapture.h"
#include "database/sqlessence.h"
#include "database/sqlfile.h"
#include "database/sqlfilelinks.h"
#include "database/sqllocation.h"
#include "database/sqlzuv.h"
#include "database/transaction.h"

#include <QDebug>
#include <QSet>

namespace SQL::Clip {

namespace {

const QString q = QStringLiteral("quillmere");

// The essence table is filled in as text because a table name can't be a bound value; the file id
// is bound. The test on the parent leaves out virtual subclips, so a file used by a clip and its
// subclip leads to the clip.
const QString clipForFileBase = QStringLiteral(
    "SELECT DISTINCT c.clip_id FROM quillmere.clips AS c INNER JOIN quillmere.%1 AS v ON c.clip_id = v.clip_id WHERE "
    "file_id=? AND c.virtual_parent_clip_id IS NULL");

// Collects the locations and backups of one essence's file, unless another
// clip still uses that file.
template<typename Essence>
void collect(const Essence &essence, int clipId, QList<Kelm::LocationData> &locations,
             QList<Kelm::BackupLocationData> &backups, QHash<int, bool> &shared)
{
    const Kelm::FileLocationData &file = essence.file();
    const int fileId = essence.fileID();
    // Each file is looked up once and the answer kept for its other essences, such as video and
    // audio in one file. An invalid file id is stored as not shared, so its locations are still
    // collected.
    if (!shared.contains(fileId))
        shared.insert(fileId, DatabaseUtil::isValidId(fileId) && SQL::File::isUsedByOtherClip(fileId, clipId));
    if (shared.value(fileId)) {
        qDebug() << "SQL::Clip::deleteClip: file" << fileId << "is used by another clip; keeping it";
        return;
    }
    locations << file.locations() << file.goneLocations() << file.archiveLocations();
    backups << file.backupLocations();
}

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

// Video comes first: a file with both kinds of essence gives the clip of its video, and audio is
// asked only when that finds nothing. A zero or negative audio result becomes -1.
int clipIdForFile(int fileId)
{
    const int video = DatabaseUtil::selectSingleInt(clipForFileBase.arg(QStringLiteral("video_essence")), q, {fileId});
    if (video > 0)
        return video;
    const int audio = DatabaseUtil::selectSingleInt(clipForFileBase.arg(QStringLiteral("audio_essence")), q, {fileId});
    return audio > 0 ? audio : -1;
}

// Unlike clipIdForFile, this reads the essence table alone: subclips are not left out, and the
// query's result is returned unmapped.
int clipIdForVideoFile(int fileId)
{
    return DatabaseUtil::selectSingleInt(QStringLiteral("SELECT clip_id FROM quillmere.video_essence WHERE file_id=?"),
                                         q, {fileId});
}

bool deleteClip(const Kelm::ClipData &clip, bool deleteMedia)
{
    qDebug() << "SQL::Clip::deleteClip:" << clip.metadata().clipName() << deleteMedia;
    if (clip.clipID() == -1)
        return false;
    // Every return before the commit at the end leaves the transaction uncommitted, so the steps
    // already done don't take effect.
    Database::Transaction transaction(q);
    if (!transaction.isValid())
        return false;
    bool ok = true;

    if (deleteMedia) {
        QList<Kelm::LocationData> locations;
        QList<Kelm::BackupLocationData> backups;
        // Shared by all three loops, so a file met again under another essence kind gets the same
        // answer.
        QHash<int, bool> shared;
        for (const Kelm::VideoEssenceData &e : clip.video()) {
            collect(e, clip.clipID(), locations, backups, shared);
            // The call stands before the && so that it runs even after an earlier failure; only
            // its result is merged.
            ok = SQL::VideoEssence::deleteVideoEssence(e.essenceID()) && ok;
        }
        for (const Kelm::AudioEssenceData &e : clip.audio()) {
            collect(e, clip.clipID(), locations, backups, shared);
            ok = SQL::AudioEssence::deleteAudioEssence(e.essenceID()) && ok;
        }
        for (const Kelm::DataEssenceData &e : clip.data()) {
            collect(e, clip.clipID(), locations, backups, shared);
            ok = SQL::DataEssence::deleteDataEssence(e.essenceID()) && ok;
        }
        // Here the flag stands first: once an essence could not be deleted, no location or file is
        // touched.
        ok = ok && deleteLocations(locations, backups, true);
        if (ok) {
            // deleteLocations reaches files only through their locations, so a file without one is
            // still there. Of the asset's files, this removes those that are placeholders and
            // leaves the others.
            for (int fileId : SQL::File::fileIdsForAsset(clip.asset().assetID())) {
                const Kelm::FileData file = SQL::FileData::getFileData(fileId, true);
                if (file.isPlaceholder() && !SQL::File::removeFromDatabase(fileId)) {
                    ok = false;
                    break;
                }
            }
        }
    }

    // File, asset and clip are matched together, so the links that other clips have to the same
    // file stay.
    if (ok && clip.virtualParentClipID() > 0) {
        ok = DatabaseUtil::executeUpdate(
            QStringLiteral("DELETE FROM quillmere.link_files_assets WHERE file_id = ? AND asset_id = ? AND clip_id = ?"), q,
            {clip.firstFileID(), clip.asset().assetID(), clip.clipID()});
        if (!ok)
            qWarning() << "Failed to remove subclip from quillmere.link_files_assets table";
    }
    if (ok) {
        ok = DatabaseUtil::executeUpdate(
            QStringLiteral("DELETE FROM quillmere.clips WHERE( clip_id='%1')").arg(clip.clipID()), q);
        if (!ok)
            qWarning() << "Failed to remove clip from quillmere database";
    }
    if (ok) {
        // Metadata and capture shared with other clips are kept: a refusal here
        // is no failure.
        SQL::ClipMetaData::deleteClipMetaData(clip.metadata().metadataID());
        SQL::Capture::deleteCapture(clip.capture());
        // Unlike the two calls before it, a failure here counts and keeps the transaction from
        // being committed. A clip without a valid asset skips the step.
        if (DatabaseUtil::isValidId(clip.asset().assetID()))
            ok = SQL::Asset::deleteAsset(clip.asset().assetID());
    }
    if (!ok) {
        qWarning() << "SQL::Clip::deleteClip: deleting clip" << clip.clipID() << "failed; nothing was deleted";
        return false;
    }
    return transaction.commit();
}

bool deleteLocations(const QList<Kelm::LocationData> &locations, const QList<Kelm::BackupLocationData> &backups,
                     bool deleteFiles)
{
    // The sets keep an id from being handled twice. With file 7 at locations 3 and 4, both links
    // are deleted, but the file is removed only on the first pass.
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
            // This runs whether or not deleteFiles is set, as that flag governs only the file
            // removal above. A location still in use is no failure; it is kept and the loop goes
            // on.
            if (!SQL::Location::isInUse(locationId) && !SQL::Location::deleteLocation(locationId))
                return false;
            handledLocations.insert(locationId);
        }
    }
    QSet<QString> handledTags;
    for (const Kelm::BackupLocationData &backup : backups) {
        // Several backups can carry one tag, and removing it once covers them all.
        if (handledTags.contains(backup.tag()))
            continue;
        if (!Zuv::removeBackupTag(backup.tag()))
            return false;
        handledTags.insert(backup.tag());
    }
    return true;
}

} // namespace SQL::Clip
