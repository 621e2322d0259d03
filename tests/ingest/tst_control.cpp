// The live channel control against the ingest stand-ins: recording started,
// chunked and stopped through the bound channel with answers that say whether
// the request was taken, the stop key during a recording, the transport keys
// forwarded to the source's control, and the state from the reported speed.

#include "capturerig.h"
#include "support/messagelog.h"

#include "data/userdata.h"
#include "ingest/control.h"
#include "player/mediaplayerwidget.h"

#include <QSignalSpy>
#include <QTest>

using Ingest::CaptureConfiguration;
using Ingest::Control;
using TestSupport::MessageLog;

using namespace CaptureRig;

namespace {

Media::Timecode at(int seconds)
{
    return Media::Timecode(10, 0, seconds, 0, Media::FrameRate(25, 1, false));
}

} // namespace

class TestIngestControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initSession();
    }

    void unboundControlRefusesEverything()
    {
        MediaPlayerWidget widget;
        Control control(&widget);
        MessageLog log;
        QCOMPARE(control.state(), PreviewInterface::Invalid);
        QVERIFY(!control.startRecord());
        QVERIFY(!control.stopRecord());
        QVERIFY(!control.chunkNow(at(1)));
        QVERIFY(!control.canRecord());
        QVERIFY(log.contains(QtWarningMsg, "Not connected to the server.  Can't record."));
    }

    // Each answer says whether the request was taken: a chunk the service
    // refused is not reported as made.
    void recordsThroughTheChannel()
    {
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        c->setOutputs({ output(1, "bob@news") });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QVERIFY(control.canRecord());
        QSignalSpy finished(c.get(), &Ingest::CaptureConfiguration::recordingStartFinished);
        QSignalSpy said(&control, &PreviewInterface::recordingStartChanged);
        QVERIFY(control.startRecord());
        QCOMPARE(said.count(), 1);
        QCOMPARE(said.first(), (QList<QVariant>{ true, QStringLiteral("Starting the recording...") }));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(said.last(), (QList<QVariant>{ false, QStringLiteral("The recording started.") }));
        QCOMPARE(rig.rest.startedJobs().size(), 1);
        QCOMPARE(heard([&](Ingest::Job::Done done) { c->job()->syncJob(c->job()->id(), done); }),
                 std::optional<bool>(true));
        QCOMPARE(control.state(), PreviewInterface::Recording);
        MessageLog log;
        QVERIFY(!control.startRecord());
        QVERIFY(log.contains(QtWarningMsg, "Already recording. Ignoring"));
        QCOMPARE(rig.rest.createdBodies().size(), 1);

        QVERIFY(control.chunkNow(at(2)));
        QTRY_COMPARE(rig.rest.chunks().size(), 1);
        rig.rest.setFailing(IngestRestStandIn::Chunk, 409);
        QVERIFY(control.chunkNow(at(3)));
        QTRY_VERIFY(log.contains(QtWarningMsg, "chunkNow - failed"));

        // The stop key during a recording stops the recording, not the deck.
        const int transportStops = rig.rpc.controlCalls().count(10);
        control.stop();
        QTRY_VERIFY(rig.rpc.jobCalls().contains(4));
        QCOMPARE(rig.rpc.controlCalls().count(10), transportStops);
        control.setConfiguration(nullptr);
        QCOMPARE(control.state(), PreviewInterface::Invalid);
    }

    // A start the service turns down is said in words, once the answer is in.
    void aFailedStartIsSaidInWords()
    {
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        c->setOutputs({ output(1, "bob@news") });
        rig.rest.setFailing(IngestRestStandIn::Start, 409);
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QSignalSpy said(&control, &PreviewInterface::recordingStartChanged);
        QVERIFY(control.startRecord());
        QTRY_COMPARE(said.count(), 2);
        QCOMPARE(said.last().first().toBool(), false);
        QCOMPARE(said.last().last().toString(),
                 QStringLiteral("The recording did not start: The ingest service did not start the job"));
        QVERIFY(!control.isRecording());
    }

    void refusedStartReturnsFalse()
    {
        Rig rig;
        rig.rpc.setMounted({});
        QSignalSpy spaces(rig.server.get(), &Ingest::Server::mediaSpacesChanged);
        rig.rpc.push(IngestStandIn::MountedChanged, QStringList());
        QTRY_COMPARE(spaces.count(), 1);
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        c->setOutputs({ output(1, "bob@news") });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        MessageLog log;
        QVERIFY(!control.startRecord());
        QVERIFY(log.contains(QtWarningMsg, "IngestControl::startRecord: refused:"));
        QVERIFY(rig.rest.createdBodies().isEmpty());
        QVERIFY(!control.stopRecord()); // nothing records: nothing was taken
    }

    void startNeedsTheRequiredFields()
    {
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        CaptureConfiguration::Output unnamed = output(1, "bob@news");
        unnamed.record.clipName.clear();
        c->setOutputs({ unnamed });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QSignalSpy need(c.get(), &Ingest::Configuration::needRequiredFields);
        MessageLog log;
        QVERIFY(!control.startRecord());
        QVERIFY(log.contains(QtWarningMsg, "One or more required fields is empty."));
        QCOMPARE(need.count(), 1);
        QCOMPARE(need.first().first().toStringList(), QStringList{ QStringLiteral("Clip name") });
        QVERIFY(rig.rest.createdBodies().isEmpty());
    }

    void cannotRecordWithoutARecordableOutput()
    {
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        CaptureConfiguration::Output unknownCodec = output(1, "bob@news");
        unknownCodec.record.codec = QStringLiteral("prores");
        c->setOutputs({ unknownCodec, output(1, "bob@elsewhere") });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QVERIFY(!control.canRecord());
        c->setOutputs({ unknownCodec, output(1, "bob@news") });
        QVERIFY(control.canRecord()); // output 1 will do
    }

    // canRecord runs on every media-space and job change: the server's formats
    // are asked once per connection, and again only when its sources change.
    void formatsAreAskedOncePerConnection()
    {
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        c->setOutputs({ output(1, "bob@news"), output(1, "bob@news") });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QVERIFY(control.canRecord());
        const int asked = rig.rpc.calls(11);
        QVERIFY(asked >= 1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(control.canRecord());
        QCOMPARE(rig.rpc.calls(11), asked);

        rig.rpc.setOutputFormats({ format(QStringLiteral("prores")) });
        QSignalSpy read(rig.server.get(), &Ingest::Server::outputFormatsRead);
        rig.rpc.push(IngestStandIn::SourceAdded, QUuid::createUuid());
        // Asked anew by the first look after the notice, and answered in the background.
        QTRY_VERIFY(!control.canRecord() && read.count() == 1);
        QCOMPARE(rig.rpc.calls(11), asked + 1);
    }

    // What the channel did to the control can be read back from the log.
    void followsTheChannelInTheLog_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("switched on again") << 0 << "Control::onConfigurationChanged[ACTIVE]: switching source";
        QTest::newRow("another source") << 1 << "Control::onConfigurationChanged[INGEST_SOURCE]: switching source";
        QTest::newRow("no source left") << 2
                                        << "Control::onConfigurationChanged[INGEST_SOURCE]: source has gone away, tear down";
    }

    void followsTheChannelInTheLog()
    {
        QFETCH(int, change);
        QFETCH(QString, line);
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        if (change == 0)
            c->setActive(false);
        MessageLog log;
        if (change == 0)
            c->setActive(true);
        else
            acquireAll(*c, change == 1 ? QList<Ingest::Source>{ source(2) } : QList<Ingest::Source>{});
        QVERIFY2(log.texts(QtDebugMsg).contains(line), qPrintable(log.texts(QtDebugMsg).join('\n')));
    }

    void transportGoesToTheSource_data()
    {
        QTest::addColumn<bool>("vtr");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("state");
        QTest::newRow("deck at twice the speed") << true << 2.0 << int(PreviewInterface::FastForward);
        QTest::newRow("deck backwards") << true << -1.0 << int(PreviewInterface::Rewinding);
        QTest::newRow("deck stopped") << true << 0.0 << int(PreviewInterface::Stopped);
        QTest::newRow("live source") << false << 2.0 << int(PreviewInterface::Playing);
    }

    void transportGoesToTheSource()
    {
        QFETCH(bool, vtr);
        QFETCH(double, speed);
        QFETCH(int, state);
        Rig rig;
        rig.rpc.setSpeed(speed);
        auto c = rig.configuration();
        Ingest::Source deck = source(1);
        deck.setVtrControl(vtr);
        acquireAll(*c, { deck });
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QCOMPARE(int(control.state()), state);
        QCOMPARE(control.hasTransportControl(), vtr);
        control.play();
        control.framesBack(3);
        control.stop();
        const QList<qint32> calls = rig.rpc.controlCalls();
        QVERIFY(calls.contains(1)); // linked to the source
        QVERIFY(calls.contains(9));
        QVERIFY(calls.contains(19));
        QVERIFY(calls.contains(10));
    }
};

QTEST_MAIN(TestIngestControl)
#include "tst_control.moc"
