// Start-up of the logging client against the admin stand-in: the time from the
// start of the process to the main window shown, and the resident memory then.
// A whole program (one start-up is one process); run it by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup
// With the environment of a MariaDB server with the client's schemas (the
// KELM_DB_* lines that tests/support/mariadb-fixture.sh writes), the stand-in
// points the client at it, as scripts/run.sh does; without it the databases
// are unreachable and their retries do not wait.

#include "logger/logger.h"
#include "logger/startup.h"
#include "session/logindialog.h"
#include "data/userdata.h"
#include "standin/servicethread.h"
#include "support/httpstandin.h"
#include "util/application.h"
#include "util/retrydelay.h"
#include "util/version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Milliseconds since this process started, from the kernel's own records.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray statText = stat.readAll();
    const int close = statText.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Field 22 (starttime) is the 20th after the command's closing parenthesis.
    const QList<QByteArray> fields = statText.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double started = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - started) * 1000.0;
}

QByteArray residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "unknown";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed();
    }
    return "unknown";
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral(".local/share")).toLocal8Bit());

    static char admin[] = "-admin";
    static char address[] = "127.0.0.1";
    char *arguments[] = { argc > 0 ? argv[0] : admin, admin, address, nullptr };
    int count = 3;
    Util::Application app(QStringLiteral("Logger"), count, arguments, true);

    StandIn::AdminState state;
    state.user = QStringLiteral("demo");
    state.password = QStringLiteral("bench-password");
    // The stand-in's own set-up (its TLS certificate is made with the openssl
    // command) runs in this process too; it is reported apart.
    const double setupStarted = msSinceProcessStart();
    const bool withDatabase = qEnvironmentVariableIsSet("KELM_DB_HOST");
    if (withDatabase) {
        state.database.address = QHostAddress(qEnvironmentVariable("KELM_DB_HOST"));
        bool ok = false;
        const uint port = qEnvironmentVariable("KELM_DB_PORT").toUInt(&ok);
        if (state.database.address.isNull() || !ok || port == 0 || port > 65535) {
            std::fprintf(stderr, "bench_startup: KELM_DB_HOST and KELM_DB_PORT name no server\n");
            return 1;
        }
        state.database.port = quint16(port);
        state.database.username = qEnvironmentVariable("KELM_DB_USER");
        state.database.password = qEnvironmentVariable("KELM_DB_PASSWORD");
    } else {
        Util::setRetrySleeper([](quint64) {});
    }
    StandIn::ServiceThread standIn(state);
    if (!standIn.startListening())
        return 1;
    // The admin service's REST side on its fixed HTTPS port: the user's record.
    TestSupport::HttpStandIn rest(TestSupport::HttpStandIn::Tls);
    Kelm::UserData user;
    user.setUserID(1);
    user.setUsername(state.user);
    rest.addRoute("GET", "/users", { TestSupport::HttpStandIn::json(user.toJSON()) });
    if (!rest.start(12104))
        return 1;
    {
        QSettings settings(QDir(home.path()).filePath(QStringLiteral(".config/Quillmere/Logger.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("version"), Version::current().toString());
        settings.setValue(QStringLiteral("admin-qrpc-port"), standIn.port());
        settings.setValue(QStringLiteral("http/tls-ca-file"), TestSupport::HttpStandIn::certificateFile());
    }

    const double setupTook = msSinceProcessStart() - setupStarted;
    double shownAfter = -1;
    QByteArray memory;
    bool signedIn = false;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<Logger *>(widget)) {
                if (window->isVisible() && shownAfter < 0) {
                    shownAfter = msSinceProcessStart();
                    memory = residentMemory();
                }
                // The window is shown before the program's event loop runs; it
                // is closed from inside that loop, so that closing it ends the run.
                if (shownAfter >= 0 && QThread::currentThread()->loopLevel() > 0)
                    window->close();
                return;
            }
            auto *login = qobject_cast<LoginDialog *>(widget);
            if (!signedIn && login && login->isVisible() && login->button(QDialogButtonBox::Ok)->isEnabled()) {
                signedIn = true;
                login->setUsername(state.user);
                login->setPassword(state.password);
                login->accept();
                return;
            }
        }
    });
    driver.start();
    const int status = Startup::run(app);
    if (status != 0 || shownAfter < 0) {
        std::fprintf(stderr, "bench_startup: the main window did not show (status %d)\n", status);
        return 1;
    }
    std::printf("process start to main window shown: %.0f ms (%s), of which the stand-in's set-up: %.0f ms\n"
                "resident memory then: %s\n",
                shownAfter, withDatabase ? "with a database" : "databases unreachable", setupTook, memory.constData());
    return 0;
}
