#include "startupdriver.h"

#include <QtTest>

// A main window closed while the splash screen finishes (the user quits at once)
// ends the run like any close, instead of leaving the program running without one.
class TestStartupClosed : public QObject
{
    Q_OBJECT

private slots:
    void windowClosedWhileStartingEndsTheRun()
    {
        StandIn::AdminState state;
        state.user = QStringLiteral("demo");
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, QString() };
        script.closeWhileStarting = true;
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(outcome.loginShown);
        QVERIFY(!outcome.windowShown); // gone before the program's event loop ran
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.logins, 1);
        QCOMPARE(outcome.logouts, 1);
    }
};

QTEST_APPLESS_MAIN(TestStartupClosed)
#include "tst_startupclosed.moc"
