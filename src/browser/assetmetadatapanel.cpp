/*
 * Shows one asset's metadata in four tables that share a single Model, each through its own
 * FilteredModel. setAsset tears down the old models, builds new ones and sizes the tables; later
 * changes of the entry arrive in onAssetChanged, which makes the tables repaint. The check boxes
 * of three rows are kept in Settings: setAsset restores them and onDataChanged stores them. A view
 * provider or layout mode takes effect at the next setAsset.
 */
#include "browser/assetmetadatapanel.h"

#include "browser/assetmetadatamodel.h"
#include "browser/assetmetadatamodelitemdelegate.h"
#include "browser/assetmetadatapanel_p.h"
#include "util/settings.h"

#include <QDebug>
#include <QHeaderView>
#include <QVBoxLayout>

namespace AssetMetaData {

namespace {

const Settings::Key durationKey("meta-data/duration-as-timecode");
const Settings::Key inOutKey("meta-data/in-out-as-timecode");
const Settings::Key rateKey("meta-data/rate-as-fields");

// Runs during static initialisation. It must stay below the three keys, because objects in one
// file are initialised in the order they are written.
const bool defaultsRegistered = [] {
    Settings::setDefault(durationKey, false);
    Settings::setDefault(inOutKey, false);
    Settings::setDefault(rateKey, false);
    return true;
}();

} // namespace

Panel::PanelPrivate::PanelPrivate(Panel *q) : QObject(q)
{
    auto *layout = new QVBoxLayout(q);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QTableView *&view : m_views) {
        view = new EditTableView(q);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->horizontalHeader()->setStretchLastSection(true);
        view->setItemDelegate(new AssetMetaDataModelItemDelegate(view));
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::SelectedClicked);
        view->hide();
        layout->addWidget(view);
    }
    layout->addStretch(1);
    // Until setViewProvider names another provider, the panel serves its own four tables.
    provider = this;
}

// The order is fixed: setAsset pairs each position with an entry of its sections array and treats
// position 3 as the comment table.
QList<QTableView *> Panel::PanelPrivate::views() const
{
    if (!provider)
        return {};
    return {provider->generalView(), provider->videoAudioView(), provider->timecodeView(), provider->commentView()};
}

void Panel::PanelPrivate::onAssetChanged(Kelm::Field)
{
    if (!model)
        return;
    // A repaint under an open editor would throw away what the user is typing.
    for (QTableView *view : views()) {
        const auto *editing = qobject_cast<EditTableView *>(view);
        if (editing && editing->isEditing())
            return;
    }
    // Cells are announced one by one because onDataChanged looks at the first index of a range
    // alone; one signal for the whole table would reach it as row 0. Columns ascend, so for a
    // check box row the value cell is stored last.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            emit model->dataChanged(cell, cell);
        }
    }
}

void Panel::PanelPrivate::onDataChanged(const QModelIndex &index, const QModelIndex &)
{
    if (!model || !index.isValid())
        return;
    // A cell without a check state yields 0, which counts as unchecked.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    switch (index.row()) {
    case Model::Duration:
        qDebug() << "show timecode duration:" << checked;
        Settings::instance()->setValue(durationKey, checked);
        break;
    case Model::InOut:
        qDebug() << "show in out duration:" << checked;
        Settings::instance()->setValue(inOutKey, checked);
        break;
    case Model::FrameRate:
        qDebug() << "show field rate:" << checked;
        Settings::instance()->setValue(rateKey, checked);
        break;
    default:
        break;
    }
}

Panel::Panel(QWidget *parent, int layoutMode, bool readOnly) : QWidget(parent), d(new PanelPrivate(this))
{
    d->layoutMode = layoutMode;
    d->readOnly = readOnly;
}

Panel::~Panel() = default;

void Panel::setViewProvider(ViewProvider *provider)
{
    // Null brings back the panel's own tables.
    d->provider = provider ? provider : d;
}

ViewProvider *Panel::viewProvider() const
{
    return d->provider;
}

Model *Panel::model() const
{
    return d->model;
}

void Panel::setAsset(const AssetEntry &entry)
{
    const QList<QTableView *> views = d->views();
    // The filter models go before the Model they read from, and each view lets go of its filter
    // before that is deleted. A model found on a provider's view is deleted too.
    for (QTableView *view : views) {
        QAbstractItemModel *old = view->model();
        view->setModel(nullptr);
        delete old;
    }
    delete d->model;
    d->model = nullptr;

    // Must happen before the entry is replaced, while d->entry still refers to the old asset.
    d->entry.disconnectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));
    d->entry = entry;
    d->entry.connectValueChanged(d, SLOT(onAssetChanged(Kelm::Field)));

    d->model = new Model(d);
    d->model->setReadOnly(d->readOnly);
    d->model->setAsset(entry);
    Settings *settings = Settings::instance();
    // The check box sits in the last column, the value cell.
    const auto restore = [this, settings](int row, const Settings::Key &key) {
        d->model->setData(d->model->index(row, d->model->columnCount() - 1),
                          settings->value(key, false).toBool() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    restore(Model::Duration, durationKey);
    restore(Model::InOut, inOutKey);
    restore(Model::FrameRate, rateKey);
    // Connected after the restore, so that loading the stored states does not write them back to
    // Settings.
    connect(d->model, &QAbstractItemModel::dataChanged, d, &PanelPrivate::onDataChanged);

    const int sections[] = {FilteredModel::General, FilteredModel::VideoSection | FilteredModel::AudioSection,
                            FilteredModel::Timecodes, FilteredModel::CommentSection};
    for (int i = 0; i < views.size(); ++i) {
        QTableView *view = views.at(i);
        if (!view)
            continue;
        auto *filtered = new FilteredModel(d->model, sections[i], view);
        view->setModel(filtered);
        if (i == 3) {
            // Label and value are each merged downwards over the section's rows; the two spacer
            // rows raise the span from 3 to 5.
            const int span = filtered->commentSearch() ? 5 : 3;
            view->setSpan(0, 0, span, 1);
            view->setSpan(0, 1, span, 1);
        }
        const int rows = filtered->rowCount();
        // An empty section hides its table but leaves the filter attached, for the next setAsset
        // to delete.
        if (rows < 1) {
            view->hide();
            continue;
        }
        const int rowHeight = view->verticalHeader()->defaultSectionSize();
        // Room for all rows without scrolling, plus 4 pixels: 3 rows of 24 give a height of 76.
        view->setMinimumSize(view->horizontalHeader()->defaultSectionSize() * filtered->columnCount() + 4,
                             rowHeight * rows + 4);
        view->setShowGrid(true);
        // Labels are shown whole; the values take the rest.
        view->resizeColumnToContents(0);
        if (d->layoutMode == CompactLayout) {
            view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
            // Equal to the minimum height, so in compact layout the table can grow in width but
            // not in height.
            view->setMaximumHeight(rowHeight * rows + 4);
        }
        view->show();
    }
}

} // namespace AssetMetaData
