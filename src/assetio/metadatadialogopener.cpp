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

QList<Kelm::LogEntryData> MetaDataDialogOpener::captureLogEntries(const Kelm::ClipPtr &clip)
{
    const int capture = clip ? clip->clipData().capture().captureID() : -1;
    return capture > 0 ? KelmAPI::getLogEntriesForCapture(capture) : QList<Kelm::LogEntryData>();
}

void MetaDataDialogOpener::exportMetaData(const QList<AssetEntry> &entries)
{
    qDebug() << "AssetView::onExport";
    QList<AssetIO::ClipLogData> clips;
    QList<Kelm::ImageEssenceData> images;
    QList<Kelm::FileLocationData> files;
    for (const AssetEntry &entry : entries) {
        // A clip goes with the log entries and markers logged on its capture.
        if (const Kelm::ClipPtr clip = entry.clip())
            clips.append({ clip->clipData(), captureLogEntries(clip), {} });
        else if (const Kelm::ImagePtr image = entry.image())
            images.append(image->record());
        else if (const Kelm::FilePtr file = entry.file())
            files.append(file->locationData());
    }
    runExport(clips, images, files, entries.size() == 1 ? entries.first().name() : QString());
}

void MetaDataDialogOpener::exportMarkers(const AssetEntry &entry)
{
    qDebug() << "Export Markers";
    const Kelm::ClipPtr clip = entry.clip();
    if (!clip)
        return;
    const QList<Kelm::LogEntryData> logEntries = captureLogEntries(clip);
    MetaDataExportDialog dialog(QApplication::activeWindow());
    dialog.setFileName(clip->clipData().metadata().clipName() + QStringLiteral("_markers"));
    dialog.setMarkers(logEntries);
    dialog.updateDefaultFileName();
    dialog.exec();
}
