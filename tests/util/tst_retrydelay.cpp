#include "util/retrydelay.h"
#include "util/stoprequest.h"

#include <QThread>

#include <atomic>

#include <QtTest>

class TestRetryDelay : public QObject
{
    Q_OBJECT

private slots:
    void factors_data();
    void factors();
    void zeroCountsAsFirstRetry();
    void backOffGoesThroughInstalledSleeper();
    void stopEndsTheRealPauseAtOnce_data();
    void stopEndsTheRealPauseAtOnce();
    void noPauseOnceTheRunEnds();
};

void TestRetryDelay::factors_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<quint32>>("expected"); // for n = 1, 2, 3, ...

    QTest::newRow("constant") << int(Util::RetryConstant) << QList<quint32>{ 1, 1, 1, 1 };
    QTest::newRow("linear") << int(Util::RetryLinear) << QList<quint32>{ 1, 2, 3, 4 };
    QTest::newRow("doubling") << int(Util::RetryDoubling) << QList<quint32>{ 1, 2, 4, 8, 16 };
    QTest::newRow("unknown mode") << 7 << QList<quint32>{ 1, 1, 1 };
}

void TestRetryDelay::factors()
{
    QFETCH(int, mode);
    QFETCH(QList<quint32>, expected);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(Util::retryDelay(quint32(i + 1), Util::RetryMode(mode)), expected.at(i));
}

void TestRetryDelay::zeroCountsAsFirstRetry()
{
    QTest::ignoreMessage(QtWarningMsg, "Unexpected value for retry.  Should be at least 1");
    QCOMPARE(Util::retryDelay(0, Util::RetryLinear), 1u);
    // The shift wraps at 32 instead of overflowing into undefined behaviour.
    QCOMPARE(Util::retryDelay(32, Util::RetryDoubling), 0x80000000u);
    QCOMPARE(Util::retryDelay(33, Util::RetryDoubling), 1u);
}

void TestRetryDelay::backOffGoesThroughInstalledSleeper()
{
    QList<quint64> slept;
    const Util::RetrySleeper previous = Util::setRetrySleeper([&slept](quint64 s) { slept << s; });
    QElapsedTimer clock;
    clock.start();
    for (quint32 n = 1; n <= 5; ++n)
        Util::sleepBeforeRetry(n);
    Util::setRetrySleeper(previous);

    QCOMPARE(slept, (QList<quint64>{ 5, 10, 20, 40, 80 }));
    QVERIFY(clock.elapsed() < 1000);
}

void TestRetryDelay::stopEndsTheRealPauseAtOnce_data()
{
    QTest::addColumn<bool>("wholeRun");
    QTest::newRow("the thread is asked to stop") << false;
    QTest::newRow("the run ends") << true;
}

// The last pause of the back-off is 80 s: a worker in it must not keep a cancel
// or the end of the program waiting.
void TestRetryDelay::stopEndsTheRealPauseAtOnce()
{
    QFETCH(bool, wholeRun);
    std::atomic<int> result{ -1 };
    QScopedPointer<QThread> worker(QThread::create([&result] { result = Util::sleepBeforeRetry(5) ? 1 : 0; }));
    worker->start();
    QElapsedTimer clock;
    clock.start();
    if (wholeRun)
        Util::setRunEnding(true);
    else
        worker->requestInterruption();
    const bool ended = worker->wait(5000);
    Util::setRunEnding(false);
    QVERIFY(ended);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(result.load(), 0);
}

void TestRetryDelay::noPauseOnceTheRunEnds()
{
    QList<quint64> slept;
    const Util::RetrySleeper previous = Util::setRetrySleeper([&slept](quint64 s) { slept << s; });
    QVERIFY(!Util::stopRequested());
    Util::setRunEnding(true);
    const bool goOn = Util::sleepBeforeRetry(1);
    const bool stopped = Util::stopRequested();
    Util::setRunEnding(false);
    Util::setRetrySleeper(previous);
    QVERIFY(!goOn);
    QVERIFY(stopped);
    QVERIFY(slept.isEmpty());
    QVERIFY(!Util::stopRequested());
}

QTEST_GUILESS_MAIN(TestRetryDelay)
#include "tst_retrydelay.moc"
