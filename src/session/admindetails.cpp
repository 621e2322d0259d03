#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "util/commandlineparser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QMutexLocker>
#include <QThread>

namespace Admin {

namespace {

struct ListCall
{
    void (iadmin::AdminServer::*later)(QObject *, std::function<void(const QList<iadmin::ServiceDetails> &)>,
                                       QRPC::FailureCallback);
    Server::ServerImpl::KnownList Server::ServerImpl::*known;
    const char *option;
    int kind;
    const char *warning;
    const char *closing;
};

const ListCall ingestCall{ &iadmin::AdminServer::getIngestServersDetailsLater, &Server::ServerImpl::ingestServers,
                           "ingest", ServiceKind::Ingest, "[getIngestServersDetails] - caught exception:",
                           "getIngestServersDetails:" };
const ListCall tulvoCall{ &iadmin::AdminServer::getTulvoIngestServersDetailsLater, &Server::ServerImpl::tulvoServers,
                          "tulvo", ServiceKind::Tulvo, "[getTulvoIngestServersDetails] - caught exception:",
                          "getTulvoIngestServersDetails:" };

bool sameServers(const QList<ServiceDetails> &a, const QList<ServiceDetails> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).address != b.at(i).address || a.at(i).port != b.at(i).port || a.at(i).password != b.at(i).password)
            return false;
    }
    return true;
}

} // namespace

namespace {

using AskLater = void (iadmin::AdminServer::*)(QObject *, std::function<void(const iadmin::ServiceDetails &)>,
                                               QRPC::FailureCallback);

//! How the details of one server the admin server names are asked and kept.
struct DetailsRoad
{
    Server::ServerImpl::KnownDetails Server::ServerImpl::*cache;
    AskLater ask;
    int fallbackKind;
    //! Without an address named, the admin server's own host serves.
    bool adminHostLast;
    //! An answer without an address is kept as known (else asked again).
    bool keepEmpty;
    const char *warning;
    //! The service, in the words of the failures.
    const char *service;
};

const DetailsRoad databaseRoad{ &Server::ServerImpl::databaseDetails, &iadmin::AdminServer::getDatabaseServerDetailsLater,
                                ServiceKind::MySQL, true, true, "[getDatabaseServerDetails] - caught exception:",
                                QT_TRANSLATE_NOOP("Admin::Server", "database server") };
const DetailsRoad fileServerRoad{ &Server::ServerImpl::fileServerDetails, &iadmin::AdminServer::getFileServerDetailsLater,
                                  ServiceKind::FilesHttp, false, true, "[getFileServerDetails] - caught exception:",
                                  QT_TRANSLATE_NOOP("Admin::Server", "files server") };
const DetailsRoad deviceControlRoad{ &Server::ServerImpl::deviceControlDetails,
                                     &iadmin::AdminServer::getDevicecontrolServerDetailsLater, ServiceKind::DeviceControl,
                                     false, false, "[getDevicecontrolServerDetails] - caught exception:",
                                     QT_TRANSLATE_NOOP("Admin::Server", "device-control service") };

QString tr(const char *text)
{
    return QCoreApplication::translate("Admin::Server", text);
}

//! \a found, called on \a context's thread from its event loop, and not once
//! \a context has gone.
Server::DetailsFound queuedTo(QObject *context, Server::DetailsFound found)
{
    const QPointer<QObject> caller(context);
    return [caller, found](const ServiceDetails &details, const QString &failure) {
        QMetaObject::invokeMethod(
            caller ? caller.data() : QCoreApplication::instance(),
            [caller, found, details, failure] {
                if (caller)
                    found(details, failure);
            },
            Qt::QueuedConnection);
    };
}

//! Why \a details name no server, in words; empty when they name one.
QString noneNamed(const DetailsRoad &road, const ServiceDetails &details)
{
    return details.address.isNull() ? tr("the admin server names no %1").arg(tr(road.service)) : QString();
}

// On the connection's thread: the known details to \a found, else the server is
// asked (one question at a time) and every caller meanwhile gets its answer.
void askDetails(Server *server, Server::ServerImpl *d, const DetailsRoad &road, const Server::DetailsFound &found)
{
    Server::ServerImpl::KnownDetails &entry = d->*road.cache;
    {
        QMutexLocker lock(&d->detailsMutex);
        if (entry.known) {
            if (found)
                found(entry.details, noneNamed(road, entry.details));
            return;
        }
    }
    if (!server->isConnected()) {
        if (found)
            found(ServiceDetails(), tr("the admin server is not connected"));
        return;
    }
    const bool first = !entry.asked;
    if (first)
        entry.asked = std::make_shared<QList<Server::DetailsFound>>();
    if (found)
        entry.asked->append(found);
    if (!first)
        return;
    const std::shared_ptr<QList<Server::DetailsFound>> callers = entry.asked;
    const int round = d->connectRound;
    const QPointer<Server> self(server);
    // Answers of a connection gone are told to their callers, never kept.
    auto current = [self, d, round] { return self && self->client() == &d->client && d->connectRound == round; };
    auto tell = [callers](const ServiceDetails &details, const QString &failure) {
        for (const Server::DetailsFound &caller : qAsConst(*callers))
            caller(details, failure);
    };
    (d->client.*road.ask)(
        d,
        [self, d, road, current, tell](const iadmin::ServiceDetails &answer) {
            ServiceDetails details = fromRpc(answer);
            if (current()) {
                if (details.address.isNull() && self->networkMode() == 2)
                    details.address = ServiceMonitor::instance()->provider(road.fallbackKind).address;
                if (road.adminHostLast && details.address.isNull())
                    details.address = self->hostAddress();
                Server::ServerImpl::KnownDetails &entry = d->*road.cache;
                entry.asked.reset();
                if (!details.address.isNull() || road.keepEmpty) {
                    QMutexLocker lock(&d->detailsMutex);
                    entry.details = details;
                    entry.known = true;
                }
            }
            tell(details, noneNamed(road, details));
        },
        [d, road, current, tell](const QRPC::CallFailure &failure) {
            qWarning() << road.warning << failure.typeName << failure.message;
            if (current())
                (d->*road.cache).asked.reset();
            tell(ServiceDetails(), tr("the admin server did not give the %1's address (%2: %3)")
                                       .arg(tr(road.service), failure.typeName, failure.message));
        });
}

// For any thread: the known details, or empty ones while they are asked for on
// the connection's thread (a socket is driven from its own thread only).
ServiceDetails knownDetails(Server *server, Server::ServerImpl *d, const DetailsRoad &road)
{
    {
        QMutexLocker lock(&d->detailsMutex);
        if ((d->*road.cache).known)
            return (d->*road.cache).details;
    }
    if (QThread::currentThread() == d->client.thread()) {
        askDetails(server, d, road, nullptr);
        return ServiceDetails();
    }
    const QPointer<Server> self(server);
    QMetaObject::invokeMethod(
        d,
        [self, d, road] {
            if (self && self->client() == &d->client)
                askDetails(self, d, road, nullptr);
        },
        Qt::QueuedConnection);
    return ServiceDetails();
}

void detailsLater(Server *server, Server::ServerImpl *d, const DetailsRoad &road, QObject *context,
                  Server::DetailsFound found)
{
    const Server::DetailsFound later = queuedTo(context, std::move(found));
    if (!d)
        return later(ServiceDetails(), tr("the admin server's connection is closed"));
    askDetails(server, d, road, later);
}

} // namespace

void Server::ServerImpl::askServerDetails()
{
    askDetails(q, this, fileServerRoad, nullptr);
    askDetails(q, this, databaseRoad, nullptr);
}

ServiceDetails Server::databaseServerDetails()
{
    return d ? knownDetails(this, d, databaseRoad) : ServiceDetails();
}

ServiceDetails Server::fileServerDetails()
{
    return d ? knownDetails(this, d, fileServerRoad) : ServiceDetails();
}

void Server::databaseServerDetailsLater(QObject *context, DetailsFound found)
{
    detailsLater(this, d, databaseRoad, context, std::move(found));
}

void Server::fileServerDetailsLater(QObject *context, DetailsFound found)
{
    detailsLater(this, d, fileServerRoad, context, std::move(found));
}

void Server::deviceControlServerDetailsLater(QObject *context, DetailsFound found)
{
    detailsLater(this, d, deviceControlRoad, context, std::move(found));
}

// The list as last read; asked again without waiting (one question at a time),
// the answer kept and told when it changed the list.
static QList<ServiceDetails> serverList(Server *server, Server::ServerImpl *d, const ListCall &call)
{
    if (!d)
        return {};
    Server::ServerImpl::KnownList &known = d->*call.known;
    if (server->isConnected() && !known.asking) {
        known.asking = true;
        const int round = d->connectRound;
        const QPointer<Server> self(server);
        auto current = [self, d, round] { return self && self->client() == &d->client && d->connectRound == round; };
        (d->client.*call.later)(
            d,
            [self, d, call, current](const QList<iadmin::ServiceDetails> &answer) {
                if (!current())
                    return;
                Server::ServerImpl::KnownList &list = d->*call.known;
                list.asking = false;
                QList<ServiceDetails> servers;
                for (const iadmin::ServiceDetails &details : answer)
                    servers.append(fromRpc(details));
                const QString option = QString::fromLatin1(call.option);
                if (CommandLineParser::isSet(option)) {
                    for (const QString &text : CommandLineParser::valueOr(option, QVariant()).toStringList()) {
                        ServiceDetails details;
                        details.address = QHostAddress(text);
                        servers.append(details);
                    }
                }
                if (servers.isEmpty() && self->networkMode() == 2) {
                    for (const ServiceMonitor::HostRecord &provider : ServiceMonitor::instance()->providers(call.kind)) {
                        ServiceDetails details;
                        details.address = provider.address;
                        servers.append(details);
                    }
                }
                for (ServiceDetails &details : servers) {
                    // The ingest server list reads the host id back from the password field.
                    details.password = ServiceMonitor::instance()->hostIdForAddress(details.address).toString();
                }
                qDebug() << call.closing << servers.size();
                if (sameServers(servers, list.servers))
                    return;
                list.servers = servers;
                emit self->serverListsChanged();
            },
            [d, call, current](const QRPC::CallFailure &failure) {
                qWarning() << call.warning << failure.typeName << failure.message;
                if (current())
                    (d->*call.known).asking = false;
            });
    }
    return known.servers;
}

QList<ServiceDetails> Server::getIngestServersDetails()
{
    return serverList(this, d, ingestCall);
}

QList<ServiceDetails> Server::getTulvoIngestServersDetails()
{
    return serverList(this, d, tulvoCall);
}

QList<Ingest::Source> Server::userInputs(int channelId, bool *known)
{
    if (known)
        *known = false;
    if (!d)
        return {};
    const auto it = d->userInputs.constFind(channelId);
    if (it != d->userInputs.constEnd()) {
        if (known)
            *known = true;
        return *it;
    }
    // The callers are on the window's thread: the answer is taken when it comes.
    if (!isConnected() || d->userInputsAsked.contains(channelId))
        return {};
    d->userInputsAsked.insert(channelId);
    ServerImpl *impl = d;
    d->client.getUserInputsLater(
        channelId, d,
        [this, impl, channelId](const QList<iadmin::Source> &inputs) {
            impl->userInputsAsked.remove(channelId);
            QList<Ingest::Source> sources;
            for (const iadmin::Source &input : inputs) {
                // The record names the ingest server that offers the input, and
                // its text is the user's label for it: the source list labels
                // that server's input of the same name and index with it.
                Ingest::Source source;
                source.setServerId(input.serverId);
                source.setName(input.name);
                source.setIndex(input.index);
                source.setLabel(input.description);
                sources.append(source);
            }
            impl->userInputs.insert(channelId, sources);
            emit userInputsRead(channelId, true);
        },
        [this, impl, channelId](const QRPC::CallFailure &failure) {
            impl->userInputsAsked.remove(channelId);
            qWarning() << "[getUserInputs] - caught exception:" << failure.typeName << failure.message;
            emit userInputsRead(channelId, false);
        });
    return {};
}

int Server::networkMode()
{
    if (!d)
        return 0;
    if (d->networkMode == 0)
        d->askNetworkMode();
    return d->networkMode;
}

} // namespace Admin
