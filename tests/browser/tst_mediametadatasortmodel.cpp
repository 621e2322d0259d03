/*
 * Checks the sort and filter proxy used above the browser's models: its comparison must be a
 * consistent order, hits within one clip must sort by their place, and virtual subclips must
 * disappear when the setting asks for it. Entries go into a store, from there into a list or
 * captures model, and the proxy sits on top. The setting comes from a reader function shared by
 * all stores. It has to be installed before the store of a test is created, and init() puts back
 * the one that answers false before each test.
 */
#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/mediametadataassetmodel.h"
#include "browser/mediametadatacapturemodel.h"
#include "browser/mediametadatasortmodel.h"
#include "support/messagelog.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;

namespace {

class SortStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
};

//! The proxy's comparison, open to the test.
class OpenSortModel : public MediaMetaDataSortModel
{
public:
    using MediaMetaDataSortModel::lessThan;
    using MediaMetaDataSortModel::MediaMetaDataSortModel;
};

// For both optional arguments -1 means none. A virtual parent id makes the clip a virtual subclip,
// which the proxy can hide.
ClipPtr clipNamed(int id, const QString &name, int virtualParent = -1, int capture = -1)
{
    // Clips of a capture show in the captures tree only with their video.
    Kelm::ClipData record = capture == -1 ? clipRecord(id, name)
                                          : clipWithVideo(id, name, QStringLiteral("/media/%1.mxf").arg(id));
    record.setVirtualParentClipID(virtualParent);
    record.capture().setCaptureID(capture);
    return ClipPtr(new Clip(record, false));
}

} // namespace

class TestMediaMetaDataSortModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void orderIsStrictWeak_data();
    void orderIsStrictWeak();
    void hitsOfOneClipByTheirPlace();
    void virtualSubclipsHiddenWhenAsked();
    void answerAfterTheRowsHidesThem_data();
    void answerAfterTheRowsHidesThem();
};

// Runs before each test function and each data row. Tests below install readers that answer true,
// which would otherwise carry over to the next one.
void TestMediaMetaDataSortModel::init()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

void TestMediaMetaDataSortModel::orderIsStrictWeak_data()
{
    // The name has to match the variable in QFETCH, which looks the value up by it.
    QTest::addColumn<int>("column");
    QTest::newRow("name") << int(MediaMetaDataModel::NameColumn);
    QTest::newRow("size") << int(MediaMetaDataModel::SizeColumn);
    QTest::newRow("status") << int(MediaMetaDataModel::StatusColumn);
    QTest::newRow("start") << int(MediaMetaDataModel::StartColumn);
    QTest::newRow("resolution") << int(MediaMetaDataModel::ResolutionColumn);
    QTest::newRow("aspect ratio") << int(MediaMetaDataModel::AspectRatioColumn);
    QTest::newRow("directory") << int(MediaMetaDataModel::DirectoryColumn);
    QTest::newRow("backups") << int(MediaMetaDataModel::BackupsColumn);
}

// Sort algorithms rely on a strict weak order; with a comparison that contradicts itself the
// result is undefined. The test therefore compares every pair of rows and checks the rules on
// every triple, once for each column in the data table.
void TestMediaMetaDataSortModel::orderIsStrictWeak()
{
    QFETCH(int, column);
    MessageLog log;
    SortStore store;
    // The fixed seed gives the same rows in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    // In points of two frame rates are mixed, so the comparison also has to stay consistent across
    // rates.
    const Media::FrameRate rates[] = { pal, Media::FrameRate(30000, 1001, true) };
    // Few names, so that many rows tie and the tie-break decides; clip rows and
    // hits of their log entries and markers, some without an in point.
    QList<ClipPtr> clips;
    // Six clips share three names: ids 1 and 4 are both "take 1", 2 and 5 "take 2", 3 and 6 "take
    // 0".
    for (int id = 1; id <= 6; ++id)
        clips << clipNamed(id, QStringLiteral("take %1").arg(id % 3));
    int logId = 100;
    for (const ClipPtr &clip : clips) {
        store.addEntry(new AssetEntry(clip));
        for (int hit = 0; hit < 4; ++hit) {
            const Media::FrameRate rate = rates[random.bounded(2)];
            // About one hit in four gets an empty timecode, so set and unset in points meet in the
            // comparison.
            const Media::Timecode in = random.bounded(4) == 0
                                           ? Media::Timecode()
                                           : Media::Timecode(random.bounded(24), random.bounded(60), 0, 0, rate);
            // Odd hits are built with an in and an out point, even ones with a colour. Both
            // branches raise logId, so no two hits share an id.
            if (hit % 2)
                store.addEntry(new AssetEntry(clip, ++logId, QString(), in, in, QString(), QString()));
            else
                store.addEntry(new AssetEntry(clip, ++logId, QString(), in, Qt::red));
        }
    }
    MediaMetaDataAssetModel model;
    model.setViewMode(0);
    model.setStore(&store);
    OpenSortModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(column);
    const int rows = model.rowCount();
    // Six clips with four hits each make 6 * (1 + 4) = 30 rows; fewer would mean that the model
    // dropped some and the check covers less.
    QVERIFY(rows >= 30);
    // lessThan() takes indexes of the source model, not of the proxy.
    auto less = [&](int a, int b) { return proxy.lessThan(model.index(a, column), model.index(b, column)); };
    // Each pair is compared once and kept, so the triple loop only looks results up: 900
    // comparisons for 30 rows, though there are 27000 triples.
    QVector<QVector<bool>> table(rows, QVector<bool>(rows));
    for (int a = 0; a < rows; ++a)
        for (int b = 0; b < rows; ++b)
            table[a][b] = less(a, b);
    for (int a = 0; a < rows; ++a) {
        QVERIFY2(!table[a][a], "irreflexive");
        for (int b = 0; b < rows; ++b) {
            QVERIFY2(!(table[a][b] && table[b][a]), "asymmetric");
            for (int c = 0; c < rows; ++c) {
                if (table[a][b] && table[b][c])
                    QVERIFY2(table[a][c], qPrintable(QStringLiteral("transitive %1 %2 %3").arg(a).arg(b).arg(c)));
                // Two rows are equal in the order when neither is less than the other. This must
                // carry over: if a ties with b and b with c, then a must tie with c, or groups of
                // equal rows would have no clear bounds.
                const bool abEqual = !table[a][b] && !table[b][a];
                const bool bcEqual = !table[b][c] && !table[c][b];
                if (abEqual && bcEqual)
                    QVERIFY2(!table[a][c] && !table[c][a],
                             qPrintable(QStringLiteral("incomparability %1 %2 %3").arg(a).arg(b).arg(c)));
            }
        }
    }
}

void TestMediaMetaDataSortModel::hitsOfOneClipByTheirPlace()
{
    MessageLog log;
    SortStore store;
    const ClipPtr clip = clipNamed(1, QStringLiteral("same"));
    // Both hits and the clip share one name, so only the tie-break can order them. The later
    // place, second 5, is added before second 1, and the clip itself comes last, so keeping the
    // order of arrival would fail.
    store.addEntry(new AssetEntry(clip, 10, QStringLiteral("same"), Media::Timecode(10, 0, 5, 0, pal),
                                  Media::Timecode(), QString(), QString()));
    store.addEntry(new AssetEntry(clip, 11, QStringLiteral("same"), Media::Timecode(10, 0, 1, 0, pal),
                                  Media::Timecode(), QString(), QString()));
    store.addEntry(new AssetEntry(clip));
    MediaMetaDataAssetModel model;
    model.setViewMode(0);
    model.setStore(&store);
    MediaMetaDataSortModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.sort(0);
    QList<int> order;
    // The rows are walked in proxy order, but entry() belongs to the source model, so each index
    // is mapped back first.
    for (int row = 0; row < proxy.rowCount(); ++row)
        order << model.entry(proxy.mapToSource(proxy.index(row, 0))).logEntryId();
    // The clip itself has no log entry, hence -1, and comes before its hits; these follow by in
    // point, second 1 before second 5.
    QCOMPARE(order, (QList<int>{ -1, 11, 10 }));
}

void TestMediaMetaDataSortModel::virtualSubclipsHiddenWhenAsked()
{
    MessageLog log;
    // Replaces the reader from init() before the store exists, so this store gets the answer true.
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return true;
    });
    SortStore store;
    // The answer may arrive late, so the test waits for it; the rows below are then filtered with
    // the setting already known.
    QTRY_VERIFY(store.settingRead());
    store.addEntry(new AssetEntry(clipNamed(1, QStringLiteral("whole"))));
    store.addEntry(new AssetEntry(clipNamed(2, QStringLiteral("virtual part"), 1)));
    MediaMetaDataAssetModel model;
    model.setViewMode(0);
    model.setStore(&store);
    MediaMetaDataSortModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("whole"));
    // A subclip that arrives while the proxy is in use has to be filtered as well, not only those
    // present at setSourceModel().
    store.addEntry(new AssetEntry(clipNamed(3, QStringLiteral("another part"), 1)));
    QCOMPARE(proxy.rowCount(), 1);
}

// Runs the test once on the flat list and once on the captures tree, where a group row has to go
// along with its hidden clip.
void TestMediaMetaDataSortModel::answerAfterTheRowsHidesThem_data()
{
    QTest::addColumn<bool>("tree");
    QTest::newRow("list") << false;
    QTest::newRow("captures") << true;
}

// The service's answer may come after the first rows: those already shown are
// judged again, in the list and in the trees alike.
void TestMediaMetaDataSortModel::answerAfterTheRowsHidesThem()
{
    QFETCH(bool, tree);
    MessageLog log;
    // Released however the test ends, so that the reader never waits past it.
    auto answer = QSharedPointer<QSemaphore>::create();
    // Both lambdas hold the shared pointer by value, so the semaphore lives on while the reader
    // still uses it, even after the test has returned.
    const auto release = qScopeGuard([answer] { answer->release(); });
    AssetDataStore::setSettingReader([answer](bool &answered) {
        // Blocks the reader until the test releases it, which keeps the setting unanswered while
        // the first rows are added and shown.
        answer->acquire();
        answered = true;
        return true;
    });
    SortStore store;
    QScopedPointer<MediaMetaDataModel> model;
    if (tree)
        model.reset(new MediaMetaDataCaptureModel);
    else
        model.reset(new MediaMetaDataAssetModel);
    // Each model gets the view mode its own tests use, 4 for captures and 0 for the list.
    model->setViewMode(tree ? 4 : 0);
    model->setStore(&store);
    // One capture each: the tree's groups are judged by their one clip.
    store.addEntry(new AssetEntry(clipNamed(1, QStringLiteral("whole"), -1, 31)));
    store.addEntry(new AssetEntry(clipNamed(2, QStringLiteral("virtual part"), 1, 32)));
    MediaMetaDataSortModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(model.data());
    // As long as there is no answer nothing is hidden, so the virtual subclip still shows.
    QCOMPARE(proxy.rowCount(), 2);

    answer->release();
    QTRY_VERIFY_WITH_TIMEOUT(store.settingRead(), 20000);
    // Compared without further waiting: once settingRead() is true, the proxy must have filtered
    // its existing rows again.
    QCOMPARE(proxy.rowCount(), 1);
    // In the tree this is the capture's row, which takes its name from its only clip.
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("whole"));
}

QTEST_MAIN(TestMediaMetaDataSortModel)
#include "tst_mediametadatasortmodel.moc"
