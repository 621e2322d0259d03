/*
 * Spreads each lookup over a list of monitors and joins their answers, while settings such as
 * static hosts go to the primary monitor alone. The list, the primary pointer and the site data
 * share one mutex, which most lookups hold while they ask the monitors in turn. Site monitors
 * follow a two-step path: setSites and setOwnSite only store data, and reloadMonitors then
 * compares it with the running monitors and makes or removes some. The factory it uses is kept per
 * process under a mutex of its own, so it can be installed before a ServiceMonitor exists.
 */
#include "services/servicemonitor.h"

#include "services/servicemonitorconsul.h"
#include "services/servicemonitorinterface.h"
#include "services/servicemonitorudp.h"

#include <QCoreApplication>
#include <QMap>
#include <QMutex>

#include <algorithm>
#include <mutex>

class ServiceMonitor::ServiceMonitorPrivate
{
public:
    // Guards the fields below. It is not recursive, so a monitor or factory called while it is
    // held must not call back into a ServiceMonitor method that takes it.
    mutable std::mutex lock;
    // Also an element of monitors, which is the list that deletes it; stays null with NoPrimary
    // until addMonitor is called.
    ServiceMonitorInterface *primary = nullptr;
    QList<ServiceMonitorInterface *> monitors;
    QList<Kelm::SiteData> sites;
    Kelm::SiteData ownSite;
    // The site monitors among the monitors, by the uuid of their site.
    QMap<ServiceMonitorInterface *, QUuid> siteMonitors;
};

namespace {

ServiceMonitor::SiteMonitorFactory &siteMonitorFactory()
{
    static ServiceMonitor::SiteMonitorFactory factory;
    return factory;
}

QMutex &factoryLock()
{
    static QMutex lock;
    return lock;
}

void registerTypes()
{
    // The static initializer runs the registrations once, however many ServiceMonitor objects are
    // made. Queued signals need their argument types registered, so the constructor does this
    // before it makes a monitor that could emit from another thread.
    static const int types[] = {
        qRegisterMetaType<Kelm::ServiceList>("Kelm::ServiceList"),
        qRegisterMetaType<ServiceMonitor::HostRecord>("ServiceMonitor::HostRecord"),
        qRegisterMetaType<Cluster>("Cluster"),
        qRegisterMetaType<QHostAddress>("QHostAddress"),
    };
    Q_UNUSED(types);
}

// Monitors are stopped while the application object still exists, so that no pass
// on a pool thread outlives it; the objects themselves go at process exit.
void stopProcessMonitor()
{
    ServiceMonitor::instance()->stopMonitors();
}

} // namespace

ServiceMonitor *ServiceMonitor::instance()
{
    static ServiceMonitor monitor;
    // Evaluated on the first call only, so the post routine is added at most once. qAddPostRoutine
    // functions run while QCoreApplication is being destroyed.
    static const bool routine = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(stopProcessMonitor);
        return true;
    }();
    Q_UNUSED(routine);
    return &monitor;
}

ServiceMonitor::ServiceMonitor(Primary primary) : d(new ServiceMonitorPrivate)
{
    registerTypes();
    if (primary == NoPrimary)
        return;
    // A non-empty host is the whole test: the agent is not contacted here, so an unreachable agent
    // still selects the Consul monitor.
    if (!ServiceMonitorConsul::consulHost().isEmpty())
        addMonitor(new ServiceMonitorConsul(this));
    else
        addMonitor(new ServiceMonitorUdp(this));
}

void ServiceMonitor::stopMonitors()
{
    // The lock is held while each stop() waits, so lookups from other threads wait too. The
    // monitors stay in the list.
    std::lock_guard<std::mutex> locker(d->lock);
    for (ServiceMonitorInterface *monitor : qAsConst(d->monitors))
        monitor->stop();
}

ServiceMonitor::~ServiceMonitor()
{
    {
        // Every monitor is stopped before the first is deleted. The inner block releases the lock
        // before d, which contains the mutex, is deleted.
        std::lock_guard<std::mutex> locker(d->lock);
        for (ServiceMonitorInterface *monitor : qAsConst(d->monitors))
            monitor->stop();
        qDeleteAll(d->monitors);
        d->monitors.clear();
        d->primary = nullptr;
    }
    delete d;
}

const QLoggingCategory &ServiceMonitor::logCategory()
{
    static const QLoggingCategory category("daemon.serviceMonitor", QtInfoMsg);
    return category;
}

void ServiceMonitor::addMonitor(ServiceMonitorInterface *monitor)
{
    std::lock_guard<std::mutex> locker(d->lock);
    // A second entry for the same pointer would make the destructor delete it twice. The monitor
    // is not started here; a caller whose monitor does not start itself has to do that.
    if (d->monitors.contains(monitor))
        return;
    d->monitors.append(monitor);
    if (!d->primary)
        d->primary = monitor;
}

ServiceMonitorInterface *ServiceMonitor::primaryMonitor() const
{
    std::lock_guard<std::mutex> locker(d->lock);
    return d->primary;
}

QList<ServiceMonitor::HostRecord> ServiceMonitor::hosts(const Cluster &cluster, bool serverOnly) const
{
    QList<HostRecord> records;
    std::lock_guard<std::mutex> locker(d->lock);
    // Answers are joined in list order without removing repeats: a host known to two monitors
    // appears twice.
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors))
        records << monitor->hosts(cluster, serverOnly);
    return records;
}

QList<ServiceMonitor::HostRecord> ServiceMonitor::providers(const Cluster &cluster, int kind) const
{
    QList<HostRecord> records;
    std::lock_guard<std::mutex> locker(d->lock);
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors))
        records << monitor->providers(cluster, kind);
    return records;
}

QList<ServiceMonitor::HostRecord> ServiceMonitor::providers(int kind) const
{
    return providers(Cluster(), kind);
}

ServiceMonitor::HostRecord ServiceMonitor::provider(int kind) const
{
    const QList<HostRecord> records = providers(kind);
    // The first record of the first monitor that has one wins. With no provider the result is a
    // default record, whose ids and address are null.
    return records.isEmpty() ? HostRecord() : records.first();
}

QHostAddress ServiceMonitor::hostAddress(int kind) const
{
    // Asks the primary monitor only, unlike provider(), so a host known just to a site monitor is
    // not found here. The lock is already released during the call; the pointer stays usable
    // because reloadMonitors deletes site monitors only.
    ServiceMonitorInterface *primary = primaryMonitor();
    return primary ? primary->hostAddress(kind) : QHostAddress();
}

bool ServiceMonitor::isConnected(const QHostAddress &address, int kind) const
{
    std::lock_guard<std::mutex> locker(d->lock);
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors)) {
        if (monitor->isConnected(address, kind))
            return true;
    }
    return false;
}

Kelm::ServiceList ServiceMonitor::hostServices(const QUuid &hostId) const
{
    Kelm::ServiceList kinds;
    std::lock_guard<std::mutex> locker(d->lock);
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors))
        kinds << monitor->hostServices(hostId);
    return kinds;
}

QHostAddress ServiceMonitor::hostAddressById(const QUuid &hostId) const
{
    std::lock_guard<std::mutex> locker(d->lock);
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors)) {
        // A null address means this monitor does not know the host, so the search goes on; the
        // first non-null answer in list order is returned.
        const QHostAddress address = monitor->hostAddressById(hostId);
        if (!address.isNull())
            return address;
    }
    return QHostAddress();
}

QUuid ServiceMonitor::hostIdForAddress(const QHostAddress &address) const
{
    std::lock_guard<std::mutex> locker(d->lock);
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors)) {
        const QUuid id = monitor->hostIdForAddress(address);
        if (!id.isNull())
            return id;
    }
    return QUuid();
}

QList<Cluster> ServiceMonitor::clusters() const
{
    QList<Cluster> all;
    std::lock_guard<std::mutex> locker(d->lock);
    for (const ServiceMonitorInterface *monitor : qAsConst(d->monitors))
        all << monitor->clusters();
    return all;
}

Cluster ServiceMonitor::cluster() const
{
    ServiceMonitorInterface *primary = primaryMonitor();
    return primary ? primary->cluster() : Cluster();
}

int ServiceMonitor::monitorKind() const
{
    ServiceMonitorInterface *primary = primaryMonitor();
    if (!primary)
        return 0;
    // These texts must match what the monitors return from kindName(); a changed name would turn
    // the result into 0.
    const QString name = primary->kindName();
    if (name == QLatin1String("consul"))
        return 2;
    if (name == QLatin1String("udp"))
        return 1;
    return 0;
}

void ServiceMonitor::addStaticHost(int kind, const QHostAddress &address, bool unique)
{
    // Without a primary monitor the call does nothing, as do setStaticHost and the forwarding in
    // setPreferredCluster.
    if (ServiceMonitorInterface *primary = primaryMonitor())
        primary->addStaticHost(kind, address, unique);
}

void ServiceMonitor::setStaticHost(int kind, const QHostAddress &address)
{
    if (ServiceMonitorInterface *primary = primaryMonitor())
        primary->setStaticHost(kind, address);
}

int ServiceMonitor::publishStaticHosts()
{
    ServiceMonitorInterface *primary = primaryMonitor();
    return primary ? primary->publishStaticHosts() : 0;
}

void ServiceMonitor::notifyServicesChanged()
{
    // The null uuid names no particular host; a Consul pass announces its changes in the same way.
    emit servicesChanged(QUuid());
}

void ServiceMonitor::setPreferredCluster(const Cluster &cluster, bool restrict)
{
    if (logCategory().isInfoEnabled())
        qCInfo(logCategory()) << "setPreferredCluster:" << cluster;
    if (ServiceMonitorInterface *primary = primaryMonitor())
        primary->setCluster(cluster, restrict);
}

void ServiceMonitor::setSiteMonitorFactory(SiteMonitorFactory factory)
{
    QMutexLocker locker(&factoryLock());
    // Monitors that are already running are kept; the new factory is used from the next
    // reloadMonitors on.
    siteMonitorFactory() = std::move(factory);
}

void ServiceMonitor::setSites(const QList<Kelm::SiteData> &sites)
{
    std::lock_guard<std::mutex> locker(d->lock);
    d->sites = sites;
}

void ServiceMonitor::setOwnSite(const Kelm::SiteData &site)
{
    std::lock_guard<std::mutex> locker(d->lock);
    d->ownSite = site;
}

QList<QUuid> ServiceMonitor::watchedSites() const
{
    std::lock_guard<std::mutex> locker(d->lock);
    // QMap orders by key, here the monitor pointer, so the uuids come in no meaningful order.
    return d->siteMonitors.values();
}

void ServiceMonitor::reloadMonitors()
{
    SiteMonitorFactory factory;
    {
        QMutexLocker locker(&factoryLock());
        // Works on a copy, so the factory lock is not held while monitors are made.
        factory = siteMonitorFactory();
    }
    // A monitor that goes waits in stop() for a check that may be waiting on a
    // remote site; it is taken out of the list under the lock and stopped after
    // it, so that the lookups of other threads are not held up meanwhile.
    QList<ServiceMonitorInterface *> gone;
    {
        std::lock_guard<std::mutex> locker(d->lock);
        QList<QUuid> wanted;
        for (const Kelm::SiteData &site : qAsConst(d->sites))
            wanted.append(site.uuid());
        // keys() returns a separate list, which is why entries can be removed from the map inside
        // the loop. With sites A and B listed and monitors for B and C running, C goes here, B
        // stays and A is made below.
        for (ServiceMonitorInterface *monitor : d->siteMonitors.keys()) {
            if (wanted.contains(d->siteMonitors.value(monitor)))
                continue;
            qCDebug(logCategory()) << "ServiceMonitor: monitor for" << d->siteMonitors.value(monitor)
                                   << "no longer required";
            d->monitors.removeAll(monitor);
            d->siteMonitors.remove(monitor);
            gone.append(monitor);
        }
        for (const Kelm::SiteData &site : qAsConst(d->sites)) {
            // Sites are matched by uuid alone: a site whose other data changed keeps its monitor,
            // and a uuid listed twice gets one monitor.
            if (d->siteMonitors.values().contains(site.uuid()))
                continue;
            if (!factory) {
                qCWarning(logCategory()) << "ServiceMonitor: no site monitor can be made for" << site.name();
                continue;
            }
            qCDebug(logCategory()) << "ServiceMonitor: monitor for" << site.name() << "is required";
            ServiceMonitorInterface *monitor = factory(this, site);
            // Nothing is recorded for a site whose monitor could not be made, so the next reload
            // tries it again.
            if (!monitor)
                continue;
            monitor->start();
            d->monitors.append(monitor);
            d->siteMonitors.insert(monitor, site.uuid());
        }
        const QUuid own = d->ownSite.uuid();
        const QUuid primaryCluster = d->primary ? d->primary->cluster().uuid : QUuid();
        // True only when both uuids are known and differ: own site X with primary cluster Y gives
        // true, while X with X, or a null on either side, gives false. It is worked out after the
        // new monitors were added so that they are told as well.
        const bool remote = !own.isNull() && !primaryCluster.isNull() && own != primaryCluster;
        for (ServiceMonitorInterface *monitor : qAsConst(d->monitors))
            monitor->setRemoteCluster(remote);
    }
    for (ServiceMonitorInterface *monitor : qAsConst(gone)) {
        monitor->stop();
        delete monitor;
    }
}

bool hostRecordsContainAddress(const QList<ServiceMonitor::HostRecord> &hosts, const QHostAddress &address)
{
    return std::any_of(hosts.cbegin(), hosts.cend(),
                       [&](const ServiceMonitor::HostRecord &host) { return host.address == address; });
}

QList<QHostAddress> hostRecordAddresses(const QList<ServiceMonitor::HostRecord> &hosts)
{
    QList<QHostAddress> addresses;
    addresses.reserve(hosts.size());
    // Address i belongs to host i, so callers can match the two lists by index.
    for (const ServiceMonitor::HostRecord &host : hosts)
        addresses.append(host.address);
    return addresses;
}
