#include "assetio/cardsidecarimport.h"

#include "assetio/metadatamapping.h"
#include "assetio/suppliedmetadata.h"
#include "browser/devicestore.h"
#include "data/importexportformat.h"
#include "data/scanassetmetadata.h"
#include "devices/device.h"
#include "widgets/customui/customui.h"

#include <QDebug>
#include <QJsonDocument>

namespace AssetIO {

void importCardSidecar(const Kelm::ClipPtr &clip, Device *device, const QList<Kelm::CustomMetaDataFieldData> &fields)
{
    if (!clip || !device)
        return;
    const Structure::ImportFormat format = device->metaDataImportFormat();
    if (!format)
        return;
    qDebug() << "DeviceStore: device:" << formatName(*format);
    Kelm::MetadataMapping mapping;
    if (!CustomUI::instance()->metadataMapping(*format, &mapping))
        return;
    qDebug() << "DeviceStore: device mapping:" << mapping.name();
    const QString file = device->metaDataFile(clip->localVideoFilePath());
    if (file.isEmpty()) {
        qDebug() << "SingleClipScan: no metadata file for this clip";
        return;
    }
    const Kelm::ClipData record = clip->clipData();
    ImportAsset imported;
    imported.name = clip->localVideoFilePath();
    imported.clip = record;
    imported.asset = record.asset();
    QList<Kelm::CustomMetaDataFieldData> importFields = fields;
    const QString error = importMetaData(file, imported, importFields, mapping);
    if (!error.isEmpty()) {
        qDebug() << "DeviceStore: device mapping error:" << error;
        return;
    }
    qDebug() << "DeviceStore: device mapping imported metadata";
    const ScanAssetMetaData supplied = suppliedMetaDataFromClip(imported);
    qDebug().noquote() << "  data:\n"
                       << QString::fromUtf8(QJsonDocument::fromVariant(supplied.toJSON()).toJson(QJsonDocument::Indented));
    Kelm::ClipData updated = record;
    applySuppliedMetaData(supplied, updated);
    addSuppliedCustomMetaData(supplied, updated.asset());
    clip->assignData(updated);
}

void registerCardSidecarImport()
{
    DeviceStore::setSidecarImport(importCardSidecar);
}

} // namespace AssetIO
