/*
 * Feeds packets to HostMonitor and checks what it reports as changed and what it remembers of
 * services, cluster and leader flags. packetOf() turns a list of service maps into a packet, and
 * apply() delivers it and returns the reported changes as two flags. Every test creates its own
 * monitor, but packets within a test build on one another, because each is compared with the state
 * the previous one left. No network or timer takes part: a timeout is simulated by calling
 * markTimedOut().
 */
#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::BroadcastSender;

namespace {

const QUuid hostId("{aaaaaaaa-0000-4000-8000-000000000001}");
const QUuid otherHost("{aaaaaaaa-0000-4000-8000-000000000002}");
const QUuid groupId("{bbbbbbbb-0000-4000-8000-000000000001}");

BroadcastPacket packetOf(const QVariantList &services, const QUuid &group = groupId)
{
    BroadcastPacket packet;
    packet.fromVariant(BroadcastSender::packet(hostId, "10.1.1.1", services, group, "Group"));
    return packet;
}

// Both flags describe the effect of one packet. connected means that this packet made the
// connection, unlike HostMonitor::connected(), which gives the lasting state.
struct Flags
{
    bool services;
    bool connected;
};

Flags apply(HostMonitor &host, const BroadcastPacket &packet, bool synthetic = false)
{
    HostMonitor::Changes changes;
    changes.leadersChanged = true; // must be cleared
    if (synthetic)
        host.syntheticPacketReceived(changes, packet);
    else
        host.packetReceived(changes, packet);
    // QVERIFY cannot stand here: on failure it returns without a value, and this function has to
    // return one. The check takes effect in builds with assertions enabled.
    Q_ASSERT(!changes.leadersChanged);
    return { changes.servicesChanged, changes.newlyConnected };
}

} // namespace

class TestHostMonitor : public QObject
{
    Q_OBJECT

private slots:
    void firstPacketConnects();
    void whatCountsAsChange_data();
    void whatCountsAsChange();
    void badServicesSkipped();
    void clusterTakenByUuid();
    void syntheticPacketsKeepLeaders();
    void updateLeaders();
    void markTimedOut();
    void lookups();
};

void TestHostMonitor::firstPacketConnects()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    QVERIFY(!host.connected());
    QVERIFY(host.lastSeen().isNull());
    const BroadcastPacket packet = packetOf({ BroadcastSender::service("admin", 12104) });
    Flags flags = apply(host, packet);
    QVERIFY(flags.services);
    QVERIFY(flags.connected);
    QVERIFY(host.connected());
    QVERIFY(host.lastSeen().isValid());
    // The time must be in UTC, so that it can be compared without regard to the local zone or a
    // change of clocks.
    QCOMPARE(host.lastSeen().timeSpec(), Qt::UTC);
    // The same packet again changes nothing. Daemons repeat their announcements, and a monitor
    // that reported each one would keep its listeners busy for no reason.
    flags = apply(host, packet);
    QVERIFY(!flags.services);
    QVERIFY(!flags.connected);

    // A first packet listing nothing connects without a change of services.
    HostMonitor empty(QHostAddress("10.1.1.2"), otherHost, "two");
    flags = apply(empty, packetOf({}));
    QVERIFY(!flags.services);
    QVERIFY(flags.connected);
}

// The two lists are sent one after the other, and the last column tells whether the second must be
// reported as a change of services.
void TestHostMonitor::whatCountsAsChange_data()
{
    QTest::addColumn<QVariantList>("before");
    QTest::addColumn<QVariantList>("after");
    QTest::addColumn<bool>("changed");

    const QVariantMap admin = BroadcastSender::service("admin", 12104);
    QVariantMap otherPort = admin;
    otherPort.insert("port", 12105);
    QVariantMap logging = admin;
    logging.insert("logging", true);
    QTest::newRow("port") << QVariantList{ admin } << QVariantList{ otherPort } << true;
    // The logging flag is not compared, so a change in it alone goes unreported.
    QTest::newRow("logging flag only") << QVariantList{ admin } << QVariantList{ logging } << false;
    // A leader flag counts only while the service runs. The same step from false to true is a
    // change here and none in the next row, where the service is stopped.
    QTest::newRow("running leader flag") << QVariantList{ BroadcastSender::service("scan", 1, "running", false) }
                                         << QVariantList{ BroadcastSender::service("scan", 1, "running", true) } << true;
    QTest::newRow("stopped leader flag") << QVariantList{ BroadcastSender::service("scan", 1, "stopped", false) }
                                         << QVariantList{ BroadcastSender::service("scan", 1, "stopped", true) } << false;
    QTest::newRow("state") << QVariantList{ admin } << QVariantList{ BroadcastSender::service("admin", 12104, "stopped") }
                           << true;
    // The lists are compared by position: the same two services in reverse order count as a
    // change.
    QTest::newRow("order") << QVariantList{ admin, BroadcastSender::service("scan", 1) }
                           << QVariantList{ BroadcastSender::service("scan", 1), admin } << true;
    QTest::newRow("gone") << QVariantList{ admin } << QVariantList{} << true;
}

void TestHostMonitor::whatCountsAsChange()
{
    QFETCH(QVariantList, before);
    QFETCH(QVariantList, after);
    QFETCH(bool, changed);
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    // Sets the starting state. Its flags are dropped, since a first packet reports the connection
    // and, if it lists services, a change as well.
    apply(host, packetOf(before));
    const Flags flags = apply(host, packetOf(after));
    QCOMPARE(flags.services, changed);
    QVERIFY(!flags.connected);
}

void TestHostMonitor::badServicesSkipped()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    TestSupport::MessageLog log;
    // Two of the five entries are kept, with the kinds 0 and 3 in packet order. admin comes last
    // and survives, so a bad entry drops out alone and does not stop the ones after it.
    apply(host, packetOf({ BroadcastSender::service("unknown", 1), BroadcastSender::service("", 2),
                           BroadcastSender::service("frobnicator", 3), QVariant("no map"),
                           BroadcastSender::service("admin", 4) }));
    QCOMPARE(host.services().size(), 2);
    QCOMPARE(host.serviceKinds(), (QList<int>{ 0, 3 }));
    QVERIFY(log.contains(QtWarningMsg, QStringList{ "ServiceMonitor::unknown service:", "\nfrom", "in group" }));
    QVERIFY(log.contains(QtWarningMsg, QStringList{ "ServiceMonitor::unknown service:", "frobnicator" }));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("packetReceived: failed to parse services map")));

    // A message that is no list clears the services but still counts as heard.
    BroadcastPacket noList = packetOf({});
    // Replaces the list by a text while the rest of the packet stays valid.
    noList.data = QStringLiteral("text");
    const Flags flags = apply(host, noList);
    QVERIFY(flags.services);
    QVERIFY(host.services().isEmpty());
    QVERIFY(host.connected());
}

void TestHostMonitor::clusterTakenByUuid()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    BroadcastPacket packet = packetOf({});
    apply(host, packet);
    QCOMPARE(host.cluster(), Cluster(groupId, "Group"));
    // The UUID stays the same, so the cluster counts as unchanged and the name heard first is
    // kept. A renamed group shows up only once the UUID changes too.
    packet.groupName = QStringLiteral("Renamed");
    apply(host, packet);
    QCOMPARE(host.cluster().name, QStringLiteral("Group"));
    // A null group takes the host out of its cluster; the previous one is not kept.
    packet.groupId = QUuid();
    apply(host, packet);
    QVERIFY(!host.cluster().isValid());
}

void TestHostMonitor::syntheticPacketsKeepLeaders()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    const BroadcastPacket plain = packetOf({ BroadcastSender::service("admin", 1), BroadcastSender::service("scan", 2) });
    apply(host, plain, true);
    // The packet carried no leader flag, so the flag comes from this record alone. The second
    // synthetic packet lacks it as well and must neither erase it nor report a change.
    QVERIFY(host.updateLeaders({ LeaderRecord(3, hostId, "one") }));
    QCOMPARE(host.leaderKinds(), QList<int>{ 3 });
    const Flags flags = apply(host, plain, true);
    QVERIFY(!flags.services);
    // hasLeader says that the service has a leader flag, and leader holds its value. scan was
    // named by no record and so has no flag.
    const ServiceInfo admin = host.services().first();
    QVERIFY(admin.hasLeader);
    QVERIFY(admin.leader);
    QVERIFY(!host.services().last().hasLeader);
    // A daemon's own packet carries its flags: without one the lead is gone.
    apply(host, plain);
    QVERIFY(host.leaderKinds().isEmpty());
}

void TestHostMonitor::updateLeaders()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    apply(host, packetOf({ BroadcastSender::service("admin", 1), BroadcastSender::service("scan", 2) }));
    // The result tells whether a flag changed. Nothing has one yet, so an empty list gives false;
    // a first record gives true, and the same record again gives false.
    QVERIFY(!host.updateLeaders({}));
    QVERIFY(host.updateLeaders({ LeaderRecord(3, hostId, "one") }));
    QVERIFY(!host.updateLeaders({ LeaderRecord(3, hostId, "one") }));
    TestSupport::MessageLog log;
    // The lead passes to another host. The flag on this host is set to false and not removed, so
    // hasLeader stays true while leader becomes false.
    QVERIFY(host.updateLeaders({ LeaderRecord(3, otherHost, "two") }));
    QVERIFY(log.contains(QtDebugMsg, QStringList{ "is not the leader for", "leader is", "two" }));
    const ServiceInfo admin = host.services().first();
    QVERIFY(admin.hasLeader);
    QVERIFY(!admin.leader);
    // A record naming another host for a service without a flag changes nothing.
    QVERIFY(!host.updateLeaders({ LeaderRecord(7, otherHost, "two") }));
    QVERIFY(!host.services().last().hasLeader);
}

void TestHostMonitor::markTimedOut()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    apply(host, packetOf({ BroadcastSender::service("admin", 1) }));
    TestSupport::MessageLog log;
    host.markTimedOut();
    QVERIFY(!host.connected());
    // Exactly one message for the step to disconnected. The repeated call below must add none, so
    // markTimedOut() can be called again for a host that is already gone.
    QCOMPARE(log.texts(QtDebugMsg).size(), 1);
    host.markTimedOut();
    QCOMPARE(log.texts(QtDebugMsg).size(), 1);
    // A timeout keeps the list of services, so the last known state can still be shown.
    QCOMPARE(host.services().size(), 1);
    // The same service as before, yet the packet reports a new connection, because the timeout had
    // ended the old one.
    QVERIFY(apply(host, packetOf({ BroadcastSender::service("admin", 1) })).connected);
}

void TestHostMonitor::lookups()
{
    HostMonitor host(QHostAddress("10.1.1.1"), hostId, "one");
    apply(host, packetOf({ BroadcastSender::service("amqp", 5672, "stopped"),
                           BroadcastSender::service("admin", 12104, "running", true),
                           BroadcastSender::service("mysqld", 3306) }));
    // The kinds come in the order of the packet, not sorted by number. amqp is stopped, so its 35
    // is missing from the running kinds in the next line.
    QCOMPARE(host.serviceKinds(), (QList<int>{ 35, 3, 33 }));
    QCOMPARE(host.runningServiceKinds(), (QList<int>{ 3, 33 }));
    QCOMPARE(host.leaderKinds(), QList<int>{ 3 });
    bool leader = false;
    QVERIFY(host.provides(3, leader));
    QVERIFY(leader);
    // leader is still true from the call before. mysqld carries no flag, so provides() has to
    // overwrite the variable and not leave the old value.
    QVERIFY(host.provides(33, leader));
    QVERIFY(!leader);
    // A listed service that does not run is not provided.
    QVERIFY(!host.provides(35));
    QVERIFY(host.hasServerService());
    // amqp runs this time, so the false that follows depends on the kind of service and not on its
    // state.
    apply(host, packetOf({ BroadcastSender::service("amqp", 5672) }));
    QVERIFY(!host.hasServerService());
}

QTEST_APPLESS_MAIN(TestHostMonitor)
#include "tst_hostmonitor.moc"
