#pragma once

#include "assetio/metadataimportbase.h"

namespace AssetIO {

//! An EVS clip description: always one asset.
class MetaDataEVSXML : public MetaDataImportBase
{
public:
    QList<ImportAsset> read(const QByteArray &bytes) override;
    QByteArray write(const QList<ImportAsset> &assets) override;
};

} // namespace AssetIO
