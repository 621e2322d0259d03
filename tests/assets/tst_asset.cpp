/*
 * Tests the base behaviour of Kelm::Asset through FakeAsset: when a generation request is queued,
 * what the setters store, send and announce, and which thread deletes the object. The queueing
 * test needs a live AssetDataGenerator, which requestGenerate() reaches without being handed it.
 * The setter tests run from a table whose rows carry the call itself as a function. The remaining
 * tests work on the asset directly, with no generator present.
 */
#include "assets/assetdatagenerator.h"
#include "fakeasset.h"
#include "support/messagelog.h"

#include <QtConcurrent>
#include <QtTest>

using Kelm::AssetPtr;
using Kelm::Field;
using TestSupport::MessageLog;

// Lets QTest carry the function through a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(std::function<void(FakeAsset &)>)

class TestAsset : public QObject
{
    Q_OBJECT

private slots:
    void requestGenerateQueuesOnlyWhenNotPending();
    void settersStoreSendAndAnnounce_data();
    void settersStoreSendAndAnnounce();
    void thumbnailWithoutNameIsNotFetched();
    void connectionsNeedATarget();
    void lastReferenceDeletesOnTheReleasingThread();
};

void TestAsset::requestGenerateQueuesOnlyWhenNotPending()
{
    Kelm::AssetDataGenerator generator;
    FakePtr fresh(new FakeAsset("fresh", false)); // its kind never allowed generation
    fresh->requestGenerate(true);
    fresh->requestGenerate(false);
    QCOMPARE(generator.pendingCount(), 0);
    // Constructing the generator does not start its thread, so a refused request leaves it idle.
    QVERIFY(!generator.isRunning());

    FakePtr ready(new FakeAsset("ready"));
    ready->hold = true;
    ready->requestGenerate(false);
    // Waiting for the start matters: generate() clears the pending flag before it signals, so the
    // flag set next is not overwritten by the pass.
    QVERIFY(ready->started.tryAcquire(1, 5000));
    ready->markPending(true); // as a kind does while its pass runs on
    ready->requestGenerate(true);
    QCOMPARE(generator.pendingCount(), 0);
    ready->gate.release();
    QVERIFY(ready->finished.tryAcquire(1, 5000));
    // The pass is counted before finished is released, so this read is settled; a second pass
    // would mean the request made during the first had been queued.
    QCOMPARE(ready->passes.load(), 1);
    generator.shutdown();
}

// The setters' last argument selects the route: 0 leaves sending to a later pass, 1 sends at once,
// 2 marks a value that came from the server. Each row gives the expected number of update() calls,
// the fields sent and the fields announced.
void TestAsset::settersStoreSendAndAnnounce_data()
{
    using Set = std::function<void(FakeAsset &)>;
    QTest::addColumn<Set>("set");
    QTest::addColumn<int>("updates");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QList<int>>("announced");
    const QList<int> comment{ Kelm::AssetData::CommentField };
    const QList<int> thumbnail{ Kelm::AssetData::ThumbnailField };
    QTest::newRow("same comment") << Set([](FakeAsset &a) { a.setComment("old", 0); }) << 0 << QList<int>()
                                  << QList<int>();
    QTest::newRow("comment, later pass") << Set([](FakeAsset &a) { a.setComment("new", 0); }) << 1 << comment
                                         << QList<int>{ Kelm::CommentField };
    QTest::newRow("comment, at once") << Set([](FakeAsset &a) { a.setComment("new", 1); }) << 1 << comment
                                      << QList<int>{ Kelm::CommentField };
    // A server value is announced and update() is called, but nothing is sent, because the field
    // is not left marked as modified.
    QTest::newRow("comment from the server")
        << Set([](FakeAsset &a) { a.setComment("pushed", 2); }) << 1 << QList<int>() << QList<int>{ Kelm::CommentField };
    QTest::newRow("same custom value") << Set([](FakeAsset &a) { a.setCustomValue("genre", "jazz", 0); }) << 0
                                       << QList<int>() << QList<int>();
    QTest::newRow("custom from the server")
        << Set([](FakeAsset &a) { a.setCustomValue("genre", "rock", 2); }) << 1 << QList<int>()
        << QList<int>{ Kelm::CustomField };
    // Unlike a comment or custom value, an equal thumbnail is not filtered out: it is sent and
    // announced again.
    QTest::newRow("same thumbnail still goes")
        << Set([](FakeAsset &a) { a.setThumbnail(a.header.thumbnailImage(), 0); }) << 1 << thumbnail
        << QList<int>{ Kelm::ThumbnailField };
}

void TestAsset::settersStoreSendAndAnnounce()
{
    QFETCH(std::function<void(FakeAsset &)>, set);
    QFETCH(int, updates);
    QFETCH(QList<int>, sent);
    QFETCH(QList<int>, announced);
    FakePtr asset(new FakeAsset("a"));
    asset->header.setComment("old");
    asset->header.setCustomValue("genre", "jazz");
    // Drops the marks the starting values left, which would otherwise be sent along with the row's
    // own change.
    asset->header.clearModified();
    QSignalSpy spy(asset.data(), &Kelm::Asset::valueChanged);
    set(*asset);
    QCOMPARE(asset->updates.load(), updates);
    QCOMPARE(asset->sent, sent);
    QList<int> seen;
    // The signal's Field argument is turned into an int so that it can be compared with the row's
    // list.
    for (const QList<QVariant> &args : spy)
        seen.append(args.at(0).value<Field>());
    QCOMPARE(seen, announced);
    QVERIFY(!asset->header.isModified()); // the server's values stay unmarked
}

void TestAsset::thumbnailWithoutNameIsNotFetched()
{
    FakePtr asset(new FakeAsset("a"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is held without a name, so loadThumbnail() has nothing to ask a server for and
    // must return what it has.
    asset->header.setThumbnailImage(picture);
    QCOMPARE(asset->loadThumbnail(), picture);
    asset->header.setThumbnail("named.png"); // held already: not fetched again
    QCOMPARE(asset->loadThumbnail(), picture);
}

void TestAsset::connectionsNeedATarget()
{
    FakePtr asset(new FakeAsset("a"));
    MessageLog log;
    // A null target is refused with false and a warning that names the method; the same slot on a
    // real object must then connect and disconnect.
    QVERIFY(!asset->connectValueChanged(nullptr, SLOT(deleteLater())));
    QVERIFY(!asset->disconnectValueChanged(nullptr, SLOT(deleteLater())));
    QVERIFY(log.contains(QtWarningMsg, "Asset::connectValueChanged - no target for connection to"));
    QVERIFY(log.contains(QtWarningMsg, "Asset::disconnectValueChanged - no target for connection to"));
    QObject target;
    QVERIFY(asset->connectValueChanged(&target, SLOT(deleteLater())));
    QVERIFY(asset->disconnectValueChanged(&target, SLOT(deleteLater())));
}

void TestAsset::lastReferenceDeletesOnTheReleasingThread()
{
    FakePtr asset(new FakeAsset("a"));
    QThread *deletedOn = nullptr;
    // The connection has no receiver object, so the function runs directly on the thread that
    // destroys the asset, which is what gets recorded.
    connect(asset.data(), &QObject::destroyed, [&deletedOn] { deletedOn = QThread::currentThread(); });
    QThread *worker = nullptr;
    // The task gets a copy, so resetting it leaves the test's own reference and the asset must
    // live on.
    QtConcurrent::run([&worker](FakePtr held) { worker = QThread::currentThread(); held.reset(); }, asset)
        .waitForFinished();
    QVERIFY(!deletedOn);
    // Passing a pointer lets the worker reset the test's own reference, the last one, so the
    // deletion has to happen on that worker and not be handed to another thread.
    QtConcurrent::run([&worker](FakePtr *held) {
        worker = QThread::currentThread();
        held->reset();
    }, &asset).waitForFinished();
    QCOMPARE(deletedOn, worker);
}

QTEST_GUILESS_MAIN(TestAsset)
#include "tst_asset.moc"
