#include "clients/json/kelmjsonclient.h"
#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "standinclients.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtConcurrent>
#include <QtTest>

using TestSupport::AtStandIn;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;
using TestSupport::RecordedPauses;

namespace {

const QUuid otherSite("{5e000000-0000-4000-8000-0000000000a5}");

//! A client whose only address is what discovery reports.
class DiscoveredClient : public Kelm::JSONClient
{
public:
    // No address is passed on, so address() has to look one up for the given kind.
    explicit DiscoveredClient(int kind) : Kelm::JSONClient(kind, Util::Credentials()) {}
};

//! A monitor the test fills with hosts, beside the process's own.
class FedMonitor : public ServiceMonitorInterface
{
public:
    using ServiceMonitorInterface::ServiceMonitorInterface;
    QString kindName() const override { return QStringLiteral("site"); }
    // Nothing listens on the network; hosts enter this monitor through announce() alone.
    void start() override {}
    void stop() override {}

    // The host passes through BroadcastPacket::fromVariant and packetReceived, as a packet and not
    // as ready-made fields. A new random id per call makes each announcement a separate host. The
    // cluster is what later tells the client whether the host belongs to another site.
    void announce(const QString &address, const QString &service, const QUuid &cluster)
    {
        BroadcastPacket packet;
        packet.fromVariant(TestSupport::BroadcastSender::packet(
            QUuid::createUuid(), address, { TestSupport::BroadcastSender::service(service, 1) }, cluster, "B"));
        HostMonitor::Changes changes;
        hostMonitor(packet.ip, packet.id, QString())->packetReceived(changes, packet);
    }
};

// The caller owns the client. A fixed address keeps discovery out of the path tests, and as they
// send nothing, no server needs to listen on port 1. The site is used only together with the
// gateway.
Kelm::JSONClient *makeClient(int kind, bool gateway, const QUuid &site)
{
    auto *client = new DiscoveredClient(kind);
    client->pointAt(QHostAddress(QHostAddress::LocalHost), 1);
    if (gateway) {
        client->setUseGateway(true);
        client->setSite(site);
    }
    return client;
}

} // namespace

class TestKelmJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pathsAsSent_data();
    void pathsAsSent();
    void ports_data();
    void ports();
    void familyHeaders_data();
    void familyHeaders();
    void credentialsOnlyOverTls();
    void certificateVerified();
    void serviceRequests_data();
    void serviceRequests();
    void unreachableIsTriedSixTimes();
    void discoveryChoosesGatewayOnce();
    void discoveryWithoutProvider();
    void createCarriesOneKeyPerCall();
    void replyIds_data();
    void replyIds();

private:
    HttpStandIn m_server;
};

void TestKelmJSONClient::initTestCase()
{
    // The X-Kelm-Service header is derived from the application name, so the name is set before
    // any client sends a request.
    QCoreApplication::setApplicationName(QStringLiteral("Logger"));
    QVERIFY(m_server.start());
}

void TestKelmJSONClient::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    // The origin source is static, so one set by a row would otherwise still be active in the next
    // row and in the tests after it.
    Kelm::JSONClient::setOriginSource({});
}

void TestKelmJSONClient::pathsAsSent_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<QUuid>("site");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("warning");

    // In gateway paths the site id is written without braces.
    const QString s = otherSite.toString(QUuid::WithoutBraces);
    QTest::newRow("metadata") << int(ServiceKind::Metadata) << false << QUuid() << "/log_entries" << "/log_entries"
                              << "";
    // On a direct connection the service's prefix goes in front: "/cached" becomes
    // "/search/cached". Metadata, above, has an empty prefix and needs no warning for it.
    QTest::newRow("search") << int(ServiceKind::Search) << false << QUuid() << "/cached" << "/search/cached" << "";
    // "/ping" and "/version" go out bare on a direct connection, even for kinds that have a
    // prefix.
    QTest::newRow("search ping") << int(ServiceKind::Search) << false << QUuid() << "/ping" << "/ping" << "";
    QTest::newRow("scan version") << int(ServiceKind::Scan) << false << QUuid() << "/version" << "/version" << "";
    QTest::newRow("scan") << int(ServiceKind::Scan) << false << QUuid() << "/asset" << "/scan/asset" << "";
    QTest::newRow("streaming") << int(ServiceKind::Streaming) << false << QUuid() << "/x" << "/streaming/x" << "";
    // The prefix is not always the kind's name: transcode uses /ingest and storage uses /v1.
    QTest::newRow("transcode") << int(ServiceKind::Transcode) << false << QUuid() << "/jobs" << "/ingest/jobs" << "";
    QTest::newRow("storage") << int(ServiceKind::Storage) << false << QUuid() << "/jobs" << "/v1/jobs" << "";
    // A kind without a known prefix leaves the path unchanged and logs a warning that names the
    // kind.
    QTest::newRow("no prefix") << int(ServiceKind::FilesHttp) << false << QUuid() << "/a" << "/a"
                               << "Prefix not available for";
    // Through the gateway the path names site and service, as in
    // /api/v2/<site>.metadata/log_entries. With a null site, as in the next row, the part up to
    // the dot is dropped.
    QTest::newRow("gateway metadata") << int(ServiceKind::Metadata) << true << otherSite << "/log_entries"
                                      << "/api/v2/" + s + ".metadata/log_entries" << "";
    QTest::newRow("gateway without site") << int(ServiceKind::Metadata) << true << QUuid() << "/log_entries"
                                          << "/api/v2/metadata/log_entries" << "";
    // The exemption for "/ping" ends at the gateway, where the path is what names the service.
    QTest::newRow("gateway ping not exempt") << int(ServiceKind::Search) << true << QUuid() << "/ping"
                                             << "/api/v2/search/ping" << "";
    QTest::newRow("gateway zeq") << int(ServiceKind::Zeq) << true << QUuid() << "/a" << "/api/v2/quillmere/a" << "";
    // Storage is reached under v1 here, unlike the other gateway rows with their v2.
    QTest::newRow("gateway storage") << int(ServiceKind::Storage) << true << otherSite << "/a"
                                     << "/api/v1/" + s + ".storage/a" << "";
    QTest::newRow("gateway transcode") << int(ServiceKind::Transcode) << true << QUuid() << "/jobs"
                                       << "/api/v2/transcode/jobs" << "";
    // Without a gateway name the path is again left as it is, but the warning has its own text, so
    // the two cases can be told apart in the log.
    QTest::newRow("gateway ingest master") << int(ServiceKind::IngestMaster) << true << QUuid() << "/a" << "/a"
                                           << "Gateway prefix not available for";
}

void TestKelmJSONClient::pathsAsSent()
{
    QFETCH(int, kind);
    QFETCH(bool, gateway);
    QFETCH(QUuid, site);
    QFETCH(QString, path);
    QFETCH(QString, sent);
    QFETCH(QString, warning);
    QScopedPointer<Kelm::JSONClient> client(makeClient(kind, gateway, site));
    MessageLog log;
    // The log is opened before this call because the warning is written while the path is built.
    QCOMPARE(client->urlPrefix(path), sent);
    // A row without a warning demands that none at all was logged; the others look for the text
    // and the kind's key in one message.
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY(log.contains(QtWarningMsg, { warning, ServiceKind::key(kind) }));
}

void TestKelmJSONClient::ports_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<int>("explicitPort");
    QTest::addColumn<int>("port");
    QTest::newRow("metadata default") << int(ServiceKind::Metadata) << false << 0 << 12154;
    QTest::newRow("admin REST, not RPC") << int(ServiceKind::Admin) << false << 0 << 12104;
    // The gateway's port replaces that of the kind: search would not be on 8006 by itself.
    QTest::newRow("gateway") << int(ServiceKind::Search) << true << 0 << 8006;
    // A port given through pointAt outranks even the gateway's.
    QTest::newRow("explicit wins") << int(ServiceKind::Search) << true << 4711 << 4711;
}

void TestKelmJSONClient::ports()
{
    QFETCH(int, kind);
    QFETCH(bool, gateway);
    QFETCH(int, explicitPort);
    QFETCH(int, port);
    DiscoveredClient client(kind);
    client.setUseGateway(gateway);
    // An explicitPort of 0 stands for "not given": pointAt is skipped, and port() has to choose
    // from the kind and the gateway switch.
    if (explicitPort)
        client.pointAt(QHostAddress(QHostAddress::LocalHost), explicitPort);
    QCOMPARE(client.port(), port);
    // Data stream replies are allowed on direct connections only.
    QCOMPARE(client.allowsDataStream(), !gateway);
}

void TestKelmJSONClient::familyHeaders_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("sendOrigin");
    QTest::addColumn<QString>("origin");
    // In the three header columns an empty value stands for a header that is not expected.
    QTest::addColumn<QByteArray>("service");
    QTest::addColumn<QByteArray>("userHeader");
    QTest::addColumn<QByteArray>("originHeader");

    QTest::newRow("logger") << "Logger" << "ann" << true << "0c1d" << QByteArray("logger") << QByteArray("ann")
                            << QByteArray("0c1d");
    QTest::newRow("no origin source") << "Logger" << "ann" << true << "" << QByteArray("logger")
                                      << QByteArray("ann") << QByteArray();
    QTest::newRow("origin off") << "Logger" << "ann" << false << "0c1d" << QByteArray("logger")
                                << QByteArray("ann") << QByteArray();
    // Once the family words are taken out of "KelmServer" nothing is left, so no service header is
    // sent. "KelmIngestServer" in the next row leaves "ingest".
    QTest::newRow("family server name") << "KelmServer" << "" << true << "0c1d" << QByteArray() << QByteArray()
                                        << QByteArray("0c1d");
    QTest::newRow("family words removed") << "KelmIngestServer" << "bob" << true << "" << QByteArray("ingest")
                                          << QByteArray("bob") << QByteArray();
}

void TestKelmJSONClient::familyHeaders()
{
    QFETCH(QString, application);
    QFETCH(QString, user);
    QFETCH(bool, sendOrigin);
    QFETCH(QString, origin);
    QFETCH(QByteArray, service);
    QFETCH(QByteArray, userHeader);
    QFETCH(QByteArray, originHeader);
    QCoreApplication::setApplicationName(application);
    // For an empty origin no source is installed at all, and cleanup has already removed that of
    // the previous row.
    if (!origin.isEmpty())
        Kelm::JSONClient::setOriginSource([origin] { return origin; });
    m_server.addRoute("GET", "/ping", { HttpStandIn::json(QVariantMap{ { "server_time", "2021-03-05T10:00:00Z" } }) });
    AtStandIn<Kelm::JSONClient> client(m_server.port(), 0, int(ServiceKind::Metadata),
                                       Util::Credentials(user, QString()));
    client.setSendOrigin(sendOrigin);
    QCOMPARE(client.serverTime(), QDateTime(QDate(2021, 3, 5), QTime(10, 0), Qt::UTC));
    // The name is put back before the header checks, because a failing QCOMPARE returns at once
    // and would leave the row's name set for later tests.
    QCoreApplication::setApplicationName(QStringLiteral("Logger"));
    const HttpStandInRequest request = m_server.requests().last();
    QCOMPARE(request.header("X-Kelm-Service"), service);
    // The value alone could not tell a missing header from one that was sent empty, so its
    // presence is checked as well.
    QCOMPARE(request.hasHeader("X-Kelm-Service"), !service.isEmpty());
    QCOMPARE(request.header("X-Kelm-User"), userHeader);
    QCOMPARE(request.header("X-Kelm-Origin"), originHeader);
    QCOMPARE(request.hasHeader("X-Kelm-Origin"), !originHeader.isEmpty());
    // A plain read carries no key; createCarriesOneKeyPerCall covers the requests that do.
    QVERIFY(!request.hasHeader("Idempotency-Key"));
}

void TestKelmJSONClient::credentialsOnlyOverTls()
{
    m_server.addRoute("GET", "/ping", { HttpStandIn::json(QVariantMap{ { "server_time", "2021-03-05T10:00:00Z" } }) });
    Settings *settings = Settings::instance();
    const Settings::Key allow("client/allow-basic-over-http");
    {
        MessageLog log;
        AtStandIn<Kelm::JSONClient> client(m_server.port(), 0, int(ServiceKind::Metadata),
                                           Util::Credentials("ann", "secret"));
        QVERIFY(client.serverTime().isValid());
        // The second call is there for the warning count: two requests without credentials must
        // log just one warning. The requests themselves succeed, only the Authorization header is
        // held back.
        QVERIFY(client.serverTime().isValid());
        QVERIFY(!m_server.requests().last().hasHeader("Authorization"));
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY(log.contains(QtWarningMsg, "credentials not sent over plain HTTP"));
        QVERIFY(!log.contains("secret"));
    }
    // With this setting on, the same plain HTTP connection does carry the credentials.
    settings->setValue(allow, true, Settings::SessionStore);
    {
        AtStandIn<Kelm::JSONClient> client(m_server.port(), 0, int(ServiceKind::Metadata),
                                           Util::Credentials("ann", "secret2"));
        QVERIFY(client.serverTime().isValid());
        QCOMPARE(m_server.requests().last().header("Authorization"), "Basic " + QByteArray("ann:secret2").toBase64());
    }
    // An invalid value takes the place of the override, so the tests that follow do not run with
    // it.
    settings->setValue(allow, QVariant(), Settings::SessionStore);
}

void TestKelmJSONClient::certificateVerified()
{
    // This server speaks TLS and is local to the test, so its request list holds nothing from
    // other tests.
    HttpStandIn tls(HttpStandIn::Tls);
    QVERIFY(tls.start());
    tls.addRoute("GET", "/version", { HttpStandIn::json(QVariantList{ 5, 1 }) });
    Settings *settings = Settings::instance();
    const Settings::Key caFile("http/tls-ca-file");
    {
        AtStandIn<Kelm::JSONClient> client(tls.port(), 1, int(ServiceKind::Admin), Util::Credentials("ann", "pw"));
        client.setRetry(false);
        QCOMPARE(client.serverVersion(), Version());
        QVERIFY(Util::JSONClient::hasError());
    }
    // The connection broke off during the handshake. No HTTP request was made, so the credentials
    // of "ann" did not leave the client either.
    QCOMPARE(tls.requests().size(), 0);
    // A site's own certificate authority is configured, not the check turned off.
    settings->setValue(caFile, HttpStandIn::certificateFile(), Settings::SessionStore);
    {
        // A new user name: a new connection, made with the new trust.
        AtStandIn<Kelm::JSONClient> client(tls.port(), 1, int(ServiceKind::Admin), Util::Credentials("bob", "pw"));
        // The reply [5, 1] is filled up to four parts: a missing revision counts as 0 and a
        // missing sub-revision as -1.
        QCOMPARE(client.serverVersion(), Version(5, 1, 0, -1));
    }
    settings->setValue(caFile, QVariant(), Settings::SessionStore);
    // Only the call made with the configured authority got through, which makes "bob" the first
    // and sole request.
    QCOMPARE(tls.requests().size(), 1);
    QVERIFY(tls.requests().first().encrypted);
    QCOMPARE(tls.requests().first().header("Authorization"), "Basic " + QByteArray("bob:pw").toBase64());
}

void TestKelmJSONClient::serviceRequests_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QVariant>("result");

    const QVariant fallback(QStringLiteral("fallback"));
    // One number is enough: [4] is read as 4.0.0 with sub-revision -1.
    QTest::newRow("version [4]") << int(ServiceKind::Metadata) << QByteArray("/version")
                                 << HttpStandIn::json(QVariantList{ 4 }) << "version"
                                 << QVariant(QVariantList{ 4, 0, 0, -1 });
    QTest::newRow("version [3,2,1,7]") << int(ServiceKind::Metadata) << QByteArray("/version")
                                       << HttpStandIn::json(QVariantList{ 3, 2, 1, 7 }) << "version"
                                       << QVariant(QVariantList{ 3, 2, 1, 7 });
    // After a failure all four parts are -1, which differs from any version read from a reply,
    // where missing minor and revision parts become 0.
    QTest::newRow("version fails") << int(ServiceKind::Metadata) << QByteArray("/version")
                                   << HttpStandIn::json("down", 404) << "version"
                                   << QVariant(QVariantList{ -1, -1, -1, -1 });
    QTest::newRow("server time") << int(ServiceKind::Search) << QByteArray("/ping")
                                 << HttpStandIn::json(QVariantMap{ { "server_time", "2020-01-02T03:04:05Z" } })
                                 << "time" << QVariant(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // The request succeeds but has no server_time, and the result is an invalid date and time.
    QTest::newRow("server time missing") << int(ServiceKind::Search) << QByteArray("/ping")
                                         << HttpStandIn::json(QVariantMap{ { "up", true } }) << "time"
                                         << QVariant(QDateTime());
    // "setting:/thumbs" has nothing before the slash, so the group passed on is empty. The client
    // asks for the group "general" in its place, as the expected path shows.
    QTest::newRow("metadata setting") << int(ServiceKind::Metadata)
                                      << QByteArray("/metadata/settings/general/thumbs")
                                      << HttpStandIn::json(12) << "setting:/thumbs" << QVariant(12);
    QTest::newRow("search setting") << int(ServiceKind::Search)
                                    << QByteArray("/search/settings/search/exclude-virtual-subclips")
                                    << HttpStandIn::json(true) << "setting:search/exclude-virtual-subclips"
                                    << QVariant(true);
    // A null value counts as not set: the caller's default is returned although the request
    // succeeded. The next row gets the default because the request failed.
    QTest::newRow("qc setting null") << int(ServiceKind::Ostrel) << QByteArray("/qc/settings/general/x")
                                     << HttpStandIn::json(QVariant()) << "setting:/x" << fallback;
    QTest::newRow("setting fails") << int(ServiceKind::Admin) << QByteArray("/admin/settings/a/b")
                                   << HttpStandIn::json("no", 500) << "setting:a/b" << fallback;
}

void TestKelmJSONClient::serviceRequests()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, path);
    QFETCH(HttpStandInReply, reply);
    QFETCH(QString, request);
    QFETCH(QVariant, result);
    m_server.addRoute("GET", path, { reply });
    RecordedPauses pauses;
    AtStandIn<Kelm::JSONClient> client(m_server.port(), 0, kind, Util::Credentials());
    // With retries on, the row answered with status 500 could send more than the one request that
    // is checked below.
    client.setRetry(false);
    QVariant got;
    if (request == QLatin1String("version")) {
        const Version version = client.serverVersion();
        got = QVariantList{ version.majorVersion(), version.minorVersion(), version.revision(),
                            version.subRevision() };
        QCOMPARE(got, result);
    } else if (request == QLatin1String("time")) {
        got = client.serverTime();
        QCOMPARE(got, result);
    } else {
        // mid(8) cuts off "setting:", which is 8 characters long. From
        // "search/exclude-virtual-subclips" the split then gives the group "search" and the name
        // after the slash.
        const QStringList parts = request.mid(8).split(QLatin1Char('/'));
        got = client.getServiceSetting(parts.at(0), parts.at(1), QStringLiteral("fallback"));
        QCOMPARE(got, result);
    }
    QCOMPARE(m_server.requests().size(), 1);
    // The recorded target includes any query, so this also shows that none was added.
    QCOMPARE(m_server.requests().first().target, path);
}

void TestKelmJSONClient::unreachableIsTriedSixTimes()
{
    RecordedPauses pauses;
    // Nothing listens on this port, so each attempt to connect fails.
    AtStandIn<Kelm::JSONClient> client(HttpStandIn::closedPort(), 0, int(ServiceKind::Search), Util::Credentials());
    QVERIFY(client.retry()); // "client/retry-connect" defaults to on
    QVERIFY(!client.isReachable(1));
    // Six attempts have five waits between them. Each wait is twice the one before, from 5 up to
    // 80, and there is none after the last attempt.
    QCOMPARE(pauses.pauses(), (QList<quint64>{ 5, 10, 20, 40, 80 }));
    // A server that could not be reached in any attempt is reported as a timeout.
    QVERIFY(Util::JSONClient::lastTimedOut());
}

void TestKelmJSONClient::discoveryChoosesGatewayOnce()
{
    ServiceMonitor *monitor = ServiceMonitor::instance();
    auto *fed = new FedMonitor(monitor);
    // The monitor stays registered when this test ends, so its hosts remain visible to later
    // tests. discoveryWithoutProvider therefore asks for a kind that neither host offers.
    monitor->addMonitor(fed);
    // This host has a null cluster and is used directly. The next one belongs to otherSite, which
    // makes the client go through the gateway.
    fed->announce(QStringLiteral("10.9.8.7"), ServiceKind::key(ServiceKind::Search), QUuid());
    fed->announce(QStringLiteral("10.9.8.6"), ServiceKind::key(ServiceKind::Scan), otherSite);

    DiscoveredClient direct(ServiceKind::Search);
    // The lookup happens inside address(), so it is called before the gateway switch and the path
    // are examined.
    QCOMPARE(direct.address(), QHostAddress(QStringLiteral("10.9.8.7")));
    QVERIFY(!direct.usesGateway());
    QCOMPARE(direct.urlPrefix(QStringLiteral("/cached")), QStringLiteral("/search/cached"));

    // Several threads that share one client find the other site at once: one switch.
    DiscoveredClient remote(ServiceKind::Scan);
    // Capturing starts before the threads do, so that each switch to the gateway would be counted.
    MessageLog log;
    QList<QFuture<QHostAddress>> lookups;
    for (int i = 0; i < 8; ++i)
        lookups << QtConcurrent::run([&remote] { return remote.address(); });
    // All threads get the gateway's address, here the local host, and not the announced 10.9.8.6.
    // A thread that saw a half-finished switch would return something else.
    for (QFuture<QHostAddress> &lookup : lookups)
        QCOMPARE(lookup.result(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(log.debugs().filter(QStringLiteral("Service is on another site")).size(), 1);
    QVERIFY(remote.usesGateway());
    QCOMPARE(remote.site(), otherSite);
    // The switch changes the client as a whole: site, port, path prefix and the use of data
    // streams must all agree with the gateway once address() has returned.
    QVERIFY(!remote.allowsDataStream());
    QCOMPARE(remote.port(), 8006);
    QCOMPARE(remote.urlPrefix(QStringLiteral("/asset")),
             "/api/v2/" + otherSite.toString(QUuid::WithoutBraces) + ".scan/asset");
}

void TestKelmJSONClient::discoveryWithoutProvider()
{
    MessageLog log;
    DiscoveredClient client(ServiceKind::DeviceControl);
    client.setRetry(true);
    QVERIFY(client.address().isNull());
    QVERIFY(log.contains(QtWarningMsg, { "JSONClient: no address for", "KELM Device Control" }));
    QVERIFY(log.contains(QtWarningMsg, "Check that the service is running"));
    // Without an address the call fails before any HTTP exchange, so the status below is 0 and not
    // an HTTP code. The error text read next belongs to this call.
    QVERIFY(!client.serverVersion().isValid());
    QCOMPARE(Util::JSONClient::lastError(), QStringLiteral("Failed to get http object"));
    QCOMPARE(Util::JSONClient::lastStatusCode(), 0);
}

void TestKelmJSONClient::createCarriesOneKeyPerCall()
{
    // The first answer is lost after the service made the record: the repeat with
    // the same key gets that record, not a second one.
    HttpStandInReply lost = HttpStandIn::json(41, 201);
    lost.answer = false;
    HttpStandInReply proxyError = HttpStandIn::json(42, 201);
    proxyError.sentStatus = 500;
    // The 99 is a trap: the client would receive it only if its repeat were handled as a second
    // create.
    m_server.addRoute("POST", "/things", { lost, HttpStandIn::json(99, 201) });
    RecordedPauses pauses;
    AtStandIn<Kelm::JSONClient> client(m_server.port(), 0, int(ServiceKind::Metadata), Util::Credentials());
    QByteArray reply;
    {
        // The error scope is limited to one call by its block; the second create below gets a
        // scope of its own.
        Util::JSONClientLastError scope(&client);
        QVERIFY(client.doCreate(QStringLiteral("/things"), scope, "{}", reply));
    }
    QCOMPARE(reply, QByteArray("41"));
    QCOMPARE(m_server.routeHits("POST", "/things"), 1);
    QList<HttpStandInRequest> posts = m_server.requests("POST", "/things");
    QCOMPARE(posts.size(), 2);
    const QByteArray key = posts.at(0).header("Idempotency-Key");
    // The key must parse as a UUID that is not null.
    QCOMPARE(QUuid(QString::fromLatin1(key)).isNull(), false);
    QCOMPARE(posts.at(1).header("Idempotency-Key"), key);
    // A single pause of 5 means that exactly one repeat was needed.
    QCOMPARE(pauses.pauses(), QList<quint64>{ 5 });

    // A 500 sent after the work was done: the same; a new call has a new key.
    m_server.addRoute("POST", "/things", { proxyError, HttpStandIn::json(99, 201) });
    {
        Util::JSONClientLastError scope(&client);
        QVERIFY(client.doCreate(QStringLiteral("/things"), scope, "{}", reply));
    }
    QCOMPARE(reply, QByteArray("42"));
    posts = m_server.requests("POST", "/things");
    // The list was not cleared, so it holds both calls: entries 0 and 1 are the first, 2 and 3 the
    // second.
    QCOMPARE(posts.size(), 4);
    QVERIFY(posts.at(2).header("Idempotency-Key") != key);
    QCOMPARE(posts.at(3).header("Idempotency-Key"), posts.at(2).header("Idempotency-Key"));

    // Requests after the call carry no key.
    m_server.addRoute("GET", "/version", { HttpStandIn::json(QVariantList{ 1 }) });
    // The same client is used on purpose, since a key kept from the last create would show up in
    // this request.
    client.serverVersion();
    QVERIFY(!m_server.requests().last().hasHeader("Idempotency-Key"));
}

void TestKelmJSONClient::replyIds_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("id");
    QTest::newRow("number") << QByteArray("42") << 42;
    // A number sent as a JSON string is accepted as well.
    QTest::newRow("text") << QByteArray("\"7\"") << 7;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0, so values out of range
    // have to be refused and not converted.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << -1;
    QTest::newRow("huge") << QByteArray("1e300") << -1;
    QTest::newRow("object") << QByteArray("{\"id\":3}") << -1;
    // An empty reply gives -1, like one that is not a number; callers need to handle just this one
    // value.
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestKelmJSONClient::replyIds()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, id);
    MessageLog log;
    // replyId is static and works on the bytes alone, so neither a client nor the server takes
    // part.
    QCOMPARE(Kelm::JSONClient::replyId(reply), id);
}


QTEST_MAIN(TestKelmJSONClient)
#include "tst_kelmjsonclient.moc"
