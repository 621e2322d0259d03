#include "database/capturemerge.h"

#include "database/sqlcapture.h"
#include "database/sqllogging.h"
#include "database/transaction.h"

#include <QDebug>
#include <QSet>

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
    const int newCount = count(newId);
    if (newCount != oldCount)
        qWarning() << warning << oldCount << "new:" << newCount;
    return true;
}

int logEntries(int chainId)
{
    return SQL::Logging::logEntryCount(chainId, 0);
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
        if (clip.capture().captureID() > 0)
            removeClipFromCapture(clip.capture(), clip.clipID());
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
        if (!deleteCapture(clip.capture()))
            return Kelm::CaptureData();
    }

    if (!transaction.commit())
        return Kelm::CaptureData();
    return merged;
}

} // namespace SQL::Capture
