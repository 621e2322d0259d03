#pragma once

#include "assetio/metadataimportbase.h"

namespace AssetIO {

//! A Sports Code file: its instances as the log entries of one asset, at the video rate of the import's assets.
class MetaDataSportsCodeXML : public MetaDataImportBase
{
public:
    QList<ImportAsset> read(const QByteArray &bytes) override;
    QByteArray write(const QList<ImportAsset> &assets) override;
};

} // namespace AssetIO
