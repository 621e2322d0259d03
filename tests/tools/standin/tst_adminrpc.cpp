// The site's admin server over a real socket, spoken to as any program on the
// machine could: what a connection gets before it signs in, after its own
// login, after its logout, and while another connection is signed in.

#include "clients/rpc/adminservicedetails.h"
#include "standin/adminrpcservice.h"
#include "standin/servicethread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "rawadmin.h"

using namespace RawAdmin;

namespace {

// One service, started before the first test, serves the whole program, and every test opens its
// own connections to its port. A test sends numbered operations and judges the reply by its
// status, by its exception, or by decoding its body with QDataStream. What is checked is mostly
// who may call what: a login belongs to the connection that made it, while the archive's login
// also depends on an admin connection being signed in. The tests share the constants below and one
// switch file, which the archive test creates and removes again.
const QString user = QStringLiteral("demo");
const QString password = QStringLiteral("admin-rpc-demo-password");
const QString databasePassword = QStringLiteral("database-password-of-the-run");
QTemporaryDir switches;
// Only a path: nothing exists there until the archive test creates the file. It is built from the
// directory above, so the two must stay in this order.
const QString archiveSilent = switches.filePath(QStringLiteral("archive-silent"));

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each test with the slot
// of the same name ending in _data, which supplies its rows.
class TestAdminRpc : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandIn::ServiceThread> m_service;

private slots:
    // Runs once before the tests; if a check fails here, Qt Test runs none of them. The state has
    // to be complete before the service is built from it. No test connects to the ports 3306 and
    // 12110, which are just values for the service to hand out.
    void initTestCase()
    {
        StandIn::AdminState state;
        state.user = user;
        state.password = password;
        state.database.address = QHostAddress(QHostAddress::LocalHost);
        state.database.port = 3306;
        state.database.username = QStringLiteral("site_user");
        state.database.password = databasePassword;
        iadmin::ServiceDetails ingest;
        ingest.address = QHostAddress(QHostAddress::LocalHost);
        ingest.port = 12110;
        ingest.password = QStringLiteral("{5e1d0000-0000-4000-8000-0000000000aa}");
        state.ingestServers.append(ingest);
        state.archiveSilentFile = archiveSilent;
        m_service = std::make_unique<StandIn::ServiceThread>(state);
        QVERIFY(m_service->startListening());
    }

    // Also runs when the set-up failed; resetting an empty pointer does nothing.
    void cleanupTestCase() { m_service.reset(); }

    void operationsNeedTheConnectionsOwnLogin_data()
    {
        QTest::addColumn<qint32>("operation");
        QTest::newRow("8 channel status") << qint32(8);
        QTest::newRow("10 user inputs") << qint32(10);
        QTest::newRow("18 database server details") << qint32(18);
        QTest::newRow("19 file server details") << qint32(19);
        QTest::newRow("20 scan server details") << qint32(20);
        QTest::newRow("21 automation server details") << qint32(21);
        QTest::newRow("22 vindler server details") << qint32(22);
        QTest::newRow("23 ingest servers") << qint32(23);
        QTest::newRow("24 zuv master details") << qint32(24);
        QTest::newRow("30 tulvo ingest servers") << qint32(30);
        QTest::newRow("33 device control details") << qint32(33);
        // A number without an operation must be refused like the others before the login, so that
        // a caller who is not signed in cannot tell which operations exist.
        QTest::newRow("an unknown operation") << qint32(77);
    }

    // Takes one connection through each change of its login and repeats the same operation after
    // each. With 18, for example, it is refused, refused after the wrong password, answered with
    // status 0, refused after logout, answered again, and refused after the failed second login.
    void operationsNeedTheConnectionsOwnLogin()
    {
        QFETCH(qint32, operation);
        RawAdminConnection caller;
        QVERIFY(caller.open(m_service->port()));
        const Reply before = caller.call(operation);
        QVERIFY2(refusedForNoLogin(before), qPrintable(before.exceptionMessage()));
        QVERIFY(!before.body.contains(databasePassword.toUtf8()));

        // A wrong password signs nobody in.
        const Reply wrong = caller.login(user, password + QStringLiteral("x"));
        QCOMPARE(wrong.status, qint16(1));
        QVERIFY(refusedForNoLogin(caller.call(operation)));

        QCOMPARE(caller.login(user, password).status, qint16(0));
        const Reply after = caller.call(operation);
        // Checked on its own, since not being refused does not show that a reply came at all.
        QVERIFY(after.received);
        QVERIFY(!refusedForNoLogin(after));
        if (operation == 77)
            QCOMPARE(after.exceptionType(), QStringLiteral("QRPC::UnknownMethod"));
        else
            QCOMPARE(after.status, qint16(0));

        // Another connection of the machine gets nothing while this one is signed in.
        RawAdminConnection other;
        // Opened while the first connection is still signed in; after the logout below, the
        // refusal would prove nothing about separate logins.
        QVERIFY(other.open(m_service->port()));
        QVERIFY(refusedForNoLogin(other.call(operation)));

        // After its logout, or a refused second login, the connection is signed out again.
        QCOMPARE(caller.call(5).status, qint16(0));
        QVERIFY(refusedForNoLogin(caller.call(operation)));
        // Signs in again so that the wrong password below meets a live login: the failed attempt
        // must end that login, not merely leave it unchanged.
        QCOMPARE(caller.login(user, password).status, qint16(0));
        QVERIFY(!refusedForNoLogin(caller.call(operation)));
        QCOMPARE(caller.login(user, QStringLiteral("guess")).status, qint16(1));
        QVERIFY(refusedForNoLogin(caller.call(operation)));
    }

    void databaseDetailsAfterLogin()
    {
        RawAdminConnection caller;
        QVERIFY(caller.open(m_service->port()));
        QCOMPARE(caller.login(user, password).status, qint16(0));
        // Goes beyond the status checked in the table test: the decoded fields must be the ones
        // put into the state at set-up.
        const Reply reply = caller.call(18);
        QCOMPARE(reply.status, qint16(0));
        iadmin::ServiceDetails details;
        QDataStream in(reply.body);
        in >> details;
        QCOMPARE(details.username, QStringLiteral("site_user"));
        QCOMPARE(details.password, databasePassword);
    }

    void signInDialogNeedsNoLogin_data()
    {
        QTest::addColumn<qint32>("operation");
        QTest::newRow("0 ping") << qint32(0);
        QTest::newRow("1 version") << qint32(1);
        QTest::newRow("2 build") << qint32(2);
        QTest::newRow("3 release") << qint32(3);
        QTest::newRow("26 zuv enabled") << qint32(26);
        QTest::newRow("27 network mode") << qint32(27);
        QTest::newRow("32 allow remember me") << qint32(32);
    }

    // Each row gets a new connection that never sends a login, so status 0 cannot come from an
    // earlier sign-in.
    void signInDialogNeedsNoLogin()
    {
        QFETCH(qint32, operation);
        RawAdminConnection caller;
        QVERIFY(caller.open(m_service->port()));
        QCOMPARE(caller.call(operation).status, qint16(0));
    }

    // The archive's interface on the same port: a site without backups, and
    // silent while its switch file exists, its connection left open.
    void archiveBesideTheAdminServer()
    {
        RawAdminConnection archive;
        // The name given on opening picks the interface; the connections opened without one talk
        // to the admin server.
        QVERIFY(archive.open(m_service->port(), QByteArrayLiteral("ZuvServer")));
        Reply version = archive.call(1);
        QCOMPARE(version.status, qint16(0));
        Version got;
        QDataStream versionIn(version.body);
        versionIn >> got;
        QCOMPARE(got, Version(3, 0, 1));
        // The archive's login names a user and no password: it is taken only
        // for a user signed in to the admin server from the same host, and
        // nothing but the versions and the login is answered before it.
        const auto archiveLogin = [&](const QString &name) {
            QByteArray arguments;
            QDataStream out(&arguments, QIODevice::WriteOnly);
            out << name;
            return archive.call(4, arguments);
        };
        for (qint32 operation : { 14, 15, 17, 18 })
            QVERIFY(refusedForNoLogin(archive.call(operation)));
        // The right name, but nobody is signed in to the admin server yet. This has to come before
        // the login below, and no sign-in of an earlier test may still count.
        QVERIFY(refusedForNoLogin(archiveLogin(user)));
        // Has to outlive the archive login further down, which is accepted only while this user is
        // signed in.
        RawAdminConnection signedIn;
        QVERIFY(signedIn.open(m_service->port()));
        QCOMPARE(signedIn.login(user, password).status, qint16(0));
        QVERIFY(refusedForNoLogin(archiveLogin(QStringLiteral("mallory"))));
        // The refused name must not have signed the archive connection in.
        QVERIFY(refusedForNoLogin(archive.call(17)));
        QCOMPARE(archiveLogin(user).status, qint16(0));
        // Both replies begin with a 32-bit count, which is 0 for a site without backups.
        for (qint32 list : { 17, 18 }) {
            const Reply reply = archive.call(list);
            QCOMPARE(reply.status, qint16(0));
            qint32 count = -1;
            QDataStream countIn(reply.body);
            countIn >> count;
            QCOMPARE(count, 0);
        }
        RawAdminConnection unknown;
        QVERIFY(!unknown.open(m_service->port(), QByteArrayLiteral("NoSuchServer")));

        // An empty file is enough, as its existence is the switch. The service is already running,
        // so it has to notice the file at the time of a call.
        QFile silent(archiveSilent);
        QVERIFY(silent.open(QIODevice::WriteOnly));
        silent.close();
        QVERIFY(!archive.call(0, QByteArray(), 1500).received);
        // The admin server goes on answering.
        RawAdminConnection admin;
        QVERIFY(admin.open(m_service->port()));
        QCOMPARE(admin.call(1).status, qint16(0));
        // The file has to be gone before the next call, which uses the same archive connection
        // without reopening it and so shows that the silence did not close it.
        QVERIFY(QFile::remove(archiveSilent));
        QCOMPARE(archive.call(1).status, qint16(0));
    }
};

QTEST_GUILESS_MAIN(TestAdminRpc)
#include "tst_adminrpc.moc"
