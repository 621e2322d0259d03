/*
 * Lets the user choose a metadata file and a mapping, shows what an import would bring, and hands
 * out the importer behind that preview. startPreview gathers the input from the widgets into a
 * MetadataPreview, runPreview fills in the results on a worker thread, and endPreview moves them
 * into the dialog. A new path has its kind detected and the list of mappings rebuilt; choosing
 * another mapping reads the file again with that one. accept applies no import: it waits for a
 * reading under way, stores the settings and closes. The assets must be set before a preview
 * starts, since it takes them along at that moment.
 */
#include "assetio/metadataimportdialog.h"

#include "assetio/importprogress.h"
#include "assetio/metadataimportdefault.h"
#include "browser/assetentry.h"
#include "data/importexportformat.h"
#include "data/metadatamapping.h"
#include "util/filenames.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"
#include "widgets/readingprogress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The lambda runs during static initialisation, for the sake of constructing the keys; its result
// is not used. The names are those that importKey works with.
[[maybe_unused]] const bool importKeysRegistered = [] {
    for (const char *name : {"metadata-import", "folder", "format"})
        (void)Settings::Key(name);
    return true;
}();

Settings::Key importKey(const char *name)
{
    return Settings::Key(Settings::Key("metadata-import"), Settings::Key(name));
}

// The trailing separator marks the path as a folder, so QFileInfo::absolutePath gives this folder
// and not its parent.
QString desktopFolder()
{
    return Util::startFolder() + QDir::separator();
}

// builtIn is a parameter because the dialog sets it for its KELM XML mapping but not for its Avid
// AAF one.
Kelm::MetadataMapping builtInMapping(AssetIO::ImportExportFormat format, const QString &name, bool builtIn)
{
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(format);
    mapping.setName(name);
    mapping.setBuiltIn(builtIn);
    return mapping;
}

//! One preview on the worker thread: what it was asked, what it found and how
//! far it has come, shared with the dialog while it runs.
struct MetadataPreview
{
    QString path;
    //! Whether the file's kind is to be found first, and the mappings offered
    //! chosen by it (a new path); else the mapping is the chosen one.
    bool detect = false;
    // Filled when detect is set; otherwise mapping is filled and this stays empty.
    QList<Kelm::MetadataMapping> allMappings;
    Kelm::MetadataMapping mapping;
    QList<AssetEntry> assets;
    // Fetched before the worker starts, so that the worker need not ask CustomUI.
    QList<Kelm::CustomMetaDataFieldData> fields;

    // The results start here. The dialog takes them over in endPreview, once the reading has
    // finished; progress alone is looked at while the worker runs.
    QList<Kelm::MetadataMapping> offered;
    // Stays false when detection leaves no mapping to read the file with.
    bool haveMapping = false;
    QSharedPointer<AssetIO::MetaDataImport> importer;
    AssetIO::ImportProgress progress;
};

// Runs on the worker thread and touches nothing but the preview it is given, no widget and no
// member of the dialog.
void runPreview(MetadataPreview &preview)
{
    // Has to be a named local that lives until the end of the function, as it connects the reading
    // done below with preview.progress.
    const AssetIO::ImportProgress::Scope scope(&preview.progress);
    const Kelm::MetadataMapping *mapping = &preview.mapping;
    if (preview.detect) {
        // A kind of 0 means the file was not recognised, and then all mappings are offered. For a
        // file recognised as AAF those with AAF as base format remain, in their former order.
        const int kind = MetaDataImportDialog::detectFormat(preview.path);
        for (const Kelm::MetadataMapping &m : qAsConst(preview.allMappings)) {
            if (kind == 0 || m.baseFormat() == kind)
                preview.offered.append(m);
        }
        if (preview.offered.isEmpty())
            return;
        // Points into offered, which must not change from here on. endPreview selects row 0 of the
        // same list, so the box shows the mapping that was really used.
        mapping = &preview.offered.first();
    }
    preview.haveMapping = true;
    qDebug() << "MetadataImportDialog - mapping:" << *mapping;
    preview.importer = AssetIO::MetaDataImportDefault::create(preview.path, *mapping, preview.assets, preview.fields);
}

} // namespace

// A child of the dialog, so Qt deletes it along with the dialog. Having Q_OBJECT in a source file
// is what makes the moc include at the end necessary.
class MetaDataImportDialog::MetaDataImportDialogPrivate : public QObject
{
    Q_OBJECT

public:
    explicit MetaDataImportDialogPrivate(MetaDataImportDialog *dialog);

    const Kelm::MetadataMapping *chosenMapping() const;
    void fillFormats();
    void changePath(const QString &path);
    //! Takes a path still being typed now.
    void settlePath();
    //! Reads the file with the chosen mapping (or, with \a detect, with the
    //! first mapping of its kind) on the worker thread.
    void startPreview(bool detect);
    void endPreview();
    void setReading(bool reading);
    //! The bar's view of the preview's progress.
    ReadingProgress::Progress progressOf(const MetadataPreview &preview) const;

    MetaDataImportDialog *q;
    QLineEdit *path = nullptr;
    QComboBox *formats = nullptr;
    QPlainTextEdit *summary = nullptr;
    ReadingProgress *reading = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QTimer *editDelay = nullptr;
    // The preview started last. It is shared with the worker's function, so it stays alive for as
    // long as either side needs it.
    QSharedPointer<MetadataPreview> current;
    //! Accept was asked for while the file was being read: done once it is read.
    bool acceptWhenRead = false;
    // Complete after the constructor; each detection filters this list anew, so a narrow choice
    // for one file does not limit the next.
    QList<Kelm::MetadataMapping> allMappings;
    // Runs parallel to the rows of formats: row i stands for the mapping at index i. Change it
    // together with fillFormats.
    QList<Kelm::MetadataMapping> offeredMappings;
    QList<AssetEntry> assets;
    // Null from the start of a preview until its results are in, and also after a stopped one or
    // one without a mapping.
    QSharedPointer<AssetIO::MetaDataImport> importer;

public slots:
    void onImportFormatChanged();
    void onSelectImportPath();
    void onImportPathEdited(const QString &);
};

// Builds the widgets, then the list of mappings, and connects the signals last, so that filling
// the widgets starts no preview. Nothing is read until the user edits or picks a path or changes
// the mapping.
MetaDataImportDialog::MetaDataImportDialogPrivate::MetaDataImportDialogPrivate(MetaDataImportDialog *dialog)
    : QObject(dialog), q(dialog)
{
    q->resize(418, 465);
    auto *layout = new QVBoxLayout(q);
    auto *label = new QLabel(tr("Import from:"), q);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    path = new QLineEdit(q);
    path->setObjectName(QStringLiteral("lineEdit_ImportPath"));
    auto *folder = new QPushButton(tr("Folder"), q);
    folder->setObjectName(QStringLiteral("pushButton_ImportPath"));
    row->addWidget(path);
    row->addWidget(folder);
    layout->addLayout(row);
    label = new QLabel(tr("Import as:"), q);
    label->setObjectName(QStringLiteral("label_3"));
    layout->addWidget(label);
    formats = new QComboBox(q);
    formats->setObjectName(QStringLiteral("comboBox"));
    layout->addWidget(formats);
    label = new QLabel(tr("Summary:"), q);
    label->setObjectName(QStringLiteral("label_2"));
    layout->addWidget(label);
    summary = new QPlainTextEdit(q);
    summary->setObjectName(QStringLiteral("plainTextEdit"));
    summary->setMinimumSize(400, 150);
    summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary->setReadOnly(true);
    layout->addWidget(summary);
    // Shown while the file is read: how far, and a way to stop.
    reading = new ReadingProgress(q);
    layout->addWidget(reading);
    // Nothing of the import reads the replace option, so it is not offered:
    // a box that does nothing would tell the user entries were replaced.
    label = new QLabel(tr("Options:"), q);
    label->setObjectName(QStringLiteral("label_4"));
    label->hide();
    layout->addWidget(label);
    auto *replace = new QCheckBox(tr("Replace existing entries with matching timecode"), q);
    replace->setObjectName(QStringLiteral("checkBox_replaceExisting"));
    replace->hide();
    layout->addWidget(replace);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, q);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Import"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, q, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, q, &QDialog::reject);

    const QList<Kelm::MetadataMapping> stored = CustomUI::instance()->metadataMappings();
    auto hasFormat = [&stored](AssetIO::ImportExportFormat format) {
        return std::any_of(stored.cbegin(), stored.cend(),
                           [format](const Kelm::MetadataMapping &m) { return m.baseFormat() == format; });
    };
    // A mapping of the dialog's own is added only for a base format that no stored mapping has.
    // They go in front of the stored ones, so with neither format stored the box starts with KELM
    // XML and Avid AAF.
    if (!hasFormat(AssetIO::ImportExportKelmXML))
        allMappings.append(builtInMapping(AssetIO::ImportExportKelmXML, QStringLiteral("KELM XML"), true));
    if (!hasFormat(AssetIO::ImportExportAAF))
        allMappings.append(builtInMapping(AssetIO::ImportExportAAF, QStringLiteral("Avid AAF"), false));
    allMappings.append(stored);
    offeredMappings = allMappings;
    fillFormats();

    const QString folderSetting = Settings::instance()->value(importKey("folder")).toString();
    path->setText(folderSetting.isEmpty() ? desktopFolder() : folderSetting);

    connect(formats, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MetaDataImportDialogPrivate::onImportFormatChanged);
    connect(folder, &QPushButton::clicked, this, &MetaDataImportDialogPrivate::onSelectImportPath);
    // textEdited reports typing but not setText, so a path set by the program does not start the
    // delay.
    connect(path, &QLineEdit::textEdited, this, &MetaDataImportDialogPrivate::onImportPathEdited);
    // A preview reads the whole file for every selected asset: it runs once
    // the typing pauses or the path is confirmed, not on every keystroke.
    editDelay = new QTimer(this);
    editDelay->setObjectName(QStringLiteral("pathEditDelay"));
    editDelay->setSingleShot(true);
    editDelay->setInterval(500);
    connect(editDelay, &QTimer::timeout, this, &MetaDataImportDialogPrivate::settlePath);
    // Also emitted when the field merely loses focus. Without the check for a pending edit,
    // leaving the field would read the same file again.
    connect(path, &QLineEdit::editingFinished, this, [this] {
        if (editDelay->isActive())
            settlePath();
    });

    connect(reading, &ReadingProgress::finished, this, &MetaDataImportDialogPrivate::endPreview);
    connect(reading, &ReadingProgress::runningChanged, this, &MetaDataImportDialogPrivate::setReading);
}

// The pointer leads into offeredMappings and is valid until that list is replaced, which
// endPreview does after a detection. Null means that no row is selected.
const Kelm::MetadataMapping *MetaDataImportDialog::MetaDataImportDialogPrivate::chosenMapping() const
{
    const int index = formats->currentIndex();
    if (formats->count() == 0 || index < 0 || index >= offeredMappings.size())
        return nullptr;
    return &offeredMappings.at(index);
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::fillFormats()
{
    // Without the blocker, refilling the box would emit currentIndexChanged, and
    // onImportFormatChanged would read the file a second time.
    const QSignalBlocker blocker(formats);
    formats->clear();
    for (const Kelm::MetadataMapping &mapping : qAsConst(offeredMappings))
        formats->addItem(mapping.name());
    formats->setCurrentIndex(formats->count() > 0 ? 0 : -1);
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::onImportFormatChanged()
{
    if (!chosenMapping()) {
        reading->cancel();
        qWarning() << "MetadataImportDialog: No mapping!";
        summary->clear();
        // The importer of an earlier file or mapping is not this one's.
        importer.reset();
        return;
    }
    // The kind of the file is already settled, so the list of mappings stays and just the chosen
    // one is tried.
    startPreview(false);
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::startPreview(bool detect)
{
    // Each preview gets an object of its own, so a worker that is still finishing an earlier one
    // cannot write into the new results.
    auto preview = QSharedPointer<MetadataPreview>::create();
    preview->path = path->text().trimmed();
    preview->detect = detect;
    // Without detect a mapping must be selected, as the pointer is dereferenced unchecked;
    // onImportFormatChanged makes sure of that before it calls.
    if (detect)
        preview->allMappings = allMappings;
    else
        preview->mapping = *chosenMapping();
    preview->assets = assets;
    preview->fields = CustomUI::instance()->allFields();
    // Set before the reading starts, because setReading looks at current to decide whether the box
    // of mappings is locked.
    current = preview;
    // The importer of an earlier file or mapping is not this one's.
    importer.reset();
    summary->setPlainText(tr("Reading %1 ...").arg(QFileInfo(preview->path).fileName()));
    // The function for the worker captures the preview and not the dialog, so it can run to its
    // end after the dialog is gone.
    reading->start([preview] { runPreview(*preview); }, [this, preview] { return progressOf(*preview); });
}

// Takes over the results of the current preview. The order matters: list of mappings, importer and
// summary first, a postponed accept last, so that whoever reacts to it finds the importer in
// place.
void MetaDataImportDialog::MetaDataImportDialogPrivate::endPreview()
{
    const QSharedPointer<MetadataPreview> preview = current;
    if (!preview)
        return;
    // A stopped reading leaves the offered mappings as they were and importer null. A postponed
    // accept is dropped too, which keeps the dialog open.
    if (reading->wasStopped()) {
        summary->setPlainText(
            tr("Reading %1 was stopped: nothing was read.").arg(QFileInfo(preview->path).fileName()));
        acceptWhenRead = false;
        return;
    }
    if (preview->detect) {
        offeredMappings = preview->offered;
        fillFormats();
    }
    if (preview->haveMapping) {
        importer = preview->importer;
        summary->setPlainText(importer ? importer->report() : QString());
    } else {
        qWarning() << "MetadataImportDialog: No mapping!";
        summary->clear();
    }
    if (acceptWhenRead) {
        // Cleared before the call, so that the request is used up and does not carry over to a
        // later reading.
        acceptWhenRead = false;
        q->accept();
    }
}

// The box of mappings is locked during detection alone. While a file is read with a chosen mapping
// the user can switch to another one, which starts a new preview.
void MetaDataImportDialog::MetaDataImportDialogPrivate::setReading(bool running)
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!running);
    // The mappings offered for a new file come with its reading.
    formats->setEnabled(!(running && current && current->detect));
}

ReadingProgress::Progress
MetaDataImportDialog::MetaDataImportDialogPrivate::progressOf(const MetadataPreview &preview) const
{
    const AssetIO::ImportProgress &at = preview.progress;
    // The texts use the placeholders of QProgressBar: with 3 of 12 done, %p gives 25, %v gives 3
    // and %m gives 12. The last step leaves the switch and is served by the return below it.
    switch (at.step()) {
    case AssetIO::ImportProgress::ReadingFile:
        return {at.done(), at.total(), tr("Reading the file: %p%")};
    case AssetIO::ImportProgress::ParsingFile:
        return {at.done(), at.total(), tr("Parsing the file: %p%")};
    case AssetIO::ImportProgress::ReadingAssets:
        break;
    }
    return {at.done(), at.total(), tr("Matching assets: %v of %m")};
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::settlePath()
{
    changePath(path->text().trimmed());
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::changePath(const QString &newPath)
{
    // A delay still running would otherwise read the same file again when it ends.
    editDelay->stop();
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so it is spared
    // when trimming changed nothing.
    if (path->text() != newPath)
        path->setText(newPath);
    // The file's kind, the mappings offered for it and the preview with the
    // first of them come from the worker.
    startPreview(true);
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::onSelectImportPath()
{
    // This local text hides the member current, the running preview, within this method.
    const QString current = path->text().trimmed();
    const QString chosen = QFileDialog::getOpenFileName(nullptr, tr("Import"),
                                                        current.isEmpty() ? desktopFolder() : current,
                                                        QStringLiteral("*.*"));
    // An empty name means the file dialog was cancelled; the path and its preview then stay.
    if (!chosen.isEmpty())
        changePath(chosen);
}

void MetaDataImportDialog::MetaDataImportDialogPrivate::onImportPathEdited(const QString &)
{
    // Starting a running timer begins its 500 ms anew: with keys at 0, 300 and 600 ms the preview
    // starts at about 1100 ms.
    editDelay->start();
}

MetaDataImportDialog::MetaDataImportDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), d(new MetaDataImportDialogPrivate(this))
{
    // The private object has built the layout by now, so the size follows from its contents and
    // replaces the one set there.
    adjustSize();
    setWindowTitle(tr("Metadata Import"));
}

MetaDataImportDialog::~MetaDataImportDialog()
{
    // A preview still going is stopped; its thread ends on its own.
    d->reading->cancel();
}

// Takes effect with the next preview; one already running or finished keeps the assets it was
// started with.
void MetaDataImportDialog::setAssets(const QList<AssetEntry> &assets)
{
    d->assets = assets;
}

// Returns the importer, not a Kelm::MetadataMapping. It is null as long as no preview has been
// completed for the current path and mapping.
QSharedPointer<AssetIO::MetaDataImport> MetaDataImportDialog::mapping() const
{
    return d->importer;
}

// Gives the base format of a file, or 0 if it is no regular file, cannot be opened or matches no
// signature.
int MetaDataImportDialog::detectFormat(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return 0;
    // Decided by the suffix alone, without opening the file; the other kinds are recognised by
    // text near their beginning.
    if (info.suffix().toLower() == QLatin1String("aaf"))
        return AssetIO::ImportExportAAF;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A signature beyond the first 1024 bytes is not seen. The text is lowered before the search,
    // so signatures have to be written in lower case.
    const QString head = QString::fromUtf8(file.read(1024)).toLower();
    static const QList<QPair<QLatin1String, AssetIO::ImportExportFormat>> signatures{
        {QLatin1String("squarebox"), AssetIO::ImportExportCatDVXML},
        {QLatin1String("catdv"), AssetIO::ImportExportCatDVXML},
        {QLatin1String("xmeml"), AssetIO::ImportExportFCPXML},
        {QLatin1String("evs_metadata"), AssetIO::ImportExportEVSXML},
        {QLatin1String("all_instances"), AssetIO::ImportExportSportsCodeXML},
        {QLatin1String("<kelm"), AssetIO::ImportExportKelmXML},
    };
    // The first match wins, so the order of the list counts: a head with both catdv and xmeml is
    // taken as CatDV XML.
    for (const auto &signature : signatures) {
        if (head.contains(signature.first))
            return signature.second;
    }
    return 0;
}

void MetaDataImportDialog::accept()
{
    // The importer handed out is that of the path the field shows, also when
    // it was typed a moment ago: the dialog is accepted once it is read.
    if (d->editDelay->isActive())
        d->settlePath();
    // Covers a reading started by settlePath just above as well as an earlier one. endPreview
    // calls accept again when the results are in.
    if (d->reading->isRunning()) {
        d->acceptWhenRead = true;
        return;
    }
    Settings *settings = Settings::instance();
    const Kelm::MetadataMapping *mapping = d->chosenMapping();
    // An empty name is stored when no mapping is selected.
    settings->setValue(importKey("format"), mapping ? mapping->name() : QString());
    settings->setValue(importKey("folder"), QFileInfo(d->path->text().trimmed()).absolutePath());
    QDialog::accept();
}

void MetaDataImportDialog::reject()
{
    // Cleared before the cancel, so that a reading which ends meanwhile cannot accept a dialog
    // that is being rejected.
    d->acceptWhenRead = false;
    d->reading->cancel();
    QDialog::reject();
}

bool MetaDataImportDialog::isReading() const
{
    return d->reading->isRunning();
}

#include "metadataimportdialog.moc"
