// A window's background run is never waited for by the window, but the process
// waits for every run at its end, a bounded time: a run still going when Qt's
// own objects are destroyed crashed the process on its way out.

#include "util/backgroundwork.h"
#include "util/offthreadcall.h"
#include "util/serialwork.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void endWaitsForRunsItAsksToStop();
    void endGivesUpOnARunThatDoesNotStop();
    void endWaitsForACancelledCallStillInItsRequest();
    void endLeavesAThreadServingCalls();
    void serialWorkRunsInTurnOffTheCallersThread();
    void serialWorkOfAnOwnerGoneIsDropped();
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

// One request at a time, in the order added, never on the caller's thread, and
// each result handed back on the caller's thread in that order, results without
// work of their own in their turn among them.
// A thread that serves calls through its event loop (a path watcher's) ends with
// the application at once instead of holding its end for the whole bound.
void TestBackgroundWork::endLeavesAThreadServingCalls()
{
    auto *thread = new QThread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    Util::BackgroundWork::waitAtEnd(thread);
    auto *served = new QObject;
    served->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, served, &QObject::deleteLater);
    thread->start();
    QSemaphore answered;
    QMetaObject::invokeMethod(served, [&answered] { answered.release(); }, Qt::QueuedConnection);
    QVERIFY(answered.tryAcquire(1, 5000));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Util::BackgroundWork::endAllRuns(10000));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBackgroundWork::serialWorkRunsInTurnOffTheCallersThread()
{
    Util::SerialWork work;
    QStringList applied;
    QAtomicInt running;
    bool overlapped = false;
    bool onCaller = false;
    QThread *const caller = QThread::currentThread();
    for (int i = 0; i < 3; ++i) {
        work.add<int>(
            [i, &running, &overlapped, &onCaller, caller] {
                overlapped = overlapped || running.fetchAndAddOrdered(1) != 0;
                onCaller = onCaller || QThread::currentThread() == caller;
                running.fetchAndAddOrdered(-1);
                return i * 10;
            },
            [&applied, caller](const int &result) {
                QCOMPARE(QThread::currentThread(), caller);
                applied << QString::number(result);
            });
        if (i == 1)
            work.addResult([&applied] { applied << QStringLiteral("between"); });
    }
    QVERIFY(applied.isEmpty());
    QVERIFY(work.isBusy());
    QTRY_VERIFY(!work.isBusy());
    QCOMPARE(applied, (QStringList{ "0", "10", "between", "20" }));
    QVERIFY(!overlapped);
    QVERIFY(!onCaller);
}

// The owner goes with work under way and waiting: nothing of it is applied, and
// the request under way is asked to stop.
void TestBackgroundWork::serialWorkOfAnOwnerGoneIsDropped()
{
    auto applied = std::make_shared<QAtomicInt>();
    auto started = std::make_shared<QSemaphore>();
    {
        Util::SerialWork work;
        work.add<int>(
            [started] {
                started->release();
                while (!Util::OffThreadCall::stopRequested())
                    QThread::msleep(5);
                return 1;
            },
            [applied](const int &) { applied->fetchAndAddOrdered(1); });
        work.add<int>([] { return 2; }, [applied](const int &) { applied->fetchAndAddOrdered(1); });
        QTRY_VERIFY(started->available() > 0);
    }
    QVERIFY(Util::BackgroundWork::endAllRuns(5000));
    QCoreApplication::processEvents();
    QCOMPARE(applied->loadAcquire(), 0);
}

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
