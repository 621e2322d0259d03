#pragma once

#include "assetio/metadataxmlextendedreader.h"

namespace AssetIO {

//! An EVS clip description, then the field mappings.
class MetadataEVSXMLReader : public MetadataXMLExtendedReader
{
public:
    using MetadataXMLExtendedReader::MetadataXMLExtendedReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    QList<ImportAsset> clips(QIODevice *device) override;
};

} // namespace AssetIO
