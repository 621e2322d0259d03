/*
 * Checks the disk layer of the block cache by reading files through a two-layer stack and then
 * looking at the folder it leaves behind. A counting source sits at the bottom and the disk layer
 * above it, so a block that the folder can supply leaves the source's count unchanged. A restart
 * is played by ending one stack and building another on the same temporary folder, which makes the
 * new layer take stock of what the old one left. Tests that need odd folder contents therefore
 * write them before the stack is built.
 */
#include "player/cache.h"
#include "player/cachefilelayer.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A bottom layer holding one file, counting the blocks it gives out.
class FileSource : public Cache::Layer
{
public:
    FileSource(quint32 blockSize, const QUuid &id, const QByteArray &file) : Layer(blockSize), id(id), file(file) {}
    qint64 fileSize(const QUuid &fileId) override { return fileId == id ? file.size() : -1; }
    // The last block comes out short because mid() stops at the end of the file: with 100 bytes
    // and blocks of 32, block 3 starts at 96 and has 4 bytes.
    QByteArray getBlock(const Cache::BlockId &block) override
    {
        QMutexLocker lock(&mutex);
        ++reads;
        return file.mid(int(blockOffset(block.index)), int(blockSize()));
    }
    void putBlock(const Cache::BlockId &, const QByteArray &) override {}

    QUuid id;
    QByteArray file;
    QMutex mutex;
    int reads = 0;
};

// The odd step of 13 gives 256 different values before the pattern repeats, so neighbouring
// 32-byte blocks differ and a mixed-up block shows in the comparison.
QByteArray bytes(int size, char seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 13);
    return b;
}

const QUuid fileId(QStringLiteral("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"));

// A QVERIFY that fails here leaves only this helper; the calling test runs on with the failure
// recorded. The QFile closes on return, which flushes it, so a scan started afterwards sees the
// full length.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct Stack
{
    // Layers are added from the bottom up. The plain pointers are kept so that tests can look at
    // the counters; Stack deletes neither layer itself.
    Stack(const QString &dir, quint32 blockSize, quint32 max, const QByteArray &file)
    {
        source = new FileSource(blockSize, fileId, file);
        cache.addLayer(source);
        layer = new Cache::FileLayer(QDir(dir), blockSize, max);
        cache.addLayer(layer);
    }
    Cache::Cache cache;
    FileSource *source;
    Cache::FileLayer *layer;
};

} // namespace

class TestCacheFileLayer : public QObject
{
    Q_OBJECT

private slots:
    void blockFileName();
    void parseBlockFileName_data();
    void parseBlockFileName();
    void survivesRestart();
    void scanRemovesBadFiles();
    void shortenedFileReadAgain();
    void evictionDeletesFiles();
    void stampRoundTrip();
    void missingFolderIsMade();
};

void TestCacheFileLayer::blockFileName()
{
    // The numbers appear in hex at fixed widths: 42 is 2a in 8 digits, 3 MiB is 300000 in 16
    // digits and 512 KiB is 80000 in 8 digits.
    const QString name = Cache::FileLayer::blockFileName(42, fileId, 3 * 1024 * 1024, 512 * 1024);
    QCOMPARE(name, QStringLiteral("kelmcache-0000002a-{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}-0000000000300000-00080000"));
    Cache::FileLayer::BlockFileName fields;
    QVERIFY(Cache::FileLayer::parseBlockFileName(name, &fields));
    QCOMPARE(fields.age, qint64(42));
    QCOMPARE(fields.fileId, fileId);
    QCOMPARE(fields.offset, qint64(3 * 1024 * 1024));
    QCOMPARE(fields.size, qint64(512 * 1024));
}

void TestCacheFileLayer::parseBlockFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    const QString good = "kelmcache-0000002a-{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}-0000000000300000-00080000";
    QTest::newRow("good") << good << true;
    QTest::newRow("upper case hex") << QString(good).replace("2a", "2A").replace("0a1b", "0A1B") << true;
    QTest::newRow("short age") << QString(good).replace("0000002a", "000002a") << false;
    // The braces are swapped for other characters rather than removed, so the name keeps its
    // length and a length check alone would not turn it down.
    QTest::newRow("no braces") << QString(good).replace("{", "x").replace("}", "y") << false;
    QTest::newRow("non-hex") << QString(good).replace("00080000", "0008000g") << false;
    QTest::newRow("trailing") << good + "x" << false;
    QTest::newRow("other prefix") << QString(good).replace("kelmcache", "kelmcachf") << false;
    // With the top bit set, the 16 digits would turn negative in the signed 64-bit offset.
    QTest::newRow("offset sign bit") << QString(good).replace("0000000000300000", "8000000000000000") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestCacheFileLayer::parseBlockFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    Cache::FileLayer::BlockFileName fields;
    QCOMPARE(Cache::FileLayer::parseBlockFileName(name, &fields), valid);
}

void TestCacheFileLayer::survivesRestart()
{
    QTemporaryDir dir;
    const QByteArray file = bytes(100, 1);
    {
        // The inner scope ends the first stack before the second one opens the same folder. 100
        // bytes in blocks of 32 make four files of 32, 32, 32 and 4 bytes, which use up ages 0 to
        // 3.
        Stack s(dir.path(), 32, 10, file);
        QCOMPARE(s.cache.read(Cache::Range{ fileId, 0, 100 }), file);
        QCOMPARE(s.layer->blockCount(), 4);
        QCOMPARE(s.layer->nextAge(), qint64(4));
    }
    Stack s(dir.path(), 32, 10, file);
    QCOMPARE(s.layer->blockCount(), 4);
    // The age counter has to go on from the files found; starting again at 0 would give new blocks
    // ages that old files already carry.
    QCOMPARE(s.layer->nextAge(), qint64(4));
    QCOMPARE(s.cache.read(Cache::Range{ fileId, 0, 100 }), file);
    QCOMPARE(s.source->reads, 0);
}

void TestCacheFileLayer::scanRemovesBadFiles()
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Each bad file breaks one rule: 31 bytes where the name says 32, an offset of 5 that is no
    // multiple of 32, and a size of 40 that is larger than a block.
    const QString wrongSize = Cache::FileLayer::blockFileName(1, fileId, 0, 32);
    const QString offBoundary = Cache::FileLayer::blockFileName(2, fileId, 5, 10);
    const QString tooBig = Cache::FileLayer::blockFileName(3, fileId, 64, 40);
    const QString good = Cache::FileLayer::blockFileName(4, fileId, 32, 32);
    const QString duplicate = Cache::FileLayer::blockFileName(5, fileId, 32, 32);
    writeFile(d.filePath(wrongSize), bytes(31, 0));
    writeFile(d.filePath(offBoundary), bytes(10, 0));
    writeFile(d.filePath(tooBig), bytes(40, 0));
    writeFile(d.filePath(good), bytes(32, 0));
    writeFile(d.filePath(duplicate), bytes(32, 0));
    writeFile(d.filePath("notes.txt"), "keep me");

    Stack s(dir.path(), 32, 10, bytes(200, 0));
    QCOMPARE(s.layer->blockCount(), 1);
    QVERIFY(!d.exists(wrongSize));
    QVERIFY(!d.exists(offBoundary));
    QVERIFY(!d.exists(tooBig));
    QVERIFY(d.exists("notes.txt"));
    // Both names stand for the block at offset 32 with different ages. Either may win, but just
    // one may stay.
    QCOMPARE(int(d.exists(good)) + int(d.exists(duplicate)), 1);
}

void TestCacheFileLayer::shortenedFileReadAgain()
{
    QTemporaryDir dir;
    const QByteArray file = bytes(64, 3);
    Stack s(dir.path(), 32, 10, file);
    QCOMPARE(s.cache.read(Cache::Range{ fileId, 0, 32 }), file.left(32));
    const QStringList names = QDir(dir.path()).entryList({ "kelmcache-*" }, QDir::Files);
    QCOMPARE(names.size(), 1);
    QFile f(QDir(dir.path()).filePath(names.first()));
    // Cuts the block file behind the layer's back, while the layer still lists it as 32 bytes.
    QVERIFY(f.resize(10));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("got wrong amount from file"));
    QCOMPARE(s.cache.read(Cache::Range{ fileId, 0, 32 }), file.left(32));
    // One read filled the block and the second replaced the damaged copy.
    QCOMPARE(s.source->reads, 2);
}

void TestCacheFileLayer::evictionDeletesFiles()
{
    QTemporaryDir dir;
    const QByteArray file = bytes(32 * 5, 9);
    Stack s(dir.path(), 32, 2, file);
    QCOMPARE(s.cache.read(Cache::Range{ fileId, 0, 32 * 5 }), file);
    QCOMPARE(QDir(dir.path()).entryList({ "kelmcache-*" }, QDir::Files).size(), 2);
    s.cache.removeFile(fileId);
    QCOMPARE(QDir(dir.path()).entryList({ "kelmcache-*" }, QDir::Files).size(), 0);
}

void TestCacheFileLayer::stampRoundTrip()
{
    QTemporaryDir dir;
    const QByteArray file = bytes(40, 2);
    Cache::FileStamp stamp{ "127.0.0.1:8080", "/proxy/proxy-ab/x.mp4", 40, "Tue, 01 Dec 2026 10:00:00 GMT" };
    {
        Stack s(dir.path(), 32, 10, file);
        // Puts blocks in the folder first, since a stamp without any would not outlast the restart
        // checked next.
        s.cache.read(Cache::Range{ fileId, 0, 40 });
        s.layer->storeStamp(fileId, stamp);
        QCOMPARE(s.layer->storedStamp(fileId), stamp);
    }
    {
        Stack s(dir.path(), 32, 10, file);
        QCOMPARE(s.layer->storedStamp(fileId), stamp);
        s.cache.removeFile(fileId);
        QVERIFY(!s.layer->storedStamp(fileId).isValid());
    }
    // A stamp whose file has no blocks left is removed at the next start.
    {
        Stack s(dir.path(), 32, 10, file);
        s.layer->storeStamp(fileId, stamp);
    }
    Stack s(dir.path(), 32, 10, file);
    QVERIFY(!s.layer->storedStamp(fileId).isValid());
    QVERIFY(!Cache::FileStamp::fromJson("{\"size\":\"-5\",\"server\":\"x\"}").isValid());
    QVERIFY(!Cache::FileStamp::fromJson("garbage").isValid());
}

void TestCacheFileLayer::missingFolderIsMade()
{
    QTemporaryDir dir;
    const QString sub = QDir(dir.path()).filePath("proxy-cache");
    Stack s(sub, 32, 10, bytes(40, 0));
    QVERIFY(QDir(sub).exists());
    QCOMPARE(s.cache.read(Cache::Range{ fileId, 0, 40 }), bytes(40, 0));
    // 40 bytes need two blocks, so two files show that the new folder is also written to.
    QCOMPARE(QDir(sub).entryList({ "kelmcache-*" }, QDir::Files).size(), 2);
}

QTEST_GUILESS_MAIN(TestCacheFileLayer)
#include "tst_cachefilelayer.moc"
