/*
 * Keeps the last known state of one host and works out what each packet changed. Both kinds of
 * packet go through process(), which takes the state before, parses the packet, stores the new
 * list and compares. Leader flags come from the host's own packets or from updateLeaders(). The
 * getters take the shared lock themselves and it is not recursive, so code that holds m_lock must
 * use the fields directly.
 */
#include "services/hostmonitor.h"

#include "services/broadcastpacket.h"
#include "services/servicekind.h"
#include "util/json.h"

#include <QDebug>
#include <QSet>
#include <QTime>

namespace {

// Passed to kindsOf() as an int, because the header cannot name this local type.
enum KindFilter { AllServices, RunningServices, LeadingServices };

} // namespace

HostMonitor::HostMonitor(const QHostAddress &address, const QUuid &id, const QString &name)
    : m_address(address), m_id(id), m_name(name)
{
}

QHostAddress HostMonitor::address() const
{
    // No lock is needed here or in name(): both fields are set by the constructor and do not
    // change afterwards.
    return m_address;
}

QUuid HostMonitor::id() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_id;
}

void HostMonitor::setId(const QUuid &id)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_id = id;
}

QString HostMonitor::name() const
{
    return m_name;
}

bool HostMonitor::connected() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_connected;
}

Cluster HostMonitor::cluster() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_cluster;
}

QDateTime HostMonitor::lastSeen() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_lastSeen;
}

QList<ServiceInfo> HostMonitor::services() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    // The caller gets a list of its own, which later packets do not alter.
    return m_services;
}

QList<int> HostMonitor::kindsOf(const QList<ServiceInfo> &services, int filter)
{
    // The result has one entry per matching service, in list order and with duplicates kept.
    // process() compares such lists, so a mere change of order counts as a change.
    QList<int> kinds;
    for (const ServiceInfo &service : services) {
        if (filter != AllServices && service.state != ServiceInfo::Running)
            continue;
        if (filter == LeadingServices && !(service.hasLeader && service.leader))
            continue;
        kinds << ServiceKind::fromName(service.name);
    }
    return kinds;
}

QList<int> HostMonitor::serviceKinds() const
{
    // Working on the copy from services() means the names are translated without holding the lock.
    return kindsOf(services(), AllServices);
}

QList<int> HostMonitor::runningServiceKinds() const
{
    return kindsOf(services(), RunningServices);
}

QList<int> HostMonitor::leaderKinds() const
{
    return kindsOf(services(), LeadingServices);
}

bool HostMonitor::provides(int kind) const
{
    bool isLeader = false;
    return provides(kind, isLeader);
}

bool HostMonitor::provides(int kind, bool &isLeader) const
{
    isLeader = false;
    const QString key = ServiceKind::toKey(kind);
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (const ServiceInfo &service : m_services) {
        // The first running service of that name decides, also about isLeader; a stopped one is
        // passed over even if its leader flag is set.
        if (service.state == ServiceInfo::Running && service.name == key) {
            isLeader = service.hasLeader && service.leader;
            return true;
        }
    }
    return false;
}

bool HostMonitor::hasServerService() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    for (const ServiceInfo &service : m_services) {
        if (ServiceKind::isServerKind(ServiceKind::fromName(service.name)))
            return true;
    }
    return false;
}

void HostMonitor::packetReceived(Changes &changes, const BroadcastPacket &packet, const QDateTime &now)
{
    process(changes, packet, false, now);
}

void HostMonitor::syntheticPacketReceived(Changes &changes, const BroadcastPacket &packet, const QDateTime &now)
{
    process(changes, packet, true, now);
}

void HostMonitor::process(Changes &changes, const BroadcastPacket &packet, bool synthetic, const QDateTime &now)
{
    changes = Changes();
    {
        // The block ends the exclusive lock before the getters below ask for the shared one; held
        // any longer, it would block this thread on itself.
        std::unique_lock<std::shared_mutex> lock(m_lock);
        m_lastSeen = now.toUTC();
    }
    // The state before must be taken ahead of the store below. The lock is free between the steps,
    // so packets for one host have to be processed one after another for the comparison to hold.
    const QList<int> kindsBefore = serviceKinds();
    const QList<int> runningBefore = runningServiceKinds();
    const QList<ServiceInfo> servicesBefore = services();
    const QList<int> leadersBefore = leaderKinds();
    QSet<QString> leading;
    for (const ServiceInfo &service : servicesBefore) {
        if (service.hasLeader && service.leader)
            leading.insert(service.name);
    }

    QList<ServiceInfo> received;
    // Data that is no list reads as an empty one: the host then counts as connected with no
    // services.
    const QVariantList elements = packet.data.toList();
    for (const QVariant &element : elements) {
        ServiceInfo service;
        if (!service.fromVariant(element)) {
            qWarning() << "packetReceived: failed to parse services map";
            // A bad element costs only itself; the others are still taken over.
            continue;
        }
        if (service.name.isEmpty() || service.name == QLatin1String("unknown")) {
            qWarning().noquote() << "ServiceMonitor::unknown service:" << Util::JSON::toJsonString(element) << "\nfrom"
                                 << packet.ip.toString() << "in group" << packet.groupName;
            continue;
        }
        // If the host led a service before, a packet built by the program puts the flag back on
        // it. Without this, each such packet would wipe the leader until updateLeaders() ran
        // again.
        if (synthetic && leading.contains(service.name)) {
            service.hasLeader = true;
            service.leader = true;
        }
        received << service;
    }

    const Cluster packetCluster(packet.groupId, packet.groupName);
    bool connectedBefore = false;
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        // Only another uuid replaces the cluster; a new group name under the same uuid is not
        // taken over.
        if (packetCluster.uuid != m_cluster.uuid)
            m_cluster = packetCluster;
        // The services and the connected flag change under one lock, so no reader gets in between
        // the two.
        m_services = received;
        connectedBefore = m_connected;
        m_connected = true;
    }
    for (const ServiceInfo &service : received) {
        // This only warns: the service stays in the list and shows up with the kind None.
        if (ServiceKind::fromName(service.name) == ServiceKind::None)
            qWarning() << "ServiceMonitor::unknown service:" << service.name;
    }
    // True for the host's first packet and for the first one after markTimedOut().
    changes.newlyConnected = !connectedBefore;
    // The getters lock again, so this has to stay outside the block above. For a synthetic packet
    // the leader kinds are not compared, as it brings no leader news.
    changes.servicesChanged = serviceKinds() != kindsBefore || runningServiceKinds() != runningBefore
        || services() != servicesBefore || (!synthetic && leaderKinds() != leadersBefore);
}

bool HostMonitor::updateLeaders(const QList<LeaderRecord> &leaders)
{
    QStringList keys;
    for (const LeaderRecord &record : leaders)
        keys << ServiceKind::key(record.kind);
    bool changed = false;
    std::unique_lock<std::shared_mutex> lock(m_lock);
    for (ServiceInfo &service : m_services) {
        // A service whose kind has no record keeps its flags as they are.
        if (!keys.contains(service.name))
            continue;
        const int kind = ServiceKind::fromName(service.name);
        for (const LeaderRecord &record : leaders) {
            if (record.kind != kind)
                continue;
            // With a record naming host A, the service on A gets the flag and the same service on
            // host B loses it. m_id is read directly because id() would lock again.
            const bool leads = record.hostId == m_id;
            const bool current = service.hasLeader && service.leader;
            // A service without a leader flag that does not lead is already right, so hasLeader
            // stays unset and no change is reported.
            if (current == leads)
                continue;
            service.hasLeader = true;
            service.leader = leads;
            changed = true;
            if (leads)
                qDebug() << "host" << m_name << "is now the leader for" << service.name;
            else
                qDebug() << "host" << m_name << "is not the leader for" << service.name << "leader is"
                         << record.hostName;
        }
    }
    return changed;
}

void HostMonitor::markTimedOut()
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    // A repeated timeout ends here, so the log shows one line for each loss of the host.
    if (!m_connected)
        return;
    qDebug() << "ServiceMonitor: timeout for" << m_address.toString() << "at"
             << QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    m_connected = false;
}
