/*
 * Works out which host serves which kind of service and enters it in ServiceMonitor as static
 * hosts. registerServerAddressOptions declares the command line options, and
 * Server::serviceLocations reads them. That method first points the basic kinds at one family
 * address, then waits twice: for lookUpServices on a worker, and for three answers over the admin
 * connection. Both waits run the caller's events, so `d` is tested again after each, and a stopped
 * wait ends the method with false. Worker results go in first, then automation and scan from the
 * admin connection, then the command line overrides and the admin connection's ingest host.
 */
#include "session/adminserver.h"
#include "session/adminserver_p.h"

#include "clients/json/adminjsonclient.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "util/commandlineparser.h"
#include "util/json.h"
#include "util/stoprequest.h"
#include "util/synchttp.h"

#include <QDebug>
#include <QEventLoop>
#include <QPointer>

#include <memory>
#include <optional>

namespace Admin {

namespace {

bool optionSet(const char *name)
{
    return CommandLineParser::isSet(QString::fromLatin1(name));
}

// Text that is not a literal IP address, such as a host name, gives a null address, because
// QHostAddress looks no names up.
QHostAddress optionAddress(const char *name)
{
    return QHostAddress(CommandLineParser::valueOr(QString::fromLatin1(name), QVariant()).toString());
}

// One option can steer several kinds: "files" sets both FilesSmb and FilesHttp to the same
// address.
struct OptionOverride
{
    const char *option;
    const char *logText;
    QList<int> kinds;
};

//! What the admin service named for the services, in the order it was found.
struct FoundHost
{
    int kind;
    QHostAddress address;
    bool add; //!< one more host of the kind, rather than the one host
};

// Written by the worker and read by the waiting thread once the wait reports that it finished. It
// is held through a shared pointer, so a worker whose wait was stopped still has a valid place to
// write.
struct FoundServices
{
    QList<FoundHost> hosts;
    // Stays false when the request failed or the lookup stopped early; the caller then leaves the
    // message handler's credentials as they are instead of setting empty ones.
    bool amqpKnown = false;
    Util::Credentials amqp;
};

//! Asks the family server's service list and the admin service's details; blocks,
//! so runs on a worker, and touches nothing of the window's thread.
void lookUpServices(const QHostAddress &family, bool loginOverride, const Util::Credentials &credentials,
                    FoundServices &found)
{
    // Without the login override the hosts are not looked up at all, and only the AMQP credentials
    // below are asked for.
    if (loginOverride) {
        // The kinds that still lack a host. The family server's list takes kinds out, and the
        // admin service is asked only for what is left: if the list names Zeq and Scan, nine of
        // the eleven remain.
        QList<int> open{ ServiceKind::Zeq,      ServiceKind::Scan,     ServiceKind::Zuv,
                         ServiceKind::Automation, ServiceKind::Gateway, ServiceKind::Sync,
                         ServiceKind::Vindler,  ServiceKind::Transfer, ServiceKind::SSO,
                         ServiceKind::GPI,      ServiceKind::RenderMaster };
        SyncHttp http(family, ServiceKind::port(ServiceKind::Daemon));
        QByteArray reply;
        // A failed request is not an error here: it leaves all the kinds open, and the admin
        // service is asked for each.
        if (http.syncGet(QStringLiteral("/services"), reply)) {
            const QVariantList entries =
                Util::JSON::toVariant(reply).toMap().value(QStringLiteral("data")).toList();
            for (const QVariant &entry : entries) {
                const int kind = ServiceKind::fromName(entry.toMap().value(QStringLiteral("name")).toString());
                // Passes over kinds that are not wanted, and also a kind named twice, since the
                // first entry has already taken it out of `open`.
                if (!open.contains(kind))
                    continue;
                qDebug() << "using manual override configuration for" << ServiceKind::key(kind) << "host:"
                         << family.toString();
                // The list gives service names only; the host is the family server itself.
                found.hosts.append({ kind, family, false });
                open.removeAll(kind);
            }
        }
        Admin::JSONClient client(credentials);
        for (int kind : qAsConst(open)) {
            // A single request can block for long, so the stop is looked for before each one and
            // not just once per loop.
            if (Util::stopRequested())
                return;
            const ServiceDetails details = client.serviceDetails(kind);
            if (details.address.isNull())
                continue;
            qDebug() << "using manual override configuration for" << ServiceKind::key(kind) << "host:"
                     << details.address.toString();
            found.hosts.append({ kind, details.address, false });
            // A host named by the admin service gets a Daemon entry too, added beside the family's
            // own. A host that serves two of the kinds is therefore listed twice for Daemon.
            found.hosts.append({ ServiceKind::Daemon, details.address, true });
        }
        // These kinds can run on several hosts, so each address found is added and none takes the
        // place of another.
        for (int kind : { ServiceKind::Ingest, ServiceKind::ProxyWorker, ServiceKind::Transcode }) {
            if (Util::stopRequested())
                return;
            const QList<ServiceDetails> list = client.serviceDetailsList(kind);
            for (const ServiceDetails &details : list) {
                if (details.address.isNull())
                    continue;
                qDebug() << "using manual override configuration for" << ServiceKind::key(kind) << "host:"
                         << details.address.toString();
                found.hosts.append({ kind, details.address, true });
                found.hosts.append({ ServiceKind::Daemon, details.address, true });
            }
        }
    }
    if (Util::stopRequested())
        return;
    Admin::JSONClient client(credentials);
    const ServiceDetails amqp = client.serviceDetails(ServiceKind::AMQP);
    // The error state is asked for without naming a client, so no other request may come between
    // the AMQP request and this test.
    if (!Util::JSONClient::hasError()) {
        found.amqpKnown = true;
        found.amqp = Util::Credentials(amqp.username, amqp.password);
    }
}

} // namespace

// Only "tulvo" and "ingest" are declared as lists. serviceLocations copes with both forms when it
// reads an override, so an option's type here and its reading there belong together.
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

// Returns true once both waits have run to their end, even if single lookups failed: those are
// logged and leave the earlier host in place. It returns false without a `d`, when another wait is
// running, or when a wait was stopped; the defaults set before the waits are not taken back then.
bool Server::serviceLocations(const Util::Credentials &credentials)
{
    if (!d)
        return false;
    // The waits below run this thread's events; one started from inside them
    // would leave the outer wait without its cancel.
    if (isSigningIn()) {
        qWarning() << "Admin::Server::serviceLocations: already waiting for the admin side";
        return false;
    }
    ServiceMonitor *monitor = ServiceMonitor::instance();

    QHostAddress family;
    bool loginOverride = false;
    // The option wins over the address typed at login simply by being set. If its text is no
    // address, `family` stays null and the typed address is still not used. loginOverride also
    // stays false, so the worker fetches credentials only.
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
        // Metadata and Search can live apart from the rest: with "database" naming host A and
        // "api" naming host B, MySQL goes to A and Search to B. Without "api" both go to A.
        const QHostAddress api = optionSet("api") ? optionAddress("api") : family;
        for (int kind : { ServiceKind::Admin, ServiceKind::MySQL })
            monitor->setStaticHost(kind, family);
        for (int kind : { ServiceKind::Metadata, ServiceKind::Search })
            monitor->setStaticHost(kind, api);
        for (int kind : { ServiceKind::AMQP, ServiceKind::FilesHttp, ServiceKind::FilesSmb, ServiceKind::Daemon })
            monitor->setStaticHost(kind, family);
        servicesChanged = true;
    }

    // The admin service's REST side may answer slowly or not at all, and its
    // client retries with long pauses: it is asked on a worker while this
    // thread's events go on (Cancel in the sign-in dialog ends the wait), and
    // what it names is applied here in the order it always was.
    auto found = std::make_shared<FoundServices>();
    // The worker gets copies of its inputs and a share of the result, so it depends neither on
    // this object nor on this stack frame if the wait ends early.
    const bool finished = d->signInCall.run(
        [found, family, loginOverride, credentials] { lookUpServices(family, loginOverride, credentials, *found); });
    // Events ran during the wait and may have cleared `d`, so this test has to come before any
    // other use of it.
    if (!d)
        return false;
    if (!finished) {
        qWarning() << "Admin::Server::serviceLocations: stopped before the admin service answered";
        return false;
    }
    for (const FoundHost &host : qAsConst(found->hosts)) {
        if (host.add)
            monitor->addStaticHost(host.kind, host.address, true);
        else
            monitor->setStaticHost(host.kind, host.address);
    }
    // Only hosts that follow from the typed address are published; those that come from "database"
    // are not.
    if (loginOverride)
        monitor->publishStaticHosts();
    if (found->amqpKnown)
        SystemMessageHandler::systemMessages()->setCredentials(found->amqp);

    // The admin connection's three answers are taken when they come, asked at
    // once and answered in order, while this thread's events go on.
    struct RpcAnswers
    {
        // An empty optional means that the call failed or has not answered; an answer with a null
        // address is a different case, tested for later.
        std::optional<iadmin::ServiceDetails> automation;
        std::optional<iadmin::ServiceDetails> scan;
        std::optional<QList<iadmin::ServiceDetails>> ingest;
        // Falls by one for success and failure alike, so it must equal the number of calls started
        // below; a higher start would leave the wait without an end.
        int outstanding = 3;
        // Null before the loop exists and again once it is destroyed, so an early or late answer
        // only counts down and touches no dead loop.
        QPointer<QEventLoop> wait;
    };
    // Each callback holds a share, so an answer that comes after a stopped wait still finds its
    // place.
    auto rpc = std::make_shared<RpcAnswers>();
    const auto answered = [rpc] {
        if (--rpc->outstanding == 0 && rpc->wait)
            rpc->wait->quit();
    };
    // The handler keeps the pointer and not a copy of the text, so `warning` must be a string
    // literal or live as long.
    const auto failed = [answered](const char *warning) {
        return [answered, warning](const QRPC::CallFailure &failure) {
            qWarning() << warning << failure.typeName << failure.message;
            answered();
        };
    };
    d->client.getAutomationServerDetailsLater(
        d, [rpc, answered](const iadmin::ServiceDetails &details) { rpc->automation = details; answered(); },
        failed("[getAutomationServerDetails] - caught exception:"));
    d->client.getScanServerDetailsLater(
        d, [rpc, answered](const iadmin::ServiceDetails &details) { rpc->scan = details; answered(); },
        failed("[getScanServerDetails] - caught exception:"));
    d->client.getIngestServersDetailsLater(
        d, [rpc, answered](const QList<iadmin::ServiceDetails> &list) { rpc->ingest = list; answered(); },
        failed("[getIngestServersDetails] - caught exception:"));
    QEventLoop wait;
    rpc->wait = &wait;
    // Lets other code end the wait. It points to a loop on this stack, so it is set back to null
    // as soon as the wait is over.
    d->locating = &wait;
    // If all three answers are already there, nobody would quit the loop any more, so it must not
    // be entered.
    if (rpc->outstanding > 0)
        wait.exec();
    if (!d)
        return false;
    d->locating = nullptr;
    // The loop can also be quit from outside with answers still missing. If automation and scan
    // have answered but ingest has not, the count is 1 and neither of the two is applied.
    if (rpc->outstanding > 0) {
        qWarning() << "Admin::Server::serviceLocations: stopped before the admin server answered";
        return false;
    }

    const struct
    {
        const std::optional<iadmin::ServiceDetails> &details;
        const char *logText;
        int kind;
    } rpcDetails[] = {
        { rpc->automation, "using manual configuration for automation server", ServiceKind::Automation },
        { rpc->scan, "using manual configuration for scan server", ServiceKind::Scan },
    };
    for (const auto &entry : rpcDetails) {
        if (entry.details && !entry.details->address.isNull()) {
            qDebug() << entry.logText;
            monitor->setStaticHost(entry.kind, entry.details->address);
        }
    }

    // Applied after the answers of the admin side, so that for scan, automation, vindler, zeq and
    // files the command line has the last word.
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
        // With two addresses in a list, `texts` has two entries and toString() of a list of two is
        // empty, so the address is null and the option is passed over.
        const QStringList texts = value.toStringList();
        const QHostAddress address(texts.size() == 1 ? texts.first() : value.toString());
        if (address.isNull())
            continue;
        qDebug() << entry.logText << address.toString();
        for (int kind : entry.kinds)
            monitor->setStaticHost(kind, address);
    }

    // Only the first ingest server of the answer is used. An empty list or a null first address
    // leaves the hosts as they are.
    if (rpc->ingest) {
        const QHostAddress address = rpc->ingest->isEmpty() ? QHostAddress() : rpc->ingest->first().address;
        if (!address.isNull()) {
            qDebug() << "using manual configuration for ingest server";
            monitor->setStaticHost(ServiceKind::Ingest, address);
        }
    }

    // Sent once, after the last host is set, so that listeners do not act on a half-changed set.
    if (servicesChanged)
        monitor->notifyServicesChanged();
    return true;
}

} // namespace Admin
