/*
 * Sends real UDP datagrams to a BroadcastListener and checks which announcements it accepts, which
 * hosts it keeps, and what it logs. Each test gets a fresh listener on a free port, with spies
 * attached before it is enabled. The listener's log doubles as the clock: readAll waits until a
 * given number of datagrams has been read, and only then are signals and hosts compared. Timer
 * ticks and interface changes are triggered by calling the private object directly, so no test
 * waits for a real interval. The last test checks IPMonitor by itself with a scripted list of
 * addresses.
 */
#include "services/broadcastlistener.h"
#include "services/broadcastlistener_p.h"
#include "services/ipmonitor.h"
#include "services/ipmonitor_p.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QNetworkInterface>
#include <QtTest>

#include <atomic>
#include <thread>

using TestSupport::BroadcastSender;

namespace {

const QUuid groupA("{a0000000-0000-4000-8000-00000000000a}");
const QUuid groupB("{b0000000-0000-4000-8000-00000000000b}");

// Pads n with zeros to the twelve digits of the last group, so hostUuid(1) ends in 000000000001.
// Equal numbers give equal ids, which lets a test announce the same host again.
QUuid hostUuid(int n)
{
    return QUuid(QStringLiteral("{d0000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

QByteArray announcement(int n, const QUuid &group = groupA, const QString &version = Version::current().toString(),
                        const QString &ip = QString())
{
    return BroadcastSender::datagram(BroadcastSender::packet(
        hostUuid(n), ip.isEmpty() ? QStringLiteral("10.0.0.%1").arg(n) : ip,
        { BroadcastSender::service("admin", 12104) }, group, QStringLiteral("Group"), version));
}

QNetworkAddressEntry entry(const QString &ip)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    e.setPrefixLength(24);
    e.setBroadcast(QHostAddress(QHostAddress(ip).toIPv4Address() | 0xff));
    return e;
}

} // namespace

// Lets the spies' recorded arguments be read back with value<QHostAddress>().
Q_DECLARE_METATYPE(QHostAddress)

class TestBroadcastListener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void acceptsAndAddsHosts();
    void repeatedOnlyWithinOnePass();
    void droppedPacketsAreNotPrevious();
    void brokenDatagramsDropped();
    void groupFilter();
    void versionMustMatch_data();
    void versionMustMatch();
    void silentHostsRemoved();
    void silentTickLimit_data();
    void silentTickLimit();
    void ignoreLocal();
    void localAddressesReadFromAnotherThread();
    void sameMachineInTwoClusters();
    void rebindsOnEnable();
    void ipMonitorEntries();

private:
    void send(const QByteArray &datagram) { QVERIFY(m_sender.send(datagram, m_port)); }
    //! Waits until the listener has read \a count datagrams in all.
    bool readAll(int count);
    QStringList traces() const;
    // The private object is a child of the listener, so the tests can find it and call its slots
    // themselves.
    BroadcastListener::BroadcastListenerPrivate *d() const
    {
        return m_listener->findChild<BroadcastListener::BroadcastListenerPrivate *>();
    }

    BroadcastSender m_sender;
    quint16 m_port = 0;
    BroadcastListener *m_listener = nullptr;
    QSignalSpy *m_packets = nullptr;
    QSignalSpy *m_started = nullptr;
    QSignalSpy *m_stopped = nullptr;
    QSignalSpy *m_log = nullptr;
};

void TestBroadcastListener::initTestCase()
{
    // Read once per run, at the first datagram.
    Settings::instance()->setValue(Settings::Key("broadcast-warn-deformed-packets"), true, Settings::SessionStore);
}

void TestBroadcastListener::init()
{
    // A new port for each test keeps out late datagrams of the previous one and announcements of
    // real servers on the network.
    m_port = BroadcastSender::freePort();
    QVERIFY(m_port != 0);
    m_listener = new BroadcastListener;
    m_packets = new QSignalSpy(m_listener, &BroadcastListener::broadcastPacketReceived);
    m_started = new QSignalSpy(m_listener, &BroadcastListener::broadcastingStarted);
    m_stopped = new QSignalSpy(m_listener, &BroadcastListener::broadcastingStopped);
    // Has to be connected before setEnabled, since the line about the bound socket is written
    // during that call and checked right after it.
    m_log = new QSignalSpy(m_listener, &BroadcastListener::logMessage);
    // The default port is checked here, before the next line replaces it.
    QCOMPARE(m_listener->port(), quint16(10101));
    m_listener->setPort(m_port);
    m_listener->setEnabled(true);
    QVERIFY2(traces().contains("BroadcastListener: BroadcastListenerPrivate::setEnabled Socket bound successfully!"),
             qPrintable(traces().join('\n')));
}

void TestBroadcastListener::cleanup()
{
    delete m_packets;
    delete m_started;
    delete m_stopped;
    delete m_log;
    delete m_listener;
}

// The text of each log signal so far, in order of emission. The list grows over the whole test and
// is never cleared, so counts taken from it are totals.
QStringList TestBroadcastListener::traces() const
{
    QStringList lines;
    for (const QList<QVariant> &arguments : *m_log)
        lines << arguments.first().toString();
    return lines;
}

// The count is a total since init, not since the last call. The line is logged for dropped
// datagrams too, and it is compared as a whole, so the longer line about a null id does not count.
// The wait ends at count or more, but the result is true only for exactly count, so a surplus
// datagram fails the test.
bool TestBroadcastListener::readAll(int count)
{
    const QString line = QStringLiteral("BroadcastListener: BroadcastListenerPrivate::onReadyRead BroadcastPacket received");
    (void)QTest::qWaitFor([&] { return traces().count(line) >= count; }, 10000);
    return traces().count(line) == count;
}

void TestBroadcastListener::acceptsAndAddsHosts()
{
    send(announcement(1));
    QVERIFY(readAll(1));
    QCOMPARE(m_packets->count(), 1);
    const BroadcastPacket packet = m_packets->first().first().value<BroadcastPacket>();
    QCOMPARE(packet.id, hostUuid(1));
    QCOMPARE(packet.receivedOn, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(m_started->count(), 1);
    QCOMPARE(m_started->first().at(0).value<QHostAddress>(), QHostAddress("10.0.0.1"));
    QCOMPARE(m_started->first().at(1).toUuid(), hostUuid(1));
    QCOMPARE(m_listener->hosts().size(), 1);
    QCOMPARE(m_listener->hosts().first().groupId, groupA);
    QVERIFY(traces().contains("BroadcastListener: BroadcastListenerPrivate::addHost Broadcasting started emitted!"));

    // The same id from another address is another host.
    send(announcement(1, groupA, Version::current().toString(), QStringLiteral("10.0.0.99")));
    QVERIFY(readAll(2));
    QCOMPARE(m_started->count(), 2);
    QCOMPARE(m_listener->hosts().size(), 2);
}

void TestBroadcastListener::repeatedOnlyWithinOnePass()
{
    // Both are pending when the listener reads: one pass.
    send(announcement(1));
    // The event loop does not run between the two sends, so both datagrams are waiting when
    // readAll starts it.
    send(announcement(1));
    QVERIFY(readAll(2));
    QCOMPARE(m_packets->count(), 1);
    QCOMPARE(traces().count("BroadcastListener: BroadcastListenerPrivate::onReadyRead repeated packet"), 1);
    // After the socket was drained the same announcement counts again.
    send(announcement(1));
    // The third copy arrives in a pass of its own and is signalled again, but the host is already
    // known, so no second start follows.
    QVERIFY(readAll(3));
    QCOMPARE(m_packets->count(), 2);
    QCOMPARE(m_started->count(), 1);
}

void TestBroadcastListener::droppedPacketsAreNotPrevious()
{
    TestSupport::MessageLog log;
    send(announcement(1));
    send(BroadcastSender::notJson());
    send(announcement(1));
    send(announcement(2, groupA, QStringLiteral("1.0")));
    // All five datagrams are read in one pass. The first is accepted; the malformed one and the
    // one with the wrong version are dropped without becoming the packet to compare with. The
    // second and third copies of host 1 therefore still count as repeats, which makes two.
    send(announcement(1));
    QVERIFY(readAll(5));
    QCOMPARE(m_packets->count(), 1);
    QCOMPARE(traces().count("BroadcastListener: BroadcastListenerPrivate::onReadyRead repeated packet"), 2);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("BroadcastListener: found malformed broadcast packet:")));
}

void TestBroadcastListener::brokenDatagramsDropped()
{
    TestSupport::MessageLog log;
    const QByteArray good = announcement(1);
    // Six cases: two false length fields, one made by bomb() with 8 << 20, text that is not JSON,
    // a single byte, and an empty datagram, which UDP delivers like any other.
    const QList<QByteArray> broken{ BroadcastSender::withLength(good, 10), BroadcastSender::withLength(good, 1u << 31),
                                    BroadcastSender::bomb(200, 8 << 20), BroadcastSender::notJson(), QByteArray("x"),
                                    QByteArray() };
    for (const QByteArray &datagram : broken)
        send(datagram);
    // Sent last, to show that the listener reads on past the broken ones: 6 + 1 = 7 datagrams, one
    // accepted.
    send(good);
    QVERIFY(readAll(broken.size() + 1));
    QCOMPARE(m_packets->count(), 1);
    QCOMPARE(traces().count("BroadcastListener: BroadcastListenerPrivate::onReadyRead BroadcastPacket received with null id"),
             broken.size());
    QCOMPARE(m_listener->hosts().size(), 1);
}

void TestBroadcastListener::groupFilter()
{
    m_listener->setGroup(groupA, QStringLiteral("A"));
    TestSupport::MessageLog log;
    send(announcement(1, groupB));
    send(announcement(2, QUuid()));
    send(announcement(3, groupA));
    QVERIFY(readAll(3));
    QCOMPARE(m_packets->count(), 1);
    QCOMPARE(traces().count("BroadcastListener: BroadcastListenerPrivate::onReadyRead BroadcastPacket group id don't match "), 2);
    // Announcements of other groups leave only a trace, no warning.
    QVERIFY(log.warnings().isEmpty());
    // A null id removes the filter, so group B, dropped before, is now accepted.
    m_listener->setGroup(QUuid(), QString());
    send(announcement(4, groupB));
    QVERIFY(readAll(4));
    QCOMPARE(m_packets->count(), 2);
}

void TestBroadcastListener::versionMustMatch_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("warned");
    const Version own = Version::current();
    QTest::newRow("same") << own.toString() << false << true << false;
    // Same major and minor number, yet dropped: the version has to match in full.
    QTest::newRow("patch given") << QStringLiteral("%1.%2.0").arg(own.majorVersion()).arg(own.minorVersion()) << false
                                 << false << false;
    QTest::newRow("none given") << QString() << false << false << false;
    // The one row that sets the listener's group. A differing version is worth a warning only from
    // a member of the own group.
    QTest::newRow("older in own group") << QStringLiteral("2019.4") << true << false << true;
}

void TestBroadcastListener::versionMustMatch()
{
    QFETCH(QString, version);
    QFETCH(bool, group);
    QFETCH(bool, accepted);
    QFETCH(bool, warned);
    if (group)
        m_listener->setGroup(groupA, QStringLiteral("A"));
    TestSupport::MessageLog log;
    send(announcement(1, groupA, version));
    QVERIFY(readAll(1));
    QCOMPARE(m_packets->count(), accepted ? 1 : 0);
    QCOMPARE(traces().contains("BroadcastListener: BroadcastListenerPrivate::onReadyRead BroadcastPacket versions don't match "),
             !accepted);
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("Received broadcast from server running a different version")),
             warned);
    if (warned)
        QCOMPARE(log.warnings().size(), 4);
}

void TestBroadcastListener::silentHostsRemoved()
{
    send(announcement(1));
    send(announcement(2));
    QVERIFY(readAll(2));
    // Three missed ticks are still tolerated, the fourth removes a host. Both hosts stand at three
    // after this loop.
    for (int tick = 1; tick <= 3; ++tick)
        d()->onTimerTimeout();
    QCOMPARE(m_listener->hosts().size(), 2);
    // A packet from host 1 resets its count without a new start.
    send(announcement(1));
    QVERIFY(readAll(3));
    QCOMPARE(m_started->count(), 2);
    // Host 2 reaches four and goes; host 1, reset by its packet, is at one.
    d()->onTimerTimeout();
    QCOMPARE(m_stopped->count(), 1);
    QCOMPARE(m_stopped->first().at(1).toUuid(), hostUuid(2));
    QCOMPARE(m_listener->hosts().size(), 1);
    d()->onTimerTimeout();
    d()->onTimerTimeout();
    QCOMPARE(m_stopped->count(), 1);
    // Host 1 has now missed 1 + 2 + 1 = 4 ticks since its last packet, and goes too.
    d()->onTimerTimeout();
    QCOMPARE(m_stopped->count(), 2);
    QVERIFY(m_listener->hosts().isEmpty());
    QVERIFY(traces().contains(QStringLiteral("BroadcastListener::removeHost: 10.0.0.1 %1 stopped broadcasting")
                                  .arg(hostUuid(1).toString())));
    // A tick reads what is pending before it counts.
    send(announcement(3));
    d()->onTimerTimeout();
    // Hosts 1, 2, 1 again and 3 make four packets. Host 3 was added and then counted within the
    // same tick, so it already stands at one.
    QCOMPARE(m_packets->count(), 4);
    QCOMPARE(m_listener->hosts().size(), 1);
    QCOMPARE(m_listener->hosts().first().missedTicks, 1);
}

void TestBroadcastListener::silentTickLimit_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("warned");
    QTest::newRow("default") << QVariant(3) << 3 << false;
    // Zero is a valid limit and brings no warning, unlike a negative one.
    QTest::newRow("none allowed") << QVariant(0) << 0 << false;
    QTest::newRow("as text") << QVariant(QStringLiteral("6")) << 6 << false;
    QTest::newRow("negative") << QVariant(-1) << 3 << true;
    QTest::newRow("not a number") << QVariant(QStringLiteral("many")) << 3 << true;
    // Above 2147483647, the largest int, so it is treated like text that is no number: the default
    // of 3 and a warning.
    QTest::newRow("past int") << QVariant(QStringLiteral("9999999999")) << 3 << true;
}

void TestBroadcastListener::silentTickLimit()
{
    QFETCH(QVariant, setting);
    QFETCH(int, limit);
    QFETCH(bool, warned);
    TestSupport::MessageLog log;
    QCOMPARE(BroadcastListener::BroadcastListenerPrivate::silentTickLimit(setting), limit);
    QCOMPARE(log.warningText().contains(QLatin1String("broadcast-timeout-count")), warned);
}

void TestBroadcastListener::ignoreLocal()
{
    // Adds an interface address the machine need not have, by the same slot a real change would
    // use.
    d()->onNetworkEntryAdded(entry(QStringLiteral("10.77.0.1")));
    QVERIFY(m_listener->isLocal(QHostAddress("10.77.0.1")));
    QVERIFY(m_listener->localAddresses().contains(QHostAddress("10.77.0.1")));
    m_listener->setIgnoreLocal(true);
    send(announcement(1, groupA, Version::current().toString(), QStringLiteral("10.77.0.1")));
    send(announcement(2));
    QVERIFY(readAll(2));
    // The local announcement is still signalled as a packet; only the list of hosts leaves it out.
    QCOMPARE(m_packets->count(), 2);
    QCOMPARE(m_listener->hosts().size(), 1);
    QCOMPARE(m_listener->hosts().first().id, hostUuid(2));
    d()->onNetworkEntryRemoved(entry(QStringLiteral("10.77.0.1")));
    QVERIFY(!m_listener->isLocal(QHostAddress("10.77.0.1")));
}

void TestBroadcastListener::localAddressesReadFromAnotherThread()
{
    // Interfaces come and go on the listener's thread while a worker asks
    // whether a sender is local: the list must never be read half-changed.
    QList<QNetworkAddressEntry> entries;
    for (int i = 1; i <= 64; ++i)
        entries << entry(QStringLiteral("10.78.%1.1").arg(i));
    // Added before the reader starts and never removed, so every lookup has to find it. A single
    // miss means that the reader saw the list in the middle of a change.
    const QHostAddress stable(QStringLiteral("10.79.0.1"));
    d()->onNetworkEntryAdded(entry(stable.toString()));

    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::atomic<int> reads{0};
    // Nothing between here and join() may return early, as a failing QVERIFY would: destroying a
    // std::thread that was not joined ends the program. Misses are therefore counted and compared
    // only afterwards.
    std::thread reader([&] {
        while (!stop.load()) {
            if (!m_listener->isLocal(stable) || !m_listener->localAddresses().contains(stable))
                ++misses;
            ++reads;
        }
    });
    // Runs at least 300 rounds and goes on until the reader has made 1000 passes, so the two
    // threads really overlap. The limit in the loop ends it if the reader hardly gets to run.
    for (int round = 0; round < 300 || reads.load() < 1000; ++round) {
        for (const QNetworkAddressEntry &e : qAsConst(entries))
            d()->onNetworkEntryAdded(e);
        for (const QNetworkAddressEntry &e : qAsConst(entries))
            d()->onNetworkEntryRemoved(e);
        if (round > 100000)
            break;
    }
    // Has to come before join(), which would otherwise wait forever.
    stop = true;
    reader.join();
    QCOMPARE(misses.load(), 0);
    QVERIFY(m_listener->isLocal(stable));
    // The machine's real addresses plus the stable one: all 64 others were removed again, none
    // left behind or listed twice.
    QCOMPARE(m_listener->localAddresses().size(), IPMonitor::currentEntries().size() + 1);
}

void TestBroadcastListener::sameMachineInTwoClusters()
{
    TestSupport::MessageLog log;
    send(announcement(1, groupA));
    // The listener has no group set, so both clusters are accepted. The same id under another
    // group and address then brings the warning.
    send(announcement(1, groupB, Version::current().toString(), QStringLiteral("10.0.0.50")));
    QVERIFY(readAll(2));
    QCOMPARE(m_started->count(), 2);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("same machine id seen on two servers in different clusters")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("machine.uuid and /etc/quillmere/cluster.conf are different")));
}

void TestBroadcastListener::rebindsOnEnable()
{
    m_listener->setEnabled(false);
    const quint16 second = BroadcastSender::freePort();
    m_listener->setPort(second);
    m_listener->setEnabled(true);
    // Goes through m_sender directly, because send() would still use the port from init.
    QVERIFY(m_sender.send(announcement(1), second));
    QVERIFY(readAll(1));
    QCOMPARE(m_packets->count(), 1);
}

void TestBroadcastListener::ipMonitorEntries()
{
    // The listed addresses have a broadcast address, are IPv4 and leave out 127.0.0.1. On a
    // machine without a network the list may be empty and the loop checks nothing.
    for (const QNetworkAddressEntry &e : IPMonitor::currentEntries()) {
        QVERIFY(!e.broadcast().isNull());
        QVERIFY(e.ip() != QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(e.ip().protocol(), QAbstractSocket::IPv4Protocol);
    }
    IPMonitor monitor;
    QCOMPARE(monitor.entries(), IPMonitor::currentEntries());
    auto *d = monitor.findChild<IPMonitor::IPMonitorPrivate *>();
    QVERIFY(d);
    QList<QNetworkAddressEntry> scripted{ entry("10.1.0.1"), entry("10.2.0.1") };
    // Captured by reference, so assigning to scripted later changes what the next check sees.
    d->source = [&scripted] { return scripted; };
    QSignalSpy added(&monitor, &IPMonitor::networkEntryAdded);
    QSignalSpy removed(&monitor, &IPMonitor::networkEntryRemoved);
    d->checkIps();
    QCOMPARE(monitor.entries(), scripted);
    // The first check also reported the machine's real addresses as gone. How many there were
    // depends on the machine, so the spies start again from zero.
    removed.clear();
    added.clear();
    // One address leaves, one stays and one is new: a single signal of each kind, none for
    // 10.2.0.1.
    scripted = { entry("10.2.0.1"), entry("10.3.0.1") };
    d->checkIps();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().value<QNetworkAddressEntry>().ip(), QHostAddress("10.1.0.1"));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().value<QNetworkAddressEntry>().ip(), QHostAddress("10.3.0.1"));
    // Nothing changed since the last check, so the total stays at one removed plus one added.
    d->checkIps();
    QCOMPARE(added.count() + removed.count(), 2);
}

QTEST_GUILESS_MAIN(TestBroadcastListener)
#include "tst_broadcastlistener.moc"
