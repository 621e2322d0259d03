#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "util/commandlineparser.h"
#include "util/settings.h"

#include <QDebug>

namespace Admin {

namespace {

const Version expectedInterface(3, 2, 1);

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
}

void Server::ServerImpl::clearSessionState()
{
    isAdministrator = false;
    loggedIn = false;
    databaseDetails = ServiceDetails();
    fileServerDetails = ServiceDetails();
    deviceControlDetails = ServiceDetails();
    networkMode = 0;
}

void Server::ServerImpl::onChannelStatusChanged(QList<iadmin::ChannelStatus> status)
{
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
    Server::shutdown();
}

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
    disconnect(this, nullptr, nullptr, nullptr);
    d->client.disconnectFromServer();
    SystemMessageHandler::systemMessages()->unregisterHandler(d);
    d = nullptr;
}

quint16 Server::defaultPort() const
{
    // The registered "admin-qrpc-port" moves the admin server off its usual port
    // (a second server on one host, the tests' stand-in); out of range keeps 12100.
    bool ok = false;
    const int port = Settings::instance()->value(Settings::Key("admin-qrpc-port"), 12100, Settings::LocalStore).toInt(&ok);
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
    if (!d || !isConnected())
        return false;
    try {
        return d->client.getAllowRememberMe();
    } catch (const QRPC::Exception &e) {
        qWarning() << "[getAllowRememberMe] - caught exception:" << e.typeName() << e.message();
        return false;
    }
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
        try {
            d->interfaceVersion = d->client.version();
            d->serverRelease = d->client.release();
            const QString build = d->client.build();
            qDebug() << "connected to server: Interface:" << d->interfaceVersion << "Release:" << d->serverRelease
                     << "Build:" << build;
        } catch (const QRPC::Exception &e) {
            qWarning() << "[Admin::Server::version()] - caught exception:" << e.typeName() << e.message();
        }
        if (serverVersion() != expectedVersion()) {
            qWarning() << "Admin::Server: interface" << serverVersion() << "is not the expected"
                       << expectedVersion();
            logout();
            return;
        }
        if (d->reloginOnConnect) {
            const Kelm::UserData user = Kelm::UserData::current();
            login(user.username(), user.password(), d->app, QString());
        }
    } else {
        d->clearSessionState();
        emit loggedInChanged(false);
    }
    ManagedServer::handleConnectionChanged(connected);
}

ServiceDetails Server::zuvMasterServerDetails()
{
    ServiceDetails details;
    details.address = hostAddress();
    return details;
}

} // namespace Admin
