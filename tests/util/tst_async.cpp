/*
 * Tests three layers of asynchronous work: a single Async::Op and its states, an Async::Farm that
 * runs a limited number of operations at a time, and an Async::Queue that runs them on a thread of
 * its own. TestOp is the operation used throughout; its mode decides how it ends, and it reports
 * each step to a Journal. Farm and queue delete their operations, so the tests judge by the
 * journal, not by the object. Much of the work is carried by the event loop, which the QTRY macros
 * and QSignalSpy::wait() keep turning while they poll.
 */
#include "util/asyncfarm.h"
#include "util/asyncop.h"
#include "util/asyncqueue.h"
#include "util/asyncthread.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What the operations did, shared with the test because the farm deletes them.
struct Journal
{
    // Guards both containers: with a queue, operations write from the worker thread while the test
    // polls.
    QMutex mutex;
    QStringList events;
    QSet<QThread *> threads;

    // Event and thread go in under one lock, so whoever sees a ":run" event can also count on its
    // thread being recorded.
    void add(const QString &event, QThread *thread = nullptr)
    {
        QMutexLocker lock(&mutex);
        events << event;
        if (thread)
            threads << thread;
    }
    // Hands out a copy, which stays stable while a worker adds more events.
    QStringList snapshot()
    {
        QMutexLocker lock(&mutex);
        return events;
    }
};

class TestOp : public Async::Op
{
    Q_OBJECT
public:
    // Synchronous calls done() inside run(), Later calls it from the event loop, Manual leaves it
    // to the test, Blocking holds the thread at the gate and does not call done() at all, and
    // DoneInAbort calls it from abort().
    enum Mode { Synchronous, Later, Manual, Blocking, DoneInAbort };

    // The gate is borrowed and is used in Blocking mode only; there it must be given and must
    // outlive the wait in run().
    TestOp(const QString &name, Mode mode, std::shared_ptr<Journal> journal, QSemaphore *gate = nullptr)
        : m_name(name), m_mode(mode), m_journal(std::move(journal)), m_gate(gate)
    {
    }
    ~TestOp() override
    {
        // Shutting down a running operation calls the virtual abort(). That has to happen while
        // the TestOp part still exists, or the override and its journal would no longer be
        // reached. It also puts ":abort" before ":deleted".
        shutdownOp();
        m_journal->add(m_name + ":deleted");
    }

    int runs = 0;
    // The state seen directly after done() inside run(), which the test could not observe from
    // outside.
    Async::Op::State stateInRunAfterDone = Initial;

protected:
    void run() override
    {
        ++runs;
        m_journal->add(m_name + ":run", QThread::currentThread());
        switch (m_mode) {
        case Synchronous:
            done();
            stateInRunAfterDone = state();
            break;
        case Later:
            // With the operation as context object, the timer call is dropped if the operation is
            // destroyed first. The event is logged before done(), because done() leads to the
            // deletion.
            QTimer::singleShot(0, this, [this] {
                m_journal->add(m_name + ":done");
                done();
            });
            break;
        case Blocking:
            // Holds the whole thread, so its event loop handles nothing, not even a request to
            // stop, until the gate is released.
            m_gate->acquire();
            m_journal->add(m_name + ":unblocked");
            break;
        case Manual:
        case DoneInAbort:
            break;
        }
    }
    void abort() override
    {
        m_journal->add(m_name + ":abort");
        if (m_mode == DoneInAbort)
            done();
    }

private:
    QString m_name;
    Mode m_mode;
    std::shared_ptr<Journal> m_journal;
    QSemaphore *m_gate;
};

} // namespace

class TestAsync : public QObject
{
    Q_OBJECT

private slots:
    void doneInsideRunFinishesAfterStart();
    void misuseOnlyWarns();
    void doneAfterAbortFinishes();
    void abortThatCallsDoneEmitsBoth();
    void shutdown_data();
    void shutdown();
    void farmRunsOneAtATimeInOrder();
    void farmHonoursMaximum();
    void farmWarnsAboutUnexpectedEnd();
    void queueRunsOnItsOwnThread();
    void destroyingQueueAbortsRunningAndDropsPending();
    void destroyingQueueDoesNotWaitForeverForBlockedOp();
};

void TestAsync::doneInsideRunFinishesAfterStart()
{
    auto journal = std::make_shared<Journal>();
    TestOp op(QStringLiteral("a"), TestOp::Synchronous, journal);
    QSignalSpy finished(&op, &Async::Op::opFinished);
    op.startOp();
    // While run() is still on the stack the operation counts as Starting, even after done().
    // startOp() then returns with Running, and the finish arrives later through the event loop, so
    // a caller can still connect to opFinished after starting.
    QCOMPARE(op.stateInRunAfterDone, Async::Op::Starting);
    QCOMPARE(op.state(), Async::Op::Running);
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(1000));
    QCOMPARE(op.state(), Async::Op::Finished);
    QCOMPARE(op.stateName(), QStringLiteral("Finished"));
    QCOMPARE(finished.count(), 1);
}

void TestAsync::misuseOnlyWarns()
{
    auto journal = std::make_shared<Journal>();
    TestOp op(QStringLiteral("a"), TestOp::Manual, journal);
    QSignalSpy finished(&op, &Async::Op::opFinished);
    QSignalSpy aborted(&op, &Async::Op::opAborted);

    // An expected message has to be registered before the call that logs it; the test also fails
    // if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Async::Op::abortOp called when not running"));
    op.abortOp(); // Initial
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(":done called when not running but in \"Initial\" state$"));
    op.done();

    op.startOp();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Op::startOp called in wrong state"));
    op.startOp();
    // The second startOp() was refused without running the operation again.
    QCOMPARE(op.runs, 1);

    // Called outside run(), done() takes effect at once, without a turn of the event loop.
    op.done();
    QCOMPARE(op.state(), Async::Op::Finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Async::Op::abortOp called when not running"));
    op.abortOp();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"Finished\" state$"));
    op.done();
    // One regular done() gives one signal; the misplaced calls before and after it add none.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(aborted.count(), 0);
    QCOMPARE(Async::Op::stateName(99), QStringLiteral("Unknown"));
}

// Aborted is not final: a late done() still leads to Finished and emits opFinished, with a debug
// message instead of a warning.
void TestAsync::doneAfterAbortFinishes()
{
    auto journal = std::make_shared<Journal>();
    TestOp op(QStringLiteral("a"), TestOp::Manual, journal);
    QSignalSpy finished(&op, &Async::Op::opFinished);
    QSignalSpy aborted(&op, &Async::Op::opAborted);
    op.startOp();
    op.abortOp();
    QCOMPARE(op.state(), Async::Op::Aborted);
    QCOMPARE(aborted.count(), 1);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(": done called after \"Aborted\" state$"));
    op.done();
    QCOMPARE(op.state(), Async::Op::Finished);
    QCOMPARE(finished.count(), 1);
}

void TestAsync::abortThatCallsDoneEmitsBoth()
{
    auto journal = std::make_shared<Journal>();
    TestOp op(QStringLiteral("a"), TestOp::DoneInAbort, journal);
    QStringList order;
    connect(&op, &Async::Op::opFinished, this, [&order] { order << "finished"; });
    connect(&op, &Async::Op::opAborted, this, [&order] { order << "aborted"; });
    op.startOp();
    op.abortOp();
    // abort() runs before opAborted is emitted, so a done() inside it gets its signal out first.
    // Listeners to both signals hear of the end twice, and the state left is Aborted, not
    // Finished.
    QCOMPARE(order, (QStringList{ "finished", "aborted" }));
    QCOMPARE(op.state(), Async::Op::Aborted);
}

void TestAsync::shutdown_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("abortedSignals");
    QTest::newRow("not running") << false << 0;
    QTest::newRow("running") << true << 1;
}

void TestAsync::shutdown()
{
    QFETCH(bool, start);
    QFETCH(int, abortedSignals);
    auto journal = std::make_shared<Journal>();
    TestOp op(QStringLiteral("a"), TestOp::Manual, journal);
    QSignalSpy aborted(&op, &Async::Op::opAborted);
    if (start)
        op.startOp();
    // Shutdown is reached from either state, but only a running operation goes through abort() and
    // emits opAborted on the way.
    op.shutdownOp();
    QCOMPARE(op.state(), Async::Op::Shutdown);
    QCOMPARE(aborted.count(), abortedSignals);
    QCOMPARE(journal->snapshot().contains("a:abort"), start);
}

void TestAsync::farmRunsOneAtATimeInOrder()
{
    auto journal = std::make_shared<Journal>();
    Async::Farm farm;
    // Added before the farm runs: they wait in the pending list.
    for (const char *name : { "a", "b", "c" })
        farm.add(new TestOp(QString::fromLatin1(name), TestOp::Later, journal));
    // No maximum is set here; the farm's default is one operation at a time.
    QCOMPARE(farm.pendingCount(), 3);
    farm.startOp();
    // startOp() itself launches nothing yet: the first operation starts from the event loop.
    QCOMPARE(farm.runningCount(), 0);
    // Three operations with three events each: run, done, deleted.
    QTRY_COMPARE(journal->snapshot().size(), 9);
    // Each operation starts only after the previous one's end reached the farm.
    QCOMPARE(journal->snapshot(), (QStringList{ "a:run", "a:done", "a:deleted", "b:run", "b:done", "b:deleted",
                                                "c:run", "c:done", "c:deleted" }));
}

void TestAsync::farmHonoursMaximum()
{
    auto journal = std::make_shared<Journal>();
    Async::Farm farm;
    farm.setMaxRunning(2);
    // QPointer turns null once the farm deletes an operation, which makes the deletion visible.
    QList<QPointer<TestOp>> ops;
    for (const char *name : { "a", "b", "c" }) {
        ops << new TestOp(QString::fromLatin1(name), TestOp::Manual, journal);
        farm.add(ops.last());
    }
    farm.startOp();
    QTRY_COMPARE(farm.runningCount(), 2);
    QCOMPARE(farm.pendingCount(), 1);
    // Ending "b" frees one of the two places, so "c" starts while "a" goes on and the count
    // returns to 2.
    ops.at(1)->done();
    QTRY_COMPARE(journal->snapshot().count("c:run"), 1);
    QVERIFY(ops.at(0));
    QCOMPARE(farm.runningCount(), 2);

    // Aborting the farm aborts and deletes the running operations.
    farm.abortOp();
    // No QTRY is needed: abort and deletion are complete when abortOp() returns.
    QCOMPARE(farm.runningCount(), 0);
    QVERIFY(!ops.at(0));
    QVERIFY(journal->snapshot().contains("a:abort"));
    QVERIFY(journal->snapshot().contains("c:abort"));
}

void TestAsync::farmWarnsAboutUnexpectedEnd()
{
    auto journal = std::make_shared<Journal>();
    Async::Farm farm;
    farm.setMaxRunning(1);
    TestOp *first = new TestOp(QStringLiteral("a"), TestOp::Manual, journal);
    auto *second = new TestOp(QStringLiteral("b"), TestOp::Manual, journal);
    farm.add(first);
    farm.add(second);
    farm.startOp();
    QTRY_COMPARE(farm.runningCount(), 1);
    // With a maximum of 1, "b" can start only after the end of "a" has reached the farm.
    first->done();
    QTRY_VERIFY(journal->snapshot().contains("b:run"));
    // An end report from an operation the farm no longer counts as running (the
    // first one, reporting twice) changes nothing.
    TestOp stranger(QStringLiteral("x"), TestOp::Manual, journal);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Async::Farm::onOpFinished unexpected from"));
    // The slot is called by name, and a name or argument type that does not match makes
    // invokeMethod() return false. Within one thread the call is direct, so its effect can be
    // checked at once.
    QVERIFY(QMetaObject::invokeMethod(&farm, "onOpFinished", Q_ARG(Async::Op *, &stranger)));
    QCOMPARE(farm.runningCount(), 1);
    QCOMPARE(second->state(), Async::Op::Running);
}

void TestAsync::queueRunsOnItsOwnThread()
{
    auto journal = std::make_shared<Journal>();
    {
        Async::Queue queue;
        for (const char *name : { "a", "b", "c" })
            queue.add(new TestOp(QString::fromLatin1(name), TestOp::Synchronous, journal));
        // A null operation is ignored: the count below stays at 6, two events for each of the
        // three real ones.
        queue.add(nullptr);
        QTRY_COMPARE(journal->snapshot().count(), 6);
        QCOMPARE(journal->snapshot(),
                 (QStringList{ "a:run", "a:deleted", "b:run", "b:deleted", "c:run", "c:deleted" }));
    }
    // The thread set is read without its lock, which needs the queue to be gone; hence the inner
    // scope. One entry means all three operations shared a thread.
    QCOMPARE(journal->threads.size(), 1);
    QVERIFY(!journal->threads.contains(QThread::currentThread()));
}

void TestAsync::destroyingQueueAbortsRunningAndDropsPending()
{
    auto journal = std::make_shared<Journal>();
    QThread *worker = nullptr;
    {
        Async::Queue queue;
        auto *running = new TestOp(QStringLiteral("a"), TestOp::Manual, journal);
        queue.add(running);
        queue.add(new TestOp(QStringLiteral("b"), TestOp::Manual, journal));
        // Waiting for "a:run" makes sure the queue dies with one operation running. "b" is still
        // pending then, because a Manual operation does not end by itself.
        QTRY_COMPARE(journal->snapshot(), QStringList{ "a:run" });
        worker = *journal->threads.begin();
        QVERIFY(worker->isRunning());
    }
    // "b" is deleted without a run or an abort. The list is complete directly after the scope, so
    // the destructor waited for the worker.
    QCOMPARE(journal->snapshot(), (QStringList{ "a:run", "a:abort", "a:deleted", "b:deleted" }));
}

void TestAsync::destroyingQueueDoesNotWaitForeverForBlockedOp()
{
    auto journal = std::make_shared<Journal>();
    // Declared outside the queue's scope because the abandoned thread still waits on it after the
    // queue is gone.
    QSemaphore gate;
    QElapsedTimer clock;
    {
        Async::Queue queue;
        // Limits the destructor's wait to 200 ms; the 3000 ms checked below leave room for a slow
        // machine.
        queue.setShutdownWait(200);
        queue.add(new TestOp(QStringLiteral("a"), TestOp::Blocking, journal, &gate));
        QTRY_COMPARE(journal->snapshot(), QStringList{ "a:run" });
        QTest::ignoreMessage(QtWarningMsg, "\nAsync::Queue - not shutdown");
        clock.start();
    }
    QVERIFY(clock.elapsed() < 3000);
    // The abandoned thread ends on its own once its operation returns, and cleans up.
    gate.release();
    // Waiting for the deletion also keeps the gate and the thread's last use of it in the right
    // order: the semaphore must not go out of scope before.
    QTRY_VERIFY(journal->snapshot().contains("a:deleted"));
    QCOMPARE(journal->snapshot().first(), QStringLiteral("a:run"));
    QVERIFY(journal->snapshot().contains("a:unblocked"));
}

QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
