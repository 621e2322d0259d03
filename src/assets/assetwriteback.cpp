#include "assets/assetwriteback.h"

#include "clients/json/kelmapi.h"
#include "data/assetdata.h"
#include "data/clipmetadata.h"
#include "data/sequenceentrydata.h"

namespace Kelm::AssetWriteBack {

namespace {
template<typename Part, typename GetId, typename Send, typename After>
Outcome sendPart(QMutex &lock, Part &live, GetId getId, Send send, After after)
{
    Part copy;
    {
        QMutexLocker locker(&lock);
        if (getId(live) <= 0 || !live.isModified())
            return NothingToSend;
        copy = live;
        live.clearModified();
    }
    if (send(copy)) {
        QMutexLocker locker(&lock);
        after(copy, live);
        return Sent;
    }
    QMutexLocker locker(&lock);
    for (int field : copy.modifiedFields())
        live.markModified(field);
    for (const QString &name : copy.modifiedCustomFields())
        live.markCustomModified(name);
    return Failed;
}
} // namespace

Outcome sendAsset(QMutex &lock, AssetData &live)
{
    const bool thumbnailMarked = [&] {
        QMutexLocker locker(&lock);
        return live.isFieldModified(AssetData::ThumbnailField);
    }();
    return sendPart(
        lock, live, [](const AssetData &a) { return a.assetID(); },
        [](AssetData &copy) { return KelmAPI::updateAssetData(copy); },
        [thumbnailMarked](const AssetData &sent, AssetData &current) {
            // An uploaded picture has a name on the server now; a picture changed
            // again meanwhile stays marked for the next pass.
            if (thumbnailMarked && !current.isFieldModified(AssetData::ThumbnailField)
                && current.thumbnail() != sent.thumbnail()) {
                current.setThumbnail(sent.thumbnail());
                current.unmarkModified(AssetData::ThumbnailField);
            }
        });
}

Outcome sendClipMetaData(QMutex &lock, ClipMetaData &live)
{
    return sendPart(
        lock, live, [](const ClipMetaData &m) { return m.metadataID(); },
        [](ClipMetaData &copy) { return KelmAPI::updateClipMetaData(copy); }, [](const ClipMetaData &, ClipMetaData &) {});
}

Outcome sendCapture(QMutex &lock, CaptureData &live)
{
    return sendPart(
        lock, live, [](const CaptureData &c) { return c.captureID(); },
        [](CaptureData &copy) { return KelmAPI::updateCaptureData(copy); }, [](const CaptureData &, CaptureData &) {});
}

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
    if (!unsent.isModified() || unsent.metadataID() != loaded.metadataID())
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
    if (!unsent.isModified() || unsent.captureID() != loaded.captureID())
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

} // namespace Kelm::AssetWriteBack
