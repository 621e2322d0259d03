// The admin server interface against the stand-in: every operation's request
// bytes and the decoding of its reply, checked against Python's struct; replies
// cut short; the exception mapping; the signals; and the login password kept
// out of the log.

#include "rpccases.h"

#include "../../support/messagelog.h"

#include "clients/rpc/adminserver.h"

#include <QLoggingCategory>
#include <QSignalSpy>

using namespace iadmin;
using RpcCases::Operation;
using TestSupport::QrpcStandIn;

namespace {

using Op = Operation<AdminServer>;
using RpcCases::returning;
using RpcCases::returningNothing;

// Plain text without braces, as it is appended to the oracle's "uuid:" items.
const QString kUuid = QStringLiteral("11111111-2222-4333-8444-555555555555");

// Reply body shared by version and release. The last number is negative so that a lost sign would
// show.
const QStringList kVersion{"i32:5", "i32:0", "i32:3", "i32:-1"};
// Port 44321 travels as the signed 16-bit value with its bits.
const QStringList kDetails{"ipv4:10.0.0.5", "i16:-21215", "str:kelm", "str:pa55", "str:/root"};
// Two entries behind their count: the full details, then one made of a null address, port 0 and
// null or empty strings. A null and an empty string have different bytes in a QDataStream, so the
// decoder has to keep them apart for the written-back result to match.
const QStringList kDetailsList = QStringList{"u32:2"} + kDetails + QStringList{"nulladdr", "i16:0", "nullstr",
                                                                                "str:", "nullstr"};

// Builds a table row whose result is written back with R's own stream operator. R has to be named
// at each use, because it cannot be deduced from a lambda passed as a std::function.
template<typename R>
Op op(const char *name, qint32 number, QStringList arguments, QStringList result,
      std::function<R(AdminServer &)> f)
{
    return {name, number, arguments, result, returning<AdminServer, R>(f)};
}

// A row without a result: oracleBytes() turns the empty list into an empty body, and the call
// returns empty bytes to match it.
Op voidOp(const char *name, qint32 number, QStringList arguments, std::function<void(AdminServer &)> f)
{
    return {name, number, arguments, {}, returningNothing<AdminServer>(f)};
}

// Rows stand in the order of their numbers, from 0 without gaps, so that row and operation number
// are the same. Tests that pick a fixture by operation number, such as 2 * 17 + 1, depend on this;
// add a new operation at the end with the next number.
QVector<Op> adminOperations()
{
    return {
        voidOp("pingServer", 0, {}, [](AdminServer &s) { s.pingServer(); }),
        op<Version>("version", 1, {}, kVersion, [](AdminServer &s) { return s.version(); }),
        op<QString>("build", 2, {}, {"str:build 42"}, [](AdminServer &s) { return s.build(); }),
        op<Version>("release", 3, {}, kVersion, [](AdminServer &s) { return s.release(); }),
        op<bool>("login", 4, {"str:alice", "str:s3cret", "i32:64", "str:KELM Logger/1.0"}, {"bool:1"},
                 [](AdminServer &s) { return s.login("alice", "s3cret", Kelm::LoggerApp, "KELM Logger/1.0"); }),
        voidOp("logout", 5, {}, [](AdminServer &s) { s.logout(); }),
        op<bool>("acquireChannel", 6, {"i32:7"}, {"bool:1"}, [](AdminServer &s) { return s.acquireChannel(7); }),
        voidOp("releaseChannel", 7, {"i32:-2"}, [](AdminServer &s) { s.releaseChannel(-2); }),
        op<QList<ChannelStatus>>("getChannelStatus", 8, {},
                                 {"u32:2", "i32:3", "bool:1", "str:bob", "i32:4", "bool:0", "nullstr"},
                                 [](AdminServer &s) { return s.getChannelStatus(); }),
        op<QList<Codec>>("getUserCodecs", 9, {"i32:3"}, {"u32:1", "i32:12", "str:XDCAM HD 50"},
                         [](AdminServer &s) { return s.getUserCodecs(3); }),
        op<QList<Source>>("getUserInputs", 10, {"i32:3"},
                          {"u32:1", "uuid:" + kUuid, "str:SDI", "i32:2", "str:Camera 2"},
                          [](AdminServer &s) { return s.getUserInputs(3); }),
        op<QUuid>("getServer", 11, {"i32:3"}, {"uuid:" + kUuid}, [](AdminServer &s) { return s.getServer(3); }),
        op<QList<LoggedInUser>>("getLoggedInUsers", 12, {}, {"u32:1", "str:carol", "ipv4:10.1.1.1", "i32:64"},
                                [](AdminServer &s) { return s.getLoggedInUsers(); }),
        op<ProxyMountDetails>("getProxyMountDetails", 13, {}, {"str:a", "str:b", "str:", "nullstr", "str:e", "str:f"},
                              [](AdminServer &s) { return s.getProxyMountDetails(); }),
        op<UserDetails>("getScanMountDetails", 14, {}, {"str:scan", "str:pw"},
                        [](AdminServer &s) { return s.getScanMountDetails(); }),
        op<UserDetails>("getAutomationMountDetails", 15, {}, {"str:auto", "str:pw2"},
                        [](AdminServer &s) { return s.getAutomationMountDetails(); }),
        {"getProxyManagementConfig", 16, {},
         {"bool:1", "bool:0", "bool:1", "bool:0", "bool:0", "bool:1", "i32:30", "bool:1", "u32:2", "str:a", "str:b",
          "bool:1", "u32:3600000", "jd:2024-01-31", "i32:0", "i32:0", "i32:1", "i32:0", "i32:0", "i32:0", "bool:0"},
         [](AdminServer &s) {
             // This result is written back field by field instead of through op(). The order below
             // must follow the items of the reply: six flags, the number 30, a flag, the two
             // texts, a flag, the time (3600000 ms is 01:00), the date, six i32 for the interval
             // and a last flag.
             const ProxyManagementConfig c = s.getProxyManagementConfig();
             QByteArray bytes;
             QDataStream out(&bytes, QIODevice::WriteOnly);
             out << c.flag1 << c.flag2 << c.flag3 << c.flag4 << c.flag5 << c.flag6 << c.number << c.flag8 << c.texts
                 << c.flag10 << c.time << c.date << c.interval << c.flag14;
             return bytes;
         }},
        op<ServiceDetails>("getQuillmereMasterServerDetails", 17, {}, kDetails,
                           [](AdminServer &s) { return s.getQuillmereMasterServerDetails(); }),
        op<ServiceDetails>("getDatabaseServerDetails", 18, {}, kDetails,
                           [](AdminServer &s) { return s.getDatabaseServerDetails(); }),
        op<ServiceDetails>("getFileServerDetails", 19, {}, kDetails,
                           [](AdminServer &s) { return s.getFileServerDetails(); }),
        op<ServiceDetails>("getScanServerDetails", 20, {}, kDetails,
                           [](AdminServer &s) { return s.getScanServerDetails(); }),
        op<ServiceDetails>("getAutomationServerDetails", 21, {}, kDetails,
                           [](AdminServer &s) { return s.getAutomationServerDetails(); }),
        op<ServiceDetails>("getVindlerServerDetails", 22, {}, kDetails,
                           [](AdminServer &s) { return s.getVindlerServerDetails(); }),
        op<QList<ServiceDetails>>("getIngestServersDetails", 23, {}, kDetailsList,
                                  [](AdminServer &s) { return s.getIngestServersDetails(); }),
        op<ServiceDetails>("getZuvMasterServerDetails", 24, {}, kDetails,
                           [](AdminServer &s) { return s.getZuvMasterServerDetails(); }),
        voidOp("setZuvEnabled", 25, {"bool:1"}, [](AdminServer &s) { s.setZuvEnabled(true); }),
        op<bool>("getZuvEnabled", 26, {}, {"bool:1"}, [](AdminServer &s) { return s.getZuvEnabled(); }),
        op<QString>("getNetworkMode", 27, {}, {"str:manual"}, [](AdminServer &s) { return s.getNetworkMode(); }),
        voidOp("setNetworkMode", 28, {"str:auto"}, [](AdminServer &s) { s.setNetworkMode("auto"); }),
        op<QString>("getServerName", 29, {"i32:3"}, {"str:ingest-1"},
                    [](AdminServer &s) { return s.getServerName(3); }),
        op<QList<ServiceDetails>>("getTulvoIngestServersDetails", 30, {}, kDetailsList,
                                  [](AdminServer &s) { return s.getTulvoIngestServersDetails(); }),
        voidOp("setAllowRememberMe", 31, {"bool:0"}, [](AdminServer &s) { s.setAllowRememberMe(false); }),
        op<bool>("getAllowRememberMe", 32, {}, {"bool:1"}, [](AdminServer &s) { return s.getAllowRememberMe(); }),
        op<ServiceDetails>("getDevicecontrolServerDetails", 33, {}, kDetails,
                           [](AdminServer &s) { return s.getDevicecontrolServerDetails(); }),
    };
}

} // namespace

// The oracle's bytes are made once, in initTestCase(), and only read afterwards. Server and client
// are made anew by init() for each test function and each data row, so request counts start at
// zero and a handler set by one row cannot reach the next.
class TestAdminServer : public QObject
{
    Q_OBJECT

    QVector<Op> m_operations = adminOperations();
    // Two entries for each row of m_operations: the request at 2 * row and the reply body at 2 *
    // row + 1. Row 17 has its request at 34 and its body at 35.
    QList<QByteArray> m_oracle;
    // A server signal as oracle items, and how often each of the client's Qt signals must be
    // emitted for it.
    struct SignalCase
    {
        const char *tag;
        QStringList payload;
        int status;
        // Counts only what the payload itself causes; the extra signal that serverSignals() sends
        // behind it is added there.
        int users;
        int ping;
    };
    // The first i32 picks the signal: 0 is the ping, 1 the channel status, 2 the users. An empty
    // list is still a status and is told, while a list that ends early, an unknown number or a
    // payload too short for a number must emit nothing.
    const QVector<SignalCase> m_signals{
        {"ping", {"i32:0"}, 0, 0, 1},
        {"status", {"i32:1", "u32:1", "i32:3", "bool:1", "str:bob"}, 1, 0, 0},
        {"empty status", {"i32:1", "u32:0"}, 1, 0, 0},
        {"status cut short", {"i32:1", "u32:1", "i32:3"}, 0, 0, 0},
        {"users", {"i32:2"}, 0, 1, 0},
        {"undeclared", {"i32:3", "i32:1"}, 0, 0, 0},
        {"negative", {"i32:-1"}, 0, 0, 0},
        {"no number", {"i16:1"}, 0, 0, 0},
    };
    // Same order as m_signals, one entry for each case.
    QList<QByteArray> m_signalBytes;
    QScopedPointer<QrpcStandIn> m_server;
    QScopedPointer<AdminServer> m_client;

private slots:
    void initTestCase()
    {
        QList<QStringList> fixtures;
        for (const SignalCase &c : m_signals)
            fixtures.append(c.payload);
        // All payloads go to the oracle in one call. The size checks here guard the later at()
        // calls: when initTestCase() fails, Qt Test runs none of the test functions.
        m_signalBytes = TestSupport::streamOracle(fixtures);
        QCOMPARE(m_signalBytes.size(), m_signals.size());
        m_oracle = RpcCases::oracleBytes(m_operations);
        QCOMPARE(m_oracle.size(), 2 * m_operations.size());
    }
    // Leaves the client connected, so a test starts with the handshake done and no request counted
    // yet.
    void init()
    {
        m_server.reset(new QrpcStandIn);
        m_client.reset(new AdminServer);
        // Ten seconds is ample for a reply that does come; tests that want a time-out set a
        // shorter one.
        m_client->setTimeout(10000);
        m_client->connectToServer(m_server->host(), m_server->port());
    }
    void cleanup()
    {
        // The client goes first, while its server still stands, so it never sees the connection
        // break under it.
        m_client.reset();
        m_server.reset();
    }

    // Ties the table to the class: the name sent in the handshake, and the number of each
    // operation.
    void interface()
    {
        QCOMPARE(m_client->interfaceName(), QStringLiteral("AdminServer"));
        QCOMPARE(m_server->interfaceNames(), QStringList{QStringLiteral("AdminServer")});
        // Operations are numbered by their place among the slots, from pingServer.
        const QMetaObject *meta = m_client->metaObject();
        QStringList slotNames;
        // Starting at methodOffset() leaves out the slots inherited from the base classes, and the
        // type check leaves out the signals. A slot with a default argument would be listed twice
        // by moc and shift the numbers of those after it.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Slot)
                slotNames << QString::fromLatin1(meta->method(i).name());
        }
        // Comes before the loop, so that at(op.number) stays in range.
        QCOMPARE(slotNames.size(), m_operations.size());
        for (const Op &op : qAsConst(m_operations))
            QCOMPARE(slotNames.at(op.number), QString::fromLatin1(op.name));
    }

    void eachOperation_data()
    {
        // Only the row index is a data column; the operation holds a std::function and is not
        // declared as a meta type, so the test looks it up in m_operations.
        QTest::addColumn<int>("row");
        for (int i = 0; i < m_operations.size(); ++i)
            QTest::newRow(m_operations.at(i).name) << i;
    }
    // Takes one operation through a good reply, a reply with another success status, one cut by a
    // byte and one without a body. The handler is set before each call because the call waits for
    // the answer.
    void eachOperation()
    {
        QFETCH(int, row);
        const Op &op = m_operations.at(row);
        const QByteArray request = m_oracle.at(2 * row);
        const QByteArray body = m_oracle.at(2 * row + 1);
        RpcCases::answerWith(*m_server, body);
        const QByteArray result = op.call(*m_client);
        // Exactly one request: the handshake is not counted, and the operation may not send
        // anything besides its own call.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().payload.toHex(), request.toHex());
        // The decoded result, streamed again, must give the reply's bytes back. A field skipped,
        // swapped or read with the wrong width shows here, though the test knows nothing of the
        // result's type.
        QCOMPARE(result.toHex(), body.toHex());
        // Any status but 1 is success.
        RpcCases::answerWith(*m_server, body, 2);
        QCOMPARE(op.call(*m_client).toHex(), body.toHex());
        // An operation without a result has no body to cut.
        if (body.isEmpty())
            return;
        // A reply one byte short is an error, never a result of zeros.
        RpcCases::answerWith(*m_server, body.left(body.size() - 1), 0);
        QVERIFY_EXCEPTION_THROWN(op.call(*m_client), QRPC::MalformedReplyException);
        RpcCases::answerWith(*m_server, QByteArray(), 0);
        QVERIFY_EXCEPTION_THROWN(op.call(*m_client), QRPC::MalformedReplyException);
    }

    // The port travels as i16 -21215, and 65536 - 21215 = 44321, which only an unsigned 16-bit
    // field gives back.
    void serviceDetailsPortKeepsItsBits()
    {
        RpcCases::answerWith(*m_server, m_oracle.at(2 * 17 + 1));
        const ServiceDetails details = m_client->getQuillmereMasterServerDetails();
        QCOMPARE(details.port, quint16(44321));
        QCOMPARE(details.address, QHostAddress(QStringLiteral("10.0.0.5")));
        QCOMPARE(details.root, QStringLiteral("/root"));
        TestSupport::MessageLog log;
        // Both types hold a password, and their debug output must show asterisks in its place. The
        // log has to exist before this line to catch it.
        qDebug() << details << UserDetails{"u", "secret-word"};
        QVERIFY(!log.contains(QStringLiteral("pa55")));
        QVERIFY(!log.contains(QStringLiteral("secret-word")));
        QVERIFY(log.contains(QStringLiteral("******")));
    }

    void listCountsAreChecked()
    {
        // Announces 2147483647 entries with 20 bytes behind the count. The warning looked for
        // below tells a count refused as such from a stream that merely ran out of data.
        RpcCases::answerWith(*m_server, QByteArray::fromHex("7fffffff") + QByteArray(20, '\1'));
        TestSupport::MessageLog log;
        QVERIFY_EXCEPTION_THROWN(m_client->getIngestServersDetails(), QRPC::MalformedReplyException);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("refused list count")));
    }

    void exceptions_data()
    {
        // The name the server sends, the type name and message the caller must see, and whether
        // the exception is caught as a QRPC::OrbException.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<QString>("message");
        QTest::newRow("login") << "LoginException" << "LoginException" << false << "bad password";
        QTest::newRow("channel") << "ChannelException" << "ChannelException" << false << "bad password";
        QTest::newRow("service details") << "ServiceDetailsException" << "ServiceDetailsException" << false
                                         << "bad password";
        QTest::newRow("proxy") << "ProxyException" << "ProxyException" << false << "bad password";
        QTest::newRow("time-out") << "QRPC::TimeoutException" << "QRPC::TimeoutException" << true
                                  << "bad password";
        QTest::newRow("lost") << "QRPC::LostConnectionException" << "QRPC::LostConnectionException" << true
                              << "bad password";
        QTest::newRow("not connected") << "QRPC::NotConnectedException" << "QRPC::NotConnectedException" << true
                                       << "bad password";
        QTest::newRow("already") << "QRPC::AlreadyConnectedException" << "QRPC::AlreadyConnectedException"
                                 << true << "bad password";
        QTest::newRow("connect") << "QRPC::ConnectFailedException" << "QRPC::ConnectFailedException" << true
                                 << "bad password";
        // The base class's name is not among those mapped to a class. Such a name ends as
        // UnknownExceptionException, with the name put before the message so that it is not lost.
        QTest::newRow("orb") << "QRPC::OrbException" << "QRPC::UnknownExceptionException" << true
                             << "QRPC::OrbException: bad password";
        QTest::newRow("failed write") << "QRPC::FailedWriteException" << "QRPC::UnknownExceptionException" << true
                                      << "QRPC::FailedWriteException: bad password";
        // Names are compared with their case, so this is not LoginException.
        QTest::newRow("other case") << "loginexception" << "QRPC::UnknownExceptionException" << true
                                    << "loginexception: bad password";
        // With no name to put in front, the message starts at the colon.
        QTest::newRow("empty") << "" << "QRPC::UnknownExceptionException" << true << ": bad password";
    }
    void exceptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, typeName);
        QFETCH(bool, transport);
        QFETCH(QString, message);
        // The name is captured by value, since the server keeps the handler beyond this statement.
        m_server->setHandler([name](const QrpcStandIn::Request &request) {
            return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, name, "bad password"), 0, false};
        });
        TestSupport::MessageLog log;
        try {
            // A declared exception is mapped whatever the operation declares.
            m_client->getZuvEnabled();
            QFAIL("no exception");
        } catch (const QRPC::OrbException &e) {
            // Transport failures and unknown names land here; the interface's own exceptions must
            // fall through to the next clause.
            QVERIFY(transport);
            QCOMPARE(e.typeName(), typeName);
            QCOMPARE(e.message(), message);
        } catch (const QRPC::Exception &e) {
            QVERIFY(!transport);
            QCOMPARE(e.typeName(), typeName);
            QCOMPARE(e.message(), message);
        }
        // Compared both ways: an unknown name must leave the warning, and a mapped one must not.
        const bool unknown = typeName == QLatin1String("QRPC::UnknownExceptionException");
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("Exception %1 was not declared in the tcidl file")
                                                .arg(name)),
                 unknown);
    }

    // exceptions() compares type names only; this checks that the C++ class itself can be caught,
    // and from logout() as well as from login().
    void loginExceptionClass()
    {
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, "LoginException", "denied"), 0, false};
        });
        QVERIFY_EXCEPTION_THROWN(m_client->login("a", "b", Kelm::LoggerApp, "c"), iadmin::LoginException);
        QVERIFY_EXCEPTION_THROWN(m_client->logout(), iadmin::LoginException);
    }

    // Fails a login in two ways, by an exception and by a time-out, since a failure is where a
    // call's details are likely to be logged.
    void loginPasswordIsNeverLogged()
    {
        // Debug output has to be on, or the password would be absent just because nothing was
        // logged.
        QLoggingCategory::setFilterRules(QStringLiteral("qrpc.debug=true"));
        TestSupport::MessageLog log;
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, "NoSuchException", "refused"), 0,
                                       false};
        });
        const QString password = QStringLiteral("Tr0ub4dor&3");
        QVERIFY_EXCEPTION_THROWN(m_client->login("alice", password, Kelm::LoggerApp, "agent"),
                                 QRPC::UnknownExceptionException);
        m_client->setTimeout(30);
        // An Answer with no bytes leaves the request open, so the call runs into the 30 ms
        // time-out.
        m_server->setHandler([](const QrpcStandIn::Request &) { return QrpcStandIn::Answer{}; });
        QVERIFY_EXCEPTION_THROWN(m_client->login("alice", password, Kelm::LoggerApp, "agent"),
                                 QRPC::TimeoutException);
        // Restored before the checks below, as a failing QVERIFY returns at once and would leave
        // the rule set for later tests.
        QLoggingCategory::setFilterRules(QString());
        // Login is operation 4; finding it proves that the call was logged at all.
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("operation 4")));
        QVERIFY(!log.contains(password));
        QVERIFY(!log.contains(QString::fromLatin1(password.toUtf8().toHex())));
    }

    void serverSignals_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < m_signals.size(); ++i)
            QTest::newRow(m_signals.at(i).tag) << i;
    }
    // The spies are made before anything is sent, so no emission is missed.
    void serverSignals()
    {
        QFETCH(int, row);
        const SignalCase &c = m_signals.at(row);
        const QByteArray payload = m_signalBytes.at(row);
        QSignalSpy status(m_client.data(), &AdminServer::channelStatusChanged);
        QSignalSpy users(m_client.data(), &AdminServer::loggedInUsersChanged);
        QSignalSpy ping(m_client.data(), &AdminServer::pingClient);
        // A later signal is still decoded after this one, whatever it was.
        m_server->send(QrpcStandIn::signal(payload) + QrpcStandIn::signal(QByteArray::fromHex("00000002")));
        // The "users" row therefore waits for 2 and the others for 1. Signals are handled in
        // order, so once the last has come the payload before it is dealt with, and the counts
        // below need no wait of their own.
        QTRY_COMPARE(users.count(), c.users + 1);
        QCOMPARE(status.count(), c.status);
        QCOMPARE(ping.count(), c.ping);
        // "empty status" also emits once, but has no entry to compare.
        if (status.count() == 1 && QTest::currentDataTag() == QLatin1String("status")) {
            const auto list = status.first().first().value<QList<ChannelStatus>>();
            QCOMPARE(list.size(), 1);
            // The inner parentheses keep the commas between the braces from splitting the macro's
            // arguments.
            QCOMPARE(list.first(), (ChannelStatus{3, true, "bob"}));
        }
    }
};

// The sockets need an application object with an event loop, but no GUI.
QTEST_GUILESS_MAIN(TestAdminServer)
#include "tst_adminserver.moc"
