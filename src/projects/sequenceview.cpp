/*
 * Turns menu choices and drags on the table into calls on the model, which makes the actual
 * changes to the sequence. Each handler reads the selection afresh, so it acts on what is selected
 * when it runs, not when the menu was built. Copy and drag take their payload from the model's
 * mimeData(), and paste hands the clipboard's to dropMimeData(), the way a drop arrives too.
 */
#include "projects/sequenceview.h"
#include "projects/sequenceview_p.h"

#include "projects/sequencemodel.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPersistentModelIndex>

#include <algorithm>

namespace {

//! More names than this make the remove action's text general.
constexpr int MaxNamesInText = 5;

} // namespace

SequenceView::SequenceViewPrivate::SequenceViewPrivate(SequenceView *view) : QObject(view), q(view) {}

SequenceModel *SequenceView::SequenceViewPrivate::sequenceModel() const
{
    auto *model = qobject_cast<SequenceModel *>(q->model());
    return model && model->sequence() ? model : nullptr;
}

bool SequenceView::SequenceViewPrivate::buildContextMenu(QMenu *menu)
{
    SequenceModel *model = sequenceModel();
    if (!model)
        return false;
    const bool readOnly = model->isReadOnly();
    const QModelIndexList rows = q->selectionModel() ? q->selectionModel()->selectedRows(0) : QModelIndexList();
    QStringList names;
    for (const QModelIndex &row : rows) {
        const QString name = model->entry(row.row()).name();
        if (!name.isEmpty())
            names.append(name);
    }
    if (!readOnly && !rows.isEmpty()) {
        QString text;
        // Six named rows, or two without names, get the general text; rows A and B give "Remove
        // 'A, B' from Sequence", and a single unnamed row "Remove entry".
        if (names.size() > MaxNamesInText || (names.isEmpty() && rows.size() > 1))
            text = SequenceView::tr("Remove entries from Sequence");
        else if (names.isEmpty())
            text = SequenceView::tr("Remove entry");
        else
            text = SequenceView::tr("Remove '%1' from Sequence").arg(names.join(QStringLiteral(", ")));
        menu->addAction(text, this, &SequenceViewPrivate::onDeleteCurrentItem);
    }
    // With one row selected, names holds that row's name or nothing, so first() cannot belong to
    // another row.
    if (rows.size() == 1)
        menu->addAction(names.isEmpty() ? SequenceView::tr("Open Parent Clip")
                                        : SequenceView::tr("Open Parent Clip of '%1'").arg(names.first()),
                        this, &SequenceViewPrivate::onOpenCurrentItem);
    if (!rows.isEmpty())
        menu->addAction(SequenceView::tr("Copy"), this, &SequenceViewPrivate::onCopyToClipBoard);
    // Copying is offered on a read-only sequence as well; pasting needs a writable one and entries
    // on the clipboard, but no selection.
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    if (!readOnly && clipboard && clipboard->hasFormat(SequenceModel::entryListFormat()))
        menu->addAction(SequenceView::tr("Paste"), this, &SequenceViewPrivate::onPasteFromClipBoard);
    return !menu->actions().isEmpty();
}

void SequenceView::SequenceViewPrivate::onCustomContextMenuRequested(const QPoint &pt)
{
    // exec() blocks until the menu closes, so the menu can live on the stack. The requested point
    // is in viewport coordinates, hence the mapping through viewport() and not the view, which
    // would be off by the header's height.
    QMenu menu(q);
    if (buildContextMenu(&menu))
        menu.exec(q->viewport()->mapToGlobal(pt));
}

void SequenceView::SequenceViewPrivate::onDeleteCurrentItem()
{
    auto *model = qobject_cast<SequenceModel *>(q->model());
    if (!model || model->isReadOnly() || !q->selectionModel())
        return;
    // Each removal shifts the rows below it: with rows 2 and 5 selected, the second is row 4 once
    // the first is gone. Persistent indexes follow such shifts, where plain ones would hit the
    // wrong entry, and turn invalid when their row has vanished by other means.
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &row : q->selectionModel()->selectedRows(0))
        rows.append(row);
    for (const QPersistentModelIndex &row : qAsConst(rows)) {
        if (row.isValid())
            model->removeRow(row.row(), row.parent());
    }
}

void SequenceView::SequenceViewPrivate::onOpenCurrentItem()
{
    SequenceModel *model = sequenceModel();
    const QModelIndexList rows = q->selectionModel() ? q->selectionModel()->selectedRows(0) : QModelIndexList();
    if (model && rows.size() == 1)
        emit q->openEntry(model->entry(rows.first().row()));
}

void SequenceView::SequenceViewPrivate::onCopyToClipBoard()
{
    auto *model = qobject_cast<SequenceModel *>(q->model());
    if (!model || !q->selectionModel())
        return;
    // The clipboard takes ownership of the data. When the model returns none, the clipboard keeps
    // its former contents.
    if (QMimeData *data = model->mimeData(q->selectionModel()->selectedRows(0)))
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void SequenceView::SequenceViewPrivate::onPasteFromClipBoard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !q->model())
        return;
    const QModelIndexList rows = q->selectionModel() ? q->selectionModel()->selectedRows(0) : QModelIndexList();
    // The first selected index goes in as the parent, after whose row the model inserts; without a
    // selection the parent is invalid and row 0 is passed.
    q->model()->dropMimeData(data, Qt::CopyAction, 0, 0, rows.isEmpty() ? QModelIndex() : rows.first());
}

SequenceView::SequenceView(QWidget *parent) : QTableView(parent), d(new SequenceViewPrivate(this))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A plain drag copies; a move has to be asked for with the modifier key.
    setDefaultDropAction(Qt::CopyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    // Row heights are set by code, not by the user or the contents. The zero minimum lets a row be
    // made lower than the style's own limit.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QWidget::customContextMenuRequested, d, &SequenceViewPrivate::onCustomContextMenuRequested);
}

// d is a QObject child of the view and is destroyed with it, so nothing is deleted here.
SequenceView::~SequenceView() = default;

void SequenceView::startDrag(Qt::DropActions supportedActions)
{
    if (!model() || !selectionModel())
        return;
    QModelIndexList rows = selectionModel()->selectedRows(0);
    // selectedRows() promises no order; sorting gives the model the entries in sequence order,
    // however they were clicked.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QMimeData *data = model()->mimeData(rows);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The returned action is ignored: the base class would remove the selected rows after a move,
    // on top of what the drop has done. The drag owns the data, and Qt disposes of the drag
    // itself.
    drag->exec(supportedActions, defaultDropAction());
}
