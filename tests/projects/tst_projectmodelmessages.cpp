#include "clients/json/kelmapi.h"
#include "projectfixtures.h"
#include "projects/projectmodel.h"
#include "projects/projectmodel_p.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using ProjectFixtures::names;
using ProjectFixtures::project;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

// Project 1 holds the folders "A" (10) and "B" (11) and the log entry 100; "A"
// holds the folder "A1" (12); entry 200 and folder 13 exist on the server but
// are not yet in any listing the model has loaded.
//! The names the service holds for log entries other than "log <id>"; an
//! empty name answers 404.
QHash<int, QString> &renamedLogs()
{
    // Made at the first call and kept for the whole run, so the returned reference stays valid.
    // The function takes no lock itself: callers hold renamedLock for as long as they use the
    // table.
    static QHash<int, QString> names;
    return names;
}
// Guards renamedLogs(): serve() takes it to look a name up, the tests take it to insert and to
// clear. It is not recursive, so a holder must not wait for a request that needs a log name.
QMutex renamedLock;

// Answers by the first match, so the order of the tests matters: two full listings, then a
// catch-all for projects, then single records. A target that matches none of them gets 404.
HttpStandInReply serve(const HttpStandInRequest &r)
{
    // A parent of -1 stands for the top level of the project. In a listing the record is wrapped
    // under the key "folder", while a request for a single folder returns it bare.
    auto folder = [](int id, int parent, const char *name) {
        return QVariantMap{ { "project_id", 1 }, { "project_folder_id", id }, { "parent_folder_id", parent },
                            { "name", name } };
    };
    // The record has no name, only the id of its log entry. The text of an entry's row needs a
    // second request to /log_entries/, so entry 100 with log 500 is shown as "log 500".
    auto entry = [](int id, int parent, int log) {
        return QVariantMap{ { "project_entry_id", id }, { "project_id", 1 }, { "parent_folder_id", parent },
                            { "log_entry_id", log } };
    };
    // Single records are matched without their query. The listings compare the whole target
    // instead, because the folder they are asked for stands in the query.
    const QByteArray path = r.target.split('?').first();
    if (r.target == "/projects/1?contents=true&folder_id=-1")
        return HttpStandIn::json(QVariantList{ QVariantMap{ { "folder", folder(10, -1, "A") } },
                                               QVariantMap{ { "folder", folder(11, -1, "B") } }, entry(100, -1, 500) });
    if (r.target == "/projects/1?contents=true&folder_id=10")
        return HttpStandIn::json(QVariantList{ QVariantMap{ { "folder", folder(12, 10, "A1") } } });
    // Has to come after the two listings above, which it would match as well. Every other listing
    // is empty, so "B", "A1" and project 2 load with no rows.
    if (r.target.startsWith("/projects/"))
        return HttpStandIn::json(QVariantList());
    // The parent 11 and log 600 given here are what place the added entry at "One/B/log 600"; the
    // message itself carries only the ids.
    if (path == "/project_entries/200")
        return HttpStandIn::json(entry(200, 11, 600));
    if (path == "/project_folders/13")
        return HttpStandIn::json(folder(13, -1, "C"));
    if (path.startsWith("/log_entries/")) {
        // The prefix is 13 characters long, so "/log_entries/500" leaves "500" and the id 500.
        const int id = path.mid(13).toInt();
        QMutexLocker lock(&renamedLock);
        // The default is used only when the id has no key in the table. A key stored with an empty
        // name is returned as it is and leads to the 404 below.
        const QString name = renamedLogs().value(id, QStringLiteral("log %1").arg(id));
        if (name.isEmpty())
            return HttpStandIn::json(QVariant(), 404);
        return HttpStandIn::json(QVariantMap{ { "log_entry_id", id }, { "name", name } });
    }
    return HttpStandIn::json(QVariant(), 404);
}



} // namespace

class TestProjectModelMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void messages_data();
    void messages();
    void renameShowsTheServicesName_data();
    void renameShowsTheServicesName();
    void rejectedMessagesChangeNothing_data();
    void rejectedMessagesChangeNothing();
    void longNameIsDrawnInTime_data();
    void longNameIsDrawnInTime();

private:
    HttpStandIn m_server;
    std::unique_ptr<ProjectModel> m_model;
    // Declared after the model, so that it is also destroyed before the model it watches.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestProjectModelMessages::initTestCase()
{
    // The handler is in place before the server starts, so the first request already finds it. The
    // port is read only after start().
    m_server.setHandler(serve);
    QVERIFY(m_server.start());
    ProjectFixtures::pointKelmAPIAt(m_server.port());
}

void TestProjectModelMessages::init()
{
    // The messages change the tree, so each data row gets its own model and no row depends on the
    // one before.
    m_model = std::make_unique<ProjectModel>(QList<Kelm::ProjectData>{ project(1, "One"), project(2, "Two") });
    // Checks the model's signals and indexes during the whole test. A broken insert, move or
    // removal is reported as a failure of the running test, even if the final paths are right.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The top level comes first: rows 0 and 1 beneath the project, "A" and "B", exist only once it
    // has arrived.
    QVERIFY(ProjectFixtures::fetch(*m_model, m_model->index(0, 0)));
    QVERIFY(ProjectFixtures::fetch(*m_model, m_model->index(0, 0, m_model->index(0, 0)))); // "A"
    QVERIFY(ProjectFixtures::fetch(*m_model, m_model->index(1, 0, m_model->index(0, 0)))); // "B"
    // The tester reads the levels it visits.
    QTRY_VERIFY(!m_model->isReadingLevels());
}

void TestProjectModelMessages::cleanup()
{
    // The tester is connected to the model, so it goes first.
    m_tester.reset();
    m_model.reset();
}

// The tree as "project/folder/..." paths of every loaded row, depth first.
static QStringList paths(const QAbstractItemModel &model, const QModelIndex &parent = {}, const QString &prefix = {})
{
    // Walks rowCount() only and never calls fetchMore(), so the walk itself loads nothing. A
    // parent comes before its children and siblings keep their row order, which makes the
    // comparison cover order as well as content.
    QStringList list;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        const QString path = prefix.isEmpty() ? i.data().toString() : prefix + '/' + i.data().toString();
        list << path << paths(model, i, path);
    }
    return list;
}

void TestProjectModelMessages::messages_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("value");
    // The expected return value of handleMessage(), which is not the same as whether the tree
    // changes: "folder added" changes it and returns false, "entry added again" leaves it alone
    // and returns true.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QStringList>("tree");
    const QStringList start{ "One", "One/A", "One/A/A1", "One/B", "One/log 500", "Two" };
    QTest::newRow("entry added") << "project:entry:added"
                                 << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 200 } } << true
                                 << QStringList{ "One", "One/A", "One/A/A1", "One/B", "One/B/log 600", "One/log 500", "Two" };
    // Entry 100 is already in the tree, so a second announcement must not give it a second row.
    QTest::newRow("entry added again") << "project:entry:added"
                                       << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 } } << true << start;
    // The new folder goes behind the other folders but ahead of the entries, so "C" stands between
    // "B" and "log 500".
    QTest::newRow("folder added") << "project:folder:added"
                                  << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 13 } } << false
                                  << QStringList{ "One", "One/A", "One/A/A1", "One/B", "One/C", "One/log 500", "Two" };
    // The loaded child "A1" disappears together with its parent.
    QTest::newRow("folder removed") << "project:folder:removed"
                                    << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 10 } } << true
                                    << QStringList{ "One", "One/B", "One/log 500", "Two" };
    QTest::newRow("entry removed") << "project:entry:removed"
                                   << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 } } << true
                                   << QStringList{ "One", "One/A", "One/A/A1", "One/B", "Two" };
    QTest::newRow("folder renamed") << "project:folder:renamed"
                                    << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 11 }, { "name", "Bee" } }
                                    << false << QStringList{ "One", "One/A", "One/A/A1", "One/Bee", "One/log 500", "Two" };
    // The service still holds "log 500": a rename it does not hold is not shown.
    QTest::newRow("entry renamed") << "project:entry:renamed"
                                   << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 }, { "name", "x" } }
                                   << false << start;
    QTest::newRow("entry moved into a folder")
        << "project:entry:moved"
        << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 }, { "parent_folder_id", 11 } } << true
        << QStringList{ "One", "One/A", "One/A/A1", "One/B", "One/B/log 500", "Two" };
    // "A1" leaves "A" and joins the top level after "B", still ahead of the entry.
    QTest::newRow("folder moved to the top")
        << "project:folder:moved"
        << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 12 }, { "parent_folder_id", -1 } } << false
        << QStringList{ "One", "One/A", "One/B", "One/A1", "One/log 500", "Two" };
    // Folder 12 lies inside folder 10, so this move would make a loop. The tree has to stay as it
    // was, and without a warning.
    QTest::newRow("folder moved under its own child is not made")
        << "project:folder:moved"
        << QVariantMap{ { "project_id", 1 }, { "project_folder_id", 10 }, { "parent_folder_id", 12 } } << false << start;
    // Project 9 is not in the model. There is no place to move the row to, so it simply leaves the
    // tree.
    QTest::newRow("entry moved to an unlisted project")
        << "project:entry:moved"
        << QVariantMap{ { "project_id", 9 }, { "project_entry_id", 100 }, { "parent_folder_id", -1 } } << true
        << QStringList{ "One", "One/A", "One/A/A1", "One/B", "Two" };
    // Entry 200 has no row to move, so the result is the same as if it had been added.
    QTest::newRow("unlisted entry moved in")
        << "project:entry:moved"
        << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 200 }, { "parent_folder_id", 11 } } << true
        << QStringList{ "One", "One/A", "One/A/A1", "One/B", "One/B/log 600", "One/log 500", "Two" };
    QTest::newRow("other keys") << "capture:logging:added" << QVariantMap{ { "project_id", 1 } } << false << start;
}

void TestProjectModelMessages::messages()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, value);
    QFETCH(bool, handled);
    QFETCH(QStringList, tree);
    TestSupport::MessageLog log;
    // Drops the requests made by init(), so the check at the end sees only those the message
    // caused.
    m_server.clearRequests();
    // The receiver is found as a QObject child of the model. Calling it directly gives the test
    // its return value.
    auto *receiver = m_model->findChild<ProjectModel::ProjectModelPrivate *>();
    QVERIFY(receiver);
    QCOMPARE(receiver->handleMessage(key, QVariant(value)), handled);
    // An addition's records are read off the GUI thread.
    QTRY_VERIFY(!m_model->isReadingLevels());
    QCOMPARE(paths(*m_model), tree);
    QVERIFY(log.warnings().isEmpty());
    // The receiver only changes the local tree: it writes nothing to the server.
    for (const HttpStandInRequest &r : m_server.requests())
        QCOMPARE(r.method, QByteArray("GET"));
}

// Any signed-in client may announce a rename: the row shows the name the
// service holds, whatever the message says; without an answer it keeps its own.
void TestProjectModelMessages::renameShowsTheServicesName_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("shown");
    QTest::newRow("renamed") << "Harbour" << "Harbour" << "Harbour";
    // A null name means that the table is left alone, so the service goes on answering "log 500".
    QTest::newRow("announced by a client that did not rename it") << QString() << "forged" << "log 500";
    QTest::newRow("renamed, announced otherwise") << "Harbour" << "forged" << "Harbour";
    QTest::newRow("no answer") << "" << "forged" << "log 500";
}

void TestProjectModelMessages::renameShowsTheServicesName()
{
    QFETCH(QString, held);
    QFETCH(QString, announced);
    QFETCH(QString, shown);
    {
        QMutexLocker lock(&renamedLock);
        // Null and empty differ here: null stores nothing and keeps the default name, while an
        // empty name is stored and makes serve() answer 404.
        if (!held.isNull())
            renamedLogs().insert(500, held);
    }
    // A failed check returns from the function at once. The guard clears the table on that way out
    // too, otherwise the name would show up in the next rows.
    auto back = qScopeGuard([] {
        QMutexLocker lock(&renamedLock);
        renamedLogs().clear();
    });
    TestSupport::MessageLog log;
    m_server.clearRequests();
    auto *receiver = m_model->findChild<ProjectModel::ProjectModelPrivate *>();
    QVERIFY(receiver);
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    receiver->handleMessage(QStringLiteral("project:entry:renamed"),
                            QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 }, { "name", announced } });
    // The name is read again off the window's thread.
    QTRY_VERIFY(m_server.requests().size() >= 1);
    QTRY_COMPARE(paths(*m_model),
                 (QStringList{ "One", "One/A", "One/A/A1", "One/B", QStringLiteral("One/") + shown, "Two" }));
    // When the expected name is the one already shown, the wait above ends at its first look.
    // Running the pending events and comparing again catches a change that was still queued.
    QCoreApplication::processEvents();
    QCOMPARE(paths(*m_model),
             (QStringList{ "One", "One/A", "One/A/A1", "One/B", QStringLiteral("One/") + shown, "Two" }));
    for (const HttpStandInRequest &r : m_server.requests())
        QCOMPARE(r.method, QByteArray("GET"));
}

void TestProjectModelMessages::rejectedMessagesChangeNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("value");
    // A piece of the expected text, not the whole warning: it is matched as a substring.
    QTest::addColumn<QString>("warning");
    QTest::newRow("no project id") << "project:entry:release" << QVariantMap{ { "project_entry_id", 100 } }
                                   << "no 'project_id'";
    QTest::newRow("lock without owner") << "project:entry:lock"
                                        << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 100 } }
                                        << "lock/release - unexpected arguments";
    QTest::newRow("removal without entry") << "project:entry:removed" << QVariantMap{ { "project_id", 1 } }
                                           << "'project_entry_id' not found";
    // The key is present but its value is 0, which is refused by a different check than a missing
    // key and so gives a different warning.
    QTest::newRow("removal of entry 0") << "project:entry:removed"
                                        << QVariantMap{ { "project_id", 1 }, { "project_entry_id", 0 } }
                                        << "bad folder id";
    QTest::newRow("folder removal without id") << "project:folder:removed" << QVariantMap{ { "project_id", 1 } }
                                               << "remove folder - bad folder id";
    QTest::newRow("sequence lock without ids") << "sequence:lock" << QVariantMap{ { "owner_name", "bo" } }
                                               << "lock/release - unexpected arguments";
}

void TestProjectModelMessages::rejectedMessagesChangeNothing()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, value);
    QFETCH(QString, warning);
    const QStringList before = paths(*m_model);
    TestSupport::MessageLog log;
    // Through the exchange's handler: the model registered itself when it was made.
    SystemMessageHandler::systemMessages()->handleMessage(SystemMessage(key, value));
    QCOMPARE(paths(*m_model), before);
    // Exactly one warning has to contain the text, so a message that is rejected silently fails,
    // and so does one that is reported twice.
    QCOMPARE(log.warnings().filter(warning).size(), 1);
}

void TestProjectModelMessages::longNameIsDrawnInTime_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("idKey");
    QTest::addColumn<int>("id");
    QTest::newRow("folder") << "project:folder:renamed" << "project_folder_id" << 11;
    QTest::newRow("entry") << "project:entry:renamed" << "project_entry_id" << 100;
}

// A name of 8 MB pushed by a rename held the tree's window 5.5 s, and again at
// every paint after.
void TestProjectModelMessages::longNameIsDrawnInTime()
{
    QFETCH(QString, key);
    QFETCH(QString, idKey);
    QFETCH(int, id);
    QTreeView view;
    view.setModel(m_model.get());
    // Opens the tree, so the row to be renamed is among those the view paints.
    view.expandAll();
    view.resize(600, 400);
    view.show();
    // A window that is not yet exposed may skip painting, and the times below would then measure
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *receiver = m_model->findChild<ProjectModel::ProjectModelPrivate *>();
    QVERIFY(receiver);
    // An entry's name is the one the service holds, read again.
    const QString name(8000000, 'n');
    {
        QMutexLocker lock(&renamedLock);
        // Log 500 belongs to entry 100. The folder row of the data takes its name from the message
        // and does not need this.
        renamedLogs().insert(500, name);
    }
    auto back = qScopeGuard([] {
        QMutexLocker lock(&renamedLock);
        renamedLogs().clear();
    });
    QElapsedTimer clock;
    clock.start();
    receiver->handleMessage(key, QVariantMap{{"project_id", 1}, {idKey, id}, {"name", name}});
    // repaint() paints before it returns, where update() would only queue it. The time taken
    // therefore holds both the handling of the message and one full paint.
    view.viewport()->repaint();
    qint64 took = clock.elapsed();
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    // The entry's long name arrives later, from the service, so the wait is generous and not part
    // of the measured time. No other row contains "nnnn".
    QTRY_VERIFY_WITH_TIMEOUT(!paths(*m_model).filter(QStringLiteral("nnnn")).isEmpty(), 20000);
    // Measured again now that the model surely holds the new name, since the first paint may have
    // come before it.
    clock.restart();
    view.viewport()->repaint();
    took = clock.elapsed();
    QVERIFY2(took < 1000, qPrintable(QString::number(took)));
    // The row shows the name's start.
    const QString shown = paths(*m_model).filter(QStringLiteral("nnnn")).value(0);
    // The path is "One/" plus the shortened name, which ends in an ellipsis (U+2026). With no
    // matching row value(0) is an empty string and the check fails. The failure text is cut to 100
    // characters.
    QVERIFY2(shown.endsWith(QStringLiteral("nnn") + QChar(0x2026)) && shown.size() < 1100, qPrintable(shown.left(100)));
}

QTEST_MAIN(TestProjectModelMessages)
#include "tst_projectmodelmessages.moc"
