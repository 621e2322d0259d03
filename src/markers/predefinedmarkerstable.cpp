/*
 * Joins the marker model to a table view with buttons, and wraps that table in a settings page.
 * The buttons turn the current row into insert, remove and move calls on the model. The model
 * answers with itemMoved, on which the view selects the row at its new place, or with dataChanged,
 * and both are passed on as the table's own dataChanged. The page loads the stored markers through
 * the table, keeps them as a baseline, and writes back only when the table differs from it.
 */
#include "markers/predefinedmarkerstable.h"

#include "markers/predefmarksmodel.h"
#include "markers/predefmarksmodelitemdelegate.h"
#include "widgets/ui_metadatatable.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>

class PredefinedMarkersTable::PredefinedMarkersTablePrivate : public QObject
{
    Q_OBJECT

public:
    explicit PredefinedMarkersTablePrivate(PredefinedMarkersTable *table);

    int currentRow() const
    {
        const QModelIndex current = ui.tableView->currentIndex();
        return current.isValid() ? current.row() : -1;
    }

public slots:
    void onDataChanged()
    {
        // A changed comment may need a different height, so the rows are fitted again after each
        // model change.
        emit q->dataChanged();
        ui.tableView->resizeRowsToContents();
    }
    // The model reports both a moved and a newly inserted row this way. Select only adds to a
    // selection, so the old one is cleared first, or two rows could end up marked. An insertion
    // sends no dataChanged from the model, so the emit below is what tells the table's listeners
    // about it.
    void onItemMoved(const QModelIndex &moved)
    {
        ui.tableView->clearSelection();
        ui.tableView->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::Select
                                                                   | QItemSelectionModel::Rows);
        emit q->dataChanged();
    }
    void onAdd()
    {
        const int row = currentRow();
        // The new marker goes right below the current one: with row 2 current it becomes row 3.
        // Without a current row, -1 makes the model append it.
        model->insertRow(row < 0 ? -1 : row + 1);
    }
    void onRemove()
    {
        const int row = currentRow();
        if (row >= 0)
            model->removeRow(row);
    }
    void onUp()
    {
        const int row = currentRow();
        // moveRow() takes the row that the moved one shall follow, not its new position. Moving up
        // from row 3 means following row 1, which gives row 2; from row 1 the target is -1, which
        // puts it at the top.
        if (row > 0)
            model->moveRow(row, row - 2);
    }
    void onDown()
    {
        const int row = currentRow();
        // Following the next row moves this one down by one place. The last row has no next row
        // and stays where it is.
        if (row >= 0 && row + 1 < model->rowCount())
            model->moveRow(row, row + 1);
    }

public:
    PredefinedMarkersTable *q;
    Ui_MetaDataTable ui;
    PredefMarksModel *model;
};

PredefinedMarkersTable::PredefinedMarkersTablePrivate::PredefinedMarkersTablePrivate(PredefinedMarkersTable *table)
    : QObject(table), q(table), model(new PredefMarksModel(this))
{
    ui.setupUi(table);
    connect(ui.pushButton_add, &QAbstractButton::clicked, this, &PredefinedMarkersTablePrivate::onAdd);
    connect(ui.pushButton_remove, &QAbstractButton::clicked, this, &PredefinedMarkersTablePrivate::onRemove);
    connect(ui.pushButton_up, &QAbstractButton::clicked, this, &PredefinedMarkersTablePrivate::onUp);
    connect(ui.pushButton_down, &QAbstractButton::clicked, this, &PredefinedMarkersTablePrivate::onDown);
    connect(model, &QAbstractItemModel::dataChanged, this, &PredefinedMarkersTablePrivate::onDataChanged);
    connect(model, &PredefMarksModel::itemMoved, this, &PredefinedMarkersTablePrivate::onItemMoved);
    QTableView *view = ui.tableView;
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    // Row order carries meaning, since the command keys follow from it, so the headers offer no
    // clicks.
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    view->horizontalHeader()->resizeSection(0, 40);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setItemDelegate(new PredefMarksModelItemDelegate(this));
}

PredefinedMarkersTable::PredefinedMarkersTable(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), d(nullptr)
{
    d = new PredefinedMarkersTablePrivate(this);
}

// The private object is a QObject child of the table, so Qt deletes it, and the model that is its
// child, along with the table.
PredefinedMarkersTable::~PredefinedMarkersTable() = default;

void PredefinedMarkersTable::setSandbox(ShortCutsSandbox *sandbox)
{
    d->model->setSandbox(sandbox);
}

void PredefinedMarkersTable::setMarkers(const QList<Markers::PredefinedMarker> &markers)
{
    d->model->setMarkers(markers);
}

QList<Markers::PredefinedMarker> PredefinedMarkersTable::markers() const
{
    return d->model->markers();
}

bool PredefinedMarkersTable::clear()
{
    // On an empty table the model refuses row 0, so the result is false even though nothing was
    // left to remove.
    return d->model->removeRows(0, d->model->rowCount());
}

PredefMarksModel *PredefinedMarkersTable::model() const
{
    return d->model;
}

QTableView *PredefinedMarkersTable::view() const
{
    return d->ui.tableView;
}

PredefinedMarkersWidget::PredefinedMarkersWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_table(nullptr)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PredefMarksWidget"));
    resize(578, 433);
    setWindowTitle(QCoreApplication::translate("PredefMarksWidget", "Form"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_table = new PredefinedMarkersTable(this);
    m_table->setObjectName(QStringLiteral("marker_table"));
    m_table->setFrameShape(QFrame::StyledPanel);
    m_table->setFrameShadow(QFrame::Raised);
    grid->addWidget(m_table, 0, 0, 1, 2);
}

void PredefinedMarkersWidget::load(ShortCutsSandbox *sandbox)
{
    // The sandbox is set before the markers, so the model already has it when edits begin. The
    // loaded list is also kept in m_loaded, which save() compares against.
    m_table->setSandbox(sandbox);
    m_loaded = Markers::predefinedMarkers();
    m_table->setMarkers(m_loaded);
}

void PredefinedMarkersWidget::save()
{
    const QList<Markers::PredefinedMarker> markers = m_table->markers();
    // Key sequences are not part of the stored list: the shortcut sandbox applies them.
    if (Markers::storedPredefinedMarkers(markers) == Markers::storedPredefinedMarkers(m_loaded))
        return;
    Markers::savePredefinedMarkers(markers);
    // The saved list becomes the new baseline, so saving again without further edits writes
    // nothing.
    m_loaded = markers;
}

bool PredefinedMarkersWidget::clear()
{
    return m_table->clear();
}

#include "predefinedmarkerstable.moc"
