#pragma once

#include "assetio/metadatareader.h"

namespace AssetIO {

//! AAF files are imported through the metadata server; locally nothing is read.
class MetadataAAFReader : public MetadataReader
{
public:
    using MetadataReader::MetadataReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    bool canRead(QIODevice *) override { return false; }
};

} // namespace AssetIO
