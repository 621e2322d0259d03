// A window's background run is never waited for by the window, but the process
// waits for every run at its end, a bounded time: a run still going when Qt's
// own objects are destroyed crashed the process on its way out.

#include "util/backgroundwork.h"
#include "util/offthreadcall.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

class TestBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void endWaitsForRunsItAsksToStop();
    void endGivesUpOnARunThatDoesNotStop();
    void endWaitsForACancelledCallStillInItsRequest();
};

void TestBackgroundWork::endWaitsForRunsItAsksToStop()
{
    QAtomicInt started;
    QAtomicInt returned;
    {
        Util::BackgroundWork work;
        work.start([&] {
            started.storeRelease(1);
            while (!QThread::currentThread()->isInterruptionRequested())
                QThread::yieldCurrentThread();
            returned.storeRelease(1);
        });
        QTRY_VERIFY_WITH_TIMEOUT(started.loadAcquire() == 1, 5000);
        // The window goes: its run is cancelled, not waited for.
    }
    QVERIFY(Util::BackgroundWork::endAllRuns(5000));
    QCOMPARE(returned.loadAcquire(), 1);
    // Nothing is left to wait for.
    QVERIFY(Util::BackgroundWork::endAllRuns(0));
}

void TestBackgroundWork::endGivesUpOnARunThatDoesNotStop()
{
    QSemaphore release;
    QAtomicInt returned;
    Util::BackgroundWork work;
    work.start([&] {
        release.acquire(); // ignores every request to stop
        returned.storeRelease(1);
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!Util::BackgroundWork::endAllRuns(100));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(returned.loadAcquire(), 0);
    release.release();
    QVERIFY(Util::BackgroundWork::endAllRuns(5000));
    QCOMPARE(returned.loadAcquire(), 1);
}

// A sign-in cancelled (or left by the event loop's end) while its request is
// still under way leaves its worker running: a step that does not look at the
// stop request (a database query with its own time-out) holds it. The end of
// the application stops and waits for it like any other run.
void TestBackgroundWork::endWaitsForACancelledCallStillInItsRequest()
{
    QSemaphore held;
    QAtomicInt started;
    QAtomicInt returned;
    {
        Util::OffThreadCall call;
        QTimer cancelOnceStarted;
        cancelOnceStarted.setInterval(1);
        connect(&cancelOnceStarted, &QTimer::timeout, &call, [&] {
            if (started.loadAcquire() == 1)
                call.cancel();
        });
        cancelOnceStarted.start();
        QVERIFY(!call.run([&] {
            started.storeRelease(1);
            held.acquire(); // the held service
            returned.storeRelease(1);
        }));
    }
    QCOMPARE(returned.loadAcquire(), 0);
    // Still going: the end knows it and does not report all runs ended.
    QVERIFY(!Util::BackgroundWork::endAllRuns(100));
    held.release();
    QVERIFY(Util::BackgroundWork::endAllRuns(5000));
    QCOMPARE(returned.loadAcquire(), 1);
    QVERIFY(Util::BackgroundWork::endAllRuns(0));
}

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
