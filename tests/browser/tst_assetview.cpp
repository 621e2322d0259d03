/*
 * Tests the asset view on stores filled by hand: view modes, selection, sorting, header columns,
 * context menus and painted rows. Each test makes its own view, gives it a store from one of the
 * helpers, picks a mode and then checks the sort model, the header or the signals. The view owns
 * its store and deletes it when another is set, so a store goes to one view only. The rights check
 * and the current template belong to the whole program, so a test that sets one puts it back
 * itself. The rows come from addEntry() alone, since the test store loads nothing.
 */
#include "assets/assetsfixture.h"
#include "support/windowwait.h"
#include "assets/sequence.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/assetview.h"
#include "browser/mediametadatamodel.h"
#include "browser/mediametadatasortmodel.h"
#include "browser/stayopenmenu.h"
#include "data/clipdata.h"
#include "data/essencedata.h"
#include "data/filedata.h"
#include "data/filelocationdata.h"
#include "search/searchdescription.h"
#include "support/messagelog.h"
#include "widgets/customui/customui.h"
#include "widgets/customui/fakemetadataservice.h"
#include "widgets/kelmsignals.h"

#include <QtTest>

#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QListView>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;

namespace {

// A store without a search behind it: init() does nothing and refresh() only counts, so a test can
// tell whether the view passed a refresh on and no row appears that it did not add.
class ViewStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// Numbers the clips from 1 and names them after their number. The store has no owner yet; the view
// it is given to takes it over.
ViewStore *filledStore(int count)
{
    auto store = new ViewStore;
    for (int id = 1; id <= count; ++id)
        store->addEntry(new AssetEntry(ClipPtr(new Clip(clipRecord(id, QStringLiteral("clip %1").arg(id)), false))));
    return store;
}

//! Clips with a video file each, so that the trees have rows too: one capture
//! per clip, and a location outside any media space, which the folders tree
//! shows at its top.
ViewStore *placedStore(int count)
{
    auto store = new ViewStore;
    for (int id = 1; id <= count; ++id) {
        Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
        Kelm::FileData file;
        file.setFileID(id);
        Kelm::FileLocationData where(file);
        where.locations() << Kelm::LocationData(id, 100 + id, QString(), QUuid(), QString(),
                                                QStringLiteral("c%1.mxf").arg(id), false, QDateTime(), QVariant());
        Kelm::VideoEssenceData video;
        // The file reaches the clip through its video essence. Without one a clip has no location,
        // and the folders tree would have nothing to place it by.
        video.setFile(where);
        record.setVideo({ video });
        // The setters above count as changes. Clearing the marks lets the clip enter the store
        // like one that was just loaded.
        record.clearModified();
        store->addEntry(new AssetEntry(ClipPtr(new Clip(record, false))));
    }
    return store;
}

//! Clips with the relations whose status bits the menu looks at, each at its rate.
ViewStore *relatedClips(const QList<int> &rates, int relations)
{
    // The related ids are made from the clip's own: clip 1 gets the parent 101, the virtual parent
    // 201 and the virtual child 301. A search for 101 therefore shows which relation it was built
    // from.
    auto store = new ViewStore;
    int id = 1;
    for (int fps : rates) {
        Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
        const Media::FrameRate rate(fps, 1, false);
        Kelm::VideoEssenceData video;
        video.setFrameRate(rate);
        // The start is twelve frames past the second, so that searchesByTheClip() can see that the
        // frames are dropped when the timecode becomes a time of day.
        video.setTimecodeStart(Media::Timecode(10, 0, 0, 12, rate));
        video.setTimecodeEnd(Media::Timecode(10, 0, 30, 0, rate));
        record.setVideo({ video });
        // The bits are independent: 64 sets a parent, 0x200 a virtual parent and 0x400 a virtual
        // child. A row of contextMenu_data() joins the last two to get both virtual links on one
        // clip.
        if (relations & 64)
            record.setParentClipID(100 + id);
        if (relations & 0x200)
            record.setVirtualParentClipID(200 + id);
        if (relations & 0x400)
            record.setVirtualChildClipIDs({ 300 + id });
        record.clearModified();
        store->addEntry(new AssetEntry(ClipPtr(new Clip(record, false))));
        ++id;
    }
    return store;
}

// Takes the top level only, where a submenu appears under its own title. Disabled actions are
// listed as well, so a test of the texts says nothing about what can be clicked.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Keeps the order and any repeats, which selectAllAndSelectedEntries() needs to see that a row is
// not returned once per column.
QStringList entryNames(const QList<AssetEntry> &entries)
{
    QStringList names;
    for (const AssetEntry &entry : entries)
        names << entry.name();
    return names;
}

} // namespace

// QtTest runs the slots in the order declared here, and a slot ending in _data fills the table for
// the one with the same name. There is no cleanup() slot, so each test has to undo its own changes
// to shared state.
class TestAssetView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewModes_data();
    void viewModes();
    void storeOwnership();
    void selectAllAndSelectedEntries();
    void sortingForTheStore();
    void rowsFollowTheArrowAfterTemplateColumns();
    void templateSortOrderOnTheShownColumn_data();
    void templateSortOrderOnTheShownColumn();
    void columnMenu();
    void firstStartColumnsReadWhole_data();
    void firstStartColumnsReadWhole();
    void namesKeepTheirFirstLetters_data();
    void namesKeepTheirFirstLetters();
    void contextMenu_data();
    void contextMenu();
    void searchesByTheClip();
    void paintedPicturesLeaveWithTheirRows();
    void itemsOnlyOfferedWhenSomethingActsOnThem_data();
    void itemsOnlyOfferedWhenSomethingActsOnThem();
};

// The reader reports through its reference that an answer was given and then returns false. It is
// set on the class and stays for the whole run, so the stores here get a fixed answer.
void TestAssetView::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

// The icon is three quarters as high as wide, rounded down: 177 gives 132. The grid adds 3 to the
// height, 132 to 135, but in icon mode 3 to the width and 30 to the height, 177 by 132 to 180 by
// 162. Without a width the list falls back to 80, while icon mode keeps 0 and leaves only the
// added 3 and 30. The pages are 0 for the list, 1 for the table and 2 for the tree.
void TestAssetView::viewModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("itemView");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<QSize>("grid");
    QTest::newRow("details") << 0 << 177 << 1 << "tableView" << QSize(177, 132) << QSize(177, 135);
    QTest::newRow("icons") << 1 << 177 << 0 << "listView" << QSize(177, 132) << QSize(180, 162);
    QTest::newRow("list") << 2 << 177 << 0 << "listView" << QSize(177, 132) << QSize(177, 135);
    QTest::newRow("list, no width") << 2 << 0 << 0 << "listView" << QSize(80, 60) << QSize(80, 63);
    QTest::newRow("icons, no width") << 1 << 0 << 0 << "listView" << QSize(0, 0) << QSize(3, 30);
    QTest::newRow("captures") << 4 << 120 << 2 << "treeView" << QSize(120, 90) << QSize(120, 93);
    QTest::newRow("folders") << 5 << 120 << 2 << "treeView" << QSize(120, 90) << QSize(120, 93);
}

void TestAssetView::viewModes()
{
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(int, page);
    QFETCH(QString, itemView);
    QFETCH(QSize, icon);
    QFETCH(QSize, grid);
    MessageLog log;
    AssetView view;
    // The height passed equals the width, yet the icon expected for 177 is 132 high: the shape
    // comes from the width and not from this second number.
    view.setThumbnailSize(QSize(width, width));
    view.setStore(placedStore(3));
    view.setViewMode(mode);
    view.show();
    QCOMPARE(view.viewMode(), mode);
    QCOMPARE(view.stack()->currentIndex(), page);
    QCOMPARE(view.currentItemView()->objectName(), itemView);
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(view.currentItemView()->model(), static_cast<QAbstractItemModel *>(view.sortModel()));
    QCOMPARE(view.currentItemView()->model()->rowCount(), 3);
    QCOMPARE(view.currentItemView()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view.currentItemView()->dragDropMode(), QAbstractItemView::DragOnly);
    QCOMPARE(view.listView()->iconSize(), icon);
    QCOMPARE(view.listView()->gridSize(), grid);
    // The other modes show the table or the tree, so the list's own mode is of no interest there.
    if (mode == 1 || mode == 2)
        QCOMPARE(view.listView()->viewMode(), mode == 1 ? QListView::IconMode : QListView::ListMode);
    // Activation hands the row's entry on.
    QStringList chosen;
    connect(&view, &AssetView::entryChosen, this, [&chosen](const AssetEntry &entry) { chosen << entry.name(); });
    // Sent by hand in place of a double click. Row 1 of the sort model is the second clip; in the
    // trees it is a top-level group, which hands on the clip it stands for.
    emit view.currentItemView()->activated(view.sortModel()->index(1, 0));
    QCOMPARE(chosen, QStringList{ "clip 2" });
}

// Follows two stores through a view: set, set again, replaced and removed. The tracking pointers
// turn null when their store is deleted, so they can be tested without touching freed memory.
void TestAssetView::storeOwnership()
{
    MessageLog log;
    AssetView view;
    view.setViewMode(0);
    QPointer<ViewStore> first = filledStore(2);
    view.setStore(first);
    // Handing it the store it holds must not delete it under its own feet.
    view.setStore(first);
    QVERIFY(first);
    QCOMPARE(view.store(), first.data());
    QCOMPARE(view.model()->rowCount(), 2);
    view.refresh();
    QCOMPARE(first->refreshes, 1);
    // A disabled view must not pass a refresh on: the count stays at 1.
    view.setEnabled(false);
    view.refresh();
    QCOMPARE(first->refreshes, 1);
    view.setEnabled(true);
    QPointer<ViewStore> second = filledStore(1);
    view.setStore(second);
    // Checked without going through the event loop, so the old store has to be deleted within
    // setStore() itself and not later.
    QVERIFY(!first);
    QCOMPARE(view.model()->rowCount(), 1);
    // No store is a valid state: the old one is deleted and the model is left with no rows.
    view.setStore(nullptr);
    QVERIFY(!second);
    QCOMPARE(view.model()->rowCount(), 0);
    view.refresh(); // nothing to refresh: nothing happens
}

// Goes through all five modes with a new view each time, since a selection or a header order
// carried over from one mode could hide a fault in the next.
void TestAssetView::selectAllAndSelectedEntries()
{
    MessageLog log;
    for (int mode : { 0, 1, 2, 4, 5 }) {
        AssetView view;
        view.setStore(placedStore(4));
        view.setViewMode(mode);
        view.show();
        QVERIFY(TestSupport::exposed(&view));
        // The key press goes to the item view, so the window has to be exposed and that view
        // focused before the shortcut is sent.
        view.currentItemView()->setFocus();
        QTest::keySequence(view.currentItemView(), QKeySequence::SelectAll);
        const QItemSelectionModel *selection = view.currentItemView()->selectionModel();
        // The selection model counts cells, not rows. Four rows in a flat list of ten columns
        // would give forty indexes, hence the product in the comparison below.
        const int columns = view.sortModel()->columnCount();
        // Every row is selected: in the trees the rows inside the groups too.
        const bool tree = mode == 4 || mode == 5;
        // Counts a row and, in the trees, all rows below it: a group with one clip row in it makes
        // two. It is a std::function because it calls itself, which a lambda held in an auto
        // variable could not do by name.
        std::function<int(const QModelIndex &)> shownRows = [&](const QModelIndex &parent) {
            int rows = 0;
            for (int row = 0; row < view.sortModel()->rowCount(parent); ++row) {
                const QModelIndex index = view.sortModel()->index(row, 0, parent);
                rows += 1 + (tree ? shownRows(index) : 0);
            }
            return rows;
        };
        QCOMPARE(selection->selectedIndexes().size(), shownRows(QModelIndex()) * columns);
        // Each row once, in the order shown, although every column of it is selected
        // (in list mode the first column is the entry's description, its name first).
        QStringList shown;
        for (int row = 0; row < view.sortModel()->rowCount(); ++row)
            shown << view.sortModel()->index(row, 0).data().toString().section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(shown.size(), 4);
        if (tree) {
            // A group row and the clip rows in it stand for the same clip.
            const QStringList selected = entryNames(view.selectedEntries());
            // Compared as sets, since in a tree the same name can come back from the group and
            // from the clip row, and the order of the two levels does not matter here.
            QCOMPARE(QSet<QString>(selected.begin(), selected.end()), QSet<QString>(shown.begin(), shown.end()));
        } else {
            QCOMPARE(entryNames(view.selectedEntries()), shown);
        }
        // A rebuild starts with an empty selection.
        view.setViewMode(mode);
        QVERIFY(view.selectedEntries().isEmpty());
    }
}

// The view shows rows in an order of its own, but it also tells the store how to sort a search.
// The two have to agree in each mode, or the store would deliver the top results of another order.
void TestAssetView::sortingForTheStore()
{
    MessageLog log;
    AssetView view;
    view.setStore(filledStore(3));
    view.setViewMode(0);
    view.tableView()->horizontalHeader()->setSortIndicator(MediaMetaDataModel::CapturedColumn, Qt::DescendingOrder);
    const Search::Sorting captured = view.model()->sortingForColumn(MediaMetaDataModel::CapturedColumn);
    // Rules out that the comparison below holds merely because both sides are invalid.
    QVERIFY(captured.isValid());
    // The last number is the direction: 1 for descending here, 0 for the ascending case at the
    // end.
    QCOMPARE(view.sorting(), Search::Sorting(captured.fixedField, QString(), 1));
    // The list shows the table header's order; the store must be asked for the same.
    view.setViewMode(2);
    // The list has no header to click on, so the column chosen in the table has to come along when
    // the mode changes.
    QCOMPARE(view.sortModel()->sortColumn(), int(MediaMetaDataModel::CapturedColumn));
    QCOMPARE(view.sorting(), Search::Sorting(captured.fixedField, QString(), 1));
    view.setViewMode(1);
    QCOMPARE(view.sorting(), Search::Sorting(captured.fixedField, QString(), 1));
    view.setViewMode(4);
    view.treeView()->header()->setSortIndicator(0, Qt::AscendingOrder);
    // The trees have a header of their own, and column 0 is looked up in the model now in use, not
    // in the one the table had.
    QCOMPARE(view.sorting(), Search::Sorting(view.model()->sortingForColumn(0).fixedField, QString(), 0));
}

// A column added to an empty list must not make the view forget its sort column. The names are
// added unsorted afterwards, so the right order can only come from sorting that is still active.
void TestAssetView::rowsFollowTheArrowAfterTemplateColumns()
{
    MessageLog log;
    FakeMetadataService service;
    Kelm::CustomMetaDataFieldData mood;
    mood.setDbKey(QStringLiteral("MOOD"));
    mood.setName(QStringLiteral("Mood"));
    mood.setType(QMetaType::QString);
    mood.setExtends(Kelm::CustomMetaDataField::Assets);
    // The configuration is stored under the id that setCurrentTemplate() asks for below, so both
    // have to be 5.
    service.configurations.insert(5, FakeMetadataService::configuration(5, QStringLiteral("shoot"), { mood }));
    service.fields = { mood };

    AssetView view;
    auto *store = new ViewStore;
    view.setStore(store);
    view.setViewMode(0);
    view.tableView()->horizontalHeader()->setSortIndicator(MediaMetaDataModel::NameColumn, Qt::AscendingOrder);
    // The template's asset field arrives as a column while the list is empty,
    // as it does while the first search still runs.
    const int columns = view.model()->columnCount();
    CustomUI::instance()->setCurrentTemplate(5);
    // The template arrives some time after it was asked for. The change signal may only follow
    // once it is there, since the view takes the new columns from the current template.
    QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 5, 10000);
    emit KelmSignals::instance()->signalTemplateChanged(5);
    QCOMPARE(view.model()->columnCount(), columns + 1);

    int id = 1;
    for (const char *name : { "delta", "alpha", "charlie", "bravo" })
        store->addEntry(new AssetEntry(ClipPtr(new Clip(clipRecord(id++, QLatin1String(name)), false))));
    QStringList shown;
    for (int row = 0; row < view.sortModel()->rowCount(); ++row)
        shown << view.sortModel()->index(row, MediaMetaDataModel::NameColumn).data().toString();
    // The order of adding was delta, alpha, charlie, bravo, and their ids rise in that order too,
    // so neither insertion nor id order would pass.
    QCOMPARE(shown, (QStringList{ "alpha", "bravo", "charlie", "delta" }));
    QCOMPARE(view.sortModel()->sortColumn(), int(MediaMetaDataModel::NameColumn));
    // The current template outlives this view. Left at 5, it would add its column to the views of
    // later tests.
    CustomUI::instance()->setCurrentTemplate(0);
}

// "column" is where the sort arrow should land. The same field has another position in each
// layout: Modified is column 3 in the captures tree but has the table's own number in details and
// folders. A value of -1 means that the view lacks the field and the sorting stays as it was.
void TestAssetView::templateSortOrderOnTheShownColumn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("column");
    QTest::newRow("details, modified") << 0 << int(Search::MODIFIED) << int(MediaMetaDataModel::ModifiedColumn);
    QTest::newRow("details, status") << 0 << int(Search::STATUS) << int(MediaMetaDataModel::StatusColumn);
    // The captures tree has columns of its own: "Modified" is its fourth.
    QTest::newRow("captures, modified") << 4 << int(Search::MODIFIED) << 3;
    QTest::newRow("captures, status") << 4 << int(Search::STATUS) << 8;
    QTest::newRow("captures, comment: no such column") << 4 << int(Search::COMMENTS) << -1;
    QTest::newRow("folders, modified") << 5 << int(Search::MODIFIED) << int(MediaMetaDataModel::ModifiedColumn);
}

// A template's sort order lands on the column that shows its field in the
// current view, never on a column of another view's layout.
void TestAssetView::templateSortOrderOnTheShownColumn()
{
    QFETCH(int, mode);
    QFETCH(int, field);
    QFETCH(int, column);
    MessageLog log;
    FakeMetadataService service;
    Kelm::CustomMetaDataConfigurationData shoot = FakeMetadataService::configuration(6, QStringLiteral("sorted"), {});
    // Switches the template's own order on and asks for the field in descending order, which the
    // checks below look for.
    shoot.sortOrder() = { true, Search::Sorting(field, QString(), 1) };
    service.configurations.insert(6, shoot);

    AssetView view;
    view.setStore(placedStore(3));
    view.setViewMode(mode);
    // Remembered for the row without a matching column, where nothing may change.
    const int before = view.sortModel()->sortColumn();
    CustomUI::instance()->setCurrentTemplate(6);
    QTRY_COMPARE_WITH_TIMEOUT(CustomUI::instance()->currentTemplate().id(), 6, 10000);
    emit KelmSignals::instance()->signalTemplateChanged(6);
    QCOMPARE(view.sortModel()->sortColumn(), column < 0 ? before : column);
    if (column >= 0) {
        // Each layout has its own header, and the arrow has to be looked for on the one being
        // shown. Arrow and sort model are checked apart, since either could move without the
        // other.
        const QHeaderView *header = mode == 0 ? view.tableView()->horizontalHeader() : view.treeView()->header();
        QCOMPARE(header->sortIndicatorSection(), column);
        QCOMPARE(view.sortModel()->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(view.sorting().fixedField, field);
    }
    CustomUI::instance()->setCurrentTemplate(0);
}

// Uses the header's menu like a user: opens it, hides a column and shows it again. The end of the
// test turns to the widths that an empty header state leaves.
void TestAssetView::columnMenu()
{
    MessageLog log;
    AssetView view;
    view.setStore(filledStore(1));
    view.setViewMode(0);
    view.show();
    QHeaderView *header = view.tableView()->horizontalHeader();
    // Stands in for a right click. The handler returns while the menu is still open, and the menu
    // is a child of the header, which is how the next line finds it.
    emit header->customContextMenuRequested(QPoint(5, 5));
    auto menu = header->findChild<StayOpenMenu *>();
    QVERIFY(menu);
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    QStringList sorted = titles;
    // The plain comparison goes by character code, so the menu has to be sorted the same way and
    // not by the rules of a language.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(titles, sorted);
    QCOMPARE(titles.first(), QStringLiteral("Aspect Ratio"));
    QAction *name = menu->actions().at(titles.indexOf("Name"));
    // The name column cannot be hidden, so its item is listed but disabled.
    QVERIFY(!name->isEnabled());
    QAction *size = menu->actions().at(titles.indexOf("Size"));
    QVERIFY(size->isChecked());
    // A column dragged to nothing would stay invisible even when shown again. With the width at 0
    // before hiding, the second trigger has to bring back the default width.
    header->resizeSection(MediaMetaDataModel::SizeColumn, 0);
    size->trigger();
    QVERIFY(header->isSectionHidden(MediaMetaDataModel::SizeColumn));
    size->trigger();
    QVERIFY(!header->isSectionHidden(MediaMetaDataModel::SizeColumn));
    QCOMPARE(header->sectionSize(MediaMetaDataModel::SizeColumn), header->defaultSectionSize());
    menu->close();
    // Empty header state: the first four columns get their standard widths at least.
    header->resizeSection(2, 33);
    view.restoreHeaderState(QByteArray());
    QCOMPARE(header->sectionSize(0), 200);
    QVERIFY(header->sectionSize(1) >= 80);
    QVERIFY(header->sectionSize(2) >= 60);
    QVERIFY(header->sectionSize(3) >= 120);
}

void TestAssetView::firstStartColumnsReadWhole_data()
{
    QTest::addColumn<bool>("keptAcrossTheStore");
    QTest::newRow("layout restored with the store there") << false;
    // The browser lays the view out before it has a store, keeps that layout
    // when the first store comes and restores it over the new model.
    QTest::newRow("layout kept across the first store") << true;
}

// Fills one row with long values and checks that the size, resolution and capture time columns are
// wide enough for their texts. The row has to be measured after the view is exposed, when fonts
// and style are settled.
void TestAssetView::firstStartColumnsReadWhole()
{
    QFETCH(bool, keptAcrossTheStore);
    // A clip as a first start lists it: a large file, a picture size and a
    // capture time, none of them cut short.
    auto store = new ViewStore;
    Kelm::ClipData record = clipRecord(1, QStringLiteral("Harbour interview"));
    Kelm::FileData file;
    file.setFileID(1);
    // The cast comes first so that the whole product is worked out in 64 bits; 26 times 1024 cubed
    // is about 27.9 thousand million and does not fit an int.
    file.setFilesize(qint64(26) * 1024 * 1024 * 1024 + 123456789);
    Kelm::VideoEssenceData video;
    video.setFile(Kelm::FileLocationData(file));
    video.setSize(Media::FrameSize(1920, 1080));
    record.setVideo({ video });
    record.metadata().setCaptured(QDateTime(QDate(2026, 12, 15), QTime(23, 58, 59)));
    record.clearModified();
    store->addEntry(new AssetEntry(ClipPtr(new Clip(record, false))));
    AssetView view;
    // The order matters here: the state is saved while the view has no store and restored after
    // the store has come. Widths frozen at the first step would be too narrow for rows nobody had
    // seen yet.
    if (keptAcrossTheStore) {
        view.setViewMode(0);
        view.restoreHeaderState(QByteArray());
        const QByteArray kept = view.headerState();
        view.setStore(store);
        view.restoreHeaderState(kept);
    } else {
        view.setStore(store);
        view.setViewMode(0);
        view.restoreHeaderState(QByteArray());
    }
    view.show();
    QVERIFY(TestSupport::exposed(&view));
    QTableView *table = view.tableView();
    QHeaderView *header = table->horizontalHeader();
    QTRY_COMPARE(table->model()->rowCount(), 1);
    for (int column : { int(MediaMetaDataModel::SizeColumn), int(MediaMetaDataModel::ResolutionColumn),
                        int(MediaMetaDataModel::CapturedColumn) }) {
        const QModelIndex cell = table->model()->index(0, column);
        QVERIFY(!cell.data().toString().isEmpty());
        // The cell's text as the view shows it, with the margins a style puts
        // around an item's text.
        const auto needed = [&] {
            // A delegate may write a value differently from its plain text, a date in the locale's
            // form for instance. The width has to be that of the text really drawn; without such a
            // delegate the plain text is used.
            auto *delegate = qobject_cast<QStyledItemDelegate *>(table->itemDelegate(cell));
            const QString text = delegate ? delegate->displayText(cell.data(), table->locale()) : cell.data().toString();
            const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
            return table->fontMetrics().horizontalAdvance(text) + 2 * margin;
        };
        // Tried repeatedly because the columns may adapt only after the event loop has run. The
        // needed width is worked out anew on each try and again for the message.
        QTRY_VERIFY2(header->sectionSize(column) >= needed(),
                     qPrintable(QStringLiteral("%1 (%2) is %3 px wide, it needs %4")
                                    .arg(table->model()->headerData(column, Qt::Horizontal).toString(),
                                         cell.data().toString())
                                    .arg(header->sectionSize(column))
                                    .arg(needed())));
    }
    // A column the user sized keeps its width as more rows come.
    header->resizeSection(MediaMetaDataModel::SizeColumn, 40);
    store->addEntry(new AssetEntry(ClipPtr(new Clip(record, false))));
    QTRY_COMPARE(table->model()->rowCount(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(MediaMetaDataModel::SizeColumn), 40);
}

// The number is a column width in average characters. Each name is tried with room for six and for
// three, so a failure names both the text and how tight the column was.
void TestAssetView::namesKeepTheirFirstLetters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("letters");
    // The widths a small screen's window gives the names: a word beside the
    // thumbnail with its status marks, and, where even that is too much, the
    // first letters.
    for (const char *name : {"Harbour interview", "Title cards", "Market square"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, a word").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << 6;
        QTest::newRow(qPrintable(QStringLiteral("%1, its first letters").arg(QLatin1String(name))))
            << QString::fromLatin1(name) << 3;
    }
}

// Draws one row in a narrow name column and examines the pixels beside the thumbnail. Reading the
// model would not do: it still holds the whole name when the view has drawn nothing but an
// ellipsis.
void TestAssetView::namesKeepTheirFirstLetters()
{
    QFETCH(QString, name);
    QFETCH(int, letters);
    auto store = new ViewStore;
    store->addEntry(new AssetEntry(ClipPtr(new Clip(clipRecord(1, name), false))));
    AssetView view;
    // The program's own font, whose ellipsis is as wide as two letters.
    view.setFont(QFont(QStringLiteral("arial")));
    view.setStore(store);
    view.setViewMode(0);
    view.restoreHeaderState(QByteArray());
    view.resize(600, 300);
    view.show();
    QVERIFY(TestSupport::exposed(&view));
    QTableView *table = view.tableView();
    QTRY_COMPARE(table->model()->rowCount(), 1);
    const QModelIndex cell = table->model()->index(0, MediaMetaDataModel::NameColumn);
    const int picture = qvariant_cast<QPixmap>(cell.data(Qt::DecorationRole)).width();
    // The text begins where the picture ends, so a missing picture would make all positions below
    // meaningless.
    QVERIFY(picture > 0);
    const QFontMetrics metrics = table->fontMetrics();
    // The column holds the picture, 16 pixels and the wanted number of average characters. With an
    // average of 6 pixels and three letters, that is the picture's width plus 34.
    table->horizontalHeader()->resizeSection(MediaMetaDataModel::NameColumn,
                                             picture + 16 + metrics.averageCharWidth() * letters);
    QCoreApplication::processEvents();
    // Taken from the viewport, whose coordinates are those of visualRect(), so the cell's
    // rectangle fits the image without an offset.
    const QImage shot = table->viewport()->grab().toImage();
    const QRect rect = table->visualRect(cell);
    // The ink beside the thumbnail: letters stand as high as capitals, an
    // ellipsis is a row of dots on the base line.
    const QColor base = table->palette().color(QPalette::Base);
    // Adds up how far the three colour channels lie from the background. On white, a grey of 191
    // gives three times 64, which is 192, and counts; a grey of 200 gives 165 and does not. The
    // faint edges of smoothed letters are left out this way.
    const auto inked = [&](int x, int y) {
        const QColor pixel = shot.pixelColor(x, y);
        return qAbs(pixel.red() - base.red()) + qAbs(pixel.green() - base.green()) +
                   qAbs(pixel.blue() - base.blue()) >=
               192;
    };
    const int from = rect.left() + picture + 1;
    // Start the wrong way round, so that the first inked pixel sets both. If nothing was drawn
    // they stay crossed, the height comes out far below zero and the check fails as it should.
    int top = rect.bottom();
    int bottom = rect.top();
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        for (int x = from; x < rect.right(); ++x) {
            if (inked(x, y)) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    const int ink = bottom - top + 1;
    // A row of dots is only a few pixels high, so half the height of a capital is enough to tell
    // it from letters and leaves room for smoothing.
    QVERIFY2(ink >= metrics.capHeight() / 2,
             qPrintable(
                 QStringLiteral("\"%1\" in a %2 px column: the drawn text stands %3 px high, its capitals %4")
                     .arg(name)
                     .arg(rect.width())
                     .arg(ink)
                     .arg(metrics.capHeight())));
    // The letters, where the dots are not: as wide as the name's first one
    // (three where it has room for a word), starting right of the thumbnail;
    // a glyph's ink is a few pixels narrower than its advance.
    int first = rect.right();
    // Crossed at the start like the vertical limits, so a strip without ink gives a negative width
    // and fails.
    int last = from;
    // Searches only the upper half of the text. The dots of an ellipsis stand on the base line
    // below it, so they cannot add to the width of the letters.
    for (int y = top; y <= top + metrics.capHeight() / 2; ++y) {
        for (int x = from; x < rect.right(); ++x) {
            if (inked(x, y)) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    // Asks for less than the column could hold: three letters, "Har", where there is room for six,
    // and just "H" where there is room for three.
    const QString start = name.left(letters >= 6 ? 3 : 1);
    // The first condition keeps the text close to the thumbnail, the second asks for enough
    // letters. Ink from first to last is one pixel wider than their difference, so adding 4
    // forgives three pixels: an advance of 20 passes with 17 pixels of ink.
    QVERIFY2(
        first - from <= 2 * metrics.averageCharWidth() &&
            last - first + 4 >= metrics.horizontalAdvance(start),
        qPrintable(QStringLiteral("\"%1\" in a %2 px column: letters from %3 to %4 px after the thumbnail, "
                                  "\"%5\" is %6 px")
                       .arg(name)
                       .arg(rect.width())
                       .arg(first - from)
                       .arg(last - from)
                       .arg(start)
                       .arg(metrics.horizontalAdvance(start))));
}

// Search is offered for a single clip, Open Captures for several. Download and Capture each need
// their right, and Capture also needs one common frame rate. "selected" counts rows from the top,
// and an empty menu list means that no menu is made at all.
void TestAssetView::contextMenu_data()
{
    QTest::addColumn<QList<int>>("rates");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("relations");
    QTest::addColumn<int>("features");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("searches");
    const QStringList plain{ "By clipname", "By clip period", "By capture" };
    const int download = 2048;
    const int updateAll = 256;
    QTest::newRow("nothing selected") << QList<int>{ 25 } << 0 << 0 << 0 << QStringList() << QStringList();
    QTest::newRow("one clip") << QList<int>{ 25 } << 1 << 0 << 0 << QStringList{ "Search...", "Copy..." } << plain;
    QTest::newRow("one clip, rights") << QList<int>{ 25 } << 1 << 0 << (download | updateAll)
                                      << QStringList{ "Search...", "Download Proxy...", "Capture...", "Copy..." }
                                      << plain;
    // The relation adds an entry to the submenu but leaves the top level unchanged.
    QTest::newRow("subclip") << QList<int>{ 25 } << 1 << 64 << 0 << QStringList{ "Search...", "Copy..." }
                             << plain + QStringList{ "For source clip" };
    QTest::newRow("virtual links") << QList<int>{ 25 } << 1 << (0x200 | 0x400) << 0
                                   << QStringList{ "Search...", "Copy..." }
                                   << plain + QStringList{ "For virtual subclips", "For virtual source clip" };
    QTest::newRow("three at one rate") << QList<int>{ 25, 25, 25 } << 3 << 0 << updateAll
                                       << QStringList{ "Capture...", "Open Captures...", "Copy..." } << QStringList();
    // The right to capture is there, but 25 and 30 do not go together, so Capture is missing while
    // Download stays.
    QTest::newRow("mixed rates") << QList<int>{ 25, 25, 30 } << 3 << 0 << (updateAll | download)
                                 << QStringList{ "Download Proxy...", "Open Captures...", "Copy..." } << QStringList();
    // Both clips have a parent here, yet nothing is offered for it: the relations only matter
    // inside the search menu of a single clip.
    QTest::newRow("two, no rights") << QList<int>{ 25, 25 } << 2 << 64 << 0
                                    << QStringList{ "Open Captures...", "Copy..." } << QStringList();
}

// Builds the menu for the selected rows and compares its texts. The menu is not opened, so nothing
// waits for a click.
void TestAssetView::contextMenu()
{
    QFETCH(QList<int>, rates);
    QFETCH(int, selected);
    QFETCH(int, relations);
    QFETCH(int, features);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, searches);
    MessageLog log;
    // Answers yes only when all the bits asked for are held, so a question about two rights at
    // once fails with one of them.
    AssetView::setFeatureCheck([features](int wanted) { return (features & wanted) == wanted; });
    AssetView view;
    view.setStore(relatedClips(rates, relations));
    view.setViewMode(0);
    QItemSelectionModel *selection = view.currentItemView()->selectionModel();
    for (int row = 0; row < selected; ++row)
        selection->select(view.sortModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The caller owns the menu, and the smart pointer also deletes it when a check below leaves
    // the function early.
    std::unique_ptr<QMenu> built(view.createContextMenu());
    // Taken back right after the menu is built and before the first check: a failed check returns
    // at once, and the next test would then run with these rights.
    AssetView::setFeatureCheck(nullptr);
    if (menu.isEmpty()) {
        QVERIFY(!built);
        return;
    }
    QVERIFY(built);
    QCOMPARE(actionTexts(built.get()), menu);
    if (menu.first() == QLatin1String("Search..."))
        QCOMPARE(actionTexts(built->actions().first()->menu()), searches);
}

void TestAssetView::searchesByTheClip()
{
    MessageLog log;
    AssetView view;
    // The parent relation adds the fourth search, "For source clip", which the count below depends
    // on.
    view.setStore(relatedClips({ 25 }, 64));
    view.setViewMode(0);
    // Sets the current row as well as the selection, as a click would.
    view.currentItemView()->selectionModel()->setCurrentIndex(view.sortModel()->index(0, 0),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QList<Search::Description> searches;
    connect(&view, &AssetView::search, this, [&searches](const Search::Description &d) { searches << d; });
    std::unique_ptr<QMenu> menu(view.createContextMenu());
    QVERIFY(menu);
    QMenu *search = menu->actions().first()->menu();
    // The actions run in menu order, so the positions in the list of searches are those of the
    // entries: name, period, capture and source clip.
    for (QAction *action : search->actions())
        action->trigger();
    QCOMPARE(searches.size(), 4);
    const QList<Search::Filter> byName = searches.at(0).root.filters;
    QCOMPARE(byName.size(), 1);
    QCOMPARE(byName.first().field.fixedField, Search::CLIPNAME);
    QCOMPARE(byName.first().value.toString(), QStringLiteral("clip 1"));
    const QList<Search::Filter> period = searches.at(1).root.filters;
    QCOMPARE(period.size(), 3);
    // Filters 1 and 2 are the lower and the upper end of the period. The clip starts at
    // 10:00:00:12, and the search begins at the full second before it, so the clip itself is still
    // found.
    QCOMPARE(period.at(1).match, Search::GREATER_THAN_EQUAL_TO);
    QCOMPARE(period.at(1).value.toTime(), QTime(10, 0, 0)); // the frames dropped
    QCOMPARE(period.at(2).value.toTime(), QTime(10, 0, 30));
    QCOMPARE(searches.at(2).root.filters.first().field.fixedField, Search::CAPTURE_ID);
    // The test records give clip 1 the capture 2001 and clip 2 the capture 2002. The number is far
    // from the clip's own id, so mixing the two up would show.
    QCOMPARE(searches.at(2).root.filters.first().value.toInt(), 2001);
    QCOMPARE(searches.at(3).root.filters.first().field.fixedField, Search::CLIP_ID);
    QCOMPARE(searches.at(3).root.filters.first().value.toInt(), 101); // the source clip
    // Copy puts the names of the selection on the clipboard.
    for (QAction *action : menu->actions().last()->menu()->actions()) {
        // Chosen by its text and not by its place. If the item were missing, nothing would be
        // copied and the comparison after the loop would fail.
        if (action->text() == QLatin1String("Asset ID"))
            action->trigger();
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3001"));
}

void TestAssetView::itemsOnlyOfferedWhenSomethingActsOnThem_data()
{
    QTest::addColumn<bool>("handled");
    QTest::newRow("nothing acts on them") << false;
    QTest::newRow("the owner acts on them") << true;
}

// The items that hand their work to the view's owner through a signal are
// offered only once the owner says it acts on them; until then they show
// disabled rather than doing nothing.
void TestAssetView::itemsOnlyOfferedWhenSomethingActsOnThem()
{
    QFETCH(bool, handled);
    MessageLog log;
    // The cast on the last line is needed because all returns of a lambda without a declared type
    // must agree, and a bare null pointer has a type of its own.
    const auto item = [](QMenu *menu, const QString &text) {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return static_cast<QAction *>(nullptr);
    };
    AssetView view;
    // Set before any menu is made, since the items are given their state while the menu is built.
    view.setOpenCapturesHandled(handled);
    view.setOpenEntryInProjectHandled(handled);
    QSignalSpy captures(&view, &AssetView::openCaptures);
    QSignalSpy inProject(&view, &AssetView::openEntryInProject);

    ViewStore *store = relatedClips({ 25, 25 }, 0);
    // A sequence stands in the list beside the two clips because "Find in Project" is tested on it
    // below.
    store->addEntry(new AssetEntry(Kelm::SequencePtr(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, 40)), 3));
    view.setStore(store);
    view.setViewMode(0);
    QTRY_COMPARE(view.sortModel()->rowCount(), 3);
    QItemSelectionModel *selection = view.currentItemView()->selectionModel();
    // Finds the sequence by selecting one row after the other and looking at the last entry, which
    // works because entries come back in the order shown. The size is compared first so that
    // last() belongs to the row just added. All three rows are selected at the end, and the first
    // menu is built from that.
    int sequenceRow = -1;
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = view.sortModel()->index(row, 0);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (view.selectedEntries().size() == row + 1 && view.selectedEntries().last().hasValidSequence())
            sequenceRow = row;
    }
    std::unique_ptr<QMenu> many(view.createContextMenu());
    QAction *open = item(many.get(), QStringLiteral("Open Captures..."));
    QVERIFY(open);
    // Without a handler the item is still there but disabled, so its presence and its state are
    // checked one after the other.
    QCOMPARE(open->isEnabled(), handled);
    if (handled) {
        open->trigger();
        QCOMPARE(captures.size(), 1);
        // The ids arrive as a set, one for each clip's capture; the selected sequence adds none.
        QCOMPARE(captures.first().first().value<QSet<int>>(), (QSet<int>{ 2001, 2002 }));
    }

    QVERIFY(sequenceRow >= 0);
    // The three rows must go first, since "Find in Project" is looked for in the menu of a single
    // entry.
    selection->clearSelection();
    selection->setCurrentIndex(view.sortModel()->index(sequenceRow, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMenu> one(view.createContextMenu());
    QAction *find = item(one.get(), QStringLiteral("Find in Project"));
    QVERIFY(find);
    QCOMPARE(find->isEnabled(), handled);
    if (handled) {
        find->trigger();
        QCOMPARE(inProject.size(), 1);
    }
}

void TestAssetView::paintedPicturesLeaveWithTheirRows()
{
    // Each list shown anew (a search's hits, the media space's clips again) brings
    // rows of its own: the thumbnails painted for the rows before go with them.
    auto store = new ViewStore;
    auto *entry = new AssetEntry(ClipPtr(new Clip(clipRecord(1, QStringLiteral("clip 1")), false)));
    store->addEntry(entry);
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Gives the entry its picture directly, so the row can be painted without anything being
    // fetched.
    entry->setFetchedThumbnail(picture);
    AssetView view;
    view.setStore(store);
    view.setViewMode(0);
    view.resize(600, 300);
    view.show();
    QVERIFY(TestSupport::exposed(&view));
    QTableView *table = view.tableView();
    QTRY_COMPARE(table->model()->rowCount(), 1);
    // Grabbing paints at once, without waiting for the event loop. The row is painted both plain
    // and selected, since a selected row may be drawn from another picture that would be kept as
    // well.
    table->viewport()->grab();
    table->selectRow(0);
    table->viewport()->grab();
    // Copying a pixmap shares its data, so this value and whatever else still holds the picture
    // count as users of the same data.
    QPixmap painted = entry->thumbnailWithStatus();
    QVERIFY(!painted.isNull());
    // Deletes the first store, so the entry pointer from above is not used after this line.
    view.setStore(filledStore(1));
    QTRY_COMPARE(table->model()->rowCount(), 1);
    table->viewport()->grab();
    // Only this value holds the picture once its row is gone.
    QVERIFY(painted.isDetached());
}

// Supplies the main function with a full widget application, which the views and the clipboard
// need.
QTEST_MAIN(TestAssetView)
#include "tst_assetview.moc"
