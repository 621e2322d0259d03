#pragma once

#include "assetio/metadatareader.h"

namespace AssetIO {

//! Values from a map that a media container or image gave (MXF, R3D, EXIF, XMP).
class MetadataMapReader : public MetadataReader
{
public:
    using MetadataReader::MetadataReader;
    ImportAsset read(const QVariantMap &values, bool strict) override;
    //! Reading XMP packets from files is not available: an empty result.
    ImportAsset scan(QIODevice *device, bool strict) override;
    bool canRead(QIODevice *device) override;
};

} // namespace AssetIO
