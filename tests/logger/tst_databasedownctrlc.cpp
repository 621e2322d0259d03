// Ctrl+C while start-up waits for a stopped database server (its port refuses
// connections, as the stand-in's closed port does) ends the run at once,
// without the main window.

#include "databasedown.h"

#include "util/signalhandler.h"

#include <QSemaphore>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TestDatabaseDownCtrlC : public QObject
{
    Q_OBJECT

private slots:
    void ctrlCEndsTheWaitForTheServer()
    {
        StartupTest::Script script = DatabaseDown::signIn(QString(), false);
        std::atomic<bool> sent{ false };
        std::atomic<int> startWaits{ 0 };
        QSemaphore heard;
        QMetaObject::Connection hearing;
        // At start-up's first wait for the server (other threads' connections
        // wait too), which goes on until the program has heard the Ctrl+C.
        script.atRetryWait = [&] {
            QThread *start = QThread::currentThread();
            if (start->objectName() != QLatin1String("database start"))
                return;
            ++startWaits;
            if (sent.exchange(true))
                return;
            // Once the program has heard it, the start-up's checks end before
            // the window's thread moves on: no attempt may follow the signal.
            // (The waits here do not sleep, so an attempt after the signal
            // would spend every retry at once.)
            hearing = QObject::connect(Util::SignalHandler::instance(), &Util::SignalHandler::killUnixSignalReceived,
                                       [&heard, start] {
                                           heard.release();
                                           start->wait(10000);
                                       });
            ::kill(::getpid(), SIGINT);
            heard.tryAcquire(1, 10000);
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QObject::disconnect(hearing);
        QVERIFY2(sent, qPrintable(QStringLiteral("login %1 window %2 status %3 waits %4: %5")
                                      .arg(outcome.loginShown)
                                      .arg(outcome.windowShown)
                                      .arg(outcome.status)
                                      .arg(outcome.otherRetryWaits)
                                      .arg(outcome.warnings.join(QLatin1Char('\n')).right(600))));
        QVERIFY(!outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.guiThreadRetryWaits, 0);
        QCOMPARE(startWaits.load(), 1);
        QVERIFY2(outcome.otherRetryWaits < 5, qPrintable(QString::number(outcome.otherRetryWaits)));
        QCOMPARE(outcome.logouts, 1);
    }
};

QTEST_APPLESS_MAIN(TestDatabaseDownCtrlC)
#include "tst_databasedownctrlc.moc"
