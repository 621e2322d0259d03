// Start-up of the logging client against the admin stand-in: the time from the
// start of the process to the main window shown, and the resident memory then.
// A whole program (one start-up is one process); run it by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup

#include "logger/logger.h"
#include "logger/startup.h"
#include "session/logindialog.h"
#include "data/userdata.h"
#include "standin/servicethread.h"
#include "support/httpstandin.h"
#include "util/application.h"
#include "util/version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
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
                    window->close();
                }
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
    std::printf("process start to main window shown: %.0f ms\nresident memory then: %s\n", shownAfter,
                memory.constData());
    return 0;
}
