// Quitting after the database server went away: the layout is written to the
// database store with one attempt, never with the retry pauses, so the window
// goes at once.

#include "databasedown.h"

#include <QtTest>

using TestSupport::MariaDbServer;

class TestDatabaseDownQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(DatabaseDown::serverReady(&why), qPrintable(why));
    }
    void cleanupTestCase() { QVERIFY(DatabaseDown::resumeServer()); }

    void quitsAtOnceAfterTheServerWentAway()
    {
        StartupTest::Script script = DatabaseDown::signIn();
        bool halted = false;
        script.whenShown = [&halted](TestSupport::HttpStandIn &) { halted = DatabaseDown::haltServer(); };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QVERIFY(outcome.windowShown);
        QVERIFY(halted);
        QCOMPARE(outcome.status, 0);
        // The schemas were usable at the start, so the layout went to the
        // database store.
        const QString warnings = outcome.warnings.join('\n');
        QVERIFY2(!warnings.contains(QLatin1String("Database connection failed")), qPrintable(warnings));
        QCOMPARE(outcome.guiThreadRetryWaits, 0);
    }
};

QTEST_APPLESS_MAIN(TestDatabaseDownQuit)
#include "tst_databasedownquit.moc"
