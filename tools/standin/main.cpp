// kelm-standin: a local stand-in of the family's admin server, so the logging
// client can be started on a machine without the family's servers.

#include "data/userdata.h"
#include "standin/adminrpcservice.h"
#include "standin/servicedetailsroutes.h"
#include "support/httpstandin.h"
#include "util/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QTextStream>

#include <cstdio>

namespace {

// A fresh password for each run: the stand-in has no built-in secret.
QString newPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < 12; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return password;
}

bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// The options that name a server the client is pointed at.
struct ServerOptions
{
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
    quint16 port = 0;
    if (!readPort(parser.value(options.port), &port)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return false;
    }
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
    if (parser.isSet(options.passwordEnv))
        server->password = qEnvironmentVariable(parser.value(options.passwordEnv).toLocal8Bit().constData());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelm-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in of the family's admin server."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("RPC port of the admin server"),
                                        QStringLiteral("port"), QStringLiteral("12100"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("name of the demo user"),
                                        QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption dbHostOption(QStringLiteral("db-host"), QStringLiteral("address of the MariaDB server"),
                                          QStringLiteral("address"));
    const QCommandLineOption dbPortOption(QStringLiteral("db-port"), QStringLiteral("port of the MariaDB server"),
                                          QStringLiteral("port"), QStringLiteral("3306"));
    const QCommandLineOption dbUserOption(QStringLiteral("db-user"), QStringLiteral("MariaDB user of the client"),
                                          QStringLiteral("name"));
    const QCommandLineOption dbPasswordEnv(
        QStringLiteral("db-password-env"),
        QStringLiteral("environment variable that holds the MariaDB user's password (never on the command line)"),
        QStringLiteral("name"));
    const QCommandLineOption amqpHostOption(QStringLiteral("amqp-host"),
                                            QStringLiteral("address of the RabbitMQ node of the system messages"),
                                            QStringLiteral("address"));
    const QCommandLineOption amqpPortOption(QStringLiteral("amqp-port"), QStringLiteral("AMQP port of the node"),
                                            QStringLiteral("port"), QStringLiteral("5672"));
    const QCommandLineOption amqpUserOption(QStringLiteral("amqp-user"), QStringLiteral("AMQP user of the client"),
                                            QStringLiteral("name"));
    const QCommandLineOption amqpPasswordEnv(
        QStringLiteral("amqp-password-env"),
        QStringLiteral("environment variable that holds the AMQP user's password (never on the command line)"),
        QStringLiteral("name"));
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
        QStringLiteral("settings file of a client run against this stand-in: its version, the RPC port and the "
                       "certificate authority of the REST side are written there"),
        QStringLiteral("file"));
    parser.addOptions({ portOption, restPortOption, userOption, dbHostOption, dbPortOption, dbUserOption,
                        dbPasswordEnv, amqpHostOption, amqpPortOption, amqpUserOption, amqpPasswordEnv,
                        servicesPortOption, clientConfigOption });
    parser.process(app);

    QTextStream err(stderr);
    StandIn::AdminState state;
    state.user = parser.value(userOption);
    state.password = newPassword();
    quint16 port = 0;
    quint16 restPort = 0;
    quint16 servicesPort = 0;
    if (!readPort(parser.value(portOption), &port) || !readPort(parser.value(restPortOption), &restPort)
        || !readPort(parser.value(servicesPortOption), &servicesPort)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return 2;
    }
    StandIn::ServiceDetailsRoutes details;
    if (!readServer(parser, { dbHostOption, dbPortOption, dbUserOption, dbPasswordEnv }, &state.database, err)
        || !readServer(parser, { amqpHostOption, amqpPortOption, amqpUserOption, amqpPasswordEnv }, &details.amqp,
                       err))
        return 2;
    details.database = state.database;

    StandIn::AdminRpcService service(state);
    QString error;
    if (!service.listen(QHostAddress::LocalHost, port, &error)) {
        err << "kelm-standin: " << error << '\n';
        return 1;
    }
    // The REST side: the signed-in user's record, over HTTPS with a certificate
    // authority made for this run.
    TestSupport::HttpStandIn rest(TestSupport::HttpStandIn::Tls);
    Kelm::UserData user;
    user.setUserID(1);
    user.setUsername(state.user);
    rest.addRoute("GET", "/users", { TestSupport::HttpStandIn::json(user.toJSON()) });
    details.addTo(rest);
    // No client package is offered for download: the client runs as it is.
    rest.addRoute("GET", "/clients", { TestSupport::HttpStandIn::json(QVariantList()) });
    if (!rest.start(restPort)) {
        err << "kelm-standin: the REST side cannot listen on 127.0.0.1:" << restPort << '\n';
        return 1;
    }
    // The family server's list of the services it runs: none beyond the ones
    // whose details the REST side gives.
    TestSupport::HttpStandIn services(TestSupport::HttpStandIn::Plain);
    services.addRoute("GET", "/services",
                      { TestSupport::HttpStandIn::json(QVariantMap{ { QStringLiteral("data"), QVariantList() } }) });
    if (!services.start(servicesPort))
        err << "kelm-standin: the service list cannot listen on 127.0.0.1:" << servicesPort
            << "; a client signed in with a typed address finds no extra services\n";
    if (parser.isSet(clientConfigOption)) {
        QSettings settings(parser.value(clientConfigOption), QSettings::IniFormat);
        settings.setValue(QStringLiteral("version"), Version::current().toString());
        settings.setValue(QStringLiteral("admin-qrpc-port"), service.port());
        settings.setValue(QStringLiteral("http/tls-ca-file"), TestSupport::HttpStandIn::certificateFile());
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            err << "kelm-standin: cannot write " << parser.value(clientConfigOption) << '\n';
            return 1;
        }
    }
    QTextStream out(stdout);
    out << "kelm-standin: admin server on 127.0.0.1:" << service.port() << ", its REST side on 127.0.0.1:"
        << rest.port() << '\n'
        << "kelm-standin: sign in as \"" << state.user << "\" with the password \"" << state.password << "\"\n";
    out.flush();
    return app.exec();
}
