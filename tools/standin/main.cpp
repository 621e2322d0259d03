// kelm-standin: a local stand-in of the family's admin server, so the logging
// client can be started on a machine without the family's servers.

#include "data/userdata.h"
#include "standin/adminrpcservice.h"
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
    const QCommandLineOption restPortOption(QStringLiteral("rest-port"),
                                            QStringLiteral("HTTPS port of the admin service's REST side"),
                                            QStringLiteral("port"), QStringLiteral("12104"));
    const QCommandLineOption clientConfigOption(
        QStringLiteral("client-config"),
        QStringLiteral("settings file of a client run against this stand-in: its version, the RPC port and the "
                       "certificate authority of the REST side are written there"),
        QStringLiteral("file"));
    parser.addOptions({ portOption, restPortOption, userOption, dbHostOption, dbPortOption, dbUserOption,
                        dbPasswordEnv, clientConfigOption });
    parser.process(app);

    QTextStream err(stderr);
    StandIn::AdminState state;
    state.user = parser.value(userOption);
    state.password = newPassword();
    quint16 port = 0;
    quint16 restPort = 0;
    quint16 dbPort = 0;
    if (!readPort(parser.value(portOption), &port) || !readPort(parser.value(restPortOption), &restPort)
        || !readPort(parser.value(dbPortOption), &dbPort)) {
        err << "kelm-standin: a port is a number from 0 to 65535\n";
        return 2;
    }
    if (parser.isSet(dbHostOption)) {
        state.database.address = QHostAddress(parser.value(dbHostOption));
        if (state.database.address.isNull()) {
            err << "kelm-standin: --db-host is no address: " << parser.value(dbHostOption) << '\n';
            return 2;
        }
        state.database.port = dbPort;
        state.database.username = parser.value(dbUserOption);
        if (parser.isSet(dbPasswordEnv))
            state.database.password = qEnvironmentVariable(parser.value(dbPasswordEnv).toLocal8Bit().constData());
    }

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
    if (!rest.start(restPort)) {
        err << "kelm-standin: the REST side cannot listen on 127.0.0.1:" << restPort << '\n';
        return 1;
    }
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
