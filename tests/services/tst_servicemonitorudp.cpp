/*
 * Feeds a UDP service monitor with datagrams sent to a free port and checks what its owning
 * ServiceMonitor then reports through signals and queries. A fresh owner, monitor and set of
 * signal spies is built before each case and torn down after it. Arrival is asynchronous, so cases
 * wait for a count to be reached. To show that a packet had no effect, they send one more that
 * must have one and wait for that. Timer ticks and network changes are not waited for: the cases
 * call the listener's private object directly.
 */
#include "services/broadcastlistener_p.h"
#include "services/hostmonitor.h"
#include "services/servicemonitorudp.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QtTest>

using TestSupport::BroadcastSender;

namespace {

const QUuid groupA("{a0000000-0000-4000-8000-00000000000a}");
const QUuid groupB("{b0000000-0000-4000-8000-00000000000b}");

// Pads n with zeros to the twelve digits of the last UUID block, so 7 ends in 000000000007.
// Decimal digits are also valid hex digits, so the text parses.
QUuid hostUuid(int n)
{
    return QUuid(QStringLiteral("{e0000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// The host's address travels inside the packet as 10.0.0.n, so n must stay within 0 to 255. A null
// group is sent with an empty group name.
QByteArray announcement(int n, const QUuid &group, const QVariantList &services)
{
    return BroadcastSender::datagram(BroadcastSender::packet(hostUuid(n), QStringLiteral("10.0.0.%1").arg(n), services,
                                                             group, group.isNull() ? QString() : QStringLiteral("G"),
                                                             Version::current().toString()));
}

// The cases below expect this pair of services to be reported as the ids 3 and 35.
QByteArray announcement(int n, const QUuid &group = groupA)
{
    return announcement(n, group, { BroadcastSender::service("admin", 12104), BroadcastSender::service("amqp", 5672) });
}

} // namespace

class TestServiceMonitorUdp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstPacketAnnouncesHost();
    void silentHostRemovedAndBack();
    void ignoredAddresses();
    void clustersSeenAndFiltered();
    void ownClusterRestrictsListener();
    void localAddresses();

private:
    void send(const QByteArray &datagram) { QVERIFY(m_sender.send(datagram, m_port)); }
    // Found by type among the listener's children; null if there is none. It gives the cases a way
    // to fire the timer and network slots by hand.
    BroadcastListener::BroadcastListenerPrivate *listener() const
    {
        return m_monitor->listener().findChild<BroadcastListener::BroadcastListenerPrivate *>();
    }

    BroadcastSender m_sender;
    quint16 m_port = 0;
    // Cleanup deletes the owner but not the monitor, which is constructed with the owner as its
    // argument.
    ServiceMonitor *m_owner = nullptr;
    ServiceMonitorUdp *m_monitor = nullptr;
    // These spies watch the owner made in init() and record nothing more once that object is
    // deleted.
    QSignalSpy *m_added = nullptr;
    QSignalSpy *m_removed = nullptr;
    QSignalSpy *m_hosts = nullptr;
    QSignalSpy *m_services = nullptr;
    QSignalSpy *m_clusters = nullptr;
};

void TestServiceMonitorUdp::init()
{
    m_port = BroadcastSender::freePort();
    // Must be stored before the monitor is constructed; the port comparison below confirms that
    // the listener took it up.
    Settings::instance()->setValue(Settings::Key("broadcast-port"), m_port, Settings::SessionStore);
    m_owner = new ServiceMonitor(ServiceMonitor::NoPrimary);
    m_monitor = new ServiceMonitorUdp(m_owner);
    m_owner->addMonitor(m_monitor);
    QCOMPARE(m_owner->monitorKind(), 1);
    QCOMPARE(m_monitor->listener().port(), m_port);
    m_added = new QSignalSpy(m_owner, &ServiceMonitor::hostAdded);
    m_removed = new QSignalSpy(m_owner, &ServiceMonitor::hostRemoved);
    m_hosts = new QSignalSpy(m_owner, &ServiceMonitor::hostsChanged);
    m_services = new QSignalSpy(m_owner, &ServiceMonitor::servicesChanged);
    m_clusters = new QSignalSpy(m_owner, &ServiceMonitor::clustersChanged);
}

void TestServiceMonitorUdp::cleanup()
{
    delete m_added;
    delete m_removed;
    delete m_hosts;
    delete m_services;
    delete m_clusters;
    delete m_owner;
    // Runs after every case, so the list stored by ignoredAddresses() does not reach the monitors
    // of later cases.
    Settings::instance()->setValue(Settings::Key("ignore-broadcasts-from"), QVariant(), Settings::SessionStore);
}

void TestServiceMonitorUdp::firstPacketAnnouncesHost()
{
    // One list shared by three connections shows the order between different signals, which
    // separate spies cannot.
    QStringList order;
    connect(m_owner, &ServiceMonitor::hostAdded, this, [&order] { order << "added"; });
    connect(m_owner, &ServiceMonitor::hostsChanged, this, [&order] { order << "hosts"; });
    connect(m_owner, &ServiceMonitor::servicesChanged, this, [&order] { order << "services"; });
    send(announcement(1));
    QTRY_COMPARE(m_added->count(), 1);
    // Only hostAdded is waited for, so the other two signals must already have followed it by the
    // time the wait ends.
    QCOMPARE(order, (QStringList{ "added", "hosts", "services" }));
    QCOMPARE(m_added->first().at(0).toUuid(), hostUuid(1));
    QCOMPARE(m_added->first().at(1).value<Kelm::ServiceList>(), (Kelm::ServiceList{ 3, 35 }));
    QCOMPARE(m_services->first().first().toUuid(), hostUuid(1));
    QCOMPARE(m_owner->providers(35).size(), 1);
    QCOMPARE(m_owner->hostAddress(3), QHostAddress("10.0.0.1"));
    QVERIFY(m_owner->isConnected(QHostAddress("10.0.0.1"), 35));

    // The same announcement in a later pass, then a sentinel from another host.
    send(announcement(1));
    send(announcement(2));
    QTRY_COMPARE(m_added->count(), 2);
    // One entry per new host. Had the repeated announcement of host 1 counted as a change, there
    // would be three.
    QCOMPARE(order.count("services"), 2);
    QCOMPARE(m_services->last().first().toUuid(), hostUuid(2));
}

void TestServiceMonitorUdp::silentHostRemovedAndBack()
{
    send(announcement(1));
    QTRY_COMPARE(m_added->count(), 1);
    // Ticks are fired by hand instead of waiting for real time. Within four of them without a
    // packet the host must be removed, and only once.
    for (int tick = 0; tick < 4; ++tick)
        listener()->onTimerTimeout();
    QCOMPARE(m_removed->count(), 1);
    QCOMPARE(m_removed->first().at(0).toUuid(), hostUuid(1));
    QCOMPARE(m_removed->first().at(1).value<Kelm::ServiceList>(), (Kelm::ServiceList{ 3, 35 }));
    // One change for the arrival and one for the removal.
    QCOMPARE(m_hosts->count(), 2);
    QVERIFY(!m_owner->isConnected(QHostAddress("10.0.0.1"), 3));
    // The silent host is still listed here although it no longer counts as connected.
    QCOMPARE(m_owner->hosts(Cluster()).size(), 1);
    send(announcement(1));
    // A host that returns is announced through hostAdded again, like a new one.
    QTRY_COMPARE(m_added->count(), 2);
    QVERIFY(m_owner->isConnected(QHostAddress("10.0.0.1"), 3));
}

void TestServiceMonitorUdp::ignoredAddresses()
{
    // The case needs the ignore list in place before its monitor is built, so the pair from init()
    // is replaced. That is also why it uses a spy of its own.
    delete m_owner;
    m_owner = new ServiceMonitor(ServiceMonitor::NoPrimary);
    // The empty entry and the one that is no address are left out; the notice below names just the
    // two valid ones.
    Settings::instance()->setValue(Settings::Key("ignore-broadcasts-from"), "10.0.0.5,,10.0.0.6,nonsense",
                                   Settings::SessionStore);
    TestSupport::MessageLog log;
    m_monitor = new ServiceMonitorUdp(m_owner);
    m_owner->addMonitor(m_monitor);
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("ignoring broadcasts from: 10.0.0.5, 10.0.0.6")));
    QSignalSpy added(m_owner, &ServiceMonitor::hostAdded);
    log.clear();
    send(announcement(5));
    send(announcement(6));
    send(announcement(5, groupB));
    // Sent last and from an address not on the list: once it is the only host added, the three
    // packets before it have been dropped.
    send(announcement(7));
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toUuid(), hostUuid(7));
    // Three packets are dropped but two lines logged: the second one from host 5 adds none, even
    // with another group.
    QCOMPARE(log.texts(QtInfoMsg).filter(QStringLiteral("ignoring broadcast from:")).size(), 2);
    // An ignored packet does not make its cluster known either, so groupB is absent.
    QCOMPARE(m_owner->clusters(), QList<Cluster>{ Cluster(groupA, "") });
}

void TestServiceMonitorUdp::clustersSeenAndFiltered()
{
    // With false, hosts of other groups are held back but their clusters are still noted. Of the
    // four hosts below only number 4 is added.
    m_owner->setPreferredCluster(Cluster(groupA, "A"), false);
    send(announcement(1, groupB));
    send(announcement(2, groupB));
    send(announcement(3, QUuid()));
    send(announcement(4, groupA));
    QTRY_COMPARE(m_added->count(), 1);
    QCOMPARE(m_added->first().first().toUuid(), hostUuid(4));
    // Two clusters turn up, yet a single change signal is expected for both.
    QTRY_COMPARE(m_clusters->count(), 1);
    QCOMPARE(m_owner->clusters(), (QList<Cluster>{ Cluster(groupB, ""), Cluster(groupA, "") }));
    QCOMPARE(m_owner->hosts(Cluster()).size(), 1);

    // Without an own cluster a packet without a group is processed.
    m_owner->setPreferredCluster(Cluster(), false);
    send(announcement(3, QUuid()));
    QTRY_COMPARE(m_added->count(), 2);
    // The packet without a group adds its host but no cluster.
    QCOMPARE(m_owner->clusters().size(), 2);
}

void TestServiceMonitorUdp::ownClusterRestrictsListener()
{
    m_owner->setPreferredCluster(Cluster(groupA, "A"), true);
    QCOMPARE(m_owner->cluster(), Cluster(groupA, "A"));
    send(announcement(1, groupB));
    send(announcement(2, groupA));
    QTRY_COMPARE(m_added->count(), 1);
    // Dropped by the listener: not even seen as a cluster.
    QCOMPARE(m_owner->clusters(), QList<Cluster>{ Cluster(groupA, "") });
    // The same cluster with false lifts the listener's restriction. The wait is for the cluster,
    // since a host of groupB would still not be added.
    m_owner->setPreferredCluster(Cluster(groupA, "A"), false);
    send(announcement(1, groupB));
    QTRY_COMPARE(m_owner->clusters().size(), 2);
}

void TestServiceMonitorUdp::localAddresses()
{
    QCOMPARE(m_monitor->kindName(), QStringLiteral("udp"));
    const QHostAddress loopback(QHostAddress::LocalHost);
    const QList<QHostAddress> own = m_monitor->localAddresses();
    for (const QHostAddress &address : own)
        QVERIFY(m_monitor->isLocalAddress(address, loopback));
    // The address comes from a range reserved for documentation, so no interface should have it
    // until the entry is added below.
    QVERIFY(!m_monitor->isLocalAddress(QHostAddress("203.0.113.9"), loopback));
    QVERIFY(m_monitor->isLocalAddress(loopback, loopback));
    // The listener's own list decides, not the machine's.
    listener()->onNetworkEntryAdded([] {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress("203.0.113.9"));
        return entry;
    }());
    QVERIFY(m_monitor->isLocalAddress(QHostAddress("203.0.113.9"), loopback));
    // After a stop and a start the same monitor must receive on its port again and report to the
    // same owner.
    m_monitor->stop();
    m_monitor->start();
    send(announcement(1));
    QTRY_COMPARE(m_added->count(), 1);
}

// Sockets and the QTRY waits need an event loop, but nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestServiceMonitorUdp)
#include "tst_servicemonitorudp.moc"
