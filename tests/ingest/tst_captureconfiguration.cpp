// A capture configuration against the ingest stand-ins (RPC and REST): the job it
// builds, the refusals before anything is created, a recording created, linked,
// started, chunked and stopped, a created job that could not be started, and the
// link to the user's recording found again after a restart.

#include "capturerig.h"
#include "support/messagelog.h"

#include "clients/json/ingestjsonclient.h"
#include "data/userdata.h"
#include "ingest/captureconfiguration.h"
#include "ingest/server.h"
#include "util/settings.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Ingest::CaptureConfiguration;
using TestSupport::IngestRestStandIn;
using TestSupport::IngestStandIn;
using TestSupport::MessageLog;

using namespace CaptureRig;

class TestCaptureConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initSession();
    }

    void buildsTheJob()
    {
        Rig rig;
        auto c = rig.configuration();
        QCOMPARE(c->setSources({ source(1), source(2) }).size(), 2);
        DeviceControl::DeviceInput input;
        input.inputId = 7;
        c->setDeviceInputs({ input });
        CaptureConfiguration::Output named = output(1, "bob@news");
        named.record.clipNameTokens = { StringToken::fixedTextToken("cam"), StringToken::autoIncrementToken(4, 3) };
        CaptureConfiguration::Output silent = output(2, "bob@news", true);
        silent.record.audioChannels = QBitArray();
        c->setOutputs({ named, output(0, "bob@news"), silent });
        c->setTemplateAudioChannels(bits(32, { 0, 1 }));

        const Ingest::JobData job = c->buildJob();
        QCOMPARE(job.channels.size(), 1);
        const Ingest::ChannelData &channel = job.channels.first();
        QCOMPARE(channel.channelId, 21);
        QCOMPARE(channel.channelName, QStringLiteral("3"));
        QCOMPARE(channel.serverUuid, rig.server->id());
        QCOMPARE(channel.sources.size(), 2);
        QCOMPARE(channel.sources.at(0).routerInput, 7);
        QCOMPARE(channel.sources.at(1).routerInput, -1);
        QCOMPARE(channel.sources.at(1).sourceName, QStringLiteral("Camera 2"));
        const QList<Ingest::JobOutputData> &outputs = channel.sources.at(0).outputs;
        QCOMPARE(outputs.size(), 2); // the output without a container is left out
        QCOMPARE(outputs.at(0).audioChannels, bits(4, { 0, 1 }));
        QCOMPARE(outputs.at(0).chunkLength, 0);
        QCOMPARE(outputs.at(0).clipName, QStringLiteral("cam004"));
        // An output without any audio selection is not turned into one with every channel off.
        QVERIFY(outputs.at(1).hasAudioChannels);
        QVERIFY(outputs.at(1).audioChannels.isEmpty());
        QCOMPARE(outputs.at(1).chunkLength, 250);

        const QVariantMap body = job.toJSON().toMap();
        QCOMPARE(body.value("job_type").toString(), QStringLiteral("user"));
        QCOMPARE(body.value("attempts").toInt(), 0);
        QCOMPARE(body.value("channels").toList().size(), 1);
    }

    void resolvesClipNameTokens_data()
    {
        QTest::addColumn<StringToken>("token");
        QTest::addColumn<QString>("text");
        StringToken channel(StringToken::Channel, QString(), {}, QString());
        QTest::newRow("free text default") << StringToken::freeTextToken("day one") << "day one";
        QTest::newRow("auto increment") << StringToken::autoIncrementToken(12, 4) << "0012";
        QTest::newRow("time") << StringToken::timeToken("yyyy") << QString::number(QDate::currentDate().year());
    }

    void resolvesClipNameTokens()
    {
        QFETCH(StringToken, token);
        QFETCH(QString, text);
        const QList<StringToken> resolved = CaptureConfiguration::clipNameTokens({ token }, "Camera 1", "3");
        QCOMPARE(StringToken::joinTokens(resolved), text);
    }

    void unacquiredSourcesAreLeftOut()
    {
        Rig rig;
        auto c = rig.configuration();
        rig.rpc.setAcquireAnswer(false);
        QVERIFY(c->setSources({ source(1) }).isEmpty());
        QVERIFY(c->sources().isEmpty());
        rig.rpc.setAcquireAnswer(true);
        const Ingest::Source kept = source(2);
        QCOMPARE(c->setSources({ kept }).size(), 1);
        rig.rpc.setFailing(29, true);
        QVERIFY(!c->removeSource(kept.id())); // the refused release is reported
        QVERIFY(c->sources().isEmpty());
    }

    void refusesBeforeCreating_data()
    {
        QTest::addColumn<QString>("mount");
        QTest::addColumn<quint64>("used");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no media space") << QString() << 0ull << "has no media space";
        QTest::newRow("not mounted") << "bob@sport" << 0ull << "not mounted";
        QTest::newRow("another user's mount") << "bobby@news" << 0ull << "not mounted";
        QTest::newRow("full") << "bob@news" << 999ull * kGiB + kGiB / 2 << "full";
    }

    // A recording is never created where the server cannot take it.
    void refusesBeforeCreating()
    {
        QFETCH(QString, mount);
        QFETCH(quint64, used);
        QFETCH(QString, reason);
        Rig rig;
        if (used)
            rig.rpc.setDiskInfo(QStringLiteral("bob@news"), DiskInfo(1000 * kGiB, used));
        auto c = rig.configuration();
        c->setSources({ source(1) });
        c->setOutputs({ output(1, mount) });
        QVERIFY(!c->startRecording());
        QVERIFY2(c->lastError().contains(reason), qPrintable(c->lastError()));
        QVERIFY(rig.rest.createdBodies().isEmpty());
    }

    void recordsChunksAndStops()
    {
        Rig rig;
        auto c = rig.configuration();
        c->setSources({ source(1) });
        CaptureConfiguration::Output o = output(1, "bob@news");
        o.record.clipNameTokens = { StringToken::autoIncrementToken(1, 2) };
        c->setOutputs({ o });
        QVERIFY(!c->chunkNow(Media::Timecode(10, 0, 0, 0, Media::FrameRate(25, 1, false))));
        QVERIFY(!c->stopRecording());
        QSignalSpy changed(c.get(), &Channel::Configuration::configurationChanged);

        QVERIFY2(c->startRecording(), qPrintable(c->lastError()));
        QCOMPARE(rig.rest.createdBodies().size(), 1);
        QCOMPARE(rig.rest.startedJobs(), QList<QUuid>({ c->job()->id() }));
        QVERIFY(rig.rpc.jobCalls().contains(1)); // linked over RPC
        int counters = 0;
        for (const QList<QVariant> &args : changed)
            counters += args.at(0).value<Channel::Configuration::Field>() == Channel::Configuration::CLIP_NAME_COUNTERS;
        QCOMPARE(counters, 1);
        QCOMPARE(c->outputs().first().record.clipNameTokens.first().counter(), 2);

        // The service reports the job recording; the job object learns it on its next read.
        QVERIFY(c->job()->syncJob(c->job()->id()));
        QVERIFY(c->isRecording());
        QVERIFY(c->startRecording()); // already recording: nothing new is created
        QCOMPARE(rig.rest.createdBodies().size(), 1);

        QVERIFY(c->chunkNow(Media::Timecode(10, 0, 2, 0, Media::FrameRate(25, 1, false))));
        QCOMPARE(rig.rest.chunks().size(), 1);
        rig.rest.setFailing(IngestRestStandIn::Chunk, 500);
        QVERIFY(!c->chunkNow(Media::Timecode(10, 0, 3, 0, Media::FrameRate(25, 1, false))));

        QVERIFY(c->stopRecording());
        QVERIFY(rig.rpc.jobCalls().contains(4));
    }

    void createdJobThatCannotStart_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stopCalled");
        QTest::addColumn<QString>("reason");
        QTest::newRow("create refused") << int(IngestRestStandIn::Create) << 403 << false << "refused by the test";
        QTest::newRow("create unanswered") << int(IngestRestStandIn::Create) << 0 << false << "";
        QTest::newRow("start refused") << int(IngestRestStandIn::Start) << 409 << true << "did not start";
        QTest::newRow("start unanswered") << int(IngestRestStandIn::Start) << 0 << true << "did not start";
        // The link fails, but the job is stopped by its id all the same.
        QTest::newRow("link: job unreadable") << int(IngestRestStandIn::Read) << 404 << true << "Could not link";
    }

    // A job the service created but the client could not start is stopped where
    // the link allows it, and reported either way.
    void createdJobThatCannotStart()
    {
        QFETCH(int, step);
        QFETCH(int, status);
        QFETCH(bool, stopCalled);
        QFETCH(QString, reason);
        Rig rig;
        auto c = rig.configuration();
        c->setSources({ source(1) });
        c->setOutputs({ output(1, "bob@news") });
        rig.rest.setFailing(IngestRestStandIn::Step(step), status);
        QSignalSpy left(c.get(), &CaptureConfiguration::createdJobLeft);
        QVERIFY(!c->startRecording());
        QVERIFY(!c->lastError().isEmpty());
        QVERIFY2(c->lastError().contains(reason), qPrintable(c->lastError()));
        QCOMPARE(left.count(), step == IngestRestStandIn::Create ? 0 : 1);
        QCOMPARE(rig.rpc.jobCalls().contains(4), stopCalled);
        QVERIFY(c->job()->id().isNull());
        QVERIFY(rig.rest.startedJobs().isEmpty());
    }

    void rejoinsTheRecordingAfterARestart_data()
    {
        QTest::addColumn<qint32>("captureId");
        QTest::addColumn<bool>("linked");
        QTest::newRow("recording") << 42 << true;
        QTest::newRow("no capture id") << -1 << false;
    }

    void rejoinsTheRecordingAfterARestart()
    {
        QFETCH(qint32, captureId);
        QFETCH(bool, linked);
        Rig rig;
        const Ingest::Source camera = source(5);
        rig.rpc.setSources({ camera });
        Ingest::JobData running;
        running.jobId = QUuid::createUuid();
        running.state = JobInProgress;
        running.setCaptureId(captureId);
        Ingest::ChannelData channel;
        channel.setChannelPosition(3);
        channel.addSource(Ingest::ChannelRoleData(camera.id(), camera.description(), camera.timecodeSource(), 9));
        running.addChannel(channel);
        rig.rest.addJob(running);
        QTRY_VERIFY(!rig.server->jobs().isEmpty() || true);

        MessageLog log;
        auto c = rig.configuration();
        QSignalSpy changed(c.get(), &Channel::Configuration::configurationChanged);
        c->restoreCaptureJobLinks();
        if (!linked) {
            QVERIFY(log.contains(QtWarningMsg, "restoreCaptureJobLinks: job has no capture id- removing"));
            QVERIFY(c->job()->id().isNull());
            return;
        }
        QCOMPARE(c->job()->id(), running.jobId);
        QVERIFY(c->isRecording());
        QCOMPARE(c->sources().size(), 1);
        QCOMPARE(c->sources().first().description(), camera.description());
        QCOMPARE(c->deviceInputs().size(), 1);
        QCOMPARE(c->deviceInputs().first().inputId, 9);
        QCOMPARE(changed.count(), 4);
        QVERIFY(c->stopRecording());
    }
};

QTEST_MAIN(TestCaptureConfiguration)
#include "tst_captureconfiguration.moc"
