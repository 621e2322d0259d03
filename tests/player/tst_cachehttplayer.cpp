/*
 * Runs the HTTP layer of the block cache against local servers that answer properly, bend a reply
 * or never finish one. A first read learns the file's size with a HEAD and then fetches each
 * missing block with its own ranged GET, so the tests can judge the layer by the requests the
 * server saw. Apart from the use-count test, they read through a stack with a memory layer on top,
 * where a block that was kept costs no further GET. The servers answer on threads of their own, so
 * what a test changes or reads while they run goes through a mutex or an atomic.
 */
#include "player/cache.h"
#include "player/cachehttplayer.h"
#include "player/cachememlayer.h"
#include "support/httpstandin.h"

#include "player/proxyfilecacheconfig.h"
#include "util/stoprequest.h"

#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

namespace {

using Fault = std::function<void(const HttpStandInRequest &, HttpStandInReply &)>;

// A proxy server over the stand-in: one file, honouring ranges, with a fault
// that can bend any reply.
struct ProxyServer
{
    ProxyServer()
    {
        http.setHandler([this](const HttpStandInRequest &request) {
            QMutexLocker lock(&mutex);
            HttpStandInReply reply = HttpStandIn::rangeReply(request, file, modified);
            if (fault)
                fault(request, reply);
            return reply;
        });
    }
    void setFile(const QByteArray &bytes, const QByteArray &lastModified = "Mon, 07 Dec 2026 10:00:00 GMT")
    {
        QMutexLocker lock(&mutex);
        file = bytes;
        modified = lastModified;
    }
    void setFault(Fault f)
    {
        QMutexLocker lock(&mutex);
        fault = std::move(f);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/proxy/proxy-ab/clip.mp4").arg(http.port())); }
    QList<HttpStandInRequest> gets() const { return http.requests("GET", "/proxy/proxy-ab/clip.mp4"); }
    QList<HttpStandInRequest> heads() const { return http.requests("HEAD", "/proxy/proxy-ab/clip.mp4"); }

    QMutex mutex;
    QByteArray file;
    QByteArray modified;
    Fault fault;
    HttpStandIn http; // last: its thread ends before what its handler reads goes
};

// i * 31 alone repeats every 256 bytes, which would make all 1024-byte blocks equal. The added i
// >> 8 sets them apart: block 0 starts with 0, block 1 with 4 and block 2 with 8, so a block
// served in the wrong place is noticed.
QByteArray content(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 31 + (i >> 8));
    return b;
}

const QUuid id(QStringLiteral("{00000000-1111-2222-3333-444444444444}"));

// A server that answers a HEAD with a size and every range request with a 206
// whose body never ends (optionally announcing a length far beyond the
// range): what a broken proxy server or something in between may send.
class FloodServer
{
public:
    static constexpr qint64 FileSize = 4096;
    // Upper limit on what the server sends if the client never stops reading, so that a failing
    // test still ends.
    static constexpr qint64 MaxSent = 256 * 1024 * 1024;

    explicit FloodServer(qint64 announced) : m_announced(announced)
    {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->start();
        // Waits until the server thread has stored its port; url() would otherwise be able to hand
        // out port 0.
        m_ready.acquire();
    }
    ~FloodServer()
    {
        // The loop in run() looks at the flag once per round, and its socket waits are short, so
        // the thread ends soon after. It has to be finished before the members it uses are
        // destroyed.
        m_stop = true;
        m_thread->wait();
    }
    quint16 port() const { return m_port; }
    qint64 bodyBytesSent() const { return m_sent; }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/proxy/proxy-ab/clip.mp4").arg(m_port));
    }

private:
    void run()
    {
        // The server and its sockets are created, used and deleted on this one thread, as Qt's
        // sockets require. With no event loop here, the waitFor calls are what moves the data.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        QList<QTcpSocket *> sockets;
        while (!m_stop) {
            if (server.waitForNewConnection(10))
                sockets.append(server.nextPendingConnection());
            for (QTcpSocket *socket : qAsConst(sockets))
                serve(socket);
        }
        qDeleteAll(sockets);
    }
    // Called over and over for each socket, with the state kept in m_heads. While the stored text
    // lacks the closing blank line, the request is still coming in; once it ends with that line,
    // the range request has been answered and each further call only adds body.
    void serve(QTcpSocket *socket)
    {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        QByteArray &head = m_heads[socket];
        if (!head.endsWith("\r\n\r\n")) {
            socket->waitForReadyRead(1);
            head += socket->readAll();
            if (!head.contains("\r\n\r\n"))
                return;
            // Cut right after the blank line so that the endsWith() test above holds on the next
            // call and the reply headers are not sent twice.
            head = head.left(head.indexOf("\r\n\r\n") + 4);
            if (head.startsWith("HEAD")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(FileSize) +
                              "\r\n\r\n");
                socket->waitForBytesWritten(100);
                // Emptied so that the next request on the same connection is read from its start.
                head.clear();
                return;
            }
            // The range is fixed, so this reply fits only a request for block 0 with blocks of
            // 1024 bytes, which is what the test asks for.
            QByteArray reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1023/" +
                               QByteArray::number(FileSize) + "\r\n";
            // With nothing announced, only the closing of the connection could mark the end of the
            // body.
            if (m_announced > 0)
                reply += "Content-Length: " + QByteArray::number(m_announced) + "\r\n";
            socket->write(reply + "\r\n");
        }
        // Body without end, as fast as the client takes it.
        if (m_sent < MaxSent && socket->bytesToWrite() < 1024 * 1024) {
            const QByteArray chunk(64 * 1024, 'x');
            m_sent += socket->write(chunk);
        }
        socket->waitForBytesWritten(1);
    }

    qint64 m_announced;
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
    std::atomic<qint64> m_sent{0};
    QMap<QTcpSocket *, QByteArray> m_heads;
};

struct HttpStack
{
    HttpStack(const QUrl &url, quint32 blockSize, int timeoutMs)
    {
        // The HTTP layer goes in first and so forms the bottom. The memory layer holds 100 blocks,
        // more than any test here reads, so eviction plays no part in the request counts.
        http = new Cache::HttpLayer(blockSize, timeoutMs);
        cache.addLayer(http);
        mem = new Cache::MemLayer(blockSize, 100);
        cache.addLayer(mem);
        cache.addFileLocation(id, url.toString());
    }
    // The location is given back while the cache still exists; members are destroyed only after
    // this body has run.
    ~HttpStack() { cache.removeFileLocation(id); }
    Cache::Cache cache;
    Cache::HttpLayer *http;
    Cache::MemLayer *mem;
};

} // namespace

class TestCacheHttpLayer : public QObject
{
    Q_OBJECT

private slots:
    void rangeRequests();
    void faults_data();
    void faults();
    void starTotalAccepted();
    void sizeChangeOnServer();
    void oneFetchPerBlockAcrossThreads();
    void useCountAndLastSize();
    void hungFileDoesNotBlockOthers();
    void bodyIsCappedAtTheBlock_data();
    void bodyIsCappedAtTheBlock();
    void aServerThatTimedOutIsNotAskedAgainAtOnce();
    void aReaderAskedToStopGivesUpAtOnce();
};

void TestCacheHttpLayer::rangeRequests()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    const QByteArray file = content(2560);
    server.setFile(file);
    HttpStack s(server.url(), 1024, 10000);
    // Asks for 600 bytes where only 512 are left. The GET has to be trimmed to the file's end,
    // giving 2048-2559 rather than a full block up to 3071.
    QCOMPARE(s.cache.read(Cache::Range{ id, 2048, 600 }), file.mid(2048));
    QCOMPARE(server.heads().size(), 1);
    QCOMPARE(server.gets().size(), 1);
    const HttpStandInRequest get = server.gets().first();
    QCOMPARE(get.header("Range"), QByteArray("bytes=2048-2559"));
    QCOMPARE(get.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.http.port()));
    QCOMPARE(s.cache.read(Cache::Range{ id, 0, 2560 }), file);
    // The whole file spans three blocks, and the last one is already in memory, so only blocks 0
    // and 1 add a GET. The size is known too, which keeps the HEAD count at one.
    QCOMPARE(server.gets().size(), 3);
    QCOMPARE(server.heads().size(), 1);
    QCOMPARE(s.cache.fileSize(id), qint64(2560));
}

// The first column picks the branch of the fault in faults(); the second is a piece of the warning
// that must be logged for it.
void TestCacheHttpLayer::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("warning");
    QTest::newRow("whole body") << "whole" << "server ignored the range request";
    QTest::newRow("short body") << "short" << "range reply does not match the request";
    QTest::newRow("other range") << "shifted" << "range reply does not match the request";
    QTest::newRow("no content range") << "nocr" << "bad Content-Range";
    QTest::newRow("no length") << "nolength" << "no content length received";
    QTest::newRow("bad length") << "badlength" << "bad content length received";
    QTest::newRow("404") << "404" << "http request failed";
    QTest::newRow("hang") << "hang" << "http request aborted";
    QTest::newRow("drop") << "drop" << "http request failed";
}

void TestCacheHttpLayer::faults()
{
    QFETCH(QString, fault);
    QFETCH(QString, warning);
    ProxyServer server;
    QVERIFY(server.http.start());
    const QByteArray file = content(3000);
    server.setFile(file);
    // Faults limited to GET leave the HEAD intact, so the size is known and the block fetch is
    // what fails. The two length faults bend the HEAD instead, and the 404 hits both. Values are
    // captured by copy because the handler runs on the server's thread.
    server.setFault([fault, file](const HttpStandInRequest &request, HttpStandInReply &reply) {
        const bool get = request.method == "GET";
        if (fault == "whole" && get) {
            reply.status = 200;
            reply.headers.clear();
            reply.body = file;
        } else if (fault == "short" && get) {
            reply.body.chop(1);
        } else if (fault == "shifted" && get) {
            // Still 1024 bytes long but starting one byte late, so checking the length alone would
            // let it through.
            reply.headers = { { "Content-Range", "bytes 1-1024/3000" } };
        } else if (fault == "nocr" && get) {
            reply.headers.clear();
        } else if (fault == "nolength" && !get) {
            reply.headers = { { "Content-Length", "" } };
        } else if (fault == "badlength" && !get) {
            reply.headers = { { "Content-Length", "-12" } };
        } else if (fault == "404") {
            reply.status = 404;
            reply.headers.clear();
            reply.body = "gone";
        } else if (fault == "hang" && get) {
            reply.answer = false;
        } else if (fault == "drop" && get) {
            reply.drop = true;
        }
    });
    // The short time-out of 500 ms is what ends the row whose GET is never answered.
    HttpStack s(server.url(), 1024, 500);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QVERIFY(s.cache.read(Cache::Range{ id, 0, 100 }).isNull());
    QCOMPARE(s.mem->blockCount(), 0);
    // Nothing bad was kept: once the server behaves, the read succeeds (after
    // a hang, once the server's hold-off has passed).
    server.setFault(nullptr);
    QTRY_COMPARE(s.cache.read(Cache::Range{id, 0, 100}), file.left(100));
}

void TestCacheHttpLayer::starTotalAccepted()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    const QByteArray file = content(1500);
    server.setFile(file);
    server.setFault([](const HttpStandInRequest &request, HttpStandInReply &reply) {
        if (request.method == "GET") {
            QByteArray range = reply.headers.value(reply.headers.size() - 1).second;
            range = range.left(range.indexOf('/')) + "/*";
            reply.headers = { { "Content-Range", range } };
        }
    });
    HttpStack s(server.url(), 1024, 5000);
    QCOMPARE(s.cache.read(Cache::Range{ id, 0, 1500 }), file);
    QCOMPARE(s.cache.fileSize(id), qint64(1500));
}

void TestCacheHttpLayer::sizeChangeOnServer()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    server.setFile(content(3000));
    HttpStack s(server.url(), 1024, 5000);
    QList<Cache::FileStamp> seen;
    QMutex seenMutex;
    s.http->setStampObserver([&](const QUuid &, const Cache::FileStamp &stamp) {
        QMutexLocker lock(&seenMutex);
        seen.append(stamp);
    });
    QCOMPARE(s.cache.read(Cache::Range{ id, 0, 10 }), content(3000).left(10));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().size, qint64(3000));
    QCOMPARE(seen.first().path, QStringLiteral("/proxy/proxy-ab/clip.mp4"));

    // The new length and the new date both differ from what the first stamp recorded.
    server.setFile(content(5000) + "x", "Tue, 08 Dec 2026 10:00:00 GMT");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("file changed on the server"));
    // Block 0 is in memory by now, so the read goes to block 2 to make the layer ask the server.
    // The reply's total of 5001 contradicts the known 3000: this read fails, but the new size is
    // taken over for the reads that follow.
    QVERIFY(s.cache.read(Cache::Range{ id, 2048, 10 }).isNull());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last().size, qint64(5001));
    QCOMPARE(s.cache.fileSize(id), qint64(5001));
    // Block 4 exists only in the longer file and runs from 4096 to 5000, which is 905 bytes.
    QCOMPARE(s.cache.read(Cache::Range{ id, 4096, 905 }), (content(5000) + "x").mid(4096));
}

void TestCacheHttpLayer::oneFetchPerBlockAcrossThreads()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    const QByteArray file = content(8 * 1024 + 100);
    server.setFile(file);
    // Slow replies keep the readers overlapping.
    server.setFault([](const HttpStandInRequest &, HttpStandInReply &reply) { reply.delayMs = 30; });
    HttpStack s(server.url(), 1024, 10000);
    QByteArray results[6];
    QList<QThread *> readers;
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value since the loop goes on changing it. Each thread writes
        // its own slot, and the slots are read only after wait().
        readers.append(QThread::create([&s, &results, i, &file] {
            results[i] = s.cache.read(Cache::Range{ id, 0, file.size() });
        }));
        readers.last()->start();
    }
    for (QThread *t : readers) {
        QVERIFY(t->wait(60000));
        delete t;
    }
    for (const QByteArray &r : results)
        QCOMPARE(r, file);
    QMap<QByteArray, int> perRange;
    for (const HttpStandInRequest &r : server.gets())
        perRange[r.header("Range")] += 1;
    // 8292 bytes make eight full blocks and one of 100 bytes. Nine different ranges, each asked
    // for once, mean that six readers shared every fetch.
    QCOMPARE(perRange.size(), 9);
    for (int n : qAsConst(perRange))
        QCOMPARE(n, 1);
}

void TestCacheHttpLayer::useCountAndLastSize()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    server.setFile(content(100));
    // Uses the layer without a cache around it, so each add and remove acts directly on its use
    // count.
    Cache::HttpLayer http(64, 5000);
    QVERIFY(!http.hasChanged(id));
    QCOMPARE(server.http.requests().size(), 0);
    http.addFileLocation(id, server.url());
    http.addFileLocation(id, server.url());
    QCOMPARE(http.fileSize(id), qint64(100));
    // Two adds need two removes: after the first the file is still open, after the second its size
    // is unknown and given as -1.
    http.removeFileLocation(id);
    QCOMPARE(http.fileSize(id), qint64(100));
    http.removeFileLocation(id);
    QCOMPARE(http.fileSize(id), qint64(-1));
    // The last size outlives the file's closing: a reopen can tell a change.
    http.addFileLocation(id, server.url());
    QVERIFY(!http.hasChanged(id));
    server.setFile(content(120));
    QVERIFY(http.hasChanged(id));
    http.removeFileLocation(id);
}

void TestCacheHttpLayer::hungFileDoesNotBlockOthers()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    server.setFile(content(2000));
    server.setFault([](const HttpStandInRequest &request, HttpStandInReply &reply) {
        // Matches on the query alone, so HEAD and GET for the stuck address both hang while the
        // same file without the query is served.
        if (request.target.endsWith("?stuck"))
            reply.answer = false;
    });
    // The time-out must leave room for the other file to be read in full while the stuck reader is
    // still waiting; the isRunning() check below depends on it.
    HttpStack s(server.url(), 1024, 4000);
    const QUuid stuck(QStringLiteral("{99999999-1111-2222-3333-444444444444}"));
    s.cache.addFileLocation(stuck, server.url().toString() + "?stuck");
    // Starts out non-null so that the null check at the end proves the read has written its
    // result.
    QByteArray stuckResult = "not read";
    QThread *reader = QThread::create([&] { stuckResult = s.cache.read(Cache::Range{ stuck, 0, 10 }); });
    reader->start();
    // Once the server has seen this HEAD, the reader is known to be stuck, and the other file's
    // requests come after it.
    QTRY_COMPARE(server.heads().size(), 1);
    // The stuck HEAD holds no lock: the other file is sized and read meanwhile.
    QCOMPARE(s.cache.read(Cache::Range{ id, 0, 2000 }), content(2000));
    QVERIFY(reader->isRunning());
    QVERIFY(reader->wait(20000));
    delete reader;
    QVERIFY(stuckResult.isNull());
    s.cache.removeFileLocation(stuck);
}

void TestCacheHttpLayer::bodyIsCappedAtTheBlock_data()
{
    QTest::addColumn<qint64>("announced");
    // The casts matter because QTest insists that a value has exactly the type its column was
    // declared with.
    QTest::newRow("endless body") << qint64(0);
    QTest::newRow("a gigabyte announced") << qint64(1024) * 1024 * 1024;
}

void TestCacheHttpLayer::bodyIsCappedAtTheBlock()
{
    QFETCH(qint64, announced);
    FloodServer server(announced);
    // The product's time-out: the read must end on the cap, not on the clock.
    HttpStack s(server.url(), 1024, ProxyFileCacheConfig().timeoutMs);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("WrappableHttp - reply body larger than the 1024 bytes"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Cache::HttpLayer - reply larger than the 1024 bytes"));
    QVERIFY(s.cache.read(Cache::Range{id, 0, 100}).isNull());
    QCOMPARE(s.mem->blockCount(), 0);
    // What the socket buffers took before the abort, not what the server could send.
    QVERIFY2(server.bodyBytesSent() < 32 * 1024 * 1024,
             QByteArray::number(server.bodyBytesSent()).constData());
}

void TestCacheHttpLayer::aServerThatTimedOutIsNotAskedAgainAtOnce()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    const QByteArray file = content(3000);
    server.setFile(file);
    server.setFault([](const HttpStandInRequest &request, HttpStandInReply &reply) {
        if (request.method == "GET")
            reply.answer = false;
    });
    // The HEAD is answered, so only the GET runs into the 300 ms. If each of the 30 failing reads
    // waited that long, they would take 9 seconds together.
    HttpStack s(server.url(), 1024, 300);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("http request aborted"));
    QVERIFY(s.cache.read(Cache::Range{id, 0, 100}).isNull());
    QCOMPARE(server.gets().size(), 1);
    // A reader that tries the block again and again costs the server's one
    // time-out, not one each.
    for (int i = 0; i < 29; ++i)
        QVERIFY(s.cache.read(Cache::Range{id, 0, 100}).isNull());
    QCOMPARE(server.gets().size(), 1);
    server.setFault(nullptr);
    // Repeats the read until the hold-off is over. Tries made before then send nothing, so the one
    // that succeeds brings the count to two.
    QTRY_COMPARE(s.cache.read(Cache::Range{id, 0, 100}), file.left(100));
    QCOMPARE(server.gets().size(), 2);
}

void TestCacheHttpLayer::aReaderAskedToStopGivesUpAtOnce()
{
    ProxyServer server;
    QVERIFY(server.http.start());
    server.setFile(content(3000));
    server.setFault([](const HttpStandInRequest &request, HttpStandInReply &reply) {
        if (request.method == "GET")
            reply.answer = false;
    });
    HttpStack s(server.url(), 1024, ProxyFileCacheConfig().timeoutMs);
    // Gets the HEAD out of the way so that both readers go straight to the block.
    QCOMPARE(s.cache.fileSize(id), qint64(3000));
    // One reader waits on the server, the other on the first one's fetch of
    // the same block; each gives up as soon as its own flag is raised.
    std::atomic<bool> stopFetcher{false}, stopWaiter{false};
    std::atomic<int> ended{0};
    QByteArray fetched = "not read", waited = "not read";
    auto reader = [&](std::atomic<bool> *flag, QByteArray *result) {
        // The flag and the result pointer are copied because they are parameters of the outer
        // lambda and are gone once it returns. The StopScope is made inside the new thread, giving
        // each reader a flag of its own.
        return QThread::create([&, flag, result] {
            const Util::StopScope scope(flag);
            *result = s.cache.read(Cache::Range{id, 0, 100});
            // Raised after the result is stored, so whoever sees the new count may read that
            // result.
            ++ended;
        });
    };
    std::unique_ptr<QThread> fetcher(reader(&stopFetcher, &fetched));
    fetcher->start();
    // The fetch is under way before the second reader starts, which fixes which of the two is the
    // fetcher.
    QTRY_COMPARE(server.gets().size(), 1);
    std::unique_ptr<QThread> waiter(reader(&stopWaiter, &waited));
    waiter->start();
    QElapsedTimer clock;
    clock.start();
    stopWaiter = true;
    QTRY_COMPARE(ended.load(), 1);
    QVERIFY(waited.isNull());
    // Stopping the waiter must not cancel the fetch it was waiting for, since that belongs to the
    // other reader.
    QVERIFY(fetcher->isRunning());
    stopFetcher = true;
    QVERIFY(fetcher->wait(5000));
    QVERIFY(waiter->wait(5000));
    QVERIFY(fetched.isNull());
    QVERIFY2(clock.elapsed() < ProxyFileCacheConfig().timeoutMs / 2,
             QByteArray::number(clock.elapsed()).constData());
    // The waiter gave up without sending a GET of its own.
    QCOMPARE(server.gets().size(), 1);
}

QTEST_GUILESS_MAIN(TestCacheHttpLayer)
#include "tst_cachehttplayer.moc"
