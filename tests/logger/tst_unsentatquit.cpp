// Changes an earlier run could not store: the start tells of them in a box that
// holds nothing, and a quit while they still wait ends without a box for
// someone to press (nobody may be there, as at a desktop's logout).

#include "journalfile.h"
#include "startupdriver.h"

#include <QtTest>

class TestUnsentAtQuit : public QObject
{
    Q_OBJECT

private slots:
    void toldAtTheStartNeverWaitedForAtTheQuit_data()
    {
        QTest::addColumn<bool>("thisSite");
        QTest::newRow("this site's") << true;
        // Earlier versions named every site of a host alike; another site on this
        // host names other records by the same ids.
        QTest::newRow("another site's on this host") << false;
    }

    void toldAtTheStartNeverWaitedForAtTheQuit()
    {
        QFETCH(bool, thisSite);
        // The journal an earlier run of this user left: two items of a road
        // nobody takes, so that they still wait when the window closes.
        const QString user = QStringLiteral("demo");
        const QVariantMap item{ { QStringLiteral("road"), QStringLiteral("elsewhere") } };
        QString site;
        bool written = false;

        StandIn::AdminState state;
        state.user = user;
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ user, { QStringLiteral("right-password") }, QString() };
        script.beforeStart = [&](quint16 adminPort) {
            site = thisSite ? StartupTest::journalSite(adminPort) : StartupTest::formerJournalSite();
            // Nothing of the other row's run.
            QDir(QFileInfo(StartupTest::journalPath(user, site)).absolutePath()).removeRecursively();
            written = StartupTest::writeJournal(user, site, QVariantList{ item, item });
        };
        // The notice shows as the journal is read; the window closes after it.
        script.whenShown = [](TestSupport::HttpStandIn &) {
            QTest::qWaitFor([] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
                        return true;
                }
                return Logging::WriteJournal::instance()->hasLoaded();
            }, 20000);
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(written);
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QVERIFY2(outcome.blockingBoxes.isEmpty(), qPrintable(outcome.blockingBoxes.join(QLatin1Char('\n'))));
        QVERIFY(outcome.closeCallMs >= 0);
        if (thisSite) {
            QCOMPARE(outcome.notices.size(), 1);
            QVERIFY2(outcome.notices.first().startsWith(
                         QLatin1String("2 log entries, markers and clip edits of an earlier session")),
                     qPrintable(outcome.notices.first()));
        } else {
            QVERIFY2(outcome.notices.isEmpty(), qPrintable(outcome.notices.join(QLatin1Char('\n'))));
        }
        // Still kept for the next start on its own site.
        QCOMPARE(StartupTest::journalItems(user, site).size(), 2);
    }
};

QTEST_APPLESS_MAIN(TestUnsentAtQuit)
#include "tst_unsentatquit.moc"
