// The ingest server list: servers from the admin service's list and from the
// daemons' broadcasts, side by side on 127.0.0.2 and 127.0.0.3 with one port;
// who gets the user's password; the REST clients per host; the capture messages
// and how long a clip counts as being captured.

#include "support/broadcastsender.h"
#include "support/ingeststandin.h"
#include "support/messagelog.h"

#include "clients/json/ingestjsonclient.h"
#include "data/userdata.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "ingest/sourcemodel.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "util/settings.h"
#include "util/version.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using Ingest::Server;
using Ingest::Servers;
using TestSupport::BroadcastSender;
using TestSupport::IngestStandIn;
using TestSupport::MessageLog;

namespace {

const QHostAddress kListed(QStringLiteral("127.0.0.2"));
const QHostAddress kBroadcast(QStringLiteral("127.0.0.3"));

void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

//! A port free on both addresses, as the servers share one fixed port.
quint16 sharedPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first;
        if (!first.listen(kListed, 0))
            continue;
        QTcpServer second;
        if (second.listen(kBroadcast, first.serverPort()))
            return first.serverPort();
    }
    return 0;
}

ServiceDetails details(const QHostAddress &address, const QUuid &hostId)
{
    ServiceDetails d;
    d.address = address;
    d.password = hostId.toString(QUuid::WithoutBraces);
    return d;
}

struct Fixture
{
    Fixture()
    {
        udpPort = BroadcastSender::freePort();
        setSetting("broadcast-port", udpPort);
        monitor.reset(new ServiceMonitor);
        Servers::Sources sources;
        sources.ingestServers = [this] { return listed; };
        sources.tulvoServers = [this] { return tulvo; };
        sources.monitor = [this] { return monitor.get(); };
        sources.networkMode = [] { return 2; };
        sources.setCapturingFiles = [this](const QList<int> &ids) { handedOver.append(ids); };
        sources.clock = [this] { return now; };
        servers.reset(new Servers(sources));
    }
    ~Fixture()
    {
        if (servers)
            servers->stopMonitoring();
    }

    bool announce(const QUuid &hostId, const QHostAddress &address, quint16 port)
    {
        return sender.send(BroadcastSender::datagram(BroadcastSender::packet(
                               hostId, address.toString(), {BroadcastSender::service("ingest", port)}, QUuid(),
                               QString(), Version::current().toString())),
                           udpPort);
    }

    quint16 udpPort = 0;
    BroadcastSender sender;
    std::unique_ptr<ServiceMonitor> monitor;
    QList<ServiceDetails> listed;
    QList<ServiceDetails> tulvo;
    QList<QList<int>> handedOver;
    qint64 now = 1000;
    std::unique_ptr<Servers> servers;
};

//! A discovery source that reports itself as a Consul agent.
class ConsulLikeMonitor : public ServiceMonitorInterface
{
public:
    using ServiceMonitorInterface::ServiceMonitorInterface;
    QString kindName() const override { return QStringLiteral("consul"); }
    void start() override {}
    void stop() override {}

    void report(const QUuid &hostId, const QHostAddress &address, quint16 port)
    {
        BroadcastPacket packet;
        packet.fromVariant(BroadcastSender::packet(hostId, address.toString(),
                                                   {BroadcastSender::service("ingest", port)}));
        HostMonitor::Changes changes;
        hostMonitor(packet.ip, packet.id, QString())->packetReceived(changes, packet);
    }
};

QVariantMap clipsMessage(const QUuid &server, bool transcode, const QVariantList &ids)
{
    return {{"server_id", server.toString(QUuid::WithoutBraces)}, {"is_transcode_service", transcode},
            {"clip_ids", ids}};
}

} // namespace

class TestIngestServers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("CONSUL_HTTP_ADDR");
        setSetting("qrpc-heartbeat", 0);
        setSetting("qrpc-timeout", 3000);
        Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("s3cret"));
    }

    // The listed server gets the login; the one a broadcast names is connected to
    // but never hears the password, and is not announced as connected.
    void passwordOnlyToListedServers()
    {
        const quint16 port = sharedPort();
        QVERIFY(port != 0);
        setSetting("ingest-qrpc-port", port);
        IngestStandIn listedServer(kListed, port);
        IngestStandIn rogue(kBroadcast, port);
        for (IngestStandIn *s : {&listedServer, &rogue})
            s->setAccount(QStringLiteral("bob"), QStringLiteral("s3cret"));
        const QUuid listedId = QUuid::createUuid();
        listedServer.setId(listedId);

        MessageLog log;
        Fixture f;
        f.listed = {details(kListed, listedId)};
        QSignalSpy changed(f.servers.get(), &Servers::serversChanged);
        f.servers->setMonitoringEnabled(true);
        QCOMPARE(f.servers->servers().size(), 1);
        QVERIFY(f.announce(QUuid::createUuid(), kBroadcast, port));
        QTRY_COMPARE(f.servers->servers().size(), 2);

        QTRY_VERIFY(f.servers->servers().at(0)->isConnected());
        // The sign-in follows the connection.
        QTRY_COMPARE(listedServer.logins().size(), 1);
        QTRY_VERIFY(log.contains(QtWarningMsg, {kBroadcast.toString(), "the password is not sent"}));
        QVERIFY(rogue.calls(4) > 0);
        QVERIFY(rogue.logins().isEmpty());
        QVERIFY(!f.servers->servers().at(1)->isConnected());
        QCOMPARE(f.servers->serverForSource(listedId), f.servers->servers().at(0));
        QCOMPARE(f.servers->serverForSource(QUuid()), nullptr);
        QVERIFY(changed.count() >= 3); // two servers added, one connected

        // The same address from both sources is one server.
        f.listed.append(details(kBroadcast, QUuid::createUuid()));
        f.servers->refresh();
        QCOMPARE(f.servers->servers().size(), 2);
        QCOMPARE(f.servers->servers().at(1)->trustedAddress(), kBroadcast);

        f.servers->stopMonitoring();
        QVERIFY(f.servers->servers().isEmpty());
        QTRY_COMPARE(listedServer.calls(9), 1);
        QCOMPARE(rogue.calls(9), 0);
    }

    // A host that a Consul agent reports is vouched for: it gets the login.
    void consulHostGetsLogin()
    {
        const quint16 port = sharedPort();
        QVERIFY(port != 0);
        setSetting("ingest-qrpc-port", port);
        IngestStandIn standin(kBroadcast, port);
        standin.setAccount(QStringLiteral("bob"), QStringLiteral("s3cret"));
        Fixture f;
        f.monitor.reset(new ServiceMonitor(ServiceMonitor::NoPrimary));
        auto *consul = new ConsulLikeMonitor(f.monitor.get());
        f.monitor->addMonitor(consul);
        QCOMPARE(f.monitor->monitorKind(), 2);
        f.servers.reset();
        Servers::Sources sources;
        sources.ingestServers = [] { return QList<ServiceDetails>(); };
        sources.tulvoServers = [] { return QList<ServiceDetails>(); };
        ServiceMonitor *monitor = f.monitor.get();
        sources.monitor = [monitor] { return monitor; };
        sources.networkMode = [] { return 2; };
        Servers servers(sources);
        servers.setMonitoringEnabled(true);
        consul->report(QUuid::createUuid(), kBroadcast, port);
        f.monitor->notifyServicesChanged();
        QCOMPARE(servers.servers().size(), 1);
        QCOMPARE(servers.servers().first()->trustedAddress(), kBroadcast);
        QTRY_VERIFY(servers.servers().first()->isConnected());
        QTRY_COMPARE(standin.logins().size(), 1);
        servers.stopMonitoring();
    }

    // The model lists the connected servers' sources sorted by name and index,
    // labelled as the admin service names them, marked when a job uses them.
    void sourceModel()
    {
        const quint16 port = sharedPort();
        QVERIFY(port != 0);
        setSetting("ingest-qrpc-port", port);
        IngestStandIn standin(kListed, port);
        standin.setAccount(QStringLiteral("bob"), QStringLiteral("s3cret"));
        const QUuid serverId = QUuid::createUuid();
        standin.setId(serverId);
        const Ingest::Source b(QUuid::createUuid(), "sdi", "Input two", 2);
        const Ingest::Source a(QUuid::createUuid(), "sdi", "Input one", 1);
        standin.setSources({b, a});
        Ingest::JobDescription job;
        job.id = QUuid::createUuid();
        job.sourceIds = {b.id()};
        job.type = Ingest::UserJob;
        job.state = JobInProgress;
        standin.setJobs({job});
        Fixture f;
        f.listed = {details(kListed, serverId)};
        f.servers->setMonitoringEnabled(true);
        QTRY_VERIFY(f.servers->servers().at(0)->isConnected());

        Ingest::Source labelled(QUuid(), "sdi", QString(), 2);
        labelled.setServerId(serverId);
        labelled.setLabel("Camera B");
        Ingest::SourceModel model(f.servers.get(), [labelled] { return QList<Ingest::Source>{labelled}; });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.refresh();
        // The sources come when the server answers, and the model shows them then.
        QTRY_COMPARE(model.rowCount(), 2);
        QCOMPARE(model.sources().at(0).id(), a.id());
        QCOMPARE(model.sources().at(1).label(), QStringLiteral("Camera B"));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("Camera B"));
        QVERIFY(model.sources().at(0).label().isEmpty());
        QCOMPARE(model.data(model.index(0, 0)).toString(), a.displayName());
        QCOMPARE(Ingest::SourceModel::findMatchingSourceName({}, a), QString());
        model.refresh();
        // The sources come when the server answers, and the model shows them then.
        QTRY_COMPARE(model.rowCount(), 2);
    }

    void restClients()
    {
        Fixture f;
        const QUuid tulvoHost = QUuid::createUuid();
        f.listed = {details(kListed, QUuid::createUuid())};
        f.tulvo = {details(QHostAddress("127.0.0.5"), tulvoHost)};
        f.servers->refresh();
        const auto clients = f.servers->jsonClients();
        QCOMPARE(clients.size(), 2);
        QCOMPARE(clients.at(0)->variant(), 0);
        QCOMPARE(clients.at(0)->hostId(), f.servers->servers().at(0)->id());
        QCOMPARE(clients.at(1)->variant(), 1);
    }

    // In manual network mode the admin service's list also names the ingest host
    // as a configured host, which no daemon announces: its server still gets a
    // REST client, with the server's id, for the capture view and thumbnails.
    void restClientOfAConfiguredHost()
    {
        Fixture f;
        f.listed = {details(kListed, QUuid::createUuid())};
        f.monitor->setStaticHost(ServiceKind::Ingest, kListed);
        QCOMPARE(f.monitor->providers(ServiceKind::Ingest).size(), 1);
        f.servers->refresh();
        QCOMPARE(f.servers->servers().size(), 1);
        const auto clients = f.servers->jsonClients();
        QCOMPARE(clients.size(), 1);
        QCOMPARE(clients.at(0)->variant(), 0);
        QCOMPARE(clients.at(0)->address(), kListed);
        QCOMPARE(clients.at(0)->hostId(), f.servers->servers().at(0)->id());
    }

    void captureMessages()
    {
        Fixture f;
        SystemMessageHandlerInterface *receiver = f.servers->messageReceiver();
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        QVERIFY(receiver->handleMessage("ingest:capture:clips", clipsMessage(a, false, {5, 3})));
        QVERIFY(receiver->handleMessage("ingest:capture:clips", clipsMessage(b, false, {3})));
        QVERIFY(receiver->handleMessage("ingest:capture:clips", "not a message"));
        QVERIFY(!receiver->handleMessage("capture:changed", QVariant()));
        QTRY_COMPARE(f.handedOver.size(), 1);
        QCOMPARE(f.handedOver.last(), (QList<int>{3, 3, 5}));

        // The same set again hands nothing over; a transcode message makes its own entry.
        QVERIFY(receiver->handleMessage("ingest:capture:clips", clipsMessage(a, false, {5, 3})));
        QVERIFY(receiver->handleMessage("ingest:capture:clips", clipsMessage(a, true, {7})));
        QTRY_COMPARE(f.handedOver.size(), 2);
        QCOMPARE(f.handedOver.last(), (QList<int>{3, 3, 5, 7}));

        // Without further messages the clips stop counting once their entries
        // are more than 10 s old: a re-evaluation is due by then.
        const int due = f.servers->nextCaptureExpiry();
        QVERIFY2(due > 0 && due <= 11000, qPrintable(QString::number(due)));
        f.now += 11000;
        QVERIFY(QMetaObject::invokeMethod(dynamic_cast<QObject *>(receiver), "onCapturingFilesChanged"));
        QCOMPARE(f.handedOver.last(), QList<int>());
        QCOMPARE(f.servers->nextCaptureExpiry(), -1);

        QSignalSpy jobs(f.servers.get(), &Servers::recordingJobsChanged);
        QVERIFY(receiver->handleMessage("captures:changed:extra", QVariant()));
        QCOMPARE(jobs.count(), 0);
        QTRY_COMPARE(jobs.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestIngestServers)
#include "tst_servers.moc"
