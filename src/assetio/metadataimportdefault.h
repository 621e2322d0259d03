#pragma once

#include "assetio/metadataimport.h"
#include "data/customfielddata.h"
#include "data/metadatamapping.h"

#include <QList>
#include <QSharedPointer>
#include <QTextStream>

namespace AssetIO {

//! The import behind the metadata import dialog: one file, one chosen
//! mapping, the selected entries; made and run at once, with a text report.
class MetaDataImportDefault : public MetaDataImport
{
public:
    //! Imports with the template's \a fields (CustomUI::allFields) and hands the
    //! grown fields back to the template when the import is applied. Runs on
    //! any thread: it reads the file and the entries' live objects, nothing else.
    static QSharedPointer<MetaDataImport> create(const QString &fileName, const Kelm::MetadataMapping &mapping,
                                                 const QList<AssetEntry> &entries,
                                                 QList<Kelm::CustomMetaDataFieldData> fields);
    //! The import proper over assets already taken from their entries; \a fields
    //! are the template's, grown by the import on success. Returns false on error.
    bool run(const QString &fileName, const Kelm::MetadataMapping &mapping, const QList<ImportAsset> &assets,
             QList<Kelm::CustomMetaDataFieldData> &fields);

    void import(const AssetEntry &entry) override;
    ImportAsset metaDataFor(const AssetEntry &entry) const override;
    QString report() const override { return m_reportText; }

    //! What an import sees of an entry: its media path as the name, its clip
    //! record and its asset header.
    static ImportAsset importAssetOf(const AssetEntry &entry);
    QString assetReport(ImportAsset &asset) const;
    static void clipReport(const ImportAsset &asset, QTextStream &stream);
    void customReport(const ImportAsset &asset, QTextStream &stream) const;
    static QStringList emptyAssetMessages(const QList<ImportAsset> &assets);
    //! Applies one imported asset: only the fields the file changed.
    void apply(const ImportAsset &imported, const AssetEntry &entry);

    const QList<ImportAsset> &assets() const { return m_assets; }

private:
    QList<ImportAsset> m_assets;
    //! The assets as they were before the import, to tell what the file set.
    QList<ImportAsset> m_before;
    QList<Kelm::CustomMetaDataFieldData> m_fields;
    //! Whether applying stores m_fields (once, before the first asset).
    bool m_storeFields = false;
    QString m_reportText;
};

} // namespace AssetIO
