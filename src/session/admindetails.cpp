#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "services/servicekind.h"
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
    QList<iadmin::ServiceDetails> (iadmin::AdminServer::*call)();
    const char *option;
    int kind;
    const char *warning;
    const char *closing;
};

const ListCall ingestCall{ &iadmin::AdminServer::getIngestServersDetails, "ingest", ServiceKind::Ingest,
                           "[getIngestServersDetails] - caught exception:", "getIngestServersDetails:" };
const ListCall tulvoCall{ &iadmin::AdminServer::getTulvoIngestServersDetails, "tulvo", ServiceKind::Tulvo,
                          "[getTulvoIngestServersDetails] - caught exception:", "getTulvoIngestServersDetails:" };

} // namespace

// The details of a server the admin server names, cached until the connection drops.
static ServiceDetails cachedDetails(Server *server, ServiceDetails Server::ServerImpl::*cache,
                                    iadmin::ServiceDetails (iadmin::AdminServer::*call)(), int fallbackKind,
                                    bool adminHostLast, const char *warning, Server::ServerImpl *d)
{
    {
        QMutexLocker lock(&d->detailsMutex);
        if (!(d->*cache).address.isNull())
            return d->*cache;
    }
    // The connection's socket belongs to its own thread: a call from another (a
    // sequence's player made in the background) would drive that socket from two
    // threads at once. Such a caller takes what is known, and the caller's own
    // fallback serves it until the window's thread has asked.
    if (QThread::currentThread() != d->client.thread()) {
        qDebug() << "Admin::Server - details asked on another thread than the connection's: none known yet";
        bool queue = false;
        {
            QMutexLocker lock(&d->detailsMutex);
            queue = !d->detailsAsked;
            d->detailsAsked = true;
        }
        // Asked once on the connection's thread, so that later callers find them.
        if (queue) {
            QMetaObject::invokeMethod(
                server,
                [=] {
                    {
                        QMutexLocker lock(&d->detailsMutex);
                        d->detailsAsked = false;
                    }
                    try {
                        cachedDetails(server, cache, call, fallbackKind, adminHostLast, warning, d);
                    } catch (const QRPC::Exception &e) {
                        qWarning() << "Admin::Server - server details not read:" << e.typeName() << e.message();
                    }
                },
                Qt::QueuedConnection);
        }
        return ServiceDetails();
    }
    ServiceDetails details;
    if (server->isConnected()) {
        auto ask = [&] {
            details = fromRpc((d->client.*call)());
            if (details.address.isNull() && server->networkMode() == 2)
                details.address = ServiceMonitor::instance()->provider(fallbackKind).address;
            if (adminHostLast && details.address.isNull())
                details.address = server->hostAddress();
        };
        if (warning) {
            try {
                ask();
            } catch (const QRPC::Exception &e) {
                qWarning() << warning << e.typeName() << e.message();
                details = ServiceDetails();
            }
        } else {
            ask();
        }
    }
    QMutexLocker lock(&d->detailsMutex);
    d->*cache = details;
    return details;
}

ServiceDetails Server::databaseServerDetails()
{
    if (!d)
        return ServiceDetails();
    return cachedDetails(this, &ServerImpl::databaseDetails, &iadmin::AdminServer::getDatabaseServerDetails,
                         ServiceKind::MySQL, true, "[getDatabaseServerDetails] - caught exception:", d);
}

ServiceDetails Server::fileServerDetails()
{
    if (!d)
        return ServiceDetails();
    return cachedDetails(this, &ServerImpl::fileServerDetails, &iadmin::AdminServer::getFileServerDetails,
                         ServiceKind::FilesHttp, false, "[getFileServerDetails] - caught exception:", d);
}

ServiceDetails Server::deviceControlServerDetails()
{
    if (!d)
        return ServiceDetails();
    return cachedDetails(this, &ServerImpl::deviceControlDetails,
                         &iadmin::AdminServer::getDevicecontrolServerDetails, ServiceKind::DeviceControl, false,
                         nullptr, d);
}

void Server::deviceControlServerDetailsLater(QObject *context, DetailsFound found)
{
    const QPointer<QObject> caller(context);
    const auto later = [caller, found](const ServiceDetails &details, const QString &failure) {
        QMetaObject::invokeMethod(
            caller ? caller.data() : QCoreApplication::instance(),
            [caller, found, details, failure] {
                if (caller)
                    found(details, failure);
            },
            Qt::QueuedConnection);
    };
    if (!d)
        return later(ServiceDetails(), tr("the admin server's connection is closed"));
    {
        QMutexLocker lock(&d->detailsMutex);
        if (!d->deviceControlDetails.address.isNull())
            return later(d->deviceControlDetails, QString());
    }
    if (!isConnected())
        return later(ServiceDetails(), tr("the admin server is not connected"));
    ServerImpl *impl = d;
    const QPointer<Server> self(this);
    d->client.getDevicecontrolServerDetailsLater(
        context,
        [self, impl, found](const iadmin::ServiceDetails &answer) {
            ServiceDetails details = fromRpc(answer);
            if (self && self->d == impl) {
                if (details.address.isNull() && self->networkMode() == 2)
                    details.address = ServiceMonitor::instance()->provider(ServiceKind::DeviceControl).address;
                if (!details.address.isNull()) {
                    QMutexLocker lock(&impl->detailsMutex);
                    impl->deviceControlDetails = details;
                }
            }
            found(details, details.address.isNull() ? tr("the admin server names no device-control service")
                                                    : QString());
        },
        [found](const QRPC::CallFailure &failure) {
            found(ServiceDetails(), tr("the admin server did not give the device-control service's address (%1: %2)")
                                        .arg(failure.typeName, failure.message));
        });
}

static QList<ServiceDetails> serverList(Server *server, Server::ServerImpl *d, const ListCall &call)
{
    QList<ServiceDetails> list;
    if (d && server->isConnected()) {
        try {
            for (const iadmin::ServiceDetails &details : (d->client.*call.call)())
                list.append(fromRpc(details));
            const QString option = QString::fromLatin1(call.option);
            if (CommandLineParser::isSet(option)) {
                for (const QString &text : CommandLineParser::valueOr(option, QVariant()).toStringList()) {
                    ServiceDetails details;
                    details.address = QHostAddress(text);
                    list.append(details);
                }
            }
            if (list.isEmpty() && server->networkMode() == 2) {
                for (const ServiceMonitor::HostRecord &provider : ServiceMonitor::instance()->providers(call.kind)) {
                    ServiceDetails details;
                    details.address = provider.address;
                    list.append(details);
                }
            }
            QList<ServiceDetails> withIds;
            for (ServiceDetails details : qAsConst(list)) {
                // The ingest server list reads the host id back from the password field.
                details.password = ServiceMonitor::instance()->hostIdForAddress(details.address).toString();
                withIds.append(details);
            }
            list = withIds;
        } catch (const QRPC::Exception &e) {
            qWarning() << call.warning << e.typeName() << e.message();
        }
    }
    qDebug() << call.closing << list.size();
    return list;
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
