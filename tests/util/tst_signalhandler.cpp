#include <QSignalSpy>
#include <QtTest>

#include <csignal>

#include "util/signalhandler.h"

class TestSignalHandler : public QObject
{
    Q_OBJECT

private slots:
    void signalsBecomeQtSignals_data();
    void signalsBecomeQtSignals();
    void burstIsNotLost();
};

void TestSignalHandler::signalsBecomeQtSignals_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("kill");

    QTest::newRow("SIGUSR1") << int(SIGUSR1) << true << false;
    QTest::newRow("SIGUSR2") << int(SIGUSR2) << true << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << false << true;
}

void TestSignalHandler::signalsBecomeQtSignals()
{
    QFETCH(int, number);
    QFETCH(bool, user);
    QFETCH(bool, kill);

    Util::SignalHandler *handler = Util::SignalHandler::instance();
    QCOMPARE(Util::SignalHandler::instance(), handler);
    QSignalSpy any(handler, &Util::SignalHandler::unixSignalReceived);
    QSignalSpy users(handler, &Util::SignalHandler::userUnixSignalReceived);
    QSignalSpy kills(handler, &Util::SignalHandler::killUnixSignalReceived);
    QSignalSpy errors(handler, &Util::SignalHandler::errorUnixSignalReceived);

    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Received an installed signal %1").arg(number)));
    ::raise(number);
    QVERIFY(any.wait(5000));
    QCOMPARE(any.first().first().toInt(), number);
    QCOMPARE(users.count(), user ? 1 : 0);
    QCOMPARE(kills.count(), kill ? 1 : 0);
    QCOMPARE(errors.count(), 0);
}

void TestSignalHandler::burstIsNotLost()
{
    Util::SignalHandler *handler = Util::SignalHandler::instance();
    QSignalSpy users(handler, &Util::SignalHandler::userUnixSignalReceived);
    QTest::ignoreMessage(QtDebugMsg, "Received an installed signal 10");
    QTest::ignoreMessage(QtDebugMsg, "Received an installed signal 12");
    ::raise(SIGUSR1);
    ::raise(SIGUSR2);
    QTRY_COMPARE_WITH_TIMEOUT(users.count(), 2, 5000);
}

QTEST_GUILESS_MAIN(TestSignalHandler)
#include "tst_signalhandler.moc"
