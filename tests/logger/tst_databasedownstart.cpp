// Start-up while the database server is stopped (its port refuses connections,
// as the stand-in's closed port does): no retry pause is waited for on
// the GUI thread, the splash screen keeps painting and says what it waits for,
// and one server that cannot be reached is not tried again for every schema.

#include "databasedown.h"

#include <QtTest>

class TestDatabaseDownStart : public QObject
{
    Q_OBJECT

private slots:
    void startsWhileTheServerIsStopped()
    {
        const StartupTest::Outcome outcome
            = StartupTest::runStartup(DatabaseDown::demo(), DatabaseDown::signIn(QStringLiteral("database-stopped"), false));
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.guiThreadRetryWaits, 0);
        // The schemas' connection tried again off the GUI thread (so did other
        // threads' connections), for the first schema only: one server serves them all.
        QVERIFY(outcome.otherRetryWaits >= 5);
        QCOMPARE(outcome.warnings.filter(QStringLiteral("Startup::initDatabaseConnections -")).size(), 5);
        const QString warnings = outcome.warnings.join('\n');
        for (const char *line : { "Database connection failed. No logging available",
                                  "Database connection failed. No custom metadata available",
                                  "Settings Database connection failed. No centralised settings available",
                                  "trying again in 5 s", "trying again in 80 s" })
            QVERIFY2(warnings.contains(QLatin1String(line)), qPrintable(warnings));
    }
};

QTEST_APPLESS_MAIN(TestDatabaseDownStart)
#include "tst_databasedownstart.moc"
