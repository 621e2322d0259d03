#pragma once

#include "assetio/metadatareader.h"

namespace AssetIO {

//! A timecoded transcript as log entries of the clip, at the clip's rate.
class MetadataTranscriptReader : public MetadataReader
{
public:
    using MetadataReader::MetadataReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    bool canRead(QIODevice *) override { return true; }
};

} // namespace AssetIO
