#pragma once

#include "assetio/metadatafilepathreader.h"

namespace AssetIO {

//! Values from the parts of a media file's name (File Name mappings).
class MetadataFileNameReader : public MetadataFilePathReader
{
public:
    using MetadataFilePathReader::MetadataFilePathReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
};

} // namespace AssetIO
