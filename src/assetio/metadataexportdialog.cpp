/*
 * Lets the user choose format, options and target for an export, previews the result and writes it
 * on a worker. The dialog has two modes, log entries or assets, set by whichever setter was called
 * last; the mode decides the formats offered, the converters used and the settings branch
 * remembered. Callers hand over the records first and then call updateDefaultFileName(), which
 * builds the controls from them, before exec(). Preview and file both come from text(), where an
 * empty result means there is nothing to export. accept() closes the dialog once the worker has
 * reported success.
 */
#include "assetio/metadataexportdialog.h"

#include "assetio/assetcsv.h"
#include "assetio/assetxml.h"
#include "assetio/exportfile.h"
#include "assetio/logentryexport.h"
#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "data/customfielddata.h"
#include "data/importexportformat.h"
#include "util/backgroundwork.h"
#include "util/filenames.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Paired by index with optionBoxes(): entry 2, "export-csv-comments", belongs to csvComments. Both
// lists must keep the same order and length, or a box would load and save another one's setting.
const char *const optionKeys[] = {"export-custom-metadata", "export-markers", "export-csv-comments",
                                  "export-csv-framerates", "export-csv-bom"};

// Builds a Settings::Key for each name during static initialisation. The keys are thrown away at
// once, so it is what the constructor does with the name that counts; the variable exists just to
// run the loop.
[[maybe_unused]] const bool registered = [] {
    for (const char *name : optionKeys)
        (void)Settings::Key(name);
    for (const char *name : {"export", "format_as_string", "folder", "logentries", "assets"})
        (void)Settings::Key(name);
    return true;
}();

} // namespace

// Holds the dialog's widgets, records and mode. It is a QObject child of the dialog, and its slots
// follow the user's changes to format, options and path.
class MetaDataExportDialog::MetaDataExportDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit MetaDataExportDialogPrivate(MetaDataExportDialog *dialog);

    MetaDataExportDialog *q;
    QButtonGroup *group = nullptr;
    QMap<int, QRadioButton *> formatButtons;
    QPlainTextEdit *preview = nullptr;
    QCheckBox *customMetadata = nullptr;
    QCheckBox *markers = nullptr;
    QCheckBox *logEntries = nullptr;
    QCheckBox *csvComments = nullptr;
    QCheckBox *csvFrameRates = nullptr;
    QCheckBox *csvBom = nullptr;
    QLineEdit *path = nullptr;
    QPushButton *folderButton = nullptr;
    QLabel *errorLabel = nullptr;
    // When unset, fieldNames() asks CustomUI instead.
    std::function<QMap<QString, QString>(int)> fieldNameSource;
    // Takes the path and the bytes and returns an error text, empty on success. It is called on
    // the worker thread, so a replacement must not touch widgets.
    std::function<QString(const QString &, const QByteArray &)> fileWriter = AssetIO::writeExportFile;
    QDialogButtonBox *buttonBox = nullptr;
    //! Writes the file: the chosen folder may be a mount that stalls.
    Util::BackgroundWork *writing = nullptr;

    // True from the first setClips(), setImages() or setFiles() until setMarkers() is called. The
    // controls do not follow a change by themselves; buildControls() has to run again.
    bool assetMode = false;
    QList<Kelm::LogEntryData> entries;
    QList<AssetIO::ClipLogData> clips;
    QList<Kelm::ImageEssenceData> images;
    QList<Kelm::FileLocationData> files;
    // The file name without folder or suffix; options() also derives the export's name from it.
    QString baseName;

    QList<int> offeredFormats() const;
    int currentFormat() const;
    QString suffix() const { return AssetIO::importExportFormatSuffix(currentFormat()); }
    Settings::Key key(const char *name) const;
    QList<QCheckBox *> optionBoxes() const { return {customMetadata, markers, csvComments, csvFrameRates, csvBom}; }
    QString defaultPath() const;
    AssetIO::ExportOptions options() const;
    QByteArray text() const;
    void buildControls();
    void updateVisibility();
    void refreshPreview();
    QMap<QString, QString> fieldNames(int extends) const;
    void enterAssetMode()
    {
        assetMode = true;
        q->setWindowTitle(tr("Asset Export"));
    }

public slots:
    void onExportFormatChanged();
    void onExportOptionsChanged();
    void onSelectExportPath();
};

// Creates every widget once, for both modes. No format button is checked and the path stays empty
// until buildControls() runs, so currentFormat() has no real answer before then.
MetaDataExportDialog::MetaDataExportDialogPrivate::MetaDataExportDialogPrivate(MetaDataExportDialog *dialog)
    : QObject(dialog), q(dialog)
{
    auto *layout = new QVBoxLayout(q);
    auto *exportAs = new QLabel(tr("Export as:"), q);
    exportAs->setObjectName(QStringLiteral("label_3"));
    layout->addWidget(exportAs);
    const struct
    {
        const char *name;
        const char *text;
        int format;
    } buttons[] = {{"radioButton_HTML", QT_TR_NOOP("HTML"), AssetIO::ImportExportHTML},
                   {"radioButton_XML", QT_TR_NOOP("XML"), AssetIO::ImportExportXML},
                   {"radioButton_CSV", QT_TR_NOOP("CSV"), AssetIO::ImportExportCSV},
                   {"radioButton_Transcript", QT_TR_NOOP("Transcript"), AssetIO::ImportExportTranscript},
                   {"radioButton_avidSubtitle", QT_TR_NOOP("Avid Subtitle"), AssetIO::ImportExportAvidSubtitle},
                   {"radioButton_avidMarkers", QT_TR_NOOP("Avid Markers"), AssetIO::ImportExportAvidMarkers}};
    for (const auto &b : buttons) {
        auto *button = new QRadioButton(tr(b.text), q);
        button->setObjectName(QLatin1String(b.name));
        layout->addWidget(button);
        // Keyed by format, so that buildControls() can use the same number as the button's id in
        // the group.
        formatButtons.insert(b.format, button);
    }
    auto *previewLabel = new QLabel(tr("Preview:"), q);
    previewLabel->setObjectName(QStringLiteral("label_2"));
    layout->addWidget(previewLabel);
    preview = new QPlainTextEdit(q);
    preview->setObjectName(QStringLiteral("plainTextEdit"));
    preview->setMinimumSize(400, 150);
    preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview->setReadOnly(true);
    layout->addWidget(preview);

    auto *grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto box = [&](const char *name, const QString &text, int row, int column) {
        auto *check = new QCheckBox(text, q);
        check->setObjectName(QLatin1String(name));
        grid->addWidget(check, row, column);
        return check;
    };
    customMetadata = box("checkBox_custommetadata", tr("Include custom metadata"), 0, 0);
    markers = box("checkBox_markers", tr("Include markers"), 0, 1);
    logEntries = box("checkBox_logentries", tr("Include log entries"), 1, 0);
    csvComments = box("checkBox_csv_comments", tr("Include CSV comments"), 1, 1);
    csvFrameRates = box("checkBox_csv_framerates", tr("Include Frame Rate in Timecodes"), 2, 0);
    csvBom = box("checkBox_csv_bom", tr("Include CSV BOM"), 2, 1);
    layout->addLayout(grid);

    auto *exportTo = new QLabel(tr("Export to:"), q);
    exportTo->setObjectName(QStringLiteral("label"));
    layout->addWidget(exportTo);
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    path = new QLineEdit(q);
    path->setObjectName(QStringLiteral("lineEdit_ExportPath"));
    folderButton = new QPushButton(tr("Folder"), q);
    folderButton->setObjectName(QStringLiteral("pushButton_ExportPath"));
    row->addWidget(path);
    row->addWidget(folderButton);
    layout->addLayout(row);

    // Where a failed write or an empty export is said, next to the buttons.
    errorLabel = new QLabel(q);
    errorLabel->setObjectName(QStringLiteral("label_error"));
    errorLabel->setWordWrap(true);
    errorLabel->setStyleSheet(QStringLiteral("color: #e05050;"));
    errorLabel->hide();
    layout->addWidget(errorLabel);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, q);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Export"));
    connect(buttonBox, &QDialogButtonBox::accepted, q, &QDialog::accept);
    // Connected before reject() because Qt calls slots in connection order: a write under way is
    // told to cancel before the dialog closes. The pointer is null until the first export with
    // something to write.
    connect(buttonBox, &QDialogButtonBox::rejected, this, [this] {
        if (writing)
            writing->cancel();
    });
    connect(buttonBox, &QDialogButtonBox::rejected, q, &QDialog::reject);
    layout->addWidget(buttonBox);

    q->setWindowTitle(tr("Dialog"));
    q->resize(418, 483);
    q->adjustSize();
}

// Nests the name under the mode, as in export, assets, folder, so that asset exports and log-entry
// exports each remember their own folder, format and options.
Settings::Key MetaDataExportDialog::MetaDataExportDialogPrivate::key(const char *name) const
{
    return Settings::Key(Settings::Key(Settings::Key("export"), Settings::Key(assetMode ? "assets" : "logentries")),
                         Settings::Key(name));
}

// The first entry matters: buildControls() falls back to it when the remembered format is not
// offered in this mode, giving XML for assets and HTML for log entries.
QList<int> MetaDataExportDialog::MetaDataExportDialogPrivate::offeredFormats() const
{
    if (assetMode)
        return {AssetIO::ImportExportXML, AssetIO::ImportExportCSV};
    return {AssetIO::ImportExportHTML,        AssetIO::ImportExportXML,        AssetIO::ImportExportCSV,
            AssetIO::ImportExportAvidMarkers, AssetIO::ImportExportTranscript, AssetIO::ImportExportAvidSubtitle};
}

// Relies on buildControls() having checked a button; otherwise it warns and answers HTML.
int MetaDataExportDialog::MetaDataExportDialogPrivate::currentFormat() const
{
    for (int format : {AssetIO::ImportExportHTML, AssetIO::ImportExportXML, AssetIO::ImportExportCSV,
                       AssetIO::ImportExportTranscript, AssetIO::ImportExportAvidSubtitle,
                       AssetIO::ImportExportAvidMarkers}) {
        if (formatButtons.value(format)->isChecked())
            return format;
    }
    qWarning() << "unknown export option";
    return AssetIO::ImportExportHTML;
}

QString MetaDataExportDialog::MetaDataExportDialogPrivate::defaultPath() const
{
    return Util::startFolder() + QDir::separator() + baseName
           + QLatin1Char('.') + suffix();
}

QMap<QString, QString> MetaDataExportDialog::MetaDataExportDialogPrivate::fieldNames(int extends) const
{
    return fieldNameSource ? fieldNameSource(extends) : CustomUI::instance()->fieldNames(extends);
}

AssetIO::ExportOptions MetaDataExportDialog::MetaDataExportDialogPrivate::options() const
{
    AssetIO::ExportOptions options;
    // The name inside the export goes without the file name's ending: "Shot_markers" gives "Shot".
    options.name = baseName;
    options.name.remove(QStringLiteral("_logentries"));
    options.name.remove(QStringLiteral("_markers"));
    options.customMetadata = customMetadata->isChecked();
    // For other formats these three flags keep the defaults of ExportOptions, whatever the hidden
    // boxes say.
    if (currentFormat() == AssetIO::ImportExportCSV) {
        options.comments = csvComments->isChecked();
        options.frameRates = csvFrameRates->isChecked();
        options.byteOrderMark = csvBom->isChecked();
    }
    if (!assetMode) {
        options.logEntryFieldNames = fieldNames(Kelm::CustomMetaDataField::Logs);
    } else {
        // The "Include markers" box drives the log-entry flag. Its state is read even while the
        // box is hidden, as it is for CSV.
        options.logEntries = markers->isChecked();
        options.clipFieldNames = fieldNames(Kelm::CustomMetaDataField::Assets);
        options.logEntryFieldNames = fieldNames(Kelm::CustomMetaDataField::Logs);
        options.markerFieldNames = fieldNames(Kelm::CustomMetaDataField::Markers);
    }
    return options;
}

// Converts the records to the chosen format with the current options. Both the preview and
// accept() call it, so the file holds what the preview was made from, unless the records or
// options have changed since.
QByteArray MetaDataExportDialog::MetaDataExportDialogPrivate::text() const
{
    const AssetIO::ExportOptions o = options();
    const int format = currentFormat();
    if (assetMode) {
        // Without any record the XML converter is not called, so the empty result shows as
        // "Nothing to export" instead of a document with no assets in it.
        if (format == AssetIO::ImportExportXML)
            return clips.isEmpty() && images.isEmpty() && files.isEmpty() ? QByteArray()
                                                                            : AssetIO::assetsToXML(clips, images, files, o);
        if (format == AssetIO::ImportExportCSV)
            return AssetIO::clipsToCSV(clips, images, files, o);
        // Other formats are not offered for assets.
        return QByteArray();
    }
    switch (format) {
    case AssetIO::ImportExportHTML:
        return AssetIO::logEntriesToHtml(entries, o);
    case AssetIO::ImportExportXML:
        return AssetIO::logEntriesToXML(entries, o);
    case AssetIO::ImportExportCSV:
        return AssetIO::logEntriesToCSV(entries, o);
    case AssetIO::ImportExportAvidSubtitle:
        return AssetIO::logEntriesToAvidSubtitle(entries);
    case AssetIO::ImportExportTranscript:
        return AssetIO::logEntriesToTranscript(entries, o);
    case AssetIO::ImportExportAvidMarkers:
        return AssetIO::markerListToAvidMarkers(entries, o);
    default:
        return QByteArray();
    }
}

// Converts everything afresh on the GUI thread, so a long list costs its full conversion at each
// change of format or option.
void MetaDataExportDialog::MetaDataExportDialogPrivate::refreshPreview()
{
    const QByteArray bytes = text();
    preview->setPlainText(bytes.isEmpty() ? tr("Nothing to export") : QString::fromUtf8(bytes));
}

// Hiding a box does not change its check mark, so a choice made for CSV is still there after
// switching to XML and back.
void MetaDataExportDialog::MetaDataExportDialogPrivate::updateVisibility()
{
    const bool csv = currentFormat() == AssetIO::ImportExportCSV;
    csvComments->setVisible(csv);
    csvFrameRates->setVisible(csv);
    csvBom->setVisible(csv);
    markers->setVisible(assetMode && !clips.isEmpty() && !csv);
    customMetadata->setVisible(true);
}

// Fits the controls to the mode and records and restores the remembered choices. It can run more
// than once, so whatever it creates or connects must not pile up.
void MetaDataExportDialog::MetaDataExportDialogPrivate::buildControls()
{
    // The radio buttons outlive the group. Deleting the old group also drops its idClicked
    // connection, which is why the new connection below needs no uniqueness check.
    for (QAbstractButton *button : group ? group->buttons() : QList<QAbstractButton *>())
        group->removeButton(button);
    delete group;
    group = new QButtonGroup(this);
    const QList<int> offered = offeredFormats();
    for (auto it = formatButtons.constBegin(); it != formatButtons.constEnd(); ++it) {
        const bool shown = offered.contains(it.key());
        it.value()->setVisible(shown);
        // Grouping just the shown buttons keeps a hidden format out of the exclusive choice.
        if (shown)
            group->addButton(it.value(), it.key());
    }
    group->setExclusive(true);
    logEntries->hide();
    logEntries->setChecked(false);
    markers->setVisible(assetMode && !clips.isEmpty());
    Settings *settings = Settings::instance();
    const QList<QCheckBox *> boxes = optionBoxes();
    for (int i = 0; i < boxes.size(); ++i) {
        QCheckBox *check = boxes.at(i);
        // An option without a stored value starts switched on. setChecked() does not emit
        // clicked(), so restoring the boxes does not write the settings back.
        check->setChecked(settings->value(key(optionKeys[i]), true).toBool());
        // The boxes survive a rebuild; without the unique connection, a second run would make each
        // click refresh and save twice.
        connect(check, &QCheckBox::clicked, this, &MetaDataExportDialogPrivate::onExportOptionsChanged,
                Qt::UniqueConnection);
    }
    bool found = false;
    // The format is stored by its enum name, not its number. A name that is not recognised becomes
    // XML, and a recognised one that this mode lacks, such as HTML for assets, becomes the first
    // offered.
    int format = AssetIO::importExportFormatFromEnumName(
        settings->value(key("format_as_string"), QStringLiteral("ImportExportXML")).toString(), &found);
    if (!found)
        format = AssetIO::ImportExportXML;
    if (!offered.contains(format))
        format = offered.first();
    formatButtons.value(format)->setChecked(true);

    const QString folder = settings->value(key("folder")).toString();
    if (!folder.isEmpty()) {
        // The stored "folder" is the last target file. "/media/out/old.csv" gives "/media/out/"
        // here; that text has no suffix, so setFileName("clip7") completes it to
        // "/media/out/clip7.xml" when XML is chosen. The format button must therefore be checked
        // before this.
        path->setText(QFileInfo(folder).absolutePath() + QDir::separator());
        q->setFileName(baseName);
    } else {
        path->setText(defaultPath());
    }
    connect(group, &QButtonGroup::idClicked, this, &MetaDataExportDialogPrivate::onExportFormatChanged);
    connect(folderButton, &QPushButton::clicked, this, &MetaDataExportDialogPrivate::onSelectExportPath,
            Qt::UniqueConnection);
    updateVisibility();
}

// Brings boxes, preview and path in line with the new format. The choice itself is not saved here
// but after a successful export.
void MetaDataExportDialog::MetaDataExportDialogPrivate::onExportFormatChanged()
{
    updateVisibility();
    refreshPreview();
    const QString current = path->text().trimmed();
    // A path that ends in a folder has no base name and is left alone; a suffix there would turn
    // the folder into a file name.
    if (!QFileInfo(current).baseName().isEmpty())
        path->setText(AssetIO::pathWithSuffix(current, suffix()));
}

// Saves the options at the click, so they are remembered even when the dialog is cancelled.
// Restoring them in buildControls() does not come through here.
void MetaDataExportDialog::MetaDataExportDialogPrivate::onExportOptionsChanged()
{
    refreshPreview();
    Settings *settings = Settings::instance();
    const QList<QCheckBox *> boxes = optionBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        settings->setValue(key(optionKeys[i]), boxes.at(i)->isChecked());
}

// Fills in the path and writes nothing. The file dialog opens at the path typed so far, or at the
// default one when the field is blank.
void MetaDataExportDialog::MetaDataExportDialogPrivate::onSelectExportPath()
{
    const QString start = path->text().trimmed().isEmpty() ? defaultPath() : path->text().trimmed();
    const QString chosen =
        QFileDialog::getSaveFileName(nullptr, tr("Export"), start, QStringLiteral("*.%1").arg(suffix()));
    // Cancelling the file dialog gives an empty string, and the path typed before then stays.
    if (!chosen.isEmpty())
        path->setText(chosen);
}

MetaDataExportDialog::MetaDataExportDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new MetaDataExportDialogPrivate(this))
{
}

MetaDataExportDialog::~MetaDataExportDialog() = default;

// Switches to log-entry mode. Records set earlier for an asset export stay stored but are no
// longer exported.
void MetaDataExportDialog::setMarkers(const QList<Kelm::LogEntryData> &markers)
{
    d->entries = markers;
    d->assetMode = false;
    setWindowTitle(tr("Markers Export"));
}

// Enters asset mode even for an empty list, as setImages() and setFiles() do, so a caller may set
// all three in any order. The controls follow at the next updateDefaultFileName().
void MetaDataExportDialog::setClips(const QList<AssetIO::ClipLogData> &clips)
{
    d->clips = clips;
    d->enterAssetMode();
}

void MetaDataExportDialog::setImages(const QList<Kelm::ImageEssenceData> &images)
{
    d->images = images;
    d->enterAssetMode();
}

void MetaDataExportDialog::setFiles(const QList<Kelm::FileLocationData> &files)
{
    d->files = files;
    d->enterAssetMode();
}

void MetaDataExportDialog::setFileWriter(std::function<QString(const QString &, const QByteArray &)> writer)
{
    // An empty function brings back the default writer, so that accept() has something to call on
    // the worker.
    d->fileWriter = writer ? std::move(writer) : AssetIO::writeExportFile;
}

void MetaDataExportDialog::setFieldNameSource(std::function<QMap<QString, QString>(int)> source)
{
    d->fieldNameSource = std::move(source);
}

// Before the controls are built the path is empty, and the name is just kept for them. Later, a
// path that already ends in the current format's suffix is left untouched, while any other path
// keeps its folder and takes the new name and suffix.
void MetaDataExportDialog::setFileName(const QString &name)
{
    if (name.isEmpty())
        return;
    d->baseName = name;
    const QString current = d->path->text().trimmed();
    if (current.isEmpty())
        return;
    const QFileInfo info(current);
    if (!d->group || info.suffix() != d->suffix()) {
        d->path->setText(info.absolutePath() + QDir::separator() + name + QLatin1Char('.') + d->suffix());
    }
}

// The last step before exec(), after the mode and the records are set: it settles the name, then
// builds the controls and the preview from them.
void MetaDataExportDialog::updateDefaultFileName()
{
    if (d->baseName.isEmpty()) {
        QString name = tr("export");
        // A single record lends its own name; one clip with one image counts two and is called
        // "export", as is a marker list that was given no name.
        if (d->clips.size() + d->images.size() + d->files.size() == 1) {
            if (!d->clips.isEmpty())
                name = d->clips.first().clip.metadata().clipName();
            else if (!d->images.isEmpty())
                name = d->images.first().file().fileName();
            else
                name = d->files.first().fileName();
        }
        // Must come before buildControls(), which puts the base name into the path.
        setFileName(name);
    }
    d->buildControls();
    d->refreshPreview();
}

// Starts the export instead of closing. The dialog closes from the finished handler, and after a
// failure it stays open with the error shown, so that the user can change the path and try again.
void MetaDataExportDialog::accept()
{
    // A second request during a write is dropped, since the one worker object is still busy.
    if (d->writing && d->writing->isRunning())
        return;
    // Bytes, path and format are taken now; edits made while the write runs affect neither the
    // file nor the settings saved after it.
    const QByteArray bytes = d->text();
    const QString target = d->path->text().trimmed();
    const int format = d->currentFormat();
    // An empty export does not reach the worker or a replaced writer: the default writer's answer
    // for empty bytes is shown and the dialog stays open.
    if (bytes.isEmpty()) {
        d->errorLabel->setText(AssetIO::writeExportFile(target, bytes));
        d->errorLabel->show();
        return;
    }
    // The window goes on answering while the file is written; it closes, or
    // says why it could not write, once the write has returned.
    if (!d->writing)
        d->writing = new Util::BackgroundWork(d);
    // Shared by the worker, which fills it, and the handler, which reads it after the write.
    // Shared ownership keeps it alive after accept() returns, for as long as either of them needs
    // it.
    auto error = std::make_shared<QString>();
    // The worker object is reused between attempts. Without this, a retry after a failure would
    // also run the first attempt's handler, with its old error and target.
    disconnect(d->writing, &Util::BackgroundWork::finished, this, nullptr);
    connect(d->writing, &Util::BackgroundWork::finished, this, [this, error, target, format] {
        d->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
        if (!error->isEmpty()) {
            d->errorLabel->setText(*error);
            d->errorLabel->show();
            return;
        }
        d->errorLabel->hide();
        Settings *settings = Settings::instance();
        settings->setValue(d->key("format_as_string"), AssetIO::importExportFormatEnumName(format));
        // Stores the whole file path; buildControls() strips the file name when it reads it back.
        settings->setValue(d->key("folder"), target);
        // The base class call closes the dialog; this class's own accept() would begin another
        // export.
        QDialog::accept();
    });
    d->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    d->errorLabel->hide();
    // Captures copies and no dialog pointer, so the write does not touch the dialog from the
    // worker thread. A writer replaced meanwhile does not affect it either.
    d->writing->start([error, target, bytes, write = d->fileWriter] { *error = write(target, bytes); });
}

#include "metadataexportdialog.moc"
