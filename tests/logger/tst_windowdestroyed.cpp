// The window system destroys the main window from outside (as `xdotool
// windowclose` does, without asking it to close): the run ends as a close ends
// it, instead of going on with no window.

#include "startupdriver.h"

#include <QtTest>

class TestWindowDestroyed : public QObject
{
    Q_OBJECT

private slots:
    void destroyedWindowEndsTheRun()
    {
        StandIn::AdminState state;
        state.user = QStringLiteral("demo");
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, QString() };
        script.destroyWindow = true;
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(outcome.windowShown);
        QVERIFY2(!outcome.closedByDriver, "the run went on without its window");
        QCOMPARE(outcome.status, 0);
        // The close went its usual way: the session was logged out.
        QCOMPARE(outcome.logouts, 1);
    }
};

QTEST_APPLESS_MAIN(TestWindowDestroyed)
#include "tst_windowdestroyed.moc"
