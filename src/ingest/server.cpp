#include "ingest/server.h"
#include "ingest/server_p.h"

#include "ingest/monotonicclock.h"

#include "data/userdata.h"
#include "services/servicekind.h"
#include "util/settings.h"


namespace Ingest {

namespace {

const Settings::Key portKey("ingest-qrpc-port");
const Version kExpectedVersion(3, 3, 3);
constexpr int kIngestServiceKind = 6;

} // namespace

Server::ServerImpl::ServerImpl(Server *server, const QHostAddress &address, const QUuid &id)
    : QObject(server), initialHostAddress(address), serverId(id), owner(server), clock(&monotonicMs)
{
}

void Server::ServerImpl::clearCaches()
{
    sourceCache.clear();
    forgetFormats();
    sourcesInUse.clear();
    mounts.clear();
    jobs.clear();
    streamingPort = 0;
}

void Server::ServerImpl::hookSignals(bool on)
{
    using C = iingest::IngestServer;
    if (on) {
        connections = {
            connect(&client, &C::sourcesInUseChanged, this, &ServerImpl::onServerSourcesInUseChanged),
            connect(&client, &C::sourceChanged, this, &ServerImpl::onServerSourceChanged),
            connect(&client, &C::sourceAdded, this, &ServerImpl::onSourceAdded),
            connect(&client, &C::sourceRemoved, this, &ServerImpl::onSourceRemoved),
            connect(&client, &C::jobCreated, this, &ServerImpl::onJobCreated),
            connect(&client, &C::jobDestroyed, this, &ServerImpl::onJobDestroyed),
            connect(&client, &C::recordingJobsChanged, this, &ServerImpl::onRecordingJobsChanged),
        };
        // The mount notice stays hooked while monitoring is off; one connection is enough.
        connect(&client, &C::mountedChanged, this, &ServerImpl::onMountedChanged, Qt::UniqueConnection);
    } else {
        for (const QMetaObject::Connection &c : qAsConst(connections))
            disconnect(c);
        connections.clear();
    }
}

Server::Server(const QHostAddress &address, const QUuid &id)
    : ManagedServer(kExpectedVersion), d(new ServerImpl(this, address, id))
{
    registerJobDescriptionMetaTypes();
    registerEnumMetaTypes();
    qDebug().noquote() << "Server::CTOR(" << address.toString() << ")" << id.toString();
}

Server::~Server()
{
    Server::shutdown();
}

void Server::shutdown()
{
    if (!d)
        return;
    disconnect(this, nullptr, nullptr, nullptr);
    const bool connected = isConnected();
    // Sent in order and not waited for: a server that does not answer must not
    // hold the window while the program quits.
    if (connected) {
        for (auto it = d->mounts.constBegin(); it != d->mounts.constEnd(); ++it) {
            if (it.key().isEmpty())
                continue;
            const QString name = it.key();
            d->call("[Ingest::Server::DTOR::unmount()] caught exception:", [&] { d->client.postUnmount(name); });
        }
        d->call("[Ingest::Server::DTOR::logout()] caught exception:", [&] { d->client.postLogout(); });
    }
    d->client.disconnectFromServer();
    d = nullptr;
    ManagedServer::shutdown();
}

QHostAddress Server::hostAddress() const
{
    if (!d)
        return QHostAddress();
    if (!d->initialHostAddress.isNull())
        return d->initialHostAddress;
    return ManagedServer::hostAddress();
}

quint16 Server::defaultPort() const
{
    return quint16(Settings::instance()->value(portKey, 12110, Settings::LocalStore).toInt());
}

QRPC::ClientObject *Server::createClient()
{
    return new iingest::IngestServer;
}

QRPC::ClientObject *Server::client()
{
    return d ? &d->client : nullptr;
}

Version Server::serverVersion() const
{
    return d ? d->interfaceVersion : Version();
}

Version Server::serverRelease() const
{
    return d ? d->releaseVersion : Version();
}

int Server::serviceType() const
{
    return kIngestServiceKind;
}

QUuid Server::id() const
{
    return d ? d->serverId : QUuid();
}

void Server::setTrustedAddress(const QHostAddress &address)
{
    if (d)
        d->trustedAddress = address;
}

QHostAddress Server::trustedAddress() const
{
    return d ? d->trustedAddress : QHostAddress();
}

void Server::setClock(const Clock &clock)
{
    if (d && clock)
        d->clock = clock;
}

void Server::setMonitoringEnabled(bool enabled)
{
    if (!d)
        return;
    if (enabled && !d->initialHostAddress.isNull()) {
        const QHostAddress address = d->initialHostAddress;
        d->initialHostAddress = QHostAddress();
        ManagedServer::setHostAddress(address);
    }
    if (enabled == d->monitoring)
        return;
    d->monitoring = enabled;
    d->hookSignals(enabled);
    if (enabled)
        refreshJobs();
    else
        d->jobs.clear();
}

void Server::handleConnectionChanged(bool connected)
{
    if (!d)
        return;
    if (!connected) {
        d->clearCaches();
        // A connection that was refused before it was announced ends unannounced.
        if (d->announced) {
            d->announced = false;
            ManagedServer::handleConnectionChanged(false);
        }
        return;
    }
    d->silent = false;
    // A server that stops answering costs one time-out for the whole sequence.
    const auto abandon = [this](const char *why) {
        qWarning().noquote() << "Ingest::Server::connect:" << ManagedServer::hostAddress().toString() << why;
        d->client.disconnectFromServer();
        d->clearCaches();
    };

    QString build;
    d->call("[Ingest::Server::version()] - caught exception:", [&] {
        d->interfaceVersion = d->client.version();
        d->releaseVersion = d->client.release();
        build = d->client.build();
        qDebug() << "connected to server: Interface:" << d->interfaceVersion << "Release:" << d->releaseVersion
                 << "Build:" << build;
    });
    if (d->silent)
        return abandon("does not answer");
    d->call("[Ingest::Server::id()] - caught exception:", [&] { d->serverId = d->client.id(); });
    if (d->silent)
        return abandon("does not answer");
    if (d->serverId.isNull())
        qWarning() << "IngestServer::login: server id is null = can't be properly identified";
    if (serverVersion() != expectedVersion()) {
        qWarning() << "ingest server is incorrect version.  expected:" << expectedVersion();
        d->client.disconnectFromServer();
        return;
    }

    // The password goes only to the host the admin service or Consul vouched for,
    // and only over a connection to that very address.
    const QHostAddress peer = ManagedServer::hostAddress();
    if (d->trustedAddress.isNull() || !peer.isEqual(d->trustedAddress)) {
        return abandon("is not a listed ingest server; the password is not sent");
    }
    const Kelm::UserData user = Kelm::UserData::current();
    qDebug() << "attempting login to ingest server as: " << user.username();
    const bool loggedIn = d->call("[login()] - caught exception:",
                                  [&] { d->client.login(user.username(), user.password()); });
    if (!loggedIn)
        return abandon("refused the login");

    updateSourceCache();
    if (!d->silent)
        refreshSourceUse();
    if (!d->silent)
        refreshJobs();
    if (d->silent)
        return abandon("does not answer");
    d->announced = true;
    ManagedServer::handleConnectionChanged(true);
}

quint16 Server::streamingPort()
{
    if (!d || !isConnected())
        return 0;
    if (d->streamingPort != 0)
        return d->streamingPort;
    d->call("[Ingest::Server::getFreeRawport()] caught exception:", [&] {
        const int port = d->client.streamingPort();
        if (port > 0 && port <= 0xffff)
            d->streamingPort = quint16(port);
        else
            qWarning() << "Ingest::Server::streamingPort: the server reported no usable port:" << port;
    });
    return d->streamingPort;
}

} // namespace Ingest
