#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"
#include "services/servicemonitorinterface.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "util/systeminfo.h"

#include <QtTest>

using TestSupport::BroadcastSender;
using HostRecord = ServiceMonitor::HostRecord;

namespace {

class BareMonitor : public ServiceMonitorInterface
{
public:
    using ServiceMonitorInterface::ServiceMonitorInterface;
    QString kindName() const override { return QStringLiteral("bare"); }
    void start() override {}
    void stop() override {}
    using ServiceMonitorInterface::noteCluster;
};

const QUuid groupA("{a0000000-0000-4000-8000-00000000000a}");
const QUuid groupB("{b0000000-0000-4000-8000-00000000000b}");

QUuid hostUuid(int n)
{
    return QUuid(QStringLiteral("{c0000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

} // namespace

class TestServiceMonitorInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostMonitorMatching();
    void checkTimeouts();
    void providersLeadersFirst();
    void configuredHosts();
    void publishStaticHosts();
    void setCluster();
    void hostsServerOnly();
    void lookups();
    void localAddresses();
    void seenClusters();
    void concurrentLookupsWhileHostsChange();

private:
    //! Adds a host that announces \a services (kind key texts, running unless
    //! marked "!" for stopped and "*" for leading).
    QSharedPointer<HostMonitor> addHost(int n, const QString &address, const QStringList &services,
                                        const QUuid &group = groupA);

    ServiceMonitor *m_owner = nullptr;
    BareMonitor *m_monitor = nullptr;
};

void TestServiceMonitorInterface::init()
{
    m_owner = new ServiceMonitor(ServiceMonitor::NoPrimary);
    m_monitor = new BareMonitor(m_owner);
    m_owner->addMonitor(m_monitor);
}

void TestServiceMonitorInterface::cleanup()
{
    delete m_owner;
}

QSharedPointer<HostMonitor> TestServiceMonitorInterface::addHost(int n, const QString &address,
                                                                 const QStringList &services, const QUuid &group)
{
    QVariantList list;
    for (QString name : services) {
        QString state = QStringLiteral("running");
        QVariant leader;
        if (name.startsWith('!')) {
            state = QStringLiteral("stopped");
            name.remove(0, 1);
        } else if (name.startsWith('*')) {
            leader = true;
            name.remove(0, 1);
        }
        list << BroadcastSender::service(name, 1000 + n, state, leader);
    }
    BroadcastPacket packet;
    packet.fromVariant(BroadcastSender::packet(hostUuid(n), address, list, group, QStringLiteral("Group")));
    QSharedPointer<HostMonitor> host = m_monitor->hostMonitor(packet.ip, packet.id, QStringLiteral("host%1").arg(n));
    HostMonitor::Changes changes;
    host->packetReceived(changes, packet);
    return host;
}

void TestServiceMonitorInterface::hostMonitorMatching()
{
    const QSharedPointer<HostMonitor> first = m_monitor->hostMonitor(QHostAddress("10.0.0.1"), hostUuid(1), "one");
    QCOMPARE(m_monitor->hostMonitor(QHostAddress("10.0.0.9"), hostUuid(1), "moved"), first);
    QCOMPARE(first->address(), QHostAddress("10.0.0.1"));
    QCOMPARE(first->name(), QStringLiteral("one"));
    TestSupport::MessageLog log;
    QCOMPARE(m_monitor->hostMonitor(QHostAddress("10.0.0.1"), hostUuid(2), "renamed"), first);
    QCOMPARE(first->id(), hostUuid(2));
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.contains(QtWarningMsg, QStringList{ "hostMonitor: same host", "10.0.0.1", "with different ids" }));
    QCOMPARE(m_monitor->hostCount(), 1);
    QVERIFY(m_monitor->hasHost(hostUuid(2)));
    QVERIFY(!m_monitor->hasHost(hostUuid(1)));
}

void TestServiceMonitorInterface::checkTimeouts()
{
    addHost(1, "10.0.0.1", { "admin" });
    addHost(2, "10.0.0.2", { "admin" });
    m_monitor->hostMonitor(QHostAddress("10.0.0.3"), hostUuid(3), "never heard");
    const QDateTime seen1 = m_monitor->hostMonitor(QHostAddress("10.0.0.1"), hostUuid(1), "")->lastSeen();
    TestSupport::MessageLog log;
    // Only whole seconds count: 20.999 s is not more than 20.
    QVERIFY(m_monitor->checkTimeouts(20, seen1.addMSecs(-50)));
    QCOMPARE(m_monitor->hostCount(), 2);
    QVERIFY(log.contains(QtInfoMsg, QStringList{ " - server timed out:", "10.0.0.3", "removing monitor" }));
    QVERIFY(!m_monitor->checkTimeouts(20, seen1.addMSecs(20999)));
    QCOMPARE(m_monitor->hostCount(), 2);
    QVERIFY(m_monitor->checkTimeouts(20, seen1.addSecs(3600)));
    QCOMPARE(m_monitor->hostCount(), 0);
}

void TestServiceMonitorInterface::providersLeadersFirst()
{
    addHost(1, "10.0.0.1", { "*admin" });
    addHost(2, "10.0.0.2", { "admin" });
    addHost(3, "10.0.0.3", { "*admin" });
    addHost(4, "10.0.0.4", { "!admin" });
    addHost(5, "10.0.0.5", { "admin" }, groupB);
    QList<QHostAddress> order;
    for (const HostRecord &record : m_monitor->providers(Cluster(), 3))
        order << record.address;
    QCOMPARE(order, (QList<QHostAddress>{ QHostAddress("10.0.0.3"), QHostAddress("10.0.0.1"), QHostAddress("10.0.0.2"),
                                          QHostAddress("10.0.0.5") }));
    const QList<HostRecord> inB = m_monitor->providers(Cluster(groupB, ""), 3);
    QCOMPARE(inB.size(), 1);
    QCOMPARE(inB.first(), HostRecord(groupB, hostUuid(5), QHostAddress("10.0.0.5"), "host5"));
    QCOMPARE(m_monitor->hostAddress(3), QHostAddress("10.0.0.1"));
    QVERIFY(m_monitor->hostAddress(35).isNull());
}

void TestServiceMonitorInterface::configuredHosts()
{
    addHost(1, "10.0.0.1", { "metadata" });
    const QHostAddress x("192.168.1.50");
    m_monitor->addStaticHost(4, x, true);
    m_monitor->addStaticHost(4, x, true);
    QCOMPARE(m_monitor->providers(Cluster(), 4), (QList<HostRecord>{ HostRecord(QUuid(), QUuid(), x, "bob") }));
    m_monitor->addStaticHost(4, x, false);
    QCOMPARE(m_monitor->providers(Cluster(), 4).size(), 2);
    m_monitor->setStaticHost(4, QHostAddress("192.168.1.51"));
    QCOMPARE(m_monitor->providers(Cluster(), 4).size(), 1);
    // Configured addresses answer providers only; hostAddress asks the hosts.
    QCOMPARE(m_monitor->hostAddress(4), QHostAddress("10.0.0.1"));
}

void TestServiceMonitorInterface::publishStaticHosts()
{
    QCOMPARE(m_monitor->publishStaticHosts(), 0);
    QVERIFY(m_monitor->providers(Cluster(), 1).isEmpty());
    QCOMPARE(m_monitor->hostCount(), 0);

    const QHostAddress daemon("192.168.1.60");
    m_monitor->addStaticHost(1, daemon, true);
    m_monitor->addStaticHost(3, daemon, true);
    m_monitor->addStaticHost(3, QHostAddress("192.168.1.61"), true);
    m_monitor->setCluster(Cluster(groupA, "A"), false);
    QCOMPARE(m_monitor->publishStaticHosts(), 0);
    QCOMPARE(m_monitor->hostCount(), 1);
    const QUuid madeUp = m_monitor->hosts(Cluster(), false).first().hostId;
    QVERIFY(!madeUp.isNull());
    const QSharedPointer<HostMonitor> host = m_monitor->hostMonitor(daemon, madeUp, QString());
    QVERIFY(host->connected());
    QCOMPARE(host->serviceKinds(), (QList<int>{ 1, 3 }));
    QVERIFY(host->runningServiceKinds().isEmpty());
    QCOMPARE(host->cluster(), Cluster(groupA, "A"));
    QVERIFY(!m_monitor->isConnected(daemon, 3));
    // Listed twice: once as a host, once from the configured table.
    QCOMPARE(m_monitor->hosts(Cluster(), false).size(), 1 + 3);
    TestSupport::MessageLog log;
    m_monitor->publishStaticHosts();
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("with different ids")));
}

void TestServiceMonitorInterface::setCluster()
{
    addHost(1, "10.0.0.1", { "admin" }, groupA);
    addHost(2, "10.0.0.2", { "admin" }, groupB);
    QSignalSpy clusters(m_owner, &ServiceMonitor::clustersChanged);
    m_monitor->setCluster(Cluster(), true);
    QCOMPARE(m_monitor->hostCount(), 2);
    TestSupport::MessageLog log;
    m_monitor->setCluster(Cluster(groupA, "A"), true);
    QCOMPARE(m_monitor->hostCount(), 1);
    QVERIFY(m_monitor->hasHost(hostUuid(1)));
    QVERIFY(log.contains(QtInfoMsg, QStringList{ " - ignoring", "10.0.0.2", "that is part of cluster" }));
    QCOMPARE(m_monitor->cluster(), Cluster(groupA, "A"));
    QCoreApplication::processEvents();
    QCOMPARE(clusters.count(), 0);
}

void TestServiceMonitorInterface::hostsServerOnly()
{
    addHost(1, "10.0.0.1", { "amqp", "mysqld" });
    addHost(2, "10.0.0.2", { "!admin" });
    m_monitor->addStaticHost(35, QHostAddress("10.0.0.9"), true);
    m_monitor->addStaticHost(3, QHostAddress("10.0.0.8"), true);
    QList<QHostAddress> servers;
    for (const HostRecord &record : m_monitor->hosts(Cluster(), true))
        servers << record.address;
    QCOMPARE(servers, (QList<QHostAddress>{ QHostAddress("10.0.0.2"), QHostAddress("10.0.0.8") }));
    QCOMPARE(m_monitor->hosts(Cluster(), false).size(), 4);
    QCOMPARE(m_monitor->hosts(Cluster(groupB, ""), false).size(), 2); // only the configured ones
}

void TestServiceMonitorInterface::lookups()
{
    addHost(1, "10.0.0.1", { "admin", "!scan", "amqp" });
    QCOMPARE(m_monitor->hostServices(hostUuid(1)), (Kelm::ServiceList{ 3, 35 }));
    QVERIFY(m_monitor->hostServices(hostUuid(9)).isEmpty());
    QCOMPARE(m_monitor->hostAddressById(hostUuid(1)), QHostAddress("10.0.0.1"));
    QVERIFY(m_monitor->hostAddressById(hostUuid(9)).isNull());
    QCOMPARE(m_monitor->hostIdForAddress(QHostAddress("10.0.0.1")), hostUuid(1));
    QVERIFY(m_monitor->hostIdForAddress(QHostAddress("10.0.0.2")).isNull());
    QVERIFY(m_monitor->isConnected(QHostAddress("10.0.0.1"), 3));
    QVERIFY(!m_monitor->isConnected(QHostAddress("10.0.0.1"), 7));
    QVERIFY(!m_monitor->hasHost(hostUuid(9)));
    QVERIFY(m_monitor->updateLeaders({ LeaderRecord(3, hostUuid(1), "host1") }));
    QCOMPARE(m_monitor->providers(Cluster(), 3).size(), 1);
}

void TestServiceMonitorInterface::localAddresses()
{
    const QList<QHostAddress> own = SystemInfo::instance()->localAddresses();
    QCOMPARE(m_monitor->localAddresses(), own);
    const QHostAddress loopback(QHostAddress::LocalHost);
    QVERIFY(m_monitor->isLocalAddress(QHostAddress("10.1.2.3"), QHostAddress("10.1.2.3")));
    QVERIFY(!m_monitor->isLocalAddress(loopback, QHostAddress("10.1.2.3")));
    QVERIFY(!m_monitor->isLocalAddress(QHostAddress("203.0.113.5"), loopback));
    for (const QHostAddress &address : own)
        QVERIFY(m_monitor->isLocalAddress(address, loopback));
}

void TestServiceMonitorInterface::seenClusters()
{
    QSignalSpy changed(m_owner, &ServiceMonitor::clustersChanged);
    m_monitor->setCluster(Cluster(groupA, "A"), false);
    QVERIFY(!m_monitor->noteCluster(Cluster()));
    QVERIFY(!m_monitor->noteCluster(Cluster(groupA, "A")));
    QVERIFY(m_monitor->noteCluster(Cluster(groupB, "B")));
    QVERIFY(!m_monitor->noteCluster(Cluster(groupB, "B again")));
    QCOMPARE(m_monitor->clusters(), (QList<Cluster>{ Cluster(groupA, ""), Cluster(groupB, "") }));
    QCOMPARE(changed.count(), 0); // delivered by the event loop
    QTRY_COMPARE(changed.count(), 1);
}

void TestServiceMonitorInterface::concurrentLookupsWhileHostsChange()
{
    // Lookups on other threads while hosts come, change and go: the host list and
    // each host are read under their locks, and a host stays alive while in use.
    std::atomic<bool> stop{ false };
    QList<QThread *> readers;
    for (int i = 0; i < 3; ++i) {
        readers << QThread::create([this, &stop] {
            while (!stop.load()) {
                m_monitor->providers(Cluster(), 3);
                m_monitor->hosts(Cluster(), true);
                m_monitor->isConnected(QHostAddress("10.0.0.1"), 3);
                m_monitor->hostServices(hostUuid(1));
            }
        });
        readers.last()->start();
    }
    for (int round = 0; round < 200; ++round) {
        const QSharedPointer<HostMonitor> host = addHost(round % 7, QStringLiteral("10.0.0.%1").arg(round % 7),
                                                         { round % 2 ? "admin" : "*admin", "scan" });
        m_monitor->updateLeaders({ LeaderRecord(3, hostUuid(round % 5), "x") });
        if (round % 10 == 0)
            m_monitor->checkTimeouts(0, QDateTime::currentDateTimeUtc().addSecs(5));
        QVERIFY(host->provides(7));
    }
    stop = true;
    for (QThread *reader : readers) {
        QVERIFY(reader->wait(10000));
        delete reader;
    }
}

QTEST_GUILESS_MAIN(TestServiceMonitorInterface)
#include "tst_servicemonitorinterface.moc"
