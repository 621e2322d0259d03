/*
 * Keeps the connection to one ingest server, signs in on it and caches its sources, mounts, jobs
 * and streaming port. A new connection starts a chain of requests, each sent from the answer to
 * the one before: version, release, build, id, login, sources, source use, jobs. Only at the end
 * of the chain does ManagedServer hear that the server is connected. Each chain has a round
 * number, by which answers belonging to an earlier connection are told apart and dropped. The
 * state lives in ServerImpl; once shutdown() has cleared d, the accessors fall back to default
 * values.
 */
#include "ingest/server.h"
#include "ingest/server_p.h"

#include "ingest/monotonicclock.h"

#include "data/userdata.h"
#include "services/servicekind.h"
#include "util/settings.h"


namespace Ingest {

namespace {

const Settings::Key portKey("ingest-qrpc-port");
// Compared for equality before the login, so a newer server is turned away just like an older one.
const Version kExpectedVersion(3, 3, 3);
constexpr int kIngestServiceKind = 6;

} // namespace

// A QObject child of the server, which therefore deletes it. The address is only kept here until
// monitoring is enabled.
Server::ServerImpl::ServerImpl(Server *server, const QHostAddress &address, const QUuid &id)
    : QObject(server), initialHostAddress(address), serverId(id), owner(server), clock(&monotonicMs)
{
}

void Server::ServerImpl::clearCaches()
{
    forgetSources();
    sourcesInUse.clear();
    mounts.clear();
    mountsAsking = false;
    jobs.clear();
    streamingPort = 0;
    // Needed as well as the zero port: a request still running when the connection drops has its
    // failure ignored as belonging to an old round, and a reading left at Asking would keep
    // streamingPort() from ever asking again.
    portReading = Reading::Unread;
}

void Server::ServerImpl::hookSignals(bool on)
{
    using C = iingest::IngestServer;
    if (on) {
        // Kept one by one so that switching monitoring off cuts exactly these and leaves the mount
        // notice alone.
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
    // Returns at once when shutdown() was called before, as d is null by then.
    Server::shutdown();
}

void Server::shutdown()
{
    if (!d)
        return;
    // Cuts every listener off first, so that nobody outside reacts to the signals of a server on
    // its way out.
    disconnect(this, nullptr, nullptr, nullptr);
    const bool connected = isConnected();
    // Sent in order and not waited for: a server that does not answer must not
    // hold the window while the program quits.
    if (connected) {
        // Unmounting comes before the logout, while the session that made the mounts is still
        // signed in.
        for (auto it = d->mounts.constBegin(); it != d->mounts.constEnd(); ++it) {
            if (it.key().isEmpty())
                continue;
            const QString name = it.key();
            d->call("[Ingest::Server::DTOR::unmount()] caught exception:", [&] { d->client.postUnmount(name); });
        }
        d->call("[Ingest::Server::DTOR::logout()] caught exception:", [&] { d->client.postLogout(); });
    }
    d->client.disconnectFromServer();
    // Not deleted here, since the server owns it as a child object. Clearing the pointer makes
    // stillWanted() false, so late answers are dropped.
    d = nullptr;
    ManagedServer::shutdown();
}

QHostAddress Server::hostAddress() const
{
    if (!d)
        return QHostAddress();
    // Before monitoring is first enabled the base class has not been given the address yet, so the
    // stored one is returned.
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
    // Null after shutdown(), so callers have to check the pointer as well as the server.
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
    // An empty function is ignored, so the clock stays callable.
    if (d && clock)
        d->clock = clock;
}

void Server::setMonitoringEnabled(bool enabled)
{
    if (!d)
        return;
    if (enabled && !d->initialHostAddress.isNull()) {
        const QHostAddress address = d->initialHostAddress;
        // Cleared so that hostAddress() asks the base class from now on, and enabling again does
        // not set the address a second time.
        d->initialHostAddress = QHostAddress();
        ManagedServer::setHostAddress(address);
    }
    // Hooking twice would overwrite the list of connections and leave the first set with nothing
    // to disconnect it by.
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
        // Makes the callbacks of the running sign-in stale before the caches are emptied, so that
        // none of them fills the caches again.
        ++d->connectRound;
        d->clearCaches();
        // A connection that was refused before it was announced ends unannounced.
        if (d->announced) {
            // Reset before the base class is told, so that one announced connection ends with one
            // notice.
            d->announced = false;
            ManagedServer::handleConnectionChanged(false);
        }
        return;
    }
    // Announced once the sign-in and the first reading of the caches are done:
    // a server that does not answer must not hold the window meanwhile.
    d->signIn();
}

// A callback may act only while the server still uses this object and no newer round has begun.
// Example: the first sign-in is round 1, a drop makes it 2 and the reconnect 3; an answer carrying
// 1 is then ignored.
bool Server::ServerImpl::stillWanted(int round) const
{
    return owner->d == this && round == connectRound;
}

void Server::ServerImpl::abandon(const char *why)
{
    // Names the base class's address, which is the one connected to.
    qWarning().noquote() << "Ingest::Server::connect:" << owner->ManagedServer::hostAddress().toString() << why;
    client.disconnectFromServer();
    clearCaches();
}

// Builds the failure handler for one step: stale failures are ignored, a time-out ends the
// connection, and other failures are logged before next carries on the chain. The warning is kept
// as a bare pointer until the answer comes, so it must be a string literal or live as long.
QRPC::FailureCallback Server::ServerImpl::onFailure(int round, const char *warning, std::function<void()> next)
{
    return [this, round, warning, next](const QRPC::CallFailure &failure) {
        if (!stillWanted(round))
            return;
        qWarning().noquote() << warning << failure.typeName << failure.message;
        // A server that stops answering costs one time-out for the whole sequence.
        if (failure.typeName == QLatin1String("QRPC::TimeoutException"))
            return abandon("does not answer");
        if (next)
            next();
    };
}

// Asks version, release and build, then goes on to the id. If one of the three fails without a
// time-out, the ones after it are skipped and the id is read straight away; a failed release, for
// instance, means that build is not asked, while the version already stored stays.
void Server::ServerImpl::signIn()
{
    const int round = ++connectRound;
    // Each step is asked after the last one's answer, in the order the server
    // has always been asked.
    const char *versionWarning = "[Ingest::Server::version()] - caught exception:";
    auto readId = [this, round] { readServerId(round); };
    client.versionLater(
        this,
        whenWanted(round,
                   [this, round, versionWarning, readId](const Version &version) {
                       interfaceVersion = version;
                       client.releaseLater(
                           this,
                           whenWanted(round,
                                      [this, round, versionWarning, readId](const Version &release) {
                                          releaseVersion = release;
                                          client.buildLater(
                                              this, whenWanted(round, [this, round](const QString &build) {
                                                  qDebug() << "connected to server: Interface:" << interfaceVersion
                                                           << "Release:" << releaseVersion << "Build:" << build;
                                                  readServerId(round);
                                              }),
                                              onFailure(round, versionWarning, readId));
                                      }),
                           onFailure(round, versionWarning, readId));
                   }),
        onFailure(round, versionWarning, readId));
}

void Server::ServerImpl::readServerId(int round)
{
    auto check = [this, round] { checkAndLogIn(round); };
    // A failed read leaves serverId as it was, possibly the id given to the constructor, and the
    // login is tried all the same.
    client.idLater(this, whenWanted(round,
                                    [this, check](const QUuid &id) {
                                        serverId = id;
                                        check();
                                    }),
                   onFailure(round, "[Ingest::Server::id()] - caught exception:", check));
}

void Server::ServerImpl::checkAndLogIn(int round)
{
    // A missing id is only warned about, whereas a wrong version below ends the connection.
    if (serverId.isNull())
        qWarning() << "IngestServer::login: server id is null = can't be properly identified";
    if (owner->serverVersion() != owner->expectedVersion()) {
        qWarning() << "ingest server is incorrect version.  expected:" << owner->expectedVersion();
        client.disconnectFromServer();
        return;
    }
    // The password goes only to the host the admin service or Consul vouched for,
    // and only over a connection to that very address.
    const QHostAddress peer = owner->ManagedServer::hostAddress();
    // The peer is the base class's address, because this class's hostAddress() may still return
    // the stored initial one. Without a trusted address no login is sent at all.
    if (trustedAddress.isNull() || !peer.isEqual(trustedAddress))
        return abandon("is not a listed ingest server; the password is not sent");
    const Kelm::UserData user = Kelm::UserData::current();
    qDebug() << "attempting login to ingest server as: " << user.username();
    client.loginLater(
        user.username(), user.password(), this, whenWanted(round, [this, round] { readCaches(round); }),
        [this, round](const QRPC::CallFailure &failure) {
            // Has its own handler instead of onFailure(), because any failed login ends the
            // connection, not just a time-out.
            if (!stillWanted(round))
                return;
            qWarning().noquote() << "[login()] - caught exception:" << failure.typeName << failure.message;
            abandon(failure.typeName == QLatin1String("QRPC::TimeoutException") ? "does not answer"
                                                                                : "refused the login");
        });
}

void Server::ServerImpl::readCaches(int round)
{
    // The sources are asked first, then who uses them, then the jobs. A failed source use leaves
    // that cache as it was and still goes on to the jobs.
    askSources([this, round] {
        client.getSourceUseLater(
            this,
            whenWanted(round,
                       [this, round](const AcquiredSourceList &use) {
                           sourcesInUse = use;
                           readJobs(round);
                       }),
            onFailure(round, "[Ingest::Server::getUserSources()] - caught exception:",
                      [this, round] { readJobs(round); }));
    });
}

void Server::ServerImpl::readJobs(int round)
{
    qDebug() << "Ingest::Server:refreshJobs";
    qDebug() << "[Server::getCaptureJobs]";
    auto announce = [this] {
        // Set before the notice goes out, so that a drop caused by one of its listeners is
        // announced too.
        announced = true;
        // Calls the base class by name; this class's own override would start the sign-in again.
        owner->ManagedServer::handleConnectionChanged(true);
    };
    client.getCaptureJobsLater(
        QString(), -1, JobTypes(AnyJobType), JobStates(15), this,
        whenWanted(round,
                   [this, announce](const JobDescriptionList &read) {
                       takeJobs(read);
                       announce();
                   }),
        onFailure(round, "[Server::getCaptureJobs] - caught exception:", [this, announce] {
            // An unreadable job list counts as empty and the server is still announced; only a
            // time-out prevents that.
            takeJobs({});
            announce();
        }));
}

// Returns the cached port, or 0 after sending a request for it. A caller that gets 0 while
// connected has to wait for streamingPortRead.
quint16 Server::streamingPort()
{
    if (!d || !isConnected())
        return 0;
    // While a request is running, further calls get 0 and send nothing. After a failed or unusable
    // answer neither condition holds, so the next call asks again.
    if (d->streamingPort != 0 || d->portReading == Reading::Asking)
        return d->streamingPort;
    d->portReading = Reading::Asking;
    const int round = d->connectRound;
    const char *warning = "[Ingest::Server::getFreeRawport()] caught exception:";
    d->client.streamingPortLater(d,
                                 d->whenWanted(round,
                                               [this](const qint32 &port) {
                                                   d->portReading = Reading::Read;
                                                   // Checked before the cast, which would wrap: 70000
                                                   // would become 4464, a valid-looking but wrong port.
                                                   if (port > 0 && port <= 0xffff)
                                                       d->streamingPort = quint16(port);
                                                   else
                                                       qWarning() << "Ingest::Server::streamingPort: the server "
                                                                     "reported no usable port:"
                                                                  << port;
                                                   // Also sent with 0 for an unusable port, so that
                                                   // those waiting can stop.
                                                   emit streamingPortRead(d->streamingPort);
                                               }),
                                 d->onFailure(round, warning, [this] {
                                     // Runs for failures other than a time-out; a time-out
                                     // abandons the connection, which resets the reading through
                                     // clearCaches() and sends no signal from here.
                                     d->portReading = Reading::Unanswered;
                                     emit streamingPortRead(0);
                                 }));
    return 0;
}

} // namespace Ingest
