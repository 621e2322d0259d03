/*
 * Lets the user name a file of log entries or markers, reads it on a worker thread and hands over
 * the records once the dialog is accepted. Naming a file, changing the format or pausing in typing
 * leads to startRead(), which packs what the worker needs into a shared LogListRead; readFile()
 * fills that job, and endRead() takes its records and summary back to the widgets. Records move
 * from read to accepted only in accept(), which waits for a running read. setImportKind() has to
 * come first, since it decides which formats are offered and loads the settings saved for that
 * kind.
 */
#include "logging/loggingimportdialog.h"
#include "logging/loggingimportdialog_p.h"

#include "data/importexportformat.h"
#include "logging/logfileformats.h"
#include "util/filenames.h"
#include "util/settings.h"
#include "util/stoppabledevice.h"
#include "widgets/customui/customui.h"
#include "widgets/readingprogress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// In milliseconds, and shared by all dialogs of the process.
int g_editDelay = 400;

// The formats a kind offers, in the order of the buttons.
struct FormatButton
{
    const char *name;
    // Kept untranslated because the table is constant data; buildForm() looks it up in the
    // "LoggingImport" context when it makes the button.
    const char *text;
    AssetIO::ImportExportFormat format;
    bool logEntries;
    bool markers;
};

// buildForm() and init() walk this table beside their own arrays of the six buttons, matching them
// by position. A row added, removed or moved here needs the same change in both arrays, or buttons
// get another row's format. XML has to stay offered for both kinds, as it is the fallback format.
const FormatButton formatButtons[] = {
    { "radioButton_XML", QT_TRANSLATE_NOOP("LoggingImport", "XML"), AssetIO::ImportExportXML, true, true },
    { "radioButton_CSV", QT_TRANSLATE_NOOP("LoggingImport", "CSV"), AssetIO::ImportExportCSV, true, true },
    { "radioButton_Transcript", QT_TRANSLATE_NOOP("LoggingImport", "Transcript"), AssetIO::ImportExportTranscript,
      true, false },
    { "radioButton_avidSubtitle", QT_TRANSLATE_NOOP("LoggingImport", "Avid Subtitle "),
      AssetIO::ImportExportAvidSubtitle, true, false },
    { "radioButton_avidMarkers", QT_TRANSLATE_NOOP("LoggingImport", "Avid Markers "), AssetIO::ImportExportAvidMarkers,
      false, true },
    { "radioButton_avidLogExchange", QT_TRANSLATE_NOOP("LoggingImport", "Avid Log Exchange (ALE)"),
      AssetIO::ImportExportAvidLogExchange, true, false },
};

QString desktopFolder()
{
    return Util::startFolder() + QDir::separator();
}

} // namespace

// The dialog is the QObject parent, so this object is deleted with the dialog's children, after
// the dialog's own destructor body has run and used it.
LoggingImportDialog::LoggingImportDialogPrivate::LoggingImportDialogPrivate(LoggingImportDialog *dialog)
    : QObject(dialog), q(dialog)
{
}

void LoggingImportDialog::LoggingImportDialogPrivate::buildForm()
{
    q->setObjectName(QStringLiteral("LoggingImport"));
    q->resize(418, 419);
    auto *layout = new QVBoxLayout(q);
    layout->addWidget(new QLabel(LoggingImportDialog::tr("Import from:"), q));
    auto *pathRow = new QHBoxLayout;
    path = new QLineEdit(q);
    path->setObjectName(QStringLiteral("lineEdit_ImportPath"));
    choose = new QPushButton(LoggingImportDialog::tr("Folder"), q);
    choose->setObjectName(QStringLiteral("pushButton_ImportPath"));
    pathRow->addWidget(path);
    pathRow->addWidget(choose);
    layout->addLayout(pathRow);

    layout->addWidget(new QLabel(LoggingImportDialog::tr("Import as:"), q));
    auto *buttons = new QGridLayout;
    // Addresses of the member pointers, in table order, so that the loop can fill each member with
    // the button it creates.
    QRadioButton **targets[] = { &xml, &csv, &transcript, &avidSubtitle, &avidMarkers, &ale };
    int i = 0;
    for (const FormatButton &entry : formatButtons) {
        auto *button = new QRadioButton(QCoreApplication::translate("LoggingImport", entry.text), q);
        button->setObjectName(QLatin1String(entry.name));
        // Two buttons to a row: the fourth one, i = 3, goes to row 1, column 1.
        buttons->addWidget(button, i / 2, i % 2);
        *targets[i] = button;
        ++i;
    }
    layout->addLayout(buttons);
    // Stays empty here; init() adds the buttons, because the kind decides which of them belong to
    // it.
    formats = new QButtonGroup(this);

    layout->addWidget(new QLabel(LoggingImportDialog::tr("Summary:"), q));
    summary = new QPlainTextEdit(q);
    summary->setObjectName(QStringLiteral("plainTextEdit"));
    summary->setReadOnly(true);
    summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary->setMinimumSize(400, 150);
    layout->addWidget(summary);

    // Shown while a file is read: how far, and a way to stop.
    reading = new ReadingProgress(q);
    layout->addWidget(reading);

    layout->addWidget(new QLabel(LoggingImportDialog::tr("Options:"), q));
    replaceExisting = new QCheckBox(LoggingImportDialog::tr("Replace existing entries with matching timecode"), q);
    replaceExisting->setObjectName(QStringLiteral("checkBox_replaceExisting"));
    absolute = new QCheckBox(LoggingImportDialog::tr("Treat timecodes as absolute values"), q);
    absolute->setObjectName(QStringLiteral("checkBox_absolute"));
    absolute->setToolTip(LoggingImportDialog::tr(
        "Uncheck this option if the timecodes in the file being imported are relative to the start of the clip"));
    layout->addWidget(replaceExisting);
    layout->addWidget(absolute);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, q);
    box->setObjectName(QStringLiteral("buttonBox"));
    importButton = box->button(QDialogButtonBox::Ok);
    importButton->setText(LoggingImportDialog::tr("Import"));
    connect(box, &QDialogButtonBox::accepted, q, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, q, &QDialog::reject);
    layout->addWidget(box);

    // A read per pause in typing, not per keystroke.
    editDelay = new QTimer(this);
    editDelay->setSingleShot(true);
    // Goes through setImportPath() and not straight to startRead(), so that the suffix of a typed
    // name selects the format as it does for a chosen file.
    connect(editDelay, &QTimer::timeout, this, [this] { setImportPath(path->text().trimmed()); });

    connect(reading, &ReadingProgress::finished, this, &LoggingImportDialogPrivate::endRead);
    connect(reading, &ReadingProgress::runningChanged, importButton, &QWidget::setDisabled);
}

// Markers and log entries remember their format, folder and options apart, so a format that only
// one kind offers is not carried over to the other.
QString LoggingImportDialog::LoggingImportDialogPrivate::settingsGroup() const
{
    return kind == 1 ? QStringLiteral("log-import/markers/") : QStringLiteral("log-import/logentries/");
}

void LoggingImportDialog::LoggingImportDialogPrivate::init()
{
    // init() runs again with each setImportKind(). Emptying the group first keeps a format of the
    // previous kind from being found by button() or reported by checkedId(); the unique
    // connections at the end serve the same repetition.
    for (QAbstractButton *button : formats->buttons())
        formats->removeButton(button);
    QRadioButton *const buttons[] = { xml, csv, transcript, avidSubtitle, avidMarkers, ale };
    int i = 0;
    for (const FormatButton &entry : formatButtons) {
        const bool offered = kind == 1 ? entry.markers : entry.logEntries;
        buttons[i]->setVisible(offered);
        buttons[i]->setEnabled(offered);
        // The button's id is the format value itself, so checkedId() gives a format and
        // button(format) tells whether that format is offered.
        if (offered)
            formats->addButton(buttons[i], entry.format);
        ++i;
    }
    formats->setExclusive(true);

    Settings *settings = Settings::instance();
    const QString group = settingsGroup();
    int format = settings->value(Settings::Key(group + QStringLiteral("format")), int(AssetIO::ImportExportXML)).toInt();
    // The stored number may name a format that this kind does not offer, and then there is no
    // button to check. XML always has one, which the setChecked() below relies on.
    if (!formats->button(format)) {
        qWarning() << "ImportFormat" << format << "not available.  Falling back to default:"
                   << int(AssetIO::ImportExportXML);
        format = AssetIO::ImportExportXML;
    }
    formats->button(format)->setChecked(true);

    replaceExisting->setChecked(settings->value(Settings::Key(group + QStringLiteral("replace-existing")), false).toBool());
    absolute->setChecked(settings->value(Settings::Key(group + QStringLiteral("absolute")), true).toBool());

    // The dialog opens in the folder of the last file; it reads nothing until
    // a file is named. Settings written before held the file itself.
    QString folder = settings->value(Settings::Key(group + QStringLiteral("folder"))).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isFile())
        folder = QFileInfo(folder).absolutePath();
    if (folder.isEmpty()) {
        path->setText(desktopFolder());
    } else {
        const QString clean = QDir::toNativeSeparators(QDir::cleanPath(folder));
        // The path ends in one separator so that a file name can be typed right after it:
        // /media/logs becomes /media/logs/, while the root folder, which already ends in one,
        // stays as it is.
        path->setText(clean.endsWith(QDir::separator()) ? clean : clean + QDir::separator());
    }

    connect(formats, &QButtonGroup::idClicked, this, &LoggingImportDialogPrivate::onImportFormatChanged,
            Qt::UniqueConnection);
    connect(choose, &QPushButton::clicked, this, &LoggingImportDialogPrivate::onSelectImportPath, Qt::UniqueConnection);
    // textEdited comes from the user's typing only, so the setText() calls in this class do not
    // start the delay.
    connect(path, &QLineEdit::textEdited, this, &LoggingImportDialogPrivate::onImportPathEdited, Qt::UniqueConnection);
}

// The one way in for a typed, chosen or preset path: it picks the format from the suffix and then
// reads. Stopping the timer first keeps a pending edit from reading the same file a second time.
// An unknown suffix leaves the chosen format alone.
void LoggingImportDialog::LoggingImportDialogPrivate::setImportPath(const QString &newPath)
{
    editDelay->stop();
    // Setting an equal text would still move the cursor to the end while the user is typing.
    if (path->text() != newPath)
        path->setText(newPath);
    // setChecked() does not emit idClicked, so picking a button here does not start a read of its
    // own; the one at the end is enough. CSV and XML are offered for both kinds and need no check,
    // whereas ALE and transcript are disabled for markers and must not be selected then.
    const QString suffix = QFileInfo(newPath).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        csv->setChecked(true);
    } else if (suffix == QLatin1String("xml")) {
        xml->setChecked(true);
    } else if (suffix == QLatin1String("ale")) {
        if (ale->isEnabled())
            ale->setChecked(true);
    } else if (suffix == QLatin1String("txt") && transcript->isEnabled()) {
        // The reader looks into the file for a subtitle list.
        transcript->setChecked(true);
    }
    startRead();
}

void LoggingImportDialog::LoggingImportDialogPrivate::showSummary(const QString &text)
{
    summary->setPlainText(text);
}

// Prepares a job on the GUI thread and starts it. All that the worker needs from widgets, the
// template and the registered formats is copied into the job here, since readFile() may not touch
// the dialog.
void LoggingImportDialog::LoggingImportDialogPrivate::startRead()
{
    // The old records go at once, so a read that is stopped or fails cannot leave those of an
    // earlier file to be accepted.
    read.clear();
    auto job = QSharedPointer<LogListRead>::create();
    job->path = path->text().trimmed();
    job->format = currentFormat();
    job->kind = kind;
    job->mayBeSubtitles = job->format == AssetIO::ImportExportTranscript
                          && QFileInfo(job->path).suffix().toLower() == QLatin1String("txt");
    // Markers carry the template's marker fields, log entries its log fields.
    job->fields = CustomUI::instance()->currentTemplate().fieldsExtending(
        kind == 1 ? Kelm::CustomMetaDataField::Markers : Kelm::CustomMetaDataField::Logs);
    job->formats = Logging::LogFileFormats::instance();
    // Remembered for onImportPathEdited(), which skips a read that would repeat this one, and for
    // saveSettings().
    readPath = job->path;
    readFormat = job->format;
    current = job;
    showSummary(LoggingImportDialog::tr("Reading %1 ...").arg(QFileInfo(job->path).fileName()));
    // Both functions hold the shared job and not the dialog, so the job outlives a dialog that is
    // closed while its read is still ending.
    reading->start([job] { readFile(*job); }, [job] {
        return ReadingProgress::Progress{job->position.load(), job->size.load(),
                                         LoggingImportDialog::tr("Reading %p%")};
    });
}

// Takes over the result of the current job on the GUI thread. A stopped read leaves read empty and
// also drops a pending accept, so the dialog stays open with the reason in its summary.
void LoggingImportDialog::LoggingImportDialogPrivate::endRead()
{
    const QSharedPointer<LogListRead> job = current;
    if (!job)
        return;
    if (reading->wasStopped()) {
        showSummary(LoggingImportDialog::tr("Reading %1 was stopped: nothing was read.")
                        .arg(QFileInfo(job->path).fileName()));
        acceptWhenRead = false;
        return;
    }
    read = job->records;
    readIsFolder = job->isFolder;
    // The worker found a subtitle list in a .txt file that was to be read as a transcript. The
    // button follows, and readFormat with it; otherwise the next edit would compare the new button
    // with the old format and see a change where there is none.
    if (job->formatRead != job->format) {
        if (QAbstractButton *button = formats->button(job->formatRead))
            button->setChecked(true);
        readFormat = job->formatRead;
    }
    showSummary(job->summary);
    if (acceptWhenRead) {
        // Cleared before accept() is called, so the wish to accept is used up by this read and
        // does not carry over to a later one.
        acceptWhenRead = false;
        q->accept();
    }
}

// Runs on the worker thread and writes to the job only. An early return leaves the records empty
// and puts the reason in the summary, except after a stop, for which endRead() writes its own
// text.
void LoggingImportDialog::LoggingImportDialogPrivate::readFile(LogListRead &job)
{
    const QString &name = job.path;
    // Set before the first return, so that endRead() sees no change of format when the file was
    // never looked into.
    job.formatRead = job.format;
    if (name.isEmpty()) {
        job.summary = LoggingImportDialog::tr("No import file specified.");
        return;
    }
    const QFileInfo info(name);
    job.isFolder = info.isDir();
    if (!info.exists()) {
        job.summary = LoggingImportDialog::tr("The file %1 does not exist.").arg(name);
        return;
    }
    const QString suffix = info.suffix().toLower();
    static const QStringList documents{ "doc", "docx", "pdf", "rtf", "odf" };
    static const QStringList spreadsheets{ "ods", "xlsx", "xls" };
    if (documents.contains(suffix)) {
        job.summary = LoggingImportDialog::tr("The file %1 looks like a document.\n\nTry putting the document "
                                              "contents into a txt file and re-importing.")
                          .arg(name);
        return;
    }
    if (spreadsheets.contains(suffix)) {
        job.summary = LoggingImportDialog::tr("The file %1 looks like a spreadsheet.\n\nTry exporting the contents "
                                              "into a csv file and re-importing.")
                          .arg(name);
        return;
    }
    // Built before the read because two checks use it: the size on disk beforehand, and the bytes
    // actually reached afterwards.
    const QString tooLarge = LoggingImportDialog::tr("The file %1 is too large to import (more than %2 MB).")
                                 .arg(name)
                                 .arg(maximumFileSize / (1024 * 1024));
    // A folder, device or pipe is never read: a pipe would block, a device never end.
    if (!info.isFile()) {
        job.summary = LoggingImportDialog::tr("The file %1 is not a regular file.").arg(name);
        return;
    }
    if (info.size() > maximumFileSize) {
        job.summary = tooLarge;
        return;
    }
    Util::StoppableDevice<QFile> file(name);
    file.setReachedCounter(&job.position);
    // A file that grows while it is read is read no further than the limit.
    file.setReadLimit(maximumFileSize + 1);
    job.size = info.size();
    if (!file.open(QIODevice::ReadOnly)) {
        job.summary = LoggingImportDialog::tr("The file %1 could not be opened.").arg(name);
        return;
    }
    // peek() leaves the device at its start, where the reader expects it. An empty result can mean
    // an empty file or a failed read, and only the error state tells them apart.
    const QByteArray head = file.peek(1024);
    if (head.isEmpty()) {
        job.summary = file.error() == QFileDevice::NoError
                          ? LoggingImportDialog::tr("The file %1 was empty.").arg(name)
                          : LoggingImportDialog::tr("The file %1 could not be read.").arg(name);
        return;
    }
    // Only the first 1024 bytes are searched, in any letter case. A character cut off at the end
    // of that block does no harm, as the searched words are plain ASCII.
    if (job.mayBeSubtitles && QString::fromUtf8(head).toLower().contains(QLatin1String("begin subtitles")))
        job.formatRead = AssetIO::ImportExportAvidSubtitle;

    const int format = job.formatRead;
    const bool logsOnly = format == AssetIO::ImportExportXML || format == AssetIO::ImportExportCSV;
    QList<Kelm::LogEntryData> records;
    if (job.formats) {
        if (!logsOnly || job.kind == 0)
            records = job.formats->read(format, &file);
    } else {
        qWarning() << "LoggingImportDialog: no readers registered";
    }
    // What a stopped or failed read found is not what the file holds.
    if (Util::stopRequested())
        return;
    // The reader returns nothing but records, so a failure halfway through shows only in the state
    // of the device.
    if (file.error() != QFileDevice::NoError) {
        job.summary = LoggingImportDialog::tr("The file %1 could not be read.").arg(name);
        return;
    }
    // The read limit lies one byte above the maximum, which is what makes this test possible: a
    // file of exactly the maximum size passes, and one that grew past it during the read is
    // reported as too large.
    if (file.reached() > maximumFileSize) {
        job.summary = tooLarge;
        return;
    }
    job.records = records;
    QStringList warnings;
    if (!job.records.isEmpty())
        remapCustomValues(job, &warnings);

    QString text = LoggingImportDialog::tr("Summary of results for ") + name + QStringLiteral("\n\n");
    if (job.kind == 1)
        //: %n is the number of markers (0 or more)
        text += LoggingImportDialog::tr("Read %n marker(s)", nullptr, job.records.size());
    else
        //: %n is the number of log entries (0 or more)
        text += LoggingImportDialog::tr("Read %n log entries", nullptr, job.records.size());
    text += QStringLiteral("\n\n");
    if (!warnings.isEmpty()) {
        text += QStringLiteral("\n") + LoggingImportDialog::tr("Import warnings:\n");
        for (const QString &warning : qAsConst(warnings))
            text += warning + QStringLiteral("\n");
    }
    job.summary = text;
}

// Rekeys the custom values from the column names of the file to the database keys of the
// template's fields. With a field named Mood whose key is custom_3, for instance, the value under
// Mood moves to custom_3. Names have to match exactly, including case.
void LoggingImportDialog::LoggingImportDialogPrivate::remapCustomValues(LogListRead &job, QStringList *warnings)
{
    // One warning per unknown column, not one per record.
    QStringList unmapped;
    for (Kelm::LogEntryData &record : job.records) {
        QVariantMap mapped;
        const QVariantMap imported = record.custom();
        for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
            bool found = false;
            // The search goes on after a match, so when two fields share a name both receive the
            // value.
            for (const Kelm::CustomMetaDataFieldData &field : qAsConst(job.fields)) {
                if (field.name() == it.key()) {
                    mapped.insert(field.dbKey(), it.value());
                    found = true;
                }
            }
            if (!found && !unmapped.contains(it.key()))
                unmapped.append(it.key());
        }
        // Replaces the whole map, so values without a matching field are dropped from the record;
        // their names remain in the warnings.
        record.setCustom(mapped);
    }
    for (const QString &name : qAsConst(unmapped))
        warnings->append(
            LoggingImportDialog::tr("No import mapping for field '%1' to Kelm custom log entry meta data field.")
                .arg(name));
}

int LoggingImportDialog::LoggingImportDialogPrivate::currentFormat() const
{
    // checkedId() is -1 while no button is checked, as before the first init().
    const int id = formats->checkedId();
    return id >= 0 ? id : int(AssetIO::ImportExportXML);
}

void LoggingImportDialog::LoggingImportDialogPrivate::saveSettings()
{
    Settings *settings = Settings::instance();
    const QString group = settingsGroup();
    settings->setValue(Settings::Key(group + QStringLiteral("format")), currentFormat());
    // Whether the path names a folder was found by the read (no file is looked
    // at on this thread).
    const QFileInfo named(path->text().trimmed());
    // A folder is saved as itself, a file as the folder it lies in: /logs/day1.csv saves /logs.
    // What the read found counts only while the field still shows the path that was read; any
    // other path is treated as that of a file.
    settings->setValue(Settings::Key(group + QStringLiteral("folder")),
                       readIsFolder && readPath == path->text().trimmed() ? named.absoluteFilePath()
                                                                          : named.absolutePath());
    settings->setValue(Settings::Key(group + QStringLiteral("replace-existing")), replaceExisting->isChecked());
    settings->setValue(Settings::Key(group + QStringLiteral("absolute")), absolute->isChecked());
}

// The records depend on the reader, so another format means reading the file again from the start.
void LoggingImportDialog::LoggingImportDialogPrivate::onImportFormatChanged()
{
    startRead();
}

void LoggingImportDialog::LoggingImportDialogPrivate::onSelectImportPath()
{
    QString start = path->text().trimmed();
    if (start.isEmpty())
        start = desktopFolder();
    const QString chosen = QFileDialog::getOpenFileName(q, LoggingImportDialog::tr("Import"), start, QStringLiteral("*.*"));
    // A cancelled file dialog gives an empty name and leaves the path and the records as they are.
    if (!chosen.isEmpty())
        setImportPath(chosen);
}

void LoggingImportDialog::LoggingImportDialogPrivate::onImportPathEdited()
{
    if (path->text().trimmed() == readPath && currentFormat() == readFormat)
        return;
    // Starting a running timer restarts it, so the pause counts from the last keystroke: with a
    // delay of 400 ms, edits at 0 and 300 ms give one read at 700 ms.
    editDelay->start(g_editDelay);
}

LoggingImportDialog::LoggingImportDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new LoggingImportDialogPrivate(this))
{
    d->buildForm();
    adjustSize();
}

LoggingImportDialog::~LoggingImportDialog()
{
    // A read still going is stopped; its thread ends on its own.
    d->reading->cancel();
}

// The kind has to be stored before init(), which reads it to choose the buttons and the settings
// group.
void LoggingImportDialog::setImportKind(int kind)
{
    if (kind == 1)
        setWindowTitle(tr("Markers Import"));
    d->kind = kind;
    d->init();
}

// Call it after setImportKind(): until then all format buttons are enabled, and the suffix could
// select one that the kind does not offer.
void LoggingImportDialog::setFileName(const QString &path)
{
    d->setImportPath(path);
}

// Empty until accept() has gone through; records that were read but not accepted are not given
// out.
QList<Kelm::LogEntryData> LoggingImportDialog::entries() const
{
    return d->accepted;
}

// Blocks until the dialog is closed. On false, records and options are left untouched.
bool LoggingImportDialog::askForImport(int kind, const QString &filePath, QList<Kelm::LogEntryData> *records,
                                       quint16 *options)
{
    qDebug() << "Import";
    LoggingImportDialog dialog;
    dialog.setImportKind(kind);
    if (!filePath.isEmpty())
        dialog.setFileName(filePath);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *records = dialog.entries();
    *options = dialog.options();
    return true;
}

// Bit 0 stands for replacing existing entries and bit 8 for absolute timecodes: both checked give
// 257, absolute alone 256.
quint16 LoggingImportDialog::options() const
{
    return quint16((d->replaceExisting->isChecked() ? 1 : 0) | (d->absolute->isChecked() ? 1 << 8 : 0));
}

QString LoggingImportDialog::summary() const
{
    return d->summary->toPlainText();
}

int LoggingImportDialog::currentFormat() const
{
    return d->currentFormat();
}

void LoggingImportDialog::setEditDelayForTest(int milliseconds)
{
    g_editDelay = milliseconds;
}

void LoggingImportDialog::accept()
{
    // A path typed and not yet read is read now, so Import takes what the field
    // says; the dialog is accepted once the read is through.
    if (d->editDelay->isActive())
        d->setImportPath(d->path->text().trimmed());
    // Leaves the dialog open for now; endRead() calls accept() again when the read has ended, and
    // that second pass gets to the lines below.
    if (d->reading->isRunning()) {
        d->acceptWhenRead = true;
        return;
    }
    d->accepted = d->read;
    d->saveSettings();
    QDialog::accept();
}

void LoggingImportDialog::reject()
{
    // Cleared before the cancel, so that a read ending at this moment cannot accept a dialog the
    // user has dismissed.
    d->acceptWhenRead = false;
    d->reading->cancel();
    QDialog::reject();
}

bool LoggingImportDialog::isReading() const
{
    return d->reading->isRunning();
}
