/*
 * Owns the connections to the ingest servers and keeps one for each address that the admin service
 * lists or, in network mode 2, the service monitor reports. Both ways look an address up before
 * they call addServer(), and their servers' connection and job signals are passed on as signals of
 * the whole set. A server that drops off a list keeps its object until stopMonitoring() or
 * destruction. Apart from that, system messages bring the clips being captured; these are stored
 * per sender, expire by the clock, and are handed on as one sorted list when it changes.
 */
#include "ingest/servers.h"
#include "ingest/servers_p.h"

#include "ingest/monotonicclock.h"

#include "assets/assetregister.h"
#include "clients/json/ingestjsonclient.h"
#include "data/ingestcaptureclips.h"
#include "ingest/server.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/adminserver.h"

#include <QDebug>

#include <algorithm>

namespace Ingest {

namespace {

constexpr int kIngestKind = 6;
constexpr int kTulvoKind = 41;
constexpr int kConsulMonitor = 2;
//! Entries up to 10 s old count as capturing.
constexpr qint64 kCaptureClipLifeMs = 11000;

// Fills only the functions the caller left empty. The defaults look up their singletons when they
// are called, not here.
Servers::Sources withDefaults(Servers::Sources s)
{
    if (!s.ingestServers)
        s.ingestServers = [] { return Admin::Server::instance()->getIngestServersDetails(); };
    if (!s.tulvoServers)
        s.tulvoServers = [] { return Admin::Server::instance()->getTulvoIngestServersDetails(); };
    if (!s.monitor)
        s.monitor = [] { return ServiceMonitor::instance(); };
    if (!s.networkMode)
        s.networkMode = [] { return Admin::Server::instance()->networkMode(); };
    if (!s.setCapturingFiles) {
        s.setCapturingFiles = [](const QList<int> &ids) {
            if (Kelm::AssetRegister *reg = Kelm::AssetRegister::instance())
                reg->setCapturingFiles(ids);
        };
    }
    if (!s.clock)
        s.clock = &monotonicMs;
    return s;
}

} // namespace

Servers::ServersImpl::ServersImpl(Servers *owner, const Sources &sources)
    : QObject(owner), owner(owner), sources(withDefaults(sources))
{
    // One shot, because each run of onCapturingFilesChanged() works out the next expiry and starts
    // the timer anew. Qt's coarse timers may be 5 percent off, which at 11000 ms is 550 ms; the
    // precise type avoids that.
    expiry.setSingleShot(true);
    expiry.setTimerType(Qt::PreciseTimer);
    connect(&expiry, &QTimer::timeout, this, &ServersImpl::onCapturingFilesChanged);
}

Servers::ServersImpl::~ServersImpl()
{
    // First of all, so that no message is handed to an object being torn down.
    SystemMessageHandler::systemMessages()->unregisterHandler(this);
    monitoring = false;
    // Walks a copy, so the loop is not disturbed if the list changes during a shutdown.
    for (Server *server : QList<Server *>(servers)) {
        server->shutdown();
        delete server;
    }
    servers.clear();
}

Servers *Servers::instance()
{
    static Servers servers;
    return &servers;
}

Servers::Servers(const Sources &sources) : d(new ServersImpl(this, sources))
{
    SystemMessageHandler::systemMessages()->registerHandler(d);
    // The admin server's lists come when it answers: a list that changed is
    // taken then (the window never waits for them).
    if (!sources.ingestServers || !sources.tulvoServers) {
        // The condition reads the caller's sources, not d->sources, where withDefaults() has
        // filled each gap. A caller that supplies both lists is thus not tied to the admin
        // server's signal.
        connect(Admin::Server::instance(), &Admin::Server::serverListsChanged, this, [this] {
            if (d->monitoring)
                refresh();
        });
    }
    // The mode is read once, here; a later change of it neither makes nor breaks this connection.
    if (d->sources.networkMode() == 2) {
        connect(d->sources.monitor(), &ServiceMonitor::servicesChanged, d, &ServersImpl::onServicesChanged);
    }
}

Servers::~Servers()
{
    delete d;
    d = nullptr;
}

QList<Server *> Servers::servers() const
{
    return d->servers;
}

SystemMessageHandlerInterface *Servers::messageReceiver() const
{
    return d;
}

Server *Servers::serverForAddress(const QHostAddress &address) const
{
    for (Server *server : qAsConst(d->servers)) {
        if (server->hostAddress() == address)
            return server;
    }
    return nullptr;
}

// Goes by the server's id. A null id is turned away first, as it would otherwise match a server
// whose id is not known.
Server *Servers::serverForSource(const QUuid &serverId) const
{
    if (serverId.isNull())
        return nullptr;
    for (Server *server : qAsConst(d->servers)) {
        if (server->id() == serverId)
            return server;
    }
    return nullptr;
}

// Does not look for a server with the same address; the caller does that first.
void Servers::addServer(const QHostAddress &address, const QUuid &id)
{
    qDebug() << "addHost" << address.toString();
    auto *server = new Server(address, id);
    qDebug() << "IngestServers::addServer" << server;
    // Set before the signals are connected and the server is announced, so listeners of
    // serversChanged() find it in the list with its monitoring state in place.
    server->setMonitoringEnabled(d->monitoring);
    d->servers.append(server);
    connect(server, &Server::connectionChanged, this, &Servers::serversChanged);
    connect(server, &Server::recordingJobsChanged, this, &Servers::recordingJobsChanged);
    emit serversChanged();
}

void Servers::ServersImpl::onServicesChanged(const QUuid &)
{
    ServiceMonitor *monitor = sources.monitor();
    // Only a Consul agent vouches for a host; a UDP broadcast can be sent by anyone
    // on the network, so such a host gets a connection but never a password.
    const bool vouched = monitor->monitorKind() == kConsulMonitor;
    QSet<QHostAddress> seen;
    for (const ServiceMonitor::HostRecord &host : monitor->providers(kIngestKind)) {
        if (!monitor->isConnected(host.address, kIngestKind))
            continue;
        if (!host.address.isNull() && !owner->serverForAddress(host.address))
            owner->addServer(host.address, monitor->hostIdForAddress(host.address));
        // Comes after the adding above, so a host seen for the first time is vouched for in the
        // same pass.
        if (vouched) {
            if (Server *server = owner->serverForAddress(host.address))
                server->setTrustedAddress(host.address);
        }
        seen.insert(host.address);
    }
    // The monitor may signal without a change in the connected hosts; the lists are read again
    // only when the set differs. A host that has gone changes the set too, but its server stays.
    if (seen != discovered) {
        discovered = seen;
        owner->refresh();
    }
}

void Servers::refresh()
{
    QSet<QHostAddress> listed;
    // An address gets its server first and the trust after. Servers found earlier through the
    // monitor also become trusted here once the admin service lists them.
    for (const ServiceDetails &details : d->sources.ingestServers()) {
        // That list carries the host id in its password field.
        const QUuid id(details.password);
        if (!details.address.isNull()) {
            if (!serverForAddress(details.address))
                addServer(details.address, id);
            if (Server *server = serverForAddress(details.address))
                server->setTrustedAddress(details.address);
        }
        listed.insert(details.address);
    }
    d->tulvoServers = d->sources.tulvoServers();
    for (const ServiceDetails &details : qAsConst(d->tulvoServers))
        listed.insert(details.address);
    // Covers what addServer() does not announce: addresses that left the list, and Tulvo hosts,
    // for which no Server is made. Two new ingest hosts on a first refresh give three signals, one
    // from each addServer() and one here.
    if (listed != d->adminListed) {
        d->adminListed = listed;
        emit serversChanged();
    }
}

void Servers::setMonitoringEnabled(bool enabled)
{
    qDebug() << "Ingest::Servers::setMonitoringEnabled:" << enabled;
    if (enabled == d->monitoring)
        return;
    // Set before refresh(), because addServer() hands this flag to the servers it makes.
    d->monitoring = enabled;
    if (enabled)
        refresh();
    for (Server *server : QList<Server *>(d->servers))
        server->setMonitoringEnabled(enabled);
}

// Deletes the servers, so pointers obtained from servers() or the lookups must not be used
// afterwards. No serversChanged() is emitted. Enabling monitoring again makes servers anew for the
// listed addresses.
void Servers::stopMonitoring()
{
    d->monitoring = false;
    const QList<Server *> servers = d->servers;
    for (Server *server : servers)
        server->shutdown();
    qDeleteAll(servers);
    d->servers.clear();
}

// Makes new clients on each call, in three groups: hosts the monitor reports, servers it does not
// report, then the Tulvo hosts.
QList<QSharedPointer<JSONClient>> Servers::jsonClients() const
{
    QList<QSharedPointer<JSONClient>> clients;
    ServiceMonitor *monitor = d->sources.monitor();
    const QList<ServiceMonitor::HostRecord> ingestHosts = monitor->providers(kIngestKind);
    QSet<QHostAddress> reported;
    for (const ServiceMonitor::HostRecord &host : ingestHosts) {
        // A host named by configuration (the admin service's list in manual
        // network mode), not by discovery, has no id and is never seen: the
        // server made for it below gets its client, with the server's id.
        if (host.hostId.isNull())
            continue;
        // Noted before the connection test: a reported host that is not connected gets no client
        // here, and the loop over the servers below leaves it out as well.
        reported.insert(host.address);
        if (monitor->isConnected(host.address, kIngestKind))
            clients.append(QSharedPointer<JSONClient>::create(host.address, host.hostId, 0));
    }
    for (Server *server : qAsConst(d->servers)) {
        if (!reported.contains(server->hostAddress()))
            clients.append(QSharedPointer<JSONClient>::create(server->hostAddress(), server->id(), 0));
    }
    QList<QHostAddress> tulvo;
    for (const ServiceDetails &details : qAsConst(d->tulvoServers))
        tulvo.append(details.address);
    // The monitor's Tulvo hosts stand in only when the admin list is empty; the two are not
    // merged.
    if (d->tulvoServers.isEmpty())
        tulvo = hostRecordAddresses(monitor->providers(kTulvoKind));
    for (const QHostAddress &address : qAsConst(tulvo))
        clients.append(QSharedPointer<JSONClient>::create(address, monitor->hostIdForAddress(address), 1));
    return clients;
}

bool Servers::ServersImpl::handleMessage(const QString &key, const QVariant &value)
{
    if (key.startsWith(QLatin1String("ingest:capture:clips"))) {
        CaptureClips clips;
        if (clips.fromJSON(value)) {
            owner->setCaptureClips(clips.serverId, clips.isTranscodeService, clips.clipIds());
            // Put off until control is back in the event loop. If several messages arrive in one
            // go, the first run takes in all their entries and the others find nothing changed.
            QTimer::singleShot(0, this, &ServersImpl::onCapturingFilesChanged);
        }
        // The key alone decides: a message whose clips cannot be read still counts as handled.
        return true;
    }
    if (key.startsWith(QLatin1String("captures:changed"))) {
        qDebug().noquote() << "IngestServers::handleMessage:" << key << SystemMessage::excerpt(value);
        QTimer::singleShot(0, owner, &Servers::recordingJobsChanged);
        return true;
    }
    return false;
}

// Replaces the sender's earlier clips and does not add to them, so an empty list withdraws them.
// One server can have two entries, one with transcode and one without. Nothing is published until
// onCapturingFilesChanged() runs.
void Servers::setCaptureClips(const QUuid &serverId, bool transcode, const QList<int> &clipIds)
{
    const qint64 now = d->sources.clock();
    for (ServersImpl::CaptureClipEntry &entry : d->captureClips) {
        if (entry.serverId == serverId && entry.transcode == transcode) {
            entry.clipIds = clipIds;
            entry.arrivedAt = now;
            return;
        }
    }
    d->captureClips.append({now, serverId, transcode, clipIds});
}

void Servers::ServersImpl::onCapturingFilesChanged()
{
    const qint64 now = sources.clock();
    QList<int> ids;
    qint64 nextExpiry = -1;
    for (const CaptureClipEntry &entry : qAsConst(captureClips)) {
        // With entries from 1000 and 4000 and the clock at 6000, the ages are 5000 and 2000 and
        // the time left is 6000 and 9000. The timer gets 6000 and fires at 12000, when the first
        // entry is 11000 old and drops out.
        const qint64 age = now - entry.arrivedAt;
        if (age < 0 || age >= kCaptureClipLifeMs)
            continue;
        ids += entry.clipIds;
        const qint64 left = kCaptureClipLifeMs - age;
        // An entry without clips needs no timer, as its expiry would not change the list.
        if (!entry.clipIds.isEmpty() && (nextExpiry < 0 || left < nextExpiry))
            nextExpiry = left;
    }
    // Done before the comparison below: a server that repeats the same clips changes no ids, but
    // its expiry moves and the timer has to follow.
    if (nextExpiry >= 0)
        expiry.start(int(nextExpiry));
    else
        expiry.stop();
    // Sorted so that the same ids in another order of entries do not count as a change.
    std::sort(ids.begin(), ids.end());
    if (ids == capturingClipIds)
        return;
    capturingClipIds = ids;
    sources.setCapturingFiles(ids);
}

QList<int> Servers::capturingClipIds() const
{
    return d->capturingClipIds;
}

// Milliseconds until the next entry with clips runs out, or -1 when none is waiting to.
int Servers::nextCaptureExpiry() const
{
    return d->expiry.isActive() ? d->expiry.remainingTime() : -1;
}

} // namespace Ingest
