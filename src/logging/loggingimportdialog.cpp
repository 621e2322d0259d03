#include "logging/loggingimportdialog.h"
#include "logging/loggingimportdialog_p.h"

#include "data/importexportformat.h"
#include "logging/logfileformats.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"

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
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int g_editDelay = 400;

// The formats a kind offers, in the order of the buttons.
struct FormatButton
{
    const char *name;
    const char *text;
    AssetIO::ImportExportFormat format;
    bool logEntries;
    bool markers;
};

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
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QDir::separator();
}

} // namespace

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
    QRadioButton **targets[] = { &xml, &csv, &transcript, &avidSubtitle, &avidMarkers, &ale };
    int i = 0;
    for (const FormatButton &entry : formatButtons) {
        auto *button = new QRadioButton(QCoreApplication::translate("LoggingImport", entry.text), q);
        button->setObjectName(QLatin1String(entry.name));
        buttons->addWidget(button, i / 2, i % 2);
        *targets[i] = button;
        ++i;
    }
    layout->addLayout(buttons);
    formats = new QButtonGroup(this);

    layout->addWidget(new QLabel(LoggingImportDialog::tr("Summary:"), q));
    summary = new QPlainTextEdit(q);
    summary->setObjectName(QStringLiteral("plainTextEdit"));
    summary->setReadOnly(true);
    summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary->setMinimumSize(400, 150);
    layout->addWidget(summary);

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
    box->button(QDialogButtonBox::Ok)->setText(LoggingImportDialog::tr("Import"));
    connect(box, &QDialogButtonBox::accepted, q, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, q, &QDialog::reject);
    layout->addWidget(box);

    // A read per pause in typing, not per keystroke.
    editDelay = new QTimer(this);
    editDelay->setSingleShot(true);
    connect(editDelay, &QTimer::timeout, this, [this] { setImportPath(path->text().trimmed()); });
}

QString LoggingImportDialog::LoggingImportDialogPrivate::settingsGroup() const
{
    return kind == 1 ? QStringLiteral("log-import/markers/") : QStringLiteral("log-import/logentries/");
}

void LoggingImportDialog::LoggingImportDialogPrivate::init()
{
    for (QAbstractButton *button : formats->buttons())
        formats->removeButton(button);
    QRadioButton *const buttons[] = { xml, csv, transcript, avidSubtitle, avidMarkers, ale };
    int i = 0;
    for (const FormatButton &entry : formatButtons) {
        const bool offered = kind == 1 ? entry.markers : entry.logEntries;
        buttons[i]->setVisible(offered);
        buttons[i]->setEnabled(offered);
        if (offered)
            formats->addButton(buttons[i], entry.format);
        ++i;
    }
    formats->setExclusive(true);

    Settings *settings = Settings::instance();
    const QString group = settingsGroup();
    int format = settings->value(Settings::Key(group + QStringLiteral("format")), int(AssetIO::ImportExportXML)).toInt();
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
        path->setText(clean.endsWith(QDir::separator()) ? clean : clean + QDir::separator());
    }

    connect(formats, &QButtonGroup::idClicked, this, &LoggingImportDialogPrivate::onImportFormatChanged,
            Qt::UniqueConnection);
    connect(choose, &QPushButton::clicked, this, &LoggingImportDialogPrivate::onSelectImportPath, Qt::UniqueConnection);
    connect(path, &QLineEdit::textEdited, this, &LoggingImportDialogPrivate::onImportPathEdited, Qt::UniqueConnection);
}

void LoggingImportDialog::LoggingImportDialogPrivate::setImportPath(const QString &newPath)
{
    editDelay->stop();
    if (path->text() != newPath)
        path->setText(newPath);
    const QString suffix = QFileInfo(newPath).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        csv->setChecked(true);
    } else if (suffix == QLatin1String("xml")) {
        xml->setChecked(true);
    } else if (suffix == QLatin1String("ale")) {
        if (ale->isEnabled())
            ale->setChecked(true);
    } else if (suffix == QLatin1String("txt") && transcript->isEnabled()) {
        transcript->setChecked(true);
        QFile file(newPath);
        if (QFileInfo(newPath).isFile() && file.open(QIODevice::ReadOnly)
            && QString::fromUtf8(file.read(1024)).toLower().contains(QLatin1String("begin subtitles")))
            avidSubtitle->setChecked(true);
    }
    showSummary(readFile());
}

void LoggingImportDialog::LoggingImportDialogPrivate::showSummary(const QString &text)
{
    summary->setPlainText(text);
}

QString LoggingImportDialog::LoggingImportDialogPrivate::readFile()
{
    read.clear();
    const QString name = path->text().trimmed();
    readPath = name;
    readFormat = currentFormat();
    if (name.isEmpty())
        return LoggingImportDialog::tr("No import file specified.");
    const QFileInfo info(name);
    if (!info.exists())
        return LoggingImportDialog::tr("The file %1 does not exist.").arg(name);
    const QString suffix = info.suffix().toLower();
    static const QStringList documents{ "doc", "docx", "pdf", "rtf", "odf" };
    static const QStringList spreadsheets{ "ods", "xlsx", "xls" };
    if (documents.contains(suffix))
        return LoggingImportDialog::tr("The file %1 looks like a document.\n\nTry putting the document contents into "
                                       "a txt file and re-importing.")
            .arg(name);
    if (spreadsheets.contains(suffix))
        return LoggingImportDialog::tr("The file %1 looks like a spreadsheet.\n\nTry exporting the contents into a "
                                       "csv file and re-importing.")
            .arg(name);
    // A folder, device or pipe is never read: a pipe would block, a device never end.
    if (!info.isFile())
        return LoggingImportDialog::tr("The file %1 is not a regular file.").arg(name);
    if (info.size() > maximumFileSize)
        return LoggingImportDialog::tr("The file %1 is too large to import (more than %2 MB).")
            .arg(name)
            .arg(maximumFileSize / (1024 * 1024));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return LoggingImportDialog::tr("The file %1 could not be opened.").arg(name);
    const QByteArray bytes = file.read(maximumFileSize + 1);
    if (bytes.isEmpty())
        return LoggingImportDialog::tr("The file %1 was empty.").arg(name);
    if (bytes.size() > maximumFileSize)
        return LoggingImportDialog::tr("The file %1 is too large to import (more than %2 MB).")
            .arg(name)
            .arg(maximumFileSize / (1024 * 1024));

    const int format = currentFormat();
    const bool logsOnly = format == AssetIO::ImportExportXML || format == AssetIO::ImportExportCSV;
    if (Logging::LogFileFormats *formats = Logging::LogFileFormats::instance()) {
        if (!logsOnly || kind == 0)
            read = formats->read(format, bytes);
    } else {
        qWarning() << "LoggingImportDialog: no readers registered";
    }
    QStringList warnings;
    if (!read.isEmpty())
        remapCustomValues(&warnings);

    QString text = LoggingImportDialog::tr("Summary of results for ") + name + QStringLiteral("\n\n");
    if (kind == 1)
        //: %n is the number of markers (0 or more)
        text += LoggingImportDialog::tr("Read %n marker(s)", nullptr, read.size());
    else
        //: %n is the number of log entries (0 or more)
        text += LoggingImportDialog::tr("Read %n log entries", nullptr, read.size());
    text += QStringLiteral("\n\n");
    if (!warnings.isEmpty()) {
        text += QStringLiteral("\n") + LoggingImportDialog::tr("Import warnings:\n");
        for (const QString &warning : qAsConst(warnings))
            text += warning + QStringLiteral("\n");
    }
    return text;
}

void LoggingImportDialog::LoggingImportDialogPrivate::remapCustomValues(QStringList *warnings)
{
    // Markers carry the template's marker fields, log entries its log fields.
    const QList<Kelm::CustomMetaDataFieldData> fields = CustomUI::instance()->currentTemplate().fieldsExtending(
        kind == 1 ? Kelm::CustomMetaDataField::Markers : Kelm::CustomMetaDataField::Logs);
    // One warning per unknown column, not one per record.
    QStringList unmapped;
    for (Kelm::LogEntryData &record : read) {
        QVariantMap mapped;
        const QVariantMap imported = record.custom();
        for (auto it = imported.cbegin(); it != imported.cend(); ++it) {
            bool found = false;
            for (const Kelm::CustomMetaDataFieldData &field : fields) {
                if (field.name() == it.key()) {
                    mapped.insert(field.dbKey(), it.value());
                    found = true;
                }
            }
            if (!found && !unmapped.contains(it.key()))
                unmapped.append(it.key());
        }
        record.setCustom(mapped);
    }
    for (const QString &name : qAsConst(unmapped))
        warnings->append(
            LoggingImportDialog::tr("No import mapping for field '%1' to Kelm custom log entry meta data field.")
                .arg(name));
}

int LoggingImportDialog::LoggingImportDialogPrivate::currentFormat() const
{
    const int id = formats->checkedId();
    return id >= 0 ? id : int(AssetIO::ImportExportXML);
}

void LoggingImportDialog::LoggingImportDialogPrivate::saveSettings()
{
    Settings *settings = Settings::instance();
    const QString group = settingsGroup();
    settings->setValue(Settings::Key(group + QStringLiteral("format")), currentFormat());
    const QFileInfo named(path->text().trimmed());
    settings->setValue(Settings::Key(group + QStringLiteral("folder")),
                       named.isDir() ? named.absoluteFilePath() : named.absolutePath());
    settings->setValue(Settings::Key(group + QStringLiteral("replace-existing")), replaceExisting->isChecked());
    settings->setValue(Settings::Key(group + QStringLiteral("absolute")), absolute->isChecked());
}

void LoggingImportDialog::LoggingImportDialogPrivate::onImportFormatChanged()
{
    showSummary(readFile());
}

void LoggingImportDialog::LoggingImportDialogPrivate::onSelectImportPath()
{
    QString start = path->text().trimmed();
    if (start.isEmpty())
        start = desktopFolder();
    const QString chosen = QFileDialog::getOpenFileName(q, LoggingImportDialog::tr("Import"), start, QStringLiteral("*.*"));
    if (!chosen.isEmpty())
        setImportPath(chosen);
}

void LoggingImportDialog::LoggingImportDialogPrivate::onImportPathEdited()
{
    if (path->text().trimmed() == readPath && currentFormat() == readFormat)
        return;
    editDelay->start(g_editDelay);
}

LoggingImportDialog::LoggingImportDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new LoggingImportDialogPrivate(this))
{
    d->buildForm();
    adjustSize();
}

LoggingImportDialog::~LoggingImportDialog() = default;

void LoggingImportDialog::setImportKind(int kind)
{
    if (kind == 1)
        setWindowTitle(tr("Markers Import"));
    d->kind = kind;
    d->init();
}

void LoggingImportDialog::setFileName(const QString &path)
{
    d->setImportPath(path);
}

QList<Kelm::LogEntryData> LoggingImportDialog::entries() const
{
    return d->accepted;
}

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
    // A path typed and not yet read is read now, so Import takes what the field says.
    if (d->editDelay->isActive())
        d->setImportPath(d->path->text().trimmed());
    d->accepted = d->read;
    d->saveSettings();
    QDialog::accept();
}
