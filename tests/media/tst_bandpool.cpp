/*
 * Checks how BandPool divides the lines of a picture into bands and runs them on threads. The
 * first cases are plain arithmetic: band counts from a dimension or an area, and the split into
 * contiguous bands. The later ones send work through the shared instance and count lines with
 * atomics, relying on run to return after its bands are done, even when the callers keep a pool's
 * threads busy.
 */
#include "media/bandpool.h"

#include <QtConcurrent>
#include <QtTest>

#include <atomic>

using Media::BandPool;

class TestBandPool : public QObject
{
    Q_OBJECT

private slots:
    void bandCounts_data();
    void bandCounts();
    void smallAreasStayOnOneThread_data();
    void smallAreasStayOnOneThread();
    void split_data();
    void split();
    void everyBandRunsOnce();
    void saturatedGlobalPoolDoesNotDeadlock();
    void nestedDispatchFromBandWorkers();
};

void TestBandPool::bandCounts_data()
{
    QTest::addColumn<int>("dimension");
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("transferBands");
    QTest::newRow("1") << 1 << 2 << 4;
    // A limit belongs to the lower step: 720 still gives 2 bands and 721 gives 4. Transfers get
    // twice as many in each row.
    QTest::newRow("720") << 720 << 2 << 4;
    QTest::newRow("721") << 721 << 4 << 8;
    QTest::newRow("1920") << 1920 << 4 << 8;
    QTest::newRow("1921") << 1921 << 8 << 16;
    QTest::newRow("3840") << 3840 << 8 << 16;
}

void TestBandPool::bandCounts()
{
    QFETCH(int, dimension);
    QFETCH(int, bands);
    QFETCH(int, transferBands);
    QCOMPARE(BandPool::bandCount(dimension), bands);
    QCOMPARE(BandPool::transferBandCount(dimension), transferBands);
}

void TestBandPool::smallAreasStayOnOneThread_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bands");
    QTest::newRow("64 x 16: one band") << 64 << 16 << 1;
    QTest::newRow("720 x 576: one band") << 720 << 576 << 1;
    // The area lowers the count: 1280 x 720 is 921600 pixels, so three bands have 307200 each.
    QTest::newRow("1280 x 720: three of eight") << 1280 << 720 << 3;
    QTest::newRow("1920 x 1080: all eight") << 1920 << 1080 << 8;
    QTest::newRow("3840 x 2160: all sixteen") << 3840 << 2160 << 16;
    QTest::newRow("3840 x 64: one band") << 3840 << 64 << 1;
}

void TestBandPool::smallAreasStayOnOneThread()
{
    // Waking a worker costs more than a band of a few thousand pixels.
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bands);
    QCOMPARE(BandPool::areaBandCount(width, height), bands);
    QCOMPARE(BandPool::worthThreads(qint64(width) * height), bands > 1);
    // An area of zero still means one band, not none.
    QCOMPARE(BandPool::limitBands(8, 0), 1);
}

void TestBandPool::split_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QVector<int>>("counts");
    QTest::newRow("720 lines") << 720 << QVector<int>{360, 360};
    // What does not divide evenly goes to the last band: 721 / 4 is 180, remainder 1, so it has
    // 181.
    QTest::newRow("721 lines") << 721 << QVector<int>{180, 180, 180, 181};
    QTest::newRow("1081 lines") << 1081 << QVector<int>{270, 270, 270, 271};
    QTest::newRow("2160 lines") << 2160 << QVector<int>(8, 270);
    QTest::newRow("1 line") << 1 << QVector<int>{0, 1};
}

void TestBandPool::split()
{
    QFETCH(int, lines);
    QFETCH(QVector<int>, counts);
    const QVector<BandPool::Band> bands = BandPool::split(lines, BandPool::bandCount(lines));
    QCOMPARE(bands.size(), counts.size());
    // Holds the line where the next band must start, so a gap and an overlap both fail.
    int next = 0;
    for (int i = 0; i < bands.size(); ++i) {
        QCOMPARE(bands[i].first, next);
        QCOMPARE(bands[i].count, counts[i]);
        next += bands[i].count;
    }
    QCOMPARE(next, lines);
}

void TestBandPool::everyBandRunsOnce()
{
    for (int threads : {1, 4}) {
        BandPool::instance().setMaxThreads(threads);
        // Atomics cannot be copied or moved, so the vector is made at its full size. A line run
        // twice shows as 2, a missed one as 0.
        std::vector<std::atomic<int>> hits(2160);
        BandPool::instance().run(2160, 16, [&](int first, int count) {
            for (int i = first; i < first + count; ++i)
                hits[i].fetch_add(1);
        });
        for (size_t i = 0; i < hits.size(); ++i)
            QCOMPARE(hits[i].load(), 1);
    }
    // The instance is shared, so the thread limit is raised again for the cases that follow.
    BandPool::instance().setMaxThreads(QThread::idealThreadCount());
}

void TestBandPool::saturatedGlobalPoolDoesNotDeadlock()
{
    // Every thread of the global pool dispatches bands at once and waits for
    // them: the bands must not need a global-pool thread to make progress.
    QThreadPool *global = QThreadPool::globalInstance();
    const int workers = global->maxThreadCount();
    std::atomic<int> lines{0};
    QSemaphore allStarted, finished;
    for (int w = 0; w < workers; ++w) {
        QtConcurrent::run(global, [&] {
            allStarted.release();
            allStarted.acquire(workers); // hold every global thread until all are busy
            // The permits go back together, so that another waiting task can take all of them in
            // turn; without this just one task would get past the line above.
            allStarted.release(workers);
            BandPool::instance().run(1080, 8, [&](int, int count) { lines.fetch_add(count); });
            finished.release();
        });
    }
    // The time limit turns a deadlock into a failure after 20 seconds.
    QVERIFY(finished.tryAcquire(workers, 20000));
    QCOMPARE(lines.load(), 1080 * workers);
}

void TestBandPool::nestedDispatchFromBandWorkers()
{
    // A band that itself dispatches bands (a conversion inside a conversion)
    // finishes even when every worker of the band pool is busy the same way.
    std::atomic<int> inner{0};
    BandPool::instance().run(64, 16, [&](int, int) {
        BandPool::instance().run(64, 16, [&](int, int count) { inner.fetch_add(count); });
    });
    // Each of the 16 outer bands dispatches 64 lines of its own, 1024 in all.
    QCOMPARE(inner.load(), 16 * 64);
}

QTEST_GUILESS_MAIN(TestBandPool)
#include "tst_bandpool.moc"
