/*
 * Builds the function that reads one clip's sidecar metadata and lays it over the clip's record,
 * and registers its builder with the device store. Everything that depends on the card or the
 * template is settled once, when the function is built; each call then handles one media path and
 * returns either an updated record or nullopt.
 */
#include "assetio/cardsidecarimport.h"

#include "assetio/metadatamapping.h"
#include "assetio/suppliedmetadata.h"
#include "browser/devicestore.h"
#include "data/importexportformat.h"
#include "data/scanassetmetadata.h"
#include "devices/structure.h"
#include "widgets/customui/customui.h"

#include <QDebug>
#include <QJsonDocument>

namespace AssetIO {

DeviceStore::SidecarRead importCardSidecar(const StructurePtr &card, const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    if (!card)
        return {};
    const Structure::ImportFormat format = card->metaDataImportFormat();
    if (!format)
        return {};
    qDebug() << "DeviceStore: device:" << formatName(*format);
    Kelm::MetadataMapping mapping;
    if (!CustomUI::instance()->metadataMapping(*format, &mapping))
        return {};
    qDebug() << "DeviceStore: device mapping:" << mapping.name();
    // The card, mapping and fields are captured by value, so a call neither asks CustomUI again
    // nor relies on the caller's variables still existing.
    return [card, mapping, fields](const QString &mediaPath, const Kelm::ClipData &record) -> std::optional<Kelm::ClipData> {
        const QString file = card->metaDataFile(mediaPath);
        if (file.isEmpty()) {
            qDebug() << "SingleClipScan: no metadata file for this clip";
            return std::nullopt;
        }
        ImportAsset imported;
        imported.name = mediaPath;
        imported.clip = record;
        imported.asset = record.asset();
        // Captures are const in this lambda, so each call passes its own copy of the field list.
        QList<Kelm::CustomMetaDataFieldData> importFields = fields;
        const QString error = importMetaData(file, imported, importFields, mapping);
        if (!error.isEmpty()) {
            qDebug() << "DeviceStore: device mapping error:" << error;
            return std::nullopt;
        }
        qDebug() << "DeviceStore: device mapping imported metadata";
        const ScanAssetMetaData supplied = suppliedMetaDataFromClip(imported);
        qDebug().noquote() << "  data:\n"
                           << QString::fromUtf8(
                                  QJsonDocument::fromVariant(supplied.toJSON()).toJson(QJsonDocument::Indented));
        // Starts from the card's record, not from the imported clip, so only what
        // suppliedMetaDataFromClip() extracted is carried over: first the supplied metadata, then
        // the custom values on the asset.
        Kelm::ClipData updated = record;
        applySuppliedMetaData(supplied, updated);
        addSuppliedCustomMetaData(supplied, updated.asset());
        return updated;
    };
}

void registerCardSidecarImport()
{
    DeviceStore::setSidecarImport(importCardSidecar);
}

} // namespace AssetIO
