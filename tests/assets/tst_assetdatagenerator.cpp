#include "assets/assetdatagenerator.h"
#include "fakeasset.h"
#include "support/messagelog.h"

#include <QtTest>

#include <thread>

using Kelm::AssetDataGenerator;
using Kelm::AssetPtr;
using TestSupport::MessageLog;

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
    // Four held passes keep the queue still while the test looks at it.
    QList<FakePtr> blockers;
    for (int i = 0; i < 4; ++i) {
        FakePtr blocker(new FakeAsset(QString::number(i)));
        blocker->hold = true;
        blockers.append(blocker);
        QVERIFY(generator.submitAsset(AssetPtr(blocker.data()), false));
        QVERIFY(blocker->started.tryAcquire(1, 5000));
    }
    FakePtr a(new FakeAsset("a"));
    FakePtr b(new FakeAsset("b"));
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
    QVERIFY(b->started.tryAcquire(1, 5000));
    QCOMPARE(a->passes.load() + a->running.load(), 0);
    for (const FakePtr &blocker : blockers)
        blocker->gate.release(1);
    QVERIFY(a->finished.tryAcquire(1, 5000));
    generator.removePending(AssetPtr(a.data())); // not queued any more: nothing happens
    generator.shutdown();
}

void TestAssetDataGenerator::atMostFourPassesRunAndTheFifthWaits()
{
    AssetDataGenerator generator;
    QList<FakePtr> assets;
    for (int i = 0; i < 5; ++i) {
        FakePtr asset(new FakeAsset(QString::number(i)));
        asset->hold = true;
        assets.append(asset);
        generator.submitAsset(AssetPtr(asset.data()), false);
    }
    for (int i = 0; i < 4; ++i)
        QVERIFY(assets.at(i)->started.tryAcquire(1, 5000));
    QCOMPARE(generator.runningCount(), 4);
    QCOMPARE(generator.pendingCount(), 1);
    QVERIFY(!assets.at(4)->started.tryAcquire(1, 50));
    assets.at(2)->gate.release();
    QVERIFY(assets.at(4)->started.tryAcquire(1, 5000));
    for (const FakePtr &asset : assets)
        asset->gate.release();
    for (const FakePtr &asset : assets)
        QVERIFY(asset->finished.tryAcquire(1, 5000));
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
    generator.submitAsset(AssetPtr(again.data()), false);
    QVERIFY(again->started.tryAcquire(1, 5000));
    generator.submitAsset(AssetPtr(other.data()), false);
    QVERIFY(other->started.tryAcquire(1, 5000));
    again->gate.release();
    // The second pass of "again" follows at the tail; "done" objects never return.
    QVERIFY(again->started.tryAcquire(1, 5000));
    again->gate.release();
    other->gate.release();
    QVERIFY(again->finished.tryAcquire(2, 5000));
    QVERIFY(other->finished.tryAcquire(1, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(generator.runningCount() + generator.pendingCount(), 0, 5000);
    QCOMPARE(again->passes.load(), 2);
    QCOMPARE(other->passes.load(), 1);
    generator.shutdown();
}

void TestAssetDataGenerator::objectNobodyHoldsIsDroppedUngenerated()
{
    AssetDataGenerator generator;
    QList<FakePtr> blockers;
    for (int i = 0; i < 4; ++i) {
        FakePtr blocker(new FakeAsset(QString::number(i)));
        blocker->hold = true;
        blockers.append(blocker);
        generator.submitAsset(AssetPtr(blocker.data()), false);
        QVERIFY(blocker->started.tryAcquire(1, 5000));
    }
    std::atomic<int> destroyed{ 0 };
    auto *orphan = new FakeAsset("orphan");
    orphan->destroyed = &destroyed;
    generator.submitAsset(AssetPtr(orphan), false); // the queue holds the only reference
    for (const FakePtr &blocker : blockers)
        blocker->gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.load(), 1, 5000);
    QCOMPARE(generator.pendingCount(), 0);
    generator.shutdown();
}

void TestAssetDataGenerator::oneObjectIsNeverGeneratedTwiceAtOnce()
{
    AssetDataGenerator generator;
    FakePtr asset(new FakeAsset("busy"));
    asset->hold = true;
    generator.submitAsset(AssetPtr(asset.data()), false);
    QVERIFY(asset->started.tryAcquire(1, 5000));
    // Its pass cleared the pending flag, so it may be queued again while it runs;
    // the second pass waits for the first.
    QVERIFY(generator.submitAsset(AssetPtr(asset.data()), true));
    QVERIFY(!asset->started.tryAcquire(1, 100));
    asset->gate.release(2);
    QVERIFY(asset->finished.tryAcquire(2, 5000));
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
        QVERIFY(asset->started.tryAcquire(1, 5000));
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
    QVERIFY(fine->finished.tryAcquire(1, 5000));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, { "AssetDataGenerator::run", "FAKE broken", "broken" }), 5000);
    generator.shutdown();
}

QTEST_GUILESS_MAIN(TestAssetDataGenerator)
#include "tst_assetdatagenerator.moc"
