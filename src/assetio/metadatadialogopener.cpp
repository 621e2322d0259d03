#include "assetio/metadatadialogopener.h"

#include "assetio/metadataexportdialog.h"
#include "assetio/metadataimportdialog.h"
#include "assetio/metadataupdatedialog.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "browser/assetentry.h"
#include "widgets/projecthandovers.h"

#include <QApplication>
#include <QDebug>

void MetaDataDialogOpener::registerInstance()
{
    static MetaDataDialogOpener opener;
    AssetIO::MetadataDialogs::setInstance(&opener);
    // The project tree exports an entry's records, its clips with the log
    // entries of their captures, through the same dialog.
    ProjectHandOvers::setMetadataExport([](const ProjectHandOvers::ExportRecords &records) {
        QList<AssetIO::ClipLogData> clips;
        for (int i = 0; i < records.clips.size(); ++i)
            clips.append({ records.clips.at(i), records.clipLogEntries.value(i), {} });
        MetaDataExportDialog dialog(QApplication::activeWindow());
        dialog.setClips(clips);
        dialog.setImages(records.images);
        dialog.setFiles(records.files);
        dialog.updateDefaultFileName();
        dialog.exec();
    });
}

QList<AssetEntry> MetaDataDialogOpener::entriesFrom(const QVariantList &assets)
{
    QList<AssetEntry> entries;
    for (const QVariant &value : assets) {
        const Kelm::AssetPtr asset = value.value<Kelm::AssetPtr>();
        if (auto *clip = qobject_cast<Kelm::Clip *>(asset.data()))
            entries.append(AssetEntry(Kelm::ClipPtr(clip)));
        else if (auto *image = qobject_cast<Kelm::Image *>(asset.data()))
            entries.append(AssetEntry(Kelm::ImagePtr(image)));
        else if (auto *file = qobject_cast<Kelm::File *>(asset.data()))
            entries.append(AssetEntry(Kelm::FilePtr(file)));
        else if (auto *sequence = qobject_cast<Kelm::Sequence *>(asset.data()))
            entries.append(AssetEntry(Kelm::SequencePtr(sequence), -1));
        else
            qWarning() << "MetaDataDialogOpener: an asset of no known kind is left out";
    }
    return entries;
}

void MetaDataDialogOpener::importMetadata(const QVariantList &assets, QWidget *parent)
{
    const QList<AssetEntry> entries = entriesFrom(assets);
    MetaDataImportDialog dialog(parent);
    dialog.setAssets(entries);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QSharedPointer<AssetIO::MetaDataImport> importer = dialog.mapping();
    if (!importer)
        return;
    for (const AssetEntry &entry : entries)
        importer->import(entry);
}

void MetaDataDialogOpener::updateMetadata(const QVariantList &assets, QWidget *parent)
{
    MetaDataUpdateDialog dialog(parent);
    dialog.setAssets(entriesFrom(assets));
    dialog.exec();
}

void MetaDataDialogOpener::exportMetadata(const QVariantList &assets, const QString &baseName, QWidget *parent)
{
    QList<AssetIO::ClipLogData> clips;
    QList<Kelm::ImageEssenceData> images;
    QList<Kelm::FileLocationData> files;
    for (const QVariant &value : assets) {
        const Kelm::AssetPtr asset = value.value<Kelm::AssetPtr>();
        if (auto *clip = qobject_cast<Kelm::Clip *>(asset.data()))
            clips.append({clip->clipData(), {}, {}});
        else if (auto *image = qobject_cast<Kelm::Image *>(asset.data()))
            images.append(image->record());
        else if (auto *file = qobject_cast<Kelm::File *>(asset.data()))
            files.append(file->locationData());
    }
    MetaDataExportDialog dialog(parent);
    dialog.setFileName(baseName);
    dialog.setClips(clips);
    dialog.setImages(images);
    dialog.setFiles(files);
    dialog.updateDefaultFileName();
    dialog.exec();
}
