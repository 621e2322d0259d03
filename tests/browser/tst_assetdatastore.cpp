#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "util/commandlineparser.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QHostAddress>
#include <QSemaphore>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;

namespace {

//! A store filled by the test.
class PlainStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    // Left empty so that the rows are the ones a test adds itself.
    void init() override {}
};

// Builds a valid clip in memory whose name follows its id: id 1 gives "clip 1", which the name
// checks rely on.
ClipPtr liveClip(int id, const QString &scene = QString())
{
    Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
    record.metadata().setScene(scene);
    record.metadata().clearModified(); // as the server sent it, not an edit
    return ClipPtr(new Clip(record, false)); // unregistered: nothing loads it behind the test's back
}

//! The store's signals in the order they came, as "name(arg)".
class SignalLog : public QObject
{
public:
    // Records from the moment it is made, so create it after any setup whose signals do not
    // matter.
    explicit SignalLog(AssetDataStore *store)
    {
        connect(store, &AssetDataStore::beginInsert, this, [this](int i) { m_log << QStringLiteral("beginInsert(%1)").arg(i); });
        connect(store, &AssetDataStore::endInsert, this, [this] { m_log << "endInsert"; });
        connect(store, &AssetDataStore::beginRemove, this, [this](int i) { m_log << QStringLiteral("beginRemove(%1)").arg(i); });
        connect(store, &AssetDataStore::endRemove, this, [this] { m_log << "endRemove"; });
        connect(store, &AssetDataStore::entryAdded, this, [this] { m_log << "entryAdded"; });
        connect(store, &AssetDataStore::entryRemoved, this, [this] { m_log << "entryRemoved"; });
        connect(store, &AssetDataStore::dataChanged, this, [this](int i) { m_log << QStringLiteral("dataChanged(%1)").arg(i); });
        connect(store, &AssetDataStore::beginClear, this, [this] { m_log << "beginClear"; });
        connect(store, &AssetDataStore::endClear, this, [this] { m_log << "endClear"; });
    }
    // Lets a test wait for a number of signals without emptying the log.
    int size() const { return m_log.size(); }
    // Hands over what came since the last call and empties the log, so each comparison covers one
    // step.
    QStringList take()
    {
        const QStringList log = m_log;
        m_log.clear();
        return log;
    }

private:
    QStringList m_log;
};

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order declared; a slot ending in
// _data feeds rows to the test of the same name.
class TestAssetDataStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryEqualityAndCopies();
    void cachedValuesFollowTheRevision();
    void duplicatesKeepTheFirst();
    void entriesWaitUntilValidAndComeBack();
    void sharedClipChangesEveryRow();
    void removalAndClear();
    void rowsFollowRandomChanges();
    void narrowedEntryIsCompletedOnTheGuiThread();
    void failedLogEntryIsAskedAgain_data();
    void failedLogEntryIsAskedAgain();
    void settingDoesNotHoldUpTheStore();
    void goingStoreGivesUpItsFetches();
    void startScriptsPassingTheResultsOptionStart();
};

void TestAssetDataStore::initTestCase()
{
    // Answers at once with the setting off, so a store made by a test has nothing to wait for. The
    // flag says whether an answer came, the return value what it was.
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
}

void TestAssetDataStore::entryEqualityAndCopies()
{
    const ClipPtr clip = liveClip(1);
    const Kelm::FilePtr file(new Kelm::File(Kelm::FileLocationData(), false));
    AssetEntry plain(clip);
    AssetEntry narrowed(clip, 7, QStringLiteral("mark"), Media::Timecode(), Media::Timecode(), QStringLiteral("a"),
                        QStringLiteral("thumb.jpg"));
    // Same clip, id, name and times as the entry above, but another comment and no thumbnail path,
    // so their equality shows that neither is compared.
    AssetEntry other(clip, 7, QStringLiteral("mark"), Media::Timecode(), Media::Timecode(), QStringLiteral("b"),
                     QString());
    QVERIFY(plain != narrowed);
    QVERIFY(narrowed == other); // the comment does not count
    QVERIFY(AssetEntry(file) != plain);
    QVERIFY(AssetEntry(file) == AssetEntry(file));
    // A log-entry entry shows its own name; a marker entry the clip's.
    QCOMPARE(narrowed.name(), QStringLiteral("mark"));
    QCOMPARE(AssetEntry(clip, 3, QStringLiteral("m"), Media::Timecode(), Qt::red).name(), QStringLiteral("clip 1"));
    // A copy fetches no thumbnail of its own.
    const AssetEntry copy = narrowed;
    QVERIFY(copy.thumbnailPath().isEmpty());
    QCOMPARE(copy, narrowed);
    QCOMPARE(copy.comment(), QStringLiteral("a"));
}

void TestAssetDataStore::cachedValuesFollowTheRevision()
{
    const ClipPtr clip = liveClip(2, QStringLiteral("one"));
    AssetEntry entry(clip);
    // This first read matters: it gives the entry a chance to cache "one", so the last check fails
    // if a cached value survives assignData.
    QCOMPARE(entry.scene(), QStringLiteral("one"));
    Kelm::ClipData record = clip->clipData();
    record.metadata().setScene(QStringLiteral("two"));
    record.metadata().clearModified();
    clip->assignData(record);
    QCOMPARE(entry.scene(), QStringLiteral("two"));
}

void TestAssetDataStore::duplicatesKeepTheFirst()
{
    MessageLog log;
    PlainStore store;
    SignalLog signals_(&store);
    const ClipPtr clip = liveClip(3);
    auto *first = new AssetEntry(clip);
    store.addEntry(first);
    QCOMPARE(signals_.take(), (QStringList{ "beginInsert(0)", "endInsert", "entryAdded" }));
    // Makes the effect of the second add visible: the equal entry gets no row and sends no signal,
    // but the first one, still the same object, loses its stale mark.
    first->setStale(true);
    store.addEntry(new AssetEntry(clip));
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.entryAt(0), first);
    QVERIFY(!first->isStale());
    QVERIFY(signals_.take().isEmpty());
}

void TestAssetDataStore::entriesWaitUntilValidAndComeBack()
{
    MessageLog log;
    PlainStore store;
    SignalLog signals_(&store);
    const ClipPtr clip = liveClip(4);
    // Taken while the clip is valid, to be assigned back later as the reload.
    const Kelm::ClipData record = clip->clipData();
    clip->invalidate();
    auto *entry = new AssetEntry(clip);
    store.addEntry(entry);
    // An entry whose clip is not valid is held as pending: it has no row, and no signal tells of
    // it.
    QCOMPARE(store.count(), 0);
    QCOMPARE(store.pendingCount(), 1);
    QVERIFY(signals_.take().isEmpty());

    clip->assignData(record);
    QTRY_COMPARE(store.count(), 1);
    QCOMPARE(signals_.take(), (QStringList{ "beginInsert(0)", "endInsert", "entryAdded" }));

    // A clip that stops being valid takes its row away, and brings it back when it reloads.
    clip->invalidate();
    QTRY_COMPARE(store.count(), 0);
    QCOMPARE(store.pendingCount(), 1);
    QCOMPARE(signals_.take(), (QStringList{ "beginRemove(0)", "endRemove", "entryRemoved" }));
    clip->assignData(record);
    QTRY_COMPARE(store.count(), 1);
    // The same object returns, so a pointer to the entry holds while it is away from the rows.
    QCOMPARE(store.entryAt(0), entry);
}

void TestAssetDataStore::sharedClipChangesEveryRow()
{
    MessageLog log;
    PlainStore store;
    const ClipPtr clip = liveClip(5);
    store.addEntry(new AssetEntry(clip));
    // Shares the clip with the first entry but carries log entry id 9, so it is no duplicate and
    // gets a row of its own.
    store.addEntry(new AssetEntry(clip, 9, QStringLiteral("log"), Media::Timecode(0, 0, 1, 0, pal),
                                  Media::Timecode(0, 0, 2, 0, pal), QString(), QString()));
    store.addEntry(new AssetEntry(liveClip(6)));
    QCOMPARE(store.count(), 3);
    // Given pictures first, so that the null checks at the end prove the change dropped them.
    store.entryAt(0)->setThumbnail(QPixmap(4, 4));
    store.entryAt(1)->setThumbnail(QPixmap(4, 4));
    SignalLog signals_(&store);
    clip->notifyValueChanged(Kelm::ThumbnailField);
    // Two rows show the changed clip. The third belongs to clip 6 and must not be reported.
    QTRY_COMPARE(signals_.size(), 2);
    QCOMPARE(signals_.take(), (QStringList{ "dataChanged(0)", "dataChanged(1)" }));
    QVERIFY(store.entryAt(0)->thumbnail().isNull());
    QVERIFY(store.entryAt(1)->thumbnail().isNull());
}

void TestAssetDataStore::removalAndClear()
{
    MessageLog log;
    PlainStore store;
    for (int id = 10; id < 13; ++id)
        store.addEntry(new AssetEntry(liveClip(id)));
    // One past the last row: with three rows this is index 3, and the call must change nothing.
    store.removeEntryAt(store.count());
    QCOMPARE(store.count(), 3);
    SignalLog signals_(&store);
    AssetEntry *second = store.entryAt(1);
    store.removeEntryAt(0);
    // The rows behind a removed one move up, so the former row 1 is now row 0.
    QCOMPARE(store.entryAt(0), second);
    QCOMPARE(signals_.take(), (QStringList{ "beginRemove(0)", "endRemove", "entryRemoved" }));

    // Brings the store back to three rows, with two pending entries to follow, so that clear() has
    // both kinds to deal with.
    store.addEntry(new AssetEntry(liveClip(13)));
    for (int id = 20; id < 22; ++id) {
        const ClipPtr loading = liveClip(id);
        loading->invalidate();
        store.addEntry(new AssetEntry(loading));
    }
    QCOMPARE(store.pendingCount(), 2);
    signals_.take();
    store.clear();
    // Rows go from the front, so each removal names row 0: three rows give three groups between
    // beginClear and endClear. The two pending entries go without a signal.
    QCOMPARE(signals_.take(), (QStringList{ "beginClear", "beginRemove(0)", "endRemove", "entryRemoved",
                                            "beginRemove(0)", "endRemove", "entryRemoved", "beginRemove(0)",
                                            "endRemove", "entryRemoved", "endClear" }));
    QCOMPARE(store.count(), 0);
    QCOMPARE(store.pendingCount(), 0);
}

void TestAssetDataStore::rowsFollowRandomChanges()
{
    // The store finds an entry's rows through an index, not by scanning its list:
    // after any mix of removals (first, last, in between), arrivals and entries
    // leaving and coming back, the rows it reports are where the entries are.
    MessageLog log;
    PlainStore store;
    QList<ClipPtr> clips;
    QList<Kelm::ClipData> records;
    for (int id = 1; id <= 60; ++id) {
        clips << liveClip(id);
        records << clips.last()->clipData();
        store.addEntry(new AssetEntry(clips.last()));
    }
    QList<int> changed;
    connect(&store, &AssetDataStore::dataChanged, this, [&](int row) { changed << row; });
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator random(33);
    // Starts above the first sixty ids, so a new clip never shares an id with one of those and is
    // not taken for a duplicate.
    int nextId = 100;
    for (int step = 0; step < 400; ++step) {
        const int count = store.count();
        switch (random.bounded(5)) {
        case 0:
            // An empty store has no row to pick. Otherwise the ends are favoured: the first row in
            // a third of the cases, the last in a third of the rest (2/9), and a random row in the
            // remaining 4/9.
            if (count > 0)
                store.removeEntryAt(random.bounded(3) == 0 ? 0 : random.bounded(3) == 0 ? count - 1 : random.bounded(count));
            break;
        case 1:
            store.addEntry(new AssetEntry(liveClip(nextId++)));
            break;
        case 2: {
            // A clip that stops being valid takes its row away, then comes back at the end.
            const int i = random.bounded(clips.size());
            clips.at(i)->invalidate();
            // Lets the store act on the invalid clip before the record comes back; without this
            // the row might never leave.
            QCoreApplication::processEvents();
            clips.at(i)->assignData(records.at(i));
            QCoreApplication::processEvents();
            break;
        }
        // Takes the values 3 and 4, so about two steps in five check the reported rows.
        default:
            if (count > 0) {
                AssetEntry *entry = store.entryAt(random.bounded(count));
                // Drops rows reported by earlier steps, so that only the call below is compared.
                changed.clear();
                store.onEntryChanged(entry, Kelm::ClipNameField);
                QList<int> expected;
                // The plain scan gives the reference answer that the index has to match, in
                // ascending order.
                for (int row = 0; row < store.count(); ++row) {
                    if (store.entryAt(row) == entry)
                        expected << row;
                }
                QCOMPARE(changed, expected);
            }
            break;
        }
        // Checked after each step, so a wrong index shows up at the change that caused it.
        for (int row = 0; row < store.count(); ++row)
            QVERIFY(store.indexesOf(store.entryAt(row)).contains(row));
    }
    QTRY_COMPARE(store.pendingCount(), 0);
    store.clear();
    QCOMPARE(store.count(), 0);
    // A cleared store must count from 0 again; positions left over in the index would show here.
    store.addEntry(new AssetEntry(liveClip(1000)));
    QCOMPARE(store.indexesOf(store.entryAt(0)), QList<int>{0});
}

void TestAssetDataStore::narrowedEntryIsCompletedOnTheGuiThread()
{
    MessageLog log;
    // Atomic, so the count holds whichever thread calls the fetcher.
    QAtomicInt fetches;
    AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher([&](int id) {
        ++fetches;
        Kelm::LogEntryData record;
        record.fromJSON(QVariantMap{ { "log_entry_id", id },
                                     { "capture_id", 2 },
                                     { "log_entry_uuid", QUuid::createUuid().toString() },
                                     { "name", "goal" },
                                     { "comment", "left foot" } });
        record.setInTime(Media::Timecode(0, 0, 10, 0, pal));
        record.setOutTime(Media::Timecode(0, 0, 12, 0, pal));
        return record;
    });
    {
        PlainStore store;
        // Names log entry 44 by id alone; its name, comment and times have to come from the
        // fetcher.
        auto *entry = new AssetEntry(liveClip(30), 44, -1);
        store.addEntry(entry);
        QSignalSpy changed(&store, &AssetDataStore::dataChanged);
        QTRY_COMPARE(entry->name(), QStringLiteral("goal"));
        QCOMPARE(entry->comment(), QStringLiteral("left foot"));
        QCOMPARE(entry->in(), Media::Timecode(0, 0, 10, 0, pal));
        QTRY_VERIFY(!changed.isEmpty());
        // Nothing left to complete: the timer stops, and the log entry is asked once.
        QTRY_VERIFY(!store.updater()->worker()->isTimerActive());
        QCOMPARE(int(fetches), 1);
        // An image entry has nothing to complete and keeps no timer going.
        store.addEntry(new AssetEntry(Kelm::ImagePtr(new Kelm::Image(Kelm::ImageEssenceData(), false))));
        // Leaves time for a needless pass to start; checking at once would prove nothing.
        QTest::qWait(250);
        QVERIFY(!store.updater()->worker()->isTimerActive());
    }
    // The lambda refers to the local counter and must not outlive this function. The store has
    // gone by now, at the end of its block.
    AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher({});
}

void TestAssetDataStore::failedLogEntryIsAskedAgain_data()
{
    QTest::addColumn<bool>("besideALoadingClip");
    // The hit alone: nothing else keeps the store's passes going.
    QTest::newRow("alone") << false;
    QTest::newRow("beside a clip still loading") << true;
}

void TestAssetDataStore::failedLogEntryIsAskedAgain()
{
    // The service fails the first question for log entry 71 (a server error, a
    // time-out): the entry is asked again on a later pass, not left without its
    // times and name for good.
    QFETCH(bool, besideALoadingClip);
    MessageLog log;
    QAtomicInt asked71;
    AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher([&](int id) {
        // fetchAndAddOrdered returns the count before adding: the first question for 71 sees 0 and
        // gets an empty record, the second sees 1 and gets the real one. Other ids are not
        // counted.
        if (id == 71 && asked71.fetchAndAddOrdered(1) == 0)
            return Kelm::LogEntryData();
        Kelm::LogEntryData record;
        record.fromJSON(QVariantMap{ { "log_entry_id", id },
                                     { "capture_id", 2 },
                                     { "log_entry_uuid", QUuid::createUuid().toString() },
                                     { "name", QStringLiteral("entry %1").arg(id) } });
        record.setInTime(Media::Timecode(0, 0, 10, 0, pal));
        record.setOutTime(Media::Timecode(0, 0, 12, 0, pal));
        return record;
    });
    // Declared before the store's block, so it runs after the store has gone, also when a failed
    // check returns early.
    const auto restore = qScopeGuard([] { AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher({}); });
    {
        PlainStore store;
        // A clip still loading keeps the passes going.
        const ClipPtr loading = liveClip(72);
        const Kelm::ClipData record = loading->clipData();
        AssetEntry *waiting = nullptr;
        if (besideALoadingClip) {
            loading->invalidate();
            waiting = new AssetEntry(loading, 72, -1);
            store.addEntry(waiting);
        }
        auto *entry = new AssetEntry(liveClip(71), 71, -1);
        store.addEntry(entry);
        QTRY_COMPARE(entry->name(), QStringLiteral("entry 71"));
        QCOMPARE(entry->in(), Media::Timecode(0, 0, 10, 0, pal));
        QCOMPARE(entry->out(), Media::Timecode(0, 0, 12, 0, pal));
        // One failed question and one answered.
        QCOMPARE(int(asked71), 2);
        QVERIFY(log.contains(QStringLiteral("failed to update log entry: 71")));
        if (waiting) {
            loading->assignData(record);
            QTRY_COMPARE(waiting->name(), QStringLiteral("entry 72"));
        }
        // With nothing left to complete the timer stops, which makes the count below final.
        QTRY_VERIFY(!store.updater()->worker()->isTimerActive());
        // Answered, it is not asked again.
        QCOMPARE(int(asked71), 2);
    }
}

void TestAssetDataStore::settingDoesNotHoldUpTheStore()
{
    MessageLog log;
    // Starts with no permits, so the reader blocks until the test releases one. After ten seconds
    // it gives up and reports that no answer came.
    QSemaphore answer;
    AssetDataStore::setSettingReader([&](bool &answered) {
        answered = answer.tryAcquire(1, 10000);
        return true;
    });
    {
        // The service sits on the question; the store is there at once and fills.
        PlainStore store;
        QVERIFY(!store.settingRead());
        // Until the answer arrives the setting reads as off, though the reader is going to return
        // true.
        QVERIFY(!store.excludeVirtualSubclips());
        store.addEntry(new AssetEntry(liveClip(40)));
        QCOMPARE(store.count(), 1);
        answer.release();
        QTRY_VERIFY(store.settingRead());
        QVERIFY(store.excludeVirtualSubclips());
    }
    // Puts the quick reader back, since the one above refers to the local semaphore.
    initTestCase();
}

void TestAssetDataStore::goingStoreGivesUpItsFetches()
{
    // The entries' log entries are read from a metadata service that takes the
    // requests and never answers; the shared client keeps its retries (the default).
    MessageLog log;
    TestSupport::HttpStandIn silent;
    silent.setNeverAnswer(true);
    QVERIFY(silent.start());
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), silent.port(), 0);
    {
        // Held by pointer so that the test chooses the moment of destruction and can time it.
        auto store = std::make_unique<PlainStore>();
        for (int id = 1; id <= 3; ++id)
            store->addEntry(new AssetEntry(liveClip(50 + id), 60 + id, -1));
        // Waits until one request is out, so the store is destroyed in the middle of a fetch with
        // two entries still to ask.
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests().size(), 1, 10000);
        // A new search replaces the store: it goes without waiting for the service.
        QElapsedTimer clock;
        clock.start();
        store.reset();
        // Runs deletions put off with deleteLater now, so that their cost falls within the
        // measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 took = clock.elapsed();
        QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the GUI thread waited %1 ms").arg(took)));
    }
    // The entries left were not asked for.
    QCOMPARE(silent.requests().size(), 1);
}

// The option is from an older client's start-up scripts: a run that passes it
// starts rather than ending on an unknown option.
void TestAssetDataStore::startScriptsPassingTheResultsOptionStart()
{
    CommandLineParser *parser = CommandLineParser::instance();
    // The parser is shared by the whole process; the reset keeps this option from lasting beyond
    // the test, even if a check fails.
    const auto forget = qScopeGuard([parser] { parser->reset(); });
    QVERIFY(parser->parse({ QStringLiteral("kelm-logger"), QStringLiteral("-all_search_results") }));
    QVERIFY(!parser->hasError());
    QVERIFY(!parser->exitRequested());
    QVERIFY(CommandLineParser::isSet(QStringLiteral("all_search_results")));
}

// Creates the application object, which QPixmap and the waiting macros need. The moc include below
// is required because a Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAssetDataStore)
#include "tst_assetdatastore.moc"
