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
    void toldAtTheStartNeverWaitedForAtTheQuit()
    {
        // The journal an earlier run of this user on this site left: two items of
        // a road nobody takes, so that they still wait when the window closes.
        const QString user = QStringLiteral("demo");
        const QVariantMap item{ { QStringLiteral("road"), QStringLiteral("elsewhere") } };

        StandIn::AdminState state;
        state.user = user;
        state.password = QStringLiteral("right-password");
        StartupTest::Script script{ user, { QStringLiteral("right-password") }, QString() };
        QString site;
        bool written = false;
        script.beforeStart = [&](quint16 adminPort) {
            site = StartupTest::journalSite(adminPort);
            written = StartupTest::writeJournal(user, site, QVariantList{ item, item });
        };
        // The notice shows once the journal is read; the window closes after it.
        script.whenShown = [](TestSupport::HttpStandIn &) {
            QTest::qWaitFor([] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
                        return true;
                }
                return false;
            }, 20000);
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY(written);
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        QVERIFY2(outcome.blockingBoxes.isEmpty(), qPrintable(outcome.blockingBoxes.join(QLatin1Char('\n'))));
        QVERIFY(outcome.closeCallMs >= 0);
        QCOMPARE(outcome.notices.size(), 1);
        QVERIFY2(outcome.notices.first().startsWith(QLatin1String("2 log entries, markers and clip edits of an earlier session")),
                 qPrintable(outcome.notices.first()));
        // Still kept for the next start.
        QCOMPARE(StartupTest::journalItems(user, site).size(), 2);
    }
};

QTEST_APPLESS_MAIN(TestUnsentAtQuit)
#include "tst_unsentatquit.moc"
