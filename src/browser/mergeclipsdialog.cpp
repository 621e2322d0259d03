/*
 * Runs the dialog that joins several clips into one capture. setEntries() takes the clips and
 * starts fetching their pictures, then init() or the Sort button calls rebuildList(), which orders
 * the clips, fills the table, looks for gaps and starts a count of what would be merged. accept()
 * does not close the dialog but starts createCapture(), whose finished merge closes it. Counts,
 * pictures and the merge run on workers with copies of their input, and their results are handled
 * back in the dialog's thread. countSerial tells a stale count from the current one, and the
 * merging flag blocks a second merge and closing.
 */
#include "browser/mergeclipsdialog.h"
#include "browser/mergeclipsdialog_p.h"

#include "database/capturemerge.h"
#include "database/sqllogging.h"
#include "media/timecodeperiod.h"
#include "preview/timecodeedit.h"
#include "util/logging.h"
#include "util/picturefetch.h"
#include "widgets/itempainting.h"

#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// One table of calls shared by all dialogs, built on first use. It is returned by reference so
// that setDatabase() can replace it; code that starts a worker takes a copy first, so a later
// replacement does not reach a running job.
MergeClipsDialog::Database &database()
{
    static MergeClipsDialog::Database db{
        [](int captureId) { return SQL::Logging::logEntryCount(captureId, 0); },
        [](int captureId) { return SQL::Markers::markerCount(captureId); },
        [](QList<Kelm::ClipData> clips) { return SQL::Capture::mergeClipsIntoCapture(std::move(clips)); },
        &AssetEntry::fetchThumbnail,
    };
    return db;
}

// Pads each part to two digits, so 1, 2, 3 and 4 become 01:02:03:04.
QString timecodeText(const Media::Timecode &tc)
{
    return QString::asprintf("%02d:%02d:%02d:%02d", tc.hours(), tc.minutes(), tc.seconds(), tc.frame());
}

QString timeText(const QDateTime &time)
{
    return QLocale::system().toString(time.toLocalTime(), QLocale::LongFormat);
}

// Holds the clip's id on the item in the name column, by which a late picture finds its row; gap
// rows carry none.
constexpr int ClipIdRole = Qt::UserRole + 1;

//! The clip's picture as the view shows it, or nothing while it has none.
QVariant clipPicture(const AssetEntry &entry)
{
    // An invalid QVariant leaves the row without a decoration. Past this point the entry must have
    // a clip, which setEntries() makes sure of.
    if (entry.thumbnail().isNull())
        return QVariant();
    return ItemPainting::decoratedThumbnail(ItemPainting::fitToThumbnailSize(entry.thumbnail()),
                                            entry.clip()->statusFlags(), QColor(), false, false, 0);
}

} // namespace

// Builds the form in code. The widgets are children of the dialog, so Qt deletes them with it and
// the pointers in ui own nothing.
MergeClipsDialog::MergeClipsDialogPrivate::MergeClipsDialogPrivate(MergeClipsDialog *dialog_)
    : QObject(dialog_)
    , dialog(dialog_)
{
    dialog->setObjectName(QStringLiteral("Dialog"));
    dialog->setWindowTitle(MergeClipsDialog::tr("Create Capture"));
    dialog->resize(766, 508);
    auto layout = new QVBoxLayout(dialog);
    auto row1 = new QHBoxLayout;
    ui.label = new QLabel(MergeClipsDialog::tr("Start Timecode:"), dialog);
    ui.startTimeEdit = new TimecodeEdit(dialog);
    ui.startTimeEdit->setObjectName(QStringLiteral("startTimeEdit"));
    ui.startTimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss:zzz"));
    ui.pushButton_update = new QPushButton(MergeClipsDialog::tr("Sort"), dialog);
    ui.pushButton_update->setObjectName(QStringLiteral("pushButton_update"));
    ui.pushButton_update->setToolTip(
        MergeClipsDialog::tr("Set Start Timecode and 'Sort' to order clips based on alternate Start Timecode"));
    row1->addWidget(ui.label);
    row1->addWidget(ui.startTimeEdit);
    row1->addWidget(ui.pushButton_update);
    row1->addStretch();
    layout->addLayout(row1);
    auto row2 = new QHBoxLayout;
    // Takes both pointers by reference, so the members of ui are filled while the label and its
    // field join the second row.
    auto pair = [&](QLabel *&label, QLineEdit *&edit, const QString &text, const char *name) {
        label = new QLabel(text, dialog);
        edit = new QLineEdit(dialog);
        edit->setObjectName(QLatin1String(name));
        row2->addWidget(label);
        row2->addWidget(edit);
    };
    pair(ui.label_3, ui.lineEdit_source, MergeClipsDialog::tr("Source:"), "lineEdit_source");
    pair(ui.label_4, ui.lineEdit_project, MergeClipsDialog::tr("Project:"), "lineEdit_project");
    pair(ui.label_5, ui.lineEdit_tape, MergeClipsDialog::tr("Tape:"), "lineEdit_tape");
    layout->addLayout(row2);
    ui.tableView = new QTableView(dialog);
    ui.tableView->setObjectName(QStringLiteral("tableView"));
    ui.tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.tableView->horizontalHeader()->setStretchLastSection(true);
    ui.tableView->verticalHeader()->hide();
    layout->addWidget(ui.tableView);
    ui.message = new QLabel(QStringLiteral("Error"), dialog);
    ui.message->setObjectName(QStringLiteral("message"));
    ui.message->setTextFormat(Qt::PlainText); // clip names and server texts are no markup
    layout->addWidget(ui.message);
    ui.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    ui.buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // Only the captions change: the buttons keep their standard roles, so Ok still emits
    // accepted() and Cancel rejected().
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(MergeClipsDialog::tr("Create Capture"));
    ui.buttonBox->button(QDialogButtonBox::Cancel)->setText(MergeClipsDialog::tr("Close"));
    layout->addWidget(ui.buttonBox);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, dialog, &MergeClipsDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, dialog, &MergeClipsDialog::reject);
    connect(ui.pushButton_update, &QPushButton::clicked, this, &MergeClipsDialogPrivate::onUpdateClipList);
}

MergeClipsDialog::MergeClipsDialogPrivate::~MergeClipsDialogPrivate()
{
    // The model has no parent, as setModel() does not take ownership, so it is deleted here.
    delete model;
}

void MergeClipsDialog::MergeClipsDialogPrivate::showMessage(const QString &text)
{
    ui.message->setText(text);
    // Set before the style sheet, because Qt evaluates property selectors when a sheet is applied
    // and not when a property changes. An empty text also clears the error look.
    ui.message->setProperty("error", !text.isEmpty());
    ui.message->setStyleSheet(QStringLiteral("foo")); // the application's rules see the new property
}

void MergeClipsDialog::MergeClipsDialogPrivate::onUpdateClipList()
{
    startTimecode = ui.startTimeEdit->timecode();
    rebuildList();
}

// Sorts the entries, fills the table anew and decides whether a capture can be made. A gap or an
// empty list gives a message and disables the create button; otherwise the counts are asked for.
void MergeClipsDialog::MergeClipsDialogPrivate::rebuildList()
{
    // The model is made once and later only emptied of rows, so column widths set by the user
    // survive a new sort.
    if (!model) {
        model = new QStandardItemModel(0, 5);
        model->setHorizontalHeaderLabels({ MergeClipsDialog::tr("Name"), MergeClipsDialog::tr("Start"),
                                           MergeClipsDialog::tr("End"), MergeClipsDialog::tr("Captured"),
                                           MergeClipsDialog::tr("Modified") });
        ui.tableView->setModel(model);
        ui.tableView->setColumnWidth(0, 300);
    }
    model->removeRows(0, model->rowCount());

    // A day from the start timecode, across midnight. Insertion sort: clips of
    // another rate are not ordered against the rest, which no sort algorithm
    // that needs a strict weak order could be given safely.
    const Media::TimecodePeriod day = entries.size() > 1 ? Media::TimecodePeriod(startTimecode, startTimecode - 1)
                                                         : Media::TimecodePeriod();
    // Each clip moves up while it lies before its neighbour in the day that begins at
    // startTimecode. With a start of 22:00, clips at 23:00, 01:00 and 22:00 end as 22:00, 23:00,
    // 01:00: the second stays, the third moves up twice.
    for (int i = 1; i < entries.size(); ++i) {
        for (int j = i; j > 0; --j) {
            const Media::Timecode a = entries.at(j).clip()->startTimecode();
            const Media::Timecode b = entries.at(j - 1).clip()->startTimecode();
            if (!day.compare(a, b))
                break;
            // The list itself is reordered, not just the table, so createCapture() hands the clips
            // over in the order shown.
            entries.swapItemsAt(j, j - 1);
        }
    }

    bool gap = false;
    Media::Timecode previousEnd;
    for (int i = 0; i < entries.size(); ++i) {
        const AssetEntry &entry = entries.at(i);
        const Kelm::ClipPtr clip = entry.clip();
        const Media::Timecode start = clip->startTimecode();
        const Media::Timecode end = clip->endTimecode();
        // The first clip has no predecessor, and previousEnd is not yet set for it. At 25 fps an
        // end of 10:00:04:24 followed by a start of 10:00:10:00 gives a gap row from 10:00:05:00
        // to 10:00:09:24.
        if (i > 0 && !Media::Timecode::isFollowedBy(previousEnd, start)) {
            gap = true;
            auto name = new QStandardItem(MergeClipsDialog::tr("Gap"));
            name->setData(QPixmap(QStringLiteral(":/icons/warning")), Qt::DecorationRole);
            QFont italic = name->font();
            italic.setItalic(true);
            name->setFont(italic);
            // Gap rows exist only in the table; the merge reads entries, so table rows and entries
            // must not be matched by index.
            model->appendRow({ name, new QStandardItem(timecodeText(previousEnd + 1)),
                               new QStandardItem(timecodeText(start - 1)), new QStandardItem, new QStandardItem });
        }
        auto name = new QStandardItem(clip->displayName(0));
        name->setData(clip->id(), ClipIdRole);
        name->setData(clipPicture(entry), Qt::DecorationRole);
        model->appendRow({ name, new QStandardItem(timecodeText(start)), new QStandardItem(timecodeText(end)),
                           new QStandardItem(timeText(entry.captured())), new QStandardItem(timeText(entry.modified())) });
        previousEnd = end;
    }

    QString text;
    if (gap)
        text = MergeClipsDialog::tr("Timecode gap between clips.");
    else if (entries.isEmpty())
        text = MergeClipsDialog::tr("No clips to create capture from.");
    if (!text.isEmpty())
        text += MergeClipsDialog::tr("Can't create Capture.");
    showMessage(text);
    ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty());
    // Raised before the early return, so that a count begun by an earlier rebuild cannot replace
    // the message set just now.
    const quint64 serial = ++countSerial;
    if (!text.isEmpty())
        return;
    QSet<int> captures;
    // Clips may share a capture, and the set has each counted once: clips of captures 7, 7 and 9
    // lead to counts for 7 and 9.
    for (const AssetEntry &entry : qAsConst(entries))
        captures.insert(entry.clip()->captureId());
    // The counts wait on the database: asked on a worker, shown when they come.
    const MergeClipsDialog::Database db = database();
    auto *watcher = new QFutureWatcher<QPair<int, int>>(this);
    // Connected before setFuture() so that a quick finish is not missed. The watcher is a child of
    // this object and goes with it, so the handler cannot run after the dialog's end.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        // If this count was number 3 and a new sort or a merge has made it 4, the answer is out of
        // date and is dropped.
        if (serial != countSerial)
            return;
        const QPair<int, int> counts = watcher->result();
        if (counts.first < 0) {
            // The merge moves whatever the captures hold; only the preview of it is missing.
            showMessage(MergeClipsDialog::tr("The log entries and markers to merge could not be counted."));
            return;
        }
        // Set on the label directly, as showMessage() would mark any text that is not empty as an
        // error.
        ui.message->setText(QStringLiteral("Merging %1 Log Entries and %2 Markers into new Capture.")
                                .arg(counts.first)
                                .arg(counts.second));
    });
    // The worker gets db and captures by value and never touches the dialog, which may be gone
    // before the queries end.
    watcher->setFuture(QtConcurrent::run([db, captures] {
        int logEntries = 0;
        int markers = 0;
        for (int capture : captures) {
            const int entriesOfCapture = db.logEntryCount(capture);
            const int markersOfCapture = db.markerCount(capture);
            // One failed count fails the whole sum; added up, counts of 4 and -1 would pass for 3.
            if (entriesOfCapture < 0 || markersOfCapture < 0)
                return qMakePair(-1, -1);
            logEntries += entriesOfCapture;
            markers += markersOfCapture;
        }
        return qMakePair(logEntries, markers);
    }));
}

// Starts one fetch for each entry whose picture is pending. The request is taken here, in the
// dialog's thread, so the worker needs no access to the entry.
void MergeClipsDialog::MergeClipsDialogPrivate::fetchPictures()
{
    const MergeClipsDialog::Database db = database();
    if (!db.thumbnail)
        return;
    for (const AssetEntry &entry : qAsConst(entries)) {
        if (!entry.thumbnailPending())
            continue;
        const int clipId = entry.clip()->id();
        const AssetEntry::ThumbnailRequest request = entry.thumbnailRequest();
        const auto fetch = db.thumbnail;
        // The picture comes from the metadata service: fetched on a worker, shown when it comes.
        Util::fetchPicture(this, [fetch, request] { return fetch(request); }, [this, clipId](const QImage &image) {
            // Searched by clip id, since a sort may have moved the entry or setEntries() replaced
            // the list in the meantime; with no match the picture is dropped.
            for (AssetEntry &taken : entries) {
                if (taken.clip()->id() != clipId)
                    continue;
                taken.setFetchedThumbnail(image);
                // Before the first rebuildList() there is no table; the picture now lies in the
                // entry and is drawn when the rows are made.
                if (!model)
                    return;
                for (int row = 0; row < model->rowCount(); ++row) {
                    QStandardItem *name = model->item(row, 0);
                    if (name && name->data(ClipIdRole).toInt() == clipId)
                        name->setData(clipPicture(taken), Qt::DecorationRole);
                }
                return;
            }
        });
    }
}

// The flag is what createCapture() and reject() go by; the disabled buttons show the same state to
// the user.
void MergeClipsDialog::MergeClipsDialogPrivate::setBusy(bool busy)
{
    merging = busy;
    ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!busy);
    ui.buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(!busy);
    ui.pushButton_update->setEnabled(!busy);
}

void MergeClipsDialog::MergeClipsDialogPrivate::createCapture()
{
    // accept() can also be called from code, past the disabled button, so the flag is checked here
    // as well.
    if (merging)
        return;
    QList<Kelm::ClipData> clips;
    for (const AssetEntry &entry : qAsConst(entries))
        clips.append(entry.clip()->clipData());
    if (clips.isEmpty())
        return;
    // A reference into the list, so the edited texts travel with the first clip of the sorted
    // order; the captures of the other clips are passed on unchanged. It has to be filled in
    // before the worker copies clips.
    Kelm::CaptureData &first = clips.first().capture();
    first.setSource(ui.lineEdit_source->text().trimmed());
    first.setProject(ui.lineEdit_project->text().trimmed());
    first.setTape(ui.lineEdit_tape->text().trimmed());
    // The merge is one database transaction: it runs on a worker while the
    // dialog waits, and the dialog closes once it is through. A count still on
    // its way would write over what the merge says.
    ++countSerial;
    setBusy(true);
    const MergeClipsDialog::Database db = database();
    auto *watcher = new QFutureWatcher<Kelm::CaptureData>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        setBusy(false);
        // An id of 0 or less means the merge failed; the dialog then stays open with its buttons
        // enabled again, so the user can retry.
        if (watcher->result().captureID() <= 0) {
            showMessage(MergeClipsDialog::tr("Failed to create new capture"));
            return;
        }
        // Calls the base class by name: the dialog's own accept() would lead back to
        // createCapture() and start another merge.
        dialog->QDialog::accept();
    });
    watcher->setFuture(QtConcurrent::run([db, clips] { return db.merge(clips); }));
}

MergeClipsDialog::MergeClipsDialog(QWidget *parent)
    : QDialog(parent)
    , d(new MergeClipsDialogPrivate(this))
{
}

MergeClipsDialog::~MergeClipsDialog()
{
    // Deleted here, while the widgets still exist; as a child it leaves the dialog's child list,
    // so Qt does not delete it a second time.
    delete d;
    d = nullptr;
}

// Replaces the clips and presets the fields from the first one kept. The table is not touched:
// init() has to follow to show the new list.
void MergeClipsDialog::setEntries(const QList<AssetEntry> &entries)
{
    d->entries.clear();
    d->startTimecode = Media::Timecode();
    QSet<int> taken;
    for (const AssetEntry &entry : entries) {
        const Kelm::ClipPtr clip = entry.clip();
        // The rest of the dialog uses clip() without a check and finds entries by clip id, so both
        // rules are enforced here. Ids 5, none, 5 and 8 leave 5 and 8.
        if (!clip || taken.contains(clip->id()))
            continue;
        taken.insert(clip->id());
        d->entries.append(entry);
    }
    QString source, project, tape;
    if (!d->entries.isEmpty()) {
        // The first clip as handed in, not the earliest; another start can be entered and applied
        // with the Sort button.
        const Kelm::ClipPtr first = d->entries.first().clip();
        d->startTimecode = first->startTimecode();
        const Kelm::CaptureData capture = first->captureData();
        source = capture.source();
        project = capture.project();
        tape = capture.tape();
    }
    d->ui.startTimeEdit->setTimecode(d->startTimecode);
    d->ui.lineEdit_source->setText(source);
    d->ui.lineEdit_project->setText(project);
    d->ui.lineEdit_tape->setText(tape);
    d->fetchPictures();
}

// After rebuildList() this is the sorted order, without the entries setEntries() left out.
QList<AssetEntry> MergeClipsDialog::entries() const { return d->entries; }

void MergeClipsDialog::init()
{
    d->rebuildList();
}

void MergeClipsDialog::setDatabase(const Database &db)
{
    database() = db;
}

void MergeClipsDialog::accept()
{
    // The base accept() is left out on purpose of the flow: the dialog closes only when the merge
    // reports success.
    d->createCapture();
}

void MergeClipsDialog::reject()
{
    // Escape and the window's close button also reach QDialog through reject(), so disabling the
    // Close button alone would not keep the dialog open.
    if (d->merging)
        return;
    QDialog::reject();
}

// The widgets returned from here on belong to the dialog and live no longer than it does.
QTableView *MergeClipsDialog::table() const { return d->ui.tableView; }
QLabel *MergeClipsDialog::message() const { return d->ui.message; }
QPushButton *MergeClipsDialog::createButton() const { return d->ui.buttonBox->button(QDialogButtonBox::Ok); }
TimecodeEdit *MergeClipsDialog::startTimeEdit() const { return d->ui.startTimeEdit; }
QLineEdit *MergeClipsDialog::sourceEdit() const { return d->ui.lineEdit_source; }
QLineEdit *MergeClipsDialog::projectEdit() const { return d->ui.lineEdit_project; }
QLineEdit *MergeClipsDialog::tapeEdit() const { return d->ui.lineEdit_tape; }
