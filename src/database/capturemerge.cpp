#include "database/capturemerge.h"

#include "database/databaseutil.h"
#include "database/sqlcapture.h"
#include "database/sqllogging.h"
#include "database/transaction.h"

#include <QDebug>
#include <QSet>
#include <QSqlQuery>

namespace SQL::Capture {

namespace {

// Moves the log entries (or markers) of every old capture to the new one.
bool moveAll(const QSet<int> &oldIds, int newId, int (*count)(int), bool (*move)(int, int), const char *warning)
{
    int oldCount = 0;
    for (int oldId : oldIds) {
        oldCount += count(oldId);
        if (!move(oldId, newId))
            return false;
    }
    // A count that changed on the way (a client adding or deleting meanwhile, or
    // rows the move missed) fails the merge: the transaction rolls it all back.
    const int newCount = count(newId);
    if (newCount != oldCount) {
        qWarning() << warning << oldCount << "new:" << newCount;
        return false;
    }
    return true;
}

int logEntries(int chainId)
{
    return SQL::Logging::logEntryCount(chainId, 0);
}

// A chain left without clips may hold further chunk groups beside the one a clip
// came from (a capture recorded in parts), all of them empty now; they go first,
// or the chain, which is deleted only once no group is linked to it, would stay
// and fail the merge.
bool deleteOtherEmptyGroups(const Kelm::CaptureData &capture)
{
    const QString q = QStringLiteral("quillmere");
    const QList<int> groups = DatabaseUtil::selectIntList(
        QStringLiteral("SELECT chunk_group_id FROM quillmere.link_chains_groups WHERE chain_id = ?"), q,
        {capture.captureID()});
    for (int group : groups) {
        if (group == capture.chunkGroupID())
            continue;
        const int links = DatabaseUtil::selectSingleInt(
            QStringLiteral("SELECT COUNT(*) FROM quillmere.link_chunk_groups_files WHERE chunk_group_id = ?"), q,
            {group});
        if (links != 0
            || !DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.chunk_groups WHERE chunk_group_id = ?"),
                                            q, {group})) {
            qWarning() << "SQL::Capture::mergeClipsIntoCapture: could not remove chunk group" << group << "of capture"
                       << capture.captureID();
            return false;
        }
    }
    return true;
}

// Takes the clip out of its old capture. A record that names no chunk group
// (the browser's records do not carry it) is taken out of every group of its
// chain that holds it: left linked there, the clip would end in two captures.
bool detach(const Kelm::ClipData &clip)
{
    const Kelm::CaptureData &capture = clip.capture();
    if (capture.chunkGroupID() != -1)
        return removeClipFromCapture(capture, clip.clipID());
    bool ok = false;
    QSqlQuery query = DatabaseUtil::executeQuery(
        QStringLiteral("SELECT link_chunk_groups_files.chunk_group_id FROM quillmere.link_chunk_groups_files JOIN "
                       "quillmere.link_chains_groups ON link_chains_groups.chunk_group_id = "
                       "link_chunk_groups_files.chunk_group_id WHERE link_chains_groups.chain_id = ? AND "
                       "link_chunk_groups_files.clip_id = ?"),
        QStringLiteral("quillmere"), {capture.captureID(), clip.clipID()}, &ok);
    if (!ok) {
        qWarning() << "SQL::Capture::mergeClipsIntoCapture: the chunk groups of clip" << clip.clipID() << "in capture"
                   << capture.captureID() << "could not be read";
        return false;
    }
    QList<int> groups;
    while (query.next())
        groups.append(query.value(0).toInt());
    for (int group : qAsConst(groups)) {
        Kelm::CaptureData linked = capture;
        linked.setChunkGroupID(group);
        if (!removeClipFromCapture(linked, clip.clipID()))
            return false;
    }
    return true;
}

} // namespace

Kelm::CaptureData mergeClipsIntoCapture(QList<Kelm::ClipData> clips)
{
    if (clips.isEmpty())
        return Kelm::CaptureData();
    QSet<int> oldIds;
    for (const Kelm::ClipData &clip : qAsConst(clips)) {
        if (clip.capture().captureID() > 0)
            oldIds.insert(clip.capture().captureID());
    }

    Database::Transaction transaction(QStringLiteral("quillmere"));
    if (!transaction.isValid())
        return Kelm::CaptureData();

    for (const Kelm::ClipData &clip : qAsConst(clips)) {
        // A detach that fails (a lock wait time-out leaves the transaction open)
        // fails the merge, which would otherwise commit the clip in two captures.
        if (clip.capture().captureID() > 0 && !detach(clip))
            return Kelm::CaptureData();
    }

    const Kelm::CaptureData &first = clips.first().capture();
    Kelm::CaptureData merged;
    merged.setProject(first.project());
    merged.setTape(first.tape());
    merged.setSource(first.source());
    createCapture(merged);
    merged = createCaptureGroup(merged, merged.source());
    if (merged.captureID() == -1)
        return Kelm::CaptureData();

    for (const Kelm::ClipData &clip : qAsConst(clips)) {
        if (!addClipToCapture(merged, clip.clipID(), true))
            return Kelm::CaptureData();
    }

    if (!moveAll(oldIds, merged.captureID(), &logEntries, &SQL::Logging::moveLogEntriesBetweenCaptures,
                 "SQL::Capture::mergeClipsIntoCapture: count of log entries was not preserved. old:"))
        return Kelm::CaptureData();
    if (!moveAll(oldIds, merged.captureID(), &SQL::Markers::markerCount, &SQL::Markers::moveMarkersBetweenCaptures,
                 "SQL::Capture::mergeClipsIntoCapture: count of markers was not preserved. old:"))
        return Kelm::CaptureData();

    for (const Kelm::ClipData &clip : qAsConst(clips)) {
        const int oldId = clip.capture().captureID();
        if (oldId == -1 || !clipIdsForChain(oldId).isEmpty())
            continue;
        if (getCapture(oldId).captureID() == -1)
            continue; // deleted already with an earlier clip of the same capture
        if (!deleteOtherEmptyGroups(clip.capture()) || !deleteCapture(clip.capture()))
            return Kelm::CaptureData();
    }

    if (!transaction.commit())
        return Kelm::CaptureData();
    return merged;
}

} // namespace SQL::Capture
