/*
 * Checks a table model that mirrors the entries of a clip store: which rows it shows, how they
 * react to changes in the store or in a clip, and which titles and sort keys its columns have.
 * Most tests fill an in-memory store, attach it with setStore() and read the rows back through the
 * Qt model interface. There a QAbstractItemModelTester watches the model, so a change that breaks
 * the begin/end protocol fails the test even when the final rows are right. A setting reader that
 * answers false is installed once, before the first test.
 */
#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadataassetmodel.h"
#include "support/messagelog.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;

namespace {

class ListStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
};

// The id is part of the name, so a list of names tells which clips are present and in what order:
// id 3 gives "clip 3".
ClipPtr namedClip(int id)
{
    return ClipPtr(new Clip(clipRecord(id, QStringLiteral("clip %1").arg(id)), false));
}

// Reads column 0 in row order, so that one comparison checks the number of rows, their order and
// their text.
QStringList names(const QAbstractItemModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.index(row, 0).data().toString();
    return result;
}

} // namespace

class TestMediaMetaDataAssetModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsTheStore();
    void anEarlierStoreIsForgotten();
    void editsAndRemovals();
    void headerAndSortColumns();
};

void TestMediaMetaDataAssetModel::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

void TestMediaMetaDataAssetModel::followsTheStore()
{
    MessageLog log;
    ListStore store;
    MediaMetaDataAssetModel model;
    // The table's names; the list page shows a longer description.
    model.setViewMode(0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    // An empty model has no row 0, so this index is invalid; entry() has to answer it with a
    // default entry.
    QCOMPARE(model.entry(model.index(0, 0)), AssetEntry());
    // The store is attached while still empty, so the three rows below must arrive through its
    // change notifications.
    model.setStore(&store);
    for (int id = 1; id <= 3; ++id)
        store.addEntry(new AssetEntry(namedClip(id)));
    QCOMPARE(names(model), (QStringList{ "clip 1", "clip 2", "clip 3" }));
    model.setViewMode(0);
    // An unset scene is an empty string, not an invalid QVariant.
    QCOMPARE(model.index(1, MediaMetaDataModel::SceneColumn).data(), QVariant(QString()));
    QCOMPARE(model.index(1, MediaMetaDataModel::SizeColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.name(model.index(2, 0)), QStringLiteral("clip 3"));
    store.removeEntryAt(1);
    QCOMPARE(names(model), (QStringList{ "clip 1", "clip 3" }));
    // A row whose clip stops being valid leaves, and comes back when it reloads.
    const ClipPtr clip = store.entryAt(0)->clip();
    // The record is copied before invalidate(), so that the same data can be assigned again
    // afterwards.
    const Kelm::ClipData record = clip->clipData();
    clip->invalidate();
    // QTRY_COMPARE runs the event loop until the names match, so the row need not leave within the
    // call to invalidate().
    QTRY_COMPARE(names(model), QStringList{ "clip 3" });
    clip->assignData(record);
    // The returning clip goes to the end, not back to its old row 0.
    QTRY_COMPARE(names(model), (QStringList{ "clip 3", "clip 1" }));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    store.clear();
    QCOMPARE(model.rowCount(), 0);
    // Clearing the store must reach views as a single reset.
    QCOMPARE(reset.size(), 1);
}

void TestMediaMetaDataAssetModel::anEarlierStoreIsForgotten()
{
    MessageLog log;
    ListStore first;
    ListStore second;
    first.addEntry(new AssetEntry(namedClip(10)));
    second.addEntry(new AssetEntry(namedClip(20)));
    MediaMetaDataAssetModel model;
    // The table's names; the list page shows a longer description.
    model.setViewMode(0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(&first);
    model.setStore(&second);
    // The spies start after the second setStore(), so the resets of switching stores can't be
    // mistaken for signals of the first store.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Emitted by hand for a row number that both stores have: a connection left over from the
    // first store would show up as a change of "clip 20".
    emit first.dataChanged(0);
    first.addEntry(new AssetEntry(namedClip(11)));
    QVERIFY(changed.isEmpty());
    QVERIFY(inserted.isEmpty());
    QCOMPARE(names(model), QStringList{ "clip 20" });
    {
        // A store deleted under the model takes its rows with it.
        auto *gone = new ListStore;
        gone->addEntry(new AssetEntry(namedClip(30)));
        model.setStore(gone);
        QCOMPARE(model.rowCount(), 1);
        delete gone;
        QCOMPARE(model.rowCount(), 0);
    }
}

void TestMediaMetaDataAssetModel::editsAndRemovals()
{
    MessageLog log;
    ListStore store;
    for (int id = 1; id <= 5; ++id)
        store.addEntry(new AssetEntry(namedClip(id)));
    MediaMetaDataAssetModel model;
    // The table's names; the list page shows a longer description.
    model.setViewMode(0);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(&store);
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("renamed")));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("clip 1"));
    // Takes two rows from row 1 on, clips 2 and 3 of the five.
    QVERIFY(model.removeRows(1, 2));
    QCOMPARE(names(model), (QStringList{ "clip 1", "clip 4", "clip 5" }));
    QVERIFY(!model.removeRows(model.rowCount(), 1));
    // Three rows are left, so rows 2 and 3 are asked for and only row 2 exists. The whole request
    // is refused, and row 2 stays.
    QVERIFY(!model.removeRows(2, 2));
    QVERIFY(log.contains(QtWarningMsg, "can't remove row"));
    QCOMPARE(model.rowCount(), 3);
}

void TestMediaMetaDataAssetModel::headerAndSortColumns()
{
    MediaMetaDataAssetModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Mode 2 has no column titles and causes no reset here; going to mode 0 brings the titles and
    // resets the model once.
    model.setViewMode(2);
    QCOMPARE(reset.size(), 0);
    QVERIFY(model.headerData(0, Qt::Horizontal).isNull());
    model.setViewMode(0);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(21, Qt::Horizontal).toString(), QStringLiteral("Backups"));
    // Each column before Backups must survive the round trip to a sorting and back, which also
    // means that no two of them share a sorting. Backups is left out because it has only the
    // default sorting.
    for (int column = 0; column < MediaMetaDataModel::BackupsColumn; ++column) {
        const Search::Sorting sorting = model.sortingForColumn(column);
        QCOMPARE(MediaMetaDataModel::columnForField(sorting), column);
    }
    QCOMPARE(model.sortingForColumn(MediaMetaDataModel::BackupsColumn), Search::Sorting());
    // A fixed field without a column and an unknown named field both give -1.
    QCOMPARE(MediaMetaDataModel::columnForField(Search::Sorting(int(Search::FILE_EXT), QString(), 0)), -1);
    QCOMPARE(MediaMetaDataModel::columnForField(Search::Sorting(0, QStringLiteral("field_x"), 0)), -1);
}

QTEST_MAIN(TestMediaMetaDataAssetModel)
#include "tst_mediametadataassetmodel.moc"
