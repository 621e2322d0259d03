// The live channel control against the ingest stand-ins: recording started,
// chunked and stopped through the bound channel with answers that say whether
// the request was taken, the stop key during a recording, the transport keys
// forwarded to the source's control, and the state from the reported speed.

#include "capturerig.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"

#include "data/userdata.h"
#include "ingest/control.h"
#include "player/mediaplayerwidget.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using Ingest::CaptureConfiguration;
using Ingest::Control;
using TestSupport::MessageLog;

using namespace CaptureRig;

namespace {

Media::Timecode at(int seconds)
{
    return Media::Timecode(10, 0, seconds, 0, Media::FrameRate(25, 1, false));
}

//! A channel of \a rig with one source, a deck under remote control unless \a vtr is false.
std::unique_ptr<CaptureConfiguration> deckChannel(Rig &rig, bool vtr = true)
{
    auto c = rig.configuration();
    Ingest::Source deck = source(1);
    deck.setVtrControl(vtr);
    acquireAll(*c, { deck });
    return c;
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
        auto c = deckChannel(rig, vtr);
        MediaPlayerWidget widget;
        Control control(&widget);
        control.setConfiguration(c.get());
        QCOMPARE(control.hasTransportControl(), vtr);
        control.play();
        control.framesBack(3);
        control.stop();
        // Linked to the source and asked its speed first; the keys in the order pressed.
        QTRY_COMPARE(rig.rpc.controlCalls(), (QList<qint32>{ 1, 20, 9, 19, 10 }));
        QTRY_COMPARE(int(control.state()), state);
    }

    // A server that stands still holds neither the window nor a key: the keys
    // pressed meanwhile reach the deck once it answers, each (one pressed twice
    // goes twice), in the order pressed. The product's own time-out.
    void keysWaitForASilentServer_data()
    {
        QTest::addColumn<bool>("handshake");
        QTest::newRow("connection not answered") << true;
        QTest::newRow("link not answered") << false;
    }

    void keysWaitForASilentServer()
    {
        QFETCH(bool, handshake);
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        auto c = deckChannel(rig);
        if (handshake)
            rig.rpc.rpc().setHandshakeAnswer(-1);
        else
            rig.rpc.holdControl(true);
        MessageLog log;
        MediaPlayerWidget widget;
        Control control(&widget);
        TestSupport::EventLoopGap gap;
        control.setConfiguration(c.get());
        control.play();
        control.stop();
        control.play();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return handshake ? rig.rpc.rpc().interfaceNames().contains(QStringLiteral("IngestControl"))
                                 : !rig.rpc.controlCalls().isEmpty();
            },
            10000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        // Nothing goes ahead of the link.
        QCOMPARE(rig.rpc.controlCalls(), handshake ? QList<qint32>{} : QList<qint32>{ 1 });
        if (handshake) {
            rig.rpc.rpc().setHandshakeAnswer(0);
            rig.rpc.rpc().sendTo(QStringLiteral("IngestControl"), QByteArray(1, '\0'));
        } else {
            rig.rpc.holdControl(false);
        }
        QTRY_COMPARE(rig.rpc.controlCalls(), (QList<qint32>{ 1, 20, 9, 10, 9 }));
        QVERIFY2(!log.contains(QtWarningMsg, "caught exception") && !log.contains(QtWarningMsg, "not sent"),
                 qPrintable(log.warningText()));
        setSetting("qrpc-timeout", 3000);
    }

    // A connection that drops under the keys is said: each key that was not
    // carried out is named in the log, whether it waited for the link or for
    // its answer, and the window goes on meanwhile.
    void droppedConnectionNamesEachKey_data()
    {
        QTest::addColumn<bool>("linking");
        QTest::newRow("while linking") << true;
        QTest::newRow("keys unanswered") << false;
    }

    void droppedConnectionNamesEachKey()
    {
        QFETCH(bool, linking);
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        auto c = deckChannel(rig);
        MediaPlayerWidget widget;
        Control control(&widget);
        if (linking) {
            rig.rpc.holdControl(true);
            control.setConfiguration(c.get());
        } else {
            control.setConfiguration(c.get());
            QTRY_COMPARE(rig.rpc.controlCalls(), (QList<qint32>{ 1, 20 }));
            rig.rpc.holdControl(true);
        }
        MessageLog log;
        TestSupport::EventLoopGap gap;
        control.play();
        control.stop();
        control.play();
        const int seen = linking ? 1 : 5;
        QVERIFY(QTest::qWaitFor([&] { return rig.rpc.controlCalls().size() == seen; }, 10000));
        rig.rpc.rpc().dropConnection();
        const auto said = [&log](const char *prefix) {
            const QStringList warnings = log.warnings();
            return int(std::count_if(warnings.cbegin(), warnings.cend(),
                                     [prefix](const QString &w) { return w.startsWith(QLatin1String(prefix)); }));
        };
        QVERIFY2(QTest::qWaitFor([&] { return said("[play] -") == 2 && said("[stop] -") == 1; }, 8000),
                 qPrintable(log.warningText()));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        // Said, not sent again behind the user's back.
        QCOMPARE(rig.rpc.controlCalls().count(9), linking ? 0 : 2);
        setSetting("qrpc-timeout", 3000);
    }
};

QTEST_MAIN(TestIngestControl)
#include "tst_control.moc"
