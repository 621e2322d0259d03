/*
 * Gathers an import's result into one ScanAssetMetaData, taking the comment and custom values from
 * asset.asset, the copy that currentValue() reads, and not from the clip's own asset.
 */
#include "assetio/suppliedmetadata.h"

namespace AssetIO {

ScanAssetMetaData suppliedMetaDataFromClip(const ImportAsset &asset)
{
    ScanAssetMetaData supplied;
    supplied.clipName = asset.clip.metadata().clipName();
    supplied.scene = asset.clip.metadata().scene();
    supplied.take = asset.clip.metadata().take();
    supplied.project = asset.clip.capture().project();
    supplied.tape = asset.clip.capture().tape();
    supplied.comment = asset.asset.comment();
    supplied.custom = asset.asset.custom();
    supplied.logEntries = asset.logEntries;
    supplied.markers = asset.markers;
    return supplied;
}

} // namespace AssetIO
