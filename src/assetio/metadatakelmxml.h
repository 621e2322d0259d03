#pragma once

#include "assetio/metadataimportbase.h"

namespace AssetIO {

//! The program's own asset XML, one asset per clip; the one built-in importer that also writes.
class MetaDataKelmXML : public MetaDataImportBase
{
public:
    QList<ImportAsset> read(const QByteArray &bytes) override;
    QByteArray write(const QList<ImportAsset> &assets) override;
};

} // namespace AssetIO
