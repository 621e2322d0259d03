#pragma once

#include "assetio/metadataimportbase.h"

namespace AssetIO {

//! A Final Cut Pro 7 file, one asset per clip.
class MetaDataFCPXML : public MetaDataImportBase
{
public:
    QList<ImportAsset> read(const QByteArray &bytes) override;
    QByteArray write(const QList<ImportAsset> &assets) override;
};

} // namespace AssetIO
