// The main window's status bar while a server this client is connected to
// leaves its pings unanswered: told from the first ping it misses, long before
// the keep-alive gives up on it, and gone when the server answers again.

#include "archive/archiveserver.h"
#include "logger/serverstatus.h"
#include "support/windowwait.h"
#include "support/managedstandin.h"
#include "support/messagelog.h"
#include "support/qrpcstandin.h"
#include "util/settings.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <atomic>

using TestSupport::PortServer;
using TestSupport::QrpcStandIn;

namespace {

// The ways the silent server comes back; each value picks one branch of the switch in
// silentServerIsTold().
enum class Return { NextPing, LatePing, Reconnect };
// Whether the archive server object is constructed before or after watchArchiveServers() is
// called.
enum class Made { BeforeTheWatch, AfterTheWatch };

const Settings::Key heartbeatKey("qrpc-heartbeat");
const Settings::Key timeoutKey("qrpc-timeout");
const Settings::Key testIntervalKey("qrpc-connection-test-interval");

} // namespace

// The test data tables carry their cells as QVariant, so both enums are made known to the
// meta-type system, at global scope as the macro requires.
Q_DECLARE_METATYPE(Return)
Q_DECLARE_METATYPE(Made)

class TestServerStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The pings are sent by the test; an unanswered one is given up on after
        // 2 s in place of 10 s, the connection test tries every second.
        Settings *settings = Settings::instance();
        settings->setValue(heartbeatKey, 0, Settings::SessionStore);
        settings->setValue(timeoutKey, 2000, Settings::SessionStore);
        settings->setValue(testIntervalKey, 1000, Settings::SessionStore);
    }

    void cleanupTestCase()
    {
        for (const Settings::Key &key : { heartbeatKey, timeoutKey, testIntervalKey })
            Settings::instance()->setValue(key, QVariant(), Settings::SessionStore);
    }

    void silentServerIsTold_data()
    {
        QTest::addColumn<Return>("back");
        QTest::newRow("answers its next ping") << Return::NextPing;
        QTest::newRow("answers the missed ping late") << Return::LatePing;
        QTest::newRow("connection dropped, then back") << Return::Reconnect;
    }

    // Connects one watched server, lets it answer a ping, silences it until the label tells of it,
    // then brings it back in the way the row names. All rows share the end: label hidden, text
    // empty, server connected and answering.
    void silentServerIsTold()
    {
        QFETCH(Return, back);
        TestSupport::MessageLog log;
        std::atomic<bool> silent{ false };
        QrpcStandIn standIn;
        // The connection test and the lasting connection may overlap.
        standIn.setConcurrent(true);
        standIn.setHandler([&silent](const QrpcStandIn::Request &request) {
            if (silent)
                return QrpcStandIn::Answer{};
            return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QByteArray()), 0, false };
        });
        QStatusBar bar;
        bar.resize(1000, 30);
        ServerStatus status(&bar);
        PortServer server(standIn.port());
        // It has the same port but is never given a host address, so it stays unconnected here and
        // must not be counted as silent.
        PortServer other(standIn.port());
        status.watch(&server, QStringLiteral("admin server"));
        // The same server is watched twice; the exact comparison of the text below would fail if
        // it were then named twice.
        status.watch(&server, QStringLiteral("admin server"));
        status.watch(&other, QStringLiteral("ingest server"));
        bar.show();
        // The label's isVisible() is true only while the bar is shown too, so the bar has to be up
        // before any check of the label means something.
        QVERIFY(TestSupport::exposed(&bar));
        auto *label = bar.findChild<QLabel *>(QStringLiteral("serverStatus"));
        QVERIFY(label);
        server.setHostAddress(QHostAddress::LocalHost);
        QTRY_VERIFY_WITH_TIMEOUT(server.isConnected(), 20000);
        // The spy is set up before the ping, or a quick answer could arrive uncounted.
        QSignalSpy answered(server.client(), &QRPC::ClientObject::pingAnswered);
        QVERIFY(server.ping());
        QTRY_COMPARE(answered.size(), 1);
        QVERIFY(!label->isVisible());

        silent = true;
        // Counted before the ping, so that waiting for one more request really waits for this one.
        const int before = standIn.requests().size();
        QVERIFY(server.ping());
        QVERIFY(standIn.waitForRequests(before + 1));
        // The id is kept because the late answer must carry the id of the ping it belongs to.
        const qint32 missed = standIn.requests().last().id;
        const QString told =
            QStringLiteral("The admin server 127.0.0.1:%1 does not answer; waiting for it").arg(standIn.port());
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 10000);
        QCOMPARE(label->text(), told);
        QCOMPARE(status.text(), told);
        // Said while the connection is still up: the keep-alive has not given up.
        QVERIFY(server.isConnected());
        // Connected and answering are separate states: a missed ping clears the second and leaves
        // the first, and only for the server concerned.
        QVERIFY(!server.isAnswering());
        QVERIFY(other.isAnswering());

        // Created while the connection is up, so the first signal it records is the drop, with
        // false as its argument.
        QSignalSpy dropped(&server, &ManagedServer::connectionChanged);
        switch (back) {
        case Return::NextPing:
            silent = false;
            QVERIFY(server.ping());
            break;
        case Return::LatePing:
            // The handler stays silent in this case, so the withheld answer alone has to clear the
            // message.
            standIn.sendToAll(QStringLiteral("stand-in"), QrpcStandIn::reply(missed, QByteArray()));
            break;
        case Return::Reconnect:
            standIn.dropConnection();
            QTRY_VERIFY_WITH_TIMEOUT(!dropped.isEmpty(), 10000);
            QCOMPARE(dropped.first().first().toBool(), false);
            // Down, and still waited for.
            QCOMPARE(status.text(), told);
            silent = false;
            break;
        }
        // The wait is long because the dropped connection has to be made again first, with a
        // connection test tried every second.
        QTRY_VERIFY_WITH_TIMEOUT(!label->isVisible(), 20000);
        QVERIFY(server.isAnswering());
        QVERIFY(status.text().isEmpty());
        QVERIFY(server.isConnected());
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("does not answer its ping; waiting for it")));
    }

    // The archive connection is made on its first use (the first delete
    // dialog), long after the window: the window follows it from then on, as
    // it follows the admin and ingest servers.
    void archiveServerIsTold_data()
    {
        QTest::addColumn<Made>("made");
        QTest::newRow("made before the window watches") << Made::BeforeTheWatch;
        QTest::newRow("made after the window watches") << Made::AfterTheWatch;
    }

    // Runs one silence and recovery on an archive server, then destroys the server while it is
    // being told as silent, and at last makes a new one after the status itself is gone.
    void archiveServerIsTold()
    {
        QFETCH(Made, made);
        std::atomic<bool> silent{ false };
        QrpcStandIn standIn;
        standIn.setConcurrent(true);
        standIn.setHandler([&silent](const QrpcStandIn::Request &request) {
            if (silent)
                return QrpcStandIn::Answer{};
            QByteArray body;
            switch (request.operation()) {
            case 1:
            case 3:
                body = QrpcStandIn::body(Version(3, 0, 1));
                break;
            case 2:
                body = QrpcStandIn::body(QStringLiteral("test build"));
                break;
            default:
                break;
            }
            return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, body), 0, false };
        });
        QStatusBar bar;
        bar.resize(1000, 30);
        // Held by pointer because the test destroys the server while the bar and the status live
        // on, and makes another later.
        std::unique_ptr<Zuv::Server> archive;
        const auto makeArchive = [&archive, &standIn] {
            archive = std::make_unique<Zuv::Server>(QHostAddress(QHostAddress::LocalHost), standIn.port());
        };
        if (made == Made::BeforeTheWatch)
            makeArchive();
        std::unique_ptr<ServerStatus> status = std::make_unique<ServerStatus>(&bar);
        // No server is passed: the status has to find one that exists already as well as one made
        // afterwards.
        status->watchArchiveServers();
        if (made == Made::AfterTheWatch)
            makeArchive();
        bar.show();
        QVERIFY(TestSupport::exposed(&bar));
        auto *label = bar.findChild<QLabel *>(QStringLiteral("serverStatus"));
        QVERIFY(label);
        QTRY_VERIFY_WITH_TIMEOUT(archive->isReady(), 20000);
        // The slot is looked up by name at run time; invokeMethod() returns false if there is
        // none, which the QVERIFY around each call reports.
        const auto ping = [&archive] { return QMetaObject::invokeMethod(archive->client(), "onPingServer"); };

        silent = true;
        const int before = standIn.requests().size();
        QVERIFY(ping());
        QVERIFY(standIn.waitForRequests(before + 1));
        const QString told =
            QStringLiteral("The archive server 127.0.0.1:%1 does not answer; waiting for it").arg(standIn.port());
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 10000);
        QCOMPARE(label->text(), told);
        QVERIFY(archive->isConnected());

        silent = false;
        QVERIFY(ping());
        QTRY_VERIFY_WITH_TIMEOUT(!label->isVisible(), 20000);
        QVERIFY(status->text().isEmpty());

        // A connection gone is no longer told, and the status outliving it is whole.
        silent = true;
        // The message has to be showing when the server is destroyed, otherwise its disappearance
        // would prove nothing.
        QVERIFY(ping());
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), 10000);
        archive.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!label->isVisible(), 10000);
        // The status goes before the new server is made, so making and destroying a server must
        // not reach back to a status that no longer exists.
        status.reset();
        makeArchive();
        QVERIFY(archive->hostAddress() == QHostAddress(QHostAddress::LocalHost));
        archive.reset();
    }
};

QTEST_MAIN(TestServerStatus)
#include "tst_serverstatus.moc"
