// The run command as a service manager, `timeout` or a logout ends it: a TERM,
// HUP or INT sent to the script alone while the client is open and signed in
// ends the client, the site, the database and the broker, and removes the run's
// folder, within the 30 s its clean-up allows. Beside a broker of the machine (Debian's rabbitmq-server
// starts at boot), the site and its client send their system messages there
// through the account such a broker allows on the machine itself, and the run
// ends the same way but leaves that broker running.

#include "support/xvfbdisplay.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include "clientwindow.h"
#include "siterun.h"

using namespace ClientWindow;
using namespace RunScriptTest;

namespace {

//! A RabbitMQ node that stands for the machine's own broker: on the AMQP port,
//! with the default account "guest" that such a broker allows from the machine
//! itself. Started through the test support's node fixture in a folder of its own.
class MachineBroker
{
public:
    MachineBroker(const QString &folder, quint16 port) : m_state(folder + QStringLiteral("/state"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), folder);
        env.insert(QStringLiteral("KELM_AMQP_FIXTURE_PORT"), QString::number(port));
        env.insert(QStringLiteral("KELM_AMQP_FIXTURE_USER"), QStringLiteral("guest"));
        env.insert(QStringLiteral("KELM_AMQP_FIXTURE_PASSWORD"), QStringLiteral("guest"));
        m_env = env;
        m_started = fixture({ QStringLiteral("start"), m_state }) == 0;
    }
    ~MachineBroker()
    {
        if (m_started)
            fixture({ QStringLiteral("stop"), m_state });
    }
    bool isStarted() const { return m_started; }
    QByteArray output() const { return m_output; }
    //! Whether its node still runs.
    bool isRunning() const
    {
        QFile env(m_state + QStringLiteral("/env"));
        if (!env.open(QIODevice::ReadOnly))
            return false;
        const QRegularExpression line(QStringLiteral("^KELM_AMQP_RUN=(.*)$"), QRegularExpression::MultilineOption);
        QFile pidFile(line.match(QString::fromUtf8(env.readAll())).captured(1) + QStringLiteral("/node.pid"));
        const int pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
        return pid > 1 && ::kill(pid_t(pid), 0) == 0;
    }
    //! The users of the connections the node holds, as it lists them.
    QStringList connectionUsers()
    {
        m_output.clear();
        if (fixture({ QStringLiteral("ctl"), m_state, QStringLiteral("-q"), QStringLiteral("list_connections"),
                      QStringLiteral("user") })
            != 0)
            return {};
        QStringList users;
        for (const QByteArray &line : m_output.split('\n')) {
            if (!line.trimmed().isEmpty())
                users.append(QString::fromUtf8(line.trimmed()));
        }
        return users;
    }

private:
    int fixture(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KELM_SOURCE_DIR "/tests/support/rabbitmq-fixture.sh"), arguments);
        const bool ended = process.waitForFinished(180000);
        m_output += process.readAll();
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString m_state;
    QProcessEnvironment m_env;
    QByteArray m_output;
    bool m_started = false;
};

} // namespace

class TestRunSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsTheWholeRun_data();
    void signalEndsTheWholeRun();
};

void TestRunSignals::signalEndsTheWholeRun_data()
{
    // What a service manager or `timeout` (TERM), a logout (HUP) and an
    // interrupt aimed at the script alone (INT) send.
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("machineBroker");
    QTest::newRow("TERM") << int(SIGTERM) << false;
    QTest::newRow("HUP") << int(SIGHUP) << false;
    QTest::newRow("INT") << int(SIGINT) << false;
    // The usual path after a reboot: the machine's broker already listens.
    QTest::newRow("TERM beside the machine's broker") << int(SIGTERM) << true;
}

void TestRunSignals::signalEndsTheWholeRun()
{
    QFETCH(int, signal);
    QFETCH(bool, machineBroker);
    TestSupport::XvfbDisplay display;
    QVERIFY(display.isRunning());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QTemporaryDir brokerFolder;
    QVERIFY(brokerFolder.isValid());
    std::unique_ptr<MachineBroker> broker;
    quint16 machineBrokerPort = brokerPort;
    if (machineBroker) {
        // The broker takes the AMQP port before the run: in this program's turn.
        QByteArray why;
        QVERIFY2(MachineTurn::take(machineTurnMs, &why), why.constData());
        // On the AMQP port, as after a reboot; when a user's own site keeps a
        // broker there, on another port the run is told of, by the same path.
        if (!takenPorts({ brokerPort }).isEmpty()) {
            machineBrokerPort = freeTcpPort();
            qInfo("another program holds port %d (a local site of the run command?): the machine's broker of "
                  "this test listens on %d",
                  int(brokerPort), int(machineBrokerPort));
        }
        broker = std::make_unique<MachineBroker>(brokerFolder.path(), machineBrokerPort);
        QVERIFY2(broker->isStarted(), broker->output().constData());
    }
    SiteRun::Options options;
    options.fresh = true;
    options.display = display.display();
    options.siteOnly = false;
    options.usualPorts = true;
    options.machineBroker = machineBroker;
    options.machineBrokerPort = machineBrokerPort;
    SiteRun run(home.path(), options);
    QVERIFY2(run.waitUp(), run.output().constData());
    QVERIFY2(!signIn(display.display(), QStringLiteral("demo"), run.password(QStringLiteral("demo")),
                     sitesDialogsReady([&run] { return run.standinLog(); })).isEmpty(),
             run.output().right(4000).constData());
    QVERIFY(processesNaming(home.path()).size() >= 4); // script, client, stand-in, database (and broker)
    if (machineBroker) {
        QVERIFY2(run.output().contains("a broker already listens on 127.0.0.1:" + QByteArray::number(machineBrokerPort)),
                 run.output().constData());
        // The stand-in announces the site's changes there and the client listens:
        // both signed in to the machine's broker with its default account.
        QDeadlineTimer connected(120000);
        QStringList users;
        while ((users = broker->connectionUsers()).count(QStringLiteral("guest")) < 2 && !connected.hasExpired())
            QTest::qWait(1000);
        QVERIFY2(users.count(QStringLiteral("guest")) >= 2,
                 qPrintable(users.join(QLatin1Char(' ')) + QLatin1Char('\n') + QString::fromUtf8(broker->output())));
    }

    // The signal reaches the script only, as from a service manager.
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(run.scriptProcess()), signal), 0);
    // The clean-up's own bounds add up to 30 s; a run that outlives them
    // (plus a margin for a busy machine to reap its processes) never ends.
    QDeadlineTimer deadline(40000);
    while ((run.isRunning() || !processesNaming(home.path()).isEmpty()) && !deadline.hasExpired())
        QTest::qWait(100);
    const qint64 took = ending.elapsed();
    qInfo("the run ended %lld ms after the signal", took);
    QVERIFY2(took < 30000 + 5000, qPrintable(QStringLiteral("the run took %1 ms to end").arg(took)));
    QVERIFY2(!run.isRunning(), run.readOutput().right(4000).constData());
    QCOMPARE(processesNaming(home.path()), QStringList());
    QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
    QCOMPARE(leftovers(home.filePath(QStringLiteral("tmp"))), QStringList());
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("site/join"))));
    QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("site/db/mysql"))));
    // The machine's broker is not the run's to end.
    if (machineBroker)
        QVERIFY(broker->isRunning());
}

QTEST_GUILESS_MAIN(TestRunSignals)
#include "tst_runsignals.moc"
