#pragma once

#include "assetio/metadataimportbase.h"

namespace AssetIO {

//! AAF files read locally: there is no AAF library here, so nothing is read.
class MetaDataAAF : public MetaDataImportBase
{
public:
    QList<ImportAsset> read(const QByteArray &bytes) override;
    QByteArray write(const QList<ImportAsset> &assets) override;
};

} // namespace AssetIO
