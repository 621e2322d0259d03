/*
 * Drives Timer and ProfileBlock with a hand-moved clock, so durations are exact and no test has to
 * sleep. Each test opens a MessageLog, creates the object in an inner scope, advances the clock
 * and compares the messages after the scope has closed, because the closing reports are written on
 * destruction. The clock is installed before the first test and withdrawn after the last.
 */
#include <QtTest>

#include "support/messagelog.h"
#include "util/profileblock.h"
#include "util/timer.h"

using TestSupport::MessageLog;

namespace {

// Nanoseconds. It is not reset between tests, so only differences between readings count.
qint64 g_now = 0;
qint64 fakeClock()
{
    return g_now;
}
void advanceMs(qint64 ms)
{
    g_now += ms * 1000000;
}

} // namespace

class TestTimer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setClock(&fakeClock); }
    void cleanupTestCase() { Timer::setClock(nullptr); }
    void threshold_data();
    void threshold();
    void plainTimerReports();
    void silentAndDisabled();
    void profileReport_data();
    void profileReport();
    void profileIntervalsAlwaysReport();
    void profileBeginAndThread();
};

void TestTimer::threshold_data()
{
    QTest::addColumn<int>("took");
    QTest::addColumn<QStringList>("messages");

    // The limit is exclusive: 50 ms against a limit of 50 prints the opening line alone, while 51
    // ms adds the closing one.
    QTest::newRow("at the threshold") << 50 << QStringList{"\n >> TIMER: decode\n"};
    QTest::newRow("over the threshold")
        << 51 << QStringList{"\n >> TIMER: decode\n", "TIMER: decode took 51 ms or 51000000 ns\n"};
}

void TestTimer::threshold()
{
    QFETCH(int, took);
    QFETCH(QStringList, messages);
    MessageLog capture;
    {
        Timer timer(QStringLiteral("decode"), 50);
        advanceMs(took);
    }
    QCOMPARE(capture.texts(QtDebugMsg), messages);
}

void TestTimer::plainTimerReports()
{
    MessageLog capture;
    {
        Timer timer(QStringLiteral("load"));
        advanceMs(3);
        // lap() counts from the previous lap, giving 3 and then 4, while elapsedMs() keeps the
        // total of 7.
        QCOMPARE(timer.lap(), 3);
        advanceMs(4);
        QCOMPARE(timer.lap(), 4);
        QCOMPARE(timer.elapsedMs(), 7);
        // Intervals print the total so far and reset nothing, so both lines and the final log()
        // show 7 ms.
        timer.interval(QStringLiteral("half"));
        timer.interval();
        timer.log();
        timer.start(); // a timer that has reported stays silent
        advanceMs(1);
    }
    // The last line comes from start(), which announces the timer again; no closing line follows
    // when the scope ends.
    QCOMPARE(capture.texts(QtDebugMsg),
             (QStringList{"\n >> TIMER: load\n", "INTERVAL: load (half) - 7 ms or 7000000 ns\n",
                          "INTERVAL: load - 7 ms or 7000000 ns\n", "\n << TIMER: load took 7 ms or 7000000 ns\n",
                          "\n >> TIMER: load\n"}));
}

void TestTimer::silentAndDisabled()
{
    MessageLog capture;
    {
        // A timer without a name prints nothing but keeps measuring, whereas a disabled one
        // answers -1.
        Timer unnamed;
        advanceMs(5);
        QCOMPARE(unnamed.lap(), 5); // still measures
        QCOMPARE(unnamed.elapsedMs(), 5);
        Timer disabled(QStringLiteral("off"), false);
        advanceMs(5);
        QCOMPARE(disabled.lap(), -1);
        QCOMPARE(disabled.elapsedMs(), -1);
        disabled.interval();
        // The final false disables the block, so addStep() records nothing and report() returns
        // false.
        ProfileBlock block(QStringLiteral("off"), 1, ProfileBlock::AnnounceBegin, false);
        block.addStep(QStringLiteral("x"), -1);
        QVERIFY(block.steps().isEmpty());
        QVERIFY(!block.report(nullptr));
    }
    QVERIFY(capture.texts().isEmpty());
}

void TestTimer::profileReport_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QVector<int>>("durations"); // initialize, decode, retrieve
    QTest::addColumn<QString>("warning");        // empty: none

    // The total of 15 ms exceeds the budget of 10. The 0 ms step is left out, but the separator
    // before it stays.
    QTest::newRow("worked example") << 0 << QVector<int>{1, 14, 0}
                                    << "getFrame took 15 ms: {initialize 1 ms, decode 14 ms, }";
    // decode takes 14 ms against its own limit of 10, so it gets a star, its limit and the
    // following one get a plus, and the total gets an exclamation mark.
    QTest::newRow("detailed") << int(ProfileBlock::Detailed) << QVector<int>{1, 14, 2}
                              << "getFrame took 17 ms (max=10)!: {initialize 1 ms, (t=5)decode 14* ms, (t=10+)"
                                 "retrieve 2 ms (t=10+)}";
    // 4, 5 and 3 ms each stay within their step's limit, so no marks appear; the report is due to
    // the total of 12 ms exceeding 10.
    QTest::newRow("only the total over") << int(ProfileBlock::Detailed) << QVector<int>{4, 5, 3}
                                         << "getFrame took 12 ms (max=10): {initialize 4 ms, (t=5)decode 5 ms, "
                                            "(t=10)retrieve 3 ms (t=10)}";
    // 6 ms is within the budget of 10, so nothing is logged.
    QTest::newRow("within budget") << 0 << QVector<int>{1, 2, 3} << "";
}

void TestTimer::profileReport()
{
    QFETCH(int, options);
    QFETCH(QVector<int>, durations);
    QFETCH(QString, warning);
    MessageLog capture;
    {
        ProfileBlock block(QStringLiteral("getFrame"), 10, options);
        advanceMs(durations[0]);
        // A step is added after its work: it takes the time since the previous step, or since the
        // block began.
        block.addStep(QStringLiteral("initialize"), 5);
        advanceMs(durations[1]);
        block.addStep(QStringLiteral("decode"), 10);
        advanceMs(durations[2]);
        block.addStep(QStringLiteral("retrieve"), 10);
    }
    QCOMPARE(capture.texts(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
    QVERIFY(capture.texts(QtDebugMsg).isEmpty()); // the timer part stays silent
}

void TestTimer::profileIntervalsAlwaysReport()
{
    MessageLog capture;
    {
        ProfileBlock block(QStringLiteral("b"), 1000);
        advanceMs(1);
        block.interval();
        advanceMs(2);
        block.interval(QStringLiteral("named"));
        // 3 ms is far below the budget of 1000, yet calling interval() makes the block count as
        // over budget and so report. An unnamed interval is called step# and its number.
        QVERIFY(block.overBudget());
    }
    QCOMPARE(capture.texts(QtWarningMsg), QStringList{"b took 3 ms: {step#1 1 ms, named 2 ms }"});
}

void TestTimer::profileBeginAndThread()
{
    MessageLog capture;
    {
        // With a budget of 0, a single millisecond is enough for a report; without steps the
        // braces are left out.
        ProfileBlock block(QStringLiteral("t"), 0, ProfileBlock::AnnounceBegin | ProfileBlock::ShowThread);
        advanceMs(1);
    }
    // The block runs on this thread, so its prefix must carry the same id, printed in decimal.
    const QString thread =
        QStringLiteral("[ QThread( id=%1 ) ]: ").arg(QString::number(quintptr(QThread::currentThreadId())));
    QCOMPARE(capture.texts(QtDebugMsg), QStringList{thread + "t begins"});
    QCOMPARE(capture.texts(QtWarningMsg), QStringList{thread + "t took 1 ms"});
}

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
