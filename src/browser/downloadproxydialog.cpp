/*
 * Shows one table row per clip and fetches the ticked rows' proxies into a folder, one after
 * another. setEntries gathers the clips; init creates the network manager and transfer thread,
 * restores the saved options and builds the rows. The main button calls accept, which moves
 * between Idle, Downloading, Stopped and Done. startNextDownLoad advances currentIndex to the next
 * ticked row, and an item's finished signal calls it again until none is left. Row numbers tie the
 * table to the items list, so both have to be filled and emptied together.
 */
#include "browser/downloadproxydialog.h"
#include "browser/downloadproxydialog_p.h"

#include "browser/proxyitem.h"
#include "clients/json/kelmapi.h"
#include "data/asseteventdata.h"
#include "data/resourcelocation.h"
#include "data/userdata.h"
#include "util/filenames.h"
#include "util/logging.h"
#include "util/picturefetch.h"
#include "util/settings.h"
#include "widgets/itempainting.h"
#include "widgets/modelitemdelegate.h"
#include "widgets/fileexplorer.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const Settings::Key downloadGroup("downloadproxy");
const Settings::Key nameKey(downloadGroup, "name");
const Settings::Key folderKey(downloadGroup, "folder");
const Settings::Key movKey(downloadGroup, "mov");
const Settings::Key upperCaseKey(downloadGroup, "upercase");

// The worker gets its own copy of the event, built here on the calling thread, so it never touches
// the clip and does not need the window to stay open.
void postToMetadataService(const Kelm::ClipPtr &clip)
{
    Kelm::AssetEventData event(Kelm::AssetEventData::ProxyDownload, clip->assetId(), Kelm::UserData::current().username(),
                               clip->name(), QString(), QDateTime::currentDateTimeUtc());
    // Its answer changes nothing here: the window does not wait for it.
    QtConcurrent::run([event]() mutable { KelmAPI::client()->addAssetEvent(event); });
}

// Returns a reference to one static function, so what setEventPoster assigns through it applies to
// every dialog in the process, open ones included.
DownloadProxyDialog::EventPoster &eventPoster()
{
    static DownloadProxyDialog::EventPoster poster = postToMetadataService;
    return poster;
}

QString desktopFolder()
{
    return Util::startFolder();
}

} // namespace

// Builds the widgets and their layout. The two check boxes are live from here on, while the radio
// buttons, the folder button and clicks in the table are connected only in init.
DownloadProxyDialog::DownloadProxyDialogPrivate::DownloadProxyDialogPrivate(DownloadProxyDialog *dialog_)
    : QObject(dialog_)
    , dialog(dialog_)
{
    dialog->setObjectName(QStringLiteral("DownloadProxy"));
    dialog->setWindowTitle(DownloadProxyDialog::tr("Proxy Download"));
    // Wide enough that the State column, which takes what the name and size
    // leave, holds a failure's reason ("Failed (Connection refused)") whole.
    dialog->resize(760, 515);
    dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto layout = new QVBoxLayout(dialog);
    ui.label_3 = new QLabel(DownloadProxyDialog::tr("Name:"), dialog);
    ui.radioButton_fromClip = new QRadioButton(DownloadProxyDialog::tr("Use Clip Name"), dialog);
    ui.radioButton_Original = new QRadioButton(DownloadProxyDialog::tr("Use Original Name"), dialog);
    ui.checkBox_mov = new QCheckBox(DownloadProxyDialog::tr("Save with .mov extension"), dialog);
    ui.checkBox_mov->setToolTip(DownloadProxyDialog::tr(
        "Proxy relinking in Final Cut and Premiere requires proxy files to have the same extension as the hi-res"));
    ui.checkBox_upper = new QCheckBox(DownloadProxyDialog::tr("Save with uppercase extension"), dialog);
    ui.label_2 = new QLabel(DownloadProxyDialog::tr("Files:"), dialog);
    ui.tableView_files = new QTableView(dialog);
    ui.tableView_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.tableView_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.tableView_files->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.tableView_files->horizontalHeader()->setStretchLastSection(true);
    ui.label = new QLabel(DownloadProxyDialog::tr("Download to:"), dialog);
    ui.lineEdit_DownloadPath = new QLineEdit(dialog);
    ui.pushButton_DownloadPath = new QPushButton(DownloadProxyDialog::tr("Folder"), dialog);
    ui.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(DownloadProxyDialog::tr("Download"));
    ui.buttonBox->button(QDialogButtonBox::Cancel)->setText(DownloadProxyDialog::tr("Close"));
    const struct
    {
        QWidget *widget;
        const char *name;
    } named[] = {
        { ui.label_3, "label_3" },
        { ui.radioButton_fromClip, "radioButton_fromClip" },
        { ui.radioButton_Original, "radioButton_Original" },
        { ui.checkBox_mov, "checkBox_mov" },
        { ui.checkBox_upper, "checkBox_upper" },
        { ui.label_2, "label_2" },
        { ui.tableView_files, "tableView_files" },
        { ui.label, "label" },
        { ui.lineEdit_DownloadPath, "lineEdit_DownloadPath" },
        { ui.pushButton_DownloadPath, "pushButton_DownloadPath" },
        { ui.buttonBox, "buttonBox" },
    };
    for (const auto &item : named)
        item.widget->setObjectName(QLatin1String(item.name));
    for (QWidget *w : { static_cast<QWidget *>(ui.label_3), static_cast<QWidget *>(ui.radioButton_fromClip),
                        static_cast<QWidget *>(ui.radioButton_Original), static_cast<QWidget *>(ui.checkBox_mov),
                        static_cast<QWidget *>(ui.checkBox_upper), static_cast<QWidget *>(ui.label_2),
                        static_cast<QWidget *>(ui.tableView_files), static_cast<QWidget *>(ui.label) })
        layout->addWidget(w);
    auto pathRow = new QHBoxLayout;
    pathRow->addWidget(ui.lineEdit_DownloadPath);
    pathRow->addWidget(ui.pushButton_DownloadPath);
    layout->addLayout(pathRow);
    layout->addWidget(ui.buttonBox);

    auto delegate = new Kelm::ModelItemDelegate(ui.tableView_files);
    delegate->setProgressColumn(ProxyItem::StateColumn);
    ui.tableView_files->setItemDelegate(delegate);

    connect(ui.buttonBox, &QDialogButtonBox::accepted, dialog, &DownloadProxyDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, dialog, &DownloadProxyDialog::reject);
    connect(ui.tableView_files, &QWidget::customContextMenuRequested, this,
            &DownloadProxyDialogPrivate::onCustomContextMenuRequested);
    connect(ui.checkBox_mov, &QCheckBox::stateChanged, this, &DownloadProxyDialogPrivate::onUpdateDisplay);
    connect(ui.checkBox_upper, &QCheckBox::stateChanged, this, &DownloadProxyDialogPrivate::onUpdateDisplay);
}

DownloadProxyDialog::DownloadProxyDialogPrivate::~DownloadProxyDialogPrivate()
{
    // The items abort their replies (and drop partial files) before the manager goes.
    qDeleteAll(items);
    items.clear();
    delete manager;
    delete model;
    // quit only asks the event loop to end. The wait is needed because destroying a QThread that
    // still runs aborts the program.
    if (transferThread) {
        transferThread->quit();
        transferThread->wait();
        delete transferThread;
    }
}

QString DownloadProxyDialog::DownloadProxyDialogPrivate::extension() const
{
    const QString ext = ui.checkBox_mov->isChecked() ? QStringLiteral("mov") : QStringLiteral("mp4");
    return ui.checkBox_upper->isChecked() ? ext.toUpper() : ext;
}

QString DownloadProxyDialog::DownloadProxyDialogPrivate::folder() const
{
    return ui.lineEdit_DownloadPath->text().trimmed();
}

// An original name loses its folders and its last extension before the new one is added:
// "day1/a\take.v2.mp4" with "mov" becomes "take.v2.mp4", then "take.v2.mov". A clip name is not
// cut at its dots, so "Scene 1.2" gives "Scene 1.2.mov". Both then pass through
// Util::safeFileName.
QString DownloadProxyDialog::targetFileName(const QString &clipName, const QString &proxyName, bool useOriginalName,
                                            const QString &extension)
{
    QString name;
    if (useOriginalName) {
        // The server's name may carry folders: only its last part names the file.
        name = proxyName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        name = (dot >= 0 ? name.left(dot) : name) + QLatin1Char('.') + extension;
    } else {
        name = clipName + QLatin1Char('.') + extension;
    }
    name = Util::safeFileName(name);
    // An empty clip name leaves just the extension, such as ".mp4". The prefix makes that
    // "proxy.mp4", where a leading dot would hide the file on Unix systems.
    if (name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("proxy"));
    return name;
}

// Rebuilds all rows from entries. Each row with a proxy comes back ticked and Pending, so earlier
// unticking, progress and failure texts are lost. It deletes the items, so it must not run during
// a download.
void DownloadProxyDialog::DownloadProxyDialogPrivate::buildList()
{
    currentIndex = -1;
    // The items were given pointers to the model and its name cells, so they go before the model
    // does.
    qDeleteAll(items);
    items.clear();
    QStandardItemModel *old = model;
    model = new QStandardItemModel(0, 3);
    model->setHorizontalHeaderLabels(
        { DownloadProxyDialog::tr("Name"), DownloadProxyDialog::tr("Size"), DownloadProxyDialog::tr("State") });
    // The view moves to the new model before the old one is deleted, so it never points to a
    // destroyed model. setModel does not delete the old one itself.
    ui.tableView_files->setModel(model);
    delete old;
    const bool original = ui.radioButton_Original->isChecked();
    const QString ext = extension();
    for (const AssetEntry &entry : qAsConst(entries)) {
        const Kelm::ClipPtr clip = entry.clip();
        // An entry without a clip adds neither a row nor an item. Row n and items.at(n) therefore
        // stay the same clip, even where n differs from the index in entries. A clip without a
        // proxy still gets both, for the same reason.
        if (!clip)
            continue;
        const QString clipName = clip->displayName(0);
        const QString proxy = clip->proxyPath();
        auto nameItem = new QStandardItem(proxy.isEmpty() ? clipName
                                                          : DownloadProxyDialog::targetFileName(clipName, proxy, original, ext));
        auto sizeItem = new QStandardItem;
        auto stateItem = new QStandardItem;
        stateItem->setData(QString::number(ProxyItem::NotStarted), Qt::UserRole);
        model->appendRow({ nameItem, sizeItem, stateItem });
        const QString url = proxy.isEmpty() ? QString()
                                            : ProxyItem::serverUrl() + ResourceLocation::pathFor(ResourceLocation::Proxy, proxy);
        auto item = new ProxyItem(url, manager, transferThread, nameItem, model, clip, this);
        items.append(item);
        showThumbnail(item, entry);
        if (proxy.isEmpty()) {
            stateItem->setText(DownloadProxyDialog::tr("No Proxy"));
            nameItem->setCheckable(false);
        } else {
            nameItem->setCheckable(true);
            nameItem->setCheckState(Qt::Checked);
            // onItemClicked compares this text literally, so a changed or translated word here
            // would stop matching there.
            stateItem->setText(QStringLiteral("Pending"));
            item->requestSize();
        }
        connect(item, &ProxyItem::finished, this, &DownloadProxyDialogPrivate::startNextDownLoad);
    }
    ui.tableView_files->setColumnWidth(0, 300);
    ui.tableView_files->setColumnWidth(1, 80);
    ui.tableView_files->setColumnWidth(2, 100);
}

// Shows the picture the entry already holds or, if one is pending, fetches it and fills the cell
// when it arrives. With neither, or when the fetch gives a null image, the row stays without a
// picture.
void DownloadProxyDialog::DownloadProxyDialogPrivate::showThumbnail(ProxyItem *item, const AssetEntry &entry)
{
    const int flags = item->clip()->statusFlags();
    auto show = [item, flags](const QPixmap &thumbnail) {
        if (QStandardItem *name = item->model()->item(item->row(), 0)) {
            name->setData(ItemPainting::decoratedThumbnail(ItemPainting::fitToThumbnailSize(thumbnail), flags,
                                                           QColor(), false, false, 0),
                          Qt::DecorationRole);
        }
    };
    if (!entry.thumbnail().isNull()) {
        show(entry.thumbnail());
        return;
    }
    if (!entry.thumbnailPending())
        return;
    // The entry's row may never have been painted (a sequence's clips never are):
    // the picture its clip names comes from the service, off this thread. A row
    // rebuilt meanwhile takes its own.
    const AssetEntry::ThumbnailRequest request = entry.thumbnailRequest();
    Util::fetchPicture(item, [request] { return AssetEntry::fetchThumbnail(request); },
                       [show](const QImage &image) {
                           if (!image.isNull())
                               show(QPixmap::fromImage(image));
                       });
}

// Runs when a download starts or a finished dialog closes through the main button, so choices
// abandoned with Close are not kept. The name choice is stored as 1 for the original name and 0
// for the clip name; init reads anything but 1 as the clip name.
void DownloadProxyDialog::DownloadProxyDialogPrivate::saveOptions()
{
    Settings *settings = Settings::instance();
    settings->setValue(nameKey, ui.radioButton_Original->isChecked() ? 1 : 0);
    settings->setValue(folderKey, folder());
    settings->setValue(movKey, ui.checkBox_mov->isChecked());
    settings->setValue(upperCaseKey, ui.checkBox_upper->isChecked());
}

// Locks what would rebuild the list or change the target folder during a run. The main button
// stays usable because it then serves as Stop. The table stays enabled too: a tick changed on a
// row further down still counts, since the queue looks at it only on reaching that row.
void DownloadProxyDialog::DownloadProxyDialogPrivate::setControlsEnabled(bool enabled)
{
    ui.buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(enabled);
    for (QWidget *w : { static_cast<QWidget *>(ui.radioButton_fromClip), static_cast<QWidget *>(ui.radioButton_Original),
                        static_cast<QWidget *>(ui.checkBox_mov), static_cast<QWidget *>(ui.checkBox_upper),
                        static_cast<QWidget *>(ui.lineEdit_DownloadPath),
                        static_cast<QWidget *>(ui.pushButton_DownloadPath) })
        w->setEnabled(enabled);
}

// Brings the Close button back each time, because a run with failures hides it. Code that hides it
// must do so after this call.
void DownloadProxyDialog::DownloadProxyDialogPrivate::setDownloadButton(const QString &text)
{
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(text);
    ui.buttonBox->button(QDialogButtonBox::Cancel)->setVisible(true);
}

// The search begins one past currentIndex: with currentIndex 1, row 2 unticked and row 3 ticked,
// row 3 is next. When no ticked row follows, the run ends and the controls are unlocked.
void DownloadProxyDialog::DownloadProxyDialogPrivate::startNextDownLoad()
{
    if (state == Stopped)
        return;
    int next = -1;
    for (int i = currentIndex + 1; i < items.size(); ++i) {
        if (items.at(i)->isChecked()) {
            next = i;
            break;
        }
    }
    if (next < 0) {
        setControlsEnabled(true);
        // "Done" says that every proxy asked for is on disk; a row that failed
        // says why, and the button only closes.
        const bool allStored = std::all_of(items.cbegin(), items.cend(), [](const ProxyItem *item) {
            return !item->isChecked() || item->isStored();
        });
        if (allStored) {
            setDownloadButton(DownloadProxyDialog::tr("Done"));
        } else {
            setDownloadButton(DownloadProxyDialog::tr("Close"));
            ui.buttonBox->button(QDialogButtonBox::Cancel)->hide(); // one Close is enough
        }
        // Back at -1, a later run searches from the first row again. In Done the next press closes
        // the dialog, unless a click in the Name column or a changed option has made the state
        // Idle.
        currentIndex = -1;
        state = Done;
        return;
    }
    currentIndex = next;
    ProxyItem *item = items.at(next);
    const QString target = folder() + QDir::separator() + item->model()->item(item->row(), 0)->text();
    if (!item->openOutput(target, extension()))
        return; // the row says why; the queue waits for the user
    ui.tableView_files->scrollTo(model->index(item->row(), 0));
    item->startDownload();
    // Reported when the transfer starts, not when it succeeds. A row whose output could not be
    // opened has already returned above and reports nothing.
    eventPoster()(item->clip());
}

void DownloadProxyDialog::DownloadProxyDialogPrivate::onCustomContextMenuRequested(const QPoint &pt)
{
    const QModelIndexList rows = ui.tableView_files->selectionModel()
                                     ? ui.tableView_files->selectionModel()->selectedRows()
                                     : QModelIndexList();
    if (rows.size() != 1 || !selectedDownload().isFile())
        return;
    QMenu menu;
    menu.addAction(DownloadProxyDialog::tr("Explore to..."), this, &DownloadProxyDialogPrivate::onExploreToProxy);
    menu.addAction(DownloadProxyDialog::tr("Open..."), this, &DownloadProxyDialogPrivate::onOpenProxy);
    menu.exec(ui.tableView_files->viewport()->mapToGlobal(pt));
}

// Gives an empty QFileInfo unless exactly one row is selected; its isFile() is false, so callers
// need no separate test. items.value returns a null pointer for a row outside the list, where at()
// would assert.
QFileInfo DownloadProxyDialog::DownloadProxyDialogPrivate::selectedDownload() const
{
    const QModelIndexList rows = ui.tableView_files->selectionModel()->selectedRows();
    if (rows.size() != 1 || !items.value(rows.first().row()))
        return QFileInfo();
    return QFileInfo(items.value(rows.first().row())->outputPath());
}

// Explore and open act only on a file the download left on disk.
void DownloadProxyDialog::DownloadProxyDialogPrivate::onExploreToProxy()
{
    // Looked up and tested again, because the file may have been moved or deleted while the menu
    // was open.
    const QFileInfo file = selectedDownload();
    if (file.isFile() && !FileExplorer::showItem(file.absoluteFilePath()))
        qWarning() << "could not show" << file.absoluteFilePath();
}

void DownloadProxyDialog::DownloadProxyDialogPrivate::onOpenProxy()
{
    const QFileInfo file = selectedDownload();
    if (file.isFile() && !QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        qWarning() << "could not open" << file.absoluteFilePath();
}

// Keeps the State text in step with the tick in the Name column. Only an empty text and Pending
// are exchanged; a row that shows something else, such as No Proxy, keeps its text whatever the
// tick.
void DownloadProxyDialog::DownloadProxyDialogPrivate::onItemClicked(const QModelIndex &idx)
{
    if (!idx.isValid() || idx.column() != 0)
        return;
    QStandardItem *name = model->item(idx.row(), 0);
    QStandardItem *stateItem = model->item(idx.row(), ProxyItem::StateColumn);
    if (!name || !stateItem)
        return;
    if (name->checkState() == Qt::Checked && stateItem->text().isEmpty()) {
        stateItem->setText(QStringLiteral("Pending"));
        stateItem->setData(QString::number(ProxyItem::NotStarted), Qt::UserRole);
    } else if (name->checkState() != Qt::Checked && stateItem->text() == QLatin1String("Pending")) {
        stateItem->setText(QString());
    }
    // Outside a run, a click in this column makes the button start the queue again, also after
    // Done, where it would have closed the dialog. currentIndex is left alone, so a stopped run
    // still goes on from its row.
    if (state != Downloading) {
        setDownloadButton(DownloadProxyDialog::tr("Download"));
        state = Idle;
    }
}

// The file names depend on these options, so a change rebuilds the list. During a run that would
// delete the item being downloaded, hence the early return.
void DownloadProxyDialog::DownloadProxyDialogPrivate::onUpdateDisplay()
{
    if (state == Downloading)
        return;
    buildList();
    setDownloadButton(DownloadProxyDialog::tr("Download"));
    state = Idle;
}

// Cancelling the folder dialog returns an empty string, and the path then stays as it was. A
// chosen folder reaches the settings only when accept calls saveOptions.
void DownloadProxyDialog::DownloadProxyDialogPrivate::onSelectDownloadPath()
{
    const QString start = folder().isEmpty() ? desktopFolder() : folder();
    const QString chosen = QFileDialog::getExistingDirectory(
        dialog, DownloadProxyDialog::tr("Download Proxy"), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!chosen.isEmpty())
        ui.lineEdit_DownloadPath->setText(chosen);
}

DownloadProxyDialog::DownloadProxyDialog(QWidget *parent)
    : QDialog(parent)
    , d(new DownloadProxyDialogPrivate(this))
{
}

// The private object is also a child of the dialog. Deleting it here runs its destructor while the
// widgets still exist, and QObject takes it off the parent's list, so it is not deleted twice.
DownloadProxyDialog::~DownloadProxyDialog()
{
    delete d;
    d = nullptr;
}

// Flattens the selection to single clips in their order: a sequence is replaced by the clips of
// its parts, and each clip id is taken once. Clip 7 followed by a sequence of clips 9, 7 and 9
// gives 7 and 9. Entries with neither clip nor sequence are dropped. The table follows only when
// buildList next runs.
void DownloadProxyDialog::setEntries(const QList<AssetEntry> &entries)
{
    QList<AssetEntry> chosen;
    QSet<int> taken;
    for (const AssetEntry &entry : entries) {
        if (const Kelm::ClipPtr clip = entry.clip()) {
            if (!taken.contains(clip->id())) {
                taken.insert(clip->id());
                chosen.append(entry);
            }
        } else if (const Kelm::SequencePtr sequence = entry.sequence()) {
            for (const Kelm::SequenceEntry &part : sequence->entries()) {
                const Kelm::ClipPtr clip = part.clip();
                if (clip && !taken.contains(clip->id())) {
                    taken.insert(clip->id());
                    chosen.append(AssetEntry(clip));
                }
            }
        }
    }
    if (!(chosen == d->entries))
        d->entries = chosen;
}

QList<AssetEntry> DownloadProxyDialog::entries() const { return d->entries; }

void DownloadProxyDialog::init()
{
    // The manager and the thread must exist before buildList, which passes both to each ProxyItem.
    d->manager = new QNetworkAccessManager;
    if (!d->transferThread) {
        d->transferThread = new QThread;
        d->transferThread->setObjectName(QStringLiteral("proxy download"));
        d->transferThread->start();
    }
    Settings *settings = Settings::instance();
    {
        // setChecked emits stateChanged, which would call onUpdateDisplay and build the list from
        // half-restored options. The radio buttons need no blocker: they are connected through
        // clicked, which setChecked does not emit.
        const QSignalBlocker mov(d->ui.checkBox_mov);
        const QSignalBlocker upper(d->ui.checkBox_upper);
        if (settings->value(nameKey, 0).toInt() == 1)
            d->ui.radioButton_Original->setChecked(true);
        else
            d->ui.radioButton_fromClip->setChecked(true);
        const QString folder = settings->value(folderKey, QString()).toString();
        d->ui.lineEdit_DownloadPath->setText(folder.isEmpty() ? desktopFolder() : folder);
        d->ui.checkBox_mov->setChecked(settings->value(movKey, false).toBool());
        d->ui.checkBox_upper->setChecked(settings->value(upperCaseKey, false).toBool());
    }
    d->buildList();
    d->state = Idle;
    connect(d->ui.pushButton_DownloadPath, &QPushButton::clicked, d, &DownloadProxyDialogPrivate::onSelectDownloadPath);
    connect(d->ui.radioButton_fromClip, &QRadioButton::clicked, d, &DownloadProxyDialogPrivate::onUpdateDisplay);
    connect(d->ui.radioButton_Original, &QRadioButton::clicked, d, &DownloadProxyDialogPrivate::onUpdateDisplay);
    connect(d->ui.tableView_files, &QTableView::clicked, d, &DownloadProxyDialogPrivate::onItemClicked);
}

// An empty function restores the default. Stored as it is, it would throw std::bad_function_call
// at the next download.
void DownloadProxyDialog::setEventPoster(EventPoster poster)
{
    eventPoster() = poster ? std::move(poster) : EventPoster(postToMetadataService);
}

// One button serves as Download, Stop and Done, so the state decides what a press does.
// QDialog::accept is not called: the dialog closes through reject, so exec returns Rejected even
// after a complete run.
void DownloadProxyDialog::accept()
{
    switch (d->state) {
    case Idle:
    case Stopped:
        d->saveOptions();
        // Set before startNextDownLoad, which returns at once in state Stopped and so could not
        // resume a stopped run.
        d->state = Downloading;
        d->setControlsEnabled(false);
        d->setDownloadButton(tr("Stop"));
        d->startNextDownLoad();
        break;
    case Downloading:
        // Stopped is set before cancel, so a finished signal that arrives because of it cannot
        // move the queue to the next row.
        d->state = Stopped;
        if (d->currentIndex >= 0 && d->currentIndex < d->items.size())
            d->items.at(d->currentIndex)->cancel();
        d->setDownloadButton(tr("Download"));
        d->setControlsEnabled(true);
        // Stopping on row 2 leaves 1 here, and the next search begins at 2. Stopping on row 0
        // leaves -1, the same as a new list.
        d->currentIndex -= 1; // the next start resumes with the same row
        break;
    case Done:
        d->saveOptions();
        reject();
        break;
    }
}

DownloadProxyDialog::State DownloadProxyDialog::state() const { return d->state; }
// The list is a copy, but the items stay owned by the dialog. buildList deletes them, so a pointer
// must not be kept across a change of the naming options.
QList<ProxyItem *> DownloadProxyDialog::items() const { return d->items; }
QTableView *DownloadProxyDialog::table() const { return d->ui.tableView_files; }
QLineEdit *DownloadProxyDialog::folderEdit() const { return d->ui.lineEdit_DownloadPath; }
QPushButton *DownloadProxyDialog::downloadButton() const { return d->ui.buttonBox->button(QDialogButtonBox::Ok); }
QRadioButton *DownloadProxyDialog::originalNameButton() const { return d->ui.radioButton_Original; }
QCheckBox *DownloadProxyDialog::movCheckBox() const { return d->ui.checkBox_mov; }
QCheckBox *DownloadProxyDialog::upperCaseCheckBox() const { return d->ui.checkBox_upper; }
