/*
 * Sends the marked edits of a record to the metadata service and merges unsent edits back into
 * records that were reloaded meanwhile. A send copies the live record and clears its marks under
 * the caller's lock, makes the call without the lock, then takes it again to settle the outcome.
 * While the call runs, the copy waits in the InFlight list, from which carryInFlight lays its
 * values over a freshly loaded record. A failed send marks its fields again, and a refused one is
 * only counted. The outcome tallies are kept per thread, so a caller reads them on the thread that
 * sent.
 */
#include "assets/assetwriteback.h"

#include "clients/json/kelmapi.h"
#include "data/assetdata.h"
#include "data/clipmetadata.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"
#include "util/writefate.h"

#include <QDebug>

namespace Kelm::AssetWriteBack {

namespace {
// Nothing here resets these, so a caller compares the counts before and after its sends: 2
// refusals before and 3 after mean one new one. The reason text outlasts later successful sends.
thread_local QString refusalOfThisThread;
thread_local int refusalsOfThisThread = 0;
thread_local int failuresOfThisThread = 0;

//! The fields of \a sent that \a live has not had edited since: those a failed
//! send gives back.
template<typename Part>
Part notEditedSince(const Part &sent, const Part &live)
{
    // Only marks are taken away; the values all stay in the copy. If the send carried comment and
    // thumbnail and the comment was edited again, just the thumbnail is still marked in the
    // result.
    Part back = sent;
    for (int field : sent.modifiedFields()) {
        if (live.isFieldModified(field))
            back.unmarkModified(field);
    }
    for (const QString &name : sent.modifiedCustomFields()) {
        if (live.isCustomModified(name))
            back.unmarkCustomModified(name);
    }
    return back;
}

// Adds marks without touching values, so the values have to be in place first.
template<typename Part>
void markAs(const Part &marks, Part &target)
{
    for (int field : marks.modifiedFields())
        target.markModified(field);
    for (const QString &name : marks.modifiedCustomFields())
        target.markCustomModified(name);
}

template<typename Part>
void unmarkAs(const Part &marks, Part &target)
{
    for (int field : marks.modifiedFields())
        target.unmarkModified(field);
    for (const QString &name : marks.modifiedCustomFields())
        target.unmarkCustomModified(name);
}

// The caller must not hold the lock, which is taken twice here. A null inFlight means that reloads
// are not told of the running write.
template<typename Part, typename Send, typename After>
Outcome sendPart(QMutex &lock, Part &live, InFlight<Part> *inFlight, Send send, After after)
{
    Part copy;
    int ticket = 0;
    {
        QMutexLocker locker(&lock);
        if (!live.isModified())
            return NothingToSend;
        // Not loaded yet, or a record the service cannot be asked about: the
        // edit stays marked, counted among the unsent ones.
        if (recordKey(live).isEmpty())
            return Unaddressed;
        copy = live;
        // Cleared in the same locked step as the copy, so a mark found after the call can only
        // come from a later edit.
        live.clearModified();
        if (inFlight)
            ticket = inFlight->add(copy);
    }
    // The call gets a copy it may change, such as a new thumbnail name; this one keeps the values
    // and marks as they were before it.
    const Part sent = copy;
    const bool ok = send(copy);
    const Util::WriteFate fate = Util::lastWriteFate(ok);
    QMutexLocker locker(&lock);
    // Removed under the same lock that settles the outcome, so a reload holding that lock finds
    // the edit either in flight or already settled.
    if (inFlight)
        inFlight->remove(ticket);
    if (fate == Util::WriteFate::Stored) {
        after(copy, live);
        return Sent;
    }
    // Sent again it would be refused again: the edit is dropped, and the caller
    // reads the record back and tells the user.
    if (fate == Util::WriteFate::Refused) {
        refusalOfThisThread = Util::lastRefusalReason();
        ++refusalsOfThisThread;
        return Refused;
    }
    // A reload meanwhile may have put the server's old value into a field whose
    // edit this call carried: the edit comes back, unless the field was edited again.
    if (recordKey(live) != recordKey(sent)) {
        qWarning() << "AssetWriteBack::sendPart - the record changed its id while a write was in flight;"
                   << "the unsent edits of" << recordKey(sent) << "are dropped";
        return Failed;
    }
    const Part back = notEditedSince(sent, live);
    carryUnsent(back, live);
    markAs(back, live);
    ++failuresOfThisThread;
    return Failed;
}

// Live edits win over older ones. If the older record marks scene and take and the live one marks
// take, only the scene is copied and marked.
template<typename Part>
void takeOlderPart(const Part &older, Part &live)
{
    if (!older.isModified() || recordKey(older) != recordKey(live))
        return;
    Part taken = older;
    unmarkAs(live, taken);
    carryUnsent(taken, live);
    markAs(taken, live);
}

template<typename Part>
void carryInFlightParts(const InFlight<Part> &inFlight, Part &loaded)
{
    for (const Part &part : inFlight.parts()) {
        // The values show in the loaded record but do not count as edits, since their write is
        // already under way. Should it fail, sendPart finds them unmarked and gives them back.
        carryUnsent(part, loaded);
        unmarkAs(part, loaded);
    }
}
} // namespace

QString lastRefusal()
{
    return refusalOfThisThread;
}

int refusalCount()
{
    return refusalsOfThisThread;
}

int failureCount()
{
    return failuresOfThisThread;
}

Outcome sendAsset(QMutex &lock, AssetData &live, InFlight<AssetData> *inFlight)
{
    // Read beforehand, because sendPart clears the marks.
    const bool thumbnailMarked = [&] {
        QMutexLocker locker(&lock);
        return live.isFieldModified(AssetData::ThumbnailField);
    }();
    return sendPart(
        lock, live, inFlight, [](AssetData &copy) { return KelmAPI::updateAssetData(copy); },
        [thumbnailMarked](const AssetData &sent, AssetData &current) {
            // An uploaded picture has a name on the server now; a picture changed
            // again meanwhile stays marked for the next pass.
            if (thumbnailMarked && !current.isFieldModified(AssetData::ThumbnailField)
                && current.thumbnail() != sent.thumbnail()) {
                current.setThumbnail(sent.thumbnail());
                // The server's own name must not count as an edit to send.
                current.unmarkModified(AssetData::ThumbnailField);
            }
        });
}

Outcome sendClipMetaData(QMutex &lock, ClipMetaData &live, InFlight<ClipMetaData> *inFlight)
{
    return sendPart(
        lock, live, inFlight, [](ClipMetaData &copy) { return KelmAPI::updateClipMetaData(copy); }, [](const ClipMetaData &, ClipMetaData &) {});
}

Outcome sendCapture(QMutex &lock, CaptureData &live, InFlight<CaptureData> *inFlight)
{
    return sendPart(
        lock, live, inFlight, [](CaptureData &copy) { return KelmAPI::updateCaptureData(copy); }, [](const CaptureData &, CaptureData &) {});
}

// Copies marked fields only, and only between records of the same id. The picture travels as an
// image, not by its server name.
void carryUnsent(const AssetData &unsent, AssetData &loaded)
{
    if (!unsent.isModified() || unsent.assetID() != loaded.assetID())
        return;
    if (unsent.isFieldModified(AssetData::CommentField))
        loaded.setComment(unsent.comment());
    if (unsent.isFieldModified(AssetData::ThumbnailField))
        loaded.setThumbnailImage(unsent.thumbnailImage());
    for (const QString &name : unsent.modifiedCustomFields())
        loaded.setCustomValue(name, unsent.customValue(name));
}

void carryUnsent(const ClipMetaData &unsent, ClipMetaData &loaded)
{
    if (!unsent.isModified() || recordKey(unsent) != recordKey(loaded))
        return;
    if (unsent.isFieldModified(ClipMetaData::ClipNameField))
        loaded.setClipName(unsent.clipName());
    if (unsent.isFieldModified(ClipMetaData::SceneField))
        loaded.setScene(unsent.scene());
    if (unsent.isFieldModified(ClipMetaData::TakeField))
        loaded.setTake(unsent.take());
    if (unsent.isFieldModified(ClipMetaData::TimecodeInField))
        loaded.setTimecodeIn(unsent.timecodeIn());
    if (unsent.isFieldModified(ClipMetaData::TimecodeOutField))
        loaded.setTimecodeOut(unsent.timecodeOut());
}

void carryUnsent(const CaptureData &unsent, CaptureData &loaded)
{
    if (!unsent.isModified() || recordKey(unsent) != recordKey(loaded))
        return;
    if (unsent.isFieldModified(CaptureData::ProjectField))
        loaded.setProject(unsent.project());
    if (unsent.isFieldModified(CaptureData::TapeField))
        loaded.setTape(unsent.tape());
}

void carryUnsent(const SequenceEntryData &unsent, SequenceEntryData &loaded)
{
    if (!unsent.isModified() || unsent.sequenceEntryID() != loaded.sequenceEntryID())
        return;
    if (unsent.isFieldModified(SequenceEntryData::StartField))
        loaded.setStart(unsent.start());
    if (unsent.isFieldModified(SequenceEntryData::EndField))
        loaded.setEnd(unsent.end());
    if (unsent.isFieldModified(SequenceEntryData::NameField))
        loaded.setName(unsent.name());
    if (unsent.isFieldModified(SequenceEntryData::CommentField))
        loaded.setComment(unsent.comment());
    if (unsent.isFieldModified(SequenceEntryData::ThumbnailField))
        loaded.setThumbnailImage(unsent.thumbnailImage());
}

// The sequence's asset part is not carried here; it has its own id and marks.
void carryUnsent(const SequenceData &unsent, SequenceData &loaded)
{
    if (!unsent.isModified() || unsent.sequenceID() != loaded.sequenceID())
        return;
    if (unsent.isFieldModified(SequenceData::NameField))
        loaded.setName(unsent.name());
}

// The caller holds the lock given to the send, as sendPart changes the list under it.
void carryInFlight(const InFlight<AssetData> &inFlight, AssetData &loaded)
{
    carryInFlightParts(inFlight, loaded);
}

void carryInFlight(const InFlight<ClipMetaData> &inFlight, ClipMetaData &loaded)
{
    carryInFlightParts(inFlight, loaded);
}

void carryInFlight(const InFlight<CaptureData> &inFlight, CaptureData &loaded)
{
    carryInFlightParts(inFlight, loaded);
}

void takeOlder(const AssetData &older, AssetData &live)
{
    takeOlderPart(older, live);
}

void takeOlder(const ClipMetaData &older, ClipMetaData &live)
{
    takeOlderPart(older, live);
}

void takeOlder(const CaptureData &older, CaptureData &live)
{
    takeOlderPart(older, live);
}

void takeOlder(const SequenceEntryData &older, SequenceEntryData &live)
{
    takeOlderPart(older, live);
}

void takeOlder(const SequenceData &older, SequenceData &live)
{
    takeOlderPart(older, live);
    // Taken separately, so asset edits come over even when the sequence itself has no marks.
    takeOlder(older.asset(), live.asset());
}

} // namespace Kelm::AssetWriteBack
