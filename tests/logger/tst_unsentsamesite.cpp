// Changes an earlier run kept for this site's records are sent at the next
// start: the journal names the same local-site uuid, or none (an earlier
// version's journal, sent by the site's address as before).

#include "sitegeneration.h"

class TestUnsentSameSite : public QObject
{
    Q_OBJECT

private slots:
    void keptForThisSiteAreSent()
    {
        const QUuid here = QUuid::createUuid();
        const StartupTest::GenerationRun run = StartupTest::runOverJournalOf(here, here, true);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QVERIFY(run.outcome.windowShown);
        QCOMPARE(run.outcome.status, 0);
        QVERIFY(run.clipEditsSent >= 1);
        QCOMPARE(run.setAsideAtLoad, 0);
        QVERIFY(run.outcome.notices.filter(QStringLiteral("not sent here")).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestUnsentSameSite)
#include "tst_unsentsamesite.moc"
