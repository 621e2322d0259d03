// The five ingest server interfaces against the stand-in: every operation's
// request bytes and reply decoding checked against Python's struct, replies cut
// short, the signals, and the one exception mapping they share.

#include "rpccases.h"

#include "../../support/messagelog.h"

#include "clients/rpc/capturejob.h"
#include "clients/rpc/ingestcontrol.h"
#include "clients/rpc/ingestplugin.h"
#include "clients/rpc/ingestserver.h"
#include "clients/rpc/outputplugin.h"

#include <QSignalSpy>

using namespace iingest;
using QRPC::ClientObject;
using RpcCases::Operation;
using TestSupport::QrpcStandIn;

namespace {

using Op = Operation<ClientObject>;

// The order matters: the values index the expected interface names in interfaceNames() and the
// labels in eachOperation_data(), and interfaceNames() loops from Server to OutPlugin. A new kind
// needs an entry in both lists and a case in makeClient().
enum Kind { Server, Control, Job, InPlugin, OutPlugin };

// Two different ids, so that exchanged arguments show up in the bytes. connectInputToOutput, for
// one, sends kUuid and then kUuid2.
const QString kUuid = QStringLiteral("11111111-2222-4333-8444-555555555555");
const QString kUuid2 = QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
// Fixtures are written as "type:value" items, and the type prefix fixes how each item is encoded.
// This one serves as the reply of both version() and release().
const QStringList kVersion{"i32:3", "i32:3", "i32:3", "i32:-1"};
// The same time as the Media::Timecode(10, 0, 1, 2, FrameRate(25, 1, false)) built in
// operationTable() and in the "recording started" signal case. Change all three together.
const QStringList kTimecode{"i32:10", "i32:0", "i32:1", "i32:2", "i32:25", "i32:1", "bool:0"};
// Versioned frame format: 1920 x 1080, full display rectangle, 25/1, top field first, packing 0.
const QStringList kFormat{"i32:1",    "i32:1920", "i32:1080", "i32:0", "i32:0", "i32:1919", "i32:1079",
                          "i32:25",   "i32:1",    "bool:0",   "i8:3",  "i8:0"};
// A map {"port": 9000} as a variant.
const QStringList kVariantMap{"u32:8", "i8:0", "u32:1", "str:port", "u32:2", "i8:0", "i32:9000"};

// One encoded source, without the list count that the getIngestSources row puts in front. The
// u32:32 and the four raw bytes have the layout of a streamed QBitArray: 32 bits with bits 0 and 1
// set, which sourceFieldsFromTheOracle() expects back as channel mask 3. That test checks the
// decoded values one by one, so edit both together.
QStringList sourceItems()
{
    return QStringList{"uuid:" + kUuid2, "str:SDI", "uuid:" + kUuid, "str:Input one", "i32:2", "str:Cam A"} + kFormat
        + QStringList{"u32:32", "raw:03000000", "i32:0", "i32:48000", "i32:24", "i32:1", "i32:2", "bool:1",
                      "bool:0", "i32:4", "i32:1", "bool:1", "i32:-1"};
}

// An unchecked downcast. It holds only while the interface type given to op() or voidOp() agrees
// with the Kind of the same row, because makeClient() picks the object from the Kind; a mismatch
// is undefined behaviour.
template<typename T>
T &as(ClientObject &client)
{
    return static_cast<T &>(client);
}

// Wraps a typed call so that operations with different result types fit in one table. The decoded
// result is encoded again with bytesOf(), so a comparison with the reply bytes checks the decoding
// without type-specific code. R decides that encoding, which is why integer results are cast to
// qint32 in the rows.
template<typename C, typename R>
Op op(const char *name, qint32 number, QStringList arguments, QStringList result, std::function<R(C &)> f)
{
    return {name, number, arguments, result, [f](ClientObject &c) { return RpcCases::bytesOf(f(as<C>(c))); }};
}

// For operations without a result. The empty result list makes initTestCase() store an empty reply
// body for the row.
template<typename C>
Op voidOp(const char *name, qint32 number, QStringList arguments, std::function<void(C &)> f)
{
    // The empty byte array returned here equals that empty body, so eachOperation() can compare
    // void operations like the others.
    return {name, number, arguments, {}, [f](ClientObject &c) {
                f(as<C>(c));
                return QByteArray();
            }};
}

// The position of a row in the table also locates its fixtures: row i has its request at 2 * i and
// its reply at 2 * i + 1 in m_oracle.
struct Row
{
    Kind kind;
    Op op;
};

// Builds one row per operation, with the number, the argument items, the reply items and the call
// that should produce and consume them. Append within an interface rather than inserting early on:
// sourceFieldsFromTheOracle() reaches getIngestSources by its table index, 10, which equals its
// operation number only because the server rows come first.
QVector<Row> operationTable()
{
    using S = IngestServer;
    using C = IngestControl;
    using J = CaptureJob;
    const Media::Timecode tc(10, 0, 1, 2, Media::FrameRate(25, 1, false));
    // The format is filled by decoding a stream, so the rows that pass it as an argument depend on
    // its stream operators in both directions: read here, written again when the request is sent.
    Media::FrameFormat format;
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // These values must match kFormat item by item and in width, hence the explicit qint32 and
        // qint8. QRect streams its edges, not its size, and its right edge is left + width - 1, so
        // QRect(0, 0, 1920, 1080) gives 0, 0, 1919, 1079 as in kFormat.
        out << qint32(1) << qint32(1920) << qint32(1080) << QRect(0, 0, 1920, 1080) << qint32(25) << qint32(1)
            << false << qint8(3) << qint8(0);
        QDataStream in(bytes);
        in >> format;
    }
    // Overloads share a name but not a number: getSuitableOutputFormats is 12 with an id and a
    // string, and 13 with a frame format. The expected request bytes therefore tell which overload
    // was really called.
    return {
        {Server, voidOp<S>("pingServer", 0, {}, [](S &s) { s.pingServer(); })},
        {Server, op<S, Version>("version", 1, {}, kVersion, [](S &s) { return s.version(); })},
        {Server, op<S, QString>("build", 2, {}, {"str:3.3.3-17"}, [](S &s) { return s.build(); })},
        {Server, op<S, Version>("release", 3, {}, kVersion, [](S &s) { return s.release(); })},
        {Server, op<S, QUuid>("id", 4, {}, {"uuid:" + kUuid}, [](S &s) { return s.id(); })},
        {Server, op<S, QUuid>("routerID", 5, {}, {"uuid:" + kUuid}, [](S &s) { return s.routerID(); })},
        {Server, voidOp<S>("setRouterID", 6, {"uuid:" + kUuid}, [](S &s) { s.setRouterID(QUuid(kUuid)); })},
        {Server, op<S, qint32>("channels", 7, {}, {"i32:4"}, [](S &s) { return qint32(s.channels()); })},
        {Server, voidOp<S>("login", 8, {"str:alice", "str:pw"}, [](S &s) { s.login("alice", "pw"); })},
        {Server, voidOp<S>("logout", 9, {}, [](S &s) { s.logout(); })},
        {Server, op<S, QList<Ingest::Source>>("getIngestSources", 10, {}, QStringList{"u32:1"} + sourceItems(),
                                              [](S &s) { return s.getIngestSources(); })},
        {Server, op<S, QList<Ingest::OutputFormat>>("getOutputFormats", 11, {}, {"u32:0"},
                                                    [](S &s) { return s.getOutputFormats(); })},
        {Server, op<S, QList<Ingest::OutputFormat>>("getSuitableOutputFormats", 12, {"uuid:" + kUuid, "str:25"},
                                                    {"u32:0"}, [](S &s) {
                                                        return s.getSuitableOutputFormats(QUuid(kUuid), "25");
                                                    })},
        {Server, op<S, QList<Ingest::OutputFormat>>("getSuitableOutputFormats", 13, kFormat, {"u32:0"},
                                                    [format](S &s) { return s.getSuitableOutputFormats(format); })},
        {Server, op<S, QStringList>("getIngestPlugins", 14, {}, {"u32:2", "str:sdi", "str:file"},
                                    [](S &s) { return s.getIngestPlugins(); })},
        {Server, op<S, QStringList>("getOutputPlugins", 15, {}, {"u32:0"}, [](S &s) { return s.getOutputPlugins(); })},
        {Server, op<S, QUuid>("createOutputModule", 16, QStringList{"str:rawsocket", "str:"} + kVariantMap,
                              {"uuid:" + kUuid}, [](S &s) {
                                  // 9000 is an int, so the variant carries type 2 and four bytes,
                                  // as kVariantMap spells out. A qint64 or a double would change
                                  // both the type number and the width, and the request would no
                                  // longer match.
                                  return s.createOutputModule("rawsocket", "", QVariantMap{{"port", 9000}});
                              })},
        {Server, voidOp<S>("destroyOutputModule", 17, {"uuid:" + kUuid},
                           [](S &s) { s.destroyOutputModule(QUuid(kUuid)); })},
        {Server, voidOp<S>("connectInputToOutput", 18, {"uuid:" + kUuid, "uuid:" + kUuid2},
                           [](S &s) { s.connectInputToOutput(QUuid(kUuid), QUuid(kUuid2)); })},
        {Server, voidOp<S>("disconnectOutput", 19, {"uuid:" + kUuid2}, [](S &s) { s.disconnectOutput(QUuid(kUuid2)); })},
        {Server, op<S, QUuid>("getIngestModule", 20, QStringList{"str:sdi"} + kVariantMap, {"uuid:" + kUuid2},
                              [](S &s) { return s.getIngestModule("sdi", QVariantMap{{"port", 9000}}); })},
        {Server, op<S, QList<Directory>>("getDirectoryListing", 21, {"str:/a", "str:Space"},
                                         {"u32:2", "str:x", "bool:1", "bool:0", "str:y", "bool:0", "bool:1"},
                                         [](S &s) { return s.getDirectoryListing("/a", "Space"); })},
        {Server, op<S, bool>("makeDirectory", 22, {"str:/a/b", "str:Space"}, {"bool:1"},
                             [](S &s) { return s.makeDirectory("/a/b", "Space"); })},
        {Server, voidOp<S>("mount", 23,
                           {"i32:14", "u32:8", "i8:0", "u32:1", "str:media_space_name", "u32:10", "i8:0", "str:ms"},
                           [](S &s) { s.mount(QVariantMap{{"media_space_name", "ms"}}); })},
        {Server, voidOp<S>("unmount", 24, {"str:alice@ms"}, [](S &s) { s.unmount("alice@ms"); })},
        {Server, op<S, bool>("isMounted", 25, {"str:alice@ms"}, {"bool:0"}, [](S &s) { return s.isMounted("alice@ms"); })},
        {Server, op<S, QStringList>("mounted", 26, {}, {"u32:1", "str:alice@ms"}, [](S &s) { return s.mounted(); })},
        {Server, op<S, DiskInfo>("getMountDiskInfo", 27, {"str:alice@ms"}, {"i64:1000", "i64:250", "i64:750", "i32:25"},
                                 [](S &s) { return s.getMountDiskInfo("alice@ms"); })},
        {Server, op<S, bool>("acquireSource", 28, {"i32:3", "uuid:" + kUuid, "i32:0"}, {"bool:1"},
                             [](S &s) { return s.acquireSource(3, QUuid(kUuid), 0); })},
        {Server, voidOp<S>("releaseSource", 29, {"i32:3", "uuid:" + kUuid, "i32:0"},
                           [](S &s) { s.releaseSource(3, QUuid(kUuid), 0); })},
        {Server, op<S, Ingest::AcquiredSourceList>("getSourceUse", 30, {},
                                                   {"i32:1", "str:alice", "i32:3", "uuid:" + kUuid, "i32:1"},
                                                   [](S &s) { return s.getSourceUse(); })},
        {Server, op<S, Ingest::JobDescriptionList>(
                     "getCaptureJobs", 31, {"str:", "i32:-1", "i32:7", "i32:511"},
                     {"i32:1", "uuid:" + kUuid, "i32:2", "uuid:" + kUuid, "uuid:" + kUuid2, "i32:3", "str:bob", "i32:1",
                      "i32:8", "i32:-1"},
                     [](S &s) { return s.getCaptureJobs("", -1, Ingest::AnyJobType, JobAnyState); })},
        {Server, op<S, QVariant>("checkIngestServerDetails", 32, {}, kVariantMap,
                                 [](S &s) { return s.checkIngestServerDetails(); })},
        {Server, op<S, qint32>("streamingPort", 33, {}, {"i32:12111"}, [](S &s) { return qint32(s.streamingPort()); })},

        {Control, voidOp<C>("pingServer", 0, {}, [](C &c) { c.pingServer(); })},
        {Control, voidOp<C>("linkToModule", 1, {"uuid:" + kUuid}, [](C &c) { c.linkToModule(QUuid(kUuid)); })},
        {Control, voidOp<C>("unlinkFromModule", 2, {}, [](C &c) { c.unlinkFromModule(); })},
        {Control, op<C, bool>("hasDeviceControl", 3, {"i32:0"}, {"bool:1"},
                              [](C &c) { return c.hasDeviceControl(Ingest::NoDevice); })},
        {Control, op<C, QStringList>("getSourceFormats", 4, {}, {"u32:1", "str:1080i25"},
                                     [](C &c) { return c.getSourceFormats(); })},
        {Control, op<C, QVariant>("getValue", 5, {"str:gain"}, {"u32:2", "i8:0", "i32:5"},
                                  [](C &c) { return c.getValue("gain"); })},
        {Control, op<C, bool>("setValue", 6, {"str:gain", "u32:10", "i8:0", "str:high"}, {"bool:1"},
                              [](C &c) { return c.setValue("gain", QStringLiteral("high")); })},
        {Control, op<C, Media::FrameFormat>("getFrameFormat", 7, {}, kFormat, [](C &c) { return c.getFrameFormat(); })},
        {Control, op<C, Media::Timecode>("getFrameTime", 8, {}, kTimecode, [](C &c) { return c.getFrameTime(); })},
        {Control, voidOp<C>("play", 9, {}, [](C &c) { c.play(); })},
        {Control, voidOp<C>("stop", 10, {}, [](C &c) { c.stop(); })},
        {Control, voidOp<C>("pause", 11, {}, [](C &c) { c.pause(); })},
        {Control, voidOp<C>("rew", 12, {}, [](C &c) { c.rew(); })},
        {Control, voidOp<C>("ffwd", 13, {}, [](C &c) { c.ffwd(); })},
        {Control, voidOp<C>("start", 14, {}, [](C &c) { c.start(); })},
        {Control, voidOp<C>("end", 15, {}, [](C &c) { c.end(); })},
        {Control, voidOp<C>("seek", 16, kTimecode, [tc](C &c) { c.seek(tc); })},
        {Control, voidOp<C>("shuttle", 17, {"f64:-2.5"}, [](C &c) { c.shuttle(-2.5); })},
        {Control, voidOp<C>("jog", 18, {"i32:30"}, [](C &c) { c.jog(30); })},
        {Control, voidOp<C>("step", 19, {"i32:-1"}, [](C &c) { c.step(-1); })},
        {Control, op<C, double>("speed", 20, {}, {"f64:1.5"}, [](C &c) { return c.speed(); })},

        {Job, voidOp<J>("pingServer", 0, {}, [](J &j) { j.pingServer(); })},
        {Job, voidOp<J>("linkToModule", 1, {"uuid:" + kUuid}, [](J &j) { j.linkToModule(QUuid(kUuid)); })},
        {Job, voidOp<J>("unlinkFromModule", 2, {}, [](J &j) { j.unlinkFromModule(); })},
        {Job, voidOp<J>("start", 3, {}, [](J &j) { j.start(); })},
        {Job, voidOp<J>("stop", 4, {}, [](J &j) { j.stop(); })},
        {Job, op<J, qint32>("getCaptureID", 5, {}, {"i32:77"}, [](J &j) { return qint32(j.getCaptureID()); })},
        {Job, op<J, Media::Timecode>("getCurrentTime", 6, {}, kTimecode, [](J &j) { return j.getCurrentTime(); })},
        {Job, op<J, bool>("chunkNow", 7, kTimecode, {"bool:1"}, [tc](J &j) { return j.chunkNow(tc); })},

        {InPlugin, voidOp<IngestPlugin>("pingServer", 0, {}, [](IngestPlugin &p) { p.pingServer(); })},
        {InPlugin, voidOp<IngestPlugin>("linkToPlugin", 1, {"str:p1"}, [](IngestPlugin &p) { p.linkToPlugin("p1"); })},
        {InPlugin, op<IngestPlugin, qint32>("getTotalSources", 2, {}, {"i32:4"},
                                            [](IngestPlugin &p) { return qint32(p.getTotalSources()); })},

        {OutPlugin, voidOp<OutputPlugin>("pingServer", 0, {}, [](OutputPlugin &p) { p.pingServer(); })},
        {OutPlugin, voidOp<OutputPlugin>("linkToPlugin", 1, {"str:p2"}, [](OutputPlugin &p) { p.linkToPlugin("p2"); })},
        {OutPlugin, op<OutputPlugin, QList<Ingest::OutputFormat>>(
                        "getSuitableOutputFormats", 2, {"uuid:" + kUuid, "str:25"}, {"u32:0"},
                        [](OutputPlugin &p) { return p.getSuitableOutputFormats(QUuid(kUuid), "25"); })},
        {OutPlugin, op<OutputPlugin, QList<Ingest::OutputFormat>>("getAllOutputFormats", 3, {}, {"u32:0"},
                                                                  [](OutputPlugin &p) { return p.getAllOutputFormats(); })},
        {OutPlugin, op<OutputPlugin, QVariant>("getValue", 4, {"str:k", "u32:2", "i8:0", "i32:1"}, {"u32:1", "i8:0", "i8:1"},
                                               [](OutputPlugin &p) { return p.getValue("k", 1); })},
        {OutPlugin, op<OutputPlugin, bool>("setValue", 5, {"str:k", "u32:2", "i8:0", "i32:1", "i32:2"}, {"bool:1"},
                                           [](OutputPlugin &p) { return p.setValue("k", 1, 2); })},
        {OutPlugin, op<OutputPlugin, QList<Ingest::OutputFormat>>(
                        "getSuitableOutputFormats", 6, kFormat, {"u32:0"},
                        [format](OutputPlugin &p) { return p.getSuitableOutputFormats(format); })},
    };
}

// The caller owns the new client; start() puts it in m_client. The return after the switch is
// reached only for a value outside the enumeration.
ClientObject *makeClient(Kind kind)
{
    switch (kind) {
    case Server:
        return new IngestServer;
    case Control:
        return new IngestControl;
    case Job:
        return new CaptureJob;
    case InPlugin:
        return new IngestPlugin;
    case OutPlugin:
        return new OutputPlugin;
    }
    return nullptr;
}

// One message pushed by the server and what the client should make of it. The payload starts with
// the signal number as an i32, followed by the encoded arguments.
struct SignalCase
{
    const char *tag;
    Kind kind;
    QStringList payload;
    // Compared as text with QMetaMethod::methodSignature(), so it has to be in normalized form: no
    // spaces after commas, and no const or reference on the parameters.
    const char *signal; //!< the signal expected, or null for none
    QVariantList arguments;
};

} // namespace

class TestIngestInterfaces : public QObject
{
    Q_OBJECT

    QVector<Row> m_rows = operationTable();
    // Two entries for each row of m_rows, request first and then reply. Row 10 is at 20 and 21.
    QList<QByteArray> m_oracle;
    // Besides the regular signals there are messages that must emit nothing: numbers without a
    // signal, such as 9 or -1 on the server, and a known signal whose uuid has only 4 of its 16
    // bytes. Two cases send an empty list, which still has to emit.
    const QVector<SignalCase> m_signals{
        {"mounted", Server, {"i32:1", "u32:2", "str:a@x", "str:b@y"}, "mountedChanged(QStringList)",
         {QStringList{"a@x", "b@y"}}},
        {"mounted none", Server, {"i32:1", "u32:0"}, "mountedChanged(QStringList)", {QStringList()}},
        {"in use", Server, {"i32:2", "i32:1", "str:o", "i32:3", "uuid:" + kUuid, "i32:2"},
         "sourcesInUseChanged(Ingest::AcquiredSourceList)",
         {QVariant::fromValue(Ingest::AcquiredSourceList{{"o", 3, QUuid(kUuid), Ingest::SourceUsedByServer}})}},
        {"source changed", Server, {"i32:3", "uuid:" + kUuid}, "sourceChanged(QUuid)", {QUuid(kUuid)}},
        {"source added", Server, {"i32:4", "uuid:" + kUuid}, "sourceAdded(QUuid)", {QUuid(kUuid)}},
        {"source removed", Server, {"i32:5", "uuid:" + kUuid}, "sourceRemoved(QUuid)", {QUuid(kUuid)}},
        {"job created", Server, {"i32:6", "uuid:" + kUuid}, "jobCreated(QUuid)", {QUuid(kUuid)}},
        {"job destroyed", Server, {"i32:7", "uuid:" + kUuid}, "jobDestroyed(QUuid)", {QUuid(kUuid)}},
        {"jobs", Server, {"i32:8", "i32:0"}, "recordingJobsChanged(Ingest::JobDescriptionList)",
         {QVariant::fromValue(Ingest::JobDescriptionList())}},
        {"server nine", Server, {"i32:9", "i32:1"}, nullptr, {}},
        {"server minus one", Server, {"i32:-1"}, nullptr, {}},
        {"uuid cut short", Server, {"i32:3", "i32:1"}, nullptr, {}},
        {"speed", Control, {"i32:1", "f64:-0.5"}, "speedChanged(double)", {-0.5}},
        {"control source", Control, {"i32:2"}, "sourceChanged()", {}},
        {"control three", Control, {"i32:3"}, nullptr, {}},
        {"recording started", Job, QStringList{"i32:1", "str:/a.mxf"} + kTimecode,
         "recordingStarted(QString,Media::Timecode)",
         {QStringLiteral("/a.mxf"), QVariant::fromValue(Media::Timecode(10, 0, 1, 2, Media::FrameRate(25, 1, false)))}},
        {"job state", Job, {"i32:8", "i32:64"}, "stateChanged(JobState)", {QVariant::fromValue(JobStopped)}},
        {"terminated", Job, {"i32:6", "i32:12", "str:disk"}, "recordingTerminated(int,QString)",
         {12, QStringLiteral("disk")}},
        {"progress", Job, {"i32:9", "i32:50"}, "progressChanged(int)", {50}},
    };
    // Parallel to m_signals, one payload per case.
    QList<QByteArray> m_signalBytes;
    // Declared before m_client, so the client is also destroyed first when the test object goes
    // away.
    QScopedPointer<QrpcStandIn> m_server;
    QScopedPointer<ClientObject> m_client;

    void start(Kind kind)
    {
        m_server.reset(new QrpcStandIn);
        m_client.reset(makeClient(kind));
        m_client->setTimeout(10000);
        m_client->connectToServer(m_server->host(), m_server->port());
    }

private slots:
    // Qt Test runs this once before the other tests. All fixtures go to the oracle in a single
    // batch, operations first and signals after them, and the result is split at the same
    // boundary.
    void initTestCase()
    {
        QList<QStringList> fixtures;
        for (const Row &row : qAsConst(m_rows)) {
            // A request payload is the operation number followed by the arguments. For jog(30)
            // that is i32:18, i32:30.
            fixtures.append(QStringList{QStringLiteral("i32:%1").arg(row.op.number)} + row.op.arguments);
            // A void operation still gets an entry, an empty one. Without it the pairs after that
            // row would shift and 2 * row + 1 would point at another operation's bytes.
            fixtures.append(row.op.result.isEmpty() ? QStringList{QStringLiteral("raw:")} : row.op.result);
        }
        for (const SignalCase &c : m_signals)
            fixtures.append(c.payload);
        QList<QByteArray> bytes = TestSupport::streamOracle(fixtures);
        // The bytes are matched to the rows by position alone, so a count that differs must stop
        // here. A failure in initTestCase() keeps Qt Test from running the remaining tests.
        QCOMPARE(bytes.size(), fixtures.size());
        m_oracle = bytes.mid(0, 2 * m_rows.size());
        m_signalBytes = bytes.mid(2 * m_rows.size());
    }
    // Runs after each test function and each data row, also when one returned early on a failed
    // check. The client goes before the server it is connected to.
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void interfaceNames()
    {
        // In the order of Kind.
        const QStringList expected{"IngestServer", "IngestControl", "CaptureJob", "IngestPlugin", "OutputPlugin"};
        for (int kind = Server; kind <= OutPlugin; ++kind) {
            start(Kind(kind));
            QCOMPARE(m_server->interfaceNames(), QStringList{expected.at(kind)});
            // Operations are numbered by their place among the slots.
            const QMetaObject *meta = m_client->metaObject();
            QStringList slotNames;
            // Starting at methodOffset() leaves out inherited methods, so position 0 is the first
            // slot declared by the interface itself. Reordering slots changes their numbers. A
            // default argument would also do so, as moc adds a cloned slot for it.
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                if (meta->method(i).methodType() == QMetaMethod::Slot)
                    slotNames << QString::fromLatin1(meta->method(i).name());
            }
            for (const Row &row : qAsConst(m_rows)) {
                // value() gives an empty string for a number past the end, so such a row fails the
                // comparison instead of asserting in at(). The check goes from rows to slots; a
                // new slot is covered only once it has a row.
                if (row.kind == kind)
                    QCOMPARE(slotNames.value(row.op.number), QString::fromLatin1(row.op.name));
            }
        }
    }

    void eachOperation_data()
    {
        // Only the index is passed as test data; the row itself is looked up in m_rows. The number
        // is part of the tag because overloads would otherwise share one, as with server 12 and
        // 13.
        QTest::addColumn<int>("row");
        const char *kinds[] = {"server", "control", "job", "input plugin", "output plugin"};
        for (int i = 0; i < m_rows.size(); ++i)
            QTest::addRow("%s %d %s", kinds[m_rows.at(i).kind], m_rows.at(i).op.number, m_rows.at(i).op.name) << i;
    }
    // Three checks per operation: the request bytes, the reply decoded and encoded again, and the
    // same reply cut short.
    void eachOperation()
    {
        QFETCH(int, row);
        const Row &r = m_rows.at(row);
        start(r.kind);
        const QByteArray body = m_oracle.at(2 * row + 1);
        RpcCases::answerWith(*m_server, body, -1);
        const QByteArray result = r.op.call(*m_client);
        QCOMPARE(m_server->requests().first().payload.toHex(), m_oracle.at(2 * row).toHex());
        QCOMPARE(result.toHex(), body.toHex());
        // With no reply bytes there is nothing to cut off.
        if (body.isEmpty())
            return;
        // One byte less is the smallest cut and hits the last field: an i32 reply keeps three of
        // its four bytes, a bool reply becomes empty. Decoding must report this rather than return
        // a partly filled result.
        RpcCases::answerWith(*m_server, body.left(body.size() - 1));
        QVERIFY_EXCEPTION_THROWN(r.op.call(*m_client), QRPC::MalformedReplyException);
    }

    // The round trip in eachOperation() cannot notice two fields of the same type that are
    // exchanged in both the reading and the writing operator. Here each accessor is compared with
    // the value that sourceItems() put in its place.
    void sourceFieldsFromTheOracle()
    {
        start(Server);
        // The reply of table row 10, getIngestSources.
        RpcCases::answerWith(*m_server, m_oracle.at(2 * 10 + 1));
        const QList<Ingest::Source> sources = static_cast<IngestServer &>(*m_client).getIngestSources();
        QCOMPARE(sources.size(), 1);
        const Ingest::Source &s = sources.first();
        QCOMPARE(s.serverId(), QUuid(kUuid2));
        QCOMPARE(s.id(), QUuid(kUuid));
        QCOMPARE(s.name(), QStringLiteral("SDI"));
        QCOMPARE(s.index(), 2);
        QCOMPARE(s.label(), QStringLiteral("Cam A"));
        QCOMPARE(s.format().width(), 1920);
        QCOMPARE(s.audioFormat().channelMask(), 3u);
        QCOMPARE(s.audioFormat().sampleRate(), 48000);
        QCOMPARE(s.audioSource(), Ingest::AivAudio);
        QCOMPARE(s.timecodeSource(), Ingest::LtcTimecode);
        QVERIFY(s.hasDataChannels() && !s.vtrControl() && s.routerControl());
        QCOMPARE(s.frameSyncMode(), Ingest::FrameSyncResample);
        QCOMPARE(s.rs422Port(), Ingest::Rs422Port1);
        QCOMPARE(s.routerOutput(), -1);
        // The label wins here over the name, which is "SDI".
        QCOMPARE(s.displayName(), QStringLiteral("Cam A"));
    }

    void variantCountsAreChecked()
    {
        start(Server);
        // A list announcing two billion elements in a few bytes.
        RpcCases::answerWith(*m_server, QByteArray::fromHex("00000009" "00" "7fffffff") + QByteArray(12, '\0'));
        // Created before the call, so that the warning given while decoding is caught.
        TestSupport::MessageLog log;
        QVERIFY_EXCEPTION_THROWN(static_cast<IngestServer &>(*m_client).checkIngestServerDetails(),
                                 QRPC::MalformedReplyException);
        // A reply that is merely too short throws the same exception, so the warning is what ties
        // the refusal to the variant reader.
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Util::readVariant")));
    }

    // Pairs of the name sent by the server and the type expected on the client. The declared names
    // come back as they are; names that are not recognised become QRPC::UnknownExceptionException.
    // Matching is case-sensitive, as "MOUNTEXCEPTION" shows, and QRPC::OrbException itself counts
    // as unknown.
    void exceptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeName");
        for (const char *name : {"ControlException", "ModuleException", "PluginException", "ConfigurationException",
                                 "ConnectionException", "DirectoryListingException", "DirectoryCreationException",
                                 "MountException", "SourceException", "LoginException"})
            QTest::newRow(name) << name << name;
        QTest::newRow("transport") << "QRPC::LostConnectionException" << "QRPC::LostConnectionException";
        QTest::newRow("orb") << "QRPC::OrbException" << "QRPC::UnknownExceptionException";
        QTest::newRow("unknown exception") << "QRPC::UnknownExceptionException" << "QRPC::UnknownExceptionException";
        QTest::newRow("case") << "MOUNTEXCEPTION" << "QRPC::UnknownExceptionException";
        QTest::newRow("empty") << "" << "QRPC::UnknownExceptionException";
    }
    void exceptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, typeName);
        // Any name on any interface: the control interface declares no login.
        start(Control);
        m_server->setHandler([name](const QrpcStandIn::Request &request) {
            return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(request.id, name, "nope"), 0, false};
        });
        TestSupport::MessageLog log;
        bool orb = false;
        // Handlers are tried in order, so OrbException has to come before the more general
        // QRPC::Exception, or its branch would never be taken.
        try {
            static_cast<IngestControl &>(*m_client).play();
            QFAIL("no exception");
        } catch (const QRPC::OrbException &e) {
            orb = true;
            QCOMPARE(e.typeName(), typeName);
        } catch (const QRPC::Exception &e) {
            QCOMPARE(e.typeName(), typeName);
            QCOMPARE(e.message(), QStringLiteral("nope"));
        }
        // The QRPC:: types must arrive as OrbException and the declared ones must not, so that
        // callers can tell the two groups apart by catching.
        QCOMPARE(orb, typeName.startsWith(QLatin1String("QRPC::")));
        // Checked both ways: the warning appears for the unknown type and is absent for the
        // others. It is expected too when the server sends QRPC::UnknownExceptionException by
        // name.
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("was not declared in the tcidl file")),
                 typeName == QLatin1String("QRPC::UnknownExceptionException"));
    }

    // Calls the mapping directly, without a server, and looks at the C++ class thrown. The
    // exceptions() test compares type names, which alone do not prove that a catch clause for
    // LoginException would match.
    void exceptionClasses()
    {
        auto check = [](const QString &name, auto probe) {
            try {
                iingest::throwException(name, "m");
            } catch (const QRPC::Exception &e) {
                return probe(e);
            }
            // Reached only when throwException() returns without throwing, which makes the check
            // fail.
            return false;
        };
        QVERIFY(check("LoginException", [](const QRPC::Exception &e) { return dynamic_cast<const LoginException *>(&e) != nullptr; }));
        QVERIFY(check("ConfigurationException",
                      [](const QRPC::Exception &e) { return dynamic_cast<const ConfigurationException *>(&e) != nullptr; }));
        QVERIFY(check("ModuleException", [](const QRPC::Exception &e) { return !dynamic_cast<const QRPC::OrbException *>(&e); }));
    }

    void serverSignals_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < m_signals.size(); ++i)
            QTest::newRow(m_signals.at(i).tag) << i;
    }
    // Spies on all signals the interface declares, not just the expected one, so an extra or wrong
    // signal fails the case as well.
    void serverSignals()
    {
        QFETCH(int, row);
        const SignalCase &c = m_signals.at(row);
        start(c.kind);
        const QMetaObject *meta = m_client->metaObject();
        // QSignalSpy is a QObject and cannot be copied, hence the shared pointers in the list.
        QList<QSharedPointer<QSignalSpy>> spies;
        QStringList names;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // names and spies grow together, so one index serves both.
            names << QString::fromLatin1(method.methodSignature());
            spies << QSharedPointer<QSignalSpy>::create(m_client.data(), method);
        }
        // spies.at(0) is used below as the ping, which relies on pingClient() being the first
        // signal declared.
        QCOMPARE(names.first(), QStringLiteral("pingClient()"));
        // The four zero bytes are signal number 0, the ping, sent behind the message under test.
        // Once it has arrived the earlier message has been dealt with, so the absence of a signal
        // can be checked without waiting for a timeout. It also shows that the client still reads
        // on after an unknown or cut short message.
        m_server->send(QrpcStandIn::signal(m_signalBytes.at(row)) + QrpcStandIn::signal(QByteArray(4, '\0')));
        QTRY_COMPARE(spies.at(0)->count(), 1);
        for (int i = 1; i < spies.size(); ++i) {
            // For a case with a null signal this is false throughout, so each spy but the ping
            // must have stayed at zero.
            const bool expected = c.signal && names.at(i) == QLatin1String(c.signal);
            QVERIFY2(spies.at(i)->count() == (expected ? 1 : 0), qPrintable(names.at(i)));
            if (!expected)
                continue;
            const QList<QVariant> got = spies.at(i)->first();
            QCOMPARE(got.size(), c.arguments.size());
            // Compared as encoded bytes, since equality of variants holding custom types depends
            // on whether comparison is registered for them.
            for (int a = 0; a < got.size(); ++a)
                QCOMPARE(RpcCases::bytesOf(got.at(a)).toHex(), RpcCases::bytesOf(c.arguments.at(a)).toHex());
        }
    }
};

QTEST_GUILESS_MAIN(TestIngestInterfaces)
#include "tst_ingestinterfaces.moc"
