// The archive connection against the QRPC stand-in: the interface version is
// checked, nothing is asked before a login succeeded, and the archive's
// answers and exceptions reach the caller as results with a reason.

#include "archive/archiveserver.h"
#include "data/userdata.h"
#include "support/eventloopgap.h"
#include "support/qrpcstandin.h"
#include "util/settings.h"
#include "util/version.h"
#include "zuvfixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::QrpcStandIn;
using ZuvTest::body;

namespace {

//! The archive as the stand-in plays it: its version, whether a login is
//! refused, and what deleteBackups answers ("true", "false" or "exception").
void playArchive(QrpcStandIn &server, const Version &version, bool refuseLogin, const QString &deleteAnswer)
{
    server.setHandler([=](const QrpcStandIn::Request &request) {
        QrpcStandIn::Answer answer;
        switch (request.operation()) {
        case 1:
        case 3:
            answer.bytes = QrpcStandIn::reply(request.id, body([&](QDataStream &s) { s << version; }));
            break;
        case 2:
            answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << QStringLiteral("b7"); }));
            break;
        case 4:
            answer.bytes = refuseLogin ? QrpcStandIn::exceptionReply(request.id, QStringLiteral("LoginException"),
                                                                     QStringLiteral("unknown user"))
                                       : QrpcStandIn::reply(request.id, {});
            break;
        case 15:
            if (deleteAnswer == QLatin1String("exception"))
                answer.bytes = QrpcStandIn::exceptionReply(request.id, QStringLiteral("LoginException"),
                                                           QStringLiteral("tape library offline"));
            else
                answer.bytes = QrpcStandIn::reply(
                    request.id, body([&](QDataStream &s) { s << (deleteAnswer == QLatin1String("true")); }));
            break;
        case 17:
            answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) {
                s << quint32(1) << QHostAddress(QStringLiteral("10.0.1.1")) << QStringLiteral("RAID7")
                  << QStringLiteral("first raid");
            }));
            break;
        default:
            answer.bytes = QrpcStandIn::reply(request.id, {});
        }
        return answer;
    });
}

int countOf(const QrpcStandIn &server, int operation)
{
    int n = 0;
    for (const QrpcStandIn::Request &request : server.requests())
        n += request.operation() == operation ? 1 : 0;
    return n;
}

} // namespace

class TestArchiveServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw")); }

    void deletion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("refuseLogin");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("later");
        struct Row
        {
            const char *name;
            QString version;
            bool refuseLogin;
            QString answer;
            bool result;
            bool sent;
            QString reason;
        };
        const QList<Row> rows{ { "deleted", "3.0.1.0", false, "true", true, true, QString() },
                               { "later 3.x", "3.2.0.0", false, "true", true, true, QString() },
                               { "refused", "3.0.1.0", false, "false", false, true, "refused" },
                               { "exception", "3.0.1.0", false, "exception", false, true, "tape library offline" },
                               { "version 2.0.0", "2.0.0.0", false, "true", false, false, "not compatible" },
                               { "login refused", "3.0.1.0", true, "true", false, false, "unknown user" } };
        // Waited for, and taken when it comes (for a caller on the window's thread).
        for (bool later : { false, true }) {
            for (const Row &row : rows) {
                QTest::addRow("%s%s", row.name, later ? ", taken when it comes" : "")
                    << row.version << row.refuseLogin << row.answer << row.result << row.sent << row.reason << later;
            }
        }
    }

    void deletion()
    {
        QFETCH(QString, version);
        QFETCH(bool, refuseLogin);
        QFETCH(QString, answer);
        QFETCH(bool, result);
        QFETCH(bool, sent);
        QFETCH(QString, reason);
        QFETCH(bool, later);

        QrpcStandIn server;
        playArchive(server, Version::fromString(version), refuseLogin, answer);
        Zuv::Server archive(QHostAddress(server.host()), server.port());
        QSignalSpy connected(&archive, &ManagedServer::connectionChanged);
        archive.connectToServer();
        QVERIFY(archive.isConnected() || connected.wait(10000));
        QVERIFY(archive.isConnected());

        const Zuv::BackupDetailList backups{ Zuv::BackupDetail{ QStringLiteral("tag"), { { "hash", "/a" } } } };
        bool deleted = false;
        if (later) {
            QObject context;
            int answers = 0;
            QString why;
            archive.deleteBackupsLater(backups, &context, [&](bool done, const QString &error) {
                ++answers;
                deleted = done;
                why = error;
            });
            // Never from inside the call.
            QCOMPARE(answers, 0);
            QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 20000);
            if (!reason.isEmpty())
                QVERIFY2(why.contains(reason), qPrintable(why));
            QCOMPARE(why.isEmpty(), result);
        } else {
            deleted = archive.deleteBackups(backups);
        }
        QCOMPARE(deleted, result);
        QCOMPARE(countOf(server, 15), sent ? 1 : 0);
        QCOMPARE(archive.isReady(), sent);
        if (!reason.isEmpty())
            QVERIFY2(archive.lastError().contains(reason), qPrintable(archive.lastError()));
        // A version the client does not know is never signed in to.
        if (version.startsWith(QLatin1Char('2')))
            QCOMPARE(countOf(server, 4), 0);
        archive.shutdown();
    }

    void lists()
    {
        QrpcStandIn server;
        playArchive(server, Version(3, 0, 1, 0), false, QStringLiteral("true"));
        Zuv::Server archive(QHostAddress(server.host()), server.port());
        QSignalSpy connected(&archive, &ManagedServer::connectionChanged);
        archive.connectToServer();
        QVERIFY(archive.isConnected() || connected.wait(10000));
        QList<Zuv::BackupRaid> raids;
        QVERIFY(archive.backupRaids(&raids));
        QCOMPARE(raids.size(), 1);
        QCOMPARE(raids.first().text1, QStringLiteral("RAID7"));
        QCOMPARE(raids.first().address, QHostAddress(QStringLiteral("10.0.1.1")));
        archive.shutdown();
    }

    // What is asked on connecting (version, release, build, the sign-in) is
    // taken when it comes: a server that answers late or not at all never
    // holds the window's thread, and the connection is announced, as before,
    // once the sign-in is decided. With the product's time-out (10 s).
    void connectingNeverHoldsTheWindow_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("late") << false;
        QTest::newRow("silent") << true;
    }

    void connectingNeverHoldsTheWindow()
    {
        QFETCH(bool, silent);
        // Far above a loaded machine's turn, far below the time-out.
        constexpr int lateMs = 3000;
        QrpcStandIn server;
        server.setHandler([silent](const QrpcStandIn::Request &request) {
            QrpcStandIn::Answer answer;
            if (silent)
                return answer;
            switch (request.operation()) {
            case 1:
            case 3:
                answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << Version(3, 0, 1, 0); }));
                break;
            case 2:
                answer.bytes = QrpcStandIn::reply(request.id, body([](QDataStream &s) { s << QStringLiteral("b7"); }));
                break;
            default:
                answer.bytes = QrpcStandIn::reply(request.id, {});
            }
            answer.delayMs = lateMs;
            return answer;
        });
        TestSupport::EventLoopGap gap;
        Zuv::Server archive(QHostAddress(server.host()), server.port());
        QSignalSpy connected(&archive, &ManagedServer::connectionChanged);
        archive.connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 60000);
        QCOMPARE(connected.at(0).at(0).toBool(), true);
        QList<int> operations;
        for (const QrpcStandIn::Request &request : server.requests())
            operations << request.operation();
        if (silent) {
            // The version never came: the archive is not used, nobody signed in.
            QCOMPARE(operations, QList<int>{ 1 });
            QCOMPARE(archive.serverVersion(), Version());
            QVERIFY(!archive.isReady());
        } else {
            QCOMPARE(operations, (QList<int>{ 1, 3, 2, 4 }));
            QCOMPARE(archive.serverVersion(), Version(3, 0, 1, 0));
            QCOMPARE(archive.serverRelease(), Version(3, 0, 1, 0));
            QVERIFY(archive.isReady());
        }
        qInfo() << "the window's thread stood still at most" << gap.longest() << "ms";
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the window's thread stood still %1 ms").arg(gap.longest())));
        archive.shutdown();
    }

    // A site moved off the usual ports: the archive is dialled on the admin
    // server's port, never on 12100, which another site on the machine may hold.
    void followsTheAdminServersPort()
    {
        QrpcStandIn usual(QHostAddress(QHostAddress::LocalHost), 12100);
        QrpcStandIn moved;
        playArchive(moved, Version(3, 0, 1), false, QStringLiteral("true"));
        Settings::instance()->setValue(Settings::Key("admin-qrpc-port"), moved.port(), Settings::LocalStore);
        const auto restore = qScopeGuard([] {
            Settings::instance()->setValue(Settings::Key("admin-qrpc-port"), QVariant(), Settings::LocalStore);
        });
        Zuv::Server archive(QHostAddress(QStringLiteral("127.0.0.1")));
        QCOMPARE(archive.defaultPort(), moved.port());
        QSignalSpy connected(&archive, &ManagedServer::connectionChanged);
        archive.connectToServer();
        QVERIFY(archive.isConnected() || connected.wait(10000));
        QList<Zuv::BackupRaid> raids;
        QVERIFY2(archive.backupRaids(&raids), qPrintable(archive.lastError()));
        QCOMPARE(raids.size(), 1);
        // Whoever held the usual port (when this test could take it) heard nothing.
        QCOMPARE(usual.connections(), 0);
        archive.shutdown();
    }

    // Nobody listening: the calls fail at once, without a request, with a reason.
    void unreachable()
    {
        quint16 port = 0;
        {
            QrpcStandIn gone;
            port = gone.port();
        }
        Zuv::Server archive(QHostAddress(QStringLiteral("127.0.0.1")), port);
        QList<Zuv::BackupTapeServer> tapes;
        QVERIFY(!archive.backupTapeServers(&tapes));
        QVERIFY(!archive.deleteBackups({}));
        QVERIFY(archive.lastError().contains(QStringLiteral("not connected")));
        archive.shutdown();
    }
};

QTEST_GUILESS_MAIN(TestArchiveServer)
#include "tst_archiveserver.moc"
