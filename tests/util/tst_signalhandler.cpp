/*
 * Raises real Unix signals in the test's own process and checks that the SignalHandler singleton
 * passes them on as Qt signals, split into a user kind and a kill kind. Tests that raise a signal
 * here fetch the instance first, because the default action of these signals would end the test
 * program. How a hang-up was set when a process began can only be tested in a new process, so the
 * program also starts itself again with --hangup-child. main() picks between the two roles, and
 * the child answers with one printed word and its exit code.
 */
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "support/testsupport.h"
#include "util/signalhandler.h"

class TestSignalHandler : public QObject
{
    Q_OBJECT

private slots:
    void signalsBecomeQtSignals_data();
    void signalsBecomeQtSignals();
    void burstIsNotLost();
    void ignoredHangUpStaysIgnored_data();
    void ignoredHangUpStaysIgnored();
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

    // Registered before the raise, since QtTest matches only messages that come later. An expected
    // message that never arrives fails the test, so this checks the logged text too.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Received an installed signal %1").arg(number)));
    ::raise(number);
    // wait() counts only emissions made after it starts, so the Qt signal has to come from the
    // event loop and not from inside raise().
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
    // The texts hold plain numbers: 10 and 12 are SIGUSR1 and SIGUSR2 on Linux for x86 and Arm.
    QTest::ignoreMessage(QtDebugMsg, "Received an installed signal 10");
    QTest::ignoreMessage(QtDebugMsg, "Received an installed signal 12");
    ::raise(SIGUSR1);
    ::raise(SIGUSR2);
    // Both signals are raised before the event loop runs again, so two pending signals must still
    // give two emissions.
    QTRY_COMPARE_WITH_TIMEOUT(users.count(), 2, 5000);
}

void TestSignalHandler::ignoredHangUpStaysIgnored_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("disposition");

    // The child raises a hang-up and then a user signal: a hang-up it handles
    // ends it (3) before the user signal, which otherwise ends it cleanly (0).
    QTest::newRow("under nohup") << QStringList{QStringLiteral("nohup")} << 0 << QByteArray("ignored");
    // Sets the hang-up back to its default explicitly, so this row gives the same result when the
    // test program itself was started under nohup.
    QTest::newRow("default disposition") << QStringList{QStringLiteral("env"), QStringLiteral("--default-signal=HUP")}
                                         << 3 << QByteArray("handled");
}

void TestSignalHandler::ignoredHangUpStaysIgnored()
{
    QFETCH(QStringList, launcher);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, disposition);

    const QStringList self = TestSupport::selfCommand();
    QByteArray out;
    QByteArray err;
    // The launcher's own options come before the program it starts, as in: env
    // --default-signal=HUP, then this program, then --hangup-child.
    const int code = TestSupport::runProgram(launcher.first(),
                                             launcher.mid(1) + self + QStringList{QStringLiteral("--hangup-child")},
                                             &out, &err, 30000);
    QVERIFY2(code == exitCode, err.constData());
    QCOMPARE(out.trimmed(), disposition);
}

// The child of ignoredHangUpStaysIgnored: the handler installed as the
// application installs it, then a hang-up and a user signal in turn.
static int hangUpChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Util::SignalHandler *handler = Util::SignalHandler::instance();
    // A null new action makes sigaction() only read the current one. It is read after instance(),
    // so it shows what the handler left in place.
    struct sigaction current = {};
    ::sigaction(SIGHUP, nullptr, &current);
    std::printf("%s\n", current.sa_handler == SIG_IGN ? "ignored" : "handled");
    // Flushed before the raises, because a signal that killed the child by its default action
    // would lose the buffered word.
    std::fflush(stdout);
    // Both signals may come in one batch: the first one decides.
    int result = -1;
    const auto end = [&result](int code) {
        if (result < 0)
            result = code;
        QCoreApplication::quit();
    };
    // quit() has an effect only while exec() runs, so the signals raised below must reach these
    // lambdas from the event loop.
    QObject::connect(handler, &Util::SignalHandler::killUnixSignalReceived, &app, [&end] { end(3); });
    QObject::connect(handler, &Util::SignalHandler::userUnixSignalReceived, &app, [&end] { end(0); });
    ::raise(SIGHUP);
    ::raise(SIGUSR1);
    app.exec();
    return result;
}

int main(int argc, char **argv)
{
    // Tested before QTest sees the arguments, because qExec() rejects options it does not know.
    if (argc == 2 && std::strcmp(argv[1], "--hangup-child") == 0)
        return hangUpChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestSignalHandler test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signalhandler.moc"
