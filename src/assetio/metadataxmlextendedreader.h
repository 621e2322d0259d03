#pragma once

#include "assetio/metadataxmlreader.h"
#include "assetio/storevalue.h"

namespace AssetIO {

//! An XML reader whose format has a parser of its own: the parse supplies the
//! name, log entries and markers, the field mappings the rest.
class MetadataXMLExtendedReader : public MetadataXMLReader
{
public:
    using MetadataXMLReader::MetadataXMLReader;

protected:
    //! Merges the parse into the base, then applies the field mappings.
    ImportAsset mergeAndRead(QIODevice *device, bool strict, const ImportAsset &parsed,
                             const Kelm::MetadataMapping &mapping)
    {
        ImportAsset merged = base();
        mergeUnmappedFields(merged, parsed, mapping);
        return read(device, strict, merged, mapping);
    }
};

} // namespace AssetIO
