// The end of the run is bounded: a task of the thread pool that does not end (a
// statement waiting for a server that fell silent in the middle of it, up to the
// client library's read time-out) does not keep the process past the bound.

#include "databasedown.h"

#include "util/stoprequest.h"

#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>

class TestDatabaseDownQuitBound : public QObject
{
    Q_OBJECT

private slots:
    void aTaskThatDoesNotEndDoesNotKeepTheProcess()
    {
        StartupTest::Script script = DatabaseDown::signIn(QString(), false);
        auto stuck = std::make_shared<QSemaphore>();
        script.whenShown = [stuck](TestSupport::HttpStandIn &) {
            QtConcurrent::run([stuck] { stuck->tryAcquire(1, 20000); });
        };
        bool overranInTime = false;
        script.afterRun = [&](const StartupTest::Outcome &outcome) {
            // The bound's thread records the overrun instead of ending the test.
            QTRY_VERIFY_WITH_TIMEOUT(outcome.exitOverran->load(), Startup::exitBoundMs + 2000);
            overranInTime = outcome.exitOverran->load();
            stuck->release();
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(DatabaseDown::demo(), script);
        QVERIFY(outcome.windowShown);
        QVERIFY(overranInTime);
    }
};

QTEST_APPLESS_MAIN(TestDatabaseDownQuitBound)
#include "tst_databasedownquitbound.moc"
