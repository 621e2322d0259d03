/*
 * Shows log entries in a sortable table and carries selection, edits, import and export between
 * its callers, the model and the undo stack. Panel is the outward face, while PanelPrivate holds
 * the table, the two models, the delegate and the timers that fit names and rows. The target is
 * either one sequence or a list of them, and a single sequence is loaded once a preview is set
 * too. Rows count differently in the model and in the sorted view, so code maps between the two or
 * goes by entry id. Imports, logging at the current time and the Delete key run through undo
 * commands.
 */
#include "logging/panel.h"
#include "logging/panel_p.h"

#include "database/sqlcapture.h"
#include "logging/kelmcmdaddlog.h"
#include "logging/kelmcmdremovelog.h"
#include "logging/kelmcmdupdatelog.h"
#include "logging/importfilter.h"
#include "logging/logfileformats.h"
#include "logging/loggingimportdialog.h"
#include "logging/loggingmodel.h"
#include "logging/loggingmodelitemdelegate.h"
#include "logging/loggingsortmodel.h"
#include "player/previewinterface.h"
#include "util/offguithread.h"
#include "util/settings.h"
#include "widgets/kelmcmd.h"
#include "widgets/kelmsignals.h"
#include "widgets/kelmundostack.h"
#include "widgets/splashscreen.h"

#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

namespace Logging {

namespace {

// The header state is both read and written here; the other three settings are just read, two of
// them with a change handler connected in the constructor.
const Settings::Key headerStateKey("logging/header-state");
const Settings::Key highlightRowsKey("logging/highlight-rows");
const Settings::Key confirmKey("logging/confirm-in-out-change");
const Settings::Key aspectRatioKey("playback/display-aspect-ratio");

//! The table's header, which sizes a column to its title with room for the
//! sort arrow only where the arrow shows: Qt's own keeps that room beside
//! every title, some 30 px a column that a small screen's panels lack.
class TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // A header built by hand does not have clickable sections, unlike the one QTableView makes
        // for itself, and without them a click on a title would not sort.
        setSectionsClickable(true);
        setHighlightSections(true);
        // A column sized to its title grows and shrinks as the arrow moves.
        connect(this, &QHeaderView::sortIndicatorChanged, this, [this] { resizeSections(); });
    }
    //! The columns sized to their contents take the rows that came since:
    //! the header sizes them by itself only as its own sections change.
    void fitContents() { resizeSections(); }

protected:
    // Qt's size includes room for the arrow, as wide as the section is high plus the header
    // margin, whenever the indicator is shown at all. With a height of 24 and a margin of 4, a
    // column that is not sorted by comes out 28 px narrower.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        // With the indicator hidden Qt added no room, so taking it off then would cut into the
        // title.
        if (isSortIndicatorShown() && sortIndicatorSection() != logicalIndex) {
            QStyleOptionHeader option;
            initStyleOption(&option);
            size.rwidth() -= size.height() + style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
        }
        return size;
    }
};

// Wide enough that a sentence of comment reads as a line or two, not a
// column of single words.
constexpr int commentWidth = 260;

// Turns null when the widget is destroyed, so a panel made after that gets no dangling parent but
// builds a container of its own.
QPointer<QWidget> parentWidget;
// A plain pointer that does not clear itself: instance(), the container's destroyed handler and
// the destructor set it back to null.
Panel *theInstance = nullptr;
// While this is empty, preferStoredStart() asks the database through SQL::Capture::startTimecode.
Panel::CaptureStartSource captureStartSource;

} // namespace

// ---------------------------------------------------------------------------
// PanelPrivate

Panel::PanelPrivate::PanelPrivate(Panel *panel, QWidget *widget) : QObject(panel), q(panel), container(widget)
{
    // Without a widget from the caller the panel makes a parentless one; a given widget keeps its
    // own object name if it has one.
    if (!container)
        container = new QWidget;
    if (container->objectName().isEmpty())
        container->setObjectName(QStringLiteral("LoggingPanel"));
    container->resize(310, 408);
    QSizePolicy policy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    container->setSizePolicy(policy);
    container->setMinimumSize(310, 0);
    container->setBaseSize(310, 0);
    layout = new QVBoxLayout(container);
    layout->setObjectName(QStringLiteral("vboxLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new QTableView(container);
    table->setObjectName(QStringLiteral("loggingTableView"));
    // Has to be in place before the signals below are connected: they are tied to this header
    // object, and another one put in later would bring neither the resizing nor the saving with
    // it.
    table->setHorizontalHeader(new TitleHeader(table));
    layout->addWidget(table);
    loadStateLine = new QLabel(container);
    loadStateLine->setObjectName(QStringLiteral("loadState"));
    loadStateLine->setWordWrap(true);
    loadStateLine->setContentsMargins(4, 2, 4, 2);
    loadStateLine->hide();
    layout->addWidget(loadStateLine);

    sortModel = new LoggingSortModel(this);
    sortModel->setDynamicSortFilter(true);
    connect(sortModel, &QAbstractItemModel::layoutChanged, sortModel, &LoggingSortModel::resetSortIndices);
    model = new LoggingModel(this);
    // Copied before the header's signals are connected. From then on a resize, move or sort writes
    // this setting unless configuring is set, so the layout of the last run would be gone by the
    // time restoreHeaderState() wants it.
    headerState = Settings::instance()->value(headerStateKey).toByteArray();
    sortModel->setSourceModel(model);
    table->setModel(sortModel);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed);

    delegate = new LoggingModelItemDelegate(this);
    delegate->setAspectRatio(aspectRatio());
    delegate->setHighlightKeys(highlightKeys());
    table->setItemDelegate(delegate);

    QHeaderView *header = table->horizontalHeader();
    header->setSectionsMovable(true);
    table->setSortingEnabled(true);
    // Sorted before sortIndicatorChanged is connected to this class, so this first order neither
    // measures rows nor saves the header.
    table->sortByColumn(LoggingModel::ColorColumn, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    // Key events reach the table and resize events its viewport, so eventFilter() is installed on
    // both.
    table->installEventFilter(this);
    tableViewport = table->viewport();
    tableViewport->installEventFilter(this);

    connect(header, &QHeaderView::sectionResized, this, &PanelPrivate::onSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &PanelPrivate::onSectionMoved);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &PanelPrivate::onSortIndicatorChanged);
    // Connected by slot name, so renaming these two slots or changing their parameters breaks the
    // link at run time and not at build time.
    Settings::instance()->connectChanged(aspectRatioKey, this, SLOT(onAspectRatioChanged()));
    Settings::instance()->connectChanged(highlightRowsKey, this, SLOT(onHighlightsChanged()));

    deleteShortcut = new QShortcut(QKeySequence::Delete, table);
    // Delete works while the table or a child of it has the focus; elsewhere in the window the key
    // keeps its own meaning.
    deleteShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteShortcut, &QShortcut::activated, this, &PanelPrivate::onDeleteShortcutActivated);
    connect(model, &LoggingModel::deletionRefused, this, &PanelPrivate::onDeletionRefused);
    // A table still reading, or whose read failed, must not pass for the whole list.
    connect(model, &LoggingModel::loadStateChanged, this, [this] {
        // An empty text stands for nothing to report and hides the line again.
        const QString text = model->loadStateText();
        loadStateLine->setText(text);
        loadStateLine->setToolTip(text);
        loadStateLine->setVisible(!text.isEmpty());
    });

    connect(table, &QTableView::doubleClicked, this, &PanelPrivate::onDoubleClicked);
    // setModel() gives the table a new selection model, so this connection has to come after it,
    // and another setModel() would need it made again.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PanelPrivate::onTableSelectionChanged);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, q, &Panel::aboutToReset);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &PanelPrivate::onCustomContextMenuRequested);
    // The import dialog is modal: it opens after the drop has ended, not inside it.
    connect(model, &LoggingModel::filesDropped, this, &PanelPrivate::onFilesDropped, Qt::QueuedConnection);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &PanelPrivate::onTemplateChanged);

    // A name column sized by its rows pushed the comments out of a narrow
    // panel: it follows its names only as far as the comments stay in view.
    nameFit = new QTimer(this);
    // A zero-length single shot gathers a burst of changes: a hundred inserted rows restart the
    // timer a hundred times and lead to one fit when the event loop is reached.
    nameFit->setSingleShot(true);
    nameFit->setInterval(0);
    connect(nameFit, &QTimer::timeout, this, &PanelPrivate::fitNameColumn);
    const auto askNameFit = [this] { nameFit->start(); };
    connect(sortModel, &QAbstractItemModel::rowsInserted, nameFit, askNameFit);
    connect(sortModel, &QAbstractItemModel::modelReset, nameFit, askNameFit);
    // A change counts when its range of columns takes in the name column, even in the middle. An
    // edit of the comment alone starts no fit.
    connect(sortModel, &QAbstractItemModel::dataChanged, nameFit,
            [this](const QModelIndex &from, const QModelIndex &to) {
                if (from.column() <= LoggingModel::NameColumn && to.column() >= LoggingModel::NameColumn)
                    nameFit->start();
            });

    // Rows read in after the table was shown (a target's entries come from
    // the server later) are as high as their comments need in their column,
    // and their numbers whole (not an ellipsis in a column as wide as "No.").
    rowFit = new QTimer(this);
    // Gathers bursts of inserted rows in the same way as nameFit, which matters more here because
    // a pass measures the comment of every row.
    rowFit->setSingleShot(true);
    rowFit->setInterval(0);
    connect(rowFit, &QTimer::timeout, this, [this] {
        if (!container)
            return;
        // The columns come first and the rows after, as the heights follow from the column widths.
        // The cast yields null for a header of another kind, which is then left as it is.
        if (auto *header = dynamic_cast<TitleHeader *>(table->horizontalHeader()))
            header->fitContents();
        adjustRowHeights();
    });
    const auto askRowFit = [this] { rowFit->start(); };
    connect(sortModel, &QAbstractItemModel::rowsInserted, rowFit, askRowFit);
    connect(sortModel, &QAbstractItemModel::modelReset, rowFit, askRowFit);

    // Widths are set first because configureTable() derives the row heights from the thumbnail
    // column's width.
    resizeColumns();
    configureTable();
}

// An invalid setting is replaced by a fixed ratio before the delegate gets to see it.
Media::AspectRatio Panel::PanelPrivate::aspectRatio()
{
    const QVariant value = Settings::instance()->value(aspectRatioKey);
    const Media::AspectRatio ratio = value.value<Media::AspectRatio>();
    return ratio.isValid() ? ratio : Media::AspectRatio(2);
}

// Reads a comma separated list and keeps the whole numbers from 1 up. The text "3, x,0,,7" gives 3
// and 7: the empty part is skipped, "x" is no number and 0 is too small.
QList<int> Panel::PanelPrivate::highlightKeys()
{
    const QString text = Settings::instance()->value(highlightRowsKey).toString();
    qDebug() << "test:" << text;
    QList<int> keys;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int key = part.trimmed().toInt(&ok);
        if (ok && key >= 1)
            keys.append(key);
    }
    return keys;
}

// Answers true at once unless the setting is on, and it is off by default. Cancelling the box or
// closing it gives false, and the callers then leave the entries untouched. The box runs an event
// loop of its own, so other events may be handled before this returns.
bool Panel::confirmInOutChange()
{
    // Never from inside an undo or redo: a modal box there would run the event
    // loop in the middle of a command.
    if (KelmCmd::isInUndoRedo() || !Settings::instance()->value(confirmKey, false).toBool())
        return true;
    return QMessageBox::question(nullptr, Panel::tr("confirm adjusting in/out points"),
                                 Panel::tr("are you sure you want to modify the in or out point?"),
                                 QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

void Panel::PanelPrivate::configureTable()
{
    // Keeps saveHeaderState() from storing the states in between, since the changes below raise
    // the same signals as a user's drag.
    configuring = true;
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    table->setSortingEnabled(true);
    header->setSortIndicatorShown(true);
    // Pairs of logical column and resize mode. Logical numbers stay the same however the user
    // moves the columns about.
    const QList<QPair<int, QHeaderView::ResizeMode>> modes{
        { 0, QHeaderView::ResizeToContents }, { 4, QHeaderView::Interactive },      { 5, QHeaderView::Fixed },
        { 7, QHeaderView::Fixed },           { 6, QHeaderView::Fixed },           { 3, QHeaderView::ResizeToContents },
        { 8, QHeaderView::Interactive },     { 9, QHeaderView::ResizeToContents }
    };
    // The header has no section for a column the model lacks, and setting a mode for such a
    // section is not allowed in Qt, so the visual index is tested first.
    for (const auto &mode : modes) {
        if (header->visualIndex(mode.first) >= 0)
            header->setSectionResizeMode(mode.first, mode.second);
    }
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(true);
    delegate->setAspectRatio(aspectRatio());
    // Called by hand because no resize took place: it brings the row heights in line with the
    // present thumbnail width. The old size of -1 is not used.
    onSectionResized(LoggingModel::ThumbColumn, -1, table->columnWidth(LoggingModel::ThumbColumn));
    configuring = false;
}

// The full width of a time column, 10 px more than leastTimecodeWidth(). A text of 70 px gives 92
// here and 82 there. Both follow the table's font and need asking again after it changes.
int Panel::PanelPrivate::timecodeWidth() const
{
    return table->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 22;
}

int Panel::PanelPrivate::leastTimecodeWidth() const
{
    // The timecode whole, beside the cell's margins and grid line.
    return table->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 12;
}

// A hidden section reports a width of 0, which would be raised to the least width and remembered
// for the day the column is shown. The full width is returned for it instead.
int Panel::PanelPrivate::keptTimecodeWidth(int column) const
{
    // A width the window chose between the least and the full one stays: set
    // back to the full width at every other column's resize, the times would
    // push the comments out of a panel sized for them.
    if (table->horizontalHeader()->isSectionHidden(column))
        return timecodeWidth();
    // With 82 as the least and 92 as the full width, 85 stays, 60 becomes 82 and 120 becomes 92.
    return qBound(leastTimecodeWidth(), table->columnWidth(column), timecodeWidth());
}

// Gives a column its starting width, also used when a restored header shows a column that has no
// width. Columns the header does not have are passed over.
void Panel::PanelPrivate::resizeColumn(int column)
{
    if (table->horizontalHeader()->visualIndex(column) < 0)
        return;
    switch (column) {
    case 0:
        table->setColumnWidth(column, 30);
        break;
    case 2:
        table->setColumnWidth(column, 65);
        break;
    // These three hold times, so their width comes from the font and not from a fixed number.
    case 5:
    case 6:
    case 7:
        table->setColumnWidth(column, timecodeWidth());
        break;
    case 9:
        table->setColumnWidth(column, 45);
        break;
    case 8:
        table->setColumnWidth(column, commentWidth);
        break;
    default:
        table->setColumnWidth(column, 100);
    }
}

void Panel::PanelPrivate::resizeColumns()
{
    // Columns left out of this list keep the header's own width, apart from the name column, which
    // is handled next.
    for (int column : { 0, 2, 9, 5, 7, 6, 8 })
        resizeColumn(column);
    // The name column starts as wide as its title, and grows with its names.
    if (table->horizontalHeader()->visualIndex(LoggingModel::NameColumn) >= 0)
        table->setColumnWidth(LoggingModel::NameColumn,
                              table->horizontalHeader()->sectionSizeHint(LoggingModel::NameColumn));
    // A stretched last section would swallow the free room at the right, and that room is what
    // fitNameColumn() measures before it widens the names.
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setMinimumHeight(30);
}

// Takes 16 px off the column for the cell's border and divides by the ratio: a column of 100 px at
// a ratio of 2 gives (100 - 16) / 2 = 42. An invalid ratio counts as 1, which avoids a division by
// zero.
int Panel::PanelPrivate::thumbnailHeight() const
{
    const double ratio = delegate->aspectRatio().isValid() ? delegate->aspectRatio().toDouble() : 1.0;
    return int((table->columnWidth(LoggingModel::ThumbColumn) - 16) / ratio);
}

// The row is as high as the tallest of picture, 40 px and wrapped comment, plus 10. A picture of
// 42 and a comment of 60 give 70; without a comment the row gets 52.
void Panel::PanelPrivate::adjustRowHeight(int viewRow, const QString &comment)
{
    int textHeight = 0;
    if (!comment.isEmpty()) {
        // The text wraps 20 px inside the column, in at least 1 px. The height of 100000 just
        // leaves it room to run down as far as it needs.
        const int width = qMax(1, table->columnWidth(LoggingModel::CommentColumn) - 20);
        textHeight = table->fontMetrics().boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, comment).height();
    }
    table->setRowHeight(viewRow, qMax(qMax(thumbnailHeight(), 40), textHeight) + 10);
}

// Walks the model's rows and maps them to the view, because a height is set by view row. Rows that
// the sort model does not show map to an invalid index and are skipped.
void Panel::PanelPrivate::adjustRowHeights()
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex source = model->index(row, LoggingModel::CommentColumn);
        const QModelIndex view = sortModel->mapFromSource(source);
        if (view.isValid())
            adjustRowHeight(view.row(), source.data().toString());
    }
}

void Panel::PanelPrivate::saveHeaderState()
{
    const QByteArray state = table->horizontalHeader()->saveState();
    // While the program itself sets up the header nothing is stored, so the setting holds the
    // user's layout and not a half-built one.
    if (!configuring)
        Settings::instance()->setValue(headerStateKey, state);
}

// Runs for a resize of any column and is also called by hand to apply the thumbnail width or a new
// aspect ratio.
void Panel::PanelPrivate::onSectionResized(int section, int oldSize, int newSize)
{
    Q_UNUSED(oldSize);
    if (section == LoggingModel::ThumbColumn) {
        const double ratio = delegate->aspectRatio().isValid() ? delegate->aspectRatio().toDouble() : 1.0;
        // At a ratio of 2 a width of 116 gives (116 - 16) / 2 = 50, while 65 would give 24 and is
        // raised to 40.
        const int height = qMax(int((newSize - 16) / ratio), 40);
        // The default serves rows that come later; the loop below sets those already there.
        table->verticalHeader()->setDefaultSectionSize(height);
        for (int row = 0; row < sortModel->rowCount(); ++row)
            table->setRowHeight(row, height);
    }
    // Comes after the plain heights above, which it replaces wherever a comment or picture needs
    // more.
    adjustRowHeights();
    // Setting a width raises sectionResized and so leads back into this method. That ends by
    // itself: the second time the width lies within its bounds, and setting the same width again
    // raises no signal.
    for (int column : { LoggingModel::InColumn, LoggingModel::OutColumn }) {
        if (table->horizontalHeader()->visualIndex(column) >= 0)
            table->setColumnWidth(column, keptTimecodeWidth(column));
    }
    saveHeaderState();
}

// Widens the name column towards its longest name but no further than the free room allows. Take
// an upper limit of 142, a width now of 60 and a widest name of 200: the column wants to grow by
// 82, and with 50 px free it grows by 50 to 110.
void Panel::PanelPrivate::fitNameColumn()
{
    // The window and its table may have gone meanwhile.
    if (!container)
        return;
    QHeaderView *header = table->horizontalHeader();
    const int name = LoggingModel::NameColumn;
    // A missing or hidden name column has nothing to fit, and a table that is not on show has no
    // settled width to measure against.
    if (header->visualIndex(name) < 0 || header->isSectionHidden(name) || !table->isVisible())
        return;
    // A name of a dozen-odd characters reads whole; a longer one wraps.
    const int most = table->fontMetrics().averageCharWidth() * 18 + 16;
    const int now = header->sectionSize(name);
    // The widest of the first thousand names, as the cells draw them.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QFontMetrics metrics = table->fontMetrics();
    // The search stops as soon as a name reaches the limit, since longer ones could not change the
    // result.
    int widest = 0;
    for (int row = 0, rows = qMin(sortModel->rowCount(), 1000); row < rows && widest < most; ++row)
        widest = qMax(widest, metrics.horizontalAdvance(sortModel->index(row, name).data().toString()) + margins);
    int grow = qMin(most, widest) - now;
    // Never narrowed here: a width the user or the window gave it stays.
    if (grow <= 0)
        return;
    const int comment = LoggingModel::CommentColumn;
    // Widening the names pushes the comments to the right just when they stand to the right of
    // them; otherwise the limit alone decides.
    if (!header->isSectionHidden(comment) && header->visualIndex(comment) > header->visualIndex(name)) {
        // The room right of the comments, less the scroll bar a longer list brings.
        const int scrollBar = table->verticalScrollBar()->isVisible()
                                  ? 0
                                  : table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
        // Negative when the comments already reach past the edge. grow then drops below zero as
        // well and the column stays as it is.
        const int spare = table->viewport()->width() - scrollBar
                          - (header->sectionPosition(comment) + header->sectionSize(comment));
        grow = qMin(grow, spare);
    }
    if (grow > 0)
        header->resizeSection(name, now + grow);
}

void Panel::PanelPrivate::onSectionMoved()
{
    saveHeaderState();
}

void Panel::PanelPrivate::onSortIndicatorChanged()
{
    // Heights belong to view rows, not entries, so a new order needs them measured again.
    adjustRowHeights();
    saveHeaderState();
}

void Panel::PanelPrivate::onAspectRatioChanged()
{
    // The delegate gets the ratio first because onSectionResized() reads it from there to work out
    // the heights.
    delegate->setAspectRatio(aspectRatio());
    onSectionResized(LoggingModel::ThumbColumn, -1, table->columnWidth(LoggingModel::ThumbColumn));
}

void Panel::PanelPrivate::onHighlightsChanged()
{
    delegate->setHighlightKeys(highlightKeys());
    table->viewport()->update();
}

// Makes one view row the whole selection. A row of -1, which failed lookups pass on, ends with
// nothing selected.
void Panel::PanelPrivate::selectRow(int viewRow)
{
    // Stops when the row is already the single selected one; clearing and selecting it again would
    // send selection signals for no change.
    if (viewRow >= 0 && selectedRow() == viewRow)
        return;
    table->selectionModel()->clearSelection();
    const QModelIndex index = sortModel->index(viewRow, 0);
    if (index.isValid())
        table->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Gives -1 both for no selection and for several rows, so whatever builds on it, such as
// currentEntry(), has no current entry during a multiple selection.
int Panel::PanelPrivate::selectedRow() const
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.size() > 1)
        qWarning() << "LoggingPanel - multiple selected rows";
    return rows.size() == 1 ? rows.first().row() : -1;
}

// Gives -1 for an id the model does not know and also for an entry the sort model does not show.
int Panel::PanelPrivate::viewRowOf(int id) const
{
    const QModelIndex source = model->indexOfEntry(id, 0);
    return source.isValid() ? sortModel->mapFromSource(source).row() : -1;
}

// Turns the id of the public setters into a model index. An id of -1 means the selected row, which
// is looked up in the view and mapped back; without exactly one selected row the index is invalid
// and the setters do nothing.
QModelIndex Panel::PanelPrivate::sourceIndex(int id, int column) const
{
    if (id == -1) {
        const int row = selectedRow();
        if (row < 0)
            return {};
        return model->index(sortModel->mapToSource(sortModel->index(row, 0)).row(), column);
    }
    return model->indexOfEntry(id, column);
}

// The preview's present picture scaled to 300 px wide, or a null image when there is no preview or
// it has no picture. Callers test for null so as not to overwrite a stored thumbnail with nothing.
QImage Panel::PanelPrivate::thumbnail() const
{
    if (!preview)
        return {};
    const QImage image = preview->getImage();
    return image.isNull() ? QImage() : image.scaledToWidth(300, Qt::SmoothTransformation);
}

// True for a valid single sequence or a non-empty list, the two kinds of target. A sequence that
// is set but not valid does not count.
bool Panel::PanelPrivate::hasTarget() const
{
    return (sequence && sequence->isValid()) || !sequences.isEmpty();
}

// Needs a sequence, as the pointer is not tested here; both callers check it beforehand. The first
// of several log ids wins over the single one.
int Panel::PanelPrivate::logId() const
{
    return sequence->logIDs().isEmpty() ? sequence->logID() : sequence->logIDs().first();
}

void Panel::PanelPrivate::reload()
{
    // Sequence and preview may arrive in either order. Whichever comes second gets past this test,
    // so setSequence() and setInterface() can both simply call reload().
    if (sequence && sequence->isValid() && preview) {
        model->setPreviewInterface(preview);
        // The sort model learns of the sequences before the model does, so it knows them when the
        // model's rows arrive.
        sortModel->setSequences({ sequence });
        model->setSequences({ sequence });
    }
    adjustRowHeights();
}

void Panel::PanelPrivate::importLogEntries(QList<Kelm::LogEntryData> records, quint16 options,
                                           const QString &macroText)
{
    if (!sequence || !sequence->isValid())
        return;
    qDebug() << "entries:" << records.size();
    const bool replace = replacesMatches(options);
    // Taken before any command runs, so the matching below compares with the entries as they were
    // before this import.
    const QList<Kelm::LogEntryData> existing = model->records(logId());
    // An entry counts as already present when both its in and its out time are equal; name and
    // comment play no part.
    const QList<Kelm::LogEntryData> taken = filterImported(
        records, options, Media::TimecodePeriod(sequence->startTimecode(), sequence->endTimecode()),
        [&existing](const Kelm::LogEntryData &record) {
            for (const Kelm::LogEntryData &present : existing) {
                if (present.inTime() == record.inTime() && present.outTime() == record.outTime())
                    return true;
            }
            return false;
        });
    if (taken.isEmpty())
        return;
    // While this is set, addEntry() collects the new ids in importedIds and leaves the selection
    // alone, so the rows can be selected together at the end.
    importing = true;
    importedIds.clear();
    KelmUndoStack *stack = KelmUndoStack::instance();
    // Several records are bound into one undo step; a single one needs no macro around it.
    const bool macro = taken.size() > 1;
    if (macro)
        stack->beginMacro(macroText);
    for (Kelm::LogEntryData record : qAsConst(taken)) {
        bool updated = false;
        if (replace) {
            for (const Kelm::LogEntryData &present : existing) {
                if (!(present.inTime() == record.inTime() && present.outTime() == record.outTime()))
                    continue;
                // The list of existing records is a copy that knows no table ids, so the row is
                // looked up by its times. Both times are compared once more before the id is used,
                // as the commands pushed earlier in this loop may have changed the table.
                const LogListEntry *entry = model->entryAt(model->indexOfTimes(record.inTime(), record.outTime()));
                if (!entry || !(entry->inTime() == record.inTime()) || !(entry->outTime() == record.outTime()))
                    continue;
                const int id = entry->id();
                stack->push(new KelmCmdUpdateLog(id, record.name(), QString(), record.comment()));
                stack->push(new KelmCmdUpdateLog(id, record.rating(), record.color()));
                for (auto it = record.custom().cbegin(); it != record.custom().cend(); ++it)
                    stack->push(new KelmCmdUpdateLog(id, it.key(), it.value()));
                updated = true;
            }
        }
        // A record that updated a present entry must not be added as well, or the import would
        // double it.
        if (updated)
            continue;
        // The placeholder keeps the preview's picture off an imported entry; the
        // table never stores it as a thumbnail name.
        record.setThumbnailName(Kelm::LogEntryData::pendingThumbnailName());
        stack->push(new KelmCmdAddLog(LogListEntry(record)));
    }
    if (macro)
        stack->endMacro();
    // Ends the collecting before the selection is built, so later additions select their own row
    // again.
    importing = false;
    table->selectionModel()->clearSelection();
    QItemSelection selection;
    // Rows the sort model does not show have no view index and stay out of the selection. One cell
    // for an entry is enough, since the Rows flag widens it to the whole row.
    for (int id : qAsConst(importedIds)) {
        const QModelIndex view = sortModel->mapFromSource(model->indexOfEntry(id, LoggingModel::InColumn));
        if (view.isValid())
            selection.select(view, view);
    }
    table->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void Panel::PanelPrivate::onDeleteShortcutActivated()
{
    // Persistent indexes follow their rows while the commands below remove others; plain ones
    // would point at the wrong entry after the first removal.
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(QPersistentModelIndex(sortModel->mapToSource(index)));
    // The selection model promises no order, so the entries are sorted by their place in the view
    // and removed from top to bottom.
    std::sort(rows.begin(), rows.end(), [this](const QPersistentModelIndex &a, const QPersistentModelIndex &b) {
        return sortModel->mapFromSource(a).row() < sortModel->mapFromSource(b).row();
    });
    if (rows.isEmpty())
        return;
    const bool macro = rows.size() > 1;
    if (macro)
        KelmUndoStack::instance()->beginMacro(Panel::tr("Remove Logs"));
    for (const QPersistentModelIndex &index : qAsConst(rows)) {
        // An index turns invalid when its row has gone meanwhile, and no command is pushed for it.
        if (index.isValid())
            KelmUndoStack::instance()->push(new KelmCmdRemoveLog(index.data(LoggingModel::LocalIdRole).toInt()));
    }
    if (macro)
        KelmUndoStack::instance()->endMacro();
}

void Panel::PanelPrivate::onDeletionRefused(int count)
{
    // Not modal: the logger may be logging live, and the rows come back on their own.
    auto *box = new QMessageBox(QMessageBox::Warning, Panel::tr("Not deleted"),
                                Panel::tr("The server refused to delete %n entry(s): your rights do not allow it. "
                                          "The server keeps them, and they are shown again.",
                                          nullptr, count),
                                QMessageBox::Ok, table->window());
    box->setObjectName(QStringLiteral("deletion_refused"));
    // The box is not waited for, so it has to delete itself once it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // show(), not open(): open() blocks the window until the box is closed.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void Panel::PanelPrivate::onDoubleClicked()
{
    emit q->entryActivated(q->currentEntry());
}

void Panel::PanelPrivate::onTableSelectionChanged()
{
    // Sends the whole selection as it is now, not just the rows that changed.
    const LogListEntryList entries = q->selectedEntries();
    qDebug() << "Table selection changed:" << entries.size();
    emit q->entriesSelected(entries);
}

void Panel::PanelPrivate::onCustomContextMenuRequested(const QPoint &point)
{
    QMenu menu;
    QAction *import = menu.addAction(Panel::tr("Import..."), this, &PanelPrivate::onImport);
    import->setObjectName(QStringLiteral("import"));
    import->setEnabled(sequence && sequence->isValid());
    QAction *exportAction = menu.addAction(Panel::tr("Export..."), this, &PanelPrivate::onExport);
    exportAction->setObjectName(QStringLiteral("export"));
    // Export needs selected rows, whereas import needs a valid single sequence to put the entries
    // into.
    exportAction->setEnabled(!table->selectionModel()->selectedRows().isEmpty());
    // A table reports the point relative to its viewport. Mapping from the table itself would open
    // the menu too far up by the height of the header.
    menu.exec(table->viewport()->mapToGlobal(point));
}

void Panel::PanelPrivate::onImport()
{
    qDebug() << "Import";
    doImport(QString());
}

// An empty path comes from the menu and a filled one from a dropped file. When the dialog returns
// false nothing is imported.
void Panel::PanelPrivate::doImport(const QString &filePath)
{
    QList<Kelm::LogEntryData> records;
    quint16 options = 0;
    if (LoggingImportDialog::askForImport(0, filePath, &records, &options))
        importLogEntries(records, options, Panel::tr("Import Logs"));
}

void Panel::PanelPrivate::onFilesDropped(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls)
        names.append(url.toString());
    qDebug() << "files dropped:" << ("(" + names.join(QStringLiteral(", ")) + ")");
    if (!hasTarget()) {
        qWarning() << " - no clip/sequence. can't import";
        return;
    }
    // Exactly one local file is taken. Two files at once, or an address that is not local, are
    // logged above and otherwise ignored.
    if (urls.size() == 1 && urls.first().isLocalFile())
        doImport(urls.first().toLocalFile());
}

void Panel::PanelPrivate::onExport()
{
    qDebug() << "LoggingPanel::Export";
    const LogListEntryList entries = q->selectedEntries();
    if (entries.isEmpty())
        return;
    QString base;
    QList<Kelm::LogEntryData> records;
    // For a sequence the record of its log id is exported; for a list of sequences it is the first
    // record of an entry. The suggested file name follows suit, so a sequence named "Interview"
    // gives "Interview_logentries" and a list gives "capture_logentries".
    if (sequence && sequence->isValid()) {
        base = sequence->sequenceName();
        for (const LogListEntry &entry : entries)
            records.append(entry.record(logId()));
    } else if (!sequences.isEmpty()) {
        base = QStringLiteral("capture");
        for (const LogListEntry &entry : entries)
            records.append(entry.record(-1));
    }
    LogFileFormats *formats = LogFileFormats::instance();
    if (!formats) {
        qWarning() << "LoggingPanel::Export: no export dialog registered";
        return;
    }
    formats->exportEntries(records, base + QStringLiteral("_logentries"), nullptr);
}

void Panel::PanelPrivate::onTemplateChanged()
{
    // Setting the sequences again below may lose the selection, so its model row is noted first
    // and selected afterwards. This goes by position, not by id, and relies on the entries coming
    // back in the same order.
    const int selected = selectedRow();
    const int modelRow = selected >= 0 ? sortModel->mapToSource(sortModel->index(selected, 0)).row() : -1;
    const Kelm::SequencePtrList target =
        sequence && sequence->isValid() ? Kelm::SequencePtrList{ sequence } : sequences;
    if (!target.isEmpty()) {
        sortModel->setSequences(target);
        model->setSequences(target);
    }
    if (modelRow >= 0)
        selectRow(sortModel->mapFromSource(model->index(modelRow, 0)).row());
}

void Panel::PanelPrivate::onSelectEntryUI(LogListEntry *entry)
{
    if (entry)
        q->selectEntry(entry->id());
}

// Hides the chosen columns again after a reset, in which the header may set up its sections anew.
void Panel::PanelPrivate::onModelReset()
{
    for (int column : qAsConst(hiddenColumns))
        table->horizontalHeader()->hideSection(column);
}

// First half of a pair with onRemoteLogEntryChangeEnd(): notes whether the selected row is in view
// before changes from elsewhere move the rows. If the user had scrolled away from it, the view is
// left alone afterwards.
void Panel::PanelPrivate::onRemoteLogEntryChangeStart()
{
    keepSelectionVisible = false;
    const int row = selectedRow();
    if (row < 0)
        return;
    const int first = table->rowAt(0);
    // rowAt() gives -1 when the rows end above the lower edge. No row is then cut off at the
    // bottom, which is why a negative value passes the test below.
    const int bottom = table->rowAt(table->viewport()->height() - 1);
    if (row >= first && (bottom < 0 || row <= bottom))
        keepSelectionVisible = true;
}

void Panel::PanelPrivate::onRemoteLogEntryChangeEnd()
{
    if (!keepSelectionVisible)
        return;
    // The selection follows its entry through the change, but its row may be another one now, so
    // it is looked up again.
    const LogListEntry entry = q->currentEntry();
    const int row = entry.isValid() ? viewRowOf(entry.id()) : -1;
    if (row < 0) {
        if (entry.isValid())
            qWarning() << "Logging::Panel::onRemoteLogEntryChangeEnd: invalid index for entry:" << entry.id();
        return;
    }
    QScrollBar *bar = table->verticalScrollBar();
    // The first and last rows are brought in by scrolling to the very end, as they can never lie
    // strictly between two other rows, which the loop below asks for.
    if (row == 0) {
        table->scrollToTop();
        return;
    }
    if (row == sortModel->rowCount() - 1) {
        table->scrollToBottom();
        return;
    }
    // One step at a time until the row is back between the edges.
    for (int guard = 0; guard < sortModel->rowCount(); ++guard) {
        // The visible rows are read again after a step, since rows differ in height. With rows 10
        // to 20 in view and row 25 selected, the bar moves down until the bottom row is past 25.
        // Being strictly between the edges keeps the row from being half cut off.
        const int first = table->rowAt(0);
        const int bottom = table->rowAt(table->viewport()->height() - 1);
        if (row > first && (bottom < 0 || row < bottom))
            return;
        if (bottom >= 0 && row >= bottom) {
            // At the end of its range the bar cannot bring the row any nearer, so the search
            // stops.
            if (bar->value() == bar->maximum())
                return;
            bar->setValue(bar->value() + 1);
        } else {
            if (bar->value() == bar->minimum())
                return;
            bar->setValue(bar->value() - 1);
        }
    }
}

void Panel::PanelPrivate::onSequenceValidChanged(bool valid)
{
    // setSequence() notes the validity as well, so a signal that repeats the known state does not
    // load everything again.
    if (sequenceValid == valid)
        return;
    sequenceValid = valid;
    sortModel->setSequences({ sequence });
    model->setSequences({ sequence });
}

// Sees the events of the table and its viewport before they do. The filter is installed before
// nameFit is made, hence the test of the timer.
bool Panel::PanelPrivate::eventFilter(QObject *watched, QEvent *event)
{
    // A panel made wider has room for longer names. (The table may be on its
    // way out: only its viewport's address is compared.)
    if (nameFit && event->type() == QEvent::Resize && watched == tableViewport)
        nameFit->start();
    // Accepting the ShortcutOverride keeps Return from setting off a shortcut of the window; Qt
    // then sends it as a key press, which is swallowed here too. The Enter key of the number pad
    // has a code of its own and passes through.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Panel

void Panel::setParentWidget(QWidget *widget)
{
    // Takes effect when instance() next makes a panel; one that exists stays in the container it
    // has.
    parentWidget = widget;
}

Panel *Panel::instance()
{
    // A panel whose window has gone is not handed out again.
    if (theInstance && !theInstance->d->container) {
        // The shared LogList pointer is cleared just when it points to this panel, so another list
        // registered meanwhile stays in place.
        if (LogList::instance() == theInstance)
            LogList::setInstance(nullptr);
        theInstance->deleteLater();
        theInstance = nullptr;
    }
    if (!theInstance) {
        // With no parent widget set, the panel makes its own container.
        theInstance = new Panel(parentWidget);
        LogList::setInstance(theInstance);
    }
    return theInstance;
}

Panel::Panel(QWidget *container, QObject *parent) : LogList(parent), d(new PanelPrivate(this, container))
{
    if (SplashScreen::instance())
        SplashScreen::setMessage(tr("Initializing Logging..."));
    connect(d->model, &LoggingModel::loadEntry, this, &Panel::loadItem);
    connect(d->model, &LoggingModel::entryAdded, this, &Panel::entryAdded);
    connect(d->model, &LoggingModel::selectEntryUI, d, &PanelPrivate::onSelectEntryUI);
    // A reset does two things in this order: the private part hides its columns again, then
    // listeners hear that the entries were reloaded. The loaded signal is passed on as the same
    // news.
    connect(d->model, &QAbstractItemModel::modelReset, d, &PanelPrivate::onModelReset);
    connect(d->model, &QAbstractItemModel::modelReset, this, &LogList::entriesReloaded);
    connect(d->model, &LoggingModel::loaded, this, &LogList::entriesReloaded);
    connect(d->model, &LoggingModel::remoteLogEntryChangeStart, d, &PanelPrivate::onRemoteLogEntryChangeStart);
    connect(d->model, &LoggingModel::remoteLogEntryChangeEnd, d, &PanelPrivate::onRemoteLogEntryChangeEnd);
    // A panel made directly registers itself when no list is there yet, and does not push out one
    // that is.
    if (!LogList::instance())
        LogList::setInstance(this);
    // The window owns the container: when it goes, the table goes with it and the
    // panel must not be handed out again (a new window makes a new one).
    connect(d->container.data(), &QObject::destroyed, this, [this] {
        // The panel may outlive its window for a moment, until deleteLater() takes hold, so it is
        // withdrawn from both shared pointers at once.
        if (theInstance == this)
            theInstance = nullptr;
        if (LogList::instance() == this)
            LogList::setInstance(nullptr);
        // The table was a child of the container and goes with it. The models belong to the panel
        // and live on, so their signals are cut off here before they can reach handlers that use
        // the table.
        d->table = nullptr;
        d->model->disconnect(d);
        d->model->disconnect(this);
        KelmSignals::instance()->disconnect(d);
        deleteLater();
    });
}

Panel::~Panel()
{
    // Also covers a panel that is deleted by other means than its window closing.
    if (theInstance == this)
        theInstance = nullptr;
    if (LogList::instance() == this)
        LogList::setInstance(nullptr);
}

void Panel::setDataProvider(LogDataProviderInterface *provider)
{
    d->model->setDataProvider(provider);
}

void Panel::setDefaultValueProvider(LogDefaultValueProviderInterface *provider)
{
    d->model->setDefaultValueProvider(provider);
}

void Panel::setColumnVisible(int column, bool visible)
{
    // The choice is kept in hiddenColumns as well as in the header, because a model reset or a
    // restored state can bring the section back. Hiding a column twice lists it twice, and showing
    // it removes both.
    if (visible) {
        d->hiddenColumns.removeAll(column);
        d->table->horizontalHeader()->showSection(column);
    } else {
        d->hiddenColumns.append(column);
        d->table->horizontalHeader()->hideSection(column);
    }
}

void Panel::restoreHeaderState()
{
    d->configuring = true;
    QHeaderView *header = d->table->horizontalHeader();
    // The program's own layout, taken before the stored one is applied, is what resetHeaderState()
    // returns to. This call therefore belongs after the columns are set up and before the user's
    // state comes in.
    d->defaultHeaderState = header->saveState();
    // If the stored state does not fit the header, the layout just noted is put back.
    if (!d->headerState.isEmpty() && !header->restoreState(d->headerState))
        header->restoreState(d->defaultHeaderState);
    // A state stored by an earlier run may show a column the program hides
    // now (an empty header between the others): the program's choice wins.
    d->applyHiddenColumns();
    d->configuring = false;
    // A restored state also brings its own resize modes and its movable and clickable flags, so
    // the program's settings are applied once more.
    d->configureTable();
}

int Panel::timecodeColumnWidth(bool least) const
{
    return least ? d->leastTimecodeWidth() : d->timecodeWidth();
}

int Panel::commentColumnWidth() const
{
    return commentWidth;
}

void Panel::resetHeaderState()
{
    // Without an earlier restoreHeaderState() there is no layout to go back to, and the header
    // stays as it is.
    if (d->defaultHeaderState.isEmpty())
        return;
    d->configuring = true;
    d->table->horizontalHeader()->restoreState(d->defaultHeaderState);
    d->applyHiddenColumns();
    d->configuring = false;
    d->configureTable();
    // Nothing was stored while configuring was set, so the reset layout has to be saved explicitly
    // or the next start would bring the old one back.
    d->saveHeaderState();
}

void Panel::PanelPrivate::applyHiddenColumns()
{
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const bool hidden = hiddenColumns.contains(column);
        // Set both ways, so a column that the restored state hides but the program wants is shown
        // again.
        header->setSectionHidden(column, hidden);
        // A column that has been shown again may come back without a width and would stay unseen,
        // so it gets its starting width.
        if (!hidden && header->sectionSize(column) <= 0)
            resizeColumn(column);
    }
}

void Panel::addLogEntries(const QList<Kelm::LogEntryData> &records, quint16 options)
{
    d->importLogEntries(records, options, tr("Import Logs"));
}

void Panel::addMarkers(const QList<Kelm::OldCaptureMarker> &markers, quint16 options)
{
    if (!d->sequence || !d->sequence->isValid())
        return;
    qDebug() << "markers:" << markers.size();
    QList<Kelm::LogEntryData> records;
    for (const Kelm::OldCaptureMarker &marker : markers) {
        // A marker without a valid colour takes the one the model gives to new entries. After
        // that, markers go through the same filter, matching and undo steps as imported entries.
        const QColor colour = marker.color().isValid() ? marker.color() : d->model->newEntryColour();
        records.append(Kelm::LogEntryData(marker.time(), marker.comment(), colour));
    }
    d->importLogEntries(records, options, tr("Import Markers"));
}

Kelm::SequencePtr Panel::sequence() const
{
    return d->sequence;
}

PreviewInterface *Panel::previewInterface() const
{
    return d->preview;
}

LoggingModel *Panel::model() const
{
    return d->model;
}

LoggingSortModel *Panel::sortModel() const
{
    return d->sortModel;
}

QTableView *Panel::tableView() const
{
    return d->table;
}

LoggingModelItemDelegate *Panel::delegate() const
{
    return d->delegate;
}

int Panel::entryCount() const
{
    // Counts view rows, so that 0 to entryCount() - 1 are the rows entryAt() takes.
    return d->sortModel->rowCount();
}

LogListEntry Panel::entryAt(int row) const
{
    // The row is one of the sorted view. The result is a copy, so changing it does not change the
    // table, and a row outside the list gives an entry that is not valid.
    const LogListEntry *entry = d->model->entryAt(d->sortModel->mapToSource(d->sortModel->index(row, 0)));
    return entry ? *entry : LogListEntry();
}

LogListEntry Panel::entry(int id) const
{
    const LogListEntry *entry = d->model->entryById(id);
    return entry ? *entry : LogListEntry();
}

LogListEntryList Panel::selectedEntries() const
{
    QModelIndexList rows = d->table->selectionModel()->selectedRows();
    // Sorted by view row so that listeners and the export get the entries from top to bottom, in
    // whatever order they were clicked.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    LogListEntryList list;
    for (const QModelIndex &index : qAsConst(rows)) {
        const QModelIndex source = d->sortModel->mapToSource(index);
        const LogListEntry *entry = d->model->entryAt(source);
        if (!entry)
            continue;
        LogListEntry copy = *entry;
        // An entry without a name gets the text its cell shows, so an export reads like the table.
        // The copy alone is changed; the model's entry stays unnamed.
        if (copy.name().isEmpty())
            copy.setName(d->model->index(source.row(), LoggingModel::NameColumn).data().toString());
        list.append(copy);
    }
    return list;
}

int Panel::currentRow() const
{
    return d->selectedRow();
}

void Panel::selectEntry(int id)
{
    // An id of -1 clears the selection, while an unknown id leaves it as it was and logs a
    // warning.
    if (id == -1) {
        d->table->selectionModel()->clearSelection();
        return;
    }
    const int row = d->viewRowOf(id);
    if (row < 0) {
        qWarning() << "Logging::Panel::selectEntry: invalid index for entry:" << id;
        return;
    }
    d->selectRow(row);
}

void Panel::setActiveEntry(int dbId)
{
    const QModelIndex index = d->model->indexOfDbEntry(dbId);
    const LogListEntry *entry = d->model->entryAt(index);
    // The former id is read before it is replaced, because both rows have to be refreshed: one
    // loses the mark and the other gains it. An unknown database id ends with no entry marked.
    const int previous = d->delegate->currentEntryId();
    const int id = entry ? entry->id() : -1;
    d->delegate->setCurrentEntryId(id);
    d->model->refreshEntry(previous);
    d->model->refreshEntry(id);
}

int Panel::activeEntryId() const
{
    return d->delegate->currentEntryId();
}

void Panel::selectEntryByDbId(int dbId)
{
    if (dbId == -1)
        return;
    const QModelIndex index = d->model->indexOfDbEntry(dbId);
    if (!index.isValid()) {
        qWarning() << "Logging::Panel::selectEntry: invalid db index for entry:" << dbId;
        return;
    }
    d->selectRow(d->sortModel->mapFromSource(index).row());
}

void Panel::previousEntry()
{
    if (!d->hasTarget())
        return;
    const int row = d->selectedRow();
    if (row < 0)
        return;
    // Steps through the model's order, not the sorted one on screen; selectPreviousRow() is the
    // one that goes by the view. At the first model row nothing happens.
    const int modelRow = d->sortModel->mapToSource(d->sortModel->index(row, 0)).row();
    if (modelRow - 1 >= 0)
        d->selectRow(d->sortModel->mapFromSource(d->model->index(modelRow - 1, 0)).row());
}

// Selects the next entry in the model's order. Unless selectOnly is set, it logs a new entry at
// the current time when there is none further or nothing is selected.
void Panel::nextEntry(bool selectOnly)
{
    if (!d->hasTarget())
        return;
    const int row = d->selectedRow();
    const int modelRow = row >= 0 ? d->sortModel->mapToSource(d->sortModel->index(row, 0)).row() : -1;
    auto selectModelRow = [this](int r) {
        const QModelIndex view = d->sortModel->mapFromSource(d->model->index(r, 0));
        if (view.isValid())
            d->selectRow(view.row());
        else
            d->table->selectionModel()->clearSelection();
    };
    // With selectOnly and no selection the row is -1 + 1 = 0, the first one. Past the last row the
    // index is invalid and the selection is cleared.
    if (selectOnly || (modelRow >= 0 && modelRow + 1 < d->model->rowCount())) {
        selectModelRow(modelRow + 1);
        return;
    }
    // Counted before the new entry is added, so it is the row number that an entry added at the
    // end will have.
    const int count = d->model->rowCount();
    // With three entries and model row 2 selected, row 2 gets its out time and row 3 is selected.
    // With nothing selected no entry is closed, and the new row 3 is selected as well.
    if (d->addAtCurrentTime(modelRow))
        selectModelRow(modelRow >= 0 ? modelRow + 1 : count);
}

bool Panel::PanelPrivate::addAtCurrentTime(int closeRow)
{
    const Media::Timecode now = preview ? preview->currentTimecode() : Media::Timecode();
    // Without a preview the timecode is a default one whose frame rate is null, and this counts as
    // having no time.
    if (now.frameRate().isNull()) {
        qWarning() << "Logging::Panel: no time to log at";
        return false;
    }
    // Asked before anything is changed, so a refusal neither closes the old entry nor adds a new
    // one.
    if (!Panel::confirmInOutChange())
        return false;
    if (closeRow >= 0) {
        const LogListEntry *last = model->entryAt(model->index(closeRow, 0));
        // An entry that already has an out time keeps it; just an open one is closed at the new
        // entry's start.
        if (last && last->outTime().frameRate().isNull())
            model->setData(model->index(closeRow, LoggingModel::OutColumn), QVariant::fromValue(now));
    }
    KelmUndoStack::instance()->push(new KelmCmdAddLog(now));
    return true;
}

void Panel::addLogAtCurrentTime(bool closeLastEntry)
{
    if (!d->hasTarget())
        return;
    // In an empty table this is 0 - 1 = -1, which closes nothing and merely adds the entry.
    d->addAtCurrentTime(closeLastEntry ? d->model->rowCount() - 1 : -1);
}

int Panel::addEntry(const LogListEntry &entry, int id)
{
    if (!d->hasTarget() || !confirmInOutChange())
        return -1;
    // Taken before the insertion, since the values of locked fields come from the entry selected
    // until now and the new one is selected at the end.
    const LogListEntry current = currentEntry();
    qDebug() << "  Current" << current.name() << current.isValid();
    const int newId = d->model->insertEntry(entry, id);
    // An id below 1 means nothing was inserted; it is handed to the caller unchanged.
    if (newId < 1)
        return newId;
    const QModelIndex in = d->model->indexOfEntry(newId, LoggingModel::InColumn);
    d->model->setData(in, QVariant::fromValue(entry.inTime()));
    // The placeholder name marks entries that must not get the preview's present picture, such as
    // imported ones, whose times have nothing to do with what is on show.
    if (entry.thumbnailName() != Kelm::LogEntryData::pendingThumbnailName()) {
        const QImage image = d->thumbnail();
        if (!image.isNull())
            d->model->setData(d->model->indexOfEntry(newId, LoggingModel::ThumbColumn), image);
    }
    if (current.isValid()) {
        // A locked field carries its value over from entry to entry. Keys without a column, and
        // fields the former entry left unset, are passed over.
        for (const QString &key : qAsConst(d->lockedFields)) {
            const int column = d->model->columnOfField(key);
            const QVariant value = current.customValues().value(key);
            if (column < 0 || value.isNull())
                continue;
            qDebug() << "  field" << key << value;
            d->model->setData(d->model->indexOfEntry(newId, column), value);
        }
    }
    // During an import the selection waits until all entries are in; otherwise the new entry
    // becomes the single selected one.
    if (d->importing) {
        d->importedIds.append(newId);
    } else {
        d->table->selectionModel()->clearSelection();
        d->table->selectionModel()->select(d->sortModel->mapFromSource(in),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return newId;
}

bool Panel::removeEntry(int id)
{
    const QModelIndex index = d->model->indexOfEntry(id, 0);
    if (!index.isValid())
        return false;
    // Read before the removal, after which the index no longer stands for this entry.
    const int row = index.row();
    d->model->removeEntry(id);
    d->selectRow(row);
    return true;
}

int Panel::removeCurrentEntry()
{
    // A copy, so its id can still be returned once the entry is gone.
    const LogListEntry current = currentEntry();
    if (!current.isValid())
        return -1;
    removeEntry(current.id());
    return current.id();
}

void Panel::setInTime(const Media::Timecode &time, int id, bool keepThumbnail)
{
    if (!d->hasTarget() || !confirmInOutChange())
        return;
    const QModelIndex index = d->sourceIndex(id, LoggingModel::InColumn);
    if (!index.isValid())
        return;
    d->model->setData(index, QVariant::fromValue(time));
    if (!keepThumbnail) {
        // The picture belongs to the entry whose in point it shows.
        const QImage image = d->thumbnail();
        if (!image.isNull())
            d->model->setData(d->model->index(index.row(), LoggingModel::ThumbColumn), image);
    }
    const int entryId = index.data(LoggingModel::LocalIdRole).toInt();
    // The new time can move the row in the sorted view, so the entry is selected by id and not by
    // its former row.
    selectEntry(entryId);
}

void Panel::setMarkTime(const Media::Timecode &time, int id)
{
    if (!d->hasTarget() || !confirmInOutChange())
        return;
    const QModelIndex index = d->sourceIndex(id, LoggingModel::MarkColumn);
    if (!index.isValid())
        return;
    d->model->setData(index, QVariant::fromValue(time));
    selectEntry(index.data(LoggingModel::LocalIdRole).toInt());
}

void Panel::setOutTime(const Media::Timecode &time, int id, bool keepThumbnail)
{
    // The picture shows the in point, so a changed out point leaves it alone whatever the caller
    // passes.
    Q_UNUSED(keepThumbnail);
    if (!d->hasTarget() || !confirmInOutChange())
        return;
    const QModelIndex index = d->sourceIndex(id, LoggingModel::OutColumn);
    if (index.isValid())
        d->model->setData(index, QVariant::fromValue(time));
}

void Panel::setName(const QString &name, int id)
{
    if (!d->hasTarget())
        return;
    const QModelIndex index = d->sourceIndex(id, LoggingModel::NameColumn);
    if (index.isValid())
        d->model->setData(index, name);
}

void Panel::setComment(const QString &comment, int id)
{
    if (!d->hasTarget())
        return;
    const QModelIndex index = d->sourceIndex(id, LoggingModel::CommentColumn);
    if (!index.isValid())
        return;
    d->model->setData(index, comment);
    // The row timer answers to inserted rows and resets, not to changed text, so the height for
    // the new comment is set here. An entry the sort model does not show has no row to adjust.
    const QModelIndex view = d->sortModel->mapFromSource(index);
    if (view.isValid())
        d->adjustRowHeight(view.row(), comment);
}

void Panel::setRating(int rating, int id)
{
    const QModelIndex index = d->sourceIndex(id, LoggingModel::RatingColumn);
    if (index.isValid())
        d->model->setData(index, rating);
}

void Panel::setThumbnail(const QImage &image, int id)
{
    const QModelIndex index = d->sourceIndex(id, LoggingModel::ThumbColumn);
    if (index.isValid())
        d->model->setData(index, image);
}

void Panel::setEvent(const QString &event, int id)
{
    const QModelIndex index = d->sourceIndex(id, LoggingModel::EventColumn);
    if (index.isValid())
        d->model->setData(index, event);
}

void Panel::setColor(const QColor &color, int id)
{
    const QModelIndex index = d->sourceIndex(id, LoggingModel::ColorColumn);
    if (index.isValid())
        d->model->setData(index, color);
}

void Panel::setTemplate(int templateId)
{
    Q_UNUSED(templateId);
}

void Panel::setCustomData(const QString &key, const QVariant &value, int id)
{
    const int column = d->model->columnOfField(key);
    if (column < 0) {
        qWarning() << "Logging::Panel::setCustomData - unknown column:" << key;
        return;
    }
    const QModelIndex index = d->sourceIndex(id, column);
    if (index.isValid())
        d->model->setData(index, value);
}

QVariant Panel::customData(const QString &key, int id) const
{
    const int column = d->model->columnOfField(key);
    if (column < 0) {
        qWarning() << "Logging::Panel::customData - unknown column:" << key;
        return {};
    }
    const QModelIndex index = d->sourceIndex(id, column);
    // The edit role gives the value as an editor would get it, not the text made for display. An
    // unknown key or a missing entry gives an invalid variant.
    return index.isValid() ? index.data(Qt::EditRole) : QVariant();
}

void Panel::setFieldLocked(const QString &field, bool locked)
{
    // Takes effect in addEntry(), which copies the values of locked fields from the selected entry
    // to the new one.
    if (locked)
        d->lockedFields.insert(field);
    else
        d->lockedFields.remove(field);
}

bool Panel::isFieldLocked(const QString &field) const
{
    return d->lockedFields.contains(field);
}

void Panel::editComment()
{
    editColumn(LoggingModel::CommentColumn);
}

bool Panel::isVisible() const
{
    return d->table->isVisible();
}

LogListEntry Panel::currentEntry() const
{
    const int row = d->selectedRow();
    // No selection and several selected rows both give an entry that is not valid.
    return row < 0 ? LogListEntry() : entryAt(row);
}

void Panel::selectPreviousRow()
{
    const int row = d->selectedRow();
    if (row > 0)
        d->selectRow(row - 1);
}

void Panel::selectNextRow()
{
    const int row = d->selectedRow();
    // With nothing selected the row is -1, so the first row gets selected; in an empty table 0 < 0
    // fails and nothing happens.
    if (row + 1 < d->sortModel->rowCount())
        d->selectRow(row + 1);
}

void Panel::editColumn(int column)
{
    const int row = d->selectedRow();
    if (d->table->isHidden() || row < 0)
        return;
    // The table takes the focus before the editor opens, so that typing goes there straight away.
    d->table->setFocus(Qt::OtherFocusReason);
    d->table->edit(d->sortModel->index(row, column));
}

bool Panel::increaseFontSize()
{
    qDebug() << "onincrease";
    AbstractTextZoomInterface::increaseFontSize(d->table);
    // Text heights and time columns both depend on the table's font, so rows and widths are worked
    // out again once it has changed.
    d->adjustRowHeights();
    d->resizeColumn(LoggingModel::InColumn);
    if (d->table->horizontalHeader()->visualIndex(LoggingModel::OutColumn) >= 0)
        d->table->setColumnWidth(LoggingModel::OutColumn, d->timecodeWidth());
    return true;
}

bool Panel::decreaseFontSize()
{
    qDebug() << "ondecrease";
    AbstractTextZoomInterface::decreaseFontSize(d->table);
    d->adjustRowHeights();
    d->resizeColumn(LoggingModel::InColumn);
    if (d->table->horizontalHeader()->visualIndex(LoggingModel::OutColumn) >= 0)
        d->table->setColumnWidth(LoggingModel::OutColumn, d->timecodeWidth());
    return true;
}

// Makes one sequence, or none, the target and drops the former one along with any list of
// sequences. setSequences() and setLiveCaptures() both go through here.
void Panel::setSequence(const Kelm::SequencePtr &sequence)
{
    qDebug() << "Logging::Panel::setSequence:" << bool(sequence);
    if (sequence == d->sequence && d->sequences.isEmpty())
        return;
    // Any other target ends live logging; choosing the same captures again then
    // builds their sequence anew.
    if (!d->settingLiveCaptures)
        d->liveCaptures.clear();
    // A disabled widget loses the focus, so switching the table off and on takes it from an open
    // cell editor while the old sequence is still the target.
    if (d->sequence && d->sequence->isValid()) {
        d->table->setEnabled(false);
        d->table->setEnabled(true);
    }
    // Otherwise the former sequence could still report a change of validity and have the current
    // target loaded again.
    if (d->sequence)
        disconnect(d->sequence.data(), nullptr, d, nullptr);
    d->sequence = sequence;
    d->sequenceValid = sequence && sequence->isValid();
    d->sequences.clear();
    d->sortModel->setSequences({ sequence });
    // reload() below passes over a sequence that is missing or not valid, so the old rows have to
    // be cleared here.
    if (!sequence || !sequence->isValid())
        d->model->setSequences({});
    // Connected even when the sequence is not valid yet, so its entries are loaded once it becomes
    // so.
    if (sequence)
        connect(sequence.data(), &Kelm::Sequence::validChanged, d, &PanelPrivate::onSequenceValidChanged);
    d->reload();
}

Kelm::SequencePtr Panel::setLiveCaptures(const QList<CaptureDescription> &captures)
{
    qDebug() << "Logging::Panel::setLiveCaptures:" << captures.size();
    // The same captures again keep the running sequence, and with it the entries and the
    // selection. An empty list is left to the next test, which ends live logging.
    if (!captures.isEmpty() && captures == d->liveCaptures) {
        qDebug() << "...no change";
        return d->sequence;
    }
    if (captures.isEmpty()) {
        setSequence(Kelm::SequencePtr());
        return {};
    }
    QList<int> ids;
    for (const CaptureDescription &capture : captures) {
        qDebug() << "capture:" << capture.captureId << capture.clipName << capture.sourceNames;
        ids.append(capture.captureId);
    }
    const Kelm::SequencePtr sequence(new Kelm::Sequence(ids, Kelm::Sequence::SEQUENCE_LOGGING));
    // Name and start come from the last capture, whereas the stored start is looked up for the
    // first one.
    sequence->setName(captures.last().clipName, true);
    sequence->setTimecodeStart(captures.last().start);
    d->preferStoredStart(sequence, captures.first().captureId, captures.last().start);
    // Tells setSequence() that this change is part of starting live logging, so it does not clear
    // liveCaptures. The new list is stored right after the sequence is in place.
    d->settingLiveCaptures = true;
    setSequence(sequence);
    d->settingLiveCaptures = false;
    d->liveCaptures = captures;
    // Selects the last row of the view, so logging goes on from the bottom of the list.
    if (entryCount() > 0)
        selectEntry(entryAt(entryCount() - 1).id());
    return sequence;
}

// Counts for lookups started from now on. The source is called off the GUI thread by
// preferStoredStart(), so it must not touch widgets.
void Panel::setCaptureStartSource(CaptureStartSource source)
{
    captureStartSource = std::move(source);
}

// Looks up the stored start without holding up the window: the sequence runs with the reported
// start until the answer comes. A capture id of -1 has nothing to look up.
void Panel::PanelPrivate::preferStoredStart(const Kelm::SequencePtr &live, int captureId,
                                             const Media::Timecode &reported)
{
    if (captureId == -1)
        return;
    // The ingest server reports the start it was told; the database holds the
    // one the capture's first file was written with, which the entries' times
    // are measured against.
    CaptureStartSource source = captureStartSource ? captureStartSource : &SQL::Capture::startTimecode;
    // Does not keep the sequence alive. If it is destroyed before the answer comes, this turns
    // null and the answer is dropped.
    QPointer<Kelm::Sequence> target(live.data());
    Util::runOffThread<Media::Timecode>(
        this, [source, captureId] { return source(captureId); },
        [this, target, reported](const Media::Timecode &stored) {
            // Another target chosen meanwhile keeps its own start.
            if (!target || target != sequence.data() || !stored.isValid())
                return;
            if (stored == reported) {
                qDebug() << "start timecode for capture matches that in the database";
                return;
            }
            qDebug() << "using start timecode from database in preference to the one reported by the server";
            qDebug() << "  server:   " << reported.toString();
            qDebug() << "  database: " << stored.toString();
            sequence->setTimecodeStart(stored);
        });
}

QList<CaptureDescription> Panel::liveCaptures() const
{
    return d->liveCaptures;
}

void Panel::setSequences(const Kelm::SequencePtrList &sequences)
{
    QStringList present;
    for (const Kelm::SequencePtr &sequence : sequences)
        present.append(sequence ? QStringLiteral("true") : QStringLiteral("false"));
    qDebug().noquote() << "Logging::Panel::setSequences: (" + present.join(QLatin1Char(' ')) + ")";
    // Clears the single sequence, its connection and the live captures. It has to come before the
    // list is stored, because setSequence() empties the list too.
    setSequence(Kelm::SequencePtr());
    d->sequences = sequences;
    d->sortModel->setSequences(sequences);
    d->model->setPreviewInterface(d->preview);
    d->model->setSequences(sequences);
}

void Panel::setInterface(PreviewInterface *preview)
{
    qDebug() << "Logging::Panel::setInterface:" << static_cast<const void *>(preview);
    // The first preview may be what reload() was waiting for, so it loads the sequence. A later
    // one is just handed to the model, with no entries read again.
    const bool first = !d->preview;
    d->preview = preview;
    if (first)
        d->reload();
    else if (d->sequence && d->sequence->isValid())
        d->model->setPreviewInterface(preview);
}

} // namespace Logging
