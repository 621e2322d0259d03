#pragma once

#include "assetio/metadataimportbase.h"
#include "data/metadatamapping.h"

namespace AssetIO {

//! The importer that reads a file through a user's metadata mapping, once
//! for each asset of the import, and grows the allowed values of text fields
//! where the mapping's rules permit.
class MetaDataMapping : public MetaDataImportBase
{
public:
    explicit MetaDataMapping(const Kelm::MetadataMapping &mapping) : m_mapping(mapping) {}
    static QSharedPointer<MetaDataImportBase> create(const Kelm::MetadataMapping &mapping);

    QList<ImportAsset> read(const QByteArray &bytes) override;
    QList<ImportAsset> readMap(const QVariantMap &values) override;
    QByteArray write(const QList<ImportAsset> &) override { return QByteArray(); }
    void updateAllowedValues(ImportAsset &asset) override;
    Kelm::MetadataMapping *mapping() override { return &m_mapping; }

private:
    //! Copies of the import's assets (or one empty one) keyed by field names.
    QList<ImportAsset> assetsToRead() const;

    Kelm::MetadataMapping m_mapping;
};

bool isAllowedValue(const QString &text, const Kelm::CustomMetaDataFieldData &field);
bool addAllowedValue(const QString &text, const QList<Kelm::MetadataFieldMapping> &rules,
                     Kelm::CustomMetaDataFieldData &field);
//! Custom values back under the asset fields' names (readers know names, not
//! database keys); a key no asset field holds is dropped.
void customKeysToNames(const MetaDataImportBase &importer, ImportAsset &asset);
//! One sidecar file into one asset through one mapping; the error text, empty
//! on success (the asset unchanged on error).
QString importMetaData(const QString &fileName, ImportAsset &asset, QList<Kelm::CustomMetaDataFieldData> &fields,
                       const Kelm::MetadataMapping &mapping);

} // namespace AssetIO
