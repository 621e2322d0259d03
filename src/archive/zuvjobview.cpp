/*
 * Builds the context menu anew for each request from the selected rows and the state of the model.
 * Its actions do not carry the rows along: the handlers read the model and the selection again
 * when they run. Removing needs a model that is not read-only; opening needs exactly one selected
 * row and only emits openEntry(), so a connected receiver does the rest.
 */
#include "archive/zuvjobview.h"

#include "archive/zuvjobmodel.h"

#include <QMenu>
#include <QPersistentModelIndex>

ZuvJobView::ZuvJobView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ZuvJobView::onCustomContextMenuRequested);
}

QMenu *ZuvJobView::createContextMenu(QWidget *parent)
{
    auto *jobModel = qobject_cast<ZuvJobModel *>(model());
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || !jobModel || !jobModel->job())
        return nullptr;
    // Entries without a name are left out, so this list can be shorter than rows.
    QStringList names;
    for (const QModelIndex &row : rows) {
        const QString name = jobModel->job()->entry(row.row()).name();
        if (!name.isEmpty())
            names << name;
    }
    auto *menu = new QMenu(parent);
    if (!jobModel->isReadOnly()) {
        QString text;
        // Three named entries are listed by name and six get the plural text. With no names at
        // all, two rows give the plural text and one row gives "Remove entry".
        if (names.size() >= 1 && names.size() <= 5)
            text = tr("Remove '%1' from Job").arg(names.join(QStringLiteral(", ")));
        else if (names.size() >= 6 || rows.size() > 1)
            text = tr("Remove entries from Job");
        else
            text = tr("Remove entry");
        menu->addAction(text, this, &ZuvJobView::onDeleteCurrentItem);
    }
    if (rows.size() == 1) {
        menu->addAction(names.isEmpty() ? tr("Open Parent Clip") : tr("Open Parent Clip of '%1'").arg(names.first()),
                        this, &ZuvJobView::onOpenCurrentItem);
    }
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void ZuvJobView::onCustomContextMenuRequested(const QPoint &pt)
{
    QMenu *menu = createContextMenu(this);
    if (!menu)
        return;
    // exec() returns once the menu has closed and the chosen action's slot has run, so the menu
    // can be deleted next.
    menu->exec(viewport()->mapToGlobal(pt));
    delete menu;
}

void ZuvJobView::onDeleteCurrentItem()
{
    auto *jobModel = qobject_cast<ZuvJobModel *>(model());
    if (!jobModel || jobModel->isReadOnly())
        return;
    // Removing row 2 turns row 5 into row 4. Plain indexes would then point at the wrong entry,
    // while persistent ones follow their rows.
    QList<QPersistentModelIndex> rows;
    for (const QModelIndex &row : selectionModel()->selectedRows())
        rows << QPersistentModelIndex(row);
    for (const QPersistentModelIndex &row : qAsConst(rows)) {
        if (row.isValid())
            jobModel->removeRow(row.row());
    }
}

void ZuvJobView::onOpenCurrentItem()
{
    auto *jobModel = qobject_cast<ZuvJobModel *>(model());
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (jobModel && jobModel->job() && rows.size() == 1)
        emit openEntry(jobModel->job()->entry(rows.first().row()));
}
