/*
 * Holds the single RPC connection to the admin server and decides when the rest of the program
 * hears that it is up. A connect starts a chain of questions, and the base class is told of the
 * connection when the chain ends; a drop clears the session state and is passed on at once.
 * ServerImpl keeps the state, and its connectRound grows on connects, drops and shutdown, so that
 * an answer belonging to an earlier connection can be recognised and dropped. After shutdown() d
 * is null, and the accessors here return empty values.
 */
#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "util/commandlineparser.h"
#include "util/settings.h"

#include <QDebug>

namespace Admin {

namespace {

// Given to ManagedServer as the expected version; readServerVersion() turns away a server whose
// interface differs from it.
const Version expectedInterface(3, 2, 1);

// In milliseconds, so ten seconds by default. It belongs to the process, not to one Server.
int g_retryDelay = 10000;

} // namespace

ServiceDetails fromRpc(const iadmin::ServiceDetails &details)
{
    ServiceDetails result;
    result.address = details.address;
    result.port = details.port;
    result.username = details.username;
    result.password = details.password;
    result.root = details.root;
    return result;
}

Server::ServerImpl::ServerImpl(Server *server) : QObject(server), q(server)
{
    clearSessionState();
    connect(&client, &iadmin::AdminServer::channelStatusChanged, this, &ServerImpl::onChannelStatusChanged);
    connect(&client, &iadmin::AdminServer::loggedInUsersChanged, q, &Server::loggedInUsersChanged);
    connect(&signInCall, &Util::OffThreadCall::runningChanged, q, &Server::signingInChanged);
    connect(&userRead, &Util::BackgroundWork::finished, this, [this] {
        // Moved out of the member and reset before it runs: a step that starts another read may
        // store its own follow-up, which a later reset would wipe out.
        const std::function<void()> next = std::move(userReadDone);
        userReadDone = nullptr;
        if (next)
            next();
    });
    connect(&serverFeaturesRead, &Util::BackgroundWork::finished, this, &ServerImpl::takeServerFeatures);
}

// Runs in the constructor and on a drop. reloginOnConnect, lastError and manualAddress are left
// alone, so the next connection can still sign the user in again and keep to the chosen host.
void Server::ServerImpl::clearSessionState()
{
    isAdministrator = false;
    loggedIn = false;
    {
        // A question still on its way answers its own callers, and is not kept.
        QMutexLocker lock(&detailsMutex);
        databaseDetails = KnownDetails();
        fileServerDetails = KnownDetails();
        deviceControlDetails = KnownDetails();
    }
    // Outside the lock, because these lists and the flags below are used on the connection's
    // thread only, unlike the three records above.
    ingestServers = KnownList();
    tulvoServers = KnownList();
    networkMode = 0;
    askingNetworkMode = false;
    allowRememberMe = false;
}

void Server::ServerImpl::onChannelStatusChanged(QList<iadmin::ChannelStatus> status)
{
    // Stored before the signal, so that a slot asking for the channels in use sees the new list.
    channelStatus = status;
    emit q->channelsInUseChanged();
}

Server *Server::instance()
{
    static Server server;
    return &server;
}

Server::Server() : ManagedServer(expectedInterface), d(new ServerImpl(this))
{
    // Any stands for "no host given", and the login dialog shows it as a blank field. The option
    // has to be a numeric address: QHostAddress does not resolve names, so a host name gives a
    // null address and Any stays.
    QHostAddress address(QHostAddress::Any);
    if (CommandLineParser::isSet(QStringLiteral("admin"))) {
        const QHostAddress given(CommandLineParser::valueOr(QStringLiteral("admin"), QVariant()).toString());
        if (!given.isNull())
            address = given;
    }
    qDebug() << "Admin::Server: initializing with:" << address.toString();
    setHostAddress(address);
}

Server::~Server()
{
    // Harmless after an explicit shutdown(), which leaves d null and makes this second call return
    // at once.
    Server::shutdown();
}

// The order matters: the logout needs the live client, and the round is raised before the waits
// are ended, so that whatever runs as they unwind finds its answers out of date.
void Server::shutdown()
{
    if (!d)
        return;
    // The logout is sent, not waited for: the program is quitting, and a server
    // that does not answer must not hold the window meanwhile. The server logs
    // the session out when it reads the request, answered or not.
    if (isConnected() && d->loggedIn) {
        try {
            d->client.postLogout();
        } catch (const QRPC::Exception &e) {
            qWarning() << "[Admin::Server::DTOR::logout()] caught exception:" << e.typeName() << e.message();
        }
    }
    ManagedServer::shutdown();
    // Nobody outside is told of the changes that follow, since all connections from this object's
    // signals are cut first.
    disconnect(this, nullptr, nullptr, nullptr);
    // Answers still to come belong to no connection any more.
    ++d->connectRound;
    // Together with the quit() below this lets a login() waiting in its own event loop return
    // instead of waiting for an answer that will be dropped.
    d->abandonSignIn();
    d->serverFeaturesRead.cancel();
    if (d->loginWait)
        d->loginWait->quit();
    d->client.disconnectFromServer();
    SystemMessageHandler::systemMessages()->unregisterHandler(d);
    // Not a leak: ServerImpl is a QObject child of this Server and is deleted with it. Until then
    // the null pointer is what tells the other methods that the connection is finished.
    d = nullptr;
}

quint16 Server::defaultPort() const
{
    return configuredPort();
}

quint16 Server::configuredPort()
{
    // The registered "admin-qrpc-port" moves the admin server off its usual port
    // (a second server on one host, the tests' stand-in); out of range keeps 12100.
    bool ok = false;
    const int port = Settings::instance()->value(Settings::Key("admin-qrpc-port"), 12100, Settings::LocalStore).toInt(&ok);
    // Text that is no number clears ok, while 0 or 70000 parse but fall outside the range; each
    // ends at 12100 with a warning.
    if (!ok || port < 1 || port > 65535) {
        qWarning() << "Admin::Server::defaultPort: \"admin-qrpc-port\" is no port, using 12100";
        return 12100;
    }
    return quint16(port);
}

QRPC::ClientObject *Server::createClient()
{
    return new iadmin::AdminServer();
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
    return d ? d->serverRelease : Version();
}

int Server::serviceType() const
{
    return ServiceKind::Admin;
}

void Server::setManualAddress(const QHostAddress &address)
{
    if (!d)
        return;
    // Passing a null address takes the override away again, as the dialog does when another
    // cluster is chosen.
    changeHostAddress(address);
    d->manualAddress = address;
}

QHostAddress Server::manualAddress() const
{
    return d ? d->manualAddress : QHostAddress();
}

void Server::registerMessageHandler()
{
    if (d)
        SystemMessageHandler::systemMessages()->registerHandler(d);
}

bool Server::allowRememberMe()
{
    // A server that cannot be asked has not allowed it.
    return d && isConnected() && d->allowRememberMe;
}

bool Server::isReadingServer() const
{
    return d && isConnected() && d->readingServer;
}

QString Server::lastError() const
{
    return d ? d->lastError : QString();
}

int Server::retryDelay()
{
    return g_retryDelay;
}

void Server::setRetryDelay(int milliseconds)
{
    g_retryDelay = milliseconds;
}

bool Server::handleMessage(const QString &flags, const QVariant &value)
{
    return d && d->handleMessage(flags, value);
}

void Server::handleConnectionChanged(bool connected)
{
    if (!d)
        return;
    if (connected) {
        // Announced when the server's answers are in: a server that does not
        // answer must not hold the window for the calls' time-out meanwhile.
        d->readServer();
        return;
    }
    // Raised first, so that answers still on their way for the lost connection no longer match.
    // The state is then cleared before the signals go out, and their receivers already see a
    // signed-out server.
    ++d->connectRound;
    // A login waiting for this connection's answers gets none.
    if (d->loginWait)
        d->loginWait->quit();
    d->readingServer = false;
    d->clearSessionState();
    emit loggedInChanged(false);
    ManagedServer::handleConnectionChanged(connected);
}

void Server::ServerImpl::readServer()
{
    // Each callback carries this number and compares it. If round 4 is being read when the
    // connection drops, the counter goes to 5 and a reconnect makes it 6; a late answer for 4 then
    // changes nothing.
    const int round = ++connectRound;
    readingServer = true;
    allowRememberMe = false;
    // In the order they were asked before, each after the last one's answer: a
    // failure ends the round as a thrown call did.
    auto failed = [this, round](const QRPC::CallFailure &failure) {
        if (round != connectRound)
            return;
        // The chain is cut short but not given up: the version check goes on with what has been
        // read so far.
        qWarning() << "[Admin::Server::version()] - caught exception:" << failure.typeName << failure.message;
        readServerVersion(round);
    };
    client.versionLater(
        this,
        [this, round, failed](const Version &version) {
            if (round != connectRound)
                return;
            interfaceVersion = version;
            client.releaseLater(
                this,
                [this, round, failed](const Version &release) {
                    if (round != connectRound)
                        return;
                    serverRelease = release;
                    client.buildLater(
                        this,
                        [this, round](const QString &build) {
                            if (round != connectRound)
                                return;
                            qDebug() << "connected to server: Interface:" << interfaceVersion
                                     << "Release:" << serverRelease << "Build:" << build;
                            readServerVersion(round);
                        },
                        failed);
                },
                failed);
        },
        failed);
}

void Server::ServerImpl::readServerVersion(int round)
{
    if (q->serverVersion() != q->expectedVersion()) {
        qWarning() << "Admin::Server: interface" << q->serverVersion() << "is not the expected"
                   << q->expectedVersion();
        // The chain stops here, so an incompatible server is not announced as connected.
        readingServer = false;
        q->logout();
        return;
    }
    readServerSwitches(round);
}

void Server::ServerImpl::readServerSwitches(int round)
{
    // Either answer may fail without holding the connection back: the mode is
    // asked again when wanted, and remember-me stays off.
    auto announce = [this, round] {
        if (round != connectRound)
            return;
        // Cleared before the re-login and the announcement, since both need a server that no
        // longer counts as being read.
        readingServer = false;
        if (reloginOnConnect)
            reloginLater();
        // Tested again because the re-login just started may have ended the connection or shut the
        // server down, which sets q->d to null.
        if (round == connectRound && q->d == this)
            q->ManagedServer::handleConnectionChanged(true);
    };
    auto askRememberMe = [this, round, announce] {
        if (round != connectRound)
            return;
        client.getAllowRememberMeLater(
            this,
            [this, round, announce](const bool &allowed) {
                if (round == connectRound)
                    allowRememberMe = allowed;
                announce();
            },
            [announce](const QRPC::CallFailure &failure) {
                qWarning() << "[getAllowRememberMe] - caught exception:" << failure.typeName << failure.message;
                announce();
            });
    };
    askingNetworkMode = true;
    client.getNetworkModeLater(
        this,
        [this, round, askRememberMe](const QString &mode) {
            if (round == connectRound) {
                askingNetworkMode = false;
                // Any text but "manual" gives 2, so 0 remains only while no answer has come.
                networkMode = mode == QLatin1String("manual") ? 1 : 2;
            }
            askRememberMe();
        },
        [this, round, askRememberMe](const QRPC::CallFailure &failure) {
            if (round == connectRound)
                askingNetworkMode = false;
            qWarning() << "[getNetworkMode] - caught exception:" << failure.typeName << failure.message;
            askRememberMe();
        });
}

void Server::ServerImpl::askNetworkMode()
{
    // While the server is being read, the question is already part of the chain, and a second one
    // would be redundant.
    if (askingNetworkMode || readingServer || !q->isConnected())
        return;
    askingNetworkMode = true;
    const int round = connectRound;
    client.getNetworkModeLater(
        this,
        [this, round](const QString &mode) {
            if (round != connectRound)
                return;
            askingNetworkMode = false;
            networkMode = mode == QLatin1String("manual") ? 1 : 2;
        },
        [this, round](const QRPC::CallFailure &failure) {
            // In a later round the flag belongs to that round's own question and must stay set.
            if (round == connectRound)
                askingNetworkMode = false;
            qWarning() << "[getNetworkMode] - caught exception:" << failure.typeName << failure.message;
        });
}

ServiceDetails Server::zuvMasterServerDetails()
{
    ServiceDetails details;
    // Only the address is filled in, with the admin server's own host; the other fields keep their
    // defaults.
    details.address = hostAddress();
    return details;
}

} // namespace Admin
