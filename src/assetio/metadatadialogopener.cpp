#include "assetio/metadatadialogopener.h"

#include "assetio/metadataexportdialog.h"
#include "assetio/metadataimportdialog.h"
#include "assetio/metadataupdatedialog.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "browser/assetentry.h"
#include "clients/json/kelmapi.h"
#include "widgets/projecthandovers.h"

#include <QApplication>
#include <QDebug>

namespace {

//! The export dialog over the records, its file named after `baseName` when given.
void runExport(const QList<AssetIO::ClipLogData> &clips, const QList<Kelm::ImageEssenceData> &images,
               const QList<Kelm::FileLocationData> &files, const QString &baseName)
{
    MetaDataExportDialog dialog(QApplication::activeWindow());
    if (!baseName.isEmpty())
        dialog.setFileName(baseName);
    dialog.setClips(clips);
    dialog.setImages(images);
    dialog.setFiles(files);
    dialog.updateDefaultFileName();
    dialog.exec();
}

} // namespace

void MetaDataDialogOpener::registerInstance()
{
    static MetaDataDialogOpener opener;
    AssetMetaDataDialogs::setInstance(&opener);
    // The project tree exports an entry's records, its clips with the log
    // entries of their captures, through the same dialog.
    ProjectHandOvers::setMetadataExport([](const ProjectHandOvers::ExportRecords &records) {
        QList<AssetIO::ClipLogData> clips;
        for (int i = 0; i < records.clips.size(); ++i)
            clips.append({ records.clips.at(i), records.clipLogEntries.value(i), {} });
        runExport(clips, records.images, records.files, QString());
    });
}


QList<AssetEntry> MetaDataDialogOpener::importMetaData(const QList<AssetEntry> &entries)
{
    MetaDataImportDialog dialog(QApplication::activeWindow());
    dialog.setAssets(entries);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QSharedPointer<AssetIO::MetaDataImport> importer = dialog.mapping();
    if (!importer)
        return {};
    for (const AssetEntry &entry : entries)
        importer->import(entry);
    return entries;
}

void MetaDataDialogOpener::updateMetaData(const QList<AssetEntry> &entries)
{
    MetaDataUpdateDialog dialog(QApplication::activeWindow());
    dialog.setAssets(entries);
    dialog.exec();
}

void MetaDataDialogOpener::exportMetaData(const QList<AssetEntry> &entries)
{
    QList<AssetIO::ClipLogData> clips;
    QList<Kelm::ImageEssenceData> images;
    QList<Kelm::FileLocationData> files;
    for (const AssetEntry &entry : entries) {
        if (const Kelm::ClipPtr clip = entry.clip())
            clips.append({ clip->clipData(), {}, {} });
        else if (const Kelm::ImagePtr image = entry.image())
            images.append(image->record());
        else if (const Kelm::FilePtr file = entry.file())
            files.append(file->locationData());
    }
    runExport(clips, images, files, entries.size() == 1 ? entries.first().name() : QString());
}

void MetaDataDialogOpener::exportMarkers(const AssetEntry &entry)
{
    const Kelm::ClipPtr clip = entry.clip();
    if (!clip)
        return;
    const int capture = clip->clipData().capture().captureID();
    const QList<Kelm::LogEntryData> logEntries =
        capture > 0 ? KelmAPI::getLogEntriesForCapture(capture) : QList<Kelm::LogEntryData>();
    runExport({ { clip->clipData(), logEntries, {} } }, {}, {}, entry.name() + QStringLiteral("_markers"));
}
