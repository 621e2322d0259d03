/*
 * Checks how the layers of the block cache work together, and the device that reads through them,
 * against a source held in memory. A read enters the stack at the top, and a block missing there
 * is asked of the layers below until the source supplies it and counts the request. Comparing the
 * bytes with the file shows that blocks were joined correctly, while the counts show which of them
 * had to be fetched. Prefetching runs on other threads, so its results are polled for instead of
 * being expected at once.
 */
#include "player/cache.h"
#include "player/cacheiodevice.h"
#include "player/cachememlayer.h"
#include "player/cacheprefetchlayer.h"

#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// The bottom of a test stack: files held in memory, every block read counted.
class SourceLayer : public Cache::Layer
{
public:
    explicit SourceLayer(quint32 blockSize) : Layer(blockSize) {}

    qint64 fileSize(const QUuid &fileId) override
    {
        QMutexLocker lock(&m_lock);
        return files.contains(fileId) ? files.value(fileId).size() : -1;
    }
    // The read is counted before the gate, so a test can see that a fetch has begun while it is
    // still held up. The lock is let go in between; keeping it would block readsOf() for as long
    // as the gate is shut. A block listed as failing, or of a file not held, gives a null array.
    QByteArray getBlock(const Cache::BlockId &id) override
    {
        {
            QMutexLocker lock(&m_lock);
            reads[id.index] += 1;
        }
        if (gate)
            gate->acquire();
        QMutexLocker lock(&m_lock);
        if (failing.contains(id.index) || !files.contains(id.fileId))
            return QByteArray();
        const QByteArray &file = files[id.fileId];
        return file.mid(int(blockOffset(id.index)), int(blockSize()));
    }
    void putBlock(const Cache::BlockId &, const QByteArray &) override {}

    // Takes the lock for tests that add files while prefetch threads may be reading; the others
    // fill the map directly.
    void addFile(const QUuid &id, const QByteArray &bytes)
    {
        QMutexLocker lock(&m_lock);
        files.insert(id, bytes);
    }
    int readsOf(int index)
    {
        QMutexLocker lock(&m_lock);
        return reads.value(index);
    }
    int totalReads()
    {
        QMutexLocker lock(&m_lock);
        int n = 0;
        for (int v : qAsConst(reads))
            n += v;
        return n;
    }

    QMap<QUuid, QByteArray> files;
    QSet<int> failing;
    // When set, each block read takes one permit and waits until there is one.
    QSemaphore *gate = nullptr;

private:
    QMutex m_lock;
    // Keyed by block index alone, so equal indexes of two files share a counter.
    QMap<int, int> reads;
};

// i * 7 repeats every 256 bytes, which would make all blocks of 1024 bytes alike. The slowly
// growing i / 251 tells them apart: block 0 starts with 0 and block 1 with 4.
QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

const QUuid fileA(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid fileB(QStringLiteral("{66666666-7777-8888-9999-aaaaaaaaaaaa}"));

} // namespace

class TestCacheLayer : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void missingMiddleBlockFailsWholeRead();
    void unknownFile();
    void concurrentReadersFetchOnce();
    void lruEviction();
    void addExistingBlock();
    void zeroBlockLayerKeepsOne();
    void memRemoveFile();
    void wrongLengthBlockIsDropped();
    void prefetchLoadsAhead();
    void prefetchStopsAtEnd();
    void idlePrefetchersRetired();
    void deviceReads();
    void deviceFailedReadIsError();
    void deviceOnlyReadOnly();
};

void TestCacheLayer::read_data()
{
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected"); // -1: empty, non-null
    QTest::addColumn<int>("blocksRead");

    QTest::newRow("zero bytes inside") << 100 << qint64(10) << qint64(0) << qint64(-1) << 0;
    QTest::newRow("at end") << 100 << qint64(100) << qint64(5) << qint64(-1) << 0;
    QTest::newRow("past end") << 100 << qint64(500) << qint64(5) << qint64(-1) << 0;
    // Bytes 90 to 99 are all that is left, and they lie in block 5 (80 to 95) and block 6 (96 to
    // 99).
    QTest::newRow("runs past end") << 100 << qint64(90) << qint64(50) << qint64(10) << 2;
    QTest::newRow("inside one block") << 100 << qint64(3) << qint64(10) << qint64(10) << 1;
    // Byte 31 is the last one wanted, so blocks 0 and 1 are enough; counting from the end offset
    // of 32 would fetch block 2 for nothing.
    QTest::newRow("ends on a block boundary") << 100 << qint64(0) << qint64(32) << qint64(32) << 2;
    QTest::newRow("three blocks") << 100 << qint64(10) << qint64(30) << qint64(30) << 3;
    // 96 is exactly six blocks, so the file ends with block 5 and there is no empty block 6 to ask
    // for.
    QTest::newRow("last bytes of a multiple") << 96 << qint64(90) << qint64(6) << qint64(6) << 1;
}

void TestCacheLayer::read()
{
    QFETCH(int, fileSize);
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);
    QFETCH(int, blocksRead);

    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    const QByteArray file = pattern(fileSize);
    source->files.insert(fileA, file);
    stack.addLayer(source);
    stack.addLayer(new Cache::MemLayer(16, 100));

    const QByteArray got = stack.read(Cache::Range{ fileA, offset, length });
    // A null array means that the read failed, while a read with nothing to return gives an empty
    // array that is not null.
    QVERIFY(!got.isNull());
    if (expected < 0)
        QVERIFY(got.isEmpty());
    else
        QCOMPARE(got, file.mid(int(offset), int(expected)));
    QCOMPARE(source->totalReads(), blocksRead);
    // A second read is served by the memory layer.
    QCOMPARE(stack.read(Cache::Range{ fileA, offset, length }), got);
    QCOMPARE(source->totalReads(), blocksRead);
}

void TestCacheLayer::missingMiddleBlockFailsWholeRead()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(100));
    source->failing.insert(1);
    stack.addLayer(source);
    stack.addLayer(new Cache::MemLayer(16, 100));
    // Bytes 10 to 49 touch blocks 0 to 3, and block 1 fails. The whole read comes back null
    // instead of returning the part before the gap.
    QVERIFY(stack.read(Cache::Range{ fileA, 10, 40 }).isNull());
    // Nothing was kept for the failed block: the next read asks again.
    source->failing.clear();
    QCOMPARE(stack.read(Cache::Range{ fileA, 10, 40 }), pattern(100).mid(10, 40));
    QCOMPARE(source->readsOf(1), 2);
}

void TestCacheLayer::unknownFile()
{
    Cache::Cache stack;
    stack.addLayer(new SourceLayer(16));
    stack.addLayer(new Cache::MemLayer(16, 10));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("file is unknown to cache"));
    QVERIFY(stack.read(Cache::Range{ fileB, 0, 10 }).isNull());
    QCOMPARE(stack.fileSize(fileB), qint64(-1));
}

void TestCacheLayer::concurrentReadersFetchOnce()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(1024);
    QSemaphore gate;
    // The semaphore starts with no permits, so the first fetch stays in the source until the
    // release below.
    source->gate = &gate;
    const QByteArray file = pattern(8 * 1024);
    source->files.insert(fileA, file);
    stack.addLayer(source);
    stack.addLayer(new Cache::MemLayer(1024, 100));

    QByteArray results[6];
    QList<QThread *> readers;
    for (int i = 0; i < 6; ++i) {
        readers.append(QThread::create([&stack, &results, i] { results[i] = stack.read(Cache::Range{ fileA, 0, 8 * 1024 }); }));
        readers.last()->start();
    }
    // Every reader is now queued behind the first fetch of block 0.
    QTRY_COMPARE(source->readsOf(0), 1);
    // Far more permits than the eight fetches expected, so needless extra reads would show up as
    // wrong counts and not as a hang.
    gate.release(1000);
    for (QThread *t : readers) {
        QVERIFY(t->wait(20000));
        delete t;
    }
    for (const QByteArray &r : results)
        QCOMPARE(r, file);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(source->readsOf(i), 1);
}

void TestCacheLayer::lruEviction()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(64));
    stack.addLayer(source);
    auto *mem = new Cache::MemLayer(16, 2);
    stack.addLayer(mem);
    // One byte is enough to bring in the whole block. A QVERIFY failing in here leaves only the
    // lambda, not the test.
    auto readBlock = [&](int i) { QVERIFY(!stack.read(Cache::Range{ fileA, i * 16, 1 }).isNull()); };

    readBlock(0); // A
    readBlock(1); // B
    readBlock(2); // C evicts A
    QCOMPARE(mem->blockCount(), 2);
    QCOMPARE(mem->ageOf({ fileA, 0 }), qint64(-1));
    readBlock(1); // B is now the most recent
    readBlock(0); // A again evicts C, not B
    QVERIFY(mem->ageOf({ fileA, 1 }) >= 0);
    QCOMPARE(mem->ageOf({ fileA, 2 }), qint64(-1));
    // Block 0 was evicted and fetched again. Block 1 was fetched once, because using it again made
    // block 2 the older of the two.
    QCOMPARE(source->readsOf(0), 2);
    QCOMPARE(source->readsOf(1), 1);
}

void TestCacheLayer::addExistingBlock()
{
    Cache::MemLayer mem(16, 10);
    QVERIFY(mem.addExistingBlock(41, { fileA, 3 }));
    QCOMPARE(mem.nextAge(), qint64(42));
    // An age names one block and a block has one age, so either clash is refused. A refused call
    // changes nothing: trying age 50 does not push the next age to 51.
    QVERIFY(!mem.addExistingBlock(41, { fileA, 4 })); // age taken
    QVERIFY(!mem.addExistingBlock(50, { fileA, 3 })); // block taken
    QCOMPARE(mem.listedCount(), 1);
    QCOMPARE(mem.nextAge(), qint64(42));
}

void TestCacheLayer::zeroBlockLayerKeepsOne()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(64));
    stack.addLayer(source);
    // A limit of 0 is treated as 1. The four blocks still pass through the layer, each pushing out
    // the one before it.
    auto *mem = new Cache::MemLayer(16, 0);
    stack.addLayer(mem);
    QCOMPARE(stack.read(Cache::Range{ fileA, 0, 64 }), pattern(64));
    QCOMPARE(mem->blockCount(), 1);
}

void TestCacheLayer::memRemoveFile()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(32));
    source->files.insert(fileB, pattern(32));
    stack.addLayer(source);
    auto *mem = new Cache::MemLayer(16, 10);
    stack.addLayer(mem);
    stack.read(Cache::Range{ fileA, 0, 32 });
    stack.read(Cache::Range{ fileB, 0, 32 });
    const qint64 ageB0 = mem->ageOf({ fileB, 0 });
    stack.removeFile(fileA);
    QCOMPARE(mem->blockCount(), 2);
    QCOMPARE(mem->ageOf({ fileA, 0 }), qint64(-1));
    // Removing one file leaves the other file's place in the eviction order as it was.
    QCOMPARE(mem->ageOf({ fileB, 0 }), ageB0);
}

void TestCacheLayer::wrongLengthBlockIsDropped()
{
    // The file grew after its blocks were cached: the old last block is too
    // short now and must be read again, not served.
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(40));
    stack.addLayer(source);
    auto *mem = new Cache::MemLayer(16, 10);
    stack.addLayer(mem);
    // Caches block 2 with 8 bytes, as the file ends at 40. After it grows to 48 the same block
    // should have 16, and that mismatch is what gets the old copy dropped.
    QCOMPARE(stack.read(Cache::Range{ fileA, 32, 8 }), pattern(40).mid(32, 8));
    source->files.insert(fileA, pattern(48));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropping block"));
    QCOMPARE(stack.read(Cache::Range{ fileA, 32, 16 }), pattern(48).mid(32, 16));
    QCOMPARE(source->readsOf(2), 2);
}

void TestCacheLayer::prefetchLoadsAhead()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(16 * 40));
    stack.addLayer(source);
    auto *mem = new Cache::MemLayer(16, 100);
    stack.addLayer(mem);
    stack.addLayer(new Cache::PrefetchLayer(16, 2));
    QCOMPARE(stack.read(Cache::Range{ fileA, 16 * 10, 4 }), pattern(16 * 40).mid(160, 4));
    // Block 10 is read with two blocks of look-ahead, so 11 and 12 follow on another thread.
    // Waiting for 12 covers 11 as well if they are loaded in order; 13 is beyond the reach.
    QTRY_VERIFY(mem->ageOf({ fileA, 12 }) >= 0);
    QVERIFY(mem->ageOf({ fileA, 11 }) >= 0);
    QCOMPARE(mem->ageOf({ fileA, 13 }), qint64(-1));
    QCOMPARE(source->readsOf(10), 1);
    QCOMPARE(source->readsOf(11), 1);
}

void TestCacheLayer::prefetchStopsAtEnd()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(16 * 3));
    stack.addLayer(source);
    stack.addLayer(new Cache::MemLayer(16, 100));
    auto *prefetch = new Cache::PrefetchLayer(16, 5);
    stack.addLayer(prefetch);
    // Bytes 40 to 47 lie in block 2, the last of the file, so the look-ahead of five has nothing
    // to load and the source is read once.
    QVERIFY(!stack.read(Cache::Range{ fileA, 40, 8 }).isNull());
    QTRY_COMPARE(source->totalReads(), 1);
    // Nothing past the end was asked for.
    QCOMPARE(source->readsOf(3), 0);
}

void TestCacheLayer::idlePrefetchersRetired()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    stack.addLayer(source);
    // Room for 1000 blocks, while 50 rounds of two blocks need at most 100, so none is evicted
    // before it is checked.
    auto *mem = new Cache::MemLayer(16, 1000);
    stack.addLayer(mem);
    auto *prefetch = new Cache::PrefetchLayer(16, 1);
    stack.addLayer(prefetch);
    // Each first read of a file retires the prefetchers that wait idle; once
    // all others are idle at such a read, only the new file's is left.
    bool one = false;
    for (int i = 0; i < 50 && !one; ++i) {
        const QUuid file = QUuid::createUuid();
        source->addFile(file, pattern(32));
        QVERIFY(!stack.read(Cache::Range{ file, 0, 4 }).isNull());
        // The first round is left out, as a count of one would prove nothing when only one file
        // has been read.
        one = i > 0 && prefetch->prefetcherCount() == 1;
        // Lets this round's prefetcher load its block before the next file is opened. It may still
        // be a moment away from idle then, which is why the loop allows many rounds.
        QTRY_VERIFY(mem->ageOf({ file, 1 }) >= 0);
    }
    QVERIFY(one);
}

void TestCacheLayer::deviceReads()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(50));
    stack.addLayer(source);
    stack.addLayer(new Cache::MemLayer(16, 10));
    Cache::IODevice device(&stack, fileA, QStringLiteral("http://127.0.0.1/proxy/x"));
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(!device.isSequential());
    QCOMPARE(device.size(), qint64(50));
    // Asking for more than the file holds gives the 50 bytes there are, and a read at the end
    // gives none.
    QCOMPARE(device.read(100), pattern(50));
    QCOMPARE(device.read(10), QByteArray());
    QVERIFY(device.seek(20));
    QCOMPARE(device.read(5), pattern(50).mid(20, 5));
    // Carries on at 25, where the read of five bytes from 20 left the position.
    QCOMPARE(device.read(3), pattern(50).mid(25, 3));
}

void TestCacheLayer::deviceFailedReadIsError()
{
    Cache::Cache stack;
    auto *source = new SourceLayer(16);
    source->files.insert(fileA, pattern(50));
    source->failing.insert(0);
    stack.addLayer(source);
    stack.addLayer(new Cache::MemLayer(16, 10));
    Cache::IODevice device(&stack, fileA, QStringLiteral("http://127.0.0.1/proxy/x"));
    QVERIFY(device.open(QIODevice::ReadOnly));
    char buffer[10];
    // The result has to be -1, since 0 would look like the end of the file to the caller.
    QCOMPARE(device.read(buffer, 10), qint64(-1));
    QVERIFY(!device.errorString().isEmpty());
}

void TestCacheLayer::deviceOnlyReadOnly()
{
    Cache::Cache stack;
    stack.addLayer(new SourceLayer(16));
    Cache::IODevice device(&stack, fileA, QStringLiteral("http://127.0.0.1/proxy/x"));
    QTest::ignoreMessage(QtWarningMsg, "Cache::IODevice: can only open readonly");
    // Text mode makes QIODevice drop carriage returns, which would alter the bytes of a media
    // file, so it is refused even together with ReadOnly.
    QVERIFY(!device.open(QIODevice::ReadOnly | QIODevice::Text));
}

// A QCoreApplication is enough here, as no test needs a window system.
QTEST_GUILESS_MAIN(TestCacheLayer)
#include "tst_cachelayer.moc"
