#include "startupdriver.h"

#include <QtTest>

// An admin server of another release: the client refuses to sign in before it
// sends the password, and says which releases differ.
class TestSignInVersion : public QObject
{
    Q_OBJECT

private slots:
    void otherReleaseIsRefused();
};

void TestSignInVersion::otherReleaseIsRefused()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    state.release = Version(2022, 4);
    const StartupTest::Outcome outcome
        = StartupTest::runStartup(state, { QStringLiteral("demo"), { QStringLiteral("right-password") } });

    QVERIFY(outcome.loginShown);
    QCOMPARE(outcome.loginErrors.size(), 1);
    QVERIFY2(outcome.loginErrors.first().contains(QStringLiteral("not compatible with the Admin Server")),
             qPrintable(outcome.loginErrors.first()));
    QVERIFY2(outcome.loginErrors.first().contains(QStringLiteral("v2022.4")), qPrintable(outcome.loginErrors.first()));
    QVERIFY(!outcome.windowShown);
    QCOMPARE(outcome.logins, 0);
    QCOMPARE(outcome.status, 0);
}

QTEST_APPLESS_MAIN(TestSignInVersion)
#include "tst_signinversion.moc"
