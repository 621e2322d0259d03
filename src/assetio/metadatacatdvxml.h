#pragma once

#include "assetio/metadataimportbase.h"

namespace AssetIO {

//! A CatDV clip export, one asset per clip.
class MetaDataCatDVXML : public MetaDataImportBase
{
public:
    QList<ImportAsset> read(const QByteArray &bytes) override;
    QByteArray write(const QList<ImportAsset> &assets) override;
};

} // namespace AssetIO
