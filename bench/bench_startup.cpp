// Start-up of the logging client against the admin stand-in: the time from the
// start of the process to the main window shown, and the resident memory then.
// A whole program (one start-up is one process); run it by hand:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_startup
// With --quit it measures the end of the run instead: for each way a server
// fails (the database refusing, dropping connections, never greeting; the
// metadata service refusing or never answering) one child run starts work on the
// thread pool that waits for that server with the product's retries, closes its
// window, and the time from the close to the child's end is reported.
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
#include "clients/json/kelmapi.h"
#include "database/connection.h"
#include "database/sqlmediaspace.h"
#include "support/unansweringport.h"

#include <QApplication>
#include <QProcess>
#include <QtConcurrent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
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

qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char *const quitCases[] = { "database-refusing", "database-dropping", "database-silent", "metadata-refusing",
                                  "metadata-silent" };

// Work on the thread pool that waits for the failing server, with the retries on,
// started once the window shows. The ports stay for the run.
void startFailingWork(const QByteArray &failure)
{
    static TestSupport::UnansweringPort dropping(TestSupport::UnansweringPort::DropConnects);
    static TestSupport::UnansweringPort silent(TestSupport::UnansweringPort::AcceptSilently);
    static TestSupport::HttpStandIn neverAnswers;
    const quint16 closed = TestSupport::HttpStandIn::closedPort();
    if (failure.startsWith("database")) {
        const quint16 port = failure == "database-refusing" ? closed
                             : failure == "database-dropping" ? dropping.port()
                                                              : silent.port();
        for (int i = 0; i < 4; ++i) {
            QtConcurrent::run([port] {
                Database::Connection *connection = Database::Connection::get();
                connection->close();
                connection->setPort(port);
                Kelm::MediaSpace::namedSpace(QStringLiteral("Not reachable"));
            });
        }
        return;
    }
    quint16 port = closed;
    if (failure == "metadata-silent") {
        neverAnswers.setNeverAnswer(true);
        neverAnswers.start();
        port = neverAnswers.port();
    }
    KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    KelmAPI::instance()->setRetry(true);
    for (int i = 0; i < 4; ++i)
        QtConcurrent::run([i] { KelmAPI::client()->getProjectContents(1, i); });
}

// Runs one child per failure and reports the time from its window's close to its end.
int quitFigures(const QString &program)
{
    for (const char *failure : quitCases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(program, { QStringLiteral("--quit-child"), QString::fromLatin1(failure) });
        if (!child.waitForStarted(10000)) {
            std::fprintf(stderr, "bench_startup: the child did not start\n");
            return 1;
        }
        qint64 closedAt = -1;
        QByteArray out;
        while (closedAt < 0 && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
            const int at = out.indexOf("closing at ");
            const int end = at >= 0 ? out.indexOf('\n', at) : -1;
            if (end > at)
                closedAt = out.mid(at + 11, end - at - 11).toLongLong();
        }
        child.waitForFinished(300000);
        const qint64 endedAt = monotonicMs();
        const bool forced = child.readAllStandardError().contains("it ends now");
        if (closedAt < 0) {
            std::printf("%-20s the window did not close\n", failure);
            continue;
        }
        std::printf("%-20s window closed to process end: %5lld ms%s\n", failure,
                    static_cast<long long>(endedAt - closedAt), forced ? " (ended by the exit bound)" : "");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--quit") == 0)
        return quitFigures(QString::fromLocal8Bit(argv[0]));
    const QByteArray quitFailure = argc > 2 && qstrcmp(argv[1], "--quit-child") == 0 ? QByteArray(argv[2]) : QByteArray();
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
                if (shownAfter >= 0 && QThread::currentThread()->loopLevel() > 0) {
                    if (!quitFailure.isEmpty()) {
                        startFailingWork(quitFailure);
                        // The work reaches its first wait.
                        QThread::msleep(300);
                        std::printf("closing at %lld\n", static_cast<long long>(monotonicMs()));
                        std::fflush(stdout);
                    }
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
    if (!quitFailure.isEmpty())
        return status;
    if (status != 0 || shownAfter < 0) {
        std::fprintf(stderr, "bench_startup: the main window did not show (status %d)\n", status);
        return 1;
    }
    std::printf("process start to main window shown: %.0f ms (%s), of which the stand-in's set-up: %.0f ms\n"
                "resident memory then: %s\n",
                shownAfter, withDatabase ? "with a database" : "databases unreachable", setupTook, memory.constData());
    return 0;
}
