#pragma once

// One run of scripts/run.sh as a new user meets it, in a home of its own: the
// site alone, or the site and the client on a display.

#include <QDeadlineTimer>
#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace RunScriptTest {

//! The ports a site listens on when not moved (the stand-in's services), and the
//! AMQP port its clients dial the broker on.
inline QList<quint16> usualSitePorts()
{
    return { 12100, 12104, 12124, 12154, 12304, 12010, 12110, 12114 };
}
constexpr quint16 brokerPort = 5672;

//! A TCP port of the system's choosing that is free on 127.0.0.1 now.
inline quint16 freeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QHostAddress::LocalHost), 0) ? probe.serverPort() : quint16(0);
}

//! The ones of \a ports another program listens on now.
inline QList<quint16> takenPorts(const QList<quint16> &ports)
{
    QList<quint16> taken;
    for (quint16 port : ports) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(QHostAddress::LocalHost), port))
            taken.append(port);
    }
    return taken;
}

//! The turn of one test program that runs the run command, among every such
//! program on the machine: of this user or another, from this clone or another.
//! Each run of the command starts a broker on the AMQP port when it is free (and
//! these tests their site on the usual ports), so two at once take each other's
//! ports; CTest's resource lock orders the tests of one CTest only. The turn is a
//! lock on a file in /tmp that any user may open, taken once per program and kept
//! until it ends, when the kernel lets go of it however the program ends.
class MachineTurn
{
public:
    //! Takes the turn, waiting up to \a ms for another run to end and saying so;
    //! false, with why in \a why, when it is not this program's by then.
    static bool take(int ms, QByteArray *why)
    {
        static MachineTurn turn;
        return turn.waitFor(ms, why);
    }

private:
    static constexpr const char *path = "/tmp/kelm-run-command-tests.lock";

    MachineTurn() : m_state(std::make_shared<std::atomic<int>>(Waiting))
    {
        m_fd = open();
        if (m_fd < 0) {
            m_error = QByteArray("cannot open ") + path + ": " + QByteArray(std::strerror(errno));
            m_state->store(Failed);
            return;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_state->store(Held);
            return;
        }
        // A blocked lock is granted the moment the other run lets go, before that
        // run's next program asks again: a waiter that polled would lose most turns.
        const int fd = m_fd;
        const std::shared_ptr<std::atomic<int>> state = m_state;
        std::thread([fd, state] {
            int result;
            do
                result = ::flock(fd, LOCK_EX);
            while (result != 0 && errno == EINTR);
            state->store(result == 0 ? Held : Failed);
        }).detach();
    }

    //! The lock file, made by whichever user came first; a read-only descriptor
    //! is all a lock needs, so one that another user made serves as it is.
    static int open()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Without O_CREAT first: a file of another user in the sticky /tmp may
            // be refused to O_CREAT (fs.protected_regular).
            int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                fd = ::open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::fchmod(fd, 0644); // whatever the umask: the other users read it
                else if (errno == EEXIST)
                    continue;
            }
            if (fd < 0)
                return -1;
            struct stat info;
            if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                ::close(fd);
                errno = EINVAL;
                return -1;
            }
            return fd;
        }
        return -1;
    }

    bool waitFor(int ms, QByteArray *why)
    {
        if (m_state->load() == Waiting) {
            qInfo("waiting for the site's usual ports (held by another run): up to %d s for %s", ms / 1000, path);
            QDeadlineTimer deadline(ms);
            while (m_state->load() == Waiting && !deadline.hasExpired())
                QTest::qWait(100);
            if (m_state->load() == Held)
                qInfo("the other run let go of the site's usual ports");
        }
        switch (m_state->load()) {
        case Held:
            return true;
        case Failed:
            *why = m_error.isEmpty() ? QByteArray("cannot lock ") + path : m_error;
            return false;
        default:
            *why = QByteArray("another run held the site's usual ports (") + path + ") for longer than "
                   + QByteArray::number(ms / 1000) + " s";
            return false;
        }
    }

    enum { Waiting, Held, Failed };
    // The waiting thread may outlive a wait that gave up: it keeps the state,
    // and the descriptor stays open for it.
    std::shared_ptr<std::atomic<int>> m_state;
    int m_fd = -1;
    QByteArray m_error;
};

//! How long a test waits for another run's turn: a whole run of the other's
//! site tests on a loaded machine, with room to spare.
constexpr int machineTurnMs = 900000;

//! One run of scripts/run.sh in a home of its own: with the site only (no
//! client window), or, given an X display, the site and the client on it.
class SiteRun
{
public:
    SiteRun(const QString &home, bool fresh, const QByteArray &display = QByteArray())
        : SiteRun(home, [&] {
              Options options;
              options.fresh = fresh;
              options.display = display;
              options.siteOnly = display.isEmpty();
              options.usualPorts = !display.isEmpty();
              return options;
          }())
    {
    }

    //! How the run is started.
    struct Options
    {
        //! run.sh --fresh-site.
        bool fresh = false;
        //! The X display of the client; none for the site alone.
        QByteArray display;
        //! The site alone (KELM_RUN_SITE_ONLY=yes), for clients that join it.
        bool siteOnly = true;
        //! A further client of a running site (run.sh --join).
        bool join = false;
        //! The site on its usual ports, as its clients find it; else on free ones.
        //! When another program holds one of them (a user's own site), the run
        //! takes free ones instead and says so.
        bool usualPorts = false;
        //! A broker the test started listens on machineBrokerPort already, as the
        //! machine's own would on 5672, and the run is to use it. Else the run
        //! starts a node of its own on a free port, so that a broker another
        //! program keeps on 5672 (a user's site, the machine's) is never in its way.
        bool machineBroker = false;
        quint16 machineBrokerPort = 5672;
        //! A new site without the demo project (no clips to make: a quick start).
        bool noDemo = false;
        //! More environment for the script.
        QProcessEnvironment environment;
    };

    SiteRun(const QString &home, const Options &options)
        : m_withClient(!options.siteOnly || options.join), m_join(options.join)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELM_RUN_SKIP_BUILD"), QStringLiteral("yes"));
        env.insert(QStringLiteral("KELM_BUILD_DIR"), QStringLiteral(KELM_BINARY_DIR));
        env.insert(QStringLiteral("KELM_SITE_DIR"), home + QStringLiteral("/site"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        if (!options.display.isEmpty()) {
            // The client finds the services on their usual ports, as at a real
            // site: the test holds them (the machine's turn, below).
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(options.display));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("HOME"), home);
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        if (options.siteOnly && !options.join)
            env.insert(QStringLiteral("KELM_RUN_SITE_ONLY"), QStringLiteral("yes"));
        bool freePorts = !options.usualPorts;
        if (options.usualPorts && !options.join) {
            const QList<quint16> taken = takenPorts(usualSitePorts());
            if (!taken.isEmpty()) {
                QStringList names;
                for (quint16 port : taken)
                    names.append(QString::number(port));
                qInfo("another program holds port(s) %s (a local site of the run command?): this run moves its "
                      "site to free ports",
                      qPrintable(names.join(QStringLiteral(", "))));
                freePorts = true;
            }
        }
        if (freePorts && !options.join) {
            // Free ports of the system's choosing: another program may hold the usual ones.
            env.insert(QStringLiteral("KELM_STANDIN_PORT"), QStringLiteral("0"));
            env.insert(QStringLiteral("KELM_STANDIN_EXTRA_ARGS"),
                       QStringLiteral("--rest-port 0 --services-port 0 --metadata-port 0 --search-port 0 --files-port 0 "
                                      "--ingest-port 0 --ingest-rest-port 0"));
        }
        for (const QString &key : options.environment.keys())
            env.insert(key, options.environment.value(key));
        if (options.noDemo)
            env.insert(QStringLiteral("KELM_STANDIN_EXTRA_ARGS"),
                       env.value(QStringLiteral("KELM_STANDIN_EXTRA_ARGS")) + QStringLiteral(" --no-demo"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QDir().mkpath(home + QStringLiteral("/tmp"));
        m_runtime = home + QStringLiteral("/runtime");
        m_site = home + QStringLiteral("/site");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Every run may start a broker on the AMQP port; a further client
        // joins the site that this program started already.
        QByteArray why;
        if (!options.join && !MachineTurn::take(machineTurnMs, &why)) {
            m_output += why + "; the run was not started";
            return;
        }
        if (!options.join) {
            const quint16 broker = options.machineBroker ? options.machineBrokerPort : freeTcpPort();
            if (broker == 0) {
                m_output += "no free port for the run's broker; the run was not started";
                return;
            }
            env.insert(QStringLiteral("KELM_RUN_BROKER_PORT"), QString::number(broker));
            m_process.setProcessEnvironment(env);
        }
        QStringList arguments{ QStringLiteral(KELM_SOURCE_DIR "/scripts/run.sh") };
        if (options.fresh)
            arguments.append(QStringLiteral("--fresh-site"));
        if (options.join)
            arguments.append(QStringLiteral("--join"));
        m_started.start();
        m_process.start(QStringLiteral("bash"), arguments);
    }
    ~SiteRun()
    {
        // A failed check still lets the run clean up after itself.
        if (m_process.state() != QProcess::NotRunning && !interrupt()) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    //! Waits for the site to be up (with the client: for the sign-in to be
    //! offered); the stand-in's lines are in output().
    bool waitUp()
    {
        const QByteArray up = m_join ? "a further client of the local site" : m_withClient ? "sign in as" : "the site runs until";
        QDeadlineTimer deadline(600000);
        while (!m_output.contains(up) && m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_process.waitForReadyRead(1000);
            takeOutput();
        }
        qInfo("the run's steps (seconds since its start): %s%s at %.1f", m_steps.constData(),
              m_output.contains(up) ? "up" : "not up", m_started.elapsed() / 1000.0);
        return m_output.contains(up);
    }
    //! What the stand-in logged of the requests it served so far.
    QByteArray standinLog() const
    {
        QDirIterator it(m_runtime, { QStringLiteral("standin.err") }, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return QByteArray();
        QFile file(it.next());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    //! Interrupts the run as Ctrl+C would; true when it ended within the time-outs.
    bool interrupt()
    {
        // Ctrl+C reaches the whole foreground group: the client first, which
        // the script waits for.
        if (m_withClient)
            signalChildren(pid_t(m_process.processId()), SIGINT);
        ::kill(pid_t(m_process.processId()), SIGINT);
        const bool ended = m_process.waitForFinished(180000);
        m_output += m_process.readAll();
        return ended;
    }
    QString password(const QString &user) const
    {
        const QRegularExpression line(QStringLiteral("\"%1\" with the password \"([^\"]+)\"").arg(user));
        return line.match(QString::fromUtf8(m_output)).captured(1);
    }
    quint16 metadataPort() const
    {
        const QRegularExpression line(QStringLiteral("metadata on https://127\\.0\\.0\\.1:(\\d+)"));
        return quint16(line.match(QString::fromUtf8(m_output)).captured(1).toUInt());
    }
    //! The certificate authority that the site wrote into its clients' settings.
    QString caFile() const
    {
        const QString settings = m_site + QStringLiteral("/join/Quillmere/Logger.conf");
        if (!QFileInfo::exists(settings))
            return QString();
        return QSettings(settings, QSettings::IniFormat).value(QStringLiteral("http/tls-ca-file")).toString();
    }
    QByteArray output() const { return m_output; }
    //! Reads what the run printed so far.
    QByteArray readOutput()
    {
        m_output += m_process.readAll();
        return m_output;
    }
    //! The process of the script.
    qint64 scriptProcess() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    //! Waits up to \a ms for the script's end; its exit code, or -1 while it runs.
    int waitEnded(int ms)
    {
        // waitForFinished() is false for a process that has already ended.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms))
            return -1;
        m_output += m_process.readAll();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    quint16 adminPort() const
    {
        const QRegularExpression line(QStringLiteral("admin server on 127\\.0\\.0\\.1:(\\d+)"));
        return quint16(line.match(QString::fromUtf8(m_output)).captured(1).toUInt());
    }
    //! A value of an env file a fixture wrote into the run's folder ("db", "amqp").
    QString fixtureValue(const QString &fixture, const QString &key) const
    {
        QDirIterator it(m_runtime, { QStringLiteral("env") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).dir().dirName() != fixture)
                continue;
            QFile env(path);
            if (!env.open(QIODevice::ReadOnly))
                continue;
            const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
            return line.match(QString::fromUtf8(env.readAll())).captured(1);
        }
        return QString();
    }
    //! Kills the stand-in and its database server outright and at once, as a
    //! crash of the machine's power would; false when either was not found.
    bool killSiteAtOnce() const
    {
        QFile pidFile(fixtureValue(QStringLiteral("db"), QStringLiteral("KELM_DB_PIDFILE")));
        const pid_t database = pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toInt()) : 0;
        pid_t standin = 0;
        for (pid_t child : children(pid_t(m_process.processId()))) {
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).symLinkTarget().endsWith(QLatin1String("/kelm-standin")))
                standin = child;
        }
        if (database <= 1 || standin <= 1)
            return false;
        return ::kill(standin, SIGKILL) == 0 && ::kill(database, SIGKILL) == 0;
    }
    //! Kills the run's RabbitMQ node outright, as a crash would; false when the run
    //! started none (a broker of the machine listened on its port).
    bool killBroker() const
    {
        QDirIterator it(m_runtime, { QStringLiteral("env") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile env(it.next());
            if (!env.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(env.readAll());
            const QRegularExpression run(QStringLiteral("^KELM_AMQP_RUN=(.*)$"), QRegularExpression::MultilineOption);
            const QString folder = run.match(text).captured(1);
            if (folder.isEmpty())
                continue;
            QFile pidFile(folder + QStringLiteral("/node.pid"));
            if (!pidFile.open(QIODevice::ReadOnly))
                return false;
            const int pid = pidFile.readAll().trimmed().toInt();
            return pid > 1 && ::kill(pid_t(pid), SIGKILL) == 0;
        }
        return false;
    }

private:
    //! Reads what the run printed, noting when each of its own and its
    //! servers' lines came: where a slow start spends its time.
    void takeOutput()
    {
        const QByteArray read = m_process.readAll();
        if (read.isEmpty())
            return;
        m_output += read;
        for (const QByteArray &line : read.split('\n')) {
            if (line.startsWith("run.sh:") || line.contains("-fixture:") || line.startsWith("kelm-standin:"))
                m_steps += QByteArray::number(m_started.elapsed() / 1000.0, 'f', 1) + ' ' + line.left(70) + "; ";
        }
    }

    static QList<pid_t> children(pid_t parent)
    {
        QList<pid_t> found;
        QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(parent), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile list(tasks.next() + QStringLiteral("/children"));
            if (!list.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &pid : list.readAll().split(' ')) {
                if (pid.trimmed().toInt() > 1)
                    found.append(pid_t(pid.trimmed().toInt()));
            }
        }
        return found;
    }
    static void signalChildren(pid_t parent, int signal)
    {
        for (pid_t child : children(parent))
            ::kill(child, signal);
    }

    bool m_withClient = false;
    bool m_join = false;
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_steps;
    QElapsedTimer m_started;
    QString m_runtime;
    QString m_site;
};

//! A new site on free ports without the demo project, which takes minutes to make.
inline SiteRun::Options quickSite(bool fresh)
{
    SiteRun::Options options;
    options.fresh = fresh;
    options.noDemo = true;
    return options;
}

//! The processes that name the folder in their command line or environment: a
//! run's script, client, stand-in and servers (each carries the run's home).
inline QStringList processesNaming(const QString &folder)
{
    QStringList found;
    const QByteArray path = folder.toUtf8();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString entry = it.next();
        bool number = false;
        const qint64 pid = QFileInfo(entry).fileName().toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        QByteArray text;
        for (const char *part : { "/cmdline", "/environ" }) {
            QFile file(entry + QLatin1String(part));
            if (file.open(QIODevice::ReadOnly))
                text += file.readAll();
        }
        if (text.contains(path)) {
            QFile command(entry + QStringLiteral("/cmdline"));
            command.open(QIODevice::ReadOnly);
            found.append(QString::number(pid) + QLatin1Char(' ')
                         + QString::fromUtf8(command.readAll().replace('\0', ' ').left(160)));
        }
    }
    return found;
}

inline QStringList leftovers(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace RunScriptTest
