/*
 * Stores captures in the quillmere database as chains, ties chains to chunk groups through
 * link_chains_groups, and ties chunk groups to clips through link_chunk_groups_files, where each
 * link carries a chunk index. The chain must exist before createCaptureGroup can hang a group on
 * it, and the group before addClipToCapture can fill it; the CaptureData record carries the ids
 * and the current index from call to call. The clip lookups join both link tables and go by chain
 * id. Deletion is refused while clips hang on the group, then takes the group before the chain. A
 * last check compares the master mobs of one chunk group.
 */
#include "database/sqlcapture.h"

#include "database/databaseutil.h"
#include "database/sqlasset.h"
#include "database/sqlessence.h"
#include "util/utilities.h"

#include <QDebug>
#include <QSqlQuery>

namespace {

const QString q = QStringLiteral("quillmere");

// Inserts a chunk group row; the stored uuid is the given one or a new one.
bool insertChunkGroupRow(const QString &source, QUuid &uuid, int &id)
{
    // The uuid goes in and out: a null one is replaced here, and the caller reads back the value
    // that went into the row. The id is written only after the insert worked, so on failure it
    // keeps the caller's value.
    if (uuid.isNull())
        uuid = Util::newUuid();
    int newId = -1;
    if (!DatabaseUtil::executeInsert(
            QStringLiteral("INSERT INTO quillmere.chunk_groups ( source, chunk_group_uuid ) VALUES( ?, ? )"), q,
            {source, Util::uuidString(uuid)}, &newId))
        return false;
    qInfo() << "SQL::Capture::createCaptureGroup: chunk group ID:" << newId;
    id = newId;
    return true;
}

// Ends inside the WHERE clause so that a caller can append an AND condition. The chain id is the
// first bound value, and added values must follow in the order of their placeholders. DISTINCT
// returns a clip once even if several groups or indexes of the chain link to it.
const QString clipsOfChainBase = QStringLiteral(
    "SELECT DISTINCT clip_id FROM quillmere.link_chunk_groups_files JOIN quillmere.link_chains_groups ON "
    "link_chains_groups.chunk_group_id = link_chunk_groups_files.chunk_group_id WHERE link_chains_groups.chain_id = ?");

} // namespace

namespace SQL::Capture {

bool createCapture(Kelm::CaptureData &capture)
{
    if (capture.recordingID().isNull())
        capture.setRecordingID(Util::newUuid());
    int id = -1;
    const bool ok = DatabaseUtil::executeInsert(
        QStringLiteral("INSERT INTO quillmere.chains ( project, tape, recording_id ) VALUES( ?, ?, ? )"), q,
        {capture.project(), capture.tape(), capture.recordingID().toString()}, &id);
    qInfo() << "SQL::Capture::createCapture: chain ID:" << id;
    // An id the record held before is overwritten with -1 on failure, so it can't go on pointing
    // to another chain.
    capture.setCaptureID(ok ? id : -1);
    capture.clearModified();
    return ok;
}

bool insertChunkGroup(Kelm::ChunkGroupData &group)
{
    // Works on a copy, so a failed insert leaves the group as it was, without a uuid that no row
    // has.
    QUuid uuid = group.chunkGroupUuid();
    int id = -1;
    if (!insertChunkGroupRow(group.source(), uuid, id))
        return false;
    group.setChunkGroupID(id);
    group.setChunkGroupUuid(uuid);
    return true;
}

// The clip lookups by chain reach a group's clips only through this row, and deleteChain counts
// these rows before it removes a chain.
bool linkChunkGroup(int chainId, int chunkGroupId)
{
    return DatabaseUtil::executeInsert(
        QStringLiteral("INSERT INTO quillmere.link_chains_groups ( chain_id, chunk_group_id ) VALUES( '%1', '%2' )")
            .arg(chainId)
            .arg(chunkGroupId),
        q);
}

// Leaves the capture passed in untouched and returns a changed copy. The group row goes in before
// the link because the link needs the new id. A uuid the capture already carries is reused for the
// row; only a null one is replaced.
Kelm::CaptureData createCaptureGroup(const Kelm::CaptureData &capture, const QString &source)
{
    if (!DatabaseUtil::isValidId(capture.captureID())) {
        qWarning() << "SQL::Capture::createCaptureGroup - no capture id - can't create new capture group";
        return Kelm::CaptureData();
    }
    QUuid uuid = capture.chunkGroupUuid();
    int groupId = -1;
    if (!insertChunkGroupRow(source, uuid, groupId))
        return Kelm::CaptureData();
    // Without its link the chunk group would belong to no capture: that fails
    // the whole step instead of handing out a half-made group.
    if (!linkChunkGroup(capture.captureID(), groupId)) {
        qWarning() << "SQL::Capture::createCaptureGroup - failed to link the chunk group to its capture";
        return Kelm::CaptureData();
    }
    Kelm::CaptureData copy = capture;
    copy.setChunkGroupID(groupId);
    copy.setChunkGroupUuid(uuid);
    // No clip is linked yet. From -1, the first addClipToCapture with next set stores index 0,
    // which is the index startTimecode looks for.
    copy.setChunkGroupIndex(-1);
    return copy;
}

// With next set the clip opens a new chunk, otherwise it joins the current one: from index 2, next
// stores 3 and no next stores 2. The first clip of a new group needs next, since -1 + 0 would
// store -1, an index the chunk lookups turn away.
bool addClipToCapture(Kelm::CaptureData &capture, int clipId, bool next)
{
    const int index = capture.chunkGroupIndex() + (next ? 1 : 0);
    if (!DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files ( chunk_group_id, "
                                                    "clip_id, chunk_index ) VALUES( '%1', '%2', '%3' )")
                                         .arg(capture.chunkGroupID())
                                         .arg(clipId)
                                         .arg(index),
                                     q)) {
        qWarning() << "SQL::Capture::addClipToCapture - failed to add";
        return false;
    }
    // Moves on only once the row is stored, so a failed call can be repeated with the same next
    // and gets the same index.
    capture.setChunkGroupIndex(index);
    return true;
}

bool removeClipFromCapture(const Kelm::CaptureData &capture, int clipId)
{
    if (capture.chunkGroupID() == -1 || clipId == -1)
        return false;
    // Removes the clip from this group only, under whatever index it has there. The clip row
    // stays, and the indexes of the other clips are not renumbered.
    const bool ok = DatabaseUtil::executeUpdate(
        QStringLiteral("DELETE FROM quillmere.link_chunk_groups_files WHERE chunk_group_id='%1' AND clip_id='%2'")
            .arg(capture.chunkGroupID())
            .arg(clipId),
        q);
    if (!ok)
        qWarning() << "SQL::Capture::removeClipFromCapture - failed to remove";
    return ok;
}

Kelm::CaptureData getCapture(int chainId)
{
    const QVariantList values = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT project,tape,recording_id FROM quillmere.chains WHERE chain_id = '%1'").arg(chainId), q, 3);
    // Any other size counts as not found, and the caller gets a default record.
    if (values.size() != 3) {
        qWarning() << "SQL::Capture::getCapture: couldn't get capture data from database:" << chainId;
        return Kelm::CaptureData();
    }
    // Only the chain's own columns are filled in. The chunk group id, uuid and index keep their
    // defaults, so the result can't be passed to addClipToCapture before it has a group.
    Kelm::CaptureData capture;
    capture.setCaptureID(chainId);
    capture.setProject(values.at(0).toString());
    capture.setTape(values.at(1).toString());
    capture.setRecordingID(QUuid(values.at(2).toString()));
    capture.clearModified();
    return capture;
}

bool deleteCapture(const Kelm::CaptureData &capture)
{
    // Without a valid chunk group there are no clip links to count, and the call goes straight on
    // to the chain.
    if (DatabaseUtil::isValidId(capture.chunkGroupID())) {
        const int links = DatabaseUtil::selectSingleInt(
            QStringLiteral("SELECT COUNT(*) FROM quillmere.link_chunk_groups_files WHERE chunk_group_id = '%1'")
                .arg(capture.chunkGroupID()),
            q);
        // The test is for not zero, so a negative count blocks the deletion as well.
        if (links != 0) {
            qWarning() << "SQL::Capture::deleteCapture - there are still" << links
                       << "links to this Chain.  Won't remove it";
            return false;
        }
    }
    return deleteChain(capture);
}

// Removes the capture's chunk group, then the chain if no group link is left. A chain linked to
// two groups therefore loses one, stays itself, and the call returns false although a group was
// deleted.
bool deleteChain(const Kelm::CaptureData &capture)
{
    const int chainId = capture.captureID();
    bool ok = true;
    // A failure here does not end the function: the chain is still tried, but the result stays
    // false.
    if (capture.chunkGroupID() != -1) {
        ok = DatabaseUtil::executeUpdate(
            QStringLiteral("DELETE FROM quillmere.chunk_groups WHERE chunk_group_id = '%1'").arg(capture.chunkGroupID()), q);
        if (!ok)
            qWarning() << "SQL::Capture::deleteCapture - failed to remove chunk group from quillmere database";
    }
    const int groups = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT COUNT(*) FROM quillmere.link_chains_groups WHERE chain_id = '%1'").arg(chainId), q);
    if (groups != 0) {
        qWarning() << "SQL::Capture::deleteCapture - capture id:" << chainId << "still has" << groups
                   << "link(s) to chunk groups so not removing it";
        // From here to the return nothing is changed; the groups and clips that still hold the
        // chain are only written to the debug log.
        qDebug() << "Capture (chain) id:" << chainId;
        const QList<int> groupIds = DatabaseUtil::selectIntList(
            QStringLiteral("SELECT chunk_group_id FROM quillmere.link_chains_groups WHERE chain_id = '%1'").arg(chainId),
            q);
        for (int groupId : groupIds) {
            qDebug() << "    Chunk group id:" << groupId;
            const QList<QVariantList> rows = DatabaseUtil::executeMultiRowSelectQuery(
                QStringLiteral("SELECT clip_id, chunk_index FROM quillmere.link_chunk_groups_files WHERE "
                               "chunk_group_id = '%1'")
                    .arg(groupId),
                q, 2);
            for (const QVariantList &row : rows) {
                qDebug() << "           Clip id:" << row.value(0).toInt();
                qDebug() << "           Index  :" << row.value(1).toInt();
            }
        }
        return false;
    }
    if (!DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.chains WHERE chain_id = '%1'").arg(chainId), q)) {
        qWarning() << "SQL::Capture::deleteCapture - failed to remove chain from quillmere database";
        ok = false;
    }
    return ok;
}

QList<int> clipIdsForChain(int chainId)
{
    if (chainId == -1)
        return QList<int>();
    return DatabaseUtil::selectIntList(clipsOfChainBase, q, {chainId});
}

// The index is matched in every group of the chain, so for a chain with two groups, index 0 can
// return clips from both.
QList<int> clipIdsForChunk(int chainId, int chunkIndex)
{
    if (chainId == -1 || chunkIndex == -1)
        return QList<int>();
    return DatabaseUtil::selectIntList(clipsOfChainBase + QStringLiteral(" AND chunk_index = ?"), q,
                                       {chainId, chunkIndex});
}

QList<int> clipIdsForChunkGroup(const Kelm::CaptureData &capture)
{
    // All three ids must be set, but the query itself goes by chain id and chunk index.
    if (capture.captureID() == -1 || capture.chunkGroupID() == -1 || capture.chunkGroupIndex() == -1)
        return QList<int>();
    return DatabaseUtil::selectIntList(clipsOfChainBase + QStringLiteral(" AND link_chunk_groups_files.chunk_index = ? "),
                                       q, {capture.captureID(), capture.chunkGroupIndex()});
}

Media::Timecode startTimecode(int chainId)
{
    if (!DatabaseUtil::isValidId(chainId))
        return Media::Timecode();
    // Index 0 is the first chunk of a group. An empty list or a clip id that isn't positive gives
    // a default timecode.
    const QList<int> clips = clipIdsForChunk(chainId, 0);
    if (clips.isEmpty() || clips.first() <= 0)
        return Media::Timecode();
    return SQL::VideoEssence::timecodeStartForClip(clips.first());
}

bool updateClipRevisions(const int &chainId)
{
    bool ok = true;
    // Goes on after a failure so that one clip can't keep the others from being updated. A clip
    // without a valid asset is skipped and does not count as a failure.
    for (int clipId : clipIdsForChain(chainId)) {
        const int assetId = SQL::Asset::assetIdForClip(clipId);
        if (DatabaseUtil::isValidId(assetId) && SQL::Asset::updateRevision(assetId) < 1)
            ok = false;
    }
    return ok;
}

} // namespace SQL::Capture

namespace SQL::Aaf {

bool chunkMasterMobIds(const Kelm::CaptureData &capture)
{
    if (capture.chunkGroupID() == -1)
        return false;
    bool ok = false;
    // The LEFT JOINs keep a chunk whose clip has no video essence or no AAF link, as a row with a
    // null mob id. That null makes the result false; inner joins would drop the row, and the
    // remaining chunks could agree without it.
    QSqlQuery query = DatabaseUtil::executeQuery(
        QStringLiteral("SELECT link_chunk_groups_files.chunk_index, link_files_aaf.master_mob_id FROM "
                       "quillmere.link_chunk_groups_files LEFT JOIN quillmere.video_essence ON "
                       "link_chunk_groups_files.clip_id = video_essence.clip_id LEFT JOIN quillmere.link_files_aaf ON "
                       "video_essence.file_id = link_files_aaf.file_id WHERE link_chunk_groups_files.chunk_group_id = ?"),
        q, {capture.chunkGroupID()}, &ok);
    // This first next() already takes row one, so the loop below starts at the second row and the
    // count at 1.
    if (!ok || !query.next())
        return false;
    const QUuid first(query.value(1).toString());
    if (first.isNull())
        return false;
    int rows = 1;
    while (query.next()) {
        ++rows;
        if (QUuid(query.value(1).toString()) != first)
            return false;
    }
    // One row has nothing to agree with. Mob ids A, A give true; A, B and a lone A give false.
    return rows >= 2;
}

} // namespace SQL::Aaf
