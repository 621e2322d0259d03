// The storage servers behind the mount points against the HTTP stand-in, on a
// fake clock: one request per five seconds, failures asked again.

#include "archive/storagemanagementserver.h"
#include "clients/json/adminjsonclient.h"
#include "clients/json/standinclients.h"

#include <QtTest>

using TestSupport::HttpStandIn;

// Drives one server object through a failure, a success and the end of its cache. The clock is
// m_now, which moves when the test adds to it, so the edge of the lifetime can be hit to the
// millisecond without sleeping.
class TestStorageManagementServer : public QObject
{
    Q_OBJECT

private:
    HttpStandIn m_http;
    TestSupport::RecordedPauses m_pauses;
    qint64 m_now = 0;

private slots:
    void initTestCase() { QVERIFY(m_http.start()); }

    void cachedForFiveSeconds()
    {
        // Shared, because the route's handler copies the pointer and stays in m_http after this
        // function has returned.
        auto failing = std::make_shared<QAtomicInt>(1);
        const QVariantList servers{QVariantMap{{"serverName", "fs1"},
                                               {"interfaces", QVariantList{QVariantMap{{"address", "10.0.0.1"}}}}}};
        m_http.addRoute("GET", "/mountpoints/servers", [failing, servers](const TestSupport::HttpStandInRequest &) {
            return failing->loadAcquire() ? HttpStandIn::json(QStringLiteral("down"), 500) : HttpStandIn::qvariant(servers);
        });
        const quint16 port = m_http.port();
        Zeq::Server server(
            [port] {
                return std::make_unique<TestSupport::AtStandIn<Admin::JSONClient>>(port, 0, QStringLiteral("ann"),
                                                                                   QStringLiteral("pw"));
            },
            [this] { return m_now; });

        QList<Util::ServerInfo> list;
        QVERIFY(!server.mountPointServers(&list));
        QVERIFY(!server.lastError().isEmpty());
        // Taken as a baseline instead of expecting 1: the client may repeat a failed request by
        // itself.
        const int failedHits = m_http.routeHits("GET", "/mountpoints/servers");

        failing->storeRelease(0);
        QVERIFY(server.mountPointServers(&list));
        // The clock has not moved since the failure, so this extra hit shows that a failed answer
        // does not start a lifetime.
        QCOMPARE(m_http.routeHits("GET", "/mountpoints/servers"), failedHits + 1);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().serverName, QStringLiteral("fs1"));
        m_now += 100;
        QVERIFY(server.mountPointServers(&list));
        // The answer's age is now 100 + (lifetimeMs - 100), exactly lifetimeMs, and still counts
        // as fresh.
        m_now += Zeq::Server::lifetimeMs - 100;
        QVERIFY(server.mountPointServers(&list));
        QCOMPARE(m_http.routeHits("GET", "/mountpoints/servers"), failedHits + 1);
        // One millisecond past the lifetime the next call asks again.
        m_now += 1;
        QVERIFY(server.mountPointServers(&list));
        QCOMPARE(m_http.routeHits("GET", "/mountpoints/servers"), failedHits + 2);
    }
};

QTEST_GUILESS_MAIN(TestStorageManagementServer)
#include "tst_storagemanagementserver.moc"
