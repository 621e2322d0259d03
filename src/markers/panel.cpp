/*
 * Shows a sequence's markers in a sortable table and carries out the edits, steps, imports and
 * exports asked of it. Calls on Panel go to PanelPrivate, which holds the table, a source model
 * and a sort model between the two. Indexes taken from the table belong to the sort model and have
 * to be mapped before the source model can use them, and mapped back before a row is selected.
 * Deleting by key and importing go through the undo stack, while the setters write to the model
 * directly. There is one shared panel, created on the first call of instance() after a host widget
 * has been set.
 */
#include "markers/panel.h"

#include "assets/sequence.h"
#include "logging/importfilter.h"
#include "logging/logfileformats.h"
#include "logging/loggingimportdialog.h"
#include "logging/loggingpanelactionhandler.h"
#include "markers/kelmcmdaddsequencemarker.h"
#include "markers/kelmcmdremovesequencemarker.h"
#include "markers/kelmcmdupdatesequencemarker.h"
#include "markers/markersmodel.h"
#include "markers/markersmodelitemdelegate.h"
#include "markers/markerssortmodel.h"
#include "media/timecodeperiod.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "widgets/splashscreen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace Markers {

namespace {

// Guarded pointer: it turns null when the host widget is destroyed, so instance() cannot build a
// panel on a dead widget.
QPointer<QWidget> g_host;
// Plain pointer that ~Panel resets, so after a deletion instance() may build a new panel.
Panel *g_panel = nullptr;

} // namespace

// The working half of Panel. It is a child of the panel and is destroyed with it, and as a QObject
// of its own it can receive the signals of the table, the models and the sequence.
class Panel::PanelPrivate : public QObject
{
    Q_OBJECT

public:
    PanelPrivate(Panel *panel, QWidget *host);
    ~PanelPrivate() override;

    // Not the opposite of isWritable(): with no sequence, or an invalid one, both are false.
    // Methods guarded by isReadOnly() then go on, and those guarded by isWritable() stop.
    bool isReadOnly() const { return sequence && sequence->isValid() && sequence->isReadOnly(); }
    bool isWritable() const { return sequence && sequence->isValid() && !sequence->isReadOnly(); }
    // Returns an index of the sort model, not of the source model. It is invalid when no row or
    // more than one row is selected, so callers treat a multiple selection like none.
    QModelIndex selectedIndex(int column) const;
    // Takes a row as the table shows it. A row outside the table, -1 included, leaves the
    // selection alone.
    void selectRow(int viewRow);
    // Goes from a marker's local id to its place in the table. The result should not be kept over
    // a change of the model, since sorting may move the row; the id stays the better handle.
    QModelIndex viewIndexForId(int id, int column) const
    {
        return sortModel->mapFromSource(model->indexForId(id, column));
    }
    MarkerListEntryList selectedEntries() const;
    // Selects the nearest marker later (1) or earlier (-1) in time than the selected one. The sign
    // is multiplied into the distances, so no other values are meant.
    void step(int direction);
    // An id of -1 stands for the selected marker.
    void setValue(int id, int column, const QVariant &value);

public slots:
    void onDeleteShortcutActivated();
    void onModelSelectionChanged();
    void onDoubleClicked(const QModelIndex &);
    void onSequenceValidChanged(bool b);
    void onTemplateChanged();
    void onCustomContextMenuRequested(const QPoint &pt);
    void onFilesDropped(const QList<QUrl> &urls);
    void onChangeRefused();
    void onImport();
    void doImport(const QString &filePath);
    void onExport();

public:
    void importMarkers(const QList<Kelm::LogEntryData> &records, quint16 options);

    Panel *q;
    QWidget *host;
    QVBoxLayout *layout = nullptr;
    QTableView *table = nullptr;
    // Neither model has a parent here; the destructor deletes both.
    MarkersModel *model;
    MarkersSortModel *sortModel;
    // The validity last acted on. It lets onSequenceValidChanged() ignore a signal that brings no
    // change, so setSequence() has to bring it up to date as well.
    bool sequenceValid = false;
    Kelm::SequencePtr sequence;
    // Set while importMarkers() pushes its commands. addEntry() then collects ids instead of
    // selecting each new row.
    bool importing = false;
    // Local ids of the markers added or replaced by the running import, selected together at its
    // end.
    QList<int> importedIds;
};

Panel::PanelPrivate::PanelPrivate(Panel *panel, QWidget *host)
    : QObject(panel), q(panel), host(host), model(new MarkersModel), sortModel(new MarkersSortModel)
{
    if (host->objectName().isEmpty())
        host->setObjectName(QStringLiteral("MarkersPanel"));
    host->resize(216, 408);
    layout = new QVBoxLayout(host);
    layout->setObjectName(QStringLiteral("vboxLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new QTableView(host);
    table->setObjectName(QStringLiteral("loggingTableView"));
    layout->addWidget(table);
    // The chain is source model, sort model, table. It has to stand before the header and
    // selection calls below, which work on what setModel() creates.
    sortModel->setSourceModel(model);
    table->setModel(sortModel);
    table->setItemDelegate(new MarkersModelItemDelegate(this));
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed);
    table->setSortingEnabled(true);
    table->sortByColumn(MarkersModel::TimeColumn, Qt::AscendingOrder);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // A mode for a single section needs that section to exist, so the model must already offer at
    // least three columns here.
    for (int section = 0; section < 3; ++section)
        table->horizontalHeader()->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setMinimumHeight(30);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The key works only while the table or one of its children has the focus, so Delete pressed
    // elsewhere in the window removes no markers.
    auto *shortcut = new QShortcut(QKeySequence::Delete, table);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &PanelPrivate::onDeleteShortcutActivated);
    connect(table, &QTableView::doubleClicked, this, &PanelPrivate::onDoubleClicked);
    // setModel() gives the view a new selection model, so this connection holds for the present
    // one only. Setting another model later would mean connecting again.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PanelPrivate::onModelSelectionChanged);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &PanelPrivate::onTemplateChanged);
    connect(table, &QTableView::customContextMenuRequested, this, &PanelPrivate::onCustomContextMenuRequested);
    // A queued connection stores its arguments by meta type, so the list type is registered under
    // the name the signal uses.
    qRegisterMetaType<QList<QUrl>>("QList<QUrl>");
    // Queued: the import dialog opens once the drop has ended, not inside it.
    connect(model, &MarkersModel::filesDropped, this, &PanelPrivate::onFilesDropped, Qt::QueuedConnection);
    connect(model, &MarkersModel::changeRefused, this, &PanelPrivate::onChangeRefused);
}

void Panel::PanelPrivate::onChangeRefused()
{
    // One notice for a run of refusals (a deletion of several markers).
    if (table->window()->findChild<QMessageBox *>(QStringLiteral("marker_change_refused")))
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, Panel::tr("Not changed"),
                                Panel::tr("The server refused a change to the markers: your rights do not allow "
                                          "it. The markers are shown as the server keeps them."),
                                QMessageBox::Ok, table->window());
    box->setObjectName(QStringLiteral("marker_change_refused"));
    // The object name is what the check above searches for. Closing deletes the box, so a refusal
    // that comes later finds none and gets a notice of its own. open() does not block, so further
    // refusals can arrive while the box is up and are covered by it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

Panel::PanelPrivate::~PanelPrivate()
{
    // The view lets go of the sort model first, then the sort model goes before the source model
    // it reads from. The table belongs to the host widget, so the host has to be alive when this
    // runs.
    table->setModel(nullptr);
    delete sortModel;
    delete model;
}

QModelIndex Panel::PanelPrivate::selectedIndex(int column) const
{
    const QModelIndexList rows = table->selectionModel()->selectedRows(0);
    if (rows.size() > 1) {
        qWarning() << "MarkersPanel - multiple selected rows";
        return QModelIndex();
    }
    // Only the row is taken from the selection; the column is the caller's, so the same selected
    // row can serve for reading column 0 or for editing the comment.
    return rows.isEmpty() ? QModelIndex() : sortModel->index(rows.first().row(), column);
}

void Panel::PanelPrivate::selectRow(int viewRow)
{
    const QModelIndex index = sortModel->index(viewRow, 0);
    if (!index.isValid())
        return;
    // Already current and selected: leaving it as it is avoids clearing and setting the same
    // selection, which would send markersSelected twice for nothing.
    if (table->currentIndex().row() == viewRow && table->selectionModel()->isRowSelected(viewRow, QModelIndex()))
        return;
    table->selectionModel()->clearSelection();
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

MarkerListEntryList Panel::PanelPrivate::selectedEntries() const
{
    // The entries come in the order the selection model reports its rows, which need not be the
    // order of time.
    MarkerListEntryList entries;
    for (const QModelIndex &row : table->selectionModel()->selectedRows(0)) {
        const QModelIndex source = sortModel->mapToSource(row);
        if (source.isValid())
            entries.append(model->entry(source));
    }
    return entries;
}

void Panel::PanelPrivate::onDeleteShortcutActivated()
{
    // Ids are gathered before the first command is pushed, because rows shift as markers go while
    // ids keep naming the same marker.
    QList<int> ids;
    for (const MarkerListEntry &entry : selectedEntries())
        ids.append(entry.id);
    if (ids.isEmpty())
        return;
    KelmUndoStack *stack = KelmUndoStack::instance();
    // Several removals are bundled so that one undo brings them all back; a single one needs no
    // bundle around it.
    const bool macro = ids.size() > 1;
    if (macro)
        stack->beginMacro(QCoreApplication::translate("Markers::Panel::PanelPrivate", "Remove Markers"));
    for (int id : qAsConst(ids))
        stack->push(new KelmCmdRemoveSequenceMarker(id));
    if (macro)
        stack->endMacro();
}

void Panel::PanelPrivate::onModelSelectionChanged()
{
    emit q->markersSelected(selectedEntries());
}

void Panel::PanelPrivate::onDoubleClicked(const QModelIndex &)
{
    const MarkerListEntryList entries = selectedEntries();
    if (!entries.isEmpty())
        emit q->markerActivated(entries.first());
}

void Panel::PanelPrivate::onSequenceValidChanged(bool b)
{
    if (b == sequenceValid)
        return;
    // The sequence itself is the same one as before. It is handed to both models again so that
    // they take it in under its new validity.
    sequenceValid = b;
    sortModel->setSequence(sequence);
    model->setSequence(sequence);
}

void Panel::PanelPrivate::onTemplateChanged()
{
    const QModelIndex selected = selectedIndex(0);
    const int row = selected.isValid() ? sortModel->mapToSource(selected).row() : -1;
    // Only the custom columns follow the template: a fresh read would give the
    // markers new local ids, out of reach of the undo steps made before, and
    // every marker record already holds all its custom values.
    model->refreshColumns();
    if (row >= 0)
        selectRow(qMax(0, row));
}

void Panel::PanelPrivate::onCustomContextMenuRequested(const QPoint &pt)
{
    QMenu menu(table);
    menu.addAction(QCoreApplication::translate("Markers::Panel::PanelPrivate", "Import..."), this,
                   &PanelPrivate::onImport)
        ->setObjectName(QStringLiteral("import"));
    menu.addAction(QCoreApplication::translate("Markers::Panel::PanelPrivate", "Export..."), this,
                   &PanelPrivate::onExport)
        ->setObjectName(QStringLiteral("export"));
    menu.exec(table->mapToGlobal(pt));
}

void Panel::PanelPrivate::onFilesDropped(const QList<QUrl> &urls)
{
    qDebug() << "files dropped:" << urls;
    // A drop counts only when it is exactly one local file and a sequence is set. Whether the
    // sequence may be written is checked later, in importMarkers().
    if (sequence && urls.size() == 1 && urls.first().isLocalFile())
        doImport(urls.first().toLocalFile());
}

void Panel::PanelPrivate::onImport()
{
    qDebug() << "Import";
    // The empty path means that no file was chosen beforehand, unlike after a drop.
    doImport(QString());
}

void Panel::PanelPrivate::doImport(const QString &filePath)
{
    QList<Kelm::LogEntryData> records;
    // The dialog fills in both the records and the options; nothing is imported when it returns
    // false.
    quint16 options = 0;
    if (LoggingImportDialog::askForImport(1, filePath, &records, &options))
        importMarkers(records, options);
}

void Panel::PanelPrivate::importMarkers(const QList<Kelm::LogEntryData> &records, quint16 options)
{
    qDebug() << "markers:" << records.size();
    if (!isWritable())
        return;
    // A copy of the markers present before the import, so the filter below compares with a fixed
    // list.
    const MarkerListEntryList existing = [this] {
        MarkerListEntryList entries;
        for (int row = 0; row < model->rowCount(); ++row)
            entries.append(model->entry(model->index(row, 0)));
        return entries;
    }();
    const QList<Kelm::LogEntryData> taken = Logging::filterImported(
        records, options, Media::TimecodePeriod(sequence->startTimecode(), sequence->endTimecode()),
        [&existing](const Kelm::LogEntryData &record) {
            // A match is decided by the in time alone; a different name, comment or colour does
            // not make a record new.
            for (const MarkerListEntry &present : existing) {
                if (present.time == record.inTime())
                    return true;
            }
            return false;
        });
    if (taken.isEmpty())
        return;
    // From here until the flag is cleared, addEntry() only notes the ids. The list is emptied
    // first, or the markers of the last import would be selected again.
    importing = true;
    importedIds.clear();
    KelmUndoStack *stack = KelmUndoStack::instance();
    const bool macro = taken.size() > 1;
    if (macro)
        stack->beginMacro(QCoreApplication::translate("Markers::Panel::PanelPrivate", "Import Markers"));
    for (const Kelm::LogEntryData &record : taken) {
        MarkerListEntry entry(record.inTime(), record.comment(), record.color());
        entry.name = record.name();
        entry.setCustomValues(record.custom());
        // A record without a usable colour gets the one a new marker would have.
        if (!entry.colour.isValid())
            entry.colour = MarkerList::newMarkerColour();
        if (Logging::replacesMatches(options)) {
            const MarkerListEntry present = model->entry(model->indexForTime(entry.time));
            // Both tests are needed: a negative id means that no marker was found, and the time is
            // compared again so that only an exact match is replaced.
            if (present.id >= 0 && present.time == entry.time) {
                // Replacing keeps the marker and its place on the server: a
                // second marker at one time would only double it.
                stack->push(new KelmCmdUpdateSequenceMarker(present.id, present.time, entry.colour, entry.comment));
                const QModelIndex at = model->indexForId(present.id, 0);
                // Custom values are matched by their database key, not by column position. A field
                // the record does not mention keeps the marker's present value: with fields A and
                // B and a record holding only B, A stays untouched.
                for (int column = MarkersModel::FirstCustomColumn; column < model->columnCount(); ++column) {
                    const CustomColumn field = model->customData(at.sibling(at.row(), column));
                    if (!field.dbKey.isEmpty() && entry.customValues().contains(field.dbKey))
                        model->setData(at.sibling(at.row(), column), entry.customValues().value(field.dbKey),
                                       Qt::EditRole);
                }
                // No marker is added on this path, so addEntry() does not note the id and it is
                // done here.
                importedIds.append(present.id);
                continue;
            }
        }
        stack->push(new KelmCmdAddSequenceMarker(entry));
    }
    if (macro)
        stack->endMacro();
    importing = false;
    table->selectionModel()->clearSelection();
    // View rows are looked up only now that the import is over, since each added marker may have
    // moved the others. The rows are gathered and selected in one call, so listeners are not told
    // once per marker.
    QItemSelection selection;
    for (int id : qAsConst(importedIds)) {
        const QModelIndex view = viewIndexForId(id, 0);
        if (view.isValid())
            selection.select(view, view);
    }
    table->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void Panel::PanelPrivate::onExport()
{
    qDebug() << "MarkersPanel::Export";
    // Only the selected markers are exported; with none selected nothing happens.
    const MarkerListEntryList entries = selectedEntries();
    if (entries.isEmpty())
        return;
    QList<Kelm::LogEntryData> records;
    for (const MarkerListEntry &entry : entries) {
        Kelm::LogEntryData record(entry.time, entry.comment, entry.colour);
        record.setName(entry.name);
        record.setCustom(entry.customValues());
        records.append(record);
    }
    Logging::LogFileFormats *formats = Logging::LogFileFormats::instance();
    if (!formats) {
        qWarning() << "MarkersPanel::Export: no export dialog registered";
        return;
    }
    // The suggested name is the sequence name with a suffix: a sequence called "Reel" gives
    // "Reel_markers", and without a sequence only the suffix remains.
    formats->exportEntries(records, (sequence ? sequence->sequenceName() : QString()) + QStringLiteral("_markers"),
                           nullptr);
}

void Panel::PanelPrivate::step(int direction)
{
    if (!sequence)
        return;
    // With several rows selected this is invalid too, so the step then behaves as if nothing were
    // selected.
    const QModelIndex selected = selectedIndex(0);
    const MarkerListEntry reference = selected.isValid() ? model->entry(sortModel->mapToSource(selected))
                                                         : MarkerListEntry();
    const Media::Timecode start = sequence->startTimecode();
    // Times are compared as durations from the sequence start, which turns them into plain numbers
    // that can be subtracted.
    const auto distance = [&start](const Media::Timecode &time) {
        return qint64(Media::TimecodePeriod(start, time).duration());
    };
    // Without a reference every marker is a candidate: the step starts before
    // the first marker going forwards and after the last going backwards.
    const qint64 from = reference.time.isValid() ? distance(reference.time)
                        : direction > 0            ? qint64(-1)
                                                   : qint64(std::numeric_limits<qint32>::max());
    // Every source row is looked at, so the search does not depend on how the table is sorted.
    int best = -1;
    qint64 bestDistance = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const MarkerListEntry candidate = model->entry(model->index(row, 0));
        if (candidate.id == reference.id)
            continue;
        // Positive means that the candidate lies in the wanted direction, and the smallest
        // positive value wins. From 100 with markers at 40, 130 and 200, going forwards gives -60,
        // 30 and 100, so 130 is taken; going backwards gives 60, -30 and -100, so 40 is taken.
        // Without a reference, going backwards subtracts from a very large number, so the last
        // marker comes out smallest.
        const qint64 d = (distance(candidate.time) - from) * direction;
        if (d > 0 && (best < 0 || d < bestDistance)) {
            best = row;
            bestDistance = d;
        }
    }
    // The row found is a source row and has to be mapped for the table. A marker the sort model
    // does not show maps to row -1, which selectRow() ignores.
    if (best >= 0)
        selectRow(sortModel->mapFromSource(model->index(best, 0)).row());
}

void Panel::PanelPrivate::setValue(int id, int column, const QVariant &value)
{
    if (!isWritable())
        return;
    // Both ways end in a source index. An unknown id, no selection or several selected rows give
    // an invalid one, and nothing is written.
    const QModelIndex index = id == -1 ? sortModel->mapToSource(selectedIndex(column)) : model->indexForId(id, column);
    if (!index.isValid())
        return;
    model->setData(index, value, Qt::EditRole);
    // The view row is worked out after the write, because a new time may have moved the marker in
    // the sorted table.
    selectRow(sortModel->mapFromSource(index).row());
}

Panel::Panel(QWidget *host) : d(nullptr)
{
    d = new PanelPrivate(this, host);
    // The comment key of the logging shortcuts edits a marker while no log table is shown.
    LoggingPanelActionHandler::setMarkerCommentEditor(this, "isVisible", "editCurrentComment");
}

Panel::~Panel()
{
    // Only the shared panel clears the pointer; another Panel built directly on a host leaves it
    // alone.
    if (g_panel == this)
        g_panel = nullptr;
}

// Has to be called before the first instance(). A panel that exists already stays on its old host.
void Panel::setParentWidget(QWidget *host)
{
    g_host = host;
}

MarkerList *Panel::instance()
{
    // Until a host is set this returns null, so early callers have to check the result.
    if (!g_panel && g_host) {
        g_panel = new Panel(g_host);
        if (SplashScreen *splash = SplashScreen::instance())
            splash->setMessage(QCoreApplication::translate("Markers::Panel", "Initializing Markers..."));
    }
    return g_panel;
}

// Unlike instance(), this never creates the panel; it returns null when there is none yet.
Panel *Panel::panel()
{
    return g_panel;
}

QTableView *Panel::tableView() const
{
    return d->table;
}

MarkersModel *Panel::model() const
{
    return d->model;
}

MarkersSortModel *Panel::sortModel() const
{
    return d->sortModel;
}

bool Panel::increaseFontSize()
{
    AbstractTextZoomInterface::increaseFontSize(d->table);
    return true;
}

bool Panel::decreaseFontSize()
{
    AbstractTextZoomInterface::decreaseFontSize(d->table);
    return true;
}

void Panel::setSequence(const Kelm::SequencePtr &sequence)
{
    // Setting the same sequence again does not reload the markers. A change of its validity is
    // handled by onSequenceValidChanged().
    if (sequence == d->sequence)
        return;
    // Cuts all connections from the old sequence to the private object; otherwise its validChanged
    // would go on reloading the models for the new one.
    if (d->sequence)
        disconnect(d->sequence.data(), nullptr, d, nullptr);
    d->sequence = sequence;
    // Recorded before the signal is connected, so that the first validChanged is compared with the
    // state the models were given.
    d->sequenceValid = sequence && sequence->isValid();
    d->sortModel->setSequence(sequence);
    if (sequence)
        connect(sequence.data(), &Kelm::Sequence::validChanged, d, &PanelPrivate::onSequenceValidChanged);
    d->model->setSequence(sequence);
}

// Returns the new marker's local id, or a negative number when the sequence cannot be written or
// the model turns the entry down.
int Panel::addEntry(const MarkerListEntry &entry, int id)
{
    if (!d->isWritable())
        return -1;
    const int added = d->model->addEntry(entry, id);
    if (added < 0)
        return added;
    d->table->setFocus();
    // importMarkers() selects all its markers together at the end, so the selection is left alone
    // here.
    if (d->importing) {
        d->importedIds.append(added);
        return added;
    }
    const QModelIndex at = d->model->indexForTime(entry.time);
    if (at.isValid()) {
        d->model->setData(at, QVariant::fromValue(entry.time), Qt::EditRole);
        d->selectRow(d->sortModel->mapFromSource(at).row());
    }
    return added;
}

bool Panel::removeEntry(int id)
{
    if (d->isReadOnly())
        return false;
    const QModelIndex view = d->viewIndexForId(id, 0);
    if (!view.isValid()) {
        qWarning() << "Markers::Panel::removeEntry: invalid id for entry:" << id;
        return false;
    }
    const bool removed = d->model->removeEntry(id);
    // The row number was taken before the removal, so it now names the marker that moved up.
    // Removing row 2 of 0 to 4 selects the former row 3; removing row 4 leaves no such row, and
    // selectRow() does nothing.
    d->selectRow(view.row());
    return removed;
}

int Panel::removeCurrentEntry()
{
    if (d->isReadOnly())
        return -1;
    const QModelIndex selected = d->selectedIndex(0);
    if (!selected.isValid())
        return -1;
    // The id is read first, since the entry can no longer be looked up after the removal. It is
    // returned so that the caller knows which marker went; -1 means none did.
    const int id = d->model->entry(d->sortModel->mapToSource(selected)).id;
    d->model->removeEntry(id);
    d->selectRow(selected.row());
    return id;
}

MarkerListEntryList Panel::selectedEntries()
{
    return d->selectedEntries();
}

void Panel::selectEntry(int id)
{
    // -1 is the way to ask for no selection, not an unknown id, so it gives no warning.
    if (id == -1) {
        d->table->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex view = d->viewIndexForId(id, 0);
    if (!view.isValid()) {
        qWarning() << "Markers::Panel::selectEntry: invalid index for entry:" << id;
        return;
    }
    d->selectRow(view.row());
}

// Takes the server's id of the marker, not the local id that the other methods use; the two are
// not interchangeable.
void Panel::selectEntryByDbId(int databaseId)
{
    const QModelIndex view = d->sortModel->mapFromSource(d->model->indexForDatabaseId(databaseId, 0));
    if (!view.isValid()) {
        qWarning() << "Markers::Panel::selectEntry: invalid db id for entry:" << databaseId;
        return;
    }
    d->selectRow(view.row());
}

void Panel::selectPreviousEntry()
{
    d->step(-1);
}

void Panel::selectNextEntry()
{
    d->step(1);
}

int Panel::count()
{
    // Counts the rows of the sort model, so it fits entryAt(), whose row is also one of the table
    // as shown.
    return d->sortModel->rowCount();
}

MarkerListEntry Panel::entryAt(int row)
{
    return d->model->entry(d->sortModel->mapToSource(d->sortModel->index(row, 0)));
}

MarkerListEntry Panel::entry(int id)
{
    return d->model->entry(d->model->indexForId(id, 0));
}

void Panel::setTime(const Media::Timecode &time, int id)
{
    d->setValue(id, MarkersModel::TimeColumn, QVariant::fromValue(time));
}

void Panel::setComment(const QString &comment, int id)
{
    d->setValue(id, MarkersModel::CommentColumn, comment);
}

void Panel::setColour(const QColor &colour, int id)
{
    d->setValue(id, MarkersModel::ColourColumn, colour);
}

void Panel::setTemplate(int templateId)
{
    // The id is not used: the custom columns are refreshed when KelmSignals announces a template
    // change.
    Q_UNUSED(templateId)
}

// The constructor passes this method and isVisible() to the logging shortcuts as text, so renaming
// either means changing the string there too.
void Panel::editCurrentComment()
{
    if (d->table->isHidden() || d->isReadOnly())
        return;
    // The table edits by sort model index, so this one is used without mapping. It is invalid
    // unless exactly one row is selected, and then no editor opens.
    const QModelIndex index = d->selectedIndex(MarkersModel::CommentColumn);
    if (!index.isValid())
        return;
    d->table->setFocus();
    d->table->setCurrentIndex(index);
    d->table->edit(index);
}

bool Panel::isVisible()
{
    return d->table->isVisible();
}

} // namespace Markers

#include "panel.moc"
