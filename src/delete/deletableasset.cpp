/*
 * Copies what a deletion needs from a live clip, image, file or sequence into plain values and
 * keeps a pointer to the live object beside them. The factories fill the values once; ids, lists
 * and sizes are then read from that copy, while validity and invalidation go to the live object. A
 * null input gives a value of kind NoAsset, which is never valid. Without a live object, validity
 * comes from the stored flag and invalidation does nothing.
 */
#include "delete/deletableasset.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "data/assetdata.h"

#include <limits>

namespace {

// An asset without header data gets -1, the same as an id that was never set.
int assetIdOf(const Kelm::Asset &asset)
{
    const Kelm::AssetData *header = asset.assetData();
    return header ? header->assetID() : -1;
}

// Sizes of zero or less are not counted, and one that would overflow the total is left out: 100,
// -1 and 50 give 150.
qint64 sizeOf(const QList<Kelm::FileLocationData> &files)
{
    qint64 total = 0;
    for (const Kelm::FileLocationData &file : files) {
        const qint64 size = file.fileData().filesize();
        if (size > 0 && total <= std::numeric_limits<qint64>::max() - size)
            total += size;
    }
    return total;
}

// Flattens one file's copies into the asset's lists and also keeps the file itself, from which the
// size and the backups are read later.
void addLocationsOf(DeletableAsset::Values &values, const Kelm::FileLocationData &file)
{
    values.locations += file.locations();
    values.goneLocations += file.goneLocations();
    values.archiveLocations += file.archiveLocations();
    values.fileLocations << file;
}

} // namespace

DeletableAsset::DeletableAsset(const Values &values) : m_values(values) {}

DeletableAsset DeletableAsset::fromClip(const Kelm::ClipPtr &clip)
{
    DeletableAsset asset;
    if (!clip)
        return asset;
    Values &v = asset.m_values;
    v.kind = ClipAsset;
    v.id = clip->id();
    v.assetId = assetIdOf(*clip);
    v.parentClipId = clip->parentClipID();
    v.name = clip->displayName(0);
    v.statusFlags = clip->statusFlags();
    for (const Kelm::FileLocationData &file : clip->fileLocations())
        addLocationsOf(v, file);
    // Must follow the loop, because it sums the list that the loop fills.
    v.fileSize = sizeOf(v.fileLocations);
    v.clipRecord = clip->clipData();
    // The essence is looked at only once the clip is known to have video.
    if (clip->hasVideo() && clip->videoEssenceData().isImageSequence())
        v.imageSequenceEssenceId = clip->videoEssenceData().essenceID();
    v.mainFileId = clip->mainFileLocation().fileData().fileID();
    asset.m_live = Kelm::AssetPtr(clip.data());
    return asset;
}

DeletableAsset DeletableAsset::fromImage(const Kelm::ImagePtr &image)
{
    DeletableAsset asset;
    if (!image)
        return asset;
    Values &v = asset.m_values;
    v.kind = ImageAsset;
    v.id = image->id();
    v.assetId = image->assetId();
    v.name = image->name();
    v.statusFlags = image->statusFlags();
    addLocationsOf(v, image->fileLocation());
    v.fileSize = sizeOf(v.fileLocations);
    v.imageRecord = image->record();
    asset.m_live = Kelm::AssetPtr(image.data());
    return asset;
}

DeletableAsset DeletableAsset::fromFile(const Kelm::FilePtr &file)
{
    DeletableAsset asset;
    if (!file)
        return asset;
    Values &v = asset.m_values;
    v.kind = FileAsset;
    v.id = file->id();
    v.assetId = file->assetId();
    v.name = file->name();
    v.statusFlags = file->statusFlags();
    // Read once, so that the copies, the size and the file record all come from the same data.
    const Kelm::FileLocationData record = file->locationData();
    addLocationsOf(v, record);
    v.fileSize = sizeOf(v.fileLocations);
    v.fileRecord = record.fileData();
    asset.m_live = Kelm::AssetPtr(file.data());
    return asset;
}

// Only the identity, name and flags are taken; the location lists stay empty and the size 0.
DeletableAsset DeletableAsset::fromSequence(Kelm::Sequence *sequence)
{
    DeletableAsset asset;
    if (!sequence)
        return asset;
    Values &v = asset.m_values;
    v.kind = SequenceAsset;
    v.id = sequence->id();
    v.assetId = assetIdOf(*sequence);
    v.name = sequence->name();
    v.statusFlags = sequence->statusFlags();
    asset.m_live = Kelm::AssetPtr(sequence);
    return asset;
}

bool DeletableAsset::isValid() const
{
    if (m_values.kind == NoAsset)
        return false;
    // The factories leave the stored flag false, so it counts only for a value made without a live
    // asset.
    return m_live ? m_live->isValid() : m_values.valid;
}

QList<Kelm::BackupLocationData> DeletableAsset::backupLocations() const
{
    QList<Kelm::BackupLocationData> backups;
    for (const Kelm::FileLocationData &file : m_values.fileLocations)
        backups += file.backupLocations();
    return backups;
}

void DeletableAsset::invalidate() const
{
    if (m_live)
        m_live->invalidate();
}

// A clip is refreshed through its id, so it needs no live pointer; an image or file does. Other
// kinds are left alone.
void DeletableAsset::refresh() const
{
    if (m_values.kind == ClipAsset)
        Kelm::Clip::refreshClip(m_values.id);
    else if (m_live && (m_values.kind == ImageAsset || m_values.kind == FileAsset))
        m_live->requestGenerate(false);
}

// Once either side has a live asset, only the pointers count, so a live asset never equals plain
// values with the same id. Between plain values the name counts too: id 5 named A differs from id
// 5 named B.
bool DeletableAsset::operator==(const DeletableAsset &other) const
{
    if (m_live || other.m_live)
        return m_live == other.m_live;
    return m_values.kind == other.m_values.kind && m_values.id == other.m_values.id
           && m_values.name == other.m_values.name;
}
