#include "services/consuljsonclient.h"
#include "services/hostmonitor.h"
#include "services/servicemonitorconsul.h"
#include "support/consulstandin.h"
#include "support/messagelog.h"
#include "util/buildinfo.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::ConsulStandIn;

namespace {

const QUuid localGroup("{10000000-0000-4000-8000-000000000001}");
const QUuid otherGroup("{20000000-0000-4000-8000-000000000002}");
const QUuid machine("{30000000-0000-4000-8000-000000000003}");

ConsulStandIn::Instance instance(const QString &service, const QString &address, int port,
                                 const QVariantMap &meta = {}, const QString &status = QStringLiteral("passing"))
{
    ConsulStandIn::Instance i;
    i.node = QStringLiteral("node-") + address;
    i.nodeAddress = address;
    i.id = service + QLatin1Char('-') + address;
    i.service = service;
    i.port = port;
    i.meta = meta;
    i.checks = { { i.id, status, QStringLiteral("service:") + i.id } };
    return i;
}

QVariantMap entry(const BroadcastPacket &packet, int index)
{
    return packet.data.toList().value(index).toMap();
}

} // namespace

Q_DECLARE_METATYPE(QList<TestSupport::ConsulStandIn::Check>)

class TestServiceMonitorConsul : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void agentAddresses_data();
    void agentAddresses();
    void configuration();
    void untranslatedNamesOnly();
    void oneMonitorPerAddress();
    void checksDecideState_data();
    void checksDecideState();
    void madeUpHostIds();
    void buildAndRelease();
    void otherClusters();
    void failedHealthDropsAll();
    void leaderRecords();
    void passes();
    void passesOnThePool();

private:
    QList<BroadcastPacket> packets();

    ConsulStandIn m_consul;
    ServiceMonitor *m_owner = nullptr;
    ServiceMonitorConsul *m_monitor = nullptr;
    QDateTime m_now;
};

void TestServiceMonitorConsul::initTestCase()
{
    QVERIFY(m_consul.start());
    // The agent as a URL, the form Consul's own tools take.
    qputenv("CONSUL_HTTP_ADDR", QByteArray("http://127.0.0.1:") + QByteArray::number(m_consul.port()));
    qputenv("CONSUL_HTTP_PORT", "1");
    qputenv("QUILLMERE_CLUSTER_UUID", localGroup.toByteArray());
    qputenv("QUILLMERE_CLUSTER_NAME", "Local");
    Settings::instance()->setValue(Settings::Key("consul/poll-interval"), 5, Settings::SessionStore);
}

void TestServiceMonitorConsul::init()
{
    m_consul.clearCatalogue();
    m_consul.clearFailures();
    for (const char *kind : { "admin", "scan", "sync", "zeq" })
        m_consul.removeKey(QStringLiteral("service/%1/leader").arg(QLatin1String(kind)));
    m_owner = new ServiceMonitor(ServiceMonitor::NoPrimary);
    m_monitor = new ServiceMonitorConsul(m_owner);
    // Passes run when the test says: poll() on this thread, or onCheckTimeout().
    m_monitor->stop();
    m_owner->addMonitor(m_monitor);
    m_now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    m_monitor->setClock([this] { return m_now; });
}

void TestServiceMonitorConsul::cleanup()
{
    delete m_owner;
}

QList<BroadcastPacket> TestServiceMonitorConsul::packets()
{
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    return m_monitor->servicePackets(client);
}

void TestServiceMonitorConsul::agentAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("https");
    QTest::newRow("bare host") << "consul.local" << "consul.local" << -1 << false;
    QTest::newRow("bare address") << "10.0.0.4" << "10.0.0.4" << -1 << false;
    QTest::newRow("host and port") << "10.0.0.4:8501" << "10.0.0.4" << 8501 << false;
    QTest::newRow("http url") << "http://10.0.0.4:8500" << "10.0.0.4" << 8500 << false;
    QTest::newRow("http url without port") << "http://consul.local" << "consul.local" << -1 << false;
    QTest::newRow("https url") << "https://consul.local:8501/" << "consul.local" << 8501 << true;
    QTest::newRow("bare ipv6") << "::1" << "::1" << -1 << false;
    QTest::newRow("bracketed ipv6 and port") << "[::1]:8500" << "::1" << 8500 << false;
    QTest::newRow("padded") << "  10.0.0.4  " << "10.0.0.4" << -1 << false;
    QTest::newRow("empty") << "" << "" << -1 << false;
    QTest::newRow("other scheme") << "ftp://10.0.0.4" << "" << -1 << false;
    QTest::newRow("bad port") << "10.0.0.4:99999" << "" << -1 << false;
}

void TestServiceMonitorConsul::agentAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, https);
    TestSupport::MessageLog log;
    const ServiceMonitorConsul::AgentAddress agent = ServiceMonitorConsul::parseAgentAddress(text);
    QCOMPARE(agent.host, host);
    QCOMPARE(agent.port, port);
    QCOMPARE(agent.https, https);
}

void TestServiceMonitorConsul::configuration()
{
    QCOMPARE(ServiceMonitorConsul::consulHost(), QStringLiteral("127.0.0.1"));
    // The port given with the address beats CONSUL_HTTP_PORT.
    QCOMPARE(m_monitor->port(), int(m_consul.port()));
    QCOMPARE(m_monitor->kindName(), QStringLiteral("consul"));
    QCOMPARE(m_owner->monitorKind(), 2);
    m_monitor->setPort(1234);
    QCOMPARE(m_monitor->port(), 1234);
    QCOMPARE(m_monitor->pollInterval(), 5);

    Settings::instance()->setValue(Settings::Key("consul/poll-interval"), 0, Settings::SessionStore);
    TestSupport::MessageLog log;
    ServiceMonitorConsul idle(m_owner);
    Settings::instance()->setValue(Settings::Key("consul/poll-interval"), 5, Settings::SessionStore);
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("ServiceMonitorConsul: polling is disabled")));
    QCOMPARE(idle.pollInterval(), 0);
}

void TestServiceMonitorConsul::untranslatedNamesOnly()
{
    m_consul.addInstance("consul", instance("consul", "10.0.0.1", 8300));
    m_consul.addInstance("web", instance("web", "10.0.0.1", 80));
    m_consul.addInstance("postgres", instance("postgres", "10.0.0.1", 5432));
    TestSupport::MessageLog log;
    QVERIFY(packets().isEmpty());
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    // Only the catalogue was asked: names of no kind get no health request.
    for (const auto &request : m_consul.requests())
        QVERIFY(!request.target.startsWith("/v1/health/service/web"));
}

void TestServiceMonitorConsul::oneMonitorPerAddress()
{
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, { { "machine_id", machine.toString() } }));
    m_consul.addInstance("qlm-mysql", instance("qlm-mysql", "10.0.0.1", 3306));
    m_consul.addInstance("storage_api", instance("storage_api", "10.0.0.2", 8083, { { "hostname", "store" } }));
    ConsulStandIn::Instance own = instance("amqp", "10.0.0.3", -1);
    own.address = QStringLiteral("10.9.9.9");
    own.meta = { { "hostname", "broker" } };
    m_consul.addInstance("amqp", own);
    const QList<BroadcastPacket> list = packets();
    QCOMPARE(list.size(), 3);
    // Catalogue order: admin, amqp, qlm-mysql, storage_api.
    const BroadcastPacket &first = list.at(0);
    QCOMPARE(first.ip, QHostAddress("10.0.0.1"));
    QCOMPARE(first.id, machine);
    QCOMPARE(first.hostname, QStringLiteral("node-10.0.0.1"));
    QCOMPARE(first.groupId, localGroup);
    QCOMPARE(first.groupName, QStringLiteral("Local"));
    QCOMPARE(entry(first, 0), (QVariantMap{ { "name", "admin" }, { "port", 12104 }, { "state", "running" },
                                            { "type", "monitored_process" } }));
    QCOMPARE(entry(first, 1), (QVariantMap{ { "name", "mysqld" }, { "port", 3306 }, { "state", "running" },
                                            { "type", "unixservice" } }));
    const BroadcastPacket &broker = list.at(1);
    QCOMPARE(broker.ip, QHostAddress("10.9.9.9"));
    QCOMPARE(broker.hostname, QStringLiteral("broker"));
    QCOMPARE(entry(broker, 0).value("port").toInt(), 65535);
    QCOMPARE(entry(broker, 0).value("type").toString(), QStringLiteral("unixservice"));
    const BroadcastPacket &store = list.at(2);
    // A service without its own address takes the node's address and name.
    QCOMPARE(store.hostname, QStringLiteral("node-10.0.0.2"));
    QCOMPARE(entry(store, 0).value("name").toString(), QStringLiteral("storage"));
    QCOMPARE(entry(store, 0).value("type").toString(), QStringLiteral("monitored_process"));
}

void TestServiceMonitorConsul::checksDecideState_data()
{
    QTest::addColumn<QList<ConsulStandIn::Check>>("checks");
    QTest::addColumn<QString>("state");
    const QString id = QStringLiteral("admin-10.0.0.1");
    QTest::newRow("own check passing") << QList<ConsulStandIn::Check>{ { id, "passing" } } << "running";
    QTest::newRow("own failing, node passing") << QList<ConsulStandIn::Check>{ { id, "critical", "a" }, { "", "passing", "b" } }
                                               << "stopped";
    QTest::newRow("second own check passing") << QList<ConsulStandIn::Check>{ { id, "warning", "a" }, { id, "passing", "b" } }
                                              << "running";
    QTest::newRow("no checks") << QList<ConsulStandIn::Check>{} << "stopped";
    QTest::newRow("check without id dropped") << QList<ConsulStandIn::Check>{ { id, "passing", "" } } << "stopped";
}

void TestServiceMonitorConsul::checksDecideState()
{
    QFETCH(QList<ConsulStandIn::Check>, checks);
    QFETCH(QString, state);
    ConsulStandIn::Instance admin = instance("admin", "10.0.0.1", 12104);
    admin.checks = checks;
    m_consul.addInstance("admin", admin);
    const QList<BroadcastPacket> list = packets();
    QCOMPARE(list.size(), 1);
    QCOMPARE(entry(list.first(), 0).value("state").toString(), state);
}

void TestServiceMonitorConsul::madeUpHostIds()
{
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104));
    TestSupport::MessageLog log;
    const QUuid madeUp = packets().first().id;
    QVERIFY(!madeUp.isNull());
    QCOMPARE(packets().first().id, madeUp);
    m_consul.clearCatalogue();
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, { { "machine_id", "not a uuid" } }));
    QCOMPARE(packets().first().id, madeUp);
    QVERIFY(log.contains(QtWarningMsg, QStringList{ "Found null machine id in consul service metadata", "admin" }));
    m_consul.clearCatalogue();
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, { { "machine_id", machine.toString() } }));
    QCOMPARE(packets().first().id, machine);
    m_consul.clearCatalogue();
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104));
    QCOMPARE(packets().first().id, machine);
}

void TestServiceMonitorConsul::buildAndRelease()
{
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, { { "build_id", 20240501 }, { "release_id", "2024.2.1" } }));
    m_consul.addInstance("scan", instance("scan", "10.0.0.2", 12134));
    m_consul.addInstance("sync", instance("sync", "10.0.0.3", 12224, { { "build_id", 1e300 } }));
    const QList<BroadcastPacket> list = packets();
    QCOMPARE(list.at(0).buildId, QStringLiteral("20240501"));
    QCOMPARE(list.at(0).version, Version(2024, 2, 1));
    QCOMPARE(list.at(1).buildId, BuildInfo::buildId());
    QCOMPARE(list.at(1).version, Version::current());
    QCOMPARE(list.at(2).buildId, QStringLiteral("0"));
}

void TestServiceMonitorConsul::otherClusters()
{
    QSignalSpy changed(m_owner, &ServiceMonitor::clustersChanged);
    m_monitor->setCluster(Cluster(localGroup, "Local"), false);
    const QVariantMap other{ { "cluster_id", otherGroup.toString() }, { "cluster_name", "Other" } };
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, other));
    m_consul.addInstance("admin", instance("admin", "10.0.0.2", 12104));
    m_consul.addInstance("scan", instance("scan", "10.0.0.3", 12134, other));
    TestSupport::MessageLog log;
    const QList<BroadcastPacket> list = packets();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().ip, QHostAddress("10.0.0.2"));
    QCOMPARE(m_monitor->clusters(), (QList<Cluster>{ Cluster(otherGroup, ""), Cluster(localGroup, "") }));
    QCOMPARE(log.texts(QtDebugMsg).filter(QStringLiteral("new cluster discovered:")).size(), 1);
    QTRY_COMPARE(changed.count(), 1);
    packets();
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
}

void TestServiceMonitorConsul::failedHealthDropsAll()
{
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104));
    m_consul.addInstance("zeq", instance("zeq", "10.0.0.2", 8084));
    m_consul.failPath("/v1/health/service/zeq", 500);
    TestSupport::MessageLog log;
    QVERIFY(packets().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Failed to ask consul for service health.")));
    m_consul.failPath("/v1/catalog", 503);
    QVERIFY(packets().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Failed to ask consul for service names.")));
    m_consul.clearFailures();
    m_consul.clearCatalogue();
    QVERIFY(packets().isEmpty());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("consul returned no services")));
}

void TestServiceMonitorConsul::leaderRecords()
{
    const QUuid session = m_consul.createSession("leader");
    m_consul.setKey("service/admin/leader", QVariantMap{ { "machine_id", machine.toString() }, { "hostname", "alpha" } },
                    session);
    m_consul.setKey("service/scan/leader", QVariantMap{ { "machine_id", machine.toString() } });
    m_consul.setKey("service/sync/leader", QVariantMap{ { "hostname", "no id" } }, session);
    m_consul.setKey("service/zeq/leader", QVariantMap{ { "machine_id", machine.toString() } }, session);
    Consul::JSONClient client(QHostAddress::LocalHost, m_consul.port());
    const QList<LeaderRecord> records = m_monitor->leaderRecords(client);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().kind, 3);
    QCOMPARE(records.first().hostId, machine);
    QCOMPARE(records.first().hostName, QStringLiteral("alpha"));
    int keyReads = 0;
    for (const auto &request : m_consul.requests())
        keyReads += request.target.startsWith("/v1/kv/service/") ? 1 : 0;
    QCOMPARE(keyReads, 7);

    m_consul.failPath("/v1/kv/service/pmr", 500);
    QVERIFY(m_monitor->leaderRecords(client).isEmpty());
    m_consul.clearFailures();
    m_consul.clearRequests();
    m_monitor->setRemoteCluster(true);
    QVERIFY(m_monitor->leaderRecords(client).isEmpty());
    QVERIFY(m_consul.requests().isEmpty());
    m_monitor->setRemoteCluster(false);
}

void TestServiceMonitorConsul::passes()
{
    QSignalSpy services(m_owner, &ServiceMonitor::servicesChanged);
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, { { "machine_id", machine.toString() } }));
    m_consul.addInstance("amqp", instance("amqp", "10.0.0.2", 5672));
    m_monitor->poll();
    QCOMPARE(services.count(), 1);
    QVERIFY(services.first().first().toUuid().isNull());
    QCOMPARE(m_owner->providers(35).size(), 1);
    QCOMPARE(m_owner->hostAddress(3), QHostAddress("10.0.0.1"));

    // Leaders from the key-value store.
    const QUuid session = m_consul.createSession("leader");
    m_consul.setKey("service/admin/leader", QVariantMap{ { "machine_id", machine.toString() }, { "hostname", "a" } },
                    session);
    m_monitor->poll();
    QCOMPARE(services.count(), 2);
    QCOMPARE(m_owner->hostServices(machine), (Kelm::ServiceList{ 3 }));
    bool leader = false;
    QVERIFY(m_monitor->hostMonitor(QHostAddress("10.0.0.1"), machine, QString())->provides(3, leader));
    QVERIFY(leader);
    m_monitor->poll();
    QCOMPARE(services.count(), 2);

    // A host gone from the catalogue goes once it has been silent for 2 × 5 s.
    m_consul.clearCatalogue();
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104, { { "machine_id", machine.toString() } }));
    m_monitor->poll();
    QCOMPARE(m_owner->hosts(Cluster()).size(), 2);
    m_now = m_now.addSecs(10);
    m_monitor->poll();
    QCOMPARE(m_owner->hosts(Cluster()).size(), 2);
    m_now = m_now.addSecs(1);
    m_monitor->poll();
    QCOMPARE(m_owner->hosts(Cluster()).size(), 1);
    QVERIFY(m_owner->providers(35).isEmpty());
    QCOMPARE(services.count(), 3);

    // An unreachable agent changes nothing, however long it lasts.
    m_consul.failPath("/v1/catalog", 500);
    m_now = m_now.addSecs(3600);
    m_monitor->poll();
    QCOMPARE(m_owner->hosts(Cluster()).size(), 1);
    QCOMPARE(services.count(), 3);
}

void TestServiceMonitorConsul::passesOnThePool()
{
    m_consul.addInstance("admin", instance("admin", "10.0.0.1", 12104));
    // Emitted on a pool thread: counted here, on the test's thread.
    int services = 0;
    connect(m_owner, &ServiceMonitor::servicesChanged, this, [&services] { ++services; }, Qt::QueuedConnection);
    // Many ticks while lookups run: passes never overlap, and deleting the monitor
    // waits for the one that runs.
    for (int i = 0; i < 20; ++i) {
        m_monitor->onCheckTimeout();
        m_owner->providers(3);
    }
    QTRY_VERIFY(services >= 1);
    m_monitor->onCheckTimeout();
    delete m_owner;
    m_owner = nullptr;
}

QTEST_GUILESS_MAIN(TestServiceMonitorConsul)
#include "tst_servicemonitorconsul.moc"
