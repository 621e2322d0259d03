/*
 * Connects a table view to a SubjectModel and turns the button clicks into model calls on the
 * view's current row. The private object is a QObject child of the widget and the parent of the
 * model, so both are deleted with the widget. What the model reports comes back through the
 * private object, which adjusts the view and emits the widget's dataChanged().
 */
#include "widgets/metadatatable.h"

#include "widgets/ui_metadatatable.h"

#include <QHeaderView>

class MetaDataTable::MetaDataTablePrivate : public QObject
{
public:
    MetaDataTablePrivate(MetaDataTable *q) : QObject(q), q(q), model(new SubjectModel(this)) {}

    void onDataChanged()
    {
        emit q->dataChanged();
        ui.tableView->resizeRowsToContents();
    }
    void onItemMoved(const QModelIndex &moved)
    {
        ui.tableView->clearSelection();
        // selectRow() also makes the moved row current, so the next click on up or down acts on
        // the same entry.
        ui.tableView->selectRow(moved.row());
        emit q->dataChanged();
    }
    int currentRow() const
    {
        const QModelIndex current = ui.tableView->currentIndex();
        return current.isValid() ? current.row() : -1;
    }
    void onAdd()
    {
        const int row = currentRow();
        model->insertRows(row < 0 ? -1 : row + 1, 1);
    }
    void onRemove()
    {
        const int row = currentRow();
        if (row < 0)
            return;
        model->removeRows(row, 1);
        if (model->rowCount() == 0)
            emit q->dataChanged();
    }
    void onUp()
    {
        const int row = currentRow();
        if (row >= 0)
            model->moveRow(row, row - 2);
    }
    void onDown()
    {
        const int row = currentRow();
        if (row >= 0)
            model->moveRow(row, row + 1);
    }

    MetaDataTable *q;
    SubjectModel *model;
    Ui_MetaDataTable ui;
};

MetaDataTable::MetaDataTable(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , d(new MetaDataTablePrivate(this))
{
    d->ui.setupUi(this);
    connect(d->ui.pushButton_add, &QPushButton::clicked, d, [this] { d->onAdd(); });
    connect(d->ui.pushButton_remove, &QPushButton::clicked, d, [this] { d->onRemove(); });
    connect(d->ui.pushButton_up, &QPushButton::clicked, d, [this] { d->onUp(); });
    connect(d->ui.pushButton_down, &QPushButton::clicked, d, [this] { d->onDown(); });
    connect(d->model, &SubjectModel::dataChanged, d, [this] { d->onDataChanged(); });
    connect(d->model, &SubjectModel::itemMoved, d, [this](const QModelIndex &i) { d->onItemMoved(i); });

    QTableView *view = d->ui.tableView;
    // The model has to be set before the header calls below, since the resize mode and width of
    // section 0 can only be set once that section exists.
    view->setModel(d->model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    view->horizontalHeader()->resizeSection(0, 40);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::InternalMove);
}

MetaDataTable::~MetaDataTable() = default;

void MetaDataTable::setSubject(const SubjectList &subjects)
{
    // Only the widget's own signals are blocked, so filling the table is not reported as a user's
    // edit while the model can still update the view. The earlier state is put back, in case the
    // caller had blocked signals already.
    const bool blocked = blockSignals(true);
    d->model->setSubject(subjects);
    blockSignals(blocked);
    d->ui.tableView->resizeRowsToContents();
}

SubjectList MetaDataTable::subject() const
{
    // Works on a copy, so the table keeps its empty rows. An empty row between filled ones stays:
    // filled, empty, filled, empty gives the first three.
    SubjectList rows = d->model->rows();
    while (!rows.isEmpty() && rows.last().first.isEmpty() && rows.last().second.isEmpty())
        rows.removeLast();
    return rows;
}

SubjectModel *MetaDataTable::model() const
{
    return d->model;
}

DropIndicatorTableView *MetaDataTable::tableView() const
{
    return d->ui.tableView;
}
