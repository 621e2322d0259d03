// Changes an earlier run kept for the site at this address are not sent to a
// site made anew there (its records have another local-site uuid, and the same
// ids name other records): none of any road is taken, the journal stays whole
// beside, and the user is told where.

#include "sitegeneration.h"

class TestUnsentNewSite : public QObject
{
    Q_OBJECT

private slots:
    void keptForTheFormerSiteAreNotSent()
    {
        const QUuid former = QUuid::createUuid();
        const StartupTest::GenerationRun run = StartupTest::runOverJournalOf(former, QUuid::createUuid(), false);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QVERIFY(run.outcome.windowShown);
        QCOMPARE(run.outcome.status, 0);
        QCOMPARE(run.clipEditsSent, 0);
        QCOMPARE(run.pendingAtLoad, 0);
        QCOMPARE(run.setAsideAtLoad, 3);
        const QStringList told = run.outcome.notices.filter(QStringLiteral("not sent here"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QLatin1String("3 log entries, markers and clip edits")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(run.setAsideFile), qPrintable(told.first()));
        // Kept whole beside, for the site it was written for.
        QVERIFY(!QFile::exists(run.journalFile));
        QFile aside(run.setAsideFile);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        const QVariantMap root = Util::JSON::toVariant(aside.readAll()).toMap();
        QCOMPARE(root.value(QStringLiteral("items")).toList(), StartupTest::keptOfEveryRoad());
        QCOMPARE(QUuid(root.value(QStringLiteral("site_uuid")).toString()), former);
    }
};

QTEST_APPLESS_MAIN(TestUnsentNewSite)
#include "tst_unsentnewsite.moc"
