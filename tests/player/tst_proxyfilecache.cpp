/*
 * Runs the proxy file cache against a local HTTP server and checks which bytes come back and how
 * many GET requests they cost. A test puts a file on the server, builds a ProxyFileCache and opens
 * the URL through Media::UrlOpener, which hands out caching devices while that cache lives. Blocks
 * stay in a temporary folder, so destroying the cache and building another on the same folder
 * plays the part of a new run. The server has to be started before its URLs are built, and the
 * cache has to exist before they are opened. The remaining tests check layer counts, settings, URL
 * building and refused names without a server.
 */
#include "player/cachefilelayer.h"
#include "player/cacheiodevice.h"
#include "player/cacheurlopener.h"
#include "player/proxyfilecache.h"
#include "player/proxyfileindexfilecache.h"
#include "player/proxyfileprimarycache.h"
#include "support/httpstandin.h"

#include "media/reader/urlopener.h"

#include <QFile>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

// Proxy files by path, served with byte ranges.
struct ProxyFiles
{
    // The handler captures this and runs on the server's thread while the test thread may call
    // put(), so both take the mutex before touching the maps.
    ProxyFiles()
    {
        http.setHandler([this](const HttpStandInRequest &request) {
            QMutexLocker lock(&mutex);
            // The query is cut off before the lookup: "/proxy/proxy-01/a.mp4?index=true" finds the
            // entry "/proxy/proxy-01/a.mp4", so primary and index opens get the same bytes.
            const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                       : request.target.indexOf('?'));
            if (!files.contains(path))
                return HttpStandInReply{ 404, {}, "no such file" };
            return HttpStandIn::rangeReply(request, files.value(path), modified.value(path));
        });
    }
    // Bytes and time change under one lock, so a request never sees the new bytes with the old
    // time. Putting an existing path again replaces the file.
    void put(const QByteArray &path, const QByteArray &bytes, const QByteArray &lastModified)
    {
        QMutexLocker lock(&mutex);
        files.insert(path, bytes);
        modified.insert(path, lastModified);
    }
    // Reads the port at the moment of the call, so it belongs after http.start().
    QUrl url(const QByteArray &path, const QString &query = QString()) const
    {
        QUrl u(QStringLiteral("http://127.0.0.1:%1").arg(http.port()) + QString::fromLatin1(path));
        if (!query.isEmpty())
            u.setQuery(query);
        return u;
    }
    // Counts requests for this one path, which has to stay equal to the path constant below, or
    // the request counts in the tests stop meaning anything.
    int gets() const { return http.requests("GET", "/proxy/proxy-01/a.mp4").size(); }

    QMutex mutex;
    QMap<QByteArray, QByteArray> files;
    QMap<QByteArray, QByteArray> modified;
    HttpStandIn http; // last: its thread ends before what its handler reads goes
};

// Byte i is i * seed + 3 cut to eight bits, so the seed tells versions of a file apart: seed 7
// starts 3, 10, 17 and seed 11 starts 3, 14, 25. Sizes can then be equal while the content
// differs.
QByteArray media(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * seed + 3);
    return b;
}

// Blocks of 1024 bytes make the 3000 to 5000 byte test files span three to five blocks. Memory
// holds 4 blocks, fewer than the 5 of a 5000 byte file, while the file layer has room for 100.
ProxyFileCacheConfig smallConfig(const QString &dir)
{
    ProxyFileCacheConfig c;
    c.blockSize = 1024;
    c.fileBlocks = 100;
    c.memBlocks = 4;
    c.prefetchBlocks = 1;
    c.timeoutMs = 5000;
    c.cacheDir = dir;
    return c;
}

// Opens, reads to the end and closes the device again on return, so each call counts as a fresh
// open. A failed open gives an empty array and a read that stops early gives a short one; both
// then fail the caller's comparison.
QByteArray readAll(const QUrl &url)
{
    std::unique_ptr<QIODevice> device = Media::UrlOpener::openUrl(url);
    if (!device)
        return QByteArray();
    QByteArray all;
    for (;;) {
        // 700 does not divide the block size, so reads cross block borders: the second one covers
        // bytes 700 to 1399 and passes 1024.
        const QByteArray part = device->read(700);
        if (part.isEmpty())
            break;
        all += part;
    }
    return all;
}

const QByteArray path = "/proxy/proxy-01/a.mp4";

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself but
// supplies the rows for the slot of the same name, which runs once per row.
class TestProxyFileCache : public QObject
{
    Q_OBJECT

private slots:
    void stackShapes();
    void openerRouting();
    void refusedPaths_data();
    void refusedPaths();
    void blocksReusedAcrossRuns();
    void changedFileNotReused_data();
    void changedFileNotReused();
    void changeDetectedAtReopen_data();
    void changeDetectedAtReopen();
    void sameSizeReplacementWithoutAVersionNotReused_data();
    void sameSizeReplacementWithoutAVersionNotReused();
    void cacheFolderIsPrivate();
    void clearOnEveryOpen();
    void settingsChecked_data();
    void settingsChecked();
    void proxyUrl_data();
    void proxyUrl();
};

void TestProxyFileCache::stackShapes()
{
    QTemporaryDir dir;
    {
        ProxyFileCache cache(smallConfig(dir.path()));
        QCOMPARE(cache.primaryCache()->layers().size(), 4);
        QVERIFY(cache.primaryCache()->fileLayer());
        QCOMPARE(cache.indexCache()->layers().size(), 3);
    }
    // With no file blocks the primary cache drops its file layer, going from 4 layers to 3.
    ProxyFileCacheConfig c = smallConfig(dir.path());
    c.fileBlocks = 0;
    // Has to be announced before the cache is built, because the message comes during
    // construction. The test also fails if the message never appears.
    QTest::ignoreMessage(QtDebugMsg, "ProxyFilePrimaryCache: file cache disabled");
    ProxyFileCache cache(c);
    QCOMPARE(cache.primaryCache()->layers().size(), 3);
    QVERIFY(!cache.primaryCache()->fileLayer());
}

void TestProxyFileCache::openerRouting()
{
    QTemporaryDir dir;
    ProxyFiles server;
    QVERIFY(server.http.start());
    server.put(path, media(3000, 5), "Mon, 07 Dec 2026 10:00:00 GMT");
    {
        ProxyFileCache cache(smallConfig(dir.path()));
        std::unique_ptr<QIODevice> primary = Media::UrlOpener::openUrl(server.url(path));
        // The index=true query is what sends an open to the index cache. Both devices still carry
        // the same file id, since the id leaves the query out.
        std::unique_ptr<QIODevice> index = Media::UrlOpener::openUrl(server.url(path, "index=true"));
        auto *p = qobject_cast<Cache::IODevice *>(primary.get());
        auto *i = qobject_cast<Cache::IODevice *>(index.get());
        QVERIFY(p && i);
        QCOMPARE(p->fileId(), i->fileId());
        QCOMPARE(p->fileId(), ProxyFilePrimaryCache::fileIdForUrl(server.url(path).toString()));
        QCOMPARE(p->readAll(), media(3000, 5));
        QCOMPARE(i->readAll(), media(3000, 5));
        // Scheme, host, port and query play no part in the identity.
        QCOMPARE(ProxyFilePrimaryCache::fileIdForUrl("http://other:99/proxy/proxy-01/a.mp4?x=1"), p->fileId());

        // A local file URL has to pass by the cache even while its opener is installed, and come
        // back as a plain QFile.
        QTemporaryDir local;
        QFile f(local.filePath("x.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("local");
        f.close();
        std::unique_ptr<QIODevice> file = Media::UrlOpener::openUrl(QUrl::fromLocalFile(f.fileName()));
        QVERIFY(qobject_cast<QFile *>(file.get()));
    }
    // The cache gone, its opener is gone too.
    QVERIFY(!dynamic_cast<CacheUrlOpener *>(Media::UrlOpener::instance()));
}

// %2e stands for a dot, %3F for a question mark and %23 for a hash, so the encoded rows check that
// escaping does not get such a path through.
void TestProxyFileCache::refusedPaths_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("dot dot") << "http://127.0.0.1:1/proxy/../etc/passwd";
    QTest::newRow("encoded dot dot") << "http://127.0.0.1:1/proxy/%2e%2e/%2E%2E/x";
    QTest::newRow("encoded question mark") << "http://127.0.0.1:1/proxy/proxy-01/a%3Fb.mp4";
    QTest::newRow("encoded hash") << "http://127.0.0.1:1/proxy/proxy-01/a%23b.mp4";
}

void TestProxyFileCache::refusedPaths()
{
    QFETCH(QString, url);
    QTemporaryDir dir;
    ProxyFileCache cache(smallConfig(dir.path()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CacheUrlOpener: refusing proxy path"));
    // Asks the installed opener directly, and a refusal shows as a null device.
    QVERIFY(!Media::UrlOpener::instance()->createDevice(QUrl(url)));
}

void TestProxyFileCache::blocksReusedAcrossRuns()
{
    QTemporaryDir dir;
    ProxyFiles server;
    QVERIFY(server.http.start());
    server.put(path, media(5000, 7), "Mon, 07 Dec 2026 10:00:00 GMT");
    {
        ProxyFileCache cache(smallConfig(dir.path()));
        QCOMPARE(readAll(server.url(path)), media(5000, 7));
    }
    const int before = server.gets();
    // 5000 bytes in blocks of 1024 make five blocks, the last one partly filled, and each is
    // fetched once.
    QCOMPARE(before, 5);
    ProxyFileCache cache(smallConfig(dir.path()));
    QCOMPARE(readAll(server.url(path)), media(5000, 7));
    // An unchanged count proves that the second cache took all its blocks from the folder.
    QCOMPARE(server.gets(), before);
}

void TestProxyFileCache::changedFileNotReused_data()
{
    QTest::addColumn<QByteArray>("modified");
    QTest::addColumn<bool>("otherServer");
    QTest::newRow("same size, new time") << QByteArray("Tue, 08 Dec 2026 10:00:00 GMT") << false;
    QTest::newRow("same path, other server") << QByteArray("Mon, 07 Dec 2026 10:00:00 GMT") << true;
}

// The file id is the same in both rows, as it ignores host and port. In the first row only the
// time differs; in the second, size and time match too, so the server itself has to count when
// stored blocks are matched.
void TestProxyFileCache::changedFileNotReused()
{
    QFETCH(QByteArray, modified);
    QFETCH(bool, otherServer);
    QTemporaryDir dir;
    ProxyFiles server;
    QVERIFY(server.http.start());
    server.put(path, media(5000, 7), "Mon, 07 Dec 2026 10:00:00 GMT");
    {
        ProxyFileCache cache(smallConfig(dir.path()));
        QCOMPARE(readAll(server.url(path)), media(5000, 7));
    }
    ProxyFiles other;
    QVERIFY(other.http.start());
    ProxyFiles &now = otherServer ? other : server;
    now.put(path, media(5000, 11), modified);
    ProxyFileCache cache(smallConfig(dir.path()));
    QCOMPARE(readAll(now.url(path)), media(5000, 11));
}

void TestProxyFileCache::changeDetectedAtReopen_data()
{
    QTest::addColumn<QByteArray>("modified");
    QTest::addColumn<bool>("reused"); // the second open plays from the cache
    QTest::newRow("server sends a time") << QByteArray("Mon, 07 Dec 2026 10:00:00 GMT") << true;
    // Nothing tells a replaced file of the same size: the blocks are fetched again.
    QTest::newRow("server sends no time") << QByteArray() << false;
}

void TestProxyFileCache::changeDetectedAtReopen()
{
    QFETCH(QByteArray, modified);
    QFETCH(bool, reused);
    QTemporaryDir dir;
    ProxyFiles server;
    QVERIFY(server.http.start());
    server.put(path, media(4000, 3), modified);
    ProxyFileCache cache(smallConfig(dir.path()));
    QCOMPARE(readAll(server.url(path)), media(4000, 3));
    const int gets = server.gets();
    QCOMPARE(readAll(server.url(path)), media(4000, 3));
    // With a time from the server the second open must cost no GET at all; without one it must
    // cost some, and the exact number is left open.
    QCOMPARE(server.gets() == gets, reused);
    // The time stays as it was and the size grows from 4000 to 4500, so here the size alone has to
    // give the change away.
    server.put(path, media(4500, 9), modified);
    QCOMPARE(readAll(server.url(path)), media(4500, 9));
}

void TestProxyFileCache::sameSizeReplacementWithoutAVersionNotReused_data()
{
    QTest::addColumn<bool>("nextRun"); // replaced between runs, else between two opens of one run
    QTest::newRow("between runs") << true;
    QTest::newRow("between opens") << false;
}

// Size stays at 5000 and no time is sent, so nothing in the metadata marks the new content. Old
// blocks must not be served, neither by the same cache nor by the next one on that folder.
void TestProxyFileCache::sameSizeReplacementWithoutAVersionNotReused()
{
    QFETCH(bool, nextRun);
    QTemporaryDir dir;
    ProxyFiles server;
    QVERIFY(server.http.start());
    server.put(path, media(5000, 7), QByteArray());
    auto cache = std::make_unique<ProxyFileCache>(smallConfig(dir.path()));
    QCOMPARE(readAll(server.url(path)), media(5000, 7));
    server.put(path, media(5000, 11), QByteArray());
    if (nextRun) {
        // Destroys the old cache first. Assigning directly would build the new one while the old
        // still lived, with two caches on one folder and the old one's teardown running last.
        cache.reset();
        cache = std::make_unique<ProxyFileCache>(smallConfig(dir.path()));
    }
    QCOMPARE(readAll(server.url(path)), media(5000, 11));
}

void TestProxyFileCache::cacheFolderIsPrivate()
{
    const QString folder = ProxyFileCacheConfig::defaultCacheDir();
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
    QVERIFY(folder.endsWith("/proxy-cache"));
    // A folder that does not exist has no permission bits, so the owner check below also proves
    // that defaultCacheDir() leaves a real folder behind.
    const QFile::Permissions permissions = QFile::permissions(folder);
    QVERIFY(permissions.testFlag(QFile::ReadOwner) && permissions.testFlag(QFile::WriteOwner)
            && permissions.testFlag(QFile::ExeOwner));
    // Nothing for the group or others.
    QCOMPARE(int(permissions & 0x00FF), 0);
}

void TestProxyFileCache::clearOnEveryOpen()
{
    QTemporaryDir dir;
    ProxyFiles server;
    QVERIFY(server.http.start());
    server.put(path, media(3000, 4), "Mon, 07 Dec 2026 10:00:00 GMT");
    const Settings::Key key = ProxyFileCacheConfig::key("clear-cache-on-reload");
    Settings::instance()->setValue(key, true, Settings::LocalStore);
    ProxyFileCache cache(smallConfig(dir.path()));
    QCOMPARE(readAll(server.url(path)), media(3000, 4));
    const int gets = server.gets();
    QCOMPARE(readAll(server.url(path)), media(3000, 4));
    // While the setting is on, the second open fetches the whole file again and doubles the count.
    QCOMPARE(server.gets(), 2 * gets);
    // The same cache object has to pick up the change, so the setting cannot be read just once at
    // construction. The blocks of the last open then serve the next one without a request.
    Settings::instance()->setValue(key, false, Settings::LocalStore);
    QCOMPARE(readAll(server.url(path)), media(3000, 4));
    QCOMPARE(server.gets(), 2 * gets);
}

// Sizes are set in KiB and come out in bytes: 64 becomes 65536. Values out of range or not numeric
// fall back to the defaults of 1024 KiB and 50 blocks. The huge row, 1 << 30 KiB, is 2^40 bytes
// and would not fit the 32-bit field.
void TestProxyFileCache::settingsChecked_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<quint32>("blockSize");
    QTest::addColumn<quint32>("memBlocks");
    QTest::newRow("defaults") << QString() << QVariant() << 1024u * 1024 << 50u;
    QTest::newRow("block size") << "block-size-k" << QVariant(64) << 64u * 1024 << 50u;
    QTest::newRow("negative block size") << "block-size-k" << QVariant(-5) << 1024u * 1024 << 50u;
    QTest::newRow("huge block size") << "block-size-k" << QVariant(1 << 30) << 1024u * 1024 << 50u;
    QTest::newRow("text") << "mem-blocks" << QVariant("many") << 1024u * 1024 << 50u;
    QTest::newRow("mem blocks") << "mem-blocks" << QVariant(7) << 1024u * 1024 << 7u;
}

void TestProxyFileCache::settingsChecked()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(quint32, blockSize);
    QFETCH(quint32, memBlocks);
    if (!key.isEmpty())
        Settings::instance()->setValue(ProxyFileCacheConfig::key(key.toLatin1().constData()), value);
    const ProxyFileCacheConfig c = ProxyFileCacheConfig::fromSettings();
    // Removed before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the key set for the rows that follow.
    if (!key.isEmpty())
        Settings::instance()->remove(ProxyFileCacheConfig::key(key.toLatin1().constData()));
    QCOMPARE(c.blockSize, blockSize);
    QCOMPARE(c.memBlocks, memBlocks);
    QVERIFY(c.timeoutMs > 0);
}

// The folder comes from the name: "{5b2c-aa}.mp4" goes to proxy-aa, the closing brace skipped. A
// percent sign in a name is literal, so "%20" is sent as "%2520" and decodes back to "%20", not to
// a space.
void TestProxyFileCache::proxyUrl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::newRow("plain") << "{5b2c-aa}.mp4" << "http://10.0.0.5:8080/proxy/proxy-aa/%7B5b2c-aa%7D.mp4";
    QTest::newRow("space and percent") << "a b%20cd.mp4" << "http://10.0.0.5:8080/proxy/proxy-cd/a%20b%2520cd.mp4";
    QTest::newRow("dot dot") << "..abcd.mp4" << "";
    QTest::newRow("slash") << "x/abcd.mp4" << "";
    QTest::newRow("question mark") << "ab?cd.mp4" << "";
    QTest::newRow("hash") << "ab#cd.mp4" << "";
    QTest::newRow("newline") << "ab\ncd.mp4" << "";
    QTest::newRow("empty") << "" << "";
}

void TestProxyFileCache::proxyUrl()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing proxy name"));
    const QUrl url = ProxyFileCache::proxyUrl(QStringLiteral("10.0.0.5"), 8080, name);
    // A refused name gives an empty QUrl, whose string is empty and so equals the expected value.
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    if (!expected.isEmpty())
        QVERIFY(url.path(QUrl::FullyDecoded).endsWith(name));
}

// Runs without a GUI application. The moc output has to be included below because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestProxyFileCache)
#include "tst_proxyfilecache.moc"
