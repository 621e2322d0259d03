#pragma once

// One run of scripts/run.sh as a new user meets it, in a home of its own: the
// site alone, or the site and the client on a display.

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <csignal>

namespace RunScriptTest {

//! One run of scripts/run.sh in a home of its own: with the site only (no
//! client window), or, given an X display, the site and the client on it.
class SiteRun
{
public:
    SiteRun(const QString &home, bool fresh, const QByteArray &display = QByteArray()) : m_withClient(!display.isEmpty())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELM_RUN_SKIP_BUILD"), QStringLiteral("yes"));
        env.insert(QStringLiteral("KELM_BUILD_DIR"), QStringLiteral(KELM_BINARY_DIR));
        env.insert(QStringLiteral("KELM_SITE_DIR"), home + QStringLiteral("/site"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        if (m_withClient) {
            // The client finds the services on their usual ports, as at a real
            // site: the test holds them (CTest's resource lock).
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("HOME"), home);
        } else {
            env.insert(QStringLiteral("KELM_RUN_SITE_ONLY"), QStringLiteral("yes"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            // Free ports of the system's choosing: another program may hold the usual ones.
            env.insert(QStringLiteral("KELM_STANDIN_PORT"), QStringLiteral("0"));
            env.insert(QStringLiteral("KELM_STANDIN_EXTRA_ARGS"),
                       QStringLiteral("--rest-port 0 --services-port 0 --metadata-port 0 --search-port 0 --files-port 0 --ingest-port 0"));
        }
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QDir().mkpath(home + QStringLiteral("/tmp"));
        m_runtime = home + QStringLiteral("/runtime");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{ QStringLiteral(KELM_SOURCE_DIR "/scripts/run.sh") };
        if (fresh)
            arguments.append(QStringLiteral("--fresh-site"));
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
        const QByteArray up = m_withClient ? "sign in as" : "the site runs until";
        QDeadlineTimer deadline(600000);
        while (!m_output.contains(up) && m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_process.waitForReadyRead(1000);
            m_output += m_process.readAll();
        }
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
    //! The certificate authority that the run wrote into the client's settings.
    QString caFile() const
    {
        QDirIterator it(m_runtime, { QStringLiteral("Logger.conf") }, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return QString();
        return QSettings(it.next(), QSettings::IniFormat).value(QStringLiteral("http/tls-ca-file")).toString();
    }
    QByteArray output() const { return m_output; }
    //! What the run printed so far, the client's lines too.
    QByteArray latestOutput()
    {
        m_output += m_process.readAll();
        return m_output;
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
    static void signalChildren(pid_t parent, int signal)
    {
        QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(parent), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tasks.hasNext()) {
            QFile children(tasks.next() + QStringLiteral("/children"));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &pid : children.readAll().split(' ')) {
                if (pid.trimmed().toInt() > 1)
                    ::kill(pid_t(pid.trimmed().toInt()), signal);
            }
        }
    }

    bool m_withClient = false;
    QProcess m_process;
    QByteArray m_output;
    QString m_runtime;
};

QStringList leftovers(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace RunScriptTest
