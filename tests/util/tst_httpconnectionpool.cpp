#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "util/httpconnectionpool.h"
#include "util/publicdocuments.h"

#include <QtTest>

#include <atomic>
#include <thread>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using Pool = SyncHttp::ConnectionPool;

class TestHttpConnectionPool : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void reusedOnOneThread();
    void changedPasswordGetsItsOwnConnection();
    void ownTableUnderConcurrentLookups();
    void schemesNeverShareAConnection();
    void plainConnectionNeverIgnoresCertificates();
    void emptyHostGivesNothing();
    void threadTables();
    void ownTableIsShared();
    void configFilePaths();
};

void TestHttpConnectionPool::keys_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("useHttps");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<QString>("key");

    QTest::newRow("plain") << "assets" << 80 << 0 << "" << false << "http://assets:80/__0";
    QTest::newRow("https with user") << "assets" << 443 << 1 << "ann" << true << "https://assets:443/ann__1";
    QTest::newRow("only 1 means https") << "assets" << 443 << 2 << "ann" << false << "http://assets:443/ann__0";
    // The port and the user name are kept apart: 80 + "8ann" is not 808 + "ann".
    QTest::newRow("digits in user") << "h" << 80 << 0 << "8ann" << false << "http://h:80/8ann__0";
    QTest::newRow("percent in names") << "h%1" << 1 << 0 << "%2" << false << "http://h%1:1/%2__0";
}

void TestHttpConnectionPool::keys()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, useHttps);
    QFETCH(QString, user);
    QFETCH(bool, ignore);
    QFETCH(QString, key);
    QCOMPARE(Pool::key(host, quint16(port), useHttps, user, ignore), key);
}

void TestHttpConnectionPool::reusedOnOneThread()
{
    Pool pool;
    pool.setUseThreadTables(true);
    Pool other;
    other.setUseThreadTables(true);
    TestSupport::MessageLog capture;
    SyncHttp *first = SyncHttp::connectionFor(pool, "assets", 8080, 0, "ann", "pw", false);
    QVERIFY(first);
    QCOMPARE(capture.texts().filter("Creating").size(), 1);
    QVERIFY(capture.texts().filter("Creating").first().startsWith("Creating a http connection \"assets\" 8080 for \"ann\"  on thread "));
    capture.clear();
    QCOMPARE(SyncHttp::connectionFor(pool, "assets", 8080, 0, "ann", "pw", false), first);
    // Every pool of the thread that uses thread tables shares them.
    QCOMPARE(SyncHttp::connectionFor(other, "assets", 8080, 0, "ann", "pw", false), first);
    QVERIFY(capture.texts().filter("Creating").isEmpty());
    QCOMPARE(SyncHttp::connectionForAddress(pool, QHostAddress("10.0.0.1"), 80, 0, {}, {}, false)->host(),
             QStringLiteral("10.0.0.1"));
}

// A connection belongs to one user and password: asking with another password
// gives another connection and leaves the first one's credentials as they were,
// for a request that another thread may have in flight on it.
void TestHttpConnectionPool::changedPasswordGetsItsOwnConnection()
{
    HttpStandIn server;
    QVERIFY(server.start());
    server.setReply("/a", HttpStandInReply{ 200, {}, "a", true, false });
    Pool pool;
    SyncHttp *connection = SyncHttp::connectionFor(pool, "127.0.0.1", server.port(), 0, "ann", "old", false);
    SyncHttp *renewed = SyncHttp::connectionFor(pool, "127.0.0.1", server.port(), 0, "ann", "new", false);
    QVERIFY(renewed && renewed != connection);
    QCOMPARE(SyncHttp::connectionFor(pool, "127.0.0.1", server.port(), 0, "ann", "new", false), renewed);
    QCOMPARE(connection->header("Authorization"), "Basic " + QByteArray("ann:old").toBase64());
    renewed->setTimeout(5000);
    QByteArray result;
    QVERIFY(renewed->syncGet("/a", result));
    QCOMPARE(server.requests().last().header("Authorization"), "Basic " + QByteArray("ann:new").toBase64());
    for (const QString &key : pool.table().keys())
        QVERIFY(!key.contains("old") && !key.contains("new"));
}

// Threads asking an own-table pool for the same server with two passwords at
// once: each always gets a connection that carries its own password.
void TestHttpConnectionPool::ownTableUnderConcurrentLookups()
{
    Pool pool;
    std::atomic<int> wrong{0};
    auto ask = [&](const QString &password) {
        const QByteArray expected = "Basic " + ("ann:" + password).toUtf8().toBase64();
        for (int i = 0; i < 2000; ++i) {
            SyncHttp *c = SyncHttp::connectionFor(pool, "assets", 80, 0, "ann", password, false);
            if (c->header("Authorization") != expected)
                ++wrong;
        }
    };
    std::thread a(ask, QStringLiteral("one"));
    std::thread b(ask, QStringLiteral("two"));
    a.join();
    b.join();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(pool.table().size(), 2);
}

void TestHttpConnectionPool::schemesNeverShareAConnection()
{
    QVERIFY2(QSslSocket::supportsSsl(), "Qt found no TLS library: scripts/install-deps.sh installs it");
    HttpStandIn plain;
    QVERIFY(plain.start());
    plain.setReply("/a", HttpStandInReply{ 200, {}, "plain", true, false });
    Pool pool;
    SyncHttp *http = SyncHttp::connectionFor(pool, "127.0.0.1", plain.port(), 0, "ann", "pw", true);
    SyncHttp *https = SyncHttp::connectionFor(pool, "127.0.0.1", plain.port(), 1, "ann", "pw", true);
    QVERIFY(http && https);
    QVERIFY(http != https);
    QVERIFY(!http->usesHttps());
    QVERIFY(https->usesHttps());
    QCOMPARE(pool.table().size(), 2);

    // The https connection speaks TLS to the port; its credentials never go out in
    // the clear, even though a plain connection to the same server exists.
    http->setTimeout(5000);
    https->setTimeout(300); // a plain server never completes the handshake
    QByteArray result;
    QVERIFY(http->syncGet("/a", result));
    TestSupport::MessageLog capture;
    QVERIFY(!https->syncGet("/a", result));
    QCOMPARE(plain.requests().size(), 1);
    QVERIFY(!plain.requests().first().encrypted);
}

void TestHttpConnectionPool::plainConnectionNeverIgnoresCertificates()
{
    Pool pool;
    SyncHttp *http = SyncHttp::connectionFor(pool, "assets", 80, 0, "", "", true);
    QVERIFY(!http->ignoresSslErrors());
    QVERIFY(pool.table().contains("http://assets:80/__1"));
    SyncHttp *https = SyncHttp::connectionFor(pool, "assets", 443, 1, "", "", true);
    QVERIFY(https->ignoresSslErrors());
    QVERIFY(https->header("Authorization").isEmpty());
}

void TestHttpConnectionPool::emptyHostGivesNothing()
{
    Pool pool;
    QCOMPARE(SyncHttp::connectionFor(pool, QString(), 80, 0, "ann", "pw", false), nullptr);
    QVERIFY(pool.table().isEmpty());
}

void TestHttpConnectionPool::threadTables()
{
    Pool pool;
    pool.setUseThreadTables(true);
    SyncHttp *mine = SyncHttp::connectionFor(pool, "assets", 443, 1, "ann", "pw", false);
    QPointer<SyncHttp> theirs;
    std::thread worker([&] {
        theirs = SyncHttp::connectionFor(pool, "assets", 443, 1, "ann", "pw", false);
        QCOMPARE(SyncHttp::connectionFor(pool, "assets", 443, 1, "ann", "pw", false), theirs.data());
    });
    worker.join();
    QVERIFY(mine != theirs.data());
    QCOMPARE(pool.table().value(Pool::key("assets", 443, 1, "ann", "pw", false)), mine);

    // A thread's connections, network threads included, end with their thread.
    HttpStandIn server;
    QVERIFY(server.start());
    server.setReply("/a", HttpStandInReply{ 200, {}, "a", true, false });
    QThread thread;
    QPointer<SyncHttp> ended;
    bool fetched = false;
    connect(&thread, &QThread::started, &thread, [&] {
        ended = SyncHttp::connectionFor(pool, "127.0.0.1", server.port(), 0, "", "", false);
        ended->setTimeout(5000);
        QByteArray result;
        fetched = ended->syncGet("/a", result);
        thread.quit();
    }, Qt::DirectConnection);
    thread.start();
    QVERIFY(thread.wait(5000));
    QVERIFY(fetched);
    QVERIFY(ended.isNull());
}

void TestHttpConnectionPool::ownTableIsShared()
{
    auto pool = std::make_unique<Pool>();
    SyncHttp *mine = SyncHttp::connectionFor(*pool, "assets", 80, 0, "ann", "pw", false);
    SyncHttp *theirs = nullptr;
    std::thread worker([&] { theirs = SyncHttp::connectionFor(*pool, "assets", 80, 0, "ann", "pw", false); });
    worker.join();
    QCOMPARE(theirs, mine);
    QPointer<SyncHttp> watch(mine);
    pool.reset();
    QVERIFY(watch.isNull());
}

void TestHttpConnectionPool::configFilePaths()
{
    qunsetenv("QUILLMERE_PUBLIC_DOCUMENTS");
    QCOMPARE(Util::publicDocumentsFolder(), QStringLiteral("/etc/quillmere/"));
    QCOMPARE(Util::configFilePath("quillmere", "cluster.conf"),
             QStringLiteral("/etc/quillmere/Quillmere/quillmere/cluster.conf"));
    qputenv("QUILLMERE_PUBLIC_DOCUMENTS", "/srv/shared");
    QCOMPARE(Util::publicDocumentsFolder(), QStringLiteral("/srv/shared/"));
    QCOMPARE(Util::configFilePath("", "x"), QStringLiteral("/srv/shared/Quillmere//x"));
    qputenv("QUILLMERE_PUBLIC_DOCUMENTS", "/srv/shared/");
    QCOMPARE(Util::publicDocumentsFolder(), QStringLiteral("/srv/shared/"));
    qunsetenv("QUILLMERE_PUBLIC_DOCUMENTS");
}

QTEST_GUILESS_MAIN(TestHttpConnectionPool)
#include "tst_httpconnectionpool.moc"
