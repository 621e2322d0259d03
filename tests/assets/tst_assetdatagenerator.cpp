#include "assets/assetdatagenerator.h"
#include "fakeasset.h"
#include "support/messagelog.h"

#include <QtTest>

#include <thread>

using Kelm::AssetDataGenerator;
using Kelm::AssetPtr;
using TestSupport::MessageLog;

namespace {

// How long a wait for a pass may take before the generator counts as hung: a
// wait that succeeds returns at once, so the bound only has to outlast a slow or
// instrumented run on a loaded machine.
const int patience = 30000;

// Lets every held pass go when the test ends, also when a check failed early,
// so that the generator's destructor never waits for a pass nobody releases.
// Declared after the generator, it is destroyed first.
struct Gates
{
    QList<FakePtr> held;
    ~Gates()
    {
        for (const FakePtr &asset : held)
            asset->gate.release(16);
    }
};

} // namespace

class TestAssetDataGenerator : public QObject
{
    Q_OBJECT

private slots:
    void repeatedSubmissionKeepsOneEntry();
    void atMostFourPassesRunAndTheFifthWaits();
    void runAgainGoesToTheTailOnce();
    void objectNobodyHoldsIsDroppedUngenerated();
    void oneObjectIsNeverGeneratedTwiceAtOnce();
    void destructionStopsTheThreadAndWaitsForPasses();
    void exceptionInAPassIsContained();
};

void TestAssetDataGenerator::repeatedSubmissionKeepsOneEntry()
{
    AssetDataGenerator generator;
    Gates gates;
    // Four held passes keep the queue still while the test looks at it.
    QList<FakePtr> blockers;
    for (int i = 0; i < 4; ++i) {
        FakePtr blocker(new FakeAsset(QString::number(i)));
        blocker->hold = true;
        blockers.append(blocker);
        gates.held.append(blocker);
        QVERIFY(generator.submitAsset(AssetPtr(blocker.data()), false));
        QVERIFY(blocker->started.tryAcquire(1, patience));
    }
    FakePtr a(new FakeAsset("a"));
    FakePtr b(new FakeAsset("b"));
    // b is held too: a pass of b that ended at once would free its slot for a.
    a->hold = true;
    b->hold = true;
    gates.held << a << b;
    QVERIFY(generator.submitAsset(AssetPtr(a.data()), false));
    QVERIFY(generator.submitAsset(AssetPtr(b.data()), false));
    {
        MessageLog log;
        QVERIFY(!generator.submitAsset(AssetPtr(b.data()), false));
        QVERIFY(log.contains(QtDebugMsg, { "FAKE b", "already pending" }));
        QVERIFY(!log.contains(" - moving to head of the queue"));
    }
    QCOMPARE(generator.pendingCount(), 2);
    {
        MessageLog log;
        QVERIFY(generator.submitAsset(AssetPtr(b.data()), true));
        QVERIFY(log.contains(QtDebugMsg, { "FAKE b", "already pending" }));
        QVERIFY(log.contains(" - moving to head of the queue"));
    }
    QCOMPARE(generator.pendingCount(), 2);
    // b now runs first: let one blocker go and see which starts.
    blockers.first()->gate.release();
    QVERIFY(b->started.tryAcquire(1, patience));
    QCOMPARE(a->passes.load() + a->running.load(), 0);
    for (const FakePtr &blocker : blockers)
        blocker->gate.release(1);
    a->gate.release();
    b->gate.release();
    QVERIFY(a->finished.tryAcquire(1, patience));
    generator.removePending(AssetPtr(a.data())); // not queued any more: nothing happens
    generator.shutdown();
}

void TestAssetDataGenerator::atMostFourPassesRunAndTheFifthWaits()
{
    AssetDataGenerator generator;
    Gates gates;
    QList<FakePtr> assets;
    for (int i = 0; i < 5; ++i) {
        FakePtr asset(new FakeAsset(QString::number(i)));
        asset->hold = true;
        assets.append(asset);
        gates.held.append(asset);
        generator.submitAsset(AssetPtr(asset.data()), false);
    }
    for (int i = 0; i < 4; ++i)
        QVERIFY(assets.at(i)->started.tryAcquire(1, patience));
    QCOMPARE(generator.runningCount(), 4);
    QCOMPARE(generator.pendingCount(), 1);
    QVERIFY(!assets.at(4)->started.tryAcquire(1, 50));
    assets.at(2)->gate.release();
    QVERIFY(assets.at(4)->started.tryAcquire(1, patience));
    for (const FakePtr &asset : assets)
        asset->gate.release();
    for (const FakePtr &asset : assets)
        QVERIFY(asset->finished.tryAcquire(1, patience));
    generator.shutdown();
}

void TestAssetDataGenerator::runAgainGoesToTheTailOnce()
{
    AssetDataGenerator generator;
    FakePtr again(new FakeAsset("again"));
    again->hold = true;
    again->results = { Kelm::Asset::GenerateAgain, Kelm::Asset::Done };
    FakePtr other(new FakeAsset("other"));
    other->hold = true;
    Gates gates;
    gates.held << again << other;
    generator.submitAsset(AssetPtr(again.data()), false);
    QVERIFY(again->started.tryAcquire(1, patience));
    generator.submitAsset(AssetPtr(other.data()), false);
    QVERIFY(other->started.tryAcquire(1, patience));
    again->gate.release();
    // The second pass of "again" follows at the tail; "done" objects never return.
    QVERIFY(again->started.tryAcquire(1, patience));
    again->gate.release();
    other->gate.release();
    QVERIFY(again->finished.tryAcquire(2, patience));
    QVERIFY(other->finished.tryAcquire(1, patience));
    QTRY_COMPARE_WITH_TIMEOUT(generator.runningCount() + generator.pendingCount(), 0, patience);
    QCOMPARE(again->passes.load(), 2);
    QCOMPARE(other->passes.load(), 1);
    generator.shutdown();
}

void TestAssetDataGenerator::objectNobodyHoldsIsDroppedUngenerated()
{
    AssetDataGenerator generator;
    Gates gates;
    QList<FakePtr> blockers;
    for (int i = 0; i < 4; ++i) {
        FakePtr blocker(new FakeAsset(QString::number(i)));
        blocker->hold = true;
        blockers.append(blocker);
        gates.held.append(blocker);
        generator.submitAsset(AssetPtr(blocker.data()), false);
        QVERIFY(blocker->started.tryAcquire(1, patience));
    }
    std::atomic<int> destroyed{ 0 };
    auto *orphan = new FakeAsset("orphan");
    orphan->destroyed = &destroyed;
    generator.submitAsset(AssetPtr(orphan), false); // the queue holds the only reference
    for (const FakePtr &blocker : blockers)
        blocker->gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.load(), 1, patience);
    QCOMPARE(generator.pendingCount(), 0);
    generator.shutdown();
}

void TestAssetDataGenerator::oneObjectIsNeverGeneratedTwiceAtOnce()
{
    AssetDataGenerator generator;
    FakePtr asset(new FakeAsset("busy"));
    asset->hold = true;
    Gates gates;
    gates.held << asset;
    generator.submitAsset(AssetPtr(asset.data()), false);
    QVERIFY(asset->started.tryAcquire(1, patience));
    // Its pass cleared the pending flag, so it may be queued again while it runs;
    // the second pass waits for the first.
    QVERIFY(generator.submitAsset(AssetPtr(asset.data()), true));
    QVERIFY(!asset->started.tryAcquire(1, 100));
    asset->gate.release(2);
    QVERIFY(asset->finished.tryAcquire(2, patience));
    QCOMPARE(asset->maxRunning.load(), 1);
    QCOMPARE(asset->passes.load(), 2);
    generator.shutdown();
}

void TestAssetDataGenerator::destructionStopsTheThreadAndWaitsForPasses()
{
    FakePtr asset(new FakeAsset("late"));
    asset->hold = true;
    asset->results = { Kelm::Asset::GenerateAgain };
    std::thread releaser;
    {
        AssetDataGenerator generator;
        QCOMPARE(AssetDataGenerator::instance(), &generator);
        generator.submitAsset(AssetPtr(asset.data()), false);
        QVERIFY(asset->started.tryAcquire(1, patience));
        QVERIFY(generator.isRunning());
        // The held pass ends only once the destructor has stopped the thread;
        // the destructor then waits for it, and its request to run again is not read.
        releaser = std::thread([&asset] {
            while (AssetDataGenerator::instance())
                QThread::yieldCurrentThread();
            asset->gate.release();
        });
    }
    releaser.join();
    QCOMPARE(AssetDataGenerator::instance(), nullptr);
    QCOMPARE(asset->passes.load(), 1);
    QCOMPARE(int(asset->ref.loadAcquire()), 1);
}

void TestAssetDataGenerator::exceptionInAPassIsContained()
{
    AssetDataGenerator generator;
    FakePtr broken(new FakeAsset("broken"));
    broken->throws = true;
    FakePtr fine(new FakeAsset("fine"));
    MessageLog log;
    generator.submitAsset(AssetPtr(broken.data()), false);
    generator.submitAsset(AssetPtr(fine.data()), false);
    QVERIFY(fine->finished.tryAcquire(1, patience));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, { "AssetDataGenerator::run", "FAKE broken", "broken" }), patience);
    generator.shutdown();
}

QTEST_GUILESS_MAIN(TestAssetDataGenerator)
#include "tst_assetdatagenerator.moc"
