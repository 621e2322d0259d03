/*
 * Shows the entries of a store as a table, an icon or plain list, or a tree, and offers the
 * actions of their context menu. Rows travel from the store through a source model and a sort
 * model to whichever item view the mode selects; rebuildModel creates that chain afresh on every
 * change of mode or store. Indexes coming from a view or the selection belong to the sort model
 * and must be mapped to the source before an entry is looked up. Searches, opened entries and
 * captures leave as signals for others to carry out. The view owns its store and both models, so
 * the order in which they are detached and deleted matters.
 */
#include "browser/assetview.h"
#include "browser/assetview_p.h"

#include "assets/assetregister.h"
#include "browser/assetdatastore.h"
#include "browser/assetmetadatadialogs.h"
#include "browser/assetviewitemdelegate.h"
#include "browser/mediametadataassetmodel.h"
#include "browser/mediametadatacapturemodel.h"
#include "browser/mediametadatadirectorymodel.h"
#include "browser/mediametadatasortmodel.h"
#include "browser/downloadproxydialog.h"
#include "browser/mergeclipsdialog.h"
#include "browser/stayopenmenu.h"
#include "data/assetdata.h"
#include "data/userdata.h"
#include "search/searchdescription.h"
#include "session/adminserver.h"
#include "util/logging.h"
#include "util/settings.h"
#include "widgets/assetdeleter.h"
#include "widgets/customui/customui.h"
#include "widgets/itempainting.h"
#include "widgets/itemtextpainting.h"
#include "widgets/kelmsignals.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTime>
#include <QUrl>
#include <QItemSelectionModel>
#include <QListView>
#include <QMap>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QDateTime>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

//! The table's cells, as the style paints them, except that a name in a
//! narrow column keeps its first letters where the view's middle elision
//! would leave little more than the ellipsis beside the thumbnail.
class ReadableItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills the option first; the icon and the elide mode are then replaced in it.
    // The icon comes before the test for empty text, so that a cell with only a picture gets the
    // uncached one as well.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The thumbnail as an icon that leaves no copy behind: every list of rows
        // shown brings pictures of its own, a search's and the space's again.
        if (option->features & QStyleOptionViewItem::HasDecoration) {
            const QVariant decoration = index.data(Qt::DecorationRole);
            if (decoration.userType() == QMetaType::QPixmap)
                option->icon = ItemPainting::uncachedIcon(qvariant_cast<QPixmap>(decoration));
        }
        if (option->text.isEmpty())
            return;
        const QWidget *widget = option->widget;
        // An option can come without a widget, in which case the application's style does the
        // measuring.
        const QStyle *style = widget ? widget->style() : QApplication::style();
        // The width the style elides to: its text rectangle less the text's margins.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int width =
            style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 2 * margin;
        option->textElideMode = ItemPainting::readableElideMode(QFontMetrics(option->font), option->text,
                                                                option->textElideMode, width);
    }
};

} // namespace

// Builds the form by hand and makes the connections that last as long as the view. No model exists
// yet: the first rebuildModel, through setStore or setViewMode, supplies it. Connections whose
// sender is an item view itself do not belong here, because rebuildModel cuts them; those from the
// headers stay.
AssetView::MediaViewPrivate::MediaViewPrivate(AssetView *view_)
    : QObject(view_)
    , view(view_)
{
    if (view->objectName().isEmpty())
        view->setObjectName(QStringLiteral("AssetView"));
    view->resize(446, 679);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setVerticalStretch(1);
    view->setSizePolicy(policy);
    view->setFrameShape(QFrame::NoFrame);
    view->setFrameShadow(QFrame::Plain);

    ui.verticalLayout = new QVBoxLayout(view);
    ui.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui.verticalLayout->setSpacing(0);
    ui.verticalLayout->setContentsMargins(0, 0, 0, 0);
    ui.fileViewStack = new QStackedWidget(view);
    ui.fileViewStack->setObjectName(QStringLiteral("fileViewStack"));
    QSizePolicy stackPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    stackPolicy.setVerticalStretch(1);
    ui.fileViewStack->setSizePolicy(stackPolicy);
    // The order of the makePage calls fixes the stack's indexes: 0 is the list, 1 the table and 2
    // the tree. rebuildModel selects pages by these numbers, so a new page belongs at the end.
    auto makePage = [this](const char *name, const char *layoutName) {
        auto page = new QWidget;
        page->setObjectName(QLatin1String(name));
        auto layout = new QVBoxLayout(page);
        layout->setObjectName(QLatin1String(layoutName));
        layout->setSpacing(0);
        layout->setContentsMargins(3, 3, 3, 3);
        ui.fileViewStack->addWidget(page);
        return page;
    };
    ui.page = makePage("page", "verticalLayout_2");
    ui.listView = new QListView(ui.page);
    ui.listView->setObjectName(QStringLiteral("listView"));
    ui.listView->setMinimumSize(230, 200);
    ui.listView->setFrameShape(QFrame::NoFrame);
    ui.listView->setGridSize(QSize(102, 80));
    ui.listView->setViewMode(QListView::ListMode);
    ui.page->layout()->addWidget(ui.listView);
    ui.page_2 = makePage("page_2", "vboxLayout");
    ui.tableView = new QTableView(ui.page_2);
    ui.tableView->setObjectName(QStringLiteral("tableView"));
    ui.tableView->setFrameShape(QFrame::NoFrame);
    ui.tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.page_2->layout()->addWidget(ui.tableView);
    // A column the user sized keeps its width.
    connect(ui.tableView->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // fittingColumns is set while fitColumnsToContents resizes, which tells its changes from
        // the user's. Without that test the first automatic fit would switch fitting off for good.
        if (!fittingColumns && column >= MediaMetaDataModel::SizeColumn && column <= MediaMetaDataModel::CapturedColumn)
            fitColumns = false;
    });
    ui.page_3 = makePage("page_3", "vboxLayout1");
    ui.treeView = new QTreeView(ui.page_3);
    ui.treeView->setObjectName(QStringLiteral("treeView"));
    ui.treeView->setFrameShape(QFrame::NoFrame);
    ui.treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui.treeView->header()->setVisible(true);
    ui.treeView->header()->setSortIndicatorShown(true);
    ui.page_3->layout()->addWidget(ui.treeView);
    ui.verticalLayout->addWidget(ui.fileViewStack);
    // The tree's page is in front until rebuildModel picks the one for the mode.
    ui.fileViewStack->setCurrentIndex(2);

    delegate = new AssetViewItemDelegate(this);
    ui.listView->setItemDelegate(delegate);

    ui.tableView->verticalHeader()->hide();
    ui.tableView->horizontalHeader()->setSectionsMovable(true);
    ui.treeView->header()->setSectionsMovable(true);
    ui.treeView->header()->show();
    ui.listView->setTextElideMode(Qt::ElideMiddle);
    ui.tableView->setTextElideMode(Qt::ElideMiddle);
    ui.tableView->setItemDelegate(new ReadableItemDelegate(ui.tableView));
    // The table's rows are one line high: a name wrapped at its blanks showed
    // its first word and an ellipsis where more of it would fit.
    ui.tableView->setWordWrap(false);
    // Enabling sorting shows the indicator again, so a click on a section sorts.
    for (QHeaderView *header : { ui.tableView->horizontalHeader(), ui.treeView->header() })
        header->setSortIndicatorShown(false);
    ui.tableView->setSortingEnabled(true);
    ui.treeView->setSortingEnabled(true);

    selectAllShortcut = new QShortcut(QKeySequence::SelectAll, view);
    // The focus is usually in one of the item views, a child of this widget, so the children must
    // count. The default window context would make Ctrl+A and Delete act from anywhere in the
    // window.
    selectAllShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    deleteShortcut = new QShortcut(QKeySequence::Delete, view);
    deleteShortcut->setContext(Qt::WidgetWithChildrenShortcut);

    connect(selectAllShortcut, &QShortcut::activated, this, &MediaViewPrivate::onSelectAll);
    connect(deleteShortcut, &QShortcut::activated, this, &MediaViewPrivate::onDeleteAssetsShortcut);
    // Without a register there is nothing to listen to, and the view then refreshes only when
    // asked.
    if (Kelm::AssetRegister *assets = Kelm::AssetRegister::instance())
        connect(assets, &Kelm::AssetRegister::filesChanged, this, &MediaViewPrivate::onFilesChanged);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &MediaViewPrivate::onCustomContextMenuRequested);
    ui.tableView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui.tableView->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &MediaViewPrivate::onHeaderCustomContextMenuRequested);
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this, &MediaViewPrivate::onTemplateChanged);
}

// The model lets go of the store before either is deleted. The selection model goes before the
// sort model because it is that model's QObject child: the other way round it would be deleted
// twice. AssetView's destructor has taken the models out of the item views by then.
AssetView::MediaViewPrivate::~MediaViewPrivate()
{
    if (model) {
        model->setStore(nullptr);
        delete model;
    }
    delete selectionModel;
    delete sortModel;
    delete store;
}

// The caller owns the result. The details, icons and list modes share the asset model and differ
// only in the item view that shows it.
MediaMetaDataModel *AssetView::MediaViewPrivate::createModel(int mode) const
{
    if (mode == CapturesMode)
        return new MediaMetaDataCaptureModel;
    if (mode == FoldersMode)
        return new MediaMetaDataDirectoryModel;
    return new MediaMetaDataAssetModel;
}

// Any mode but the details gets the tree's header, the icon and list modes included; sorting()
// therefore handles the list view before it asks here.
QHeaderView *AssetView::MediaViewPrivate::sortHeader() const
{
    return viewMode == DetailsMode ? ui.tableView->horizontalHeader() : ui.treeView->header();
}

// Replaces the whole chain of model, sort model and selection model, even when the mode stays the
// same. The old parts are taken out of the view and deleted from the source side on, then the new
// ones are connected, given the store and put into the view for the mode. The store itself is
// kept, but selection and current index are lost, and pointers or indexes obtained earlier are no
// longer valid.
void AssetView::MediaViewPrivate::rebuildModel(int mode)
{
    viewMode = mode;
    // The item views outlive the models, so the connection to onEntryActivated made below would
    // pile up. After switching from the table to the tree and back, one double click would
    // otherwise choose the entry twice.
    for (QAbstractItemView *itemView : { static_cast<QAbstractItemView *>(ui.listView),
                                         static_cast<QAbstractItemView *>(ui.tableView),
                                         static_cast<QAbstractItemView *>(ui.treeView) })
        disconnect(itemView, nullptr, this, nullptr);
    if (currentItemView) {
        disconnect(currentItemView, nullptr, this, nullptr);
        currentItemView->setModel(nullptr);
    }
    if (model) {
        // Detached first, so that the store is not left with a model that is about to go.
        model->setStore(nullptr);
        delete model;
        model = nullptr;
        delete selectionModel;
        selectionModel = nullptr;
    }
    model = createModel(mode);
    connect(model, &MediaMetaDataModel::firstEntryAdded, this, &MediaViewPrivate::onFirstEntryAdded);
    // Rows arrive page by page after the view is laid out.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { fitColumnsToContents(); }, Qt::QueuedConnection);
    // Queued like the connection above, so that the fit runs once control is back in the event
    // loop and the view has dealt with the change itself.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { fitColumnsToContents(); }, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { fitColumnsToContents(); }, Qt::QueuedConnection);

    switch (mode) {
    case DetailsMode:
        currentItemView = ui.tableView;
        ui.fileViewStack->setCurrentIndex(1);
        break;
    case IconsMode:
        currentItemView = ui.listView;
        // The icons and the plain list share one QListView, so its view mode has to be set each
        // time; it would otherwise keep that of the last use.
        ui.listView->setViewMode(QListView::IconMode);
        ui.fileViewStack->setCurrentIndex(0);
        break;
    case ListMode:
        currentItemView = ui.listView;
        ui.listView->setViewMode(QListView::ListMode);
        ui.fileViewStack->setCurrentIndex(0);
        break;
    default:
        currentItemView = ui.treeView;
        ui.fileViewStack->setCurrentIndex(2);
        break;
    }
    model->setViewMode(mode);
    model->setStore(store);

    // The view let go of the old sort model above, and the selection model, its child, is gone as
    // well, so nothing here still points to it.
    delete sortModel;
    sortModel = new MediaMetaDataSortModel;
    sortModel->setSourceModel(model);
    // A new sort model starts unsorted: it takes the order the header shows
    // (the list has no header of its own and follows the table's).
    const QHeaderView *header =
        currentItemView == ui.treeView ? ui.treeView->header() : ui.tableView->horizontalHeader();
    // A negative section means that the header shows no order, and the rows then stay as the
    // source model has them.
    if (header->sortIndicatorSection() >= 0)
        sortModel->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    // Taking the sort model in the constructor also makes it the parent, which is why the
    // selection model has to be deleted first wherever both go.
    selectionModel = new QItemSelectionModel(sortModel);
    currentItemView->setDragEnabled(true);
    // The mode is kept as a plain int in the private object and applied again here, because each
    // rebuild may bring another item view to the front.
    currentItemView->setDragDropMode(QAbstractItemView::DragDropMode(dragDropMode));
    currentItemView->setModel(sortModel);
    // setModel made a selection model of its own, which the view does not delete.
    QItemSelectionModel *made = currentItemView->selectionModel();
    currentItemView->setSelectionModel(selectionModel);
    if (made != selectionModel)
        delete made;
    currentItemView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui.treeView->header()->show();
    connect(currentItemView, &QAbstractItemView::activated, this, &MediaViewPrivate::onEntryActivated);
    updateIconLayout();
}

// Widens the size, resolution and capture columns to what they show, in the details mode and only
// as long as the user has not sized one of them. The calls are queued, so the mode may have
// changed since the signal; the first test covers that too.
void AssetView::MediaViewPrivate::fitColumnsToContents()
{
    if (!fitColumns || viewMode != DetailsMode || !model)
        return;
    fittingColumns = true;
    QHeaderView *header = ui.tableView->horizontalHeader();
    // Wide enough for the values rows bring, before they come: a column that
    // widens as its rows arrive pushes the next ones out of a narrow panel,
    // and a resolution wraps at its blanks.
    const struct
    {
        int column;
        int least;
    } columns[] = { { MediaMetaDataModel::SizeColumn, view->leastColumnWidth(MediaMetaDataModel::SizeColumn) },
                    { MediaMetaDataModel::ResolutionColumn, view->leastColumnWidth(MediaMetaDataModel::ResolutionColumn) },
                    { MediaMetaDataModel::CapturedColumn, view->leastColumnWidth(MediaMetaDataModel::CapturedColumn) } };
    for (const auto &fit : columns) {
        if (header->isSectionHidden(fit.column))
            continue;
        // The widest of the cells shown and the header; never narrower than before.
        const int before = qMax(fit.least, header->sectionSize(fit.column));
        ui.tableView->resizeColumnToContents(fit.column);
        if (header->sectionSize(fit.column) < before)
            header->resizeSection(fit.column, before);
    }
    fittingColumns = false;
}

// Derives the list view's grid and icon size from the thumbnail width at a ratio of about 4:3. In
// the icon mode a width of 100 gives a height of 75 and a grid of 103 x 105, the extra 27 pixels
// of height lying outside the picture. In the list mode a width of 60 is raised to 80, which gives
// icons of 80 x 60 and a grid of 80 x 63.
void AssetView::MediaViewPrivate::updateIconLayout()
{
    ui.listView->setResizeMode(QListView::Adjust);
    int w = thumbnailWidth;
    if (viewMode == ListMode)
        w = qMax(w, 80);
    const int h = int(w / 1.333);
    QSize grid(w, h + 3);
    if (viewMode == IconsMode)
        grid += QSize(3, 27);
    ui.listView->setGridSize(grid);
    ui.listView->setIconSize(QSize(w, h));
}

// Applies the sort order of the current template. The present order stays when the template is
// invalid, gives no usable order, or names one that no column of the model shows.
// restoreHeaderState calls this last, so a template's order wins over a restored one.
void AssetView::MediaViewPrivate::onTemplateChanged()
{
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    if (!current.isValid())
        return;
    Kelm::CustomMetaDataConfigurationData data = current.data();
    if (!data.sortOrder().given || !data.sortOrder().value.isValid())
        return;
    const Search::Sorting sorting = data.sortOrder().value;
    const int column = model ? model->columnShowing(sorting) : -1;
    if (column < 0)
        return;
    // A non-zero order means descending; sorting() writes the same convention with 1 and 0.
    const Qt::SortOrder order = sorting.order ? Qt::DescendingOrder : Qt::AscendingOrder;
    if (currentItemView == ui.tableView)
        ui.tableView->horizontalHeader()->setSortIndicator(column, order);
    else if (currentItemView == ui.treeView)
        ui.treeView->header()->setSortIndicator(column, order);
    // The list view has no header to pass the order on, so the sort model is also told directly.
    if (sortModel)
        sortModel->sort(column, order);
}

// Folders open as soon as there is something in them to show. The capture tree stays as it is.
void AssetView::MediaViewPrivate::onFirstEntryAdded()
{
    if (viewMode == FoldersMode)
        ui.treeView->expandAll();
}

// The index comes from the view and so belongs to the sort model; asked with it directly, the
// source model would give the entry of another row as soon as the orders differ. The AssetView
// constructor passes entryChosen on as the view's own signal.
void AssetView::MediaViewPrivate::onEntryActivated(const QModelIndex &index_)
{
    if (!model || !sortModel)
        return;
    currentEntry = model->entry(sortModel->mapToSource(index_));
    emit entryChosen(currentEntry);
}

// Selects whole rows through the selection model, which works alike for the list, the table and
// the tree. Only rows the sort model has at that moment are covered; those a store adds later are
// not selected.
void AssetView::MediaViewPrivate::onSelectAll()
{
    qDebug() << "Select All";
    if (!sortModel || !selectionModel)
        return;
    QItemSelection selection;
    const int columns = sortModel->columnCount(QModelIndex());
    // Depth first, so that the rows of every level of a tree are selected too.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &index) {
        // A selection range cannot span two parents, so every row becomes a range of its own, from
        // column 0 to the last. The invalid root index stands for no row and only starts the walk.
        if (index.isValid() && columns > 0)
            selection.select(index, sortModel->index(index.row(), columns - 1, index.parent()));
        if (index.isValid() && index.column() != 0)
            return;
        const int rows = sortModel->rowCount(index);
        for (int i = 0; i < rows; ++i)
            walk(sortModel->index(i, 0, index));
    };
    walk(QModelIndex());
    // One call with the collected selection replaces the old one and signals the change once
    // rather than for each row.
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Refreshes on its own only when the user's setting asks for it, which is off by default. A
// disabled view leaves the store alone, as it does in AssetView::refresh.
void AssetView::MediaViewPrivate::onFilesChanged()
{
    if (!view->isEnabled() || !store || !model)
        return;
    if (Settings::instance()->value("mediabrowser/auto-refresh-scan-ingest", false).toBool())
        store->refresh();
}

void AssetView::MediaViewPrivate::onDeleteAssetsShortcut()
{
    onDeleteAssets();
}

// Offers the table's columns for showing and hiding. The map sorts them by title, so the menu is
// alphabetical and its order says nothing about the column number; that number travels in each
// action's data.
void AssetView::MediaViewPrivate::onHeaderCustomContextMenuRequested(const QPoint &pt)
{
    if (currentItemView != ui.tableView || !model)
        return;
    QMap<QString, int> titles;
    const int columns = model->columnCount(QModelIndex());
    for (int column = 0; column < columns; ++column)
        titles.insert(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), column);
    QHeaderView *header = ui.tableView->horizontalHeader();
    auto menu = new StayOpenMenu(header);
    // popup() returns at once, so the menu cannot be deleted here and does it itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        QAction *action = menu->addAction(it.key());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(it.value()));
        action->setData(it.value());
        // The name column cannot be hidden.
        if (it.key() == QLatin1String("Name"))
            action->setEnabled(false);
    }
    connect(menu, &QMenu::triggered, this, &MediaViewPrivate::onHeaderCustomContextMenuActionTriggered);
    menu->popup(header->mapToGlobal(pt));
}

void AssetView::MediaViewPrivate::onHeaderCustomContextMenuActionTriggered(QAction *action)
{
    if (!action)
        return;
    // toInt() gives 0 for data that is no number, which would be a real column; ok tells the two
    // apart.
    bool ok = false;
    const int column = action->data().toInt(&ok);
    if (!ok || column < 0)
        return;
    QHeaderView *header = ui.tableView->horizontalHeader();
    header->setSectionHidden(column, !header->isSectionHidden(column));
    if (header->sectionSize(column) <= 0)
        header->resizeSection(column, header->defaultSectionSize());
}

namespace {

// Single bits, tested one by one against a clip's status. A status of 0x280 is 0x200 + 128, a clip
// that has a virtual parent and subclips of its own, so the menu offers "For subclips" and "For
// virtual source clip".
enum ClipStatus { HasParentClip = 64, HasChildClips = 128, HasVirtualParent = 0x200, HasVirtualChildren = 0x400 };
enum EntryStatus { Online = 1 };

// The default check: without a server or a signed-in user no feature is granted. The order of the
// tests keeps a missing server from being called.
bool signedInUserHas(int features)
{
    Admin::Server *server = Admin::Server::instance();
    return server && server->isLoggedIn() && server->hasFeatures(Kelm::Features(features));
}

// One check for all views, created on first use. It is returned by reference so that
// setFeatureCheck can replace it in place.
AssetView::FeatureCheck &featureCheck()
{
    static AssetView::FeatureCheck check = signedInUserHas;
    return check;
}

// Compares the rates as displayed, so two that read the same count as equal. One entry without a
// valid clip makes the answer false. An empty list gives true, but buildContextMenu has returned
// before it could ask with one.
bool sameFrameRate(const QList<AssetEntry> &entries)
{
    QString rate;
    for (const AssetEntry &entry : entries) {
        if (!entry.hasValidClip())
            return false;
        const QString text = entry.clip()->startTimecode().frameRate().toDisplayString();
        // A null string marks that no rate has been seen yet; the first entry sets the one that
        // the others must match.
        if (rate.isNull())
            rate = text;
        else if (text != rate)
            return false;
    }
    return true;
}

//! The local media file of an entry (mounted paths included): something to
//! show or open only when it is an existing regular file.
bool hasLocalMedia(const AssetEntry &entry)
{
    const QString path = entry.localPath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

Search::Filter filesFilter(Search::Field field, int type, Search::Match match, const QVariant &value)
{
    return Search::Filter(Search::SearchField(Search::SEARCH_FILES, field, type), match, value);
}

} // namespace

// An empty function brings back the default check of the signed-in user. The change holds for
// every view, and for menus built from then on.
void AssetView::setFeatureCheck(FeatureCheck check)
{
    featureCheck() = check ? std::move(check) : FeatureCheck(signedInUserHas);
}

bool AssetView::hasFeatures(int features)
{
    return featureCheck()(features);
}

bool AssetView::MediaViewPrivate::hasFeatures(int features)
{
    return AssetView::hasFeatures(features);
}

// Builds the menu without showing it. The result is null when no entry is selected; otherwise it
// is a child of the view and stays until the caller deletes it or the view goes.
QMenu *AssetView::createContextMenu()
{
    return d->buildContextMenu();
}

// Tells the view whether somebody answers openEntryInProject. Until then "Find in Project" is
// listed but disabled, as choosing it would only emit a signal. setOpenCapturesHandled does the
// same for "Open Captures...".
void AssetView::setOpenEntryInProjectHandled(bool handled)
{
    d->openEntryInProjectHandled = handled;
}

void AssetView::setOpenCapturesHandled(bool handled)
{
    d->openCapturesHandled = handled;
}

// Puts together the actions that suit the selection, the features granted and the services
// registered. The checks are made once, while building, so a menu must be built anew for each
// request. Items that concern one file or clip need a single selection, and where several entries
// are selected the first one often decides, which is the topmost by row.
QMenu *AssetView::MediaViewPrivate::buildContextMenu()
{
    const QList<AssetEntry> entries = view->selectedEntries();
    if (entries.isEmpty())
        return nullptr;
    const AssetEntry &first = entries.first();
    const bool single = entries.size() == 1;
    auto menu = new QMenu(view);
    auto add = [this](QMenu *to, const QString &text, void (MediaViewPrivate::*slot)()) {
        QAction *action = to->addAction(text, this, slot);
        action->setShortcut(QKeySequence());
        return action;
    };
    // The searches start from one clip's own data, so several selected entries, or one without a
    // clip, get no search menu. The four relations are offered only where the clip's status says
    // that there is something to find.
    if (single && first.hasValidClip()) {
        const int status = first.clip()->statusFlags();
        QMenu *search = menu->addMenu(tr("Search..."));
        add(search, tr("By clipname"), &MediaViewPrivate::onSearchByClipName);
        add(search, tr("By clip period"), &MediaViewPrivate::onSearchByCaptureTime);
        add(search, tr("By capture"), &MediaViewPrivate::onSearchByCapture);
        if (status & HasChildClips)
            add(search, tr("For subclips"), &MediaViewPrivate::onSearchByMasterClip);
        if (status & HasParentClip)
            add(search, tr("For source clip"), &MediaViewPrivate::onSearchByParentClip);
        if (status & HasVirtualChildren)
            add(search, tr("For virtual subclips"), &MediaViewPrivate::onSearchByVirtualMasterClip);
        if (status & HasVirtualParent)
            add(search, tr("For virtual source clip"), &MediaViewPrivate::onSearchByVirtualParentClip);
    }
    if (single && hasLocalMedia(first)) {
        add(menu, tr("Explore to..."), &MediaViewPrivate::onExploreToClip);
        add(menu, tr("Open..."), &MediaViewPrivate::onOpenClip);
    }
    // Needs the feature, an entry marked online and something that can be scanned: a clip, a file
    // or an image.
    if (single && featureCheck()(Kelm::ScanFeature) && (first.statusFlags() & Online)
        && (first.hasValidClip() || first.hasValidFile() || first.hasValidImage()))
        add(menu, tr("Scan"), &MediaViewPrivate::onScanAsset);
    if (single && first.hasValidSequence())
        add(menu, tr("Find in Project"), &MediaViewPrivate::onOpenSequenceInProject)
            ->setEnabled(openEntryInProjectHandled);
    if (featureCheck()(Kelm::DownloadFeature))
        add(menu, tr("Download Proxy..."), &MediaViewPrivate::onDownloadProxy);
    // The metadata dialogs and the deletion come from later folders: offered once registered.
    if (AssetMetaDataDialogs::instance() && !first.hasValidSequence()) {
        add(menu, tr("Metadata Import..."), &MediaViewPrivate::onImport);
        QMenu *exports = menu->addMenu(tr("Metadata Export..."));
        add(exports, tr("Asset Metadata"), &MediaViewPrivate::onExport);
        if (single && first.hasValidClip())
            add(exports, tr("Markers"), &MediaViewPrivate::onExportMarkers);
        if (featureCheck()(Kelm::MetaDataWritesFeature))
            add(menu, tr("Metadata Update..."), &MediaViewPrivate::onUpdateMetaData);
    }
    if (Deletion::AssetDeleter::instance() && canDeleteAll(entries) && !first.hasValidSequence()) {
        QMenu *remove = menu->addMenu(tr("Delete..."));
        add(remove, tr("All"), &MediaViewPrivate::onDeleteAssets);
        add(remove, tr("Online Clips"), &MediaViewPrivate::onDeleteAssetsFiles);
        add(remove, tr("Backup Clips"), &MediaViewPrivate::onDeleteAssetsBackups);
        add(remove, tr("Kelm Proxy Clips"), &MediaViewPrivate::onDeleteAssetsProxy);
        add(remove, tr("Kelm Metadata"), &MediaViewPrivate::onDeleteAssetsMetaData);
        add(remove, tr("Advanced..."), &MediaViewPrivate::onDeleteTypeView);
    }
    // Clips can be put into one capture only if they agree on the frame rate; the same test drops
    // the item when any selected entry has no valid clip.
    if (featureCheck()(Kelm::UpdateAllMetaDataFeature) && sameFrameRate(entries)) {
        QMenu *capture = menu->addMenu(tr("Capture..."));
        add(capture, tr("Create..."), &MediaViewPrivate::onCreateCapture);
    }
    const Automation &service = automation();
    // The automation service is a set of functions that may be unset, so each is tested before its
    // call. Without a template for these items the submenu is left out rather than shown empty.
    if (service.available && service.available()) {
        QList<AutomationItem> items;
        for (const AssetEntry &entry : entries)
            items << AssetView::automationItem(entry);
        const QStringList templates = service.templates ? service.templates(items) : QStringList();
        if (!templates.isEmpty()) {
            QMenu *automationMenu = menu->addMenu(tr("Automation..."));
            for (const QString &name : templates)
                add(automationMenu, name, &MediaViewPrivate::onActivateAutomationTemplate);
        }
    }
    if (entries.size() > 1)
        add(menu, tr("Open Captures..."), &MediaViewPrivate::onOpenInterleavedViewOfCaptures)
            ->setEnabled(openCapturesHandled);
    QMenu *copy = menu->addMenu(tr("Copy..."));
    add(copy, tr("Name"), &MediaViewPrivate::onCopyAssetName);
    add(copy, tr("Asset ID"), &MediaViewPrivate::onCopyAssetID);
    add(copy, tr("Item ID"), &MediaViewPrivate::onCopyItemID);
    return menu;
}

// exec() returns only after the menu has closed and the slot of the chosen action has run, dialogs
// included, so the menu can be deleted right after it.
void AssetView::MediaViewPrivate::onCustomContextMenuRequested(const QPoint &pt)
{
    QMenu *menu = buildContextMenu();
    if (!menu)
        return;
    menu->exec(view->mapToGlobal(pt));
    delete menu;
}

// Wraps the filters into a description that all of them must match and emits it. The view does not
// run the search; whoever receives the signal does.
void AssetView::MediaViewPrivate::searchCurrentClip(const QList<Search::Filter> &filters)
{
    Search::Description description;
    description.root.rule = Search::MATCH_ALL;
    description.root.filters = filters;
    emit view->search(description);
}

void AssetView::MediaViewPrivate::onSearchByClipName()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidClip())
        searchCurrentClip({ filesFilter(Search::CLIPNAME, QMetaType::QString, Search::EQUAL_TO,
                                        entry.clip()->displayName(0)) });
}

// Looks for clips of the same capture date that begin and end within this clip's period. The
// frames are dropped: a clip from 10:00:05:12 to 10:03:20:03 asks for a start of 10:00:05 or later
// and an end of 10:03:20 or earlier.
void AssetView::MediaViewPrivate::onSearchByCaptureTime()
{
    const AssetEntry entry = view->currentEntry();
    if (!entry.hasValidClip())
        return;
    const Kelm::ClipPtr clip = entry.clip();
    const Media::Timecode start = clip->startTimecode();
    const Media::Timecode end = clip->endTimecode();
    searchCurrentClip({
        filesFilter(Search::CAPTURED, QMetaType::QDate, Search::EQUAL_TO, clip->metaData().captured()),
        filesFilter(Search::CLIP_START_TIME, QMetaType::QTime, Search::GREATER_THAN_EQUAL_TO,
                    QTime(start.hours(), start.minutes(), start.seconds())),
        filesFilter(Search::CLIP_END_TIME, QMetaType::QTime, Search::LESS_THAN_EQUAL_TO,
                    QTime(end.hours(), end.minutes(), end.seconds())),
    });
}

void AssetView::MediaViewPrivate::onSearchByCapture()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidClip())
        searchCurrentClip({ Search::Filter(Search::CAPTURE_ID, Search::EQUAL_TO, entry.clip()->captureData().captureID()) });
}

// Finds the subclips: the clips whose parent is this one. onSearchByParentClip goes the other way
// and looks for the clip whose id this one names as its parent. The two searches for virtual clips
// mirror each other in the same manner.
void AssetView::MediaViewPrivate::onSearchByMasterClip()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidClip())
        searchCurrentClip({ filesFilter(Search::CLIP_PARENT, QMetaType::Int, Search::EQUAL_TO, entry.clip()->id()) });
}

void AssetView::MediaViewPrivate::onSearchByParentClip()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidClip())
        searchCurrentClip(
            { filesFilter(Search::CLIP_ID, QMetaType::Int, Search::EQUAL_TO, entry.clip()->parentClipID()) });
}

void AssetView::MediaViewPrivate::onSearchByVirtualMasterClip()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidClip())
        searchCurrentClip(
            { filesFilter(Search::CLIP_VIRTUAL_PARENT, QMetaType::Int, Search::EQUAL_TO, entry.clip()->id()) });
}

void AssetView::MediaViewPrivate::onSearchByVirtualParentClip()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidClip())
        searchCurrentClip(
            { filesFilter(Search::CLIP_ID, QMetaType::Int, Search::EQUAL_TO, entry.clip()->virtualParentClipID()) });
}

// The file is looked up again, since it can have vanished or been unmounted after the menu was
// built. That case passes silently; the warning is for an existing file that could not be shown.
void AssetView::MediaViewPrivate::onExploreToClip()
{
    const AssetEntry entry = view->currentEntry();
    if (hasLocalMedia(entry) && !entry.showInExplorer())
        qWarning() << "could not show" << entry.localPath();
}

void AssetView::MediaViewPrivate::onOpenClip()
{
    const AssetEntry entry = view->currentEntry();
    if (hasLocalMedia(entry) && !entry.openWithDefaultApplication())
        qWarning() << "could not open" << entry.localPath();
}

void AssetView::MediaViewPrivate::onOpenSequenceInProject()
{
    const AssetEntry entry = view->currentEntry();
    if (entry.hasValidSequence())
        emit view->openEntryInProject(entry);
}

void AssetView::MediaViewPrivate::onDownloadProxy()
{
    const QList<AssetEntry> entries = view->selectedEntries();
    if (entries.isEmpty())
        return;
    DownloadProxyDialog dialog;
    dialog.setEntries(entries);
    dialog.init();
    dialog.exec();
}

// The dialog is given the whole selection and runs modally. Cancelling it leaves the view as it
// was.
void AssetView::MediaViewPrivate::onCreateCapture()
{
    const QList<AssetEntry> entries = view->selectedEntries();
    if (entries.isEmpty())
        return;
    MergeClipsDialog dialog;
    dialog.setEntries(entries);
    dialog.init();
    // A new capture: the view shows it when it is shown and has something to refresh.
    if (dialog.exec() == QDialog::Accepted)
        view->refresh();
}

// Collects the captures behind the selection as a set, so each is opened once: clips of captures
// 7, 7 and 9 give 7 and 9. A capture chain gives its log id, a clip the id of its capture, and
// other entries add nothing. If no id is found, no signal goes out.
void AssetView::MediaViewPrivate::onOpenInterleavedViewOfCaptures()
{
    const QList<AssetEntry> entries = view->selectedEntries();
    if (entries.isEmpty())
        return;
    QSet<int> captures;
    for (const AssetEntry &entry : entries) {
        if (entry.sequence() && entry.sequence()->type() == Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN)
            captures.insert(entry.sequence()->logID());
        else if (entry.clip())
            captures.insert(entry.clip()->captureData().captureID());
    }
    qDebug() << "captures:" << captures;
    if (!captures.isEmpty())
        emit view->openCaptures(captures);
}

// Puts one value per selected entry on the clipboard, separated by commas and in row order. An
// entry without asset data still takes its place with -1, so ids of 12, none and 15 give
// "12,-1,15". An item other than "name" and "asset_id" yields the asset type id.
void AssetView::MediaViewPrivate::copyItemsToClipBoard(const QString &item)
{
    const QList<AssetEntry> entries = view->selectedEntries();
    if (entries.isEmpty())
        return;
    QStringList texts;
    for (const AssetEntry &entry : entries) {
        if (item == QLatin1String("name")) {
            texts << entry.name();
            continue;
        }
        const Kelm::AssetPtr asset = entry.asset();
        const Kelm::AssetData *header = asset ? asset->assetData() : nullptr;
        const int id = !header ? -1 : item == QLatin1String("asset_id") ? header->assetID() : header->assetTypeID();
        texts << QString::number(id);
    }
    QGuiApplication::clipboard()->setText(texts.join(QLatin1Char(',')));
}

void AssetView::MediaViewPrivate::onCopyAssetName() { copyItemsToClipBoard(QStringLiteral("name")); }
void AssetView::MediaViewPrivate::onCopyAssetID() { copyItemsToClipBoard(QStringLiteral("asset_id")); }
void AssetView::MediaViewPrivate::onCopyItemID() { copyItemsToClipBoard(QStringLiteral("item_id")); }

AssetView::AssetView(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , d(new MediaViewPrivate(this))
{
    // Both headers report to the same signal, so a receiver calls sorting() to learn the order
    // that now counts.
    connect(d, &MediaViewPrivate::entryChosen, this, &AssetView::entryChosen);
    connect(d->ui.tableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &AssetView::sortIndicatorChanged);
    connect(d->ui.treeView->header(), &QHeaderView::sortIndicatorChanged, this, &AssetView::sortIndicatorChanged);
}

AssetView::~AssetView()
{
    // The item views go with the form; they must not keep the models we delete.
    for (QAbstractItemView *itemView : { static_cast<QAbstractItemView *>(d->ui.listView),
                                         static_cast<QAbstractItemView *>(d->ui.tableView),
                                         static_cast<QAbstractItemView *>(d->ui.treeView) })
        itemView->setModel(nullptr);
    // Deleted here rather than left to QObject, while the widgets of the form still exist.
    // Deleting a child takes it out of its parent's list, so it is not deleted again.
    delete d;
    d = nullptr;
}

// Takes ownership of the store: the previous one is deleted here, the last one with the view. The
// chain of models is rebuilt in the present mode, also for a null store, so that a model exists
// after the first call.
void AssetView::setStore(AssetDataStore *store)
{
    // The store we hold (or none again): deleting it and installing it again
    // would leave a dangling store, and a rebuild would throw the header's
    // layout away for nothing.
    if (store == d->store && d->model)
        return;
    if (d->store) {
        // The model must let go of the old store while that still exists.
        if (d->model)
            d->model->setStore(nullptr);
        delete d->store;
        d->store = nullptr;
    }
    d->store = store;
    d->rebuildModel(d->viewMode);
}

AssetDataStore *AssetView::store() const { return d->store; }

void AssetView::refresh()
{
    if (isEnabled() && d->store && d->model)
        d->store->refresh();
}

void AssetView::setViewMode(int mode) { d->rebuildModel(mode); }
int AssetView::viewMode() const { return d->viewMode; }

// Only the width counts; updateIconLayout derives the height from it, so a size that differs in
// height alone changes nothing.
void AssetView::setThumbnailSize(const QSize &size)
{
    if (size.width() == d->thumbnailWidth)
        return;
    d->thumbnailWidth = size.width();
    d->updateIconLayout();
}

void AssetView::setAspectRatio(const Media::AspectRatio &ratio)
{
    d->delegate->setAspectRatio(ratio);
    d->updateIconLayout();
}

// Gives the width below which fitColumnsToContents lets no column fall, measured on a sample text
// in the table's present font. Columns without a sample get 0, which means no lower limit.
int AssetView::leastColumnWidth(int column) const
{
    QTableView *table = d->ui.tableView;
    // The text's margins on both sides, the grid line the cell leaves, and the
    // few pixels the laid-out text takes beyond its rounded advance (a cell a
    // pixel or two short of it is elided).
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1 + 3;
    const QFontMetrics metrics = table->fontMetrics();
    switch (column) {
    case MediaMetaDataModel::SizeColumn:
        // As wide as the sizes rows bring, before they come: a column that
        // widens with them pushes the capture times out of a panel sized
        // beside it.
        return qMax(80, metrics.horizontalAdvance(QStringLiteral("999.99 MB")) + margins);
    case MediaMetaDataModel::ResolutionColumn:
        return qMax(60, metrics.horizontalAdvance(QStringLiteral("3840 x 2160")) + margins);
    case MediaMetaDataModel::CapturedColumn: {
        auto *delegate = qobject_cast<QStyledItemDelegate *>(table->itemDelegate());
        const QDateTime sample(QDate(2026, 12, 28), QTime(23, 58, 58));
        // The delegate formats the sample, so that it is measured in the form in which the cells
        // show their dates. Month, day and hour have two digits, as a date with fewer would come
        // out too narrow.
        const QString text = delegate ? delegate->displayText(sample, table->locale())
                                      : table->locale().toString(sample, QLocale::ShortFormat);
        return qMax(120, metrics.horizontalAdvance(text) + margins);
    }
    default:
        return 0;
    }
}

// Saves the layout of the table in the details mode and of the tree in any other. While the
// columns are still fitted automatically, the table's state is also remembered in fittedState, by
// which restoreHeaderState recognises it; a layout with widths of the user's own clears that.
QByteArray AssetView::headerState() const
{
    if (d->viewMode != DetailsMode)
        return d->ui.treeView->header()->saveState();
    const QByteArray state = d->ui.tableView->horizontalHeader()->saveState();
    d->fittedState = d->fitColumns ? state : QByteArray();
    return state;
}

// Restores a layout, or sets starting widths if the state is empty. The icon and list modes have
// no header to restore and only take the template's order.
void AssetView::restoreHeaderState(const QByteArray &state)
{
    QHeaderView *header = nullptr;
    if (d->viewMode == DetailsMode)
        header = d->ui.tableView->horizontalHeader();
    else if (d->viewMode == CapturesMode || d->viewMode == FoldersMode)
        header = d->ui.treeView->header();
    if (header) {
        // The same bytes that headerState saved during automatic fitting hold no width chosen by
        // the user, so fitting goes on after them. Any other state is taken as the user's own and
        // ends it.
        const bool stillFitting = d->fitColumns && header == d->ui.tableView->horizontalHeader() && !state.isEmpty()
                                  && state == d->fittedState;
        d->fitColumns = false;
        if (!state.isEmpty()) {
            header->restoreState(state);
            if (stillFitting) {
                // Set only after the restore, because resizing the sections reports
                // sectionResized, and that handler would clear the flag again. The starting widths
                // below keep to the same order.
                d->fitColumns = true;
                d->fitColumnsToContents();
            }
        } else {
            const int widths[] = { 200, 80, 60, 120 };
            for (int i = 0; i < 4; ++i)
                header->resizeSection(i, widths[i]);
            // A first start: what the first columns show reads whole, until
            // the user sizes them.
            if (header == d->ui.tableView->horizontalHeader()) {
                d->fitColumns = true;
                d->fitColumnsToContents();
            }
        }
    }
    d->onTemplateChanged();
}

Search::Sorting AssetView::sorting() const
{
    if (!d->model)
        return Search::Sorting();
    // The list has no header: it shows the order of the table's, so the store
    // must page in that order too.
    const QHeaderView *header = d->currentItemView == d->ui.listView ? d->ui.tableView->horizontalHeader()
                                                                     : d->sortHeader();
    // The header knows only a column number; the model translates it into the field by which the
    // store sorts its pages.
    Search::Sorting sorting = d->model->sortingForColumn(header->sortIndicatorSection());
    sorting.order = header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0;
    return sorting;
}

// Returns the selected rows as entries from top to bottom, leaving out rows without a valid entry.
// Most menu actions work on this list, and its first entry decides which of them are offered.
QList<AssetEntry> AssetView::selectedEntries() const
{
    QList<AssetEntry> entries;
    if (!d->model || !d->selectionModel)
        return entries;
    QModelIndexList indexes;
    for (const QModelIndex &index : d->selectionModel->selectedIndexes()) {
        // A selected row of the table has one index per column; taking column 0 alone counts each
        // row once.
        if (index.column() == 0)
            indexes.append(index);
    }
    // Model indexes compare by row first and know nothing of their parents' order. In a tree, row
    // 0 of two folders therefore comes before row 1 of either.
    std::sort(indexes.begin(), indexes.end());
    for (const QModelIndex &index : indexes) {
        const AssetEntry entry = d->model->entry(d->sortModel->mapToSource(index));
        if (entry.isValid())
            entries.append(entry);
    }
    return entries;
}

// The entry of the current index, the one with the keyboard focus, which need not be the whole
// selection. It is invalid when there is no model or no current index.
AssetEntry AssetView::currentEntry() const
{
    if (!d->model || !d->selectionModel || !d->selectionModel->currentIndex().isValid())
        return AssetEntry();
    return d->model->entry(d->sortModel->mapToSource(d->selectionModel->currentIndex()));
}

// Zooms only the item view now in front; the other two keep their font sizes.
bool AssetView::increaseFontSize()
{
    AbstractTextZoomInterface::increaseFontSize(d->currentItemView);
    return true;
}

bool AssetView::decreaseFontSize()
{
    AbstractTextZoomInterface::decreaseFontSize(d->currentItemView);
    return true;
}

QListView *AssetView::listView() const { return d->ui.listView; }
QTableView *AssetView::tableView() const { return d->ui.tableView; }
QTreeView *AssetView::treeView() const { return d->ui.treeView; }
QStackedWidget *AssetView::stack() const { return d->ui.fileViewStack; }
QAbstractItemView *AssetView::currentItemView() const { return d->currentItemView; }
MediaMetaDataModel *AssetView::model() const { return d->model; }
MediaMetaDataSortModel *AssetView::sortModel() const { return d->sortModel; }
AssetViewItemDelegate *AssetView::delegate() const { return d->delegate; }
