// The run command's local site as a new user meets it: scripts/run.sh starts the
// site (database, broker, stand-in) with its demo project, the client's own REST
// calls sign in with the printed password and find the demo clips; what is logged
// is still there at the next run; an interrupted run leaves no passwords, keys or
// servers behind, only the site's own data.

#include "clients/json/metadatajsonclient.h"
#include "data/clipdata.h"
#include "data/logentrydata.h"
#include "util/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

//! One run of scripts/run.sh with the site only (no client window), in a home of
//! its own.
class SiteRun
{
public:
    SiteRun(const QString &home, bool fresh)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELM_RUN_SKIP_BUILD"), QStringLiteral("yes"));
        env.insert(QStringLiteral("KELM_RUN_SITE_ONLY"), QStringLiteral("yes"));
        env.insert(QStringLiteral("KELM_BUILD_DIR"), QStringLiteral(KELM_BINARY_DIR));
        env.insert(QStringLiteral("KELM_SITE_DIR"), home + QStringLiteral("/site"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Free ports of the system's choosing: another program may hold the usual ones.
        env.insert(QStringLiteral("KELM_STANDIN_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("KELM_STANDIN_EXTRA_ARGS"),
                   QStringLiteral("--rest-port 0 --services-port 0 --metadata-port 0 --search-port 0 --files-port 0 --ingest-port 0"));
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

    //! Waits for the site to be up; the stand-in's lines are in output().
    bool waitUp()
    {
        QDeadlineTimer deadline(600000);
        while (!m_output.contains("the site runs until") && m_process.state() != QProcess::NotRunning
               && !deadline.hasExpired()) {
            m_process.waitForReadyRead(1000);
            m_output += m_process.readAll();
        }
        return m_output.contains("the site runs until");
    }
    //! Interrupts the run as Ctrl+C would; true when it ended within the time-outs.
    bool interrupt()
    {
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

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void siteKeepsWhatWasLoggedAndNoSecrets();
};

void TestRunScript::siteKeepsWhatWasLoggedAndNoSecrets()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    int entryId = -1;
    for (int run = 0; run < 2; ++run) {
        SiteRun site(home.path(), run == 0);
        QVERIFY2(site.waitUp(), site.output().constData());
        const QString password = site.password(QStringLiteral("demo"));
        QVERIFY2(!password.isEmpty(), site.output().constData());
        QVERIFY2(site.metadataPort() > 0, site.output().constData());
        const QString ca = site.caFile();
        QVERIFY(!ca.isEmpty());
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), ca, Settings::SessionStore);
        {
            Metadata::JSONClient client(Util::Credentials(QStringLiteral("demo"), password));
            client.pointAt(QHostAddress(QHostAddress::LocalHost), site.metadataPort(), 1);
            client.setRetry(false);
            QCOMPARE(client.getClip(1).metadata().clipName(), QStringLiteral("Harbour interview"));
            QCOMPARE(client.getProjectNames(), QStringList{ QStringLiteral("Demo project") });
            if (run == 0) {
                Kelm::LogEntryData entry;
                entry.setCaptureID(100);
                entry.setComment(QStringLiteral("Typed in the first run"));
                QVERIFY(client.createLogEntry(entry));
                entryId = entry.logEntryID();
            } else {
                // The next run finds it, and the demo project was not made again.
                QCOMPARE(client.getLogEntry(entryId, false).comment(), QStringLiteral("Typed in the first run"));
                QCOMPARE(client.getLogEntriesForCapture(100).size(), 3);
                QVERIFY(!site.output().contains("preparing the demo project"));
            }
            // A wrong password gets nothing.
            Metadata::JSONClient old(Util::Credentials(QStringLiteral("demo"), password + QStringLiteral("x")));
            old.pointAt(QHostAddress(QHostAddress::LocalHost), site.metadataPort(), 1);
            old.setRetry(false);
            old.getClip(1);
            QVERIFY(old.hasError());
        }
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
        // A broker that died does not hold up the clean-up.
        if (run == 0 && !site.killBroker())
            qInfo("the run used a broker of the machine; its node was not killed");
        QElapsedTimer stopping;
        stopping.start();
        QVERIFY(site.interrupt());
        QVERIFY2(stopping.elapsed() < 120000, qPrintable(QString::number(stopping.elapsed())));
        // Nothing of the run is left but the site's data: no passwords, sockets or keys.
        QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
        QCOMPARE(leftovers(home.filePath(QStringLiteral("tmp"))), QStringList());
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("site/db/mysql"))));
        QCOMPARE(QFileInfo(home.filePath(QStringLiteral("site"))).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
