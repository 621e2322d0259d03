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
#include "util/jsonclient.h"
#include "util/stoprequest.h"
#include "widgets/projecthandovers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QMessageBox>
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

//! How long a stopped run may take to finish the item it is at.
constexpr int stopWaitMs = 5000;

//! How a run of stepOnWorker ended.
struct StepsDone
{
    //! The items whose step ran to its end (a stopped step included).
    int done = 0;
    //! Cancel was pressed, or the program ended (which ends every event loop).
    bool stopped = false;
};

//! Runs \a step for items 0 to \a count - 1 on a worker thread while a modal
//! progress dialog counts them (\a barFormat) and offers Cancel, which takes
//! effect between two items: the item at hand runs on, its waits for the
//! service cut short. The steps share their results through what they captured.
StepsDone stepOnWorker(const QString &title, const QString &label, const QString &barFormat, int count,
                 const std::function<void(int)> &step, QWidget *parent)
{
    auto done = QSharedPointer<std::atomic<int>>::create(0);
    QProgressDialog progress(label, openerText("Cancel"), 0, count, parent);
    progress.setObjectName(QStringLiteral("workProgress"));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    auto *bar = new QProgressBar(&progress);
    bar->setFormat(barFormat);
    progress.setBar(bar);
    progress.setRange(0, count);
    progress.setValue(0);

    Util::BackgroundWork work;
    QEventLoop loop;
    QObject::connect(&work, &Util::BackgroundWork::finished, &loop, &QEventLoop::quit);
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    QObject::connect(&stopTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        progress.setLabelText(openerText("Stopping after the one being done ..."));
        work.requestStop();
        stopTimer.start(stopWaitMs);
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&progress, done] { progress.setValue(done->load()); });
    tick.start(100);

    work.start([done, count, step] {
        for (int i = 0; i < count && !Util::stopRequested(); ++i) {
            step(i);
            ++*done;
        }
    });
    progress.show();
    loop.exec();
    if (work.isRunning()) {
        work.requestStop();
        qWarning() << "MetaDataDialogOpener - the item being done is finished in the background";
    }
    return {done->load(), work.stopRequested()};
}

//! The log entries of the clips' captures, fetched on a worker; false (with the
//! user told) when the fetch was cancelled or failed: an export without them
//! would pass a failed read off as clips without log entries.
bool fetchCaptureLogEntries(const QList<Kelm::ClipPtr> &clips, QList<QList<Kelm::LogEntryData>> *entries)
{
    using Fetched = QVector<QList<Kelm::LogEntryData>>;
    auto fetched = QSharedPointer<Fetched>::create(clips.size());
    auto failed = QSharedPointer<std::atomic<int>>::create(0);
    const auto fetch = [clips, fetched, failed](int i) {
        const int capture = clips.at(i)->clipData().capture().captureID();
        if (capture <= 0)
            return;
        (*fetched)[i] = KelmAPI::getLogEntriesForCapture(capture);
        if (Util::JSONClient::hasError())
            ++*failed;
    };
    const StepsDone run = stepOnWorker(openerText("Metadata Export"), openerText("Reading the log entries of the clips ..."),
                                       openerText("%v of %m clips"), clips.size(), fetch, QApplication::activeWindow());
    // A cancelled reading is no reading: what it was at failed for want of time.
    if (run.stopped)
        return false;
    if (failed->load() > 0) {
        QMessageBox::warning(QApplication::activeWindow(), openerText("Metadata Export"),
                             openerText("The log entries of %1 of %2 clip(s) could not be read from the metadata "
                                        "service; nothing was exported.")
                                 .arg(failed->load())
                                 .arg(clips.size()));
        return false;
    }
    *entries = fetched->toList();
    return true;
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


QList<AssetMetaDataDialogs::Imported> MetaDataDialogOpener::importMetaData(const QList<AssetEntry> &entries)
{
    MetaDataImportDialog dialog(QApplication::activeWindow());
    dialog.setAssets(entries);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QSharedPointer<AssetIO::MetaDataImport> importer = dialog.mapping();
    if (!importer)
        return {};
    return applyImportWithLogs(importer, entries, QApplication::activeWindow());
}

QList<AssetMetaDataDialogs::Imported>
MetaDataDialogOpener::applyImportWithLogs(const QSharedPointer<AssetIO::MetaDataImport> &importer,
                                          const QList<AssetEntry> &entries, QWidget *parent)
{
    QList<Imported> read;
    for (const AssetEntry &entry : entries) {
        const AssetIO::ImportAsset record = importer->metaDataFor(entry);
        read.append(Imported{ entry, record.logEntries, record.markers });
    }
    const int applied = applyImport(importer, entries, parent).size();
    return read.mid(0, applied);
}

QList<AssetEntry> MetaDataDialogOpener::applyImport(const QSharedPointer<AssetIO::MetaDataImport> &importer,
                                                    const QList<AssetEntry> &entries, QWidget *parent)
{
    // The entries' live objects send what they are given to the metadata
    // service before their setters return: the entries are applied on a worker,
    // one whole entry at a time, so that a stop leaves no entry half done.
    const int applied = stepOnWorker(openerText("Metadata Import"), openerText("Applying the imported metadata ..."),
                                     openerText("%v of %m assets"), entries.size(),
                                     [importer, entries](int i) { importer->import(entries.at(i)); }, parent)
                            .done;
    if (applied < entries.size())
        qWarning() << "MetaDataDialogOpener::applyImport - stopped after" << applied << "of" << entries.size()
                   << "entries; the rest are unchanged";
    return entries.mid(0, applied);
}

void MetaDataDialogOpener::updateMetaData(const QList<AssetEntry> &entries)
{
    MetaDataUpdateDialog dialog(QApplication::activeWindow());
    dialog.setAssets(entries);
    dialog.exec();
}

void MetaDataDialogOpener::exportMetaData(const QList<AssetEntry> &entries)
{
    qDebug() << "AssetView::onExport";
    QList<Kelm::ClipPtr> clipObjects;
    QList<Kelm::ImageEssenceData> images;
    QList<Kelm::FileLocationData> files;
    for (const AssetEntry &entry : entries) {
        if (const Kelm::ClipPtr clip = entry.clip())
            clipObjects.append(clip);
        else if (const Kelm::ImagePtr image = entry.image())
            images.append(image->record());
        else if (const Kelm::FilePtr file = entry.file())
            files.append(file->locationData());
    }
    // A clip goes with the log entries and markers logged on its capture.
    QList<QList<Kelm::LogEntryData>> logEntries;
    if (!fetchCaptureLogEntries(clipObjects, &logEntries))
        return;
    QList<AssetIO::ClipLogData> clips;
    for (int i = 0; i < clipObjects.size(); ++i)
        clips.append({ clipObjects.at(i)->clipData(), logEntries.at(i), {} });
    runExport(clips, images, files, entries.size() == 1 ? entries.first().name() : QString());
}

void MetaDataDialogOpener::exportMarkers(const AssetEntry &entry)
{
    qDebug() << "Export Markers";
    const Kelm::ClipPtr clip = entry.clip();
    if (!clip)
        return;
    QList<QList<Kelm::LogEntryData>> logEntries;
    if (!fetchCaptureLogEntries({clip}, &logEntries))
        return;
    MetaDataExportDialog dialog(QApplication::activeWindow());
    dialog.setFileName(clip->clipData().metadata().clipName() + QStringLiteral("_markers"));
    dialog.setMarkers(logEntries.first());
    dialog.updateDefaultFileName();
    dialog.exec();
}
