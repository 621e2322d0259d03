#pragma once

#include "assetio/importasset.h"
#include "data/customfielddata.h"

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QVariantMap>

#include <functional>

namespace Kelm {
class MetadataMapping;
}

namespace AssetIO {

//! The base of every metadata importer: it reads a file into assets (the
//! concrete importers), merges them into the assets the import is for and
//! re-keys custom values from the names files use to the database keys.
//! Failures are thrown as a translated QString, which the entry points return.
class MetaDataImportBase
{
public:
    using MatchFunction = std::function<bool(const ImportAsset &existing, const ImportAsset &imported)>;

    MetaDataImportBase() = default;
    virtual ~MetaDataImportBase();

    virtual QList<ImportAsset> read(const QByteArray &bytes) = 0;
    virtual QList<ImportAsset> readMap(const QVariantMap &values);
    virtual QByteArray write(const QList<ImportAsset> &assets) = 0;
    virtual void checkFrameRate(ImportAsset &asset);
    virtual void updateAllowedValues(ImportAsset &asset);
    virtual Kelm::MetadataMapping *mapping();

    //! The template's fields that extend assets (0), log entries (1) or markers (2).
    QList<Kelm::CustomMetaDataFieldData> fieldsOfKind(int kind) const;
    void importEntries(QByteArray bytes, QList<ImportAsset> assets, QList<Kelm::CustomMetaDataFieldData> fields,
                       MatchFunction matchFunction);
    static void importAssets(const QSharedPointer<MetaDataImportBase> &importer, const QByteArray &bytes,
                             QList<ImportAsset> &assets, QList<Kelm::CustomMetaDataFieldData> &fields,
                             const MatchFunction &matchFunction);

    MatchFunction matchFunction;
    QList<Kelm::CustomMetaDataFieldData> fields;
    QList<ImportAsset> assets;

private:
    QList<ImportAsset> m_given;
};

//! Runs an import step: the message it throws, "Unknown error" for anything
//! else thrown, empty when it finishes.
QString importErrorOf(const std::function<void()> &step);

//! The whole content of a metadata file, after refusing what cannot be one
//! (throws the translated reason). Read as the thread's reading step
//! (ImportProgress), and given up when the thread is asked to stop.
QByteArray checkSidecarFile(const QString &fileName);
//! What an import stopped by its user (or by the program's end) throws.
QString importStoppedText();
//! The limit of checkSidecarFile, in bytes.
constexpr qint64 maximumSidecarSize = 250000000;
QString assetName(const ImportAsset &asset);
bool sameAssetName(const ImportAsset &existing, const ImportAsset &imported);
bool isMetaDataEmpty(const ImportAsset &asset);

//! Clip values under the file's field names move to the fields' database
//! keys; a name no asset field has is reported in the asset's messages and
//! dropped, so that nothing is sent under a name the server does not know.
void remapClipCustomFields(const MetaDataImportBase &importer, ImportAsset &asset);
void remapLogEntryCustomFields(const MetaDataImportBase &importer, ImportAsset &asset);
void remapMarkerCustomFields(const MetaDataImportBase &importer, ImportAsset &asset);
QVariantMap remapCustomFields(const QVariantMap &values, const QList<Kelm::CustomMetaDataFieldData> &fields,
                              QStringList &unmatched);

} // namespace AssetIO
