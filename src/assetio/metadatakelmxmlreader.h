#pragma once

#include "assetio/metadataxmlextendedreader.h"

namespace AssetIO {

//! The first clip, image or file of a KELM XML file, then the field mappings.
class MetadataKelmXMLReader : public MetadataXMLExtendedReader
{
public:
    using MetadataXMLExtendedReader::MetadataXMLExtendedReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    QList<ImportAsset> clips(QIODevice *device) override;
};

} // namespace AssetIO
