// Quitting while tasks of the thread pool wait for a database server that
// refuses, takes no connection (a host behind a firewall that drops packets) or
// takes it and never greets, with the connections' retries on: the application
// object waits for the pool at exit, so each task must give up within seconds.

#include "databasedown.h"

#include "database/connection.h"
#include "database/sqlmediaspace.h"
#include "support/unansweringport.h"
#include "util/stoprequest.h"

#include <QDeadlineTimer>
#include <QtConcurrent>
#include <QtTest>

class TestDatabaseDownQuitPool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(DatabaseDown::serverReady(&why), qPrintable(why));
    }

    void quitsWithinSecondsWhileTasksWaitForTheServer()
    {
        TestSupport::UnansweringPort dropping(TestSupport::UnansweringPort::DropConnects);
        TestSupport::UnansweringPort silent(TestSupport::UnansweringPort::AcceptSilently);
        QVERIFY(dropping.isValid());
        QVERIFY(silent.isValid());
        const QList<quint16> ports{ TestSupport::HttpStandIn::closedPort(), dropping.port(), silent.port() };

        StartupTest::Script script = DatabaseDown::signIn();
        // The product's pauses (5 s to 80 s) end only when the run ends.
        script.atRetryWait = [] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            const QDeadlineTimer deadline(30000);
            while (!Util::stopRequested() && !deadline.hasExpired())
                QThread::msleep(5);
        };
        std::atomic<int> lookups{ 0 };
        script.whenShown = [&](TestSupport::HttpStandIn &) {
            // A media space looked up on the pool, as the media browser does,
            // each on a connection of its own to a server that does not serve.
            for (const quint16 port : ports) {
                QtConcurrent::run([port, &lookups] {
                    Database::Connection *connection = Database::Connection::get();
                    connection->close();
                    connection->setPort(port);
                    ++lookups;
                    Kelm::MediaSpace::namedSpace(QStringLiteral("Not reachable"));
                    connection->close();
                });
            }
            QTRY_COMPARE(lookups.load(), 3);
            // Setting a port also sets it for connections made later: the rest of
            // the program keeps its server.
            Database::Connection::get()->setPort(TestSupport::MariaDbServer::port());
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.guiThreadRetryWaits, 0);
        QVERIFY2(outcome.quitMs >= 0, "the pool's tasks were still waiting 20 s after the window closed");
        // Within the five seconds a user may wait, without the forced end: a
        // connect that waits is cut by its time-out, a retry pause by the end of the run.
        QVERIFY2(outcome.quitMs < 5000, qPrintable(QStringLiteral("the run took %1 ms to end; the last warnings:\n%2")
                                                       .arg(outcome.quitMs)
                                                       .arg(outcome.warnings.join(QLatin1Char('\n')).right(3000))));
    }
};

QTEST_APPLESS_MAIN(TestDatabaseDownQuitPool)
#include "tst_databasedownquitpool.moc"
