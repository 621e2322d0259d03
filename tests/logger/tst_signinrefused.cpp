#include "startupdriver.h"

#include <QtTest>

// Sign-in that the admin server refuses: the dialog stays with the reason, no
// main window appears, and cancelling ends the run with status 0.
class TestSignInRefused : public QObject
{
    Q_OBJECT

private slots:
    void wrongPasswordThenCancel();
};

void TestSignInRefused::wrongPasswordThenCancel()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    const StartupTest::Outcome outcome
        = StartupTest::runStartup(state, { QStringLiteral("demo"), { QStringLiteral("wrong-password") } });

    QVERIFY(outcome.loginShown);
    QCOMPARE(outcome.loginErrors.size(), 1);
    QVERIFY2(outcome.loginErrors.first().contains(QStringLiteral("Wrong user name or password")),
             qPrintable(outcome.loginErrors.first()));
    QVERIFY(!outcome.windowShown);
    QCOMPARE(outcome.logins, 0);
    QCOMPARE(outcome.status, 0);
}

QTEST_APPLESS_MAIN(TestSignInRefused)
#include "tst_signinrefused.moc"
