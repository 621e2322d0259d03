#pragma once

#include "assetio/cachedmetadataxmlreader.h"
#include "assetio/metadatacatdvxmlreader.h"

namespace AssetIO {

class CachedMetadataCatDVXMLReader : public CachedMetadataXMLReader<MetadataCatDVXMLReader>
{
public:
    using CachedMetadataXMLReader<MetadataCatDVXMLReader>::CachedMetadataXMLReader;
};

} // namespace AssetIO
