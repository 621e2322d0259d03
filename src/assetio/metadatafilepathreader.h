#pragma once

#include "assetio/metadatareader.h"

namespace AssetIO {

//! Values from the components of a media file's path (File Path mappings).
class MetadataFilePathReader : public MetadataReader
{
public:
    using MetadataReader::MetadataReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    //! Whether the text holds the mapping's content match rule.
    bool canRead(QIODevice *device) override;
};

} // namespace AssetIO
