#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "clients/json/adminjsonclient.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "util/commandlineparser.h"
#include "util/json.h"
#include "util/synchttp.h"

#include <QDebug>

namespace Admin {

namespace {

bool optionSet(const char *name)
{
    return CommandLineParser::isSet(QString::fromLatin1(name));
}

QHostAddress optionAddress(const char *name)
{
    return QHostAddress(CommandLineParser::valueOr(QString::fromLatin1(name), QVariant()).toString());
}

struct OptionOverride
{
    const char *option;
    const char *logText;
    QList<int> kinds;
};

} // namespace

void registerServerAddressOptions()
{
    static const struct
    {
        const char *name;
        const char *description;
        int type;
    } options[] = {
        { "sso", "sso server IP address", QMetaType::QString },
        { "admin", "admin server IP address", QMetaType::QString },
        { "vindler", "Vindler server IP address", QMetaType::QString },
        { "api", "API server IP address", QMetaType::QString },
        { "automation", "automation server IP address", QMetaType::QString },
        { "database", "database server IP address", QMetaType::QString },
        { "zeq", "ZEQ server IP address", QMetaType::QString },
        { "files", "files server IP address", QMetaType::QString },
        { "tulvo", "tulvo ingest servers IP addresses", QMetaType::QStringList },
        { "ingest", "ingest servers IP addresses", QMetaType::QStringList },
        { "proxy", "proxy server IP address", QMetaType::QString },
        { "scan", "scan server IP address", QMetaType::QString },
    };
    for (const auto &option : options)
        CommandLineParser::addOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description),
                                     option.type);
}

void Server::serviceLocations(const Util::Credentials &credentials)
{
    if (!d)
        return;
    ServiceMonitor *monitor = ServiceMonitor::instance();

    QHostAddress family;
    bool loginOverride = false;
    if (optionSet("database")) {
        qDebug() << "using command line option for kelm server";
        family = optionAddress("database");
    } else if (!d->manualAddress.isNull()) {
        family = d->manualAddress;
        qDebug() << "using login override for kelm server";
        loginOverride = true;
    }

    bool servicesChanged = false;
    if (!family.isNull()) {
        qDebug() << "setting default location for services to:" << family.toString();
        const QHostAddress api = optionSet("api") ? optionAddress("api") : family;
        for (int kind : { ServiceKind::Admin, ServiceKind::MySQL })
            monitor->setStaticHost(kind, family);
        for (int kind : { ServiceKind::Metadata, ServiceKind::Search })
            monitor->setStaticHost(kind, api);
        for (int kind : { ServiceKind::AMQP, ServiceKind::FilesHttp, ServiceKind::FilesSmb, ServiceKind::Daemon })
            monitor->setStaticHost(kind, family);
        servicesChanged = true;
    }

    if (loginOverride) {
        QList<int> open{ ServiceKind::Zeq,      ServiceKind::Scan,     ServiceKind::Zuv,
                         ServiceKind::Automation, ServiceKind::Gateway, ServiceKind::Sync,
                         ServiceKind::Vindler,  ServiceKind::Transfer, ServiceKind::SSO,
                         ServiceKind::GPI,      ServiceKind::RenderMaster };
        SyncHttp http(family, ServiceKind::port(ServiceKind::Daemon));
        QByteArray reply;
        if (http.syncGet(QStringLiteral("/services"), reply)) {
            const QVariantList entries =
                Util::JSON::toVariant(reply).toMap().value(QStringLiteral("data")).toList();
            for (const QVariant &entry : entries) {
                const int kind = ServiceKind::fromName(entry.toMap().value(QStringLiteral("name")).toString());
                if (!open.contains(kind))
                    continue;
                qDebug() << "using manual override configuration for" << ServiceKind::key(kind) << "host:"
                         << family.toString();
                monitor->setStaticHost(kind, family);
                open.removeAll(kind);
            }
        }
        Admin::JSONClient client(credentials);
        for (int kind : qAsConst(open)) {
            const ServiceDetails details = client.serviceDetails(kind);
            if (details.address.isNull())
                continue;
            qDebug() << "using manual override configuration for" << ServiceKind::key(kind) << "host:"
                     << details.address.toString();
            monitor->setStaticHost(kind, details.address);
            monitor->addStaticHost(ServiceKind::Daemon, details.address, true);
        }
        for (int kind : { ServiceKind::Ingest, ServiceKind::ProxyWorker, ServiceKind::Transcode }) {
            const QList<ServiceDetails> list = client.serviceDetailsList(kind);
            for (const ServiceDetails &details : list) {
                if (details.address.isNull())
                    continue;
                qDebug() << "using manual override configuration for" << ServiceKind::key(kind) << "host:"
                         << details.address.toString();
                monitor->addStaticHost(kind, details.address, true);
                monitor->addStaticHost(ServiceKind::Daemon, details.address, true);
            }
        }
        monitor->publishStaticHosts();
    }

    {
        Admin::JSONClient client(credentials);
        const ServiceDetails amqp = client.serviceDetails(ServiceKind::AMQP);
        if (!Util::JSONClient::hasError())
            SystemMessageHandler::systemMessages()->setCredentials(
                Util::Credentials(amqp.username, amqp.password));
    }

    struct RpcDetails
    {
        iadmin::ServiceDetails (iadmin::AdminServer::*call)();
        const char *logText;
        const char *warning;
        int kind;
    };
    static const RpcDetails rpcDetails[] = {
        { &iadmin::AdminServer::getAutomationServerDetails, "using manual configuration for automation server",
          "[getAutomationServerDetails] - caught exception:", ServiceKind::Automation },
        { &iadmin::AdminServer::getScanServerDetails, "using manual configuration for scan server",
          "[getScanServerDetails] - caught exception:", ServiceKind::Scan },
    };
    for (const RpcDetails &entry : rpcDetails) {
        if (!d)
            return;
        try {
            const iadmin::ServiceDetails details = (d->client.*entry.call)();
            if (!details.address.isNull()) {
                qDebug() << entry.logText;
                monitor->setStaticHost(entry.kind, details.address);
            }
        } catch (const QRPC::Exception &e) {
            qWarning() << entry.warning << e.typeName() << e.message();
        }
    }

    static const OptionOverride overrides[] = {
        { "files", "using command line override for files server", { ServiceKind::FilesSmb, ServiceKind::FilesHttp } },
        { "scan", "using command line override for scan server", { ServiceKind::Scan } },
        { "automation", "using command line override for automation server", { ServiceKind::Automation } },
        { "vindler", "using command line override for vindler server", { ServiceKind::Vindler } },
        { "zeq", "using command line override for zeq server", { ServiceKind::Zeq } },
        { "ingest", "using command line override for ingest server", {} },
    };
    for (const OptionOverride &entry : overrides) {
        if (!optionSet(entry.option))
            continue;
        // A list option reads as one text only when it holds one address.
        const QVariant value = CommandLineParser::valueOr(QString::fromLatin1(entry.option), QVariant());
        const QStringList texts = value.toStringList();
        const QHostAddress address(texts.size() == 1 ? texts.first() : value.toString());
        if (address.isNull())
            continue;
        qDebug() << entry.logText << address.toString();
        for (int kind : entry.kinds)
            monitor->setStaticHost(kind, address);
    }

    if (d) {
        try {
            const QList<iadmin::ServiceDetails> ingest = d->client.getIngestServersDetails();
            const QHostAddress address = ingest.isEmpty() ? QHostAddress() : ingest.first().address;
            if (!address.isNull()) {
                qDebug() << "using manual configuration for ingest server";
                monitor->setStaticHost(ServiceKind::Ingest, address);
            }
        } catch (const QRPC::Exception &e) {
            qWarning() << "[getIngestServersDetails] - caught exception:" << e.typeName() << e.message();
        }
    }

    if (servicesChanged)
        monitor->notifyServicesChanged();
}

} // namespace Admin
