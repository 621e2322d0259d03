#include "services/servicemonitorinterface.h"

#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"
#include "services/servicekind.h"
#include "util/systeminfo.h"
#include "util/utilities.h"

#include <QMap>
#include <mutex>
#include <shared_mutex>

namespace {

const QString configuredHostName = QStringLiteral("bob");

} // namespace

class ServiceMonitorInterface::ServiceMonitorInterfacePrivate
{
public:
    explicit ServiceMonitorInterfacePrivate(ServiceMonitor *owner) : owner(owner) {}

    ServiceMonitor *owner;
    // Standard locks throughout discovery: thread checkers see their hand-overs,
    // which happen inside Qt's library for Qt's own locks.
    mutable std::shared_mutex hostLock;
    QList<QSharedPointer<HostMonitor>> hosts;
    QMap<int, QList<QHostAddress>> staticHosts;
    QList<QHostAddress> ignored;
    QList<QHostAddress> reportedIgnored;
    // Guards the own cluster as well: passes on pool threads read it while the GUI
    // thread may set it.
    mutable std::shared_mutex clusterLock;
    Cluster cluster;
    QList<Cluster> clusters;
    Clock clock;
};

ServiceMonitorInterface::ServiceMonitorInterface(ServiceMonitor *owner)
    : QObject(owner), d(new ServiceMonitorInterfacePrivate(owner))
{
}

ServiceMonitorInterface::~ServiceMonitorInterface()
{
    delete d;
}

const QLoggingCategory &ServiceMonitorInterface::logCategory()
{
    return ServiceMonitor::logCategory();
}

ServiceMonitor *ServiceMonitorInterface::owner() const
{
    return d->owner;
}

void ServiceMonitorInterface::setPort(quint16 port)
{
    Q_UNUSED(port);
}

QList<QHostAddress> ServiceMonitorInterface::localAddresses() const
{
    return SystemInfo::instance()->localAddresses();
}

void ServiceMonitorInterface::setIgnoreLocal(bool ignore)
{
    Q_UNUSED(ignore);
}

void ServiceMonitorInterface::setRemoteCluster(bool remote)
{
    Q_UNUSED(remote);
}

void ServiceMonitorInterface::poll() {}

bool ServiceMonitorInterface::isLocalAddress(const QHostAddress &hostAddress, const QHostAddress &address) const
{
    if (hostAddress == address)
        return true;
    return address == QHostAddress(QHostAddress::LocalHost) && SystemInfo::instance()->ownsAddress(hostAddress);
}

void ServiceMonitorInterface::setCluster(const Cluster &cluster, bool restrict)
{
    Q_UNUSED(restrict);
    {
        std::unique_lock<std::shared_mutex> lock(d->clusterLock);
        d->cluster = cluster;
    }
    if (!cluster.isValid())
        return;
    std::unique_lock<std::shared_mutex> lock(d->hostLock);
    for (auto it = d->hosts.begin(); it != d->hosts.end();) {
        const Cluster hostCluster = (*it)->cluster();
        if (hostCluster.uuid != cluster.uuid) {
            qCInfo(logCategory()) << " - ignoring" << (*it)->address().toString() << "that is part of cluster"
                                  << hostCluster;
            it = d->hosts.erase(it);
        } else {
            ++it;
        }
    }
}

QSharedPointer<HostMonitor> ServiceMonitorInterface::hostMonitor(const QHostAddress &address, const QUuid &id,
                                                                 const QString &name)
{
    std::unique_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : qAsConst(d->hosts)) {
        if (host->id() == id)
            return host;
        if (host->address() == address) {
            qCWarning(logCategory()) << "hostMonitor: same host" << address.toString() << "with different ids";
            host->setId(id);
            return host;
        }
    }
    QSharedPointer<HostMonitor> host(new HostMonitor(address, id, name));
    d->hosts.append(host);
    return host;
}

bool ServiceMonitorInterface::hasHost(const QUuid &id) const
{
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (host->id() == id)
            return true;
    }
    return false;
}

int ServiceMonitorInterface::hostCount() const
{
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    return d->hosts.size();
}

bool ServiceMonitorInterface::checkTimeouts(int seconds)
{
    return checkTimeouts(seconds, now());
}

void ServiceMonitorInterface::setClock(Clock clock)
{
    std::unique_lock<std::shared_mutex> lock(d->clusterLock);
    d->clock = std::move(clock);
}

QDateTime ServiceMonitorInterface::now() const
{
    std::shared_lock<std::shared_mutex> lock(d->clusterLock);
    return d->clock ? d->clock() : QDateTime::currentDateTimeUtc();
}

bool ServiceMonitorInterface::checkTimeouts(int seconds, const QDateTime &now)
{
    bool removed = false;
    std::unique_lock<std::shared_mutex> lock(d->hostLock);
    for (auto it = d->hosts.begin(); it != d->hosts.end();) {
        const QDateTime seen = (*it)->lastSeen();
        if (seen.isNull() || seen.secsTo(now) > seconds) {
            qCInfo(logCategory()) << " - server timed out:" << (*it)->address().toString() << "removing monitor";
            it = d->hosts.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

Cluster ServiceMonitorInterface::cluster() const
{
    std::shared_lock<std::shared_mutex> lock(d->clusterLock);
    return d->cluster;
}

QList<Cluster> ServiceMonitorInterface::clusters() const
{
    std::shared_lock<std::shared_mutex> lock(d->clusterLock);
    return d->clusters;
}

bool ServiceMonitorInterface::noteCluster(const Cluster &cluster)
{
    if (!cluster.isValid())
        return false;
    {
        std::unique_lock<std::shared_mutex> lock(d->clusterLock);
        if (d->clusters.contains(cluster))
            return false;
        d->clusters.append(cluster);
        if (cluster == d->cluster)
            return false;
    }
    // Runs on the thread that owns the monitor once the current event is done.
    QMetaObject::invokeMethod(this, "onClustersChanged", Qt::QueuedConnection);
    return true;
}

void ServiceMonitorInterface::onClustersChanged()
{
    emit d->owner->clustersChanged();
}

QList<ServiceMonitorInterface::HostRecord> ServiceMonitorInterface::hosts(const Cluster &cluster,
                                                                          bool serverOnly) const
{
    QList<HostRecord> records;
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (serverOnly && !host->hasServerService())
            continue;
        const Cluster hostCluster = host->cluster();
        if (cluster.uuid.isNull() || hostCluster.uuid == cluster.uuid)
            records << HostRecord(hostCluster.uuid, host->id(), host->address(), host->name());
    }
    for (auto it = d->staticHosts.cbegin(); it != d->staticHosts.cend(); ++it) {
        if (serverOnly && !ServiceKind::isServerKind(it.key()))
            continue;
        for (const QHostAddress &address : it.value())
            records << HostRecord(QUuid(), QUuid(), address, configuredHostName);
    }
    return records;
}

QList<ServiceMonitorInterface::HostRecord> ServiceMonitorInterface::providers(const Cluster &cluster, int kind) const
{
    QList<HostRecord> records;
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    const auto configured = d->staticHosts.constFind(kind);
    if (configured != d->staticHosts.cend()) {
        for (const QHostAddress &address : configured.value())
            records << HostRecord(QUuid(), QUuid(), address, configuredHostName);
        return records;
    }
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        bool isLeader = false;
        if (!host->provides(kind, isLeader))
            continue;
        const Cluster hostCluster = host->cluster();
        if (!cluster.uuid.isNull() && hostCluster.uuid != cluster.uuid)
            continue;
        const HostRecord record(hostCluster.uuid, host->id(), host->address(), host->name());
        if (isLeader)
            records.prepend(record);
        else
            records.append(record);
    }
    return records;
}

QHostAddress ServiceMonitorInterface::hostAddress(int kind) const
{
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (host->provides(kind))
            return host->address();
    }
    return QHostAddress();
}

bool ServiceMonitorInterface::isConnected(const QHostAddress &address, int kind) const
{
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (isLocalAddress(host->address(), address) && host->runningServiceKinds().contains(kind))
            return host->connected();
    }
    qCDebug(logCategory()) << "isConnected: - unknown host" << address.toString();
    return false;
}

Kelm::ServiceList ServiceMonitorInterface::hostServices(const QUuid &id) const
{
    Kelm::ServiceList kinds;
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (host->id() == id)
            kinds << host->runningServiceKinds();
    }
    return kinds;
}

QHostAddress ServiceMonitorInterface::hostAddressById(const QUuid &id) const
{
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (host->id() == id)
            return host->address();
    }
    return QHostAddress();
}

QUuid ServiceMonitorInterface::hostIdForAddress(const QHostAddress &address) const
{
    std::shared_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : d->hosts) {
        if (isLocalAddress(host->address(), address))
            return host->id();
    }
    return QUuid();
}

void ServiceMonitorInterface::addStaticHost(int kind, const QHostAddress &address, bool unique)
{
    std::unique_lock<std::shared_mutex> lock(d->hostLock);
    QList<QHostAddress> &addresses = d->staticHosts[kind];
    if (unique && addresses.contains(address))
        return;
    addresses.append(address);
}

void ServiceMonitorInterface::setStaticHost(int kind, const QHostAddress &address)
{
    std::unique_lock<std::shared_mutex> lock(d->hostLock);
    d->staticHosts[kind] = { address };
}

int ServiceMonitorInterface::publishStaticHosts()
{
    QList<QHostAddress> daemons;
    QMap<int, QList<QHostAddress>> configured;
    {
        std::unique_lock<std::shared_mutex> lock(d->hostLock);
        daemons = d->staticHosts[ServiceKind::Daemon];
        configured = d->staticHosts;
    }
    const Cluster own = cluster();
    QList<QHostAddress> handled;
    for (const QHostAddress &address : qAsConst(daemons)) {
        if (handled.contains(address))
            continue;
        handled << address;
        BroadcastPacket packet;
        packet.groupId = own.uuid;
        packet.groupName = own.name;
        packet.ip = address;
        QVariantList services;
        for (auto it = configured.cbegin(); it != configured.cend(); ++it) {
            if (it.value().contains(address))
                services << ServiceInfo(ServiceKind::key(it.key()), 0, ServiceInfo::Unknown, ServiceInfo::UnknownType)
                                .toVariant();
        }
        packet.data = services;
        HostMonitor::Changes changes;
        hostMonitor(address, Util::newUuid(), QString())->syntheticPacketReceived(changes, packet, now());
    }
    return 0;
}

bool ServiceMonitorInterface::updateLeaders(const QList<LeaderRecord> &leaders)
{
    bool changed = false;
    std::unique_lock<std::shared_mutex> lock(d->hostLock);
    for (const QSharedPointer<HostMonitor> &host : qAsConst(d->hosts))
        changed = host->updateLeaders(leaders) || changed;
    return changed;
}

QList<QHostAddress> &ServiceMonitorInterface::ignoredAddresses()
{
    return d->ignored;
}

QList<QHostAddress> &ServiceMonitorInterface::reportedIgnoredAddresses()
{
    return d->reportedIgnored;
}
