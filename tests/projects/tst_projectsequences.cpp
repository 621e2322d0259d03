/*
 * Drives ProjectModel and ProjectView against a local HTTP test server and checks that removing,
 * renaming, unlocking and creating project items leaves the event loop running. Typically a test
 * takes a filled model from makeModel(), routes one service call through a HeldService, starts the
 * operation and looks at the tree while the answer is still held. It then opens the gate, waits
 * for the answer to reach this thread, and checks the tree, the log and the requests sent. The
 * server's routes and request log and the live sequence 900 are shared by the cases, so
 * makeModel() resets the first two, and cases that change the sequence's name or lock put it back.
 */
#include "../assets/assetsfixture.h"
#include "../database/databasetest.h"
#include "data/userdata.h"
#include "support/mariadbserver.h"
#include "assets/sequence.h"
#include "data/sequencedata.h"
#include "projectfixtures.h"
#include "widgets/mimeidlist.h"
#include "projects/projectmodel.h"
#include "projects/projectview.h"
#include "projects/projectview_p.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "support/countedpauses.h"
#include "support/eventloopgap.h"
#include "heldservice.h"
#include "support/messagelog.h"
#include "support/serviceports.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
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
using ProjectFixtures::HeldService;

// Qt Test calls the private slots by name: a slot ending in _data fills the table, and the slot
// without that ending then runs once for each row of it. The two names must therefore be changed
// together.
class TestProjectSequences : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; when a check in it fails, Qt Test skips the tests of the class.
    void initTestCase();
    void removal_data();
    void removal();
    void heldServiceLeavesTheWindowFree_data();
    void heldServiceLeavesTheWindowFree();
    void rename_data();
    void rename();
    void entryIdIsLookedUpOffTheWindow_data();
    void entryIdIsLookedUpOffTheWindow();
    void newFolderLeavesTheWindowFree_data();
    void newFolderLeavesTheWindowFree();
    void renamesLeaveTheWindowFree_data();
    void renamesLeaveTheWindowFree();
    void lockToggleLeavesTheWindowFree_data();
    void lockToggleLeavesTheWindowFree();
    void newRowsLeaveTheWindowFree_data();
    void newRowsLeaveTheWindowFree();

private:
    //! Project 1 lists the sequence 900 ("Edit") as its entry 300 (without its
    //! id unless \a entryId), locked by "ann"; with \a others also the folder
    //! "Shots" (10), the log entry "log 500" (301), the clip entry "clip 40" (302)
    //! and the shared resource "Notes" (303, resource 70).
    std::unique_ptr<ProjectModel> makeModel(bool entryId = true, bool others = false);
    //! Waits until the service answered and the answer was handed to this thread.
    static void waitForAnswer(const HeldService &service);
    QList<QByteArray> sent(const QByteArray &method) const;

    // Shared by the tests, so routes and logged requests outlive a case until makeModel() clears
    // them.
    AssetsFixture m_fixture{ HttpStandIn::Tls };
    // Watches the model made last and is replaced by the next makeModel(). It does not own the
    // model, which belongs to the test that asked for it.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestProjectSequences::initTestCase()
{
    // The server has to run before the steps below, which need its port.
    QVERIFY(m_fixture.start());
    // The signed-in user holds the sequence's lock: without it the row is read-only.
    KELM_DB_INIT_TESTCASE();
    QVERIFY(DatabaseTest::resetServer());
    QVERIFY(TestSupport::MariaDbServer::exec(
        QStringList{ QStringLiteral("INSERT INTO admin.users (user_id, username) VALUES (1, 'ann')") }));
    // The name must equal the username of the row inserted above and the owner_name in
    // makeModel(); the lock counts as the user's own through it.
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
    // The clients made from the user's credentials (a shared resource's) find the
    // metadata service where the site's service list puts it: at the stand-in.
    TestSupport::setServicePorts({ { ServiceKind::toKey(ServiceKind::Metadata), m_fixture.server.port() } });
    // A client needs both halves: the port comes from setServicePorts() above, the address from
    // this host entry. The comparison below makes the run stop here, and not in a later test, if
    // another address is chosen.
    ServiceMonitor::instance()->addStaticHost(ServiceKind::Metadata, QHostAddress(QHostAddress::LocalHost), true);
    QCOMPARE(ServiceMonitor::instance()->provider(ServiceKind::Metadata).address,
             QHostAddress(QHostAddress::LocalHost));
}

// Builds the server's answers first, then loads the sequence, then the model, since the last two
// ask the server. Returns null when sequence 900 does not load under the name "Edit", so callers
// check the pointer before they use it.
std::unique_ptr<ProjectModel> TestProjectSequences::makeModel(bool entryId, bool others)
{
    Kelm::SequenceData record;
    record.setSequenceID(900);
    record.setName(QStringLiteral("Edit"));
    HttpStandIn &server = m_fixture.server;
    // Routes of the case before, such as a held or refused one, would otherwise still answer here.
    server.clearRoutes();
    server.addRoute("GET", "/sequences/900", { HttpStandIn::json(record.toJSON(0)) });
    server.addRoute("GET", "/sequences/900/owner", { HttpStandIn::json(Kelm::EntryOwner().toJSON()) });
    // The entry sits at the top level of the project (parent folder -1). Its owner, "ann" with id
    // 1, is the signed-in user, which makes the row editable.
    QVariantMap listed{ { "project_entry_id", 300 }, { "project_id", 1 }, { "parent_folder_id", -1 },
                        { "sequence_id", 900 },       { "owner_name", "ann" }, { "owner_id", 1 } };
    // Without this key the model has to ask the service which entry the row stands for;
    // entryIdIsLookedUpOffTheWindow() relies on that.
    if (!entryId)
        listed.remove("project_entry_id");
    QVariantList level{ listed };
    if (others) {
        // The keys common to the clip and resource entries; each copy below adds its own entry id
        // and the id of what it refers to. The entries carry no names: these come from the three
        // routes added below.
        const QVariantMap entry{ { "project_id", 1 }, { "parent_folder_id", -1 } };
        level << ProjectFixtures::folderJson(10, -1, "Shots") << ProjectFixtures::logEntryJson(301, -1, 500);
        QVariantMap clip = entry;
        clip.insert("project_entry_id", 302);
        clip.insert("project_clip_id", 40);
        level << clip;
        QVariantMap resource = entry;
        resource.insert("project_entry_id", 303);
        resource.insert("shared_resource_id", 70);
        level << resource;
        server.addRoute("GET", "/shared_resources/70", { HttpStandIn::json(QVariantMap{ { "id", 70 }, { "name", "Notes" } }) });
        server.addRoute("GET", "/log_entries/500", { HttpStandIn::json(QVariantMap{ { "log_entry_id", 500 }, { "name", "log 500" } }) });
        server.addRoute("GET", "/project_clips/40", { HttpStandIn::json(QVariantMap{ { "project_clip_id", 40 }, { "name", "clip 40" } }) });
    }
    server.addRoute("GET", "/projects/1", { HttpStandIn::json(level) });
    // Lets the deletion of the sequence succeed unless a test routes this call differently after
    // makeModel().
    server.addRoute("DELETE", "/sequences/900", { HttpStandIn::json(QVariantMap()) });
    // The live sequence is loaded before the tree shows it.
    Kelm::SequencePtr sequence = Kelm::Sequence::get(900, 1);
    // Also catches a name left behind by an earlier case: a sequence still called "Cut" ends the
    // test here and does not blur its later checks.
    if (!sequence || sequence->sequenceName() != QLatin1String("Edit"))
        return {};
    auto model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "Alpha") });
    // A level that does not arrive is only warned of, and the model is still returned; the test's
    // own checks on rows then fail.
    if (!ProjectFixtures::fetch(*model, model->index(0, 0)))
        qWarning("the level did not arrive");
    // In this mode a broken model rule, such as a row count that does not match the signals sent,
    // is reported as a failure of the running test.
    m_tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!ProjectFixtures::settle(*model))
        qWarning("the levels did not arrive");
    // Drops the requests made while loading, so that sent() lists just what the test itself
    // caused.
    server.clearRequests();
    return model;
}

// Gives the whole request targets, with any query string, of the logged requests with this method.
// A repeated request is listed again, which lets the tests count calls.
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
    // Entry 301 places the same sequence in project 2, so after entry 300 is gone the sequence is
    // still in use.
    const QVariantMap other{ { "project_entry_id", 301 }, { "project_id", 2 }, { "sequence_id", 900 } };
    QTest::newRow("last use") << 200 << QVariantList() << true << true;
    QTest::newRow("used by another project") << 200 << QVariantList{ other } << true << false;
    // In the two failing rows the entry stays on the server, so the row has to come back and the
    // sequence must not be deleted.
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
    // Entry 300 is deleted first, and the list of entries left decides about the sequence: an
    // empty list leads to DELETE /sequences/900, the list with entry 301 does not.
    m_fixture.server.addRoute("DELETE", "/project_entries/300", { HttpStandIn::json(QVariantMap(), entryStatus) });
    m_fixture.server.addRoute("GET", "/sequences/900/project_entries", { HttpStandIn::json(entriesLeft) });
    // Retries are on for this test only. The guard on the next line is needed because a failing
    // QCOMPARE returns from the function at once, and the setting would stay on for later tests.
    KelmAPI::instance()->setRetry(true);
    const auto retryOff = qScopeGuard([] { KelmAPI::instance()->setRetry(false); });
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    QSignalSpy failed(model.get(), &ProjectModel::removalFailed);
    // The row leaves at once; the server's answer comes later, off this thread.
    QVERIFY(model->removeRow(model->index(0, 0, alpha)));
    // Holds in all rows, the refused ones too, since no answer has been handed to this thread yet.
    QCOMPARE(model->rowCount(alpha), 0);
    QVERIFY(ProjectFixtures::settle(*model));
    // For a 403 the count goes from 1 to 0 at the removal and back to 1 once the answer is in,
    // with one removalFailed signal. For a 200 it stays at 0 with no signal.
    QCOMPARE(model->rowCount(alpha), removed ? 0 : 1);
    QCOMPARE(failed.count(), removed ? 0 : 1);
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(sent("DELETE").contains("/sequences/900"), sequenceDeleted);
    // One deletion at the most: a second request for the same sequence would be a fault of the
    // removal even if the server accepted it.
    QCOMPARE(sent("DELETE").count("/sequences/900"), sequenceDeleted ? 1 : 0);
}

void TestProjectSequences::heldServiceLeavesTheWindowFree_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("held");
    // The rows follow the order of the calls in a removal: delete the entry, list the entries
    // left, delete the sequence. Holding each in turn shows that none of them is waited for on the
    // window's thread.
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
    // Keeping this pointer lets the test follow the validity of the live sequence until after its
    // deletion.
    Kelm::SequencePtr sequence = Kelm::Sequence::get(900, 0);
    QVERIFY(sequence && sequence->isValid());
    HeldService service;
    // The answer has to fit the call: a listing gives a list, here an empty one so that the
    // sequence is unused, and a deletion gives an empty object.
    const TestSupport::HttpStandInReply answer =
        method == "GET" ? HttpStandIn::json(QVariantList()) : HttpStandIn::json(QVariantMap());
    m_fixture.server.addRoute("DELETE", "/project_entries/300", { HttpStandIn::json(QVariantMap()) });
    m_fixture.server.addRoute("GET", "/sequences/900/project_entries", { HttpStandIn::json(QVariantList()) });
    // Comes after the plain routes, because the held route has to take the place of the one for
    // the same method and path.
    service.route(m_fixture.server, method, held, answer);
    QSignalSpy invalid(sequence.data(), &Kelm::Sequence::validChanged);

    // Started before the removal, so that a stall inside removeRow() itself also counts in
    // gap.longest().
    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(model->removeRow(model->index(0, 0, alpha)));
    // Measures the call alone. The event loop does not run during it, so a wait for the service on
    // this thread would show up here in full.
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(model->rowCount(alpha), 0);
    // Shows that the call under test has reached the service. The time allowed is long because the
    // calls before it in the removal have to finish first.
    QTRY_COMPARE_WITH_TIMEOUT(service.asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    // More than 20 further ticks while the answer is held prove that the event loop runs: from 7
    // ticks, say, the test goes on at 28.
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    // The sequence must not be given up before the last answer, whichever of the three calls is
    // held.
    QVERIFY(sequence->isValid());
    service.gate->release();
    QVERIFY(ProjectFixtures::settle(*model));
    // Exactly one change of validity is expected, the one from valid to invalid that the deletion
    // brings.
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
    // In the rows that are not held the answer may come at any time, so the steps that look at the
    // tree in between are left out for them.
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
    HeldService service;
    // With held false the route answers without waiting for the gate, which is why the gate is
    // released only in the held rows.
    service.route(m_fixture.server, "PUT", "/sequences/900", HttpStandIn::json(QVariantMap(), status), held);
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    const QModelIndex row = model->index(0, 0, alpha);

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(model->setData(row, QStringLiteral("Cut")));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    // The new name is shown in all rows, also those whose rename is going to be refused, as the
    // event loop has not yet run to deliver an answer.
    QCOMPARE(row.data().toString(), QStringLiteral("Cut"));
    if (held) {
        QTRY_COMPARE_WITH_TIMEOUT(service.asked->load(), 1, 10000);
        const int ticks = gap.ticks();
        QTRY_VERIFY(gap.ticks() > ticks + 20);
        QCOMPARE(row.data().toString(), QStringLiteral("Cut"));
        service.gate->release();
    }
    // The answer is in once no worker is left and its hand-over was delivered.
    QTRY_VERIFY_WITH_TIMEOUT(service.asked->load() >= 1 && QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    // An idle thread pool only means that the workers are done. What they posted to this thread
    // still waits in the event queue and is delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTRY_COMPARE(row.data().toString(), done ? QStringLiteral("Cut") : QStringLiteral("Edit"));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    // The warning has to name both the refused name and the one restored, and a stored rename must
    // not log such a warning.
    QCOMPARE(log.contains(QtWarningMsg, QStringList{ "Cut", "Edit" }), !done);
    const QList<QByteArray> puts = sent("PUT");
    QVERIFY(!puts.isEmpty());
    // As many matches as requests means that no PUT went to another target.
    QCOMPARE(puts.count("/sequences/900"), puts.size());
    // After a server error the request may be sent again, so the number is left open for 500. A
    // success or a 403 has to settle the matter with one request.
    if (status != 500)
        QCOMPARE(puts.size(), 1);
    if (done) // back to the stored name for the next case
        Kelm::Sequence::get(900, 0)->setName(QStringLiteral("Edit"), false);
}

void TestProjectSequences::entryIdIsLookedUpOffTheWindow_data()
{
    QTest::addColumn<QVariantList>("entries");
    QTest::addColumn<bool>("found");
    // In the first row the service knows entry 300 for the sequence in project 1; in the second it
    // knows none, and the row stays without an id.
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
    // Leaves the entry's id out of the listing; with it the row would be known from the start and
    // the last check would prove nothing.
    auto model = makeModel(false);
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    QCOMPARE(model->rowCount(alpha), 1);
    Kelm::SequencePtr sequence = Kelm::Sequence::get(900, 0);
    QVERIFY(sequence);
    HeldService service;
    service.route(m_fixture.server, "GET", "/sequences/900/project_entries", HttpStandIn::json(entries));
    const TestSupport::CountedPauses pauses;

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    // The signal is sent by hand, with the sequence still valid, because the signal alone has to
    // start the lookup.
    emit sequence->validChanged(true);
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(service.asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    service.gate->release();
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    // Another client's removal of entry 300 finds the row only by the id it got.
    model->removeEntryItem(300);
    // With the entry listed, the row has got the id 300 by now and goes, leaving 0 rows. Without
    // it nothing matches 300 and the row stays.
    QCOMPARE(model->rowCount(alpha), found ? 0 : 1);
}

void TestProjectSequences::newFolderLeavesTheWindowFree_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("made");
    QTest::newRow("made") << 201 << true;
    QTest::newRow("refused") << 403 << false;
}

// A new folder's creation held three times the limit: the window goes on
// answering, and the row appears once the service gave its id.
void TestProjectSequences::newFolderLeavesTheWindowFree()
{
    QFETCH(int, status);
    QFETCH(bool, made);
    auto model = makeModel();
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    HeldService service;
    // The body is the bare number 50, the id of the new folder. The refused row sends the same
    // body with 403, so the status has to decide and not the body.
    service.route(m_fixture.server, "POST", "/project_folders", HttpStandIn::json(50, status));
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    // True only says that the request was started; it is returned in the refused row as well.
    QVERIFY(model->newFolder(alpha));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(service.asked->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    // Just "Edit" is there: no row without an id may be shown while the answer is out.
    QCOMPARE(model->rowCount(alpha), 1);
    service.gate->release();
    QVERIFY(ProjectFixtures::settle(*model));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(model->rowCount(alpha), made ? 2 : 1);
    // The new folder comes before the sequence, so "Untitled" is row 0 and "Edit" moves to row 1.
    // After a refusal "Edit" is still row 0.
    QCOMPARE(model->index(0, 0, alpha).data().toString(), made ? QStringLiteral("Untitled") : QStringLiteral("Edit"));
    QCOMPARE(log.warnings().filter("Failed to create new folder").size(), made ? 0 : 1);
}

void TestProjectSequences::waitForAnswer(const HeldService &service)
{
    // Both conditions are needed: before the request has started the pool can be idle too, and
    // that alone would pass for a finished answer.
    QTRY_VERIFY_WITH_TIMEOUT(service.asked->load() >= 1 && QThreadPool::globalInstance()->activeThreadCount() == 0,
                             10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TestProjectSequences::renamesLeaveTheWindowFree_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("announced");
    // Each kind gives two table rows, such as "log 500 stored" and "log 500 refused". Whether the
    // rename succeeds is no column but is read from the end of the tag.
    const struct
    {
        const char *item;
        const char *path;
        bool announced;
    } kinds[] = { { "Shots", "/project_folders/10", false },
                  { "log 500", "/log_entries/500", true },
                  { "clip 40", "/project_clips/40", true },
                  { "Notes", "/shared_resources/70", false } };
    for (const auto &kind : kinds) {
        QTest::addRow("%s stored", kind.item) << QString(kind.item) << QByteArray(kind.path) << kind.announced;
        QTest::addRow("%s refused", kind.item) << QString(kind.item) << QByteArray(kind.path) << kind.announced;
    }
}

// A rename held by the service three times the limit: the window goes on
// answering with the new name shown; once the service answers, a stored name
// stays (and other clients hear of an entry's), a refused one gives way to the
// old name with a warning.
void TestProjectSequences::renamesLeaveTheWindowFree()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, path);
    QFETCH(bool, announced);
    // The tag decides the status: "Shots stored" is answered with 200, "Shots refused" with 403. A
    // tag with another ending would count as refused.
    const bool stored = QString::fromLatin1(QTest::currentDataTag()).endsWith("stored");
    auto model = makeModel(true, true);
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    // A persistent index follows its row if the model moves it, for example when a new name
    // changes the order; a plain index would keep the old position.
    const QPersistentModelIndex row = ProjectFixtures::child(*model, alpha, item);
    QVERIFY(row.isValid());
    HeldService service;
    service.route(m_fixture.server, "PUT", path, HttpStandIn::json(QVariantMap(), stored ? 200 : 403));
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    SystemMessageHandler *messages = SystemMessageHandler::systemMessages();
    // The message handler is shared by the cases, so only the difference to this count says what
    // the rename added.
    const int queued = messages->queuedCount();

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    model->setData(row, QStringLiteral("Renamed"));
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(service.held->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    QCOMPARE(row.data().toString(), QStringLiteral("Renamed"));
    // Other clients must not hear of a name that the service has not stored yet.
    QCOMPARE(messages->queuedCount(), queued);
    service.gate->release();
    waitForAnswer(service);
    QTRY_COMPARE(row.data().toString(), stored ? QStringLiteral("Renamed") : item);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(log.contains(QtWarningMsg, QStringList{ "Renamed", item }), !stored);
    // One message for "log 500" and "clip 40" when stored; none for "Shots" and "Notes", and none
    // for a refused rename of any kind.
    QCOMPARE(messages->queuedCount() - queued, stored && announced ? 1 : 0);
    // Compares the whole list, so a second PUT or one to another path fails as well.
    QCOMPARE(sent("PUT"), QList<QByteArray>{ path });
}

void TestProjectSequences::lockToggleLeavesTheWindowFree_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("released");
    QTest::newRow("released") << 200 << true;
    QTest::newRow("refused") << 409 << false;
}

// The release of the user's own lock held three times the limit: the window goes
// on answering and the lock shows what the service answered once it did.
void TestProjectSequences::lockToggleLeavesTheWindowFree()
{
    QFETCH(int, status);
    QFETCH(bool, released);
    auto model = makeModel();
    QVERIFY(model);
    const QModelIndex alpha = model->index(0, 0);
    const QModelIndex name = model->index(0, 0, alpha);
    // The precondition of the test: the row is writable only because the signed-in user holds the
    // lock.
    QVERIFY(!model->isReadOnly(name));
    HeldService service;
    service.route(m_fixture.server, "PUT", "/sequences/900", HttpStandIn::json(QVariantMap(), status));
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    // Column 3 carries the lock, and false asks for its release. The row's name is in column 0,
    // where the read-only state is read.
    model->setData(model->index(0, 3, alpha), false);
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(service.held->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    // Until the service answers the lock is the user's, and a second toggle is not taken.
    QVERIFY(!model->isReadOnly(name));
    QVERIFY(!model->setData(model->index(0, 3, alpha), false));
    service.gate->release();
    waitForAnswer(service);
    // Once released, the lock is no longer the user's and the row turns read-only. A refusal with
    // 409 leaves it writable.
    QTRY_COMPARE(model->isReadOnly(name), released);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
    QCOMPARE(log.warnings().filter("refused to unlock").size(), released ? 0 : 1);
    // The log keeps the query string, although the route above is given without it. The single
    // entry also shows that the second toggle sent nothing. This is checked before the lock is
    // taken back, so that a request for that is not counted.
    QCOMPARE(sent("PUT"), QList<QByteArray>{ "/sequences/900?release=true" });
    if (released) // the lock back to "ann" for the next case
        model->setData(model->index(0, 3, alpha), true);
    // True at once after a refusal; after a release it waits until the lock is the user's again,
    // which the next makeModel() user needs.
    QTRY_VERIFY(!model->isReadOnly(name));
}

void TestProjectSequences::newRowsLeaveTheWindowFree_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("warning");
    // A shared resource takes two creations, the resource and then the project entry that lists
    // it, so each of the two is held and refused in rows of its own. The warning is empty where
    // the creation succeeds.
    const struct
    {
        const char *tag;
        const char *asked;
        const char *held;
        int status;
        const char *warning;
    } cases[] = {
        { "sequence", "sequence", "/sequences", 201, "" },
        { "sequence refused", "sequence", "/sequences", 403, "Failed to create new sequence" },
        { "sequence pasted", "paste", "/sequences", 201, "" },
        { "paste refused", "paste", "/sequences", 403, "did not copy the sequence" },
        { "shared resource", "resource", "/shared_resources", 201, "" },
        { "shared resource refused", "resource", "/shared_resources", 403, "did not make the shared resource" },
        { "shared resource listed", "resource", "/project_entries", 201, "" },
        { "shared resource not listed", "resource", "/project_entries", 403, "did not add the shared resource" },
    };
    for (const auto &c : cases)
        QTest::newRow(c.tag) << QString(c.asked) << QByteArray(c.held) << c.status << QString(c.warning);
}

// A new sequence, a pasted copy or a shared resource asked for in the view while
// the service holds its creation three times the limit: the window goes on
// answering; the new row appears, current, once the service made it, and a
// refused one is warned of and leaves the tree as it was.
void TestProjectSequences::newRowsLeaveTheWindowFree()
{
    QFETCH(QString, asked);
    QFETCH(QByteArray, held);
    QFETCH(int, status);
    QFETCH(QString, warning);
    const auto model = makeModel();
    QVERIFY(model);
    HttpStandIn &server = m_fixture.server;
    // The record the service gives for a new sequence as well as for a pasted copy; its id 901
    // keeps it apart from the original, 900.
    Kelm::SequenceData made;
    made.setSequenceID(901);
    made.setName(QStringLiteral("New Sequence"));
    made.setProjectID(1);
    HeldService service;
    // Each creation answers with its record; the held one with the row's status.
    const QList<std::pair<QByteArray, QVariant>> creations{
        { "/sequences", made.toJSON(0) },
        { "/shared_resources", QVariantMap{ { "id", 70 }, { "name", "This is a shared resource" } } },
        { "/project_entries", 310 },
    };
    for (const auto &creation : creations) {
        // Just one creation waits and carries the row's status. With /project_entries held, for
        // instance, /shared_resources answers 201 at once, so the flow gets as far as the held
        // call.
        const bool holds = creation.first == held;
        service.route(server, "POST", creation.first, HttpStandIn::json(creation.second, holds ? status : 201), holds);
    }
    // What was created can be read back: the new sequence by its id 901, the resource's entry by
    // the id 310 that its creation gave.
    server.addRoute("GET", "/sequences/901", { HttpStandIn::json(made.toJSON(0)) });
    server.addRoute("GET", "/sequences/901/project_entries", { HttpStandIn::json(QVariantList()) });
    server.addRoute("GET", "/project_entries/310", { HttpStandIn::json(QVariantMap{ { "project_entry_id", 310 }, { "project_id", 1 }, { "shared_resource_id", 70 } }) });
    // The clipboard takes ownership of the data, so it is not deleted here. It names sequence 900
    // as the one to copy.
    auto *clipboard = new QMimeData;
    setIdListMimeData(clipboard, "application/sequence.id.list", { 900 });
    QApplication::clipboard()->setMimeData(clipboard);
    ProjectView view;
    view.setProject(project(1, "Alpha"));
    view.setFilter(QString(), true, true, true);
    // The actions are slots of the view's private object, which is found as a child of the view;
    // calling them directly needs no menu or mouse.
    auto *d = view.findChild<ProjectView::ProjectViewPrivate *>();
    QVERIFY(d);
    // The first level loads in the background. Starting before "Edit" is there would spoil the row
    // counts that follow.
    QTRY_COMPARE(view.model()->rowCount(view.rootIndex()), 1);
    // Whether each entry chosen carries a sequence.
    QList<bool> chosen;
    connect(&view, &ProjectView::entryChosen, this, [&chosen](AssetEntry entry) { chosen << bool(entry.sequence()); });
    const TestSupport::CountedPauses pauses;
    TestSupport::MessageLog log;
    const bool refused = status >= 400;

    const TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    if (asked == "sequence")
        d->onAddUserSequence();
    else if (asked == "paste")
        d->onPasteSequenceFromClipBoard();
    else
        d->onAddSharedResource();
    QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(service.held->load(), 1, 10000);
    const int ticks = gap.ticks();
    QTRY_VERIFY(gap.ticks() > ticks + 20);
    // While the creation is held, the view must not show a row for something that does not exist
    // yet.
    QCOMPARE(view.model()->rowCount(view.rootIndex()), 1);
    service.gate->release();
    waitForAnswer(service);
    if (refused) {
        QTRY_COMPARE(log.warnings().filter(warning).size(), 1);
    } else {
        QTRY_COMPARE(view.model()->rowCount(view.rootIndex()), 2);
        QTRY_VERIFY(view.currentIndex().isValid());
        // Row 2 of the tree alone is not enough: the current row has to be the new one, not the
        // "Edit" that was there before.
        QVERIFY(view.currentIndex().data().toString() != QLatin1String("Edit"));
    }
    QCoreApplication::processEvents();
    // Repeated after more events were handled, so that a row added twice or taken away late is
    // noticed too.
    QCOMPARE(view.model()->rowCount(view.rootIndex()), refused ? 1 : 2);
    // A new sequence is chosen, also when the service refused it; a copy once it is there.
    const QList<bool> expected = asked == "sequence"                 ? QList<bool>{ !refused }
                                 : asked == "paste" && !refused ? QList<bool>{ true }
                                                                : QList<bool>();
    // A refused new sequence gives one entry without a sequence, {false}, and a made one {true}. A
    // pasted copy gives {true} only when made, and a shared resource is never announced as chosen.
    QCOMPARE(chosen, expected);
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs, qPrintable(QString::number(gap.longest())));
    QCOMPARE(pauses.onGui.load(), 0);
}

// Supplies main() with the application object that the view and the clipboard need. The moc file
// is included below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestProjectSequences)
#include "tst_projectsequences.moc"
