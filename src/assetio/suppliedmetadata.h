#pragma once

#include "assetio/importasset.h"
#include "data/scanassetmetadata.h"

namespace AssetIO {

//! The metadata an import found for one asset, as a scan request supplies it:
//! clip texts, comment, custom values (by database key), log entries and markers.
ScanAssetMetaData suppliedMetaDataFromClip(const ImportAsset &asset);

} // namespace AssetIO
