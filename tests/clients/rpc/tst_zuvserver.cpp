// The archive server interface against the stand-in: each operation's request
// bytes and reply decoding checked against Python's struct, replies cut short,
// the restore signals and the one declared exception.

#include "rpccases.h"

#include "../../support/messagelog.h"

#include "clients/rpc/zuvserver.h"

#include <QSignalSpy>

using namespace izuv;
using namespace Zuv;
using RpcCases::Operation;
using TestSupport::QrpcStandIn;

namespace {

using Op = Operation<ZuvServer>;
using RpcCases::returning;
using RpcCases::returningNothing;

const QString kUuid = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kUuid2 = QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
// Fixture items read type:value, one for each field in wire order; the oracle turns them into the
// bytes that requests and replies are checked against.
const QStringList kVersion{"i32:2", "i32:1", "i32:0", "i32:7"};

QStringList timecode(int h, int m, int s, int f)
{
    return {QString("i32:%1").arg(h), QString("i32:%1").arg(m), QString("i32:%1").arg(s), QString("i32:%1").arg(f),
            "i32:25", "i32:1", "bool:0"};
}

// Serves in both directions: as the argument of updateRestoreJob, as the reply of getRestoreJob
// and, behind a count of 1, as that of getRestoreJobs. "fourth" comes before "third" on the wire,
// so reading those two fields in the wrong order shows when text3 is checked.
QStringList jobItems()
{
    return QStringList{"i32:42", "i32:-1", "str:one", "str:two", "str:Restore", "str:fourth", "str:third", "i32:1",
                       "uuid:" + kUuid, "i32:7", "i32:-1", "i32:-1", "i32:3", "str:Clip"}
        + timecode(10, 0, 0, 0) + timecode(10, 0, 5, 0)
        + QStringList{"str:t", "i32:8", "uuid:" + kUuid2, "uuid:00000000-0000-0000-0000-000000000000", "i32:-1",
                      "i32:0", "i32:0", "str:raid", "str:/restore", "jd:2024-03-05", "u32:3723000", "i8:1",
                      "bool:1", "i32:8", "i32:1", "str:queued"};
}

//! The job the stand-in's replies carry, read from the oracle's bytes.
RestoreJob g_job;

// R has to be named in each row because it cannot be deduced from a lambda. returning() wraps the
// call so that its result comes back as bytes, which eachOperation compares with the reply they
// were decoded from.
template<typename R>
Op op(const char *name, qint32 number, QStringList arguments, QStringList result, std::function<R(ZuvServer &)> f)
{
    return {name, number, arguments, result, returning<ZuvServer, R>(f)};
}

// With no result items the reply body is empty, so eachOperation returns before its cut-short
// half.
Op voidOp(const char *name, qint32 number, QStringList arguments, std::function<void(ZuvServer &)> f)
{
    return {name, number, arguments, {}, returningNothing<ZuvServer>(f)};
}

// Rows stand in the order of their operation numbers, 0 to 18, and have to stay so, since
// initTestCase picks the reply of getRestoreJob by position. The updateRestoreJob lambda reads
// g_job when it is called, not when the table is built, so filling it in initTestCase is early
// enough. getRestoreTargets carries an empty string next to a null one because QDataStream writes
// them differently and decoding has to keep them apart.
QVector<Op> operationTable()
{
    return {
        voidOp("pingServer", 0, {}, [](ZuvServer &s) { s.pingServer(); }),
        op<Version>("version", 1, {}, kVersion, [](ZuvServer &s) { return s.version(); }),
        op<QString>("build", 2, {}, {"str:b"}, [](ZuvServer &s) { return s.build(); }),
        op<Version>("release", 3, {}, kVersion, [](ZuvServer &s) { return s.release(); }),
        voidOp("login", 4, {"str:alice"}, [](ZuvServer &s) { s.login("alice"); }),
        op<qint32>("createRestoreJob", 5, {}, {"i32:42"}, [](ZuvServer &s) { return qint32(s.createRestoreJob()); }),
        op<bool>("updateRestoreJob", 6, jobItems(), {"bool:1"}, [](ZuvServer &s) { return s.updateRestoreJob(g_job); }),
        op<bool>("startRestoreJob", 7, {"i32:42"}, {"bool:1"}, [](ZuvServer &s) { return s.startRestoreJob(42); }),
        op<bool>("stopRestoreJob", 8, {"i32:42"}, {"bool:0"}, [](ZuvServer &s) { return s.stopRestoreJob(42); }),
        op<bool>("removeRestoreJob", 9, {"i32:42"}, {"bool:1"}, [](ZuvServer &s) { return s.removeRestoreJob(42); }),
        op<QList<RestoreJob>>("getRestoreJobs", 10, {}, QStringList{"u32:1"} + jobItems(),
                              [](ZuvServer &s) { return s.getRestoreJobs(); }),
        op<RestoreJob>("getRestoreJob", 11, {"i32:42"}, jobItems(), [](ZuvServer &s) { return s.getRestoreJob(42); }),
        op<QList<RestoreTarget>>("getRestoreTargets", 12, {}, {"u32:1", "str:a", "str:b", "str:", "nullstr", "str:e"},
                                 [](ZuvServer &s) { return s.getRestoreTargets(); }),
        voidOp("setEnabled", 13, {"bool:1"}, [](ZuvServer &s) { s.setEnabled(true); }),
        op<bool>("enabled", 14, {}, {"bool:1"}, [](ZuvServer &s) { return s.enabled(); }),
        op<bool>("deleteBackups", 15, {"i32:1", "str:tag", "i32:1", "bytes:0102", "str:/a"}, {"bool:1"},
                 [](ZuvServer &s) {
                     return s.deleteBackups({BackupDetail{"tag", {{QByteArray::fromHex("0102"), "/a"}}}});
                 }),
        op<BackupLocationOnZuvServer>("getZuvBackupLocation", 16, {"str:x", "str:y"}, {"ipv4:10.1.2.3", "str:loc"},
                                      [](ZuvServer &s) { return s.getZuvBackupLocation(Backup{"x", "y"}); }),
        op<QList<BackupRaid>>("getBackupRaids", 17, {}, {"u32:1", "ipv4:10.9.8.7", "str:r1", "str:r2"},
                              [](ZuvServer &s) { return s.getBackupRaids(); }),
        op<QList<BackupTapeServer>>("getBackupTapeServers", 18, {}, {"u32:1", "nulladdr", "str:tape"},
                                    [](ZuvServer &s) { return s.getBackupTapeServers(); }),
    };
}

// The first payload item is the signal's number and the rest are its arguments; the arguments
// member holds the values the spy should have recorded, and stays empty where no signal is
// expected.
struct SignalCase
{
    const char *tag;
    QStringList payload;
    const char *signal; //!< the signal expected, or null for none
    QVariantList arguments;
};

} // namespace

class TestZuvServer : public QObject
{
    Q_OBJECT

    QVector<Op> m_operations = operationTable();
    // Two entries for each row of m_operations: the request bytes at 2 * row, the reply bytes at 2
    // * row + 1.
    QList<QByteArray> m_oracle;
    // Numbers 0 to 6 have a signal; 7 and -1 lie just outside on either side. The two broken cases
    // of number 4 announce 2 and 2147483647 strings but carry one, so decoding has to give up at
    // the missing data and emit nothing.
    const QVector<SignalCase> m_signals{
        {"ping", {"i32:0"}, "pingClient()", {}},
        {"notification", {"i32:1", "str:hello"}, "notification(QString)", {QStringLiteral("hello")}},
        {"started", {"i32:2", "i32:42"}, "restoreStarted(int)", {42}},
        {"progress", {"i32:3", "i32:42", "i32:1", "i32:2", "i32:5"}, "restoreProgressChanged(int,int,int,int)",
         {42, 1, 2, 5}},
        {"completed", {"i32:4", "i32:42", "bool:1", "u32:2", "str:first", "str:second"},
         "restoreCompleted(int,bool,QStringList)", {42, true, QStringList{"first", "second"}}},
        {"item progress", {"i32:5", "i32:42", "uuid:" + kUuid, "i32:50"}, "itemProgressChanged(int,QUuid,int)",
         {42, QUuid(kUuid), 50}},
        {"item state", {"i32:6", "i32:42", "uuid:" + kUuid, "i32:16"}, "itemStateChanged(int,QUuid,JobState)",
         {42, QUuid(kUuid), QVariant::fromValue(JobComplete)}},
        {"completed cut short", {"i32:4", "i32:42", "bool:1", "u32:2", "str:first"}, nullptr, {}},
        {"huge message count", {"i32:4", "i32:42", "bool:1", "u32:2147483647", "str:first"}, nullptr, {}},
        {"seven", {"i32:7", "i32:1"}, nullptr, {}},
        {"minus one", {"i32:-1"}, nullptr, {}},
    };
    QList<QByteArray> m_signalBytes;
    QScopedPointer<QrpcStandIn> m_server;
    QScopedPointer<ZuvServer> m_client;

private slots:
    void initTestCase()
    {
        QList<QStringList> fixtures;
        for (const SignalCase &c : m_signals)
            fixtures.append(c.payload);
        m_signalBytes = TestSupport::streamOracle(fixtures);
        QCOMPARE(m_signalBytes.size(), m_signals.size());
        m_oracle = RpcCases::oracleBytes(m_operations);
        QCOMPARE(m_oracle.size(), 2 * m_operations.size());
        // Entry 23 is the reply of row 11, getRestoreJob. Reading it here gives updateRestoreJob a
        // job to write back, so its request bytes check the writing side against the same fixture.
        QDataStream in(m_oracle.at(2 * 11 + 1));
        in >> g_job;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(g_job.text3, QStringLiteral("third"));
    }
    // Runs before each data row too, so requests().first() in eachOperation is that row's own
    // request and not one left from the row before.
    void init()
    {
        m_server.reset(new QrpcStandIn);
        m_client.reset(new ZuvServer);
        m_client->setTimeout(10000);
        m_client->connectToServer(m_server->host(), m_server->port());
        QCOMPARE(m_server->interfaceNames(), QStringList{QStringLiteral("ZuvServer")});
    }
    void cleanup()
    {
        // The client goes first, while the server it is connected to still exists.
        m_client.reset();
        m_server.reset();
    }

    void eachOperation_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < m_operations.size(); ++i)
            QTest::newRow(m_operations.at(i).name) << i;
    }
    void eachOperation()
    {
        QFETCH(int, row);
        const Op &op = m_operations.at(row);
        const QByteArray body = m_oracle.at(2 * row + 1);
        RpcCases::answerWith(*m_server, body);
        const QByteArray result = op.call(*m_client);
        QCOMPARE(m_server->requests().first().payload.toHex(), m_oracle.at(2 * row).toHex());
        QCOMPARE(result.toHex(), body.toHex());
        if (body.isEmpty())
            return;
        // One byte less cuts into the last field: createRestoreJob gets 00 00 00 instead of 00 00
        // 00 2a. The call has to throw, not return a partly filled value.
        RpcCases::answerWith(*m_server, body.left(body.size() - 1));
        QVERIFY_EXCEPTION_THROWN(op.call(*m_client), QRPC::MalformedReplyException);
    }

    void loginException()
    {
        m_server->setHandler([](const QrpcStandIn::Request &request) {
            return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, "LoginException", "who?"), 0, false};
        });
        try {
            // The handler answers whatever is asked with the exception, so it arrives through an
            // operation other than login. The catch names the concrete type; any other exception
            // would escape and fail the test.
            m_client->createRestoreJob();
            QFAIL("no exception");
        } catch (const izuv::LoginException &e) {
            QCOMPARE(e.typeName(), QStringLiteral("LoginException"));
            QCOMPARE(e.message(), QStringLiteral("who?"));
        }
    }

    void serverSignals_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < m_signals.size(); ++i)
            QTest::newRow(m_signals.at(i).tag) << i;
    }
    void serverSignals()
    {
        QFETCH(int, row);
        const SignalCase &c = m_signals.at(row);
        const QMetaObject *meta = m_client->metaObject();
        QList<QSharedPointer<QSignalSpy>> spies;
        QStringList names;
        // Starting at methodOffset() leaves out the signals inherited from base classes, so only
        // those ZuvServer declares itself get a spy.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            names << QString::fromLatin1(method.methodSignature());
            spies << QSharedPointer<QSignalSpy>::create(m_client.data(), method);
        }
        // One signal for each of the numbers 0 to 6. moc lists signals in declaration order, and
        // the checks below rely on pingClient() being the first.
        QCOMPARE(names.size(), 7);
        TestSupport::MessageLog log;
        // A ping after it shows that later signals are still decoded.
        m_server->send(QrpcStandIn::signal(m_signalBytes.at(row)) + QrpcStandIn::signal(QByteArray(4, '\0')));
        // Four zero bytes are signal number 0, the ping, so the ping case counts its own and the
        // trailing one.
        const int pings = QString::fromLatin1(c.tag) == QLatin1String("ping") ? 2 : 1;
        // The trailing ping was sent last, so once it has arrived the case's own signal has been
        // dealt with and the counts below are final, also where none is expected.
        QTRY_COMPARE(spies.at(0)->count(), pings);
        for (int i = 1; i < spies.size(); ++i) {
            const bool expected = c.signal && names.at(i) == QLatin1String(c.signal);
            QCOMPARE(spies.at(i)->count(), expected ? 1 : 0);
            if (expected)
                QCOMPARE(spies.at(i)->first(), c.arguments);
        }
        // Only number 4 running out of data has to leave this warning; for 7 and -1 it is enough
        // that no signal is raised.
        if (!c.signal && c.payload.first() == QLatin1String("i32:4"))
            QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ends before its arguments")));
    }
};

QTEST_GUILESS_MAIN(TestZuvServer)
#include "tst_zuvserver.moc"
