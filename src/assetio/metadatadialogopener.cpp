#include "assetio/metadatadialogopener.h"

#include "assetio/metadataexportdialog.h"
#include "assetio/metadataimportdialog.h"
#include "assetio/metadataupdatedialog.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "browser/assetentry.h"
#include "clients/json/kelmapi.h"
#include "util/backgroundwork.h"
#include "util/stoprequest.h"
#include "widgets/projecthandovers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>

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

QString openerText(const char *text)
{
    return QCoreApplication::translate("AssetIO", text);
}

//! An import being applied on the worker thread, shared with the window that
//! shows how far it has come.
struct ImportApplication
{
    QSharedPointer<AssetIO::MetaDataImport> importer;
    QList<AssetEntry> entries;
    std::atomic<int> applied{0};
};

//! How long a stopped application may take to finish the entry it is at.
int g_stopWait = 5000;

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
    return applyImport(importer, entries, QApplication::activeWindow());
}

QList<AssetEntry> MetaDataDialogOpener::applyImport(const QSharedPointer<AssetIO::MetaDataImport> &importer,
                                                    const QList<AssetEntry> &entries, QWidget *parent)
{
    auto application = QSharedPointer<ImportApplication>::create();
    application->importer = importer;
    application->entries = entries;

    // The entries' live objects send what they are given to the metadata
    // service before their setters return: the entries are applied on a worker,
    // one whole entry at a time, so that a stop leaves no entry half done.
    QProgressDialog progress(openerText("Applying the imported metadata ..."), openerText("Cancel"), 0,
                             entries.size(), parent);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(openerText("Metadata Import"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    auto *bar = new QProgressBar(&progress);
    bar->setFormat(openerText("%v of %m assets"));
    progress.setBar(bar);
    progress.setRange(0, entries.size());
    progress.setValue(0);

    Util::BackgroundWork work;
    QEventLoop loop;
    QObject::connect(&work, &Util::BackgroundWork::finished, &loop, &QEventLoop::quit);
    QTimer stopWait;
    stopWait.setSingleShot(true);
    QObject::connect(&stopWait, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        progress.setLabelText(openerText("Stopping after the asset being applied ..."));
        work.requestStop();
        stopWait.start(g_stopWait);
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress,
                     [&progress, application] { progress.setValue(application->applied.load()); });
    tick.start(100);

    work.start([application] {
        for (const AssetEntry &entry : qAsConst(application->entries)) {
            if (Util::stopRequested())
                break;
            application->importer->import(entry);
            ++application->applied;
        }
    });
    progress.show();
    // Returns when the work is through, or a while after a stop, or when the
    // program ends (which ends every event loop).
    loop.exec();
    if (work.isRunning()) {
        work.requestStop();
        qWarning() << "MetaDataDialogOpener::applyImport - the entry being applied is finished in the background";
    }
    const int applied = application->applied.load();
    if (applied < entries.size())
        qWarning() << "MetaDataDialogOpener::applyImport - stopped after" << applied << "of" << entries.size()
                   << "entries; the rest are unchanged";
    return entries.mid(0, applied);
}

void MetaDataDialogOpener::setStopWaitForTest(int milliseconds)
{
    g_stopWait = milliseconds;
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
