#pragma once

#include "assetio/metadataxmlextendedreader.h"

namespace AssetIO {

//! The first clip of a Final Cut Pro 7 file, then the field mappings.
class MetadataFCP7XMLReader : public MetadataXMLExtendedReader
{
public:
    using MetadataXMLExtendedReader::MetadataXMLExtendedReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    QList<ImportAsset> clips(QIODevice *device) override;
};

} // namespace AssetIO
