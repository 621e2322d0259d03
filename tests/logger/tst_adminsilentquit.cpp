// Quitting while the admin server does not answer (its process stopped): the
// logout is sent and not waited for, so the window goes at once, and the server
// still reads it when it goes on.

#include "startupdriver.h"

#include <QtTest>

class TestAdminSilentQuit : public QObject
{
    Q_OBJECT

private slots:
    void windowGoesWithoutWaitingForTheLogout()
    {
        StandIn::AdminState state;
        state.user = QStringLiteral("demo");
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ QStringLiteral("demo"), { QStringLiteral("right-password") }, QString() };
        script.holdAdminWhenShown = true;
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.logins, 1);
        // An answer the window waited for would take the calls' time-out, 10 s.
        QVERIFY2(outcome.closeCallMs >= 0 && outcome.closeCallMs < 5000,
                 qPrintable(QStringLiteral("the close held the window %1 ms").arg(outcome.closeCallMs)));
        QCOMPARE(outcome.logouts, 1);
    }
};

QTEST_APPLESS_MAIN(TestAdminSilentQuit)
#include "tst_adminsilentquit.moc"
