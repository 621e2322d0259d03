#include "clients/json/ingestjsonclient.h"
#include "standinclients.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QtTest>

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;
using TestSupport::RecordedPauses;

namespace {

const QUuid job("{10b00000-0000-4000-8000-000000000001}");
const QByteArray jobText = "10b00000-0000-4000-8000-000000000001";

//! An ingest client of the stand-in, as the ingest servers list makes it.
class Client : public Ingest::JSONClient
{
public:
    Client(quint16 port, const QString &user = QString(), const QString &password = QString())
        : Ingest::JSONClient(QHostAddress(QHostAddress::LocalHost), user, password)
    {
        pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    }
    // The base class goes first, so the timeout set here holds even if the base sets one of its
    // own.
    void headers(SyncHttp *connection) const override
    {
        Ingest::JSONClient::headers(connection);
        connection->setTimeout(300);
    }
};

// Only the job id is filled in, as it is the one thing that the thumbnail and preview port
// requests carry in their bodies.
CaptureDescription capture()
{
    CaptureDescription description;
    description.jobId = job;
    return description;
}

} // namespace

class TestIngestJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ports_data();
    void ports();
    void jobCreatedOnceWithoutSecretsInTheLog();
    void jobCalls_data();
    void jobCalls();
    void captureCalls_data();
    void captureCalls();
    void previewDescriptionStream();

private:
    HttpStandIn m_server;
};

void TestIngestJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

// Qt Test calls this after each test function and after each data row. Without it
// requests().first() would return a request of an earlier row, and the checks for exactly one
// request would fail.
void TestIngestJSONClient::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void TestIngestJSONClient::ports_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("scheme");
    // The variant decides port and scheme together: 0 and 2 use scheme 1, while 1 uses scheme 0 on
    // its own port.
    QTest::newRow("0") << 0 << 12114 << 1;
    QTest::newRow("1") << 1 << 12111 << 0;
    QTest::newRow("2") << 2 << 12184 << 1;
    QTest::newRow("other") << 5 << 12114 << 1; // the ingest kind's own port
}

void TestIngestJSONClient::ports()
{
    QFETCH(int, variant);
    QFETCH(int, port);
    QFETCH(int, scheme);
    // This client is not pointed anywhere, so port() and scheme() show what the constructor
    // derived from the variant. No request is sent.
    const Ingest::JSONClient client(QHostAddress(QHostAddress::LocalHost), job, variant);
    QCOMPARE(client.port(), port);
    QCOMPARE(client.scheme(), scheme);
    QCOMPARE(client.hostId(), job);
    // The constructor that takes a user and password maps the variant in the same way: 2 gives
    // 12184 here too.
    QCOMPARE(Ingest::JSONClient(QHostAddress(QHostAddress::LocalHost), "u", "p", 2).port(), 12184);
}

void TestIngestJSONClient::jobCreatedOnceWithoutSecretsInTheLog()
{
    HttpStandInReply lost = HttpStandIn::json(job.toString(), 201);
    // The job is made but its answer does not reach the client, which has to ask again. The
    // route's second reply holds a random id, so getting the id of "job" back proves that the
    // repeat was given the first recording. A repeat handled as a new job would return the random
    // id.
    lost.answer = false;
    m_server.addRoute("POST", "/ingest/jobs", { lost, HttpStandIn::json(QUuid::createUuid().toString(), 201) });
    RecordedPauses pauses;
    Client client(m_server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
    Ingest::JobData data;
    data.name = QStringLiteral("Match");
    data.user = QStringLiteral("ann");
    // This is the job's own password, distinct from the "pw" with which the client logs in.
    data.password = QStringLiteral("job-s3cret");
    // The log has to exist before createJob, or messages written during the call would be missed.
    MessageLog log;
    QCOMPARE(client.createJob(data), job);
    QCOMPARE(m_server.routeHits("POST", "/ingest/jobs"), 1); // no second recording
    const QVariantMap sent = TestSupport::jsonBody(m_server.requests().first()).toMap();
    // The password travels encoded, and decodePassword must bring back the original text.
    QCOMPARE(Ingest::JobData::decodePassword(sent.value("password").toString()), QStringLiteral("job-s3cret"));
    QVERIFY(log.contains(QtDebugMsg, "Ingest::JSONClient: createJob"));
    // Both forms are searched for, since decodePassword can turn the encoded one back into the
    // password.
    for (const QString &text : log.texts())
        QVERIFY2(!text.contains(sent.value("password").toString()) && !text.contains("job-s3cret"), qPrintable(text));
}

void TestIngestJSONClient::jobCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<HttpStandInReply>("reply");
    // An invalid QVariant here means that the request must have an empty body. The "update" row is
    // the exception: it leaves the body unchecked.
    QTest::addColumn<QVariant>("body");
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<QString>("error");

    QTest::newRow("start") << "start" << QByteArray("PUT") << "/ingest/jobs/" + jobText + "/start"
                           << HttpStandIn::json(QVariant()) << QVariant() << QVariant(true) << "";
    // The start time of one hour at 25 frames per second is sent as the four timecode fields
    // followed by the rate: "01:00:00:00" and "25/1", joined by a colon.
    QTest::newRow("chunk at") << "chunk" << QByteArray("PUT") << "/ingest/jobs/" + jobText + "/chunk"
                              << HttpStandIn::json(QVariant()) << QVariant(QVariantMap{ { "at", "01:00:00:00:25/1" } })
                              << QVariant(true) << "";
    // A default Timecode has no rate. The request is still sent, but without a body, so there is
    // no "at" for the server to read.
    QTest::newRow("chunk without rate") << "chunk-now" << QByteArray("PUT") << "/ingest/jobs/" + jobText + "/chunk"
                                        << HttpStandIn::json(QVariant()) << QVariant() << QVariant(true) << "";
    // The path has the job id without braces, while the message uses QUuid::toString(), which adds
    // them. The reply is appended as received, so the JSON quotes around the text remain part of
    // the message.
    QTest::newRow("chunk refused") << "chunk" << QByteArray("PUT") << "/ingest/jobs/" + jobText + "/chunk"
                                   << HttpStandIn::json("not recording", 409)
                                   << QVariant(QVariantMap{ { "at", "01:00:00:00:25/1" } }) << QVariant(false)
                                   << "Failed to chunk job: " + job.toString() + ": \"not recording\"";
    // For this call the result is the name read from the returned job, which shows that the reply
    // was parsed and not merely accepted.
    QTest::newRow("get") << "get" << QByteArray("GET") << "/ingest/jobs/" + jobText
                         << HttpStandIn::json(QVariantMap{ { "job_id", job.toString() }, { "name", "Match" } })
                         << QVariant() << QVariant("Match") << "";
    QTest::newRow("update") << "update" << QByteArray("PUT") << "/ingest/jobs/" + jobText
                            << HttpStandIn::json(QVariant()) << QVariant() << QVariant(true) << "";
}

void TestIngestJSONClient::jobCalls()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(HttpStandInReply, reply);
    QFETCH(QVariant, body);
    QFETCH(QVariant, result);
    QFETCH(QString, error);
    m_server.addRoute(method, path, { reply });
    Client client(m_server.port(), QStringLiteral("ann"), QStringLiteral("pw"));
    QVariant got;
    if (call == QLatin1String("start")) {
        got = client.startJob(job);
    } else if (call == QLatin1String("chunk")) {
        got = client.chunkJob(job, Media::Timecode(1, 0, 0, 0, Media::FrameRate(25, 1)));
    } else if (call == QLatin1String("chunk-now")) {
        got = client.chunkJob(job, Media::Timecode());
    } else if (call == QLatin1String("get")) {
        got = client.getJob(job).name;
    } else {
        // With only the job id set, the path /ingest/jobs/<id> must come from data.jobId.
        Ingest::JobData data;
        data.jobId = job;
        got = client.updateJob(data);
    }
    QCOMPARE(got, result);
    // The error is compared even where the call succeeds: those rows expect an empty text, so a
    // successful call must leave no message behind.
    QCOMPARE(Util::JSONClient::lastError(), error);
    const HttpStandInRequest request = m_server.requests().first();
    // There are three cases: a given body must match, a row without one must have sent nothing,
    // and "update" is left out because it does send job data.
    if (body.isValid())
        QCOMPARE(TestSupport::jsonBody(request), body);
    else if (call != QLatin1String("update"))
        QVERIFY(request.body.isEmpty());
}

void TestIngestJSONClient::captureCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<HttpStandInReply>("reply");
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<QString>("error");
    QByteArray png;
    {
        // The picture is encoded in memory, and its width of 2 is the result the "thumbnail" row
        // expects. The block closes the buffer before png is used.
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QVariantMap good{ { "server_id", job.toString() }, { "job_id", job.toString() }, { "channel", 2 } };
    // The second entry lacks both ids. It is reported as an invalid description but stays in the
    // list with channel 0, so the caller gets { 2, 0 } together with an error.
    QTest::newRow("captures") << "captures" << HttpStandIn::json(QVariantList{ good, QVariantMap{ { "clipname", "x" } } })
                              << QVariant(QVariantList{ 2, 0 }) << "GET: 'getCaptureDescriptions' invalid description";
    // When the request itself fails the list is empty, and the message says "failed" instead of
    // "invalid description".
    QTest::newRow("captures fail") << "captures" << HttpStandIn::json("no", 500) << QVariant(QVariantList{})
                                   << "GET: 'getCaptureDescriptions' failed";
    QTest::newRow("thumbnail") << "thumbnail" << HttpStandInReply{ 200, {}, png, true, false } << QVariant(2) << "";
    // Status 200 alone is not enough: bytes that do not decode give a null image, whose width is
    // 0, and set an error.
    QTest::newRow("thumbnail not a picture") << "thumbnail" << HttpStandInReply{ 200, {}, "text", true, false }
                                             << QVariant(0) << "POST: 'getThumbnail' failed - invalid image";
    QTest::newRow("ports") << "ports"
                           << HttpStandIn::json(QVariantMap{ { "server", "10.2.3.4" }, { "video_port", 9000 },
                                                             { "audio_port", 9001 } })
                           << QVariant(QVariantList{ "10.2.3.4", 9000, 9001 }) << "";
    // A missing port becomes 0 and sets an error, while the address and video port that could be
    // read are still returned.
    QTest::newRow("ports without audio") << "ports"
                                         << HttpStandIn::json(QVariantMap{ { "server", "10.2.3.4" }, { "video_port", 9000 } })
                                         << QVariant(QVariantList{ "10.2.3.4", 9000, 0 })
                                         << "POST: 'getPreviewPorts' invalid description";
    // 70000 exceeds 65535, the highest port number. It must become 0; simply cut to 16 bits it
    // would be 4464, which looks like a usable port.
    QTest::newRow("port out of range") << "ports"
                                       << HttpStandIn::json(QVariantMap{ { "server", "10.2.3.4" }, { "video_port", 70000 },
                                                                         { "audio_port", 9001 } })
                                       << QVariant(QVariantList{ "10.2.3.4", 0, 9001 })
                                       << "POST: 'getPreviewPorts' invalid description";
}

void TestIngestJSONClient::captureCalls()
{
    QFETCH(QString, call);
    QFETCH(HttpStandInReply, reply);
    QFETCH(QVariant, result);
    QFETCH(QString, error);
    // All three routes get the row's reply, whichever one the row calls; the count at the end
    // shows that just one was used.
    m_server.addRoute("GET", "/getCaptures", { reply });
    m_server.addRoute("POST", "/getThumbnail", { reply });
    m_server.addRoute("POST", "/getPreviewPorts", { reply });
    Client client(m_server.port());
    MessageLog log;
    QVariant got;
    if (call == QLatin1String("captures")) {
        QVariantList channels;
        for (const CaptureDescription &description : client.getCaptureDescriptions())
            channels << description.channel;
        got = channels;
        // Both "captures" rows end in an error, so the warning is expected for the invalid entry
        // as well as for the failed request.
        QVERIFY(log.contains(QtWarningMsg, "Ingest::JSONClient: getCaptureDescriptions"));
    } else if (call == QLatin1String("thumbnail")) {
        got = client.getThumbnail(capture()).width();
        // getThumbnail sends the job id without braces, while getPreviewPorts below sends it with
        // them. The two formats are separate expectations and must not be merged.
        QCOMPARE(TestSupport::jsonBody(m_server.requests().first()),
                 QVariant(QVariantMap{ { "job-uuid", QString::fromLatin1(jobText) } }));
    } else {
        const PreviewDescription ports = client.getPreviewPorts(capture());
        got = QVariantList{ ports.hostAddress.toString(), ports.videoPort, ports.audioPort };
        QCOMPARE(TestSupport::jsonBody(m_server.requests().first()),
                 QVariant(QVariantMap{ { "job-uuid", job.toString() } }));
    }
    QCOMPARE(got, result);
    // Only the beginning of the message is compared, so details may follow it.
    QVERIFY2(Util::JSONClient::lastError().startsWith(error), qPrintable(Util::JSONClient::lastError()));
    QCOMPARE(m_server.requests().size(), 1); // capture calls are never repeated
    // Job calls go below /ingest; the capture calls must not pick up that prefix.
    QVERIFY(!m_server.requests().first().target.startsWith("/ingest"));
}

void TestIngestJSONClient::previewDescriptionStream()
{
    PreviewDescription sent;
    sent.hostAddress = QHostAddress(QStringLiteral("10.9.8.7"));
    sent.videoPort = 1234;
    sent.audioPort = 1235;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The description is streamed as a QVariant, which works only if the meta-type system
        // knows the type's stream operators. The fields are compared one by one after reading.
        out << QVariant::fromValue(sent);
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    const PreviewDescription got = read.value<PreviewDescription>();
    QCOMPARE(got.hostAddress, sent.hostAddress);
    QCOMPARE(got.videoPort, sent.videoPort);
    QCOMPARE(got.audioPort, sent.audioPort);
}

QTEST_MAIN(TestIngestJSONClient)
#include "tst_ingestjsonclient.moc"
