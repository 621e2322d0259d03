/*
 * Checks how a database connection opens, fails, retries and reopens, against a MariaDB test
 * server whose sessions, locks and process the tests control. Host, port and password set on one
 * thread's connection also count for the other threads, so tests spoil them on a worker thread and
 * put them back from the main thread afterwards. Back-off waits go through a recorded list of
 * sleeps, so a test can tell a retry from an immediate failure by reading that list. Side sessions
 * opened outside the tested connection hold locks, watch for waits and kill sessions.
 */
#include "databasetest.h"

#include "database/connection.h"
#include "database/connectionsettings.h"
#include "database/databaseutil.h"
#include "support/unansweringport.h"
#include "util/settings.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <functional>

using Database::Connection;
using TestSupport::MariaDbServer;

namespace {

// Runs a function on a fresh thread (with its own connection) and waits for it.
void onWorker(const std::function<void()> &work)
{
    // A failed QVERIFY or QCOMPARE inside the work returns from that function only, so the calling
    // test goes on and its clean-up after this call still runs. The wait has no limit, which keeps
    // locals captured by reference alive for the whole run. The thread may be deleted only once it
    // has finished.
    QThread *thread = QThread::create(work);
    thread->start();
    thread->wait();
    delete thread;
}

// Returns a local port on which nothing listens. Listening without a port number lets the system
// pick a free one, and the server's destructor releases it on return, so a later connect is
// refused instead of left waiting.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when the server goes
}

// Waits (bounded) until a session of the client waits for a row lock.
bool waitForBusySession(quint64 session)
{
    // Looks from a session of its own, since the watched one is blocked in its statement. It polls
    // every 20 ms for at most 30 s and then returns false; the killer thread ignores the result
    // and goes on either way.
    QSqlDatabase side = MariaDbServer::openSide(QStringLiteral("watcher"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        QSqlQuery q(side);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.innodb_trx WHERE trx_mysql_thread_id = %1 "
                              "AND trx_state = 'LOCK WAIT'")
                   .arg(session));
        if (q.next() && q.value(0).toInt() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, so moving noHostKnown away from
// the top would break its premise. initTestCase runs once, init before each test and again before
// each row of a data table, and a slot ending in _data fills the table for the slot of the same
// name.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The reason for a failed load is collected in a string, so that the test output shows it
        // instead of a bare false.
        QString why;
        QVERIFY2(MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), &why), qPrintable(why));
    }

    void init()
    {
        // noHostKnown is left out here because it has to start before the connection parameters
        // are set; it calls connectToServer itself.
        if (qstrcmp(QTest::currentTestFunction(), "noHostKnown") != 0)
            KELM_DB_INIT_TESTCASE();
        KELM_DB_INIT();
    }

    // Runs first: nothing has told the process where the server is yet.
    void noHostKnown()
    {
        DatabaseTest::connectToServer();
        // connectToServer set the parameters; a fresh thread with a cleared map
        // is what start-up looks like before the admin server answered.
        Connection::get()->setHost(QHostAddress());
        // A null host is its own status, not an open error. Neither openWithRetry nor a statement
        // run through DatabaseUtil may wait for it, so the list of sleeps has to be empty after
        // both.
        onWorker([] {
            Connection *c = Connection::get();
            DatabaseTest::LogCapture log;
            QVERIFY(!c->open());
            QCOMPARE(c->status(), Connection::NoHost);
            QVERIFY(log.contains(QStringLiteral("no database host, waiting for a connection")));
            QVERIFY(!c->openWithRetry());
            QVERIFY(DatabaseTest::sleeps().take().isEmpty());
            bool ok = true;
            DatabaseUtil::executeQuery(QStringLiteral("SELECT 1"), QString(), {}, &ok);
            QVERIFY(!ok);
            QVERIFY(DatabaseTest::sleeps().take().isEmpty());
        });
    }

    void oneConnectionPerThread()
    {
        // The name passed to get does not select a connection: two different names on one thread
        // give the same object.
        Connection *main = Connection::get(QStringLiteral("quillmere"));
        QCOMPARE(Connection::get(QStringLiteral("settings")), main);
        QCOMPARE(main->name(), QStringLiteral("kelmmysql"));
        QVERIFY(main->connectionName().startsWith(QStringLiteral("kelmmysql-")));
        // The prefix has 10 characters and 16 more follow, 26 in all. Those 16 tell the threads
        // apart, which is why the worker's name below must match in its first 10 characters and
        // still differ as a whole.
        QCOMPARE(main->connectionName().size(), QStringLiteral("kelmmysql-").size() + 16);

        // Each thread's connection is counted while it lives and deleted
        // with its thread.
        QCOMPARE(Counter<Connection>::className(), QStringLiteral("databaseconnection"));
        // The count is taken after the main thread's connection exists, so it is at least 1 and
        // serves as the baseline. With 1 live connection the worker has to see 2, and the count is
        // back at 1 once its thread has ended.
        const int live = Counter<Connection>::count();
        QVERIFY(live >= 1);
        int liveOnWorker = 0;
        QString workerName;
        QString workerUser;
        onWorker([&] {
            Connection *c = Connection::get();
            liveOnWorker = Counter<Connection>::count();
            workerName = c->connectionName();
            // Only the main thread was told the address and credentials.
            workerUser = DatabaseUtil::selectSingleResult(QStringLiteral("SELECT CURRENT_USER()"), QString());
        });
        QCOMPARE(liveOnWorker, live + 1);
        QCOMPARE(Counter<Connection>::count(), live);
        QVERIFY(workerName != main->connectionName());
        QCOMPARE(workerName.left(10), main->connectionName().left(10));
        // CURRENT_USER() answers in the form user@host, so only the part up to the @ is compared.
        QVERIFY(workerUser.startsWith(MariaDbServer::user() + QLatin1Char('@')));
    }

    void wrongPasswordIsNotRetried()
    {
        const QString wrong = QStringLiteral("not-the-password-4711");
        onWorker([&] {
            Connection *c = Connection::get();
            // The wrong password is one recognisable text, so that the log can be searched for it
            // below. Access denied is final: canRetry turns false and no sleep is recorded, unlike
            // the refused port in the next test.
            c->setPassword(wrong);
            DatabaseTest::LogCapture log;
            QString error;
            QVERIFY(!c->openWithRetry(error));
            QCOMPARE(c->status(), Connection::AccessDenied);
            QVERIFY(!c->canRetry());
            QVERIFY(error.startsWith(QStringLiteral("Error opening 'kelmmysql' database:")));
            QVERIFY(DatabaseTest::sleeps().take().isEmpty());
            for (const QString &line : log.lines())
                QVERIFY2(!line.contains(wrong), qPrintable(line));
        });
        // Done outside the worker, so the right password returns even when a check in there fails.
        // Later tests could not log in without it.
        Connection::get()->setPassword(MariaDbServer::password());
    }

    void serverNotThereIsRetriedWithBackOff()
    {
        const quint16 port = closedPort();
        onWorker([&] {
            Connection *c = Connection::get();
            // Setting the closed port before the first open makes the very first attempt fail.
            c->setPort(port);
            DatabaseTest::LogCapture log;
            QVERIFY(!c->openWithRetry());
            QCOMPARE(c->status(), Connection::OpenError);
            // Five waits, each twice the one before, 155 in total. The comparison covers the whole
            // list, so an extra, missing or differently sized wait fails the test.
            QCOMPARE(DatabaseTest::sleeps().take(), (QList<int>{5, 10, 20, 40, 80}));
            QVERIFY(log.contains(QStringLiteral("Failed to open despite")));
        });
        Connection::get()->setPort(MariaDbServer::port());
    }

    void unansweringServerFailsWithinTheTimeOut_data()
    {
        // The mode travels through the table as an int, which Qt Test handles without registering
        // the enum; the test casts it back.
        QTest::addColumn<int>("mode");
        QTest::newRow("connection dropped") << int(TestSupport::UnansweringPort::DropConnects);
        QTest::newRow("no greeting") << int(TestSupport::UnansweringPort::AcceptSilently);
    }

    // A server that takes no connection, or takes it and says nothing, fails the
    // attempt within the connect time-out; without one the thread waited for the
    // system's TCP time-outs (minutes), and so did the end of the run.
    void unansweringServerFailsWithinTheTimeOut()
    {
        QFETCH(int, mode);
        TestSupport::UnansweringPort port(static_cast<TestSupport::UnansweringPort::Mode>(mode));
        QVERIFY(port.isValid());
        // Starting values that no finished attempt leaves behind: a measured time is not negative,
        // and open has to move the status on from NotOpened.
        qint64 took = -1;
        Connection::Status status = Connection::NotOpened;
        // This does not use onWorker because that waits without a limit, and a connect that hangs
        // would hang the whole run with it.
        QThread *thread = QThread::create([&] {
            Connection *c = Connection::get();
            c->setPort(port.port());
            QElapsedTimer timer;
            timer.start();
            c->open();
            took = timer.elapsed();
            status = c->status();
        });
        thread->start();
        // Bounded: a connect without a time-out would hold the thread far longer.
        const bool ended = thread->wait(20000);
        // The port is restored before the check, since a failing QVERIFY2 leaves the function at
        // once and the following tests would inherit the silent port.
        Connection::get()->setPort(MariaDbServer::port());
        QVERIFY2(ended, "the attempt was still waiting after 20 s");
        delete thread;
        QCOMPARE(status, Connection::OpenError);
        // The limit is the connect time-out plus 3 s of slack for a slow machine. A time-out of 3
        // s, the value the options test below expects, gives (3 + 3) * 1000 = 6000 ms.
        QVERIFY2(took < (Database::ConnectionSettings::connectTimeoutSeconds + 3) * 1000,
                 qPrintable(QString::number(took)));
    }

    void timeOutsJoinTheConfiguredOptions_data()
    {
        // Options that are missing are appended in the order connect, read, write, and those
        // already present keep their value and place. "MYSQL_OPT_RECONNECT=1" therefore gains all
        // three, while a list with its own connect time-out of 10 gains only read and write.
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << "MYSQL_OPT_RECONNECT=1"
                                 << "MYSQL_OPT_RECONNECT=1;MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=30;"
                                    "MYSQL_OPT_WRITE_TIMEOUT=30";
        // An empty list must not produce a leading semicolon.
        QTest::newRow("none") << ""
                              << "MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30";
        QTest::newRow("own connect time-out")
            << "MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_RECONNECT=1"
            << "MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_RECONNECT=1;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30";
        // A name is recognised in spite of the spaces around it, otherwise a second entry would be
        // added. The text comes back character for character, spaces and order included.
        QTest::newRow("all own, spaced") << "MYSQL_OPT_READ_TIMEOUT = 5; MYSQL_OPT_WRITE_TIMEOUT=6;MYSQL_OPT_CONNECT_TIMEOUT=7"
                                         << "MYSQL_OPT_READ_TIMEOUT = 5; MYSQL_OPT_WRITE_TIMEOUT=6;MYSQL_OPT_CONNECT_TIMEOUT=7";
    }

    void timeOutsJoinTheConfiguredOptions()
    {
        QFETCH(QString, options);
        QFETCH(QString, expected);
        QCOMPARE(Database::ConnectionSettings::withTimeouts(options), expected);
    }

    void retryOffMakesTheFirstFailureFinal()
    {
        // Covers both places where a retry could happen, a failed statement and a failed open,
        // with one setting switched off.
        const quint16 port = closedPort();
        Settings::instance()->setValue(Settings::Key("database/retry-connect"), false, Settings::SessionStore);
        onWorker([&] {
            Connection *c = Connection::get();
            // A lock wait is normally retried; with retry off it is final.
            QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ( 'held' )"),
                                                QString()));
            // A second session locks the row, so the client's DELETE waits until the server gives
            // up on it. The same kind of failure is retried in lockWaitIsRetried.
            QSqlDatabase holder = MariaDbServer::openSide(QStringLiteral("worker-holder"));
            QVERIFY(holder.transaction());
            QSqlQuery lock(holder);
            QVERIFY(lock.exec(QStringLiteral("SELECT tag FROM quillmere.zuv_tags WHERE tag = 'held' FOR UPDATE")));
            QVERIFY(!DatabaseUtil::executeUpdate(QStringLiteral("DELETE FROM quillmere.zuv_tags"), QString()));
            holder.rollback();
            // The connection is still open to the real server here. Without the close,
            // openWithRetry would not have to connect and the closed port would go unnoticed.
            c->close();
            c->setPort(port);
            QVERIFY(!c->openWithRetry());
            QVERIFY(!c->canRetry());
        });
        // Setting and port are both put back outside the worker, so a failed check in there does
        // not leave later tests without retries or without a server.
        Settings::instance()->setValue(Settings::Key("database/retry-connect"), true, Settings::SessionStore);
        Connection::get()->setPort(MariaDbServer::port());
        // One check for both failures: neither the lock wait nor the refused connect may have led
        // to a sleep.
        QVERIFY(DatabaseTest::sleeps().take().isEmpty());
    }

    void finalErrorsFailAtOnce_data()
    {
        // The error column holds the server's own error number as text, because nativeErrorCode
        // returns a string. The check column holds SQL to run before the statement and is empty
        // where none is needed.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("check");
        QTest::newRow("duplicate key") << "INSERT INTO quillmere.zuv_tags ( tag ) VALUES( 'a' )" << "1062" << QString();
        QTest::newRow("unknown table") << "SELECT * FROM quillmere.no_such_table" << "1146" << QString();
        QTest::newRow("unknown column") << "SELECT no_such_column FROM quillmere.zuv_tags" << "1054" << QString();
        QTest::newRow("foreign key") << "INSERT INTO quillmere.link_chains_groups VALUES( 999, 999 )" << "1452"
                                     << QString();
        // A site's database that refuses a user's write by a trigger.
        QTest::newRow("refused by the server's check")
            << "UPDATE quillmere.zuv_tags SET tag = 'b' WHERE tag = 'a'" << "1644"
            << "CREATE TRIGGER quillmere.refuse_tag BEFORE UPDATE ON quillmere.zuv_tags FOR EACH ROW "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Forbidden: test may not do this'";
    }

    void finalErrorsFailAtOnce()
    {
        QFETCH(QString, statement);
        QFETCH(QString, error);
        QFETCH(QString, check);
        // The row 'a' is what the duplicate key row collides with. The trigger row needs it too: a
        // FOR EACH ROW trigger fires only for rows the UPDATE matches.
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ('a')")));
        // Clears away a trigger left by an earlier row or run, as creating it a second time would
        // fail.
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP TRIGGER IF EXISTS quillmere.refuse_tag")));
        if (!check.isEmpty())
            QVERIFY(MariaDbServer::exec(check));
        const QSqlQuery q = Connection::get()->exec(statement, QString(), {});
        // The trigger goes before the results are checked, because a failing check returns at once
        // and would leave it in the table.
        if (!check.isEmpty())
            QVERIFY(MariaDbServer::exec(QStringLiteral("DROP TRIGGER quillmere.refuse_tag")));
        QVERIFY(q.lastError().isValid());
        QVERIFY(!q.isActive());
        QCOMPARE(q.lastError().nativeErrorCode(), error);
        // The error number alone would not show a retry, since the last of several attempts
        // reports the same one. The empty list of sleeps proves there was a single attempt.
        QVERIFY(DatabaseTest::sleeps().take().isEmpty());
    }

    void lockWaitIsRetried()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ('held')")));
        QSqlDatabase holder = MariaDbServer::openSide(QStringLiteral("holder"));
        QVERIFY(holder.transaction());
        QSqlQuery lock(holder);
        QVERIFY(lock.exec(QStringLiteral("SELECT tag FROM quillmere.zuv_tags WHERE tag = 'held' FOR UPDATE")));
        // The lock is released from inside the first back-off wait. The first attempt is thus sure
        // to fail and the second sure to find the row free, without any timing between threads.
        DatabaseTest::sleeps().onSleep = [&](int) { holder.commit(); };

        DatabaseTest::LogCapture log;
        QVERIFY(DatabaseUtil::executeUpdate(
            QStringLiteral("UPDATE quillmere.zuv_tags SET tag = 'moved' WHERE tag = ?"), QStringLiteral("quillmere"),
            {QStringLiteral("held")}));
        // Exactly one wait of the first back-off step: one failure, one retry.
        QCOMPARE(DatabaseTest::sleeps().take(), QList<int>{5});
        QVERIFY(log.contains(QStringLiteral("Success after retry")));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT tag FROM quillmere.zuv_tags")).toString(),
                 QStringLiteral("moved"));
    }

    void killedConnectionIsReopened()
    {
        Connection *c = Connection::get();
        // Running a statement makes sure a session is open; the server's id for it is needed for
        // the KILL.
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT 1"), QString()), 1);
        const quint64 before = c->serverConnectionId();
        QVERIFY(before > 0);
        QVERIFY(MariaDbServer::exec(QStringLiteral("KILL CONNECTION %1").arg(before)));

        // The statement after the kill never reached the server: it runs once on
        // a new session.
        QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_tags ( tag ) VALUES( ? )"),
                                            QStringLiteral("quillmere"), {QStringLiteral("after-kill")}));
        // A different id shows that the session was replaced, and a count of 1 that the insert ran
        // neither zero times nor twice.
        QVERIFY(c->serverConnectionId() != before);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_tags")).toInt(), 1);
    }

    void writeLostWhileRunningIsNotRepeated()
    {
        // Another session inserts the same key and keeps its transaction open, so
        // the client's INSERT waits; it is killed while waiting.
        QSqlDatabase holder = MariaDbServer::openSide(QStringLiteral("holder"));
        QVERIFY(holder.transaction());
        QSqlQuery hold(holder);
        QVERIFY(hold.exec(QStringLiteral("INSERT INTO quillmere.zuv_backups ( backup_id, tag ) VALUES ( 7, 'x' )")));

        Connection *c = Connection::get();
        // Opens the session before its id is read, as the lock setting and the killer both depend
        // on that id.
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT 1"), QString()), 1);
        const quint64 session = c->serverConnectionId();
        // The fixture's server gives up a lock wait after 1 s; on a busy machine the
        // killer may take longer than that to see the wait, and the lock time-out
        // (which is retried) would come first. This session waits longer than the
        // killer's own bound, so the kill always lands during the first attempt.
        QVERIFY(DatabaseUtil::executeUpdate(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 60"), QString()));
        // A session variable is lost when the connection is reopened, so the id must still be the
        // one that was given the longer lock wait.
        QCOMPARE(c->serverConnectionId(), session);
        // The id is captured by value and the side connection is opened inside the thread, because
        // a Qt database connection may only be used from the thread that created it.
        QThread *killer = QThread::create([session] {
            QSqlDatabase side = MariaDbServer::openSide(QStringLiteral("killer"));
            waitForBusySession(session);
            QSqlQuery(side).exec(QStringLiteral("KILL CONNECTION %1").arg(session));
        });
        killer->start();
        // Blocks on the uncommitted key 7 of the holder until the killer strikes. Once a write has
        // been sent, the client can't know whether the server carried it out, so it has to report
        // failure instead of sending it again.
        const bool ok = DatabaseUtil::executeInsert(
            QStringLiteral("INSERT INTO quillmere.zuv_backups ( backup_id, tag ) VALUES ( 7, ? )"),
            QStringLiteral("quillmere"), {QStringLiteral("y")});
        killer->wait();
        delete killer;
        // The holder's own row 7 disappears with the rollback, so anything counted below could
        // only come from a repeated INSERT of the client.
        holder.rollback();

        QVERIFY(!ok);
        QVERIFY(DatabaseTest::sleeps().take().isEmpty());
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_backups")).toInt(), 0);
        // The connection is usable again afterwards.
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT 2"), QString()), 2);
    }

    void serverRestartBetweenStatements()
    {
        QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.zuv_tags ( tag ) VALUES( ? )"),
                                            QStringLiteral("quillmere"), {QStringLiteral("before")}));
        // The client's connection stays open across the restart, so it only finds out with the
        // next statement. A read can be run on a new session, and the row written before must
        // still be found once.
        QVERIFY(MariaDbServer::halt());
        QVERIFY(MariaDbServer::resume());
        QCOMPARE(DatabaseUtil::selectIntList(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_tags WHERE tag = ?"),
                                             QStringLiteral("quillmere"), {QStringLiteral("before")}),
                 QList<int>{1});
    }

    void keepAliveReopensAfterFourHours()
    {
        QDateTime clock = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        // The clock is read through a reference to the local variable, so moving that variable on
        // is enough to make time pass.
        Connection::setClock([&] { return clock; });
        Connection *c = Connection::get();
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT 1"), QString()), 1);
        const quint64 first = c->serverConnectionId();

        // The limit is exclusive. Exactly 14400 s, which is 4 hours, keeps the session; the next
        // step of 14401 s is one second over and has to replace it. It is the call to get that
        // does the reopening, no statement is needed.
        clock = clock.addSecs(14400);
        Connection::get();
        QCOMPARE(c->serverConnectionId(), first);

        clock = clock.addSecs(14401);
        Connection::get();
        const quint64 second = c->serverConnectionId();
        QVERIFY(second != 0);
        QVERIFY(second != first);
        // The installed function refers to a local variable and must not outlive this test.
        Connection::setClock(nullptr);
    }

    void schemaVersions_data()
    {
        // The change column is SQL that alters a version row before the check, and an empty one
        // leaves the schema as it is.
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("matches") << "quillmere" << "" << int(Connection::Ok) << "";
        // The revision has to match exactly: with 10 required, 11 is refused just as 7 is where 8
        // is required.
        QTest::newRow("newer fails too")
            << "quillmere" << "UPDATE quillmere.version SET revision = 11" << int(Connection::VersionMismatch)
            << "Incompatible database version. Requires v5.0.10 - the database is v5.0.11.";
        QTest::newRow("older") << "kelm_scan" << "UPDATE kelm_scan.version SET revision = 7"
                               << int(Connection::VersionMismatch)
                               << "Incompatible database version. Requires v5.0.8 - the database is v5.0.7.";
        // Only the schema that was asked for counts, so a wrong version in kelm_bins leaves the
        // result for settings at Ok.
        QTest::newRow("other schema changed")
            << "settings" << "UPDATE kelm_bins.version SET major = 4" << int(Connection::Ok) << "";
        QTest::newRow("no version row") << "kelm_render" << "DELETE FROM kelm_render.version"
                                        << int(Connection::VersionMismatch)
                                        << "Could not verify the database version number.";
        QTest::newRow("unknown schema") << "nosuch" << "" << int(Connection::UnknownDatabase) << "Unknown database";
    }

    void schemaVersions()
    {
        QFETCH(QString, schema);
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (!change.isEmpty())
            QVERIFY(MariaDbServer::exec(change));
        const Connection::Result result = Connection::checkSchemaVersions(schema);
        QCOMPARE(result.status, status);
        QCOMPARE(result.message, message);
        QCOMPARE(result.isOk(), status == Connection::Ok);
    }

    void missingVersionTable()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("RENAME TABLE kelm_ingest.version TO kelm_ingest.version_away")));
        const Connection::Result result = Connection::checkSchemaVersions(QStringLiteral("kelm_ingest"));
        // The table gets its name back before the results are checked, because a failing check
        // would return and leave the schema without it. A missing table gives the same status and
        // message as a version table without a row.
        QVERIFY(MariaDbServer::exec(QStringLiteral("RENAME TABLE kelm_ingest.version_away TO kelm_ingest.version")));
        QCOMPARE(result.status, qint32(Connection::VersionMismatch));
        QCOMPARE(result.message, QStringLiteral("Could not verify the database version number."));
    }

    void allRequiredSchemasPass()
    {
        const auto names = Connection::schemaNames();
        // The fixed number makes adding or dropping a schema a deliberate change here, and keeps
        // the loop below from passing on an empty map.
        QCOMPARE(names.size(), 9);
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            QVERIFY2(Connection::checkSchemaVersions(it.key()).isOk(), qPrintable(it.key()));
    }
};

// Supplies a main function with a core application only, which is enough for event handling and
// the SQL drivers.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
