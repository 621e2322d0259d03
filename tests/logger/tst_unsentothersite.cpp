// Changes kept for another site of this host (earlier versions named every site
// of a host alike) are neither offered nor sent here, where the same ids name
// other records, and stay for their own site.

#include "journalfile.h"
#include "startupdriver.h"

#include <QtTest>

class TestUnsentOtherSite : public QObject
{
    Q_OBJECT

private slots:
    void anotherSitesChangesAreNotOffered()
    {
        const QString user = QStringLiteral("demo");
        const QVariantMap item{ { QStringLiteral("road"), QStringLiteral("elsewhere") } };
        const QString site = StartupTest::formerJournalSite();
        QVERIFY(StartupTest::writeJournal(user, site, QVariantList{ item, item }));

        StandIn::AdminState state;
        state.user = user;
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ user, { QStringLiteral("right-password") }, QString() };
        // A notice would show as the journal is read; the window closes after that.
        script.whenShown = [](TestSupport::HttpStandIn &) {
            QTest::qWaitFor([] { return Logging::WriteJournal::instance()->hasLoaded(); }, 20000);
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        // The stand-in is never at the admin server's usual port.
        QVERIFY(outcome.adminPort != 12100);
        QVERIFY2(outcome.notices.isEmpty(), qPrintable(outcome.notices.join(QLatin1Char('\n'))));
        QVERIFY(StartupTest::journalItems(user, StartupTest::journalSite(outcome.adminPort)).isEmpty());
        // Kept, whole, for the site it came from.
        QCOMPARE(StartupTest::journalItems(user, site).size(), 2);
    }
};

QTEST_APPLESS_MAIN(TestUnsentOtherSite)
#include "tst_unsentothersite.moc"
