/*
 * Removes image, video, audio and data essence rows and clip metadata rows, and answers a few
 * lookups around them. The essence deletes hand a fixed statement and an id to deleteById, which
 * runs it and logs a warning on failure; overloads that take a record just unwrap its essence id.
 * Clip metadata goes through the same helper, but only after a count has found no clip that uses
 * it.
 */
#include "database/sqlessence.h"

#include "database/databaseutil.h"
#include "database/sqlasset.h"

#include <QDebug>

namespace SQL {

namespace {

const QString q = QStringLiteral("quillmere");

// The statement must hold one %1, which the id replaces: id 12 turns image_id='%1' into
// image_id='12'. As the id is an int, nothing but a number can enter the SQL text this way. The
// result of executeUpdate is passed on unchanged.
bool deleteById(const char *statement, int id, const char *warning)
{
    const bool ok = DatabaseUtil::executeUpdate(QString::fromLatin1(statement).arg(id), q);
    if (!ok)
        qWarning() << warning;
    return ok;
}

} // namespace

namespace Image {

// The result speaks for the image row alone; what deleteAsset returns does not enter into it.
bool deleteImage(const Kelm::ImageEssenceData &image)
{
    SQL::Asset::deleteAsset(image.asset().assetID());
    return deleteById("DELETE FROM quillmere.images WHERE( image_id='%1')", image.essenceID(),
                      "SQL::Image::deleteImage - failed to remove image from quillmere database");
}

int imageIdForAsset(int assetId)
{
    return DatabaseUtil::selectSingleInt(QStringLiteral("SELECT image_id FROM quillmere.images WHERE asset_id=?"), q,
                                         {assetId});
}

} // namespace Image

namespace ImageSequenceSQL {

QSet<int> imageFilesForVideoEssence(int videoEssenceId)
{
    if (videoEssenceId < 1) {
        qWarning() << "SQL::ImageSequenceSQL::imageFilesForVideoEssence: called with invalid essence id";
        return QSet<int>();
    }
    const int isSequence = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT is_image_sequence FROM quillmere.video_essence WHERE video_essence_id = '%1'")
            .arg(videoEssenceId),
        q);
    // An ordinary video essence gives the same empty set as an invalid id or a sequence without
    // frames, so callers can tell these apart only by the log.
    if (isSequence == 0) {
        qWarning() << "SQL::ImageSequenceSQL::imageFilesForVideoEssence: called for non-image sequence essence";
        return QSet<int>();
    }
    const QList<int> ids = DatabaseUtil::selectIntList(
        QStringLiteral("SELECT file_id FROM quillmere.link_video_essence_frames WHERE video_essence_id = '%1'")
            .arg(videoEssenceId),
        q);
    // Building a set folds repeated rows: file ids 7, 7 and 9 give {7, 9}. Row order is lost.
    return QSet<int>(ids.cbegin(), ids.cend());
}

} // namespace ImageSequenceSQL

namespace VideoEssence {

bool deleteVideoEssence(int id)
{
    return deleteById("DELETE FROM quillmere.video_essence WHERE( video_essence_id='%1')", id,
                      "SQL::VideoEssence::deleteVideoEssence - failed to remove file from quillmere database");
}

bool deleteVideoEssence(const Kelm::VideoEssenceData &essence)
{
    return deleteVideoEssence(essence.essenceID());
}

Media::Timecode timecodeStartForClip(int clipId)
{
    if (clipId <= 0)
        return Media::Timecode();
    // Without an ORDER BY, the database picks the row when a clip has several video essences.
    const QString text = DatabaseUtil::selectSingleResult(
        QStringLiteral("SELECT timecode_start FROM quillmere.video_essence WHERE clip_id = '%1' LIMIT 1").arg(clipId), q);
    if (text.isEmpty())
        return Media::Timecode();
    return Media::Timecode::fromString(text, Media::Timecode::FormatWithRate, Media::FrameRate());
}

} // namespace VideoEssence

namespace AudioEssence {

bool deleteAudioEssence(const int &id)
{
    return deleteById("DELETE FROM quillmere.audio_essence WHERE( audio_essence_id='%1')", id,
                      "SQL::AudioEssence::deleteAudioEssence - failed to remove file from quillmere database");
}

bool deleteAudioEssence(const Kelm::AudioEssenceData &essence)
{
    return deleteAudioEssence(essence.essenceID());
}

} // namespace AudioEssence

namespace DataEssence {

bool deleteDataEssence(const int &id)
{
    return deleteById("DELETE FROM quillmere.data_essence WHERE( data_essence_id='%1')", id,
                      "SQL::DataEssence::deleteDataEssence - failed to remove file from quillmere database");
}

bool deleteDataEssence(const Kelm::DataEssenceData &essence)
{
    return deleteDataEssence(essence.essenceID());
}

} // namespace DataEssence

namespace ClipMetaData {

bool deleteClipMetaData(int clipMetaId)
{
    if (clipMetaId <= 0)
        return false;
    const int users = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT COUNT(*) FROM quillmere.clips WHERE clip_meta_id = '%1'").arg(clipMetaId), q);
    // Any result but 0 blocks the delete, so a negative value from a count that failed keeps the
    // row as well.
    if (users != 0) {
        qWarning() << "There are still" << users << "links to this meta data.  Won't remove it. MetaDataID:"
                   << clipMetaId;
        return false;
    }
    if (!deleteById("DELETE FROM quillmere.clip_meta_data WHERE( clip_meta_id='%1')", clipMetaId,
                    "Failed to remove clip meta data from quillmere database"))
        return false;
    updateAssetRevisions(clipMetaId);
    return true;
}

// The assets are found through the clips rows that name this metadata at the time of the call.
// DISTINCT gives an asset whose three clips share the metadata one revision update, not three.
void updateAssetRevisions(const int &clipMetaId)
{
    const QList<int> assets = DatabaseUtil::selectIntList(
        QStringLiteral("SELECT DISTINCT asset_id FROM quillmere.clips WHERE clip_meta_id = %1").arg(clipMetaId), q);
    for (int assetId : assets)
        SQL::Asset::updateRevision(assetId);
}

} // namespace ClipMetaData

} // namespace SQL
