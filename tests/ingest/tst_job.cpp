// A recording job against a capture-job stand-in (QRPC) and the ingest REST
// stand-in (HTTP): linking, the recording's events turned into states and job
// events, the progress, and a job that stays stoppable after its server
// connection was lost and a relink failed.

#include "capturerig.h"
#include "support/httpstandin.h"
#include "support/ingeststandin.h"
#include "support/messagelog.h"
#include "support/qrpcstandin.h"

#include "clients/json/ingestjsonclient.h"
#include "data/userdata.h"
#include "ingest/job.h"
#include "ingest/server.h"
#include "util/settings.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Ingest::Job;
using TestSupport::HttpStandIn;
using TestSupport::MessageLog;
using TestSupport::QrpcStandIn;

namespace {

// At this rate the four-second span that Rig::serve() hands out is 100 frames long.
const Media::FrameRate kRate(25, 1, false);

void setSetting(const char *key, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(QLatin1String(key)), value, Settings::SessionStore);
}

// Writes the values one after another with no separator or count, so the argument types decide the
// layout: qint32(4) becomes 00 00 00 04. Spell out qint32 where the protocol wants four bytes.
template<typename... T>
QByteArray streamed(const T &...values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    (out << ... << values);
    return bytes;
}

// The routes are matched on this exact path, with the id written without braces; a suffix such as
// "/start" brings its own slash.
QByteArray jobPath(const QUuid &id, const char *suffix = "")
{
    return "/ingest/jobs/" + id.toString(QUuid::WithoutBraces).toLatin1() + suffix;
}

struct Rig
{
    Rig()
    {
        QVERIFY(rest.start());
        setSetting("ingest-qrpc-port", captureJob.port());
        // Replies are chosen by operation number: 4 is the stop, which can be refused, 5 returns
        // the capture id and 6 the current timecode. Anything else, the link (1) included, gets an
        // empty reply that counts as success.
        captureJob.setHandler([this](const QrpcStandIn::Request &r) {
            switch (r.operation()) {
            case 4:
                if (refuseStop)
                    return QrpcStandIn::Answer{QrpcStandIn::exceptionReply(r.id, "ModuleException", "no such job")};
                break;
            case 5:
                return QrpcStandIn::Answer{QrpcStandIn::reply(r.id, streamed(qint32(42)))};
            case 6:
                return QrpcStandIn::Answer{QrpcStandIn::reply(r.id, streamed(current))};
            default:
                break;
            }
            return QrpcStandIn::Answer{QrpcStandIn::reply(r.id, {})};
        });
        server.reset(new Ingest::Server(QHostAddress(QHostAddress::LocalHost), QUuid::createUuid()));
        job.setServer(server.get());
        const quint16 port = rest.port();
        job.setClientFactory([port](const QHostAddress &address) {
            auto client = std::make_unique<Ingest::JSONClient>(address, QStringLiteral("bob"), QStringLiteral("pw"));
            client->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
            return client;
        });
        // Short, so that a repeated relink falls within the wait of a QTRY_VERIFY.
        job.setRelinkInterval(50);
    }

    void serve(const QUuid &id, JobState state)
    {
        Ingest::JobData data;
        data.jobId = id;
        data.state = state;
        data.requestedStart = Media::Timecode(10, 0, 0, 0, kRate);
        data.requestedEnd = Media::Timecode(10, 0, 4, 0, kRate);
        rest.clearRoutes();
        rest.addRoute("GET", jobPath(id), {HttpStandIn::json(data.toJSON())});
    }

    // Counts every request so far, so a case that cares about new calls has to remember the
    // earlier number.
    int operations(qint32 number) const
    {
        int n = 0;
        for (const QrpcStandIn::Request &r : captureJob.requests())
            n += r.operation() == number;
        return n;
    }

    // A signal is its number followed directly by its arguments: push(9, streamed(qint32(250)))
    // carries 00 00 00 09 00 00 00 FA.
    void push(qint32 number, const QByteArray &arguments)
    {
        captureJob.send(QrpcStandIn::signal(streamed(number) + arguments));
    }

    // What the handler reads comes before the server, so that it outlives the
    // server's thread.
    bool refuseStop = false;
    Media::Timecode current = Media::Timecode(10, 0, 1, 0, kRate);
    HttpStandIn rest;
    QrpcStandIn captureJob;
    std::unique_ptr<Ingest::Server> server;
    // Declared last so that it is destroyed first, while the server it points to still exists.
    Job job;
};

} // namespace

class TestIngestJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setSetting("qrpc-heartbeat", 0);
        setSetting("qrpc-timeout", 3000);
        Kelm::UserData::setCurrentLogin(QStringLiteral("bob"), QStringLiteral("pw"));
    }

    void syncLinksRunningJob_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("linked");
        QTest::newRow("in progress") << int(JobInProgress) << true;
        QTest::newRow("pending") << int(JobPending) << true;
        // A job still being configured is fetched and kept like the others, but no QRPC connection
        // is opened for it.
        QTest::newRow("configuring") << int(JobConfiguring) << false;
    }

    void syncLinksRunningJob()
    {
        QFETCH(int, state);
        QFETCH(bool, linked);
        Rig rig;
        const QUuid id = QUuid::createUuid();
        rig.serve(id, JobState(state));
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.syncJob(id, done); }), std::optional<bool>(true));
        QCOMPARE(rig.job.id(), id);
        QCOMPARE(int(rig.job.jobData().state), state);
        if (linked) {
            QTRY_COMPARE(rig.operations(1), 1);
            QCOMPARE(rig.captureJob.interfaceNames().last(), QStringLiteral("CaptureJob"));
            // The link request is the operation number followed by the 16 bytes of the job's id.
            QCOMPARE(rig.captureJob.requests().first().payload, streamed(qint32(1), id));
        } else {
            QCOMPARE(rig.captureJob.connections(), 0);
        }
    }

    // A recording must stay stoppable: a lost connection and a failed relink keep
    // the job's id, the relink is tried again, and stop() links anew by itself.
    void stoppableAfterLostConnectionAndFailedRelink()
    {
        Rig rig;
        const QUuid id = QUuid::createUuid();
        rig.serve(id, JobInProgress);
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.syncJob(id, done); }), std::optional<bool>(true));
        emit rig.server->connectionChanged(false);
        // The 404 has to be in place before the connection is reported back, or the relink would
        // succeed.
        rig.rest.clearRoutes();
        rig.rest.addRoute("GET", jobPath(id), {HttpStandIn::json(QVariantMap(), 404)});
        MessageLog log;
        emit rig.server->connectionChanged(true);
        QCOMPARE(rig.job.id(), id);
        QTRY_VERIFY(log.contains(QtWarningMsg, "its id is kept"));
        // The relink is tried again by itself.
        QTRY_VERIFY(rig.rest.routeHits("GET", jobPath(id)) >= 2);
        QCOMPARE(rig.job.id(), id);
        const int links = rig.operations(1);
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.stop(done); }), std::optional<bool>(true));
        QTRY_COMPARE(rig.operations(4), 1);
        // The job's GET still answers 404 here, so stop() has made its new link without a fresh
        // copy of the job data.
        QVERIFY(rig.operations(1) > links);
        // The stop carries no job id; the link made before it says which job is meant.
        QCOMPARE(rig.captureJob.requests().last().payload, streamed(qint32(4)));
    }

    // The job links over the same port as the server connection; when the server
    // comes back after a drop the job relinks by its kept id and can be stopped.
    void relinksAfterServerReconnect()
    {
        HttpStandIn rest;
        QVERIFY(rest.start());
        TestSupport::IngestStandIn standin;
        standin.setAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        setSetting("ingest-qrpc-port", standin.port());
        const QHostAddress local(QHostAddress::LocalHost);
        Ingest::Server server(local, QUuid());
        server.setTrustedAddress(local);
        QSignalSpy connection(&server, &Ingest::Server::connectionChanged);
        server.setMonitoringEnabled(true);
        QTRY_COMPARE(connection.count(), 1);

        const QUuid id = QUuid::createUuid();
        Ingest::JobData data;
        data.jobId = id;
        data.state = JobInProgress;
        rest.addRoute("GET", jobPath(id), {HttpStandIn::json(data.toJSON())});
        Job job;
        job.setServer(&server);
        const quint16 port = rest.port();
        job.setClientFactory([port](const QHostAddress &address) {
            auto client = std::make_unique<Ingest::JSONClient>(address, QStringLiteral("bob"), QStringLiteral("pw"));
            client->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
            return client;
        });
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { job.syncJob(id, done); }), std::optional<bool>(true));
        QTRY_COMPARE(standin.jobCalls(), QList<qint32>{1});
        QVERIFY(server.isConnected());
        QCOMPARE(server.sources().size(), 0);

        standin.rpc().dropConnection();
        // The second change is the loss. Setting the same address again brings the third, the
        // reconnection.
        QTRY_COMPARE(connection.count(), 2);
        server.setHostAddress(local);
        QTRY_COMPARE(connection.count(), 3);
        QVERIFY(connection.last().first().toBool());
        QTRY_COMPARE(standin.jobCalls(), (QList<qint32>{1, 1}));
        QCOMPARE(job.id(), id);
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { job.stop(done); }), std::optional<bool>(true));
        // The relink has already succeeded, so the stop goes out over it without another link,
        // unlike after a failed relink.
        QTRY_COMPARE(standin.jobCalls(), (QList<qint32>{1, 1, 4}));
        server.shutdown();
    }

    void refusedStopIsReported()
    {
        Rig rig;
        const QUuid id = QUuid::createUuid();
        rig.serve(id, JobInProgress);
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.syncJob(id, done); }), std::optional<bool>(true));
        // Set only after the sync, so the job is known when its stop is turned down. The refusal
        // must arrive as an answer of false; no answer at all would not match.
        rig.refuseStop = true;
        MessageLog log;
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.stop(done); }), std::optional<bool>(false));
        QVERIFY(log.contains(QtWarningMsg, "[stop] - caught exception:"));
    }

    void recordingEvents()
    {
        Rig rig;
        const QUuid id = QUuid::createUuid();
        rig.serve(id, JobPending);
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.syncJob(id, done); }), std::optional<bool>(true));
        QSignalSpy started(&rig.job, &Job::recordingStarted);
        QSignalSpy filled(&rig.job, &Job::diskFilledUp);
        QSignalSpy terminated(&rig.job, &Job::recordingTerminated);
        // Equal to the requested start that serve() hands out, so the warning about an unexpected
        // start time must stay away.
        const Media::Timecode start(10, 0, 0, 0, kRate);
        MessageLog log;
        rig.push(1, streamed(QStringLiteral("/media/a.mxf"), start));
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(rig.job.isRecording());
        QTRY_COMPARE(rig.job.captureId(), 42);
        QVERIFY(!log.contains("recording did not start at expected time"));

        // Progress from the server is clamped; the poll measures against the span.
        QSignalSpy progress(&rig.job, &Job::progressChanged);
        rig.push(9, streamed(qint32(250)));
        QTRY_COMPARE(progress.count(), 1);
        QCOMPARE(progress.last().first().toInt(), 100);
        // Calls the poll directly instead of waiting for its timer. findChild() without a name
        // returns the first QObject child it finds, so another child added to Job could be picked
        // instead.
        QVERIFY(QMetaObject::invokeMethod(rig.job.findChild<QObject *>(), "onPollTimeout"));
        QTRY_COMPARE(progress.last().first().toInt(), 25);

        rig.push(5, streamed(QStringLiteral("Proxy Storage"), start));
        QTRY_COMPARE(filled.count(), 1);
        QCOMPARE(rig.job.jobData().events.size(), 1);
        QCOMPARE(rig.job.jobData().events.first().type, QStringLiteral("ingest:job:proxy_storage_full"));

        rig.push(3, streamed(QStringLiteral("/media/a.mxf"), QStringLiteral("encoder died")));
        QTRY_COMPARE(int(rig.job.jobData().state), int(JobFailed));
        QCOMPARE(rig.job.jobData().events.first().type, QStringLiteral("ingest:job:failed"));
        // A full disk reported after the failure is still signalled, but it must not displace the
        // failure as the first event.
        rig.push(5, streamed(QStringLiteral("Proxy Storage"), start));
        QTRY_COMPARE(filled.count(), 2);
        QCOMPARE(rig.job.jobData().events.first().type, QStringLiteral("ingest:job:failed"));

        rig.push(6, streamed(qint32(42), QString()));
        QTRY_COMPARE(terminated.count(), 1);
        // The end of the recording does not overwrite a failure with another state.
        QCOMPARE(int(rig.job.jobData().state), int(JobFailed));
        QCOMPARE(rig.job.jobData().events.first().type, QStringLiteral("ingest:job:failed"));
    }

    void outputsAndJobData()
    {
        Rig rig;
        // A reference to the job's own data: the edits below change the job directly.
        Ingest::JobData &data = rig.job.jobData();
        Ingest::ChannelData channel;
        Ingest::ChannelRoleData role;
        role.addOutput(Ingest::JobOutputData());
        role.addOutput(Ingest::JobOutputData());
        channel.addSource(role);
        data.addChannel(channel);
        QCOMPARE(rig.job.outputCount(), 2);
        QVERIFY(rig.job.setCaptureData(true, 1));
        // False is returned both for a value that is already set and for an index past the two
        // outputs, 0 and 1.
        QVERIFY(!rig.job.setCaptureData(true, 1));
        QVERIFY(!rig.job.setCaptureData(true, 5));
        QVERIFY(!rig.job.outputData(5).hasCaptureData);
        QVERIFY(rig.job.outputData(1).captureData);

        MessageLog log;
        // The id is checked first and the state second; each refusal is immediate and has its own
        // warning.
        QVERIFY(!rig.job.setJobData());
        QVERIFY(log.contains(QtWarningMsg, "can't update a job with no id"));
        data.jobId = QUuid::createUuid();
        data.state = JobConfigured;
        QVERIFY(!rig.job.setJobData());
        QVERIFY(log.contains(QtWarningMsg, "isn't in configuring state"));
        data.state = JobConfiguring;
        rig.rest.addRoute("PUT", jobPath(data.jobId), {HttpStandIn::json(QVariantMap())});
        QSignalSpy changed(&rig.job, &Job::changed);
        // There are two results: the return value says at once that the update was taken, and the
        // callback gives the service's answer later.
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { QVERIFY(rig.job.setJobData(done)); }), std::optional<bool>(true));
        QCOMPARE(changed.count(), 1);
        rig.rest.addRoute("PUT", jobPath(data.jobId, "/start"), {HttpStandIn::json(QVariantMap())});
        QCOMPARE(CaptureRig::heard([&](Job::Done done) { rig.job.startJob(done); }), std::optional<bool>(true));
        QCOMPARE(int(rig.job.jobData().state), int(JobConfigured));
    }
};

// Runs with a QCoreApplication, so no widget can be created in these cases.
QTEST_GUILESS_MAIN(TestIngestJob)
#include "tst_job.moc"
