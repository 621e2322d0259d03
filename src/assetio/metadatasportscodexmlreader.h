#pragma once

#include "assetio/metadataxmlextendedreader.h"

namespace AssetIO {

//! Sports Code instances as log entries at 100 frames a second, then the
//! field mappings.
class MetadataSportsCodeXMLReader : public MetadataXMLExtendedReader
{
public:
    using MetadataXMLExtendedReader::MetadataXMLExtendedReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    QList<ImportAsset> clips(QIODevice *device) override;
};

} // namespace AssetIO
