// Ctrl+C while start-up waits for a stopped database server ends the run at
// once, without the main window.

#include "databasedown.h"

#include "util/signalhandler.h"

#include <QSemaphore>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using TestSupport::MariaDbServer;

class TestDatabaseDownCtrlC : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(DatabaseDown::loadServer(&why), qPrintable(why));
    }
    void cleanupTestCase() { QVERIFY(MariaDbServer::resume()); }

    void ctrlCEndsTheWaitForTheServer()
    {
        QVERIFY(MariaDbServer::halt());
        StartupTest::Script script = DatabaseDown::signIn();
        std::atomic<bool> sent{ false };
        QSemaphore heard;
        QMetaObject::Connection hearing;
        // At start-up's first wait for the server (other threads' connections
        // wait too), which goes on until the program has heard the Ctrl+C.
        script.atRetryWait = [&] {
            if (QThread::currentThread()->objectName() != QLatin1String("database start") || sent.exchange(true))
                return;
            hearing = QObject::connect(Util::SignalHandler::instance(), &Util::SignalHandler::killUnixSignalReceived,
                                       [&heard] { heard.release(); });
            ::kill(::getpid(), SIGINT);
            heard.tryAcquire(1, 10000);
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QObject::disconnect(hearing);
        QVERIFY(sent);
        QVERIFY(!outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.guiThreadRetryWaits, 0);
        QVERIFY(outcome.otherRetryWaits < 5);
        QCOMPARE(outcome.logouts, 1);
    }
};

QTEST_APPLESS_MAIN(TestDatabaseDownCtrlC)
#include "tst_databasedownctrlc.moc"
