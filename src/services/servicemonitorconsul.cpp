/*
 * Turns what a Consul agent reports into the packets and leader records that the shared host
 * monitoring takes in. A timer hands check() to the global thread pool, and poll() runs the same
 * pass on the caller's thread; an atomic flag turns away a second pass and a mutex lets stop()
 * wait for a running one. Within a pass, the agent's host is resolved, the catalogue is read
 * service by service, instances are merged into one packet per address, and the leader keys are
 * read. Only then are the host monitors updated and at most one change signal sent. A pass that
 * gets no packets leaves the known hosts as they were.
 */
#include "services/servicemonitorconsul.h"

#include "services/consuljsonclient.h"
#include "services/hostmonitor.h"
#include "services/servicekind.h"
#include "util/buildinfo.h"
#include "util/settings.h"
#include "util/systeminfo.h"
#include "util/utilities.h"
#include "util/variantnumber.h"

#include <mutex>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>

namespace {

const Settings::Key consulGroup("consul");

Settings::Key consulKey(const char *name)
{
    return Settings::Key(consulGroup, Settings::Key(name));
}

// Catalogue names that are never the family's services, whatever kind their name
// would read as.
const QStringList &untranslatedNames()
{
    static const QStringList names{ "consul", "elasticsearch", "filebeat", "kibana", "metricbeat",
                                    "web", "monitoring_api", "monitoring_watcher", "qos", "frell",
                                    "multisite", "storage_settings", "quillmere-telemetry", "mirror" };
    return names;
}

QString entryName(const QString &service)
{
    if (service == QLatin1String("qlm_mysql") || service == QLatin1String("qlm-mysql"))
        return QStringLiteral("mysqld");
    if (service == QLatin1String("storage_api"))
        return QStringLiteral("storage");
    return service;
}

// The local cluster of the translation: filled by the first pass that finds it.
Cluster localClusterOfTranslation()
{
    static std::mutex mutex;
    static Cluster local;
    std::lock_guard<std::mutex> lock(mutex);
    // An invalid result is not kept for good: each later call asks again until a valid cluster is
    // found, which then stays for the process. The mutex is needed because passes of several
    // monitors may run on different threads.
    if (!local.isValid())
        local = Cluster::localCluster();
    return local;
}

} // namespace

ServiceMonitorConsul::AgentAddress ServiceMonitorConsul::parseAgentAddress(const QString &text)
{
    AgentAddress agent;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return agent;
    if (trimmed.contains(QLatin1String("://"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            qWarning() << "ServiceMonitorConsul: not an agent address:" << trimmed;
            return agent;
        }
        agent.host = url.host();
        agent.port = url.port(-1);
        agent.https = scheme == QLatin1String("https");
        return agent;
    }
    // "host:port" and "[v6]:port"; a bare IPv6 address has more than one colon.
    const QUrl url(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    // "agent:8500" has one colon and "[::1]:8500" starts with a bracket, so both are split by
    // QUrl, the second into host "::1" and port 8500. "::1" and "agent" fail both tests and are
    // taken whole as the host below.
    if (trimmed.count(QLatin1Char(':')) == 1 || trimmed.startsWith(QLatin1Char('['))) {
        if (!url.isValid() || url.host().isEmpty()) {
            qWarning() << "ServiceMonitorConsul: not an agent address:" << trimmed;
            return agent;
        }
        agent.host = url.host();
        agent.port = url.port(-1);
        return agent;
    }
    agent.host = trimmed;
    return agent;
}

ServiceMonitorConsul::AgentAddress ServiceMonitorConsul::agentAddress()
{
    static std::mutex mutex;
    static AgentAddress kept;
    std::lock_guard<std::mutex> lock(mutex);
    // Only a found host is kept; while it is empty each call reads the configuration again. The
    // setting is read only when the environment variable is empty, so a variable that cannot be
    // parsed does not fall back to it.
    if (kept.host.isEmpty()) {
        QString text = qEnvironmentVariable("CONSUL_HTTP_ADDR");
        if (text.isEmpty())
            text = Settings::instance()->value(consulKey("host"), QString()).toString();
        kept = parseAgentAddress(text);
    }
    return kept;
}

QString ServiceMonitorConsul::consulHost()
{
    return agentAddress().host;
}

ServiceMonitorConsul::ServiceMonitorConsul(ServiceMonitor *owner)
    : ServiceMonitorInterface(owner), LoggingObject(QStringLiteral("ServiceMonitorConsul"))
{
    const AgentAddress agent = agentAddress();
    m_https = agent.https;
    const QString portText = qEnvironmentVariable("CONSUL_HTTP_PORT");
    int port = 0;
    // The first source present decides: the port in the address, then CONSUL_HTTP_PORT, then the
    // setting with default 8500. With "agent:8600" and CONSUL_HTTP_PORT at 8700 the port is 8600.
    // Values from the last two outside 0 to 65535 are stored as 0.
    if (agent.port >= 0) {
        port = agent.port;
    } else if (!portText.isEmpty()) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok || port < 0 || port > 65535)
            port = 0;
    } else {
        port = Settings::instance()->value(consulKey("port"), 8500).toInt();
        if (port < 0 || port > 65535)
            port = 0;
    }
    // Atomic because setPort() may write it while a pass on a pool thread reads it.
    m_port.storeRelease(port);
    Settings *settings = Settings::instance();
    m_debug = settings->value(consulKey("debug"), false).toBool();
    m_timeout = settings->value(consulKey("timeout"), 5).toInt();
    // Bounded so that the timer interval and the time-out window stay in range.
    m_pollInterval = qMin(settings->value(consulKey("poll-interval"), 5).toInt(), 86400);
    connect(&m_timer, &QTimer::timeout, this, &ServiceMonitorConsul::onCheckTimeout);
    // Polling starts with construction; the first pass comes one interval later, unless poll() is
    // called before.
    start();
}

ServiceMonitorConsul::~ServiceMonitorConsul()
{
    // Has to happen here, while the members still exist, because a pass on the pool works through
    // the captured this pointer.
    stop();
}

QString ServiceMonitorConsul::kindName() const
{
    return QStringLiteral("consul");
}

void ServiceMonitorConsul::setPort(quint16 port)
{
    // Takes effect with the next pass, since check() makes a new client with the current port each
    // time.
    m_port.storeRelease(port);
}

void ServiceMonitorConsul::setRemoteCluster(bool remote)
{
    m_remoteCluster.storeRelease(remote ? 1 : 0);
}

void ServiceMonitorConsul::start()
{
    // Zero or a negative interval turns the timer off, leaving poll() as the way to run a pass.
    // The largest interval, 86400 seconds, makes 86400000 milliseconds, which fits an int. QTimer
    // must be started and stopped on the thread it lives on.
    if (m_pollInterval > 0) {
        m_timer.setInterval(m_pollInterval * 1000);
        m_timer.start();
    } else {
        logDebug() << "polling is disabled";
    }
}

void ServiceMonitorConsul::stop()
{
    // The timer goes first so that no new pass is queued while the current one is awaited. Calling
    // stop() from inside a pass would wait for itself forever.
    m_timer.stop();
    m_pass.waitForFinished();
    // A pass started by poll() on another thread holds this for its whole run.
    std::lock_guard<std::mutex> wait(m_passMutex);
}

void ServiceMonitorConsul::poll()
{
    check();
}

void ServiceMonitorConsul::onCheckTimeout()
{
    // A pass slower than the interval makes ticks drop out instead of queueing up. It also keeps
    // m_pass pointing at the one pool pass that stop() has to wait for.
    if (m_pass.isRunning())
        return;
    m_pass = QtConcurrent::run(QThreadPool::globalInstance(), [this] { check(); });
}

void ServiceMonitorConsul::check()
{
    // A caller that finds a pass running leaves at once instead of waiting. Each return after this
    // point has to reset the flag, or no later pass would run.
    if (!m_busy.testAndSetAcquire(0, 1))
        return;
    std::lock_guard<std::mutex> pass(m_passMutex);
    if (m_debug)
        logInfo() << "onCheckTimeout";

    // The lifetime is in milliseconds: 120000 is two minutes, so at the default interval of 5
    // seconds the name is looked up about once in 24 passes.
    if (!m_hostCacheValid || m_hostCacheAge.elapsed() > m_hostCacheLifetime) {
        const QString host = consulHost();
        QString error;
        const QHostAddress address = SystemInfo::instance()->lookupHost(host, &error);
        if (address.isNull()) {
            logWarning() << "Failed to resolve consul host:" << host << error;
            // Clearing the cache makes the next pass look the name up again. Returning here also
            // skips checkTimeouts, so a failed lookup by itself removes no host.
            m_hostCacheValid = false;
            m_hostAddress = QHostAddress();
            m_busy.storeRelease(0);
            return;
        }
        m_hostAddress = address;
        m_hostCacheValid = true;
        m_hostCacheAge.start();
    }

    Consul::JSONClient client(m_hostAddress, port());
    client.setHttps(m_https);
    client.setTimeout(m_timeout);
    // Stale mode lets any Consul server answer, not just its leader, at the price of slightly old
    // data.
    client.setConsistencyMode(Consul::Stale);
    const QList<BroadcastPacket> packets = servicePackets(client);
    const QList<LeaderRecord> leaders = leaderRecords(client);
    // Empty means a failed request or nothing to translate; the pass ends before the time-out
    // check and the leader update, and the hosts keep their state.
    if (packets.isEmpty()) {
        m_busy.storeRelease(0);
        return;
    }
    bool servicesChanged = false;
    bool newlyConnected = false;
    for (const BroadcastPacket &packet : packets) {
        if (m_debug)
            logDebug() << "BroadcastPacket" << packet;
        HostMonitor::Changes changes;
        // Each packet reports into its own Changes, and the results are joined so that the whole
        // pass ends in one signal.
        hostMonitor(packet.ip, packet.id, packet.hostname)->syntheticPacketReceived(changes, packet, now());
        servicesChanged = servicesChanged || changes.servicesChanged;
        newlyConnected = newlyConnected || changes.newlyConnected;
    }
    // Runs after the packets were fed in, so hosts seen in this pass count as fresh. The window is
    // two poll intervals, 10 for the default of 5. Both results are stored first because a
    // short-circuited condition could skip updateLeaders().
    const bool removed = checkTimeouts(2 * m_pollInterval);
    const bool leadersChanged = updateLeaders(leaders);
    if (removed || leadersChanged || servicesChanged || newlyConnected)
        emit owner()->servicesChanged(QUuid());
    m_busy.storeRelease(0);
}

QList<LeaderRecord> ServiceMonitorConsul::leaderRecords(Consul::JSONClient &client)
{
    QList<LeaderRecord> records;
    if (m_remoteCluster.loadAcquire())
        return records;
    const QList<int> ordered = ServiceKind::leaderKinds();
    // The set drops repeated kinds, but its iteration order is unspecified, and so is the order of
    // the records.
    const QSet<int> kinds(ordered.cbegin(), ordered.cend());
    for (int kind : kinds) {
        if (kind == ServiceKind::Zeq)
            continue;
        const Consul::KeyData key =
            client.getKey(QStringLiteral("service/%1/leader").arg(ServiceKind::key(kind)));
        // Consul answers 404 for a key that does not exist, meaning this kind has no leader key.
        // It is tested before hasError() so that it skips one kind, whereas another error discards
        // the records gathered so far.
        if (Util::JSONClient::lastStatusCode() == 404)
            continue;
        if (Util::JSONClient::hasError())
            return {};
        // Consul ties a held lock to a session; a key without one may still carry the value of a
        // former leader, so it is passed over.
        if (!key.isValid() || key.session().isNull())
            continue;
        const QVariantMap value = key.value().toMap();
        if (!value.contains(QStringLiteral("machine_id")))
            continue;
        records << LeaderRecord(kind, QUuid(value.value(QStringLiteral("machine_id")).toString()),
                                value.value(QStringLiteral("hostname")).toString());
    }
    return records;
}

QList<BroadcastPacket> ServiceMonitorConsul::servicePackets(Consul::JSONClient &client)
{
    const QStringList names = client.catalogServices();
    // The status is that of the last request, so it has to be read before the next one is sent.
    if (Util::JSONClient::hasError()) {
        logWarning() << "Failed to ask consul for service names." << Util::JSONClient::lastError();
        return {};
    }
    if (names.isEmpty()) {
        logWarning() << "consul returned no services";
        return {};
    }
    const Cluster local = localClusterOfTranslation();
    QList<BroadcastPacket> packets;
    for (const QString &name : names) {
        if (untranslatedNames().contains(name))
            continue;
        const int kind = ServiceKind::fromName(name);
        if (kind == ServiceKind::None)
            continue;
        const QList<Consul::ServiceHealthData> instances = client.healthService(name);
        // One failed request gives up the whole list, so that check() never takes part of a
        // catalogue for all of it.
        if (Util::JSONClient::hasError()) {
            logWarning() << "Failed to ask consul for service health." << Util::JSONClient::lastError();
            return {};
        }
        for (const Consul::ServiceHealthData &instance : instances)
            translateInstance(name, kind, instance, local, packets);
    }
    return packets;
}

// Keeps a host's id the same from pass to pass. A usable machine_id wins and replaces the one
// remembered for the address; without one the remembered id is used, and an unknown address gets a
// new uuid. If an address first appears without an id it gets N; once an instance there reports M,
// later instances without an id get M too.
QUuid ServiceMonitorConsul::hostIdFor(const QHostAddress &address, const QVariantMap &meta,
                                      const QString &catalogueName)
{
    QUuid id;
    if (meta.contains(QStringLiteral("machine_id"))) {
        id = QUuid(meta.value(QStringLiteral("machine_id")).toString());
        // Text that is not a uuid also reads as null and is then handled like a missing id.
        if (id.isNull())
            logWarning() << "Found null machine id in consul service metadata" << catalogueName;
    }
    bool known = false;
    for (QPair<QHostAddress, QUuid> &remembered : m_rememberedIds) {
        if (remembered.first != address)
            continue;
        if (id.isNull())
            return remembered.second;
        remembered.second = id;
        known = true;
    }
    if (known)
        return id;
    if (id.isNull())
        id = Util::newUuid();
    m_rememberedIds.append({ address, id });
    return id;
}

void ServiceMonitorConsul::translateInstance(const QString &catalogueName, int kind,
                                             const Consul::ServiceHealthData &instance, const Cluster &local,
                                             QList<BroadcastPacket> &packets)
{
    const Consul::ServiceData2 service = instance.service();
    const Consul::NodeData node = instance.node();
    const QVariantMap meta = service.meta();
    QHostAddress address = service.address();
    QString hostname;
    // The service's own address comes first. Consul leaves it empty when the service uses its
    // node's address, and then the node supplies both address and name, even if the metadata has a
    // hostname.
    if (!address.isNull()) {
        hostname = meta.contains(QStringLiteral("hostname")) ? meta.value(QStringLiteral("hostname")).toString()
                                                             : node.node();
    } else {
        address = node.address();
        hostname = node.node();
    }
    if (address.isNull()) {
        logWarning() << "Found null ip in consul service metadata" << catalogueName;
        return;
    }
    const QUuid id = hostIdFor(address, meta, catalogueName);

    // Id and name fall back to the local cluster separately, each when its own metadata entry is
    // missing.
    Cluster instanceCluster(meta.contains(QStringLiteral("cluster_id"))
                                ? QUuid(meta.value(QStringLiteral("cluster_id")).toString())
                                : local.uuid,
                            meta.contains(QStringLiteral("cluster_name"))
                                ? meta.value(QStringLiteral("cluster_name")).toString()
                                : local.name);
    // Comes before the filter below, so that a foreign cluster becomes known even though its hosts
    // are dropped. While the own cluster is not valid, instances of all clusters pass.
    if (noteCluster(instanceCluster))
        logDebug() << "new cluster discovered:" << instanceCluster;
    const Cluster own = cluster();
    if (own.isValid() && instanceCluster.uuid != own.uuid)
        return;

    // An instance that reports no version or build is taken to run the same ones as this process.
    Version version = Version::current();
    QString buildId = BuildInfo::buildId();
    if (meta.contains(QStringLiteral("build_id"))) {
        qint64 number = 0;
        Util::variantToInteger(meta.value(QStringLiteral("build_id")), number);
        buildId = QString::number(number);
    }
    if (meta.contains(QStringLiteral("release_id")))
        version = Version::fromString(meta.value(QStringLiteral("release_id")).toString());

    ServiceInfo::State state = ServiceInfo::Stopped;
    for (const Consul::CheckData &check : instance.checks()) {
        // One passing check registered for this very service is enough for Running, even beside a
        // failing one. Checks with another service id do not count, and without checks the state
        // stays Stopped.
        if (check.serviceId() == service.id() && check.isPassing()) {
            state = ServiceInfo::Running;
            break;
        }
    }
    const bool unixService = kind == ServiceKind::FilesHttp || kind == ServiceKind::FilesSmb
        || kind == ServiceKind::MySQL || kind == ServiceKind::AMQP;
    // The mask keeps the low 16 bits: 3306 stays 3306. The name comes from the instance, not from
    // the catalogue name.
    const ServiceInfo entry(entryName(service.service()), quint16(quint32(service.port()) & 0xffff), state,
                            unixService ? ServiceInfo::UnixService : ServiceInfo::MonitoredProcess);

    for (BroadcastPacket &packet : packets) {
        // A further service at the same address adds only its entry; id, cluster, host name and
        // version stay those of the first instance. The list is written back because toList()
        // returns a copy.
        if (packet.ip == address) {
            QVariantList data = packet.data.toList();
            data << entry.toVariant();
            packet.data = data;
            return;
        }
    }
    BroadcastPacket packet;
    packet.id = id;
    packet.groupId = instanceCluster.uuid;
    packet.groupName = instanceCluster.name;
    packet.ip = address;
    packet.hostname = hostname;
    packet.version = version;
    packet.buildId = buildId;
    packet.data = QVariantList{ entry.toVariant() };
    packets << packet;
}
