#pragma once

#include "assetio/metadataimportbase.h"
#include "data/metadatamapping.h"

namespace AssetIO {

//! Chooses the importer for a metadata file: the first offered mapping that
//! fits it, else a built-in importer by suffix and content.
class MetaDataFactory
{
public:
    static QSharedPointer<MetaDataImportBase> create(const QString &fileName, const QByteArray &bytes,
                                                     const QList<Kelm::MetadataMapping> &mappings);
    static QSharedPointer<MetaDataImportBase> createBuiltIn(const QString &suffix, const QByteArray &bytes);
};

//! One file into several assets with the importer chosen for it; the error
//! text, empty on success. On success \a mappings holds the mapping that
//! served, or nothing when a built-in importer did.
QString importMetaDataForAssets(const QString &fileName, QList<ImportAsset> &assets,
                                QList<Kelm::CustomMetaDataFieldData> &fields, QList<Kelm::MetadataMapping> &mappings,
                                const MetaDataImportBase::MatchFunction &matchFunction);

} // namespace AssetIO
