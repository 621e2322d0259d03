#include "services/hostmonitor.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorconsul.h"
#include "services/servicemonitorinterface.h"
#include "services/servicemonitorudp.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QSemaphore>
#include <QtTest>

#include <functional>
#include <thread>

using HostRecord = ServiceMonitor::HostRecord;
using TestSupport::BroadcastSender;

namespace {

class BareMonitor : public ServiceMonitorInterface
{
public:
    using ServiceMonitorInterface::ServiceMonitorInterface;
    QString kindName() const override { return m_kind; }
    void start() override {}
    void stop() override { ++m_stops; }
    using ServiceMonitorInterface::noteCluster;

    QString m_kind = QStringLiteral("site");
    int m_stops = 0;
};

//! A site monitor whose stop() runs a step of the test, as a monitor that waits
//! there for a check still under way would.
class StoppingMonitor : public BareMonitor
{
public:
    using BareMonitor::BareMonitor;
    void stop() override
    {
        BareMonitor::stop();
        if (m_onStop)
            m_onStop();
    }

    std::function<void()> m_onStop;
};

const QUuid groupA("{a0000000-0000-4000-8000-00000000000a}");

void announce(ServiceMonitorInterface *monitor, const QString &address, const QStringList &services, bool connect = true)
{
    QVariantList list;
    for (const QString &name : services)
        list << BroadcastSender::service(name, 1);
    BroadcastPacket packet;
    packet.fromVariant(BroadcastSender::packet(QUuid::createUuid(), address, list, groupA, "A"));
    HostMonitor::Changes changes;
    const QSharedPointer<HostMonitor> host = monitor->hostMonitor(packet.ip, packet.id, QString());
    host->packetReceived(changes, packet);
    if (!connect)
        host->markTimedOut();
}

} // namespace

class TestServiceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultRecord();
    void hostListAddresses_data();
    void hostListAddresses();
    void udpWithoutConsul();
    void joinsMonitors();
    void configuredAddresses();
    void preferredCluster();
    void processInstance();
    void consulWhenConfigured();
    void siteMonitorGoesWithoutHoldingLookups();

private:
    quint16 m_port = 0;
};

void TestServiceMonitor::initTestCase()
{
    qunsetenv("CONSUL_HTTP_ADDR");
    m_port = BroadcastSender::freePort();
    Settings::instance()->setValue(Settings::Key("broadcast-port"), m_port, Settings::SessionStore);
    Settings::instance()->setValue(Settings::Key("consul/poll-interval"), 0, Settings::SessionStore);
}

void TestServiceMonitor::hostListAddresses_data()
{
    using Hosts = QList<ServiceMonitor::HostRecord>;
    QTest::addColumn<Hosts>("hosts");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("contained");
    QTest::addColumn<QStringList>("addresses");
    const auto host = [](const char *address) {
        return ServiceMonitor::HostRecord(QUuid::createUuid(), QUuid::createUuid(),
                                          QHostAddress(QString::fromLatin1(address)), QStringLiteral("h"));
    };
    QTest::newRow("empty list") << Hosts{} << "10.0.0.1" << false << QStringList{};
    QTest::newRow("found second") << Hosts{host("10.0.0.1"), host("10.0.0.2")} << "10.0.0.2" << true
                                  << QStringList{"10.0.0.1", "10.0.0.2"};
    QTest::newRow("not found") << Hosts{host("10.0.0.1")} << "10.0.0.9" << false << QStringList{"10.0.0.1"};
    QTest::newRow("duplicates kept in order") << Hosts{host("10.0.0.3"), host("10.0.0.1"), host("10.0.0.3")}
                                              << "10.0.0.3" << true
                                              << QStringList{"10.0.0.3", "10.0.0.1", "10.0.0.3"};
    QTest::newRow("null address asked") << Hosts{host("10.0.0.1")} << "" << false << QStringList{"10.0.0.1"};
}

void TestServiceMonitor::hostListAddresses()
{
    QFETCH(QList<ServiceMonitor::HostRecord>, hosts);
    QFETCH(QString, asked);
    QFETCH(bool, contained);
    QFETCH(QStringList, addresses);
    QCOMPARE(hostRecordsContainAddress(hosts, QHostAddress(asked)), contained);
    QStringList texts;
    for (const QHostAddress &address : hostRecordAddresses(hosts))
        texts << address.toString();
    QCOMPARE(texts, addresses);
}

void TestServiceMonitor::defaultRecord()
{
    const HostRecord record;
    QVERIFY(record.clusterId.isNull());
    QVERIFY(record.hostId.isNull());
    QVERIFY(record.address.isNull());
    QVERIFY(record.name.isEmpty());
}

void TestServiceMonitor::udpWithoutConsul()
{
    ServiceMonitor monitor;
    QCOMPARE(monitor.monitorKind(), 1);
    QVERIFY(qobject_cast<ServiceMonitorUdp *>(monitor.primaryMonitor()));
    QCOMPARE(monitor.cluster(), monitor.primaryMonitor()->cluster());
    QVERIFY(!monitor.cluster().isValid());
    QCOMPARE(monitor.provider(35), HostRecord());
    QVERIFY(monitor.hostAddress(35).isNull());
    QVERIFY(monitor.hostIdForAddress(QHostAddress("10.0.0.1")).isNull());
    QVERIFY(monitor.hostAddressById(QUuid::createUuid()).isNull());
    QSignalSpy changed(&monitor, &ServiceMonitor::servicesChanged);
    monitor.notifyServicesChanged();
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.first().first().toUuid().isNull());

    // The primary monitor listens at once.
    QSignalSpy added(&monitor, &ServiceMonitor::hostAdded);
    BroadcastSender sender;
    QVERIFY(sender.send(BroadcastSender::datagram(BroadcastSender::packet(
                            QUuid::createUuid(), "10.0.0.1", { BroadcastSender::service("amqp", 5672) }, groupA, "A",
                            Version::current().toString())),
                        m_port));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(monitor.provider(35).address, QHostAddress("10.0.0.1"));
}

void TestServiceMonitor::joinsMonitors()
{
    ServiceMonitor monitor(ServiceMonitor::NoPrimary);
    QCOMPARE(monitor.monitorKind(), 0);
    QCOMPARE(monitor.publishStaticHosts(), 0);
    auto *first = new BareMonitor(&monitor);
    auto *second = new BareMonitor(&monitor);
    monitor.addMonitor(first);
    monitor.addMonitor(second);
    monitor.addMonitor(first);
    QCOMPARE(monitor.primaryMonitor(), first);
    QCOMPARE(monitor.monitorKind(), 0);
    first->m_kind = QStringLiteral("consul");
    QCOMPARE(monitor.monitorKind(), 2);

    announce(first, "10.0.0.1", { "admin" }, false);
    announce(second, "10.0.0.1", { "admin" });
    announce(second, "10.0.0.2", { "admin", "amqp" });
    QVERIFY(monitor.isConnected(QHostAddress("10.0.0.1"), 3));
    QVERIFY(!first->isConnected(QHostAddress("10.0.0.1"), 3));
    QCOMPARE(monitor.providers(3).size(), 3);
    QCOMPARE(monitor.hosts(Cluster()).size(), 3);
    QCOMPARE(monitor.providers(Cluster(groupA, ""), 35).size(), 1);
    // hostAddress asks the primary monitor alone.
    QCOMPARE(monitor.hostAddress(35), QHostAddress());
    const QUuid id = monitor.hostIdForAddress(QHostAddress("10.0.0.2"));
    QVERIFY(!id.isNull());
    QCOMPARE(monitor.hostAddressById(id), QHostAddress("10.0.0.2"));
    QCOMPARE(monitor.hostServices(id), (Kelm::ServiceList{ 3, 35 }));
    first->noteCluster(Cluster(groupA, "A"));
    second->noteCluster(Cluster(groupA, "A"));
    QCOMPARE(monitor.clusters(), (QList<Cluster>{ Cluster(groupA, ""), Cluster(groupA, "") }));
}

void TestServiceMonitor::configuredAddresses()
{
    ServiceMonitor monitor(ServiceMonitor::NoPrimary);
    auto *primary = new BareMonitor(&monitor);
    monitor.addMonitor(primary);
    announce(primary, "10.0.0.1", { "admin" });
    monitor.addStaticHost(3, QHostAddress("192.168.0.9"), true);
    QCOMPARE(monitor.provider(3), HostRecord(QUuid(), QUuid(), QHostAddress("192.168.0.9"), "bob"));
    monitor.setStaticHost(3, QHostAddress("192.168.0.10"));
    QCOMPARE(monitor.providers(3).size(), 1);
    QCOMPARE(monitor.provider(3).address, QHostAddress("192.168.0.10"));
    monitor.addStaticHost(1, QHostAddress("192.168.0.10"), true);
    QCOMPARE(monitor.publishStaticHosts(), 0);
    QCOMPARE(primary->hostCount(), 2);
}

void TestServiceMonitor::preferredCluster()
{
    ServiceMonitor monitor(ServiceMonitor::NoPrimary);
    auto *primary = new BareMonitor(&monitor);
    auto *other = new BareMonitor(&monitor);
    monitor.addMonitor(primary);
    monitor.addMonitor(other);
    TestSupport::MessageLog log;
    monitor.setPreferredCluster(Cluster(groupA, "A"), true);
    QVERIFY(log.contains(QtInfoMsg, QStringList{ "setPreferredCluster:", "a0000000-0000-4000-8000-00000000000a" }));
    QCOMPARE(monitor.cluster(), Cluster(groupA, "A"));
    QVERIFY(!other->cluster().isValid());
}

void TestServiceMonitor::processInstance()
{
    ServiceMonitor *monitor = ServiceMonitor::instance();
    QCOMPARE(ServiceMonitor::instance(), monitor);
    QCOMPARE(monitor->monitorKind(), 1);
    QVERIFY(monitor->parent() == nullptr);
}

void TestServiceMonitor::consulWhenConfigured()
{
    // Runs last: once an agent is configured it stays for the process.
    Settings::instance()->setValue(Settings::Key("consul/host"), "127.0.0.3", Settings::SessionStore);
    qputenv("CONSUL_HTTP_ADDR", "127.0.0.2:8555");
    ServiceMonitor monitor;
    QCOMPARE(monitor.monitorKind(), 2);
    auto *consul = qobject_cast<ServiceMonitorConsul *>(monitor.primaryMonitor());
    QVERIFY(consul);
    QCOMPARE(ServiceMonitorConsul::consulHost(), QStringLiteral("127.0.0.2"));
    QCOMPARE(consul->port(), 8555);
    qunsetenv("CONSUL_HTTP_ADDR");
    QCOMPARE(ServiceMonitorConsul::consulHost(), QStringLiteral("127.0.0.2"));
}

void TestServiceMonitor::siteMonitorGoesWithoutHoldingLookups()
{
    Kelm::SiteData site;
    site.fromJSON(QVariantMap{ { "site_id", 2 }, { "uuid", QUuid::createUuid().toString() }, { "name", "North" } });
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    owner.addMonitor(new BareMonitor(&owner));
    QSemaphore answered;
    bool answeredWhileStopping = false;
    std::thread lookup;
    ServiceMonitor::setSiteMonitorFactory([&](ServiceMonitor *facade, const Kelm::SiteData &) {
        auto *monitor = new StoppingMonitor(facade);
        monitor->m_onStop = [&] {
            // Another thread's lookup while the monitor is on its way out.
            lookup = std::thread([&] {
                owner.clusters();
                answered.release();
            });
            answeredWhileStopping = answered.tryAcquire(1, 10000);
        };
        return monitor;
    });
    owner.setSites({ site });
    owner.reloadMonitors();
    QCOMPARE(owner.watchedSites().size(), 1);
    owner.setSites({});
    owner.reloadMonitors();
    if (lookup.joinable())
        lookup.join();
    ServiceMonitor::setSiteMonitorFactory({});
    QVERIFY(owner.watchedSites().isEmpty());
    QVERIFY(answeredWhileStopping);
}

QTEST_GUILESS_MAIN(TestServiceMonitor)
#include "tst_servicemonitor.moc"
