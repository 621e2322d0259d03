#include "startupdriver.h"

#include <QtTest>

// The whole start-up against the admin stand-in, then a clean stop: sign-in, the
// splash lines of databases that cannot be reached, the main window, logout.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void startsToMainWindowAndStops();
};

void TestStartup::startsToMainWindowAndStops()
{
    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("right-password");
    const StartupTest::Outcome outcome
        = StartupTest::runStartup(state, { QStringLiteral("demo"), { QStringLiteral("right-password") }, QStringLiteral("startup") });

    QVERIFY(outcome.loginShown);
    QVERIFY2(outcome.loginErrors.isEmpty(), qPrintable(outcome.loginErrors.join('\n')));
    QVERIFY(outcome.windowShown);
    QCOMPARE(outcome.windowTitle, QStringLiteral("KELM Logger"));
    QCOMPARE(outcome.docks, 6);
    QCOMPARE(outcome.status, 0);
    QCOMPARE(outcome.logins, 1);
    QCOMPARE(outcome.userLookups, 1);
    QCOMPARE(outcome.logouts, 1);
    // No database server answers: each schema says so and start-up went on.
    const QString warnings = outcome.warnings.join('\n');
    for (const char *line : { "Database connection failed. No logging available",
                              "Database connection failed. No custom metadata available",
                              "Settings Database connection failed. No centralised settings available" })
        QVERIFY2(warnings.contains(QLatin1String(line)), qPrintable(warnings));
}

QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
