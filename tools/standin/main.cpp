// kelm-standin: a local stand-in of the family's admin server, so the logging
// client can be started on a machine without the family's servers.

#include "data/userdata.h"
#include "standin/adminrpcservice.h"
#include "standin/databaseaccounts.h"
#include "standin/demoproject.h"
#include "standin/metadataservice.h"
#include "standin/proxyfiles.h"
#include "standin/searchservice.h"
#include "standin/servicedetailsroutes.h"
#include "standin/siteaccess.h"
#include "standin/siteingest.h"
#include "standin/sitedatabase.h"
#include "standin/sitemessages.h"
#include "support/httpstandin.h"
#include "util/credentials.h"
#include "util/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A fresh password for each run: the stand-in has no built-in secret.
QString newPassword()
{
    // Leaves out l, o, I, O, 0 and 1, which are easily misread when the printed password is typed
    // by hand. 56 characters remain.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    // sizeof counts the closing NUL, so it is 57 here and the bound is 56: indexes run from 0 to
    // 55 and the NUL is never drawn. The system generator is used, not the seeded global one.
    for (int i = 0; i < 12; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return password;
}

// Parses a port and reports failure by its return value only; the caller prints the message. On
// failure *port keeps the value it had. 0 is accepted, since a listener takes it as "any free
// port".
bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // The range is checked on the int, before the narrowing: 65536 cast straight to quint16 would
    // become 0 and pass as "any free port". Empty text and text such as "12x" already fail in
    // toInt.
    if (!ok || value < 0 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// The options that name a server the client is pointed at.
struct ServerOptions
{
    // These are references to option objects that live in main. A ServerOptions is built for the
    // length of one readServer call and must not outlive the options.
    const QCommandLineOption &host;
    const QCommandLineOption &port;
    const QCommandLineOption &user;
    const QCommandLineOption &passwordEnv;
};

// Reads a server's address, port, user and password (from the named environment
// variable); a server whose address is not given stays unset.
bool readServer(const QCommandLineParser &parser, const ServerOptions &options, iadmin::ServiceDetails *server,
                QTextStream &err)
{
    // The port is checked even when no address is given, so a malformed port option is refused on
    // its own. With the option absent, its default value is parsed, which succeeds.
    quint16 port = 0;
    if (!readPort(parser.value(options.port), &port)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return false;
    }
    // Not an error: the server was not asked for, and *server stays as the caller made it. main
    // later tells the two cases apart with isValid().
    if (!parser.isSet(options.host))
        return true;
    server->address = QHostAddress(parser.value(options.host));
    if (server->address.isNull()) {
        err << "kelm-standin: --" << options.host.names().first() << " is no address: " << parser.value(options.host)
            << '\n';
        return false;
    }
    server->port = port;
    server->username = parser.value(options.user);
    // The option holds the name of the variable, not the password, so the password does not show
    // in the process list. A variable that is not set reads as an empty string.
    if (parser.isSet(options.passwordEnv))
        server->password = qEnvironmentVariable(parser.value(options.passwordEnv).toLocal8Bit().constData());
    return true;
}

// The one form of a listen failure: run.sh reads the port and the option that
// moves it from this line.
void cannotListen(QTextStream &err, quint16 port, const QCommandLineOption &option, const QString &why)
{
    err << "kelm-standin: cannot listen on 127.0.0.1:" << port << " (--" << option.names().constFirst() << "): " << why
        << '\n';
}

// The settings of a client run against this site, and beside them a copy of the
// certificate authority its HTTPS services are signed with, which they name: a
// client started elsewhere trusts the site through them. Both only for the user.
//! \a servicePorts: the REST and HTTP ports of the site's servers, by the key of
//! their kind; the client dials them there, wherever they were moved.
//! \a serviceAccount: the broker account the site's services publish with,
//! whose messages the client takes as the services' (empty: none written).
bool writeClientConfig(const QString &file, quint16 adminPort, quint16 ingestPort,
                       const QList<QPair<QString, quint16>> &servicePorts, const QString &serviceAccount)
{
    const QFileInfo info(file);
    // mkpath also succeeds when the folder is already there, so writing the same settings file
    // again on a later run is fine.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QString ca = info.absoluteDir().filePath(QStringLiteral("kelm-site-ca.pem"));
    // QFile::copy never overwrites, so a certificate left by an earlier run has to go first. The
    // result is not checked: usually there is no file to remove, and if a removal did fail, the
    // copy below fails too.
    QFile::remove(ca);
    if (!QFile::copy(TestSupport::HttpStandIn::certificateFile(), ca)
        || !QFile::setPermissions(ca, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    // QSettings opens a file that is already there and changes only the keys set here; other
    // settings in it are kept.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("version"), Version::current().toString());
    settings.setValue(QStringLiteral("admin-qrpc-port"), adminPort);
    // 0 stands for "no ingest server", which is what main passes when that server could not start;
    // the key is then not written.
    if (ingestPort != 0)
        settings.setValue(QStringLiteral("ingest-qrpc-port"), ingestPort);
    // The slash makes a group, so the pair "admin", 12104 ends up as admin=12104 in the
    // [service-ports] section of the INI file.
    for (const auto &service : servicePorts)
        settings.setValue(QStringLiteral("service-ports/") + service.first, service.second);
    settings.setValue(QStringLiteral("http/tls-ca-file"), ca);
    if (!serviceAccount.isEmpty())
        settings.setValue(QStringLiteral("amqp-service-users"), serviceAccount);
    // Without this the write could wait until the destructor. The status below would then not
    // cover it, and the file might not exist yet when its permissions are set.
    settings.sync();
    return settings.status() == QSettings::NoError
        && QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// Shared by the row written to the client's schemas and by the /mediaspaces answer, so that both
// describe the space in the same words.
QString mediaSpaceDescription()
{
    return QStringLiteral("The stand-in's demo media space");
}

// The event loop reads end 0 and the signal handler writes end 1. File scope is needed because a
// signal handler gets no context argument. Both are -1 until quitOnSignals has made the pair.
int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe here: the event loop hears the byte and quits.
    (void)!::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the event loop, so that the run's temporary
// files (the TLS keys among them) are removed as the program returns.
void quitOnSignals(QCoreApplication &app)
{
    // Made before any handler is installed, so that onSignal always has a descriptor to write to.
    // If it fails, the signals keep the action they had. SOCK_CLOEXEC keeps both ends out of
    // programs the process starts.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    // The application is its parent and deletes it. Until an event loop runs, a byte written by
    // the handler just waits in the socket, so a signal that comes during start-up is not dropped.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        // One byte is enough to quit. Later signals may still write bytes, but nothing reads them
        // and quit() is not called again from here.
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        // Zeroed, so sa_flags stays 0. Without SA_RESTART, a blocking system call that one of
        // these signals interrupts may return early with EINTR.
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // sigaction with a null new action only reads the present one, which is how an ignored
        // signal is recognised before anything is replaced.
        struct sigaction previous {};
        // A signal the parent set to be ignored (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

// Starts the services in the order they depend on each other, then runs the event loop until a
// signal ends it. Returns 2 for option values refused here, 1 when something the run cannot do
// without fails, and the loop's own result otherwise. The ingest server and the service list are
// optional: if they fail to listen, a message is printed and the run goes on.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelm-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in of the family's admin server."));
    parser.addHelpOption();
    // The options are named locals because they are used again by reference, to look up values and
    // to name the option in cannotListen. Each port option has a default, so readPort gets a
    // number even when the option is not given.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("RPC port of the admin server"),
                                        QStringLiteral("port"), QStringLiteral("12100"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("name of the demo user"),
                                        QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption dbHostOption(QStringLiteral("db-host"), QStringLiteral("address of the MariaDB server"),
                                          QStringLiteral("address"));
    const QCommandLineOption dbPortOption(QStringLiteral("db-port"), QStringLiteral("port of the MariaDB server"),
                                          QStringLiteral("port"), QStringLiteral("3306"));
    const QCommandLineOption dbUserOption(QStringLiteral("db-user"),
                                          QStringLiteral("MariaDB user of the clients, given to each signed-in client"),
                                          QStringLiteral("name"));
    const QCommandLineOption dbPasswordEnv(
        QStringLiteral("db-password-env"),
        QStringLiteral("environment variable that holds the MariaDB user's password (never on the command line)"),
        QStringLiteral("name"));
    const QCommandLineOption siteDbUserOption(
        QStringLiteral("site-db-user"),
        QStringLiteral("MariaDB user the site keeps its own records under (its users and their rights), never "
                       "given to a client; without it, the clients' user"),
        QStringLiteral("name"));
    const QCommandLineOption siteDbPasswordEnv(
        QStringLiteral("site-db-password-env"),
        QStringLiteral("environment variable that holds the site's MariaDB user's password"), QStringLiteral("name"));
    const QCommandLineOption amqpHostOption(QStringLiteral("amqp-host"),
                                            QStringLiteral("address of the RabbitMQ node of the system messages"),
                                            QStringLiteral("address"));
    const QCommandLineOption amqpPortOption(QStringLiteral("amqp-port"), QStringLiteral("AMQP port of the node"),
                                            QStringLiteral("port"), QStringLiteral("5672"));
    const QCommandLineOption amqpUserOption(
        QStringLiteral("amqp-user"),
        QStringLiteral("AMQP user of the clients, handed to every signed-in client"), QStringLiteral("name"));
    const QCommandLineOption amqpPasswordEnv(
        QStringLiteral("amqp-password-env"),
        QStringLiteral("environment variable that holds the AMQP user's password (never on the command line)"),
        QStringLiteral("name"));
    const QCommandLineOption amqpServiceUserOption(
        QStringLiteral("amqp-service-user"),
        QStringLiteral("AMQP user the site's services announce their changes with, never given to a client (only "
                       "it may send what only services send); without it, the clients' user"),
        QStringLiteral("name"));
    const QCommandLineOption amqpServicePasswordEnv(
        QStringLiteral("amqp-service-password-env"),
        QStringLiteral("environment variable that holds the services' AMQP user's password"), QStringLiteral("name"));
    const QCommandLineOption restPortOption(QStringLiteral("rest-port"),
                                            QStringLiteral("HTTPS port of the admin service's REST side"),
                                            QStringLiteral("port"), QStringLiteral("12104"));
    const QCommandLineOption servicesPortOption(
        QStringLiteral("services-port"),
        QStringLiteral("HTTP port of the family server's service list, which a client signed in with a typed "
                       "address reads"),
        QStringLiteral("port"), QStringLiteral("12124"));
    const QCommandLineOption clientConfigOption(
        QStringLiteral("client-config"),
        QStringLiteral("settings file of a client run against this stand-in: its version, the RPC ports and the "
                       "certificate authority of the HTTPS services (a copy beside the file) are written there"),
        QStringLiteral("file"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("the site's folder: its media (proxies, thumbnails, the demo clips) live there; with a "
                       "database, the metadata, search and files services are started"),
        QStringLiteral("folder"));
    const QCommandLineOption secondUserOption(QStringLiteral("second-user"),
                                              QStringLiteral("name of the second demo user, who has fewer rights"),
                                              QStringLiteral("name"), QStringLiteral("viewer"));
    const QCommandLineOption metadataPortOption(QStringLiteral("metadata-port"),
                                                QStringLiteral("HTTPS port of the metadata service"),
                                                QStringLiteral("port"), QStringLiteral("12154"));
    const QCommandLineOption searchPortOption(QStringLiteral("search-port"),
                                              QStringLiteral("HTTPS port of the search service"),
                                              QStringLiteral("port"), QStringLiteral("12304"));
    const QCommandLineOption filesPortOption(QStringLiteral("files-port"),
                                             QStringLiteral("HTTP port of the files server (proxies, thumbnails)"),
                                             QStringLiteral("port"), QStringLiteral("12010"));
    const QCommandLineOption ingestPortOption(
        QStringLiteral("ingest-port"),
        QStringLiteral("RPC port of the ingest server the admin service lists on 127.0.0.1 (0: a free one)"),
        QStringLiteral("port"), QStringLiteral("12110"));
    const QCommandLineOption ingestRestPortOption(
        QStringLiteral("ingest-rest-port"),
        QStringLiteral("HTTPS port of the ingest server's capture list and thumbnails (0: a free one)"),
        QStringLiteral("port"), QStringLiteral("12114"));
    const QCommandLineOption archiveSilentOption(
        QStringLiteral("archive-silent-file"),
        QStringLiteral("while this file exists the archive interface answers nothing"), QStringLiteral("file"));
    const QCommandLineOption noDemoOption(QStringLiteral("no-demo"),
                                          QStringLiteral("start a new site without the demo project"));
    const QCommandLineOption checkPortsOption(
        QStringLiteral("check-ports"),
        QStringLiteral("only check that the ports the site cannot start without (admin RPC and REST, and with "
                       "--data the metadata, search and files services) are free, and end: 0 when they are"));
    parser.addOptions({ portOption, restPortOption, userOption, dbHostOption, dbPortOption, dbUserOption,
                        dbPasswordEnv, siteDbUserOption, siteDbPasswordEnv, amqpHostOption, amqpPortOption, amqpUserOption, amqpPasswordEnv,
                        amqpServiceUserOption, amqpServicePasswordEnv, servicesPortOption, clientConfigOption, dataOption, secondUserOption, metadataPortOption,
                        searchPortOption, filesPortOption, ingestPortOption, ingestRestPortOption, noDemoOption,
                        archiveSilentOption, checkPortsOption });
    // Handles --help and unknown options by ending the process here, before any server or password
    // exists.
    parser.process(app);
    // Installed before the servers are made, so that a signal already goes through the event loop
    // once there is something to clean up.
    quitOnSignals(app);

    QTextStream err(stderr);
    StandIn::AdminState state;
    state.user = parser.value(userOption);
    state.password = newPassword();
    state.archiveSilentFile = parser.value(archiveSilentOption);
    quint16 port = 0;
    quint16 restPort = 0;
    quint16 servicesPort = 0;
    // The three values are read left to right and the first bad one stops the chain. The message
    // does not say which option it was.
    if (!readPort(parser.value(portOption), &port) || !readPort(parser.value(restPortOption), &restPort)
        || !readPort(parser.value(servicesPortOption), &servicesPort)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return 2;
    }
    StandIn::ServiceDetailsRoutes details;
    // A failure has already been reported by readServer, so only the exit code is left to give.
    if (!readServer(parser, { dbHostOption, dbPortOption, dbUserOption, dbPasswordEnv }, &state.database, err)
        || !readServer(parser, { amqpHostOption, amqpPortOption, amqpUserOption, amqpPasswordEnv }, &details.amqp,
                       err))
        return 2;
    // The REST side's service details name the same database server as the RPC side's state. With
    // a site, databaseFor is set further down to pick an account for each user.
    details.database = state.database;
    // The services' broker account: the site's own announcements go out under it.
    Util::Credentials amqpService(details.amqp.username, details.amqp.password);
    // The password variable for the services is looked at only when a service user is named; given
    // alone it has no effect, and the clients' account stays in use.
    if (parser.isSet(amqpServiceUserOption)) {
        amqpService.userName = parser.value(amqpServiceUserOption);
        // Without a password variable the password becomes empty. The clients' password, set as
        // the starting value above, is never paired with the other user's name.
        amqpService.password = parser.isSet(amqpServicePasswordEnv)
            ? qEnvironmentVariable(parser.value(amqpServicePasswordEnv).toLocal8Bit().constData())
            : QString();
    }
    // Only a notice, the run goes on. It appears when no service user was given and also when the
    // one given has the clients' name.
    if (details.amqp.isValid() && amqpService.userName == details.amqp.username)
        err << "kelm-standin: the site's services and its clients share the broker account \""
            << amqpService.userName
            << "\": a client can announce what only the services should (--amqp-service-user names another)\n";

    // One set of accounts for the whole run: the admin sign-in, the REST routes, and the metadata
    // and search services all use it. The lambdas below hold references to it, so it has to stay
    // alive as long as requests are answered.
    StandIn::SiteAccess access;
    access.addUser(state.user, state.password);
    const QString secondUser = parser.value(secondUserOption);
    const QString secondPassword = newPassword();
    // An empty name means no second user, and a name equal to the first is not added twice: with
    // --user viewer and the default second user there is one account, with the first password. The
    // same test guards the ingest accounts and the printed line.
    if (!secondUser.isEmpty() && secondUser != state.user)
        access.addUser(secondUser, secondPassword);
    // Set before the RPC service is constructed from state further down, like the other members of
    // state.
    state.checkLogin = [&access](const QString &user, const QString &password) {
        return access.check(user, password);
    };
    details.signedIn = [&access](const TestSupport::HttpStandInRequest &request) {
        return !access.caller(request).isEmpty();
    };

    // The site: metadata, search and files services over the run's database,
    // with the demo project seeded on first start.
    quint16 metadataPort = 0;
    quint16 searchPort = 0;
    quint16 filesPort = 0;
    // Checked even when no site is wanted, so a malformed port ends the run whether or not --data
    // is given.
    if (!readPort(parser.value(metadataPortOption), &metadataPort) || !readPort(parser.value(searchPortOption), &searchPort)
        || !readPort(parser.value(filesPortOption), &filesPort)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return 2;
    }
    if (parser.isSet(checkPortsOption)) {
        // Asked before the site's database and broker are started, which take a
        // while: a taken port ends the run at once, with the same line as a
        // failed listen. Port 0 is always free.
        struct Needed
        {
            quint16 port;
            // A pointer and not a reference, so that Needed stays assignable as an element of a
            // QList.
            const QCommandLineOption *option;
        };
        // Only ports whose loss ends the run are listed. The ingest and service-list ports are
        // left out because the run goes on without them.
        QList<Needed> needed{ { port, &portOption }, { restPort, &restPortOption } };
        if (parser.isSet(dataOption))
            needed += { { metadataPort, &metadataPortOption },
                        { searchPort, &searchPortOption },
                        { filesPort, &filesPortOption } };
        for (const Needed &wanted : needed) {
            // One probe per round: its destructor closes the socket, so the port is free again for
            // the real run that follows.
            QTcpServer probe;
            // Port 0 is skipped, as the system then picks a free one. The first taken port ends
            // the check, so a second taken port shows up only on the next try.
            if (wanted.port != 0 && !probe.listen(QHostAddress::LocalHost, wanted.port)) {
                cannotListen(err, wanted.port, *wanted.option, probe.errorString());
                return 1;
            }
        }
        return 0;
    }
    // Declared outside the block below so that they live until main returns. Locals go in reverse
    // order: the HTTP servers first, then the services behind them, and the database last, which
    // the services were given by reference. Keep that in mind when adding or moving one.
    std::unique_ptr<StandIn::SiteDatabase> site;
    std::unique_ptr<StandIn::DatabaseAccounts> accounts;
    std::unique_ptr<StandIn::SiteMessages> messages;
    std::unique_ptr<StandIn::MetadataService> metadata;
    std::unique_ptr<StandIn::SearchService> search;
    std::unique_ptr<TestSupport::HttpStandIn> metadataServer;
    std::unique_ptr<TestSupport::HttpStandIn> searchServer;
    std::unique_ptr<TestSupport::HttpStandIn> filesServer;
    // Both a data folder and a valid database server are needed. The code below uses this flag as
    // the sign that metadata, search and files servers exist.
    const bool siteWanted = parser.isSet(dataOption) && state.database.isValid();
    if (parser.isSet(dataOption) && !siteWanted)
        err << "kelm-standin: --data needs a database (--db-host): only the admin server is started\n";
    if (siteWanted) {
        // Made absolute here, so the path handed to the services does not depend on the working
        // directory later.
        const QString media = QDir(parser.value(dataOption)).absoluteFilePath(QStringLiteral("media"));
        if (!QDir().mkpath(media)) {
            err << "kelm-standin: cannot make the media folder " << media << '\n';
            return 1;
        }
        // The site's own records under a user of its own, when it has one: the
        // clients' user, which every signed-in client is given, cannot reach them.
        StandIn::SiteDatabase::Server own{ state.database.address.toString(), int(state.database.port),
                                           state.database.username, state.database.password };
        // As with the broker account, a named user without a password variable gets an empty
        // password and not the clients' one.
        if (parser.isSet(siteDbUserOption)) {
            own.user = parser.value(siteDbUserOption);
            own.password = parser.isSet(siteDbPasswordEnv)
                               ? qEnvironmentVariable(parser.value(siteDbPasswordEnv).toLocal8Bit().constData())
                               : QString();
        }
        site = std::make_unique<StandIn::SiteDatabase>(own);
        QString error;
        // Comes before all other use of the site and ends the run when it fails. The schema steps
        // after it only warn, and the site starts all the same.
        if (!site->prepare(&error)) {
            err << "kelm-standin: the site's database cannot be prepared: " << error << '\n';
            return 1;
        }
        if (!site->ensureLocalSite(QStringLiteral("Local site")))
            err << "kelm-standin: the site could not be named in the client's schemas (see the warnings): clients "
                   "cannot tell it from a site made before it at this address\n";
        // What clients changed by SQL while the site was down comes first: the
        // rows written next are the records'.
        bool followed = false;
        // Has to stay before mirrorAll: the other way round, the records would be written over
        // what clients changed by SQL before those changes were taken in. Success is read from the
        // out parameter; the return value is not used.
        site->followAssetSchema(&followed);
        if (!followed)
            err << "kelm-standin: the asset schema could not be followed (see the warnings)\n";
        // A site kept from an earlier run may lack rows the client now reads by SQL.
        if (!site->mirrorAll())
            err << "kelm-standin: some records could not be written to the asset schema (see the warnings)\n";
        // Without a broker, messages stays null and the metadata service is constructed with that
        // null pointer.
        if (details.amqp.isValid()) {
            messages = std::make_unique<StandIn::SiteMessages>();
            messages->start(details.amqp.address.toString(), details.amqp.port, amqpService.userName,
                            amqpService.password);
        }
        metadata = std::make_unique<StandIn::MetadataService>(*site, access, messages.get(), media);
        if (!parser.isSet(noDemoOption)) {
            // Needed only while seeding, so it ends with this block; it works through the metadata
            // service and the database, which must both exist by now.
            StandIn::DemoProject demo(*metadata, *site, media);
            // Asked only to decide on the notice, since seed() itself returns true for a site that
            // has its demo project. The flush shows the notice before the slow work of making
            // clips begins.
            if (!demo.isSeeded())
                QTextStream(stdout) << "kelm-standin: preparing the demo project (first start only)...\n"
                                    << Qt::flush;
            if (!demo.seed(state.user, secondUser, &error)) {
                err << "kelm-standin: the demo project could not be made: " << error << '\n';
                return 1;
            }
        }
        // The client restores the chosen media space by its name through SQL, and
        // the site's users start on the one space there is.
        bool offered = site->mirrorMediaSpace(StandIn::SearchService::mediaSpaceUuid(),
                                              StandIn::SearchService::mediaSpaceName(), mediaSpaceDescription());
        for (const QString &user : { state.user, secondUser }) {
            // offerMediaSpace stands on the left of && so that it is called for each user. With
            // offered first, one failure would skip the call for the users after it.
            if (!user.isEmpty())
                offered = site->offerMediaSpace(user, StandIn::SearchService::mediaSpaceName()) && offered;
        }
        if (!offered)
            err << "kelm-standin: the media space could not be written to the client's schemas (see the warnings); "
                   "the window starts without one\n";
        // Each user reaches the database through an account of its own, which
        // the database lets change only what the user's rights allow.
        StandIn::MetadataService *rights = metadata.get();
        // The function works out a user's grant when it is called, not when it is installed, so a
        // later refresh sees the rights as they are then. It reaches the metadata service through
        // a plain pointer and does not own it.
        accounts = std::make_unique<StandIn::DatabaseAccounts>(*site, state.database, [rights](const QString &user) {
            using Right = StandIn::MetadataService::Right;
            StandIn::DatabaseAccounts::Grant grant;
            const QVariantMap record = rights->userRecord(user);
            // -1 marks a user without a record. Reading the missing field directly would give 0,
            // which could not be told from an id that was stored.
            grant.userId = record.isEmpty() ? -1 : record.value(QStringLiteral("user_id")).toInt();
            grant.metadataWrites = rights->holds(user, Right::MetadataWrites);
            grant.allMetadataWrites = rights->holds(user, Right::AllMetadataWrites);
            grant.projectWrites = rights->holds(user, Right::ProjectWrites);
            grant.deletion = rights->holds(user, Right::Deletion);
            grant.administrator = rights->holds(user, Right::Administration);
            return grant;
        });
        if (!accounts->prepare(&error)) {
            err << "kelm-standin: the users' database accounts cannot be made: " << error << '\n';
            return 1;
        }
        StandIn::DatabaseAccounts *userAccounts = accounts.get();
        // Ties changes of the site's users to the database accounts. Without it, a right given or
        // taken away during the run would not reach them through this path.
        site->setUsersChanged([userAccounts] { userAccounts->refresh(); });
        // Asks for each account once at start, so that one that cannot be made ends the run here
        // and not at that user's first sign-in.
        for (const QString &user : { state.user, secondUser }) {
            if (!user.isEmpty() && !userAccounts->account(user).isValid()) {
                err << "kelm-standin: the database account of " << user << " cannot be made (see the warnings)\n";
                return 1;
            }
        }
        // The RPC side knows the user by name, while the REST side below has to find the caller
        // from the request first. Both end in the same account() call, so a user gets the same
        // database account either way.
        state.databaseFor = [userAccounts](const QString &user) { return userAccounts->account(user); };
        details.databaseFor = [userAccounts, &access](const TestSupport::HttpStandInRequest &request) {
            return userAccounts->account(access.caller(request));
        };
        search = std::make_unique<StandIn::SearchService>(*site, access);
        metadataServer = std::make_unique<TestSupport::HttpStandIn>(TestSupport::HttpStandIn::Tls);
        searchServer = std::make_unique<TestSupport::HttpStandIn>(TestSupport::HttpStandIn::Tls);
        filesServer = std::make_unique<TestSupport::HttpStandIn>(TestSupport::HttpStandIn::Plain);
        for (TestSupport::HttpStandIn *server : { metadataServer.get(), searchServer.get(), filesServer.get() }) {
            server->setKeepRequests(false);
            // 16 shifted left by 20 is 16 777 216 bytes, that is 16 MiB.
            server->setMaxBodySize(qint64(16) << 20);
        }
        metadata->addTo(*metadataServer);
        search->addTo(*searchServer);
        // The ProxyFiles object is a temporary that ends with this statement, so the routes it
        // adds must not depend on it afterwards.
        StandIn::ProxyFiles(media).addTo(*filesServer);
        const struct
        {
            TestSupport::HttpStandIn *server;
            quint16 port;
            const QCommandLineOption &option;
        } listeners[] = { { metadataServer.get(), metadataPort, metadataPortOption },
                          { searchServer.get(), searchPort, searchPortOption },
                          { filesServer.get(), filesPort, filesPortOption } };
        // Started only after the routes were added above, so no request can arrive before its
        // route exists. All three are required: the first that cannot listen ends the run.
        for (const auto &listener : listeners) {
            if (!listener.server->start(listener.port)) {
                cannotListen(err, listener.port, listener.option, QStringLiteral("the address is in use, or not allowed"));
                return 1;
            }
        }
    }

    // One ingest server recording one source, listed by the admin service so
    // that the client connects to it; with the site, its capture has a clip.
    quint16 ingestPort = 0;
    quint16 ingestRestPort = 0;
    if (!readPort(parser.value(ingestPortOption), &ingestPort)
        || !readPort(parser.value(ingestRestPortOption), &ingestRestPort)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return 2;
    }
    // Held by pointer so that it can be dropped when it fails to start; from then on a null ingest
    // means "no ingest server" to the code below.
    auto ingest = std::make_unique<StandIn::SiteIngest>(state.user, state.password);
    if (!secondUser.isEmpty() && secondUser != state.user)
        ingest->addUser(secondUser, secondPassword);
    quint16 failedPort = 0;
    if (!ingest->start(ingestPort, ingestRestPort, &failedPort)) {
        // The server opens two ports and gives back the one that failed; comparing it with the RPC
        // port picks the option to name. If 12110 is the taken one, the line says --ingest-port.
        cannotListen(err, failedPort, failedPort == ingestPort ? ingestPortOption : ingestRestPortOption,
                     QStringLiteral("the address is in use, or not allowed; the client sees no ingest server"));
        ingest.reset();
    } else {
        // Added before the RPC service is constructed from state, so the list it starts with
        // already has this server.
        state.ingestServers.append(ingest->listed());
        if (siteWanted) {
            QString why;
            // Needs the metadata service and the database, hence only with a site. When it fails,
            // the server stays listed and running.
            if (!ingest->recordCapture(*metadata, *site, &why))
                err << "kelm-standin: " << why << '\n';
        }
    }

    // Constructed only now because state has to be complete: the login check, the accounts per
    // user and the ingest list were all filled in above.
    StandIn::AdminRpcService service(state);
    QString error;
    if (!service.listen(QHostAddress::LocalHost, port, &error)) {
        cannotListen(err, port, portOption, error);
        return 1;
    }
    // The REST side: the signed-in user's record, over HTTPS with a certificate
    // authority made for this run.
    TestSupport::HttpStandIn rest(TestSupport::HttpStandIn::Tls);
    rest.setKeepRequests(false);
    // The signed-in caller's own record.
    rest.addRoute("GET", "/users", [&access, &site, &state](const TestSupport::HttpStandInRequest &request) {
        // An empty name means the request does not come from a signed-in user. The other routes
        // added here to the REST side make the same test first.
        const QString caller = access.caller(request);
        if (caller.isEmpty())
            return StandIn::SiteAccess::refused();
        // Looks the caller up in the stored users. Without a site, or when no record has that
        // name, the code falls through to the small record built below.
        if (site) {
            for (const QVariantMap &record : site->all(QStringLiteral("users"))) {
                if (record.value(QStringLiteral("username")).toString() == caller)
                    return TestSupport::HttpStandIn::json(record);
            }
        }
        Kelm::UserData user;
        // Fixed ids for the built record: 1 for the demo user and 2 for anyone else, which can
        // only be the second user.
        user.setUserID(caller == state.user ? 1 : 2);
        user.setUsername(caller);
        return TestSupport::HttpStandIn::json(user.toJSON());
    });
    details.addTo(rest);
    // No client package is offered for download: the client runs as it is. Like
    // every list of the site, only to a caller who signed in.
    rest.addRoute("GET", "/clients", [&access](const TestSupport::HttpStandInRequest &request) {
        if (access.caller(request).isEmpty())
            return StandIn::SiteAccess::refused();
        return TestSupport::HttpStandIn::json(QVariantList());
    });
    // One demo media space, so that the media-space panel has a row to show.
    rest.addRoute("GET", "/mediaspaces", [&access](const TestSupport::HttpStandInRequest &request) {
        if (access.caller(request).isEmpty())
            return StandIn::SiteAccess::refused();
        // In the form the client asks for: its admin client reads a data stream
        // when it may, and JSON otherwise.
        const auto answer = request.header("Accept").contains("application/x-qvariant")
                                ? &TestSupport::HttpStandIn::qvariant
                                : &TestSupport::HttpStandIn::json;
        // Called through a pointer, which carries no default arguments, so the status 200 has to
        // be written out; the direct calls elsewhere leave it off. The uuid and name come from the
        // same functions as the row written for SQL clients, so both ways lead to one space.
        return answer(QVariantList{QVariantMap{
            {QStringLiteral("mediaspace_id"), 1},
            {QStringLiteral("uuid"), StandIn::SearchService::mediaSpaceUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), StandIn::SearchService::mediaSpaceName()},
            {QStringLiteral("description"), mediaSpaceDescription()},
            {QStringLiteral("mount_type"), QStringLiteral("smb")},
            {QStringLiteral("browse"), true},
            {QStringLiteral("credentials"), QVariantMap{{QStringLiteral("smb_share"), QStringLiteral("demo")}}}}},
                      200);
    });
    rest.addRoute("GET", "/mountpoints/servers", [&access](const TestSupport::HttpStandInRequest &request) {
        if (access.caller(request).isEmpty())
            return StandIn::SiteAccess::refused();
        // An empty list, in whichever of the two forms the client accepts.
        return request.header("Accept").contains("application/x-qvariant")
                   ? TestSupport::HttpStandIn::qvariant(QVariantList())
                   : TestSupport::HttpStandIn::json(QVariantList());
    });
    // Comes after the last addRoute, and failure ends the run, since the client gets its own user
    // record and the service details from here.
    if (!rest.start(restPort)) {
        cannotListen(err, restPort, restPortOption, QStringLiteral("the address is in use, or not allowed"));
        return 1;
    }
    // The family server's list of the services it runs: none beyond the ones
    // whose details the REST side gives.
    TestSupport::HttpStandIn services(TestSupport::HttpStandIn::Plain);
    // A fixed answer instead of a function: it is the same for every caller and, unlike the routes
    // of the REST side, asks for no sign-in.
    services.addRoute("GET", "/services",
                      { TestSupport::HttpStandIn::json(QVariantMap{ { QStringLiteral("data"), QVariantList() } }) });
    if (!services.start(servicesPort))
        err << "kelm-standin: the service list cannot listen on 127.0.0.1:" << servicesPort
            << "; a client signed in with a typed address finds no extra services\n";
    // Built from the ports the servers report, not from the options: with --rest-port 0 the option
    // says 0, while rest.port() is the port really opened.
    QList<QPair<QString, quint16>> servicePorts{ { QStringLiteral("admin"), rest.port() } };
    // Port 0 here means the list is not listening, as after the warning above, and the client
    // config then names no port for it.
    if (services.port() != 0)
        servicePorts.append({ QStringLiteral("daemon"), services.port() });
    if (ingest)
        servicePorts.append({ QStringLiteral("ingest"), ingest->restPort() });
    // The three pointers are set whenever siteWanted is true, because each failure on the way
    // ended the run.
    if (siteWanted)
        servicePorts.append({ { QStringLiteral("metadata"), metadataServer->port() },
                              { QStringLiteral("search"), searchServer->port() },
                              { QStringLiteral("files_http"), filesServer->port() } });
    // A broker moved off the AMQP port the clients dial by default.
    if (details.amqp.isValid() && details.amqp.port != 5672)
        servicePorts.append({ QStringLiteral("amqp"), details.amqp.port });
    // Written only once the servers listen, so that the file holds real port numbers. The broker
    // account goes in by name only, never with its password, and is left empty without a broker.
    if (parser.isSet(clientConfigOption)
        && !writeClientConfig(parser.value(clientConfigOption), service.port(), ingest ? ingest->rpcPort() : 0,
                              servicePorts, details.amqp.isValid() ? amqpService.userName : QString())) {
        err << "kelm-standin: cannot write " << parser.value(clientConfigOption) << '\n';
        return 1;
    }
    // The password is new for each run, so these lines are where the user learns it. They come
    // after the servers have started, so the addresses in them already answer.
    QTextStream out(stdout);
    out << "kelm-standin: admin server on 127.0.0.1:" << service.port() << ", its REST side on 127.0.0.1:"
        << rest.port() << '\n'
        << (ingest ? QStringLiteral("kelm-standin: an ingest server on 127.0.0.1:%1 (capture list on https://127.0.0.1:%2), "
                                    "recording capture %3\n")
                         .arg(ingest->rpcPort())
                         .arg(ingest->restPort())
                         .arg(StandIn::SiteIngest::captureId)
                   : QString())
        << "kelm-standin: sign in as \"" << state.user << "\" with the password \"" << state.password << "\"\n";
    if (siteWanted) {
        out << "kelm-standin: metadata on https://127.0.0.1:" << metadataServer->port() << ", search on https://127.0.0.1:"
            << searchServer->port() << ", files on http://127.0.0.1:" << filesServer->port() << '\n';
        if (!secondUser.isEmpty() && secondUser != state.user)
            out << "kelm-standin: a second user with fewer rights: \"" << secondUser << "\" with the password \""
                << secondPassword << "\"\n";
    }
    // Needed because exec() blocks: text left in the stream's buffer would appear only when the
    // program ends.
    out.flush();
    // Returns after quit(), which the signal notifier calls. Leaving main this way, and not
    // through exit(), runs the destructors of the servers and services above.
    return app.exec();
}
