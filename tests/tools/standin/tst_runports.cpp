// The run command when another program holds one of the site's ports: the
// message names the port that is taken and the option that moves it before the
// database and the broker are started, and the run leaves nothing behind. A site moved off its usual ports is still reached
// by its clients, through the settings the run gives them.

#include "clients/json/adminjsonclient.h"
#include "clients/json/ingestjsonclient.h"
#include "clients/json/metadatajsonclient.h"
#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"
#include "search/searchdescription.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "util/settings.h"
#include "util/synchttp.h"

#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "siterun.h"

#include <memory>

using namespace RunScriptTest;

class TestRunPorts : public QObject
{
    Q_OBJECT

private slots:
    void takenPortIsNamed_data();
    void takenPortIsNamed();
    void cleanupTestCase();
    void movedPortsReachTheClient_data();
    void movedPortsReachTheClient();

private:
    bool startMovedSite();
    void startMoved();
    QTemporaryDir m_movedHome;
    std::unique_ptr<SiteRun> m_moved;
    QStringList m_joinKeys;
};

using Check = std::function<bool(const QString &password)>;
Q_DECLARE_METATYPE(Check)

bool TestRunPorts::startMovedSite()
{
    // One site on ports of the system's choosing, none of them its usual one,
    // started after the rows that need a machine without a site; a client as a
    // further client (--join) would start: with the settings the run wrote for
    // its clients, and the services' host known from the sign-in.
    if (!m_moved)
        startMoved();
    return m_moved && !m_joinKeys.isEmpty();
}

void TestRunPorts::startMoved()
{
    QVERIFY(m_movedHome.isValid());
    m_moved = std::make_unique<SiteRun>(m_movedHome.path(), quickSite(true));
    QVERIFY2(m_moved->waitUp(), m_moved->output().constData());
    QSettings join(m_movedHome.filePath(QStringLiteral("site/join/Quillmere/Logger.conf")), QSettings::IniFormat);
    m_joinKeys = join.allKeys();
    QVERIFY(!m_joinKeys.isEmpty());
    for (const QString &key : qAsConst(m_joinKeys))
        Settings::instance()->setValue(Settings::Key(key), join.value(key), Settings::SessionStore);
    for (int kind : { ServiceKind::Admin, ServiceKind::Metadata, ServiceKind::Search, ServiceKind::FilesHttp,
                      ServiceKind::Daemon, ServiceKind::Ingest })
        ServiceMonitor::instance()->setStaticHost(kind, QHostAddress(QHostAddress::LocalHost));
}

void TestRunPorts::cleanupTestCase()
{
    for (const QString &key : qAsConst(m_joinKeys))
        Settings::instance()->setValue(Settings::Key(key), QVariant(), Settings::SessionStore);
    if (m_moved)
        QVERIFY(m_moved->interrupt());
}

void TestRunPorts::movedPortsReachTheClient_data()
{
    // Each server the README lets a site move, reached the way the client
    // reaches it (with the client's defaults, retries on), as the demo user.
    QTest::addColumn<Check>("reached");
    const QString demo = QStringLiteral("demo");
    QTest::newRow("admin service's REST side (sign-in)") << Check([demo](const QString &password) {
        // What only a signed-in caller gets: the user's media spaces.
        Admin::JSONClient admin(demo, password);
        QList<Kelm::MediaSpaceData> spaces;
        return admin.getUserMediaSpaces(spaces) == 1;
    });
    QTest::newRow("metadata service") << Check([demo](const QString &password) {
        Metadata::JSONClient metadata(Util::Credentials(demo, password));
        metadata.getProjectNames();
        return !metadata.hasError();
    });
    QTest::newRow("search service") << Check([demo](const QString &password) {
        Kelm::UserData user;
        user.setUsername(demo);
        user.setPassword(password);
        Search::JSONClient search(user);
        Search::ResultPage page;
        return search.createCachedSearch(Search::Description(), page);
    });
    QTest::newRow("ingest server's REST side") << Check([demo](const QString &password) {
        Ingest::JSONClient ingest(QHostAddress(QHostAddress::LocalHost), demo, password);
        return !ingest.getCaptureDescriptions().isEmpty();
    });
    QTest::newRow("files server") << Check([](const QString &) {
        // A file the site does not have: its files server says so.
        SyncHttp files(QHostAddress(QHostAddress::LocalHost), 0, ServiceKind::port(ServiceKind::FilesHttp, 0), false);
        QByteArray reply;
        files.syncGet(QStringLiteral("/proxy-00/none.mp4"), reply);
        return files.statusCode() == 404;
    });
    QTest::newRow("broker of the system messages") << Check([](const QString &) {
        // The run's own node, off the AMQP port another program may hold: the
        // client is told where, and a broker answers there.
        const quint16 port = ServiceKind::port(ServiceKind::AMQP);
        if (port == 5672)
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket.waitForConnected(10000))
            return false;
        socket.write(QByteArray("AMQP\0\0\x09\x01", 8));
        // Its first frame: a method frame (type 1) on channel 0, connection.start.
        QDeadlineTimer deadline(30000);
        while (socket.bytesAvailable() < 11 && !deadline.hasExpired())
            socket.waitForReadyRead(1000);
        const QByteArray head = socket.read(11);
        return head.size() == 11 && head.at(0) == 1 && head.mid(7, 4) == QByteArray("\0\x0a\0\x0a", 4);
    });
    QTest::newRow("service list") << Check([](const QString &) {
        SyncHttp list(QHostAddress(QHostAddress::LocalHost), ServiceKind::port(ServiceKind::Daemon));
        QByteArray reply;
        return list.syncGet(QStringLiteral("/services"), reply) && reply.contains("\"data\"");
    });
}

void TestRunPorts::movedPortsReachTheClient()
{
    QFETCH(Check, reached);
    QVERIFY(startMovedSite());
    const QString password = m_moved->password(QStringLiteral("demo"));
    QVERIFY(!password.isEmpty());
    QVERIFY2(reached(password), m_moved->standinLog().right(2000).constData());
}

void TestRunPorts::takenPortIsNamed_data()
{
    // How the port is given to the site, and the option the message names.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("option");
    QTest::newRow("admin server") << QStringLiteral("KELM_STANDIN_PORT") << QStringLiteral("KELM_STANDIN_PORT");
    QTest::newRow("REST side") << QString() << QStringLiteral("--rest-port");
    QTest::newRow("metadata service") << QString() << QStringLiteral("--metadata-port");
    QTest::newRow("files server") << QString() << QStringLiteral("--files-port");
}

void TestRunPorts::takenPortIsNamed()
{
    QFETCH(QString, variable);
    QFETCH(QString, option);
    // Another program holds the port.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(holder.serverPort());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SiteRun::Options options = quickSite(true);
    if (!variable.isEmpty()) {
        options.environment.insert(variable, port);
    } else {
        // The other servers on free ports, this one on the taken one.
        QString extra = QStringLiteral("--rest-port 0 --services-port 0 --metadata-port 0 --search-port 0 "
                                       "--files-port 0 --ingest-port 0 --ingest-rest-port 0");
        extra.replace(option + QStringLiteral(" 0"), option + QLatin1Char(' ') + port);
        options.environment.insert(QStringLiteral("KELM_STANDIN_EXTRA_ARGS"), extra);
    }
    SiteRun site(home.path(), options);
    QVERIFY(!site.waitUp());
    QCOMPARE(site.waitEnded(120000), 1);
    const QString output = QString::fromUtf8(site.output());
    QVERIFY2(output.contains(QStringLiteral("is port %1 taken?").arg(port)), qPrintable(output.right(2000)));
    QVERIFY2(output.contains(option), qPrintable(output.right(2000)));
    QVERIFY2(!output.contains(QStringLiteral("is port 0 taken")), qPrintable(output.right(2000)));
    // Said before the database and the broker are started, which take a while.
    QVERIFY2(!output.contains(QStringLiteral("starting the site's MariaDB server")), qPrintable(output.right(2000)));
    QVERIFY2(!output.contains(QStringLiteral("RabbitMQ")), qPrintable(output.right(2000)));
    // Nothing of the run is left.
    QCOMPARE(leftovers(home.filePath(QStringLiteral("runtime"))), QStringList());
    QCOMPARE(processesNaming(home.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestRunPorts)
#include "tst_runports.moc"
