#include "../assets/assetsfixture.h"
#include "../database/databasetest.h"
#include "data/userdata.h"
#include "support/mariadbserver.h"
#include "assets/sequence.h"
#include "data/sequencedata.h"
#include "projectfixtures.h"
#include "projects/projectmodel.h"
#include "support/countedpauses.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInRequest;

class TestProjectSequences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void removal_data();
    void removal();
    void heldServiceLeavesTheWindowFree_data();
    void heldServiceLeavesTheWindowFree();
    void rename_data();
    void rename();
    void entryIdIsLookedUpOffTheWindow_data();
    void entryIdIsLookedUpOffTheWindow();

private:
    //! Project 1 lists the sequence 900 ("Edit") as its entry 300 (without its
    //! id unless \a entryId), locked by "ann".
    std::unique_ptr<ProjectModel> makeModel(bool entryId = true);
    QList<QByteArray> sent(const QByteArray &method) const;

    AssetsFixture m_fixture;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestProjectSequences::initTestCase()
{
    QVERIFY(m_fixture.start());
    // The signed-in user holds the sequence's lock: without it the row is read-only.
    KELM_DB_INIT_TESTCASE();
    QVERIFY(DatabaseTest::resetServer());
    QVERIFY(TestSupport::MariaDbServer::exec(
        QStringList{ QStringLiteral("INSERT INTO admin.users (user_id, username) VALUES (1, 'ann')") }));
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
}

std::unique_ptr<ProjectModel> TestProjectSequences::makeModel(bool entryId)
{
    Kelm::SequenceData record;
    record.setSequenceID(900);
    record.setName(QStringLiteral("Edit"));
    HttpStandIn &server = m_fixture.server;
    server.clearRoutes();
    server.addRoute("GET", "/sequences/900", { HttpStandIn::json(record.toJSON(0)) });
    server.addRoute("GET", "/sequences/900/owner", { HttpStandIn::json(Kelm::EntryOwner().toJSON()) });
    QVariantMap listed{ { "project_entry_id", 300 }, { "project_id", 1 }, { "parent_folder_id", -1 },
                        { "sequence_id", 900 },       { "owner_name", "ann" }, { "owner_id", 1 } };
    if (!entryId)
        listed.remove("project_entry_id");
    server.addRoute("GET", "/projects/1", { HttpStandIn::json(QVariantList{ listed }) });
    server.addRoute("DELETE", "/sequences/900", { HttpStandIn::json(QVariantMap()) });
    // The live sequence is loaded before the tree shows it.
    Kelm::SequencePtr sequence = Kelm::Sequence::get(900, 1);
    if (!sequence || sequence->sequenceName() != QLatin1String("Edit"))
        return {};
    auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "Alpha") });
    if (!ProjectFixtures::fetch(*model, model->index(0, 0)))
        qWarning("the level did not arrive");
    m_tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!ProjectFixtures::settle(*model))
        qWarning("the levels did not arrive");
    server.clearRequests();
    return model;
}

QList<QByteArray> TestProjectSequences::sent(const QByteArray &method) const
{
    QList<QByteArray> list;
    for (const HttpStandInRequest &r : m_fixture.server.requests()) {
        if (r.method == method)
            list << r.target;
    }
    return list;
}

void TestProjectSequences::removal_data()
{
    QTest::addColumn<int>("entryStatus");
    QTest::addColumn<QVariantList>("entriesLeft");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("sequenceDeleted");
    const QVariantMap other{ { "project_entry_id", 301 }, { "project_id", 2 }, { "sequence_id", 900 } };
    QTest::newRow("last use") << 200 << QVariantList() << true << true;
    QTest::newRow("used by another project") << 200 << QVariantList{ other } << true << false;
    QTest::newRow("entry deletion refused") << 403 << QVariantList() << false << false;
    QTest::newRow("entry deletion failed") << 500 << QVariantList() << false << false;
}

// The sequence itself goes with its last project entry only.
void TestProjectSequences::removal()
{
    QFETCH(int, entryStatus);
    QFETCH(QVariantList, entriesLeft);
    QFETCH(bool, removed);
    QFETCH(bool, sequenceDeleted);
    auto model = makeModel();
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    QCOMPARE(model->index(0, 0, alpha).data().toString(), QStringLiteral("Edit"));
    m_fixture.server.addRoute("DELETE", "/project_entries/300", { HttpStandIn::json(QVariantMap(), entryStatus) });
    m_fixture.server.addRoute("GET", "/sequences/900/project_entries", { HttpStandIn::json(entriesLeft) });
    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    QSignalSpy failed(model.get(), &ProjectModel::removalFailed);
    // The row leaves at once; the server's answer comes later, off this thread.
    QVERIFY(model->removeRow(model->index(0, 0, alpha)));
    QCOMPARE(model->rowCount(alpha), 0);
    QVERIFY(ProjectFixtures::settle(*model));
    QCOMPARE(model->rowCount(alpha), removed ? 0 : 1);
    QCOMPARE(failed.count(), removed ? 0 : 1);
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(sent("DELETE").contains("/sequences/900"), sequenceDeleted);
    QCOMPARE(sent("DELETE").count("/sequences/900"), sequenceDeleted ? 1 : 0);
}

void TestProjectSequences::heldServiceLeavesTheWindowFree_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("held");
    QTest::newRow("project entry deleted") << QByteArray("DELETE") << QByteArray("/project_entries/300");
    QTest::newRow("project entries listed") << QByteArray("GET") << QByteArray("/sequences/900/project_entries");
    QTest::newRow("sequence deleted") << QByteArray("DELETE") << QByteArray("/sequences/900");
}

// Each call of a sequence's removal held by the service three times the limit:
// the window removes the row at once and goes on answering; the sequence is
// deleted once the service answers.
void TestProjectSequences::heldServiceLeavesTheWindowFree()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, held);
    auto model = makeModel();
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    Kelm::SequencePtr sequence = Kelm::Sequence::get(900, 0);
    QVERIFY(sequence && sequence->isValid());
    KelmAPI::instance()->setRetry(true);
    auto gate = std::make_shared<QSemaphore>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    const TestSupport::HttpStandInReply answer =
        method == "GET" ? HttpStandIn::json(QVariantList()) : HttpStandIn::json(QVariantMap());
    m_fixture.server.addRoute("DELETE", "/project_entries/300", { HttpStandIn::json(QVariantMap()) });
    m_fixture.server.addRoute("GET", "/sequences/900/project_entries", { HttpStandIn::json(QVariantList()) });
    m_fixture.server.addRoute(method, held, [gate, asked, answer](const HttpStandInRequest &) {
        if (++*asked == 1 && gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
            gate->release();
        return answer;
    });
    const auto restore = qScopeGuard([gate] {
        gate->release();
        KelmAPI::instance()->setRetry(false);
    });
    QSignalSpy invalid(sequence.data(), &Kelm::Sequence::validChanged);

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(model->removeRow(model->index(0, 0, alpha)));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(model->rowCount(alpha), 0);
    QTRY_COMPARE_WITH_TIMEOUT(asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QVERIFY(sequence->isValid());
    gate->release();
    QVERIFY(ProjectFixtures::settle(*model));
    QTRY_COMPARE(invalid.count(), 1);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QVERIFY(!sequence->isValid());
    QCOMPARE(model->rowCount(alpha), 0);
    QCOMPARE(sent("DELETE").count("/sequences/900"), 1);
}

void TestProjectSequences::rename_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("done");
    QTest::newRow("200") << 200 << false << true;
    QTest::newRow("403") << 403 << false << false;
    QTest::newRow("500") << 500 << false << false;
    QTest::newRow("200 held") << 200 << true << true;
    QTest::newRow("403 held") << 403 << true << false;
}

// A sequence's rename shows at once while the service is asked off the window's
// thread, held three times the limit in the held rows; a refused one gives the
// old name back with a warning.
void TestProjectSequences::rename()
{
    QFETCH(int, status);
    QFETCH(bool, held);
    QFETCH(bool, done);
    auto model = makeModel();
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    auto gate = std::make_shared<QSemaphore>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    m_fixture.server.addRoute("PUT", "/sequences/900", [gate, asked, held, status](const HttpStandInRequest &) {
        if (++*asked == 1 && held && gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
            gate->release();
        return HttpStandIn::json(QVariantMap(), status);
    });
    KelmAPI::instance()->setRetry(true);
    const auto restore = qScopeGuard([gate] {
        gate->release();
        KelmAPI::instance()->setRetry(false);
    });
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    const QModelIndex row = model->index(0, 0, alpha);

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(model->setData(row, QStringLiteral("Cut")));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(row.data().toString(), QStringLiteral("Cut"));
    if (held) {
        QTRY_COMPARE_WITH_TIMEOUT(asked->load(), 1, 10000);
        const int ticks = gap.ticks();
        QTRY_VERIFY(gap.ticks() > ticks + 20);
        QCOMPARE(row.data().toString(), QStringLiteral("Cut"));
        gate->release();
    }
    // The answer is in once no worker is left and its hand-over was delivered.
    QTRY_VERIFY_WITH_TIMEOUT(asked->load() >= 1 && QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTRY_COMPARE(row.data().toString(), done ? QStringLiteral("Cut") : QStringLiteral("Edit"));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(log.contains(QtWarningMsg, QStringList{ "Cut", "Edit" }), !done);
    const QList<QByteArray> puts = sent("PUT");
    QVERIFY(!puts.isEmpty());
    QCOMPARE(puts.count("/sequences/900"), puts.size());
    if (status != 500)
        QCOMPARE(puts.size(), 1);
    if (done) // back to the stored name for the next case
        Kelm::Sequence::get(900, 0)->setName(QStringLiteral("Edit"), false);
}

void TestProjectSequences::entryIdIsLookedUpOffTheWindow_data()
{
    QTest::addColumn<QVariantList>("entries");
    QTest::addColumn<bool>("found");
    QTest::newRow("listed") << QVariantList{ QVariantMap{ { "project_entry_id", 300 }, { "project_id", 1 },
                                                          { "sequence_id", 900 } } }
                            << true;
    QTest::newRow("not listed") << QVariantList() << false;
}

// A sequence row without its project entry's id asks for it when the sequence's
// validity changes, held three times the limit: the window goes on answering, and
// the row is known by the id once it arrives.
void TestProjectSequences::entryIdIsLookedUpOffTheWindow()
{
    QFETCH(QVariantList, entries);
    QFETCH(bool, found);
    auto model = makeModel(false);
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    QCOMPARE(model->rowCount(alpha), 1);
    Kelm::SequencePtr sequence = Kelm::Sequence::get(900, 0);
    QVERIFY(sequence);
    auto gate = std::make_shared<QSemaphore>();
    auto asked = std::make_shared<std::atomic<int>>(0);
    m_fixture.server.addRoute("GET", "/sequences/900/project_entries", [gate, asked, entries](const HttpStandInRequest &) {
        if (++*asked == 1 && gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
            gate->release();
        return HttpStandIn::json(entries);
    });
    KelmAPI::instance()->setRetry(true);
    const auto restore = qScopeGuard([gate] {
        gate->release();
        KelmAPI::instance()->setRetry(false);
    });
    const TestSupport::CountedPauses pauses;

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    emit sequence->validChanged(true);
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    // Another client's removal of entry 300 finds the row only by the id it got.
    model->removeEntryItem(300);
    QCOMPARE(model->rowCount(alpha), found ? 0 : 1);
}

QTEST_MAIN(TestProjectSequences)
#include "tst_projectsequences.moc"
