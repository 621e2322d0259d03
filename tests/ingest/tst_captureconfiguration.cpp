// A capture configuration against the ingest stand-ins (RPC and REST): the job it
// builds, the refusals before anything is created, a recording created, linked,
// started, chunked and stopped, a created job that could not be started, and the
// link to the user's recording found again after a restart.

#include "capturerig.h"
#include "support/eventloopgap.h"
#include "support/messagelog.h"
#include "support/qrpcstandin.h"

#include "clients/json/ingestjsonclient.h"
#include "data/userdata.h"
#include "ingest/captureconfiguration.h"
#include "ingest/server.h"
#include "session/adminserver.h"
#include "clients/rpc/adminservicedetails.h"
#include "clients/rpc/adminsource.h"
#include "util/version.h"
#include "util/settings.h"
#include "widgets/customui/customconfiguration.h"

#include "clients/json/devicecontroljsonclient.h"
#include "media/audioinfo.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using Ingest::CaptureConfiguration;
using TestSupport::IngestRestStandIn;
using TestSupport::IngestStandIn;
using TestSupport::MessageLog;
using TestSupport::QrpcStandIn;

using namespace CaptureRig;

namespace {

// The device-control service of the REST stand-in, as the product asks it.
std::unique_ptr<DeviceControl::JSONClient> devicesAt(quint16 port)
{
    auto client = std::make_unique<DeviceControl::JSONClient>(QHostAddress(QHostAddress::LocalHost),
                                                              Util::Credentials("bob", "pw"));
    client->pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
    return client;
}

// Asks for crosspoint 0 and waits for its answer: neither the call nor the wait
// for the router may hold the window.
void crosspointWithoutWaiting(CaptureConfiguration &c, QSignalSpy &answered)
{
    // Two measures are needed. The clock times the call to setCrosspoint alone, while the gap,
    // opened before the call, also covers the wait for the answer. A call that returns at once but
    // blocks later in a handler shows up only in the gap.
    TestSupport::EventLoopGap gap;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(c.setCrosspoint(0));
    const qint64 took = clock.elapsed();
    QVERIFY(QTest::qWaitFor([&] { return !answered.isEmpty(); }, 10000));
    QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the call took %1 ms").arg(took)));
    QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
             qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
}

// A valid metadata template; \a channels, when not null, its audio-channel
// selection as the service writes it (channel numbers from 1).
Kelm::CustomConfiguration audioTemplate(const QString &channels)
{
    Kelm::CustomMetaDataConfigurationData data;
    data.setID(12);
    // A null string and an empty one differ here. Null leaves the settings untouched, giving a
    // template with no selection at all, while an empty string would still write the
    // audio_channels key.
    if (!channels.isNull())
        data.settingsFromJSON({ { QStringLiteral("audio_channels"), channels } });
    return Kelm::CustomConfiguration(data);
}

} // namespace

// Tests that talk to a server build a Rig of their own, but the settings, the Admin::Server
// instance and m_admin outlast a single test. Tests that change qrpc-timeout therefore set it to
// 3000 again at their end, and the two admin tests depend on the order of their rows. QtTest runs
// the slots in the order they are declared and takes rows from the slot of the same name with
// _data added.
class TestCaptureConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initSession();
    }

    // Three outputs and two sources go in, with one router input between them. Router inputs pair
    // with sources by position: the first source gets input 7, and the second, having no partner,
    // gets -1.
    void buildsTheJob()
    {
        Rig rig;
        auto c = rig.configuration();
        QCOMPARE(acquireAll(*c, { source(1), source(2) }).size(), 2);
        DeviceControl::DeviceInput input;
        input.inputId = 7;
        c->setDeviceInputs({ input });
        CaptureConfiguration::Output named = output(1, "bob@news");
        named.record.clipNameTokens = { StringToken::fixedTextToken("cam"), StringToken::autoIncrementToken(4, 3) };
        CaptureConfiguration::Output silent = output(2, "bob@news", true);
        // The bits are emptied while the output still says it has a selection. Narrowing by the
        // template "1 2" must leave this array empty and not pad it to the template's size.
        silent.record.audioChannels = QBitArray();
        c->setOutputs({ named, output(0, "bob@news"), silent });
        c->setTemplateSource([] { return audioTemplate(QStringLiteral("1 2")); });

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
        // The middle output, made with 0, is dropped, so indexes shift: outputs.at(1) of the job
        // is the third output given to setOutputs.
        const QList<Ingest::JobOutputData> &outputs = channel.sources.at(0).outputs;
        QCOMPARE(outputs.size(), 2); // the output without a container is left out
        // The template counts channels from 1 and the bit array from 0, so "1 2" selects bits 0
        // and 1 of the output's four.
        QCOMPARE(outputs.at(0).audioChannels, bits(4, { 0, 1 }));
        QCOMPARE(outputs.at(0).chunkLength, 0);
        // The tokens are joined without a separator: the fixed text "cam", then counter 4 padded
        // to three digits, "004".
        QCOMPARE(outputs.at(0).clipName, QStringLiteral("cam004"));
        // An output without any audio selection is not turned into one with every channel off.
        QVERIFY(outputs.at(1).hasAudioChannels);
        QVERIFY(outputs.at(1).audioChannels.isEmpty());
        QCOMPARE(outputs.at(1).chunkLength, 250);

        // The same job is now checked in the form it has as JSON, where the keys matter to the
        // service that reads them.
        const QVariantMap body = job.toJSON().toMap();
        QCOMPARE(body.value("job_type").toString(), QStringLiteral("user"));
        QCOMPARE(body.value("attempts").toInt(), 0);
        QCOMPARE(body.value("channels").toList().size(), 1);
    }

    // The job records the channels both the output and the current metadata
    // template select; without a template, or a template without a selection,
    // the output's own.
    void theTemplateNarrowsTheAudio_data()
    {
        // With valid false the test hands over a default-constructed template and ignores the
        // channels column. The second row has a valid template but a null string, so the two ways
        // of having no selection are covered separately.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QBitArray>("recorded");
        QTest::newRow("no template") << false << QString() << bits(4, { 0, 1, 2, 3 });
        QTest::newRow("template without a selection") << true << QString() << bits(4, { 0, 1, 2, 3 });
        QTest::newRow("template channels 1-2") << true << "1 2" << bits(4, { 0, 1 });
        // Channels 3 to 8 are bits 2 to 7, but the output has four bits, so just 2 and 3 remain.
        // The result keeps the output's size and does not grow to the template's.
        QTest::newRow("template channels 3-8") << true << "3 4 5 6 7 8" << bits(4, { 2, 3 });
    }

    void theTemplateNarrowsTheAudio()
    {
        QFETCH(bool, valid);
        QFETCH(QString, channels);
        Rig rig;
        auto c = rig.configuration();
        QCOMPARE(acquireAll(*c, { source(1) }).size(), 1);
        c->setOutputs({ output(1, "bob@news") });
        // The template is handed over as a function, so the configuration can ask for the current
        // one when it needs it. The lambda copies the row's values, since it is kept beyond this
        // statement.
        c->setTemplateSource([=] { return valid ? audioTemplate(channels) : Kelm::CustomConfiguration(); });
        const Ingest::JobData job = c->buildJob();
        QCOMPARE(job.channels.size(), 1);
        QCOMPARE(job.channels.first().sources.size(), 1);
        const QList<Ingest::JobOutputData> &outputs = job.channels.first().sources.first().outputs;
        QCOMPARE(outputs.size(), 1);
        QVERIFY(outputs.first().hasAudioChannels);
        QTEST(outputs.first().audioChannels, "recorded");
    }

    void resolvesClipNameTokens_data()
    {
        QTest::addColumn<StringToken>("token");
        QTest::addColumn<QString>("text");
        StringToken channel(StringToken::Channel, QString(), {}, QString());
        QTest::newRow("free text default") << StringToken::freeTextToken("day one") << "day one";
        // Counter 12 in a field of four digits becomes "0012"; the second argument is the width,
        // not a step.
        QTest::newRow("auto increment") << StringToken::autoIncrementToken(12, 4) << "0012";
        QTest::newRow("time") << StringToken::timeToken("yyyy") << QString::number(QDate::currentDate().year());
    }

    void resolvesClipNameTokens()
    {
        QFETCH(StringToken, token);
        QFETCH(QString, text);
        // The function is static, so the tokens can be resolved without a rig, a channel or a
        // server. The source and channel names are passed in directly.
        const QList<StringToken> resolved = CaptureConfiguration::clipNameTokens({ token }, "Camera 1", "3");
        QCOMPARE(StringToken::joinTokens(resolved), text);
    }

    // Covers both directions of a refusal: a source the server will not hand over does not join,
    // and a source it will not take back still leaves the channel.
    void unacquiredSourcesAreLeftOut()
    {
        Rig rig;
        auto c = rig.configuration();
        MessageLog log;
        rig.rpc.setAcquireAnswer(false);
        // setSources returns what the channel holds at that moment, so an empty result means only
        // that no answer has come yet. The warning that follows shows that the server refused.
        QVERIFY(c->setSources({ source(1) }).isEmpty());
        QTRY_VERIFY(log.contains(QtWarningMsg, "could not acquire"));
        QVERIFY(c->sources().isEmpty());
        rig.rpc.setAcquireAnswer(true);
        const Ingest::Source kept = source(2);
        QCOMPARE(acquireAll(*c, { kept }).size(), 1);
        // Operation 29 is the release. removeSource takes the source out of the channel at once
        // and returns true, so the failing release cannot change the result of the call.
        rig.rpc.setFailing(29, true);
        QVERIFY(c->removeSource(kept.id()));
        QVERIFY(c->sources().isEmpty());
        // The refused release is reported when the server answers.
        QTRY_VERIFY(log.contains(QtWarningMsg, "CaptureConfiguration::removeSource: the server did not release"));
    }


    // A server that stops answering holds none of the channel's calls to it: the
    // window goes on, and the channel keeps what the server last confirmed.
    void silentServerHoldsNoChannelCall_data()
    {
        // The call column picks the branch of the switch below. The operation column is the RPC
        // operation that call has to send, so the test can tell a call that did not block from one
        // that asked nothing.
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("operation");
        QTest::newRow("take another source") << 0 << 28;
        QTest::newRow("remove a source") << 1 << 29;
        QTest::newRow("rejoin the recording") << 2 << 31;
        QTest::newRow("whether it can record") << 3 << 27;
    }

    void silentServerHoldsNoChannelCall()
    {
        QFETCH(int, call);
        QFETCH(int, operation);
        // A null value takes the tests' short time-out away, so the product's own applies. A call
        // that waited for the silent server would then stand out clearly as a stall.
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        MessageLog log;
        auto c = rig.configuration();
        const Ingest::Source held = source(1);
        QCOMPARE(acquireAll(*c, { held }).size(), 1);
        c->setOutputs({ output(1, "bob@news") });
        QVERIFY(c->canRecordToOutput(0));
        // The channel's first look for a recording to rejoin has its answer.
        QTRY_VERIFY(log.contains(QtDebugMsg, "No current job on"));
        // Silence starts only here because the set-up needs answers: the acquire must be
        // confirmed, and the first look for a recording, which uses operation 31 as well, must be
        // over before the calls are counted.
        rig.rpc.setSilent(true);
        const int asked = rig.rpc.calls(operation);
        TestSupport::EventLoopGap gap;
        switch (call) {
        case 0:
            // The second source has been asked for but not confirmed, so the returned list still
            // holds just the first.
            QCOMPARE(c->setSources({ held, source(2) }), QList<Ingest::Source>{ held });
            break;
        case 1:
            QVERIFY(c->removeSource(held.id()));
            break;
        case 2:
            c->restoreCaptureJobLinks();
            break;
        case 3:
            // canRecordToOutput was true a moment ago with fresh figures. Moving the rig's clock
            // on by 60000 makes them stale, so the same question now answers false at once and
            // sends operation 27 for new ones.
            rig.now += 60000; // the figures have aged
            QVERIFY(!c->canRecordToOutput(0));
            break;
        }
        QVERIFY(QTest::qWaitFor([&] { return rig.rpc.calls(operation) > asked; }, 10000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        // Removal takes effect without the server's word, leaving no source. The other three calls
        // leave the one confirmed source, and the source asked for in the first case has not
        // slipped in.
        QCOMPARE(c->sources().size(), call == 1 ? 0 : 1);
        QVERIFY(c->job()->id().isNull());
        setSetting("qrpc-timeout", 3000);
    }

    // A source dropped while the server was asked for it is given back when the
    // server hands it over, not held by a channel that no longer shows it.
    void sourceDroppedWhileAskedIsGivenBack()
    {
        // The 300 ms delay keeps the acquire open while the second setSources empties the list.
        // Nothing can be released yet at that point, as the server has not handed the source over.
        Rig rig;
        auto c = rig.configuration();
        rig.rpc.setDelay(28, 300);
        QVERIFY(c->setSources({ source(1) }).isEmpty());
        QVERIFY(c->setSources({}).isEmpty());
        // The release can follow only once the late acquire has been answered, hence the retrying
        // check. One release for one acquire leaves nothing held on the server.
        QTRY_COMPARE(rig.rpc.calls(29), 1);
        QVERIFY(c->sources().isEmpty());
        // Two sources asked together join in the order asked.
        rig.rpc.setDelay(28, 0);
        const Ingest::Source one = source(1), two = source(2);
        QCOMPARE(acquireAll(*c, { one, two }), (QList<Ingest::Source>{ one, two }));
        // The count is unchanged from the check above: two sources that are still wanted when
        // their answers come are not given back.
        QCOMPARE(rig.rpc.calls(29), 1);
    }

    // An acquire or a release whose answer never comes is heard of all the same,
    // whether the connection drops under it or the server stays silent: the
    // channel logs what became of the source.
    void unansweredSourceCallsAreHeardOf_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("warning");
        const QString leftOut = QStringLiteral("could not acquire");
        const QString kept = QStringLiteral("CaptureConfiguration::removeSource: the server did not release");
        QTest::newRow("acquire, connection dropped") << 28 << true << leftOut;
        QTest::newRow("release, connection dropped") << 29 << true << kept;
        QTest::newRow("acquire, server silent") << 28 << false << leftOut;
        QTest::newRow("release, server silent") << 29 << false << kept;
    }

    // Each row sends one acquire or release into silence, then either drops the connection or lets
    // the short time-out run out. Either way the channel must log a warning while the event loop
    // keeps turning.
    void unansweredSourceCallsAreHeardOf()
    {
        QFETCH(int, operation);
        QFETCH(bool, drop);
        QFETCH(QString, warning);
        // The product's own time-out where the connection drops, so that only the
        // drop can bring the answer in time; a short one where the server is silent.
        setSetting("qrpc-timeout", drop ? QVariant() : QVariant(1500));
        Rig rig;
        auto c = rig.configuration();
        const Ingest::Source held = source(1);
        QCOMPARE(acquireAll(*c, { held }).size(), 1);
        MessageLog log;
        rig.rpc.setSilent(true);
        const int asked = rig.rpc.calls(operation);
        TestSupport::EventLoopGap gap;
        // In the acquire case the held source is listed again, so that it is kept and the new one
        // is the sole source asked for. Leaving it out would also cause a release.
        if (operation == 28)
            QVERIFY(c->setSources({ held, source(2) }).size() == 1);
        else
            QVERIFY(c->removeSource(held.id()));
        QVERIFY(QTest::qWaitFor([&] { return rig.rpc.calls(operation) > asked; }, 10000));
        if (drop)
            rig.rpc.rpc().dropConnection();
        // The limit of 8000 ms leaves ample room for the 1500 ms time-out of the silent rows. On
        // failure the warnings that did arrive are printed.
        QVERIFY2(QTest::qWaitFor([&] { return log.contains(QtWarningMsg, warning); }, 8000),
                 qPrintable(log.warnings().join('\n')));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        // An unanswered acquire leaves just the source held before, and an unanswered release
        // still removes the source from the channel, as a refused one does.
        QCOMPARE(c->sources().size(), operation == 28 ? 1 : 0);
        setSetting("qrpc-timeout", 3000);
    }

    // A source asked for again while the server has not answered the first ask is
    // not asked for twice; it joins once, when the answer comes.
    void sourceAskedTwiceIsAcquiredOnce()
    {
        Rig rig;
        auto c = rig.configuration();
        const Ingest::Source one = source(1);
        const int asked = rig.rpc.calls(28);
        // With 500 ms before the answer, both setSources calls fall while the first acquire is
        // open. Without the delay the second call might find the source already held and prove
        // nothing.
        rig.rpc.setDelay(28, 500);
        QVERIFY(c->setSources({ one }).isEmpty());
        QVERIFY(c->setSources({ one }).isEmpty());
        QTRY_COMPARE(c->sources(), QList<Ingest::Source>{ one });
        QCOMPARE(rig.rpc.calls(28), asked + 1);
        // A release here would mean that the repeated ask had been treated as dropping the source
        // and taking it again.
        QCOMPARE(rig.rpc.calls(29), 0);
    }

    void refusesBeforeCreating_data()
    {
        QTest::addColumn<QString>("mount");
        QTest::addColumn<quint64>("used");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("directory");
        QTest::newRow("no media space") << QString() << 0ull << "has no media space" << QString();
        QTest::newRow("not mounted") << "bob@sport" << 0ull << "not mounted" << QString();
        // "bobby" starts with "bob", so a comparison by prefix would accept this mount. The user's
        // name has to match as a whole.
        QTest::newRow("another user's mount") << "bobby@news" << 0ull << "not mounted" << QString();
        // Of the 1000 GiB set in the test, 999.5 are used. The half GiB left is more than nothing,
        // yet it counts as full, so the check keeps a reserve.
        QTest::newRow("full") << "bob@news" << 999ull * kGiB + kGiB / 2 << "full" << QString();
        // The path goes down into day1, back up to the media space, then up once more out of it
        // and into etc. Starting with a harmless folder shows that the whole path is followed, not
        // just its first part.
        QTest::newRow("folder climbing out") << "bob@news" << 0ull << "outside its media space" << "day1/../../etc";
        // The same climb with backslashes: they must count as separators too, or the whole string
        // would pass as one odd folder name.
        QTest::newRow("folder climbing out, backslashes")
            << "bob@news" << 0ull << "outside its media space" << "day1\\..\\..";
    }

    // A recording is never created where the server cannot take it.
    void refusesBeforeCreating()
    {
        QFETCH(QString, mount);
        QFETCH(quint64, used);
        QFETCH(QString, reason);
        QFETCH(QString, directory);
        Rig rig;
        // Zero leaves the rig's own figures in place. Otherwise the new figures have to be read
        // before the configuration is asked, or it would judge by the earlier ones.
        if (used) {
            rig.rpc.setDiskInfo(QStringLiteral("bob@news"), DiskInfo(1000 * kGiB, used));
            rig.readFigures();
        }
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        CaptureConfiguration::Output o = output(1, mount);
        if (!directory.isEmpty()) {
            Ingest::OutputLocation location;
            location.mediaSpaceName = QStringLiteral("news");
            location.directory = directory;
            o.record.locations = { location };
        }
        c->setOutputs({ o });
        // These refusals are known at once: startRecording itself returns false and lastError
        // already holds the reason, with no signal to wait for.
        QVERIFY(!c->startRecording());
        QVERIFY2(c->lastError().contains(reason), qPrintable(c->lastError()));
        QVERIFY(rig.rest.createdBodies().isEmpty());
    }

    void recordsChunksAndStops()
    {
        Rig rig;
        auto c = rig.configuration();
        acquireAll(*c, { source(1) });
        CaptureConfiguration::Output o = output(1, "bob@news");
        o.record.clipNameTokens = { StringToken::autoIncrementToken(1, 2) };
        c->setOutputs({ o });
        // Without a running recording, both the chunk and the stop return false.
        QVERIFY(!c->chunkNow(Media::Timecode(10, 0, 0, 0, Media::FrameRate(25, 1, false))));
        QVERIFY(!c->stopRecording());
        // The spy is made after the sources and outputs are set, so it counts just the changes
        // that come from starting.
        QSignalSpy changed(c.get(), &Channel::Configuration::configurationChanged);

        // The comparison is with an optional holding true, so an empty optional fails the check
        // just as a start reported as failed does.
        QVERIFY2(startedRecording(*c) == std::optional<bool>(true), qPrintable(c->lastError()));
        QCOMPARE(rig.rest.createdBodies().size(), 1);
        QCOMPARE(rig.rest.startedJobs(), QList<QUuid>({ c->job()->id() }));
        QVERIFY(rig.rpc.jobCalls().contains(1)); // linked over RPC
        int counters = 0;
        // A start must announce the clip-name counters once. The recording used counter 1, and the
        // output now holds 2 for the next one; a second announcement could mean that a number had
        // been skipped.
        for (const QList<QVariant> &args : changed)
            counters += args.at(0).value<Channel::Configuration::Field>() == Channel::Configuration::CLIP_NAME_COUNTERS;
        QCOMPARE(counters, 1);
        QCOMPARE(c->outputs().first().record.clipNameTokens.first().counter(), 2);

        // The service reports the job recording; the job object learns it on its next read.
        QCOMPARE(heard([&](Ingest::Job::Done done) { c->job()->syncJob(c->job()->id(), done); }),
                 std::optional<bool>(true));
        QVERIFY(c->isRecording());
        // While a recording runs, a further start returns true without entering the starting
        // state, so a repeated request cannot create a second job.
        QVERIFY(c->startRecording()); // already recording: nothing new is created
        QVERIFY(!c->isStartingRecording());
        QCOMPARE(rig.rest.createdBodies().size(), 1);

        MessageLog log;
        // chunkNow returns true once the request is on its way, not when the service has accepted
        // it. The second chunk, answered with 500, therefore also returns true, and its failure
        // appears only in the log.
        QVERIFY(c->chunkNow(Media::Timecode(10, 0, 2, 0, Media::FrameRate(25, 1, false))));
        QTRY_COMPARE(rig.rest.chunks().size(), 1);
        rig.rest.setFailing(IngestRestStandIn::Chunk, 500);
        QVERIFY(c->chunkNow(Media::Timecode(10, 0, 3, 0, Media::FrameRate(25, 1, false))));
        QTRY_VERIFY(log.contains(QtWarningMsg, "chunkNow - failed"));

        QVERIFY(c->stopRecording());
        // The job was created and started over REST, but the stop travels over RPC, where it is
        // job call 4.
        QTRY_VERIFY(rig.rpc.jobCalls().contains(4));
        QVERIFY(!log.contains(QtWarningMsg, "IngestConfiguration::stop - failed"));
    }

    // No step of a recording's start holds the window, with the product's
    // retries: the job is created, read, linked and started while the window
    // goes on, the channel says it is starting, and then what came of it in
    // words; a channel that goes while the service is silent goes at once.
    void startingNeverHoldsTheWindow_data()
    {
        // held picks the step that is disturbed: 0 the REST job answers, 1 the RPC link, 2 a start
        // refused with 409, 3 a service that does not answer. outcome is 1 for started, 0 for
        // failed and -1 where no result is expected while the test watches.
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("service answers late") << 0 << 1 << QString();
        QTest::newRow("link answered late") << 1 << 1 << QString();
        QTest::newRow("start refused") << 2 << 0 << "did not start";
        QTest::newRow("service silent") << 3 << -1 << QString();
    }

    void startingNeverHoldsTheWindow()
    {
        QFETCH(int, held);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        auto c = rig.configuration();
        c->setClientFactory(rig.clientFactory(true));
        acquireAll(*c, { source(1) });
        c->setOutputs({ output(1, "bob@news") });
        // Half a second above the stall limit: code that waited for this one answer on the
        // window's thread would go over the limit, while code that lets the event loop run passes.
        const int late = int(TestSupport::guiStallLimitMs) + 500;
        if (held == 1)
            rig.rpc.setJobDelay(late);
        if (held == 0)
            rig.rest.setJobsDelay(late);
        if (held == 2)
            rig.rest.setFailing(IngestRestStandIn::Start, 409);
        if (held == 3)
            rig.rest.http().setNeverAnswer(true);
        QSignalSpy starting(c.get(), &CaptureConfiguration::recordingStarting);
        QSignalSpy finished(c.get(), &CaptureConfiguration::recordingStartFinished);
        TestSupport::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(c->startRecording());
        const qint64 took = clock.elapsed();
        // No events are processed between the call and this check, so recordingStarting must have
        // been emitted before startRecording returned.
        QCOMPARE(starting.count(), 1);
        QVERIFY(c->isStartingRecording());
        // With a silent service the channel must go on saying that it is starting. Reporting a
        // result in this time would be as wrong as blocking.
        if (outcome < 0) {
            QTest::qWait(late);
            QVERIFY(c->isStartingRecording());
            QVERIFY(finished.isEmpty());
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 30000));
            QCOMPARE(finished.first().first().toBool(), outcome == 1);
            const QString words = finished.first().at(1).toString();
            // An empty reason is contained in any text, so on success the second half does the
            // work: words must be empty exactly when the recording started. A failure without
            // words fails here too.
            QVERIFY2(words.contains(reason) && (outcome == 1) == words.isEmpty(), qPrintable(words));
            QVERIFY(!c->isStartingRecording());
        }
        QVERIFY2(took < TestSupport::guiStallLimitMs, qPrintable(QStringLiteral("the start took %1 ms").arg(took)));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        clock.restart();
        // In the silent row the create request is still open when the channel is destroyed. The
        // destructor must not wait for its answer, which is why the clock is started again just
        // before.
        c.reset();
        QVERIFY2(clock.elapsed() < TestSupport::guiStallLimitMs, qPrintable(QString::number(clock.elapsed())));
        rig.rest.http().setNeverAnswer(false);
        setSetting("qrpc-timeout", 3000);
    }

    // A status of 0 stands for a request left unanswered. stopCalled is false for the two create
    // rows, since the client has no job id to stop there; once the job exists, a stop is sent.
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
        acquireAll(*c, { source(1) });
        c->setOutputs({ output(1, "bob@news") });
        rig.rest.setFailing(IngestRestStandIn::Step(step), status);
        // createdJobLeft concerns a job that exists on the service without being started, so a
        // failed create must not emit it, while a failed read or start must emit it once.
        QSignalSpy left(c.get(), &CaptureConfiguration::createdJobLeft);
        QCOMPARE(startedRecording(*c), std::optional<bool>(false));
        QVERIFY(!c->lastError().isEmpty());
        // The row for an unanswered create has an empty reason, which any text contains. For that
        // row the check above, that lastError is not empty, is the one that counts.
        QVERIFY2(c->lastError().contains(reason), qPrintable(c->lastError()));
        QCOMPARE(left.count(), step == IngestRestStandIn::Create ? 0 : 1);
        QCOMPARE(rig.rpc.jobCalls().contains(4), stopCalled);
        // After a failure the channel lets go of the job, even though the service may still know
        // it. Keeping the id would leave the channel tied to a recording that is not running.
        QVERIFY(c->job()->id().isNull());
        QVERIFY(rig.rest.startedJobs().isEmpty());
    }

    // The running job names router input 9. With a router to ask, its mnemonic is VTR9; without
    // one the input keeps its number and has no mnemonic. The last row ends early, so its mnemonic
    // is not compared.
    void rejoinsTheRecordingAfterARestart_data()
    {
        QTest::addColumn<qint32>("captureId");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("withRouter");
        QTest::addColumn<QString>("mnemonic");
        QTest::newRow("recording, the router names its input") << 42 << true << true << "VTR9";
        QTest::newRow("recording, no router to ask") << 42 << true << false << QString();
        QTest::newRow("no capture id") << -1 << false << true << QString();
    }

    void rejoinsTheRecordingAfterARestart()
    {
        QFETCH(qint32, captureId);
        QFETCH(bool, linked);
        QFETCH(bool, withRouter);
        QFETCH(QString, mnemonic);
        Rig rig;
        const Ingest::Source camera = source(5);
        rig.rpc.setSources({ camera });
        const QUuid router = QUuid::createUuid();
        QList<DeviceControl::DeviceInput> routerInputs;
        // Two inputs are offered so that taking the first one found would give VTR8 and fail. The
        // job has to lead to input 9 by its id.
        for (int id : { 8, 9 }) {
            DeviceControl::DeviceInput input;
            input.inputId = id;
            input.mnemonic = QStringLiteral("VTR%1").arg(id);
            routerInputs.append(input);
        }
        rig.rest.setRouterInputs(router, routerInputs);
        if (withRouter)
            rig.rpc.setRouterId(router);
        Ingest::JobData running;
        running.jobId = QUuid::createUuid();
        running.state = JobInProgress;
        running.setCaptureId(captureId);
        Ingest::ChannelData channel;
        channel.setChannelPosition(3);
        channel.addSource(Ingest::ChannelRoleData(camera.id(), camera.description(), camera.timecodeSource(), 9));
        running.addChannel(channel);
        // The job and the server's sources are in place before the configuration exists, as they
        // are for a client that comes back while its recording is still going.
        rig.rest.addJob(running);
        rig.readSources();

        MessageLog log;
        auto c = rig.configuration();
        const quint16 port = rig.rest.port();
        c->setDeviceClientFactory([port](const ServiceDetails &) { return devicesAt(port); });
        QSignalSpy changed(c.get(), &Channel::Configuration::configurationChanged);
        c->restoreCaptureJobLinks();
        // A job without a capture id cannot be linked: it is logged and dropped, and the channel
        // stays without a job.
        if (!linked) {
            QTRY_VERIFY(log.contains(QtWarningMsg, "restoreCaptureJobLinks: job has no capture id- removing"));
            QVERIFY(c->job()->id().isNull());
            return;
        }
        // There are two waits because the job's id and the router input need not arrive together:
        // the input's mnemonic takes a further question to the router. The plain checks below rely
        // on both being in.
        QTRY_COMPARE(c->job()->id(), running.jobId);
        QTRY_COMPARE(c->deviceInputs().size(), 1);
        QVERIFY(c->isRecording());
        QCOMPARE(c->sources().size(), 1);
        QCOMPARE(c->sources().first().description(), camera.description());
        QCOMPARE(c->deviceInputs().size(), 1);
        QCOMPARE(c->deviceInputs().first().inputId, 9);
        QCOMPARE(c->deviceInputs().first().mnemonic, mnemonic);
        // The four announcements of the rejoined job, and the job's own change.
        QCOMPARE(changed.count(), 5);
        QVERIFY(c->stopRecording());
    }
    void storesItsSourcesAndRouterInputs()
    {
        Rig rig;
        auto c = rig.configuration();
        const Settings::Key group(QStringLiteral("ingest-test/channel-inputs"));
        // The group is set ahead of the sources, so that the changes below are written under it.
        c->setSettingsGroup(group);
        // What is written, as written (a store may keep a list in a form of its own).
        QMap<QString, QVariant> written;
        // The listener is the context of the connection, which ends when it is destroyed. Being
        // declared after the map, it goes first, so the lambda cannot write to a map that is gone,
        // even if the configuration stores something while it is destroyed.
        QObject listening;
        connect(Settings::instance(), &Settings::settingChanged, &listening,
                [&written](Settings::Key key, QVariant value) { written.insert(key.toString(), value); });
        // Keys are looked up by their full path, for example
        // ingest-test/channel-inputs/input-sources. A key that was not written gives an invalid
        // value, and so an empty list.
        const auto stored = [&](const char *key) {
            return written.value(group.toString() + QLatin1Char('/') + QLatin1String(key));
        };
        const Ingest::Source one = source(1), two = source(2), stranger = source(3);
        QCOMPARE(acquireAll(*c, { one, two }).size(), 2);
        QCOMPARE(stored("input-sources").toList().size(), 2);
        QCOMPARE(stored("input-sources").toList().at(1).value<Ingest::Source>().id(), two.id());

        MessageLog log;
        // A source that is not among the channel's is warned about but stored all the same. A null
        // source below counts as no choice and brings no warning.
        c->setCurrentInputSource(stranger);
        QVERIFY(log.contains(QtWarningMsg, "setting a current source that isn't one of the sources"));
        QCOMPARE(stored("input-current-source").value<Ingest::Source>().id(), stranger.id());
        log.clear();
        c->setCurrentInputSource(Ingest::Source());
        QVERIFY(!log.contains(QtWarningMsg, "setting a current source"));
        QCOMPARE(c->currentSourceId(), one.id()); // none chosen: the first source

        c->setCurrentInputSource(two);
        // An empty list is taken as nothing known, not as every source gone: both sources and the
        // chosen one stay.
        c->refreshSources({});
        QCOMPARE(c->sources().size(), 2);
        QCOMPARE(c->currentSourceId(), two.id());
        // Sources the channel holds are not acquired again; one that leaves is released.
        const int acquires = rig.rpc.calls(28);
        acquireAll(*c, { two });
        QCOMPARE(rig.rpc.calls(28), acquires);
        QCOMPARE(stored("input-sources").toList().size(), 1);

        // Two of the three inputs share id 7 under different mnemonics, to show what counts as the
        // same input when one is removed.
        DeviceControl::DeviceInput a, b, c2;
        a.inputId = 7, a.mnemonic = QStringLiteral("CAM1");
        b.inputId = 8, b.mnemonic = QStringLiteral("CAM2");
        c2.inputId = 7, c2.mnemonic = QStringLiteral("CAM1-B");
        c->setDeviceInputs({ a, b, c2 });
        QCOMPARE(stored("device-inputs").toList().size(), 3);
        DeviceControl::DeviceInput unknown;
        unknown.inputId = 9;
        QVERIFY(!c->removeDeviceInput(unknown));
        QCOMPARE(c->deviceInputs().size(), 3);
        // Removal goes by id: taking out the first input also takes the other one with id 7 and
        // leaves just id 8.
        QVERIFY(c->removeDeviceInput(a));
        QCOMPARE(c->deviceInputs(), QList<DeviceControl::DeviceInput>{ b });
        c->setDeviceInputs({ a, b });
        // As with the sources, an empty refresh changes nothing. A refresh with entries keeps the
        // held inputs that are listed: id 7 goes, and id 9, which the channel did not hold, is not
        // added.
        c->refreshDeviceInputs({});
        QCOMPARE(c->deviceInputs().size(), 2);
        c->refreshDeviceInputs({ b, unknown });
        QCOMPARE(c->deviceInputs(), QList<DeviceControl::DeviceInput>{ b });
        QCOMPARE(stored("device-inputs").toList().size(), 1);
    }

    // The test has three sources and two router inputs, so index 2 is a valid source without an
    // input, and index 3 is beyond both. A bad index is refused by the call itself; a lacking
    // router or service is found only after asking.
    void routesTheRouter_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("withService");
        QTest::addColumn<bool>("withRouter");
        QTest::addColumn<bool>("routed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("routed") << 1 << true << true << true << QString();
        QTest::newRow("negative") << -1 << true << true << false
                                  << "setCrosspoint : Index out of bounds for input sources";
        QTest::newRow("beyond the sources") << 3 << true << true << false
                                            << "setCrosspoint : Index out of bounds for input sources";
        QTest::newRow("beyond the router inputs") << 2 << true << true << false
                                                  << "setCrosspoint : Index out of bounds for device inputs";
        QTest::newRow("no router") << 1 << true << false << false << "setCrosspoint : router id is NULL";
        QTest::newRow("no device-control service") << 1 << false << true << false
                                                   << "setCrosspoint : failed to get devicecontrol server details";
    }

    void routesTheRouter()
    {
        QFETCH(int, index);
        QFETCH(bool, withService);
        QFETCH(bool, withRouter);
        QFETCH(bool, routed);
        QFETCH(QString, warning);

        Rig rig;
        const QUuid router = QUuid::createUuid();
        QList<DeviceControl::DeviceInput> inputs;
        for (int i = 0; i < 2; ++i) {
            DeviceControl::DeviceInput input;
            input.inputId = 40 + i;
            input.mnemonic = QStringLiteral("VTR%1").arg(i);
            inputs.append(input);
        }
        rig.rest.setRouterInputs(router, inputs);
        if (withRouter)
            rig.rpc.setRouterId(router);
        auto c = rig.configuration();
        const quint16 port = rig.rest.port();
        c->setDeviceClientFactory([port, withService](const ServiceDetails &) {
            return withService ? devicesAt(port) : std::unique_ptr<DeviceControl::JSONClient>();
        });
        QList<Ingest::Source> sources;
        // Router outputs are 10, 11 and 12 and router inputs 40 and 41, so index 1 must connect
        // output 11 with input 41. Different number ranges keep a mix-up of the two sides from
        // passing.
        for (int i = 0; i < 3; ++i) {
            sources.append(source(i));
            sources.last().setRouterOutput(10 + i);
        }
        acquireAll(*c, sources);
        // The list starts with one dummy entry, so that an empty answer can be told from no
        // answer: the callback must run, even without a router or service, for the list to become
        // empty.
        QList<DeviceControl::DeviceInput> enabled{ DeviceControl::DeviceInput() };
        DeviceControl::DeviceInput one;
        c->enabledDevicesInputs([&enabled](const QList<DeviceControl::DeviceInput> &got) { enabled = got; });
        c->getDeviceInputFromServer(41, [&one](const DeviceControl::DeviceInput &got) { one = got; });
        if (withRouter && withService) {
            QTRY_COMPARE(enabled, inputs);
            QTRY_COMPARE(one.mnemonic, QStringLiteral("VTR1"));
        } else {
            QTRY_VERIFY(enabled.isEmpty());
            QCOMPARE(one.inputId, -1);
        }
        c->setDeviceInputs(inputs);

        MessageLog log;
        QSignalSpy answered(c.get(), &CaptureConfiguration::crosspointSet);
        const bool asked = c->setCrosspoint(index);
        // True means that the index was good and an answer will come through crosspointSet.
        // Whether the router was switched is told by that signal, which gives false where the
        // router or the service is lacking.
        QCOMPARE(asked, index >= 0 && index < 2);
        if (asked) {
            QTRY_COMPARE(answered.count(), 1);
            QCOMPARE(answered.first(), (QList<QVariant>{ index, routed }));
        }
        if (routed) {
            QCOMPARE(rig.rest.crosspoints().size(), 1);
            const QVariantMap body = rig.rest.crosspoints().first();
            // The body is compared as JSON text, so the test does not depend on how deeply the two
            // ids are nested.
            QVERIFY2(QJsonDocument::fromVariant(body).toJson().contains("\"output-id\": 11"), qPrintable(QJsonDocument::fromVariant(body).toJson()));
            QVERIFY(QJsonDocument::fromVariant(body).toJson().contains("\"input-id\": 41"));
        } else {
            QVERIFY(rig.rest.crosspoints().isEmpty());
            QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warnings().join('\n')));
        }
    }

    // The router's id comes from the ingest server, late or not at all, without
    // holding the window; a refusal is said so and routes nothing.
    void routerNeverHoldsTheWindow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("router id late") << false;
        QTest::newRow("router id refused") << true;
    }

    // Operation 5 of the ingest server gives the router's id. It is either refused or held back
    // for longer than the stall limit, and one good source and input at index 0 leave nothing else
    // to fail.
    void routerNeverHoldsTheWindow()
    {
        QFETCH(bool, refused);
        setSetting("qrpc-timeout", QVariant());
        Rig rig;
        const QUuid router = QUuid::createUuid();
        DeviceControl::DeviceInput input;
        input.inputId = 40;
        input.mnemonic = QStringLiteral("VTR0");
        rig.rest.setRouterInputs(router, { input });
        rig.rpc.setRouterId(router);
        auto c = rig.configuration();
        const quint16 port = rig.rest.port();
        c->setDeviceClientFactory([port](const ServiceDetails &) { return devicesAt(port); });
        Ingest::Source routed = source(1);
        routed.setRouterOutput(10);
        acquireAll(*c, { routed });
        c->setDeviceInputs({ input });
        if (refused)
            rig.rpc.setFailing(5, true);
        else
            rig.rpc.setDelay(5, int(TestSupport::guiStallLimitMs) + 500);
        MessageLog log;
        QSignalSpy answered(c.get(), &CaptureConfiguration::crosspointSet);
        crosspointWithoutWaiting(*c, answered);
        // A failed check in the helper returns from the helper only. The spy may be empty then, so
        // the test must end here before it reads the first answer.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(answered.first(), (QList<QVariant>{ 0, !refused }));
        QCOMPARE(rig.rest.crosspoints().size(), refused ? 0 : 1);
        QCOMPARE(log.contains(QtWarningMsg, "setCrosspoint : Exception."), refused);
        setSetting("qrpc-timeout", 3000);
    }

    // Where the device-control service is comes from the admin server, late or
    // refused, without holding the window; a refusal is said in words and
    // routes nothing. The refusal comes first: an answer is kept for later asks.
    void routerServiceAddressNeverHoldsTheWindow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("address refused late") << true;
        QTest::newRow("address late") << false;
    }

    void routerServiceAddressNeverHoldsTheWindow()
    {
        QFETCH(bool, refused);
        if (!adminAnswersLate(refused))
            return;
        Rig rig;
        const QUuid router = QUuid::createUuid();
        DeviceControl::DeviceInput input;
        input.inputId = 40;
        input.mnemonic = QStringLiteral("VTR0");
        rig.rest.setRouterInputs(router, { input });
        rig.rpc.setRouterId(router);
        auto c = rig.configuration();
        c->setDeviceDetailsSource(&CaptureConfiguration::adminDeviceDetails);
        const quint16 port = rig.rest.port();
        // The address is shared with the factory, which may run long after this statement. If the
        // factory is not called, as on a refusal, it stays a null address, and the check below
        // relies on that.
        auto named = std::make_shared<QHostAddress>();
        c->setDeviceClientFactory([port, named](const ServiceDetails &details) {
            *named = details.address;
            auto client = std::make_unique<DeviceControl::JSONClient>(details.address, Util::Credentials("bob", "pw"));
            client->pointAt(details.address, port, 0);
            return client;
        });
        Ingest::Source routed = source(1);
        routed.setRouterOutput(10);
        acquireAll(*c, { routed });
        c->setDeviceInputs({ input });
        MessageLog log;
        QSignalSpy answered(c.get(), &CaptureConfiguration::crosspointSet);
        crosspointWithoutWaiting(*c, answered);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(answered.first(), (QList<QVariant>{ 0, !refused }));
        QCOMPARE(rig.rest.crosspoints().size(), refused ? 0 : 1);
        QCOMPARE(*named, refused ? QHostAddress() : QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(log.contains(QtWarningMsg, QStringList{ "did not give the device-control service's address",
                                                          "no such service" }),
                 refused);
        setSetting("qrpc-timeout", 3000);
    }

    // Which of the server's sources are the channel's comes from the admin
    // server, late or refused, without holding the window: the channel's sources
    // are matched once the answer is in, and a refusal keeps what the channel
    // has, said in the log. The refusal comes first: an answer is kept.
    void assignedInputsNeverHoldTheWindow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("inputs refused late") << true;
        QTest::newRow("inputs late") << false;
    }

    void assignedInputsNeverHoldTheWindow()
    {
        QFETCH(bool, refused);
        if (!adminAnswersLate(refused))
            return;
        Rig rig;
        Ingest::Source camera = source(1);
        rig.rpc.setSources({ camera, source(2) });
        rig.readSources();
        MessageLog log;
        auto c = rig.configuration();
        // No assignment source is set during the set-up, so taking the camera does not ask the
        // admin server. The real source goes in once the channel is quiet, and the count of asks
        // starts from a known point.
        c->setUserInputs({});
        acquireAll(*c, { camera });
        QTRY_VERIFY(log.contains(QtDebugMsg, "No current job on"));
        c->setUserInputs(CaptureConfiguration::adminUserInputs(c.get()));
        // The deck's control, seen only once the sources are matched again.
        camera.setVtrControl(true);
        rig.rpc.setSources({ camera, source(2) });
        rig.readSources();
        const int asked = m_inputsAsked;
        QSignalSpy changed(c.get(), &Channel::Configuration::configurationChanged);
        TestSupport::EventLoopGap gap;
        c->onServerSourcesChanged(camera.id());
        // Nothing may be announced yet, because the admin server's answer is still to come. A
        // change here would mean matching without knowing which sources are the channel's.
        QVERIFY(changed.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return refused ? log.contains(QtWarningMsg, "[getUserInputs] - caught exception:")
                                                     : c->hasVtrControl(); },
                                10000));
        QVERIFY2(gap.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(gap.longest())));
        QCOMPARE(m_inputsAsked, asked + 1);
        QCOMPARE(c->sources().size(), 1);
        QCOMPARE(c->sources().first().id(), camera.id());
        // Deck control appears only where the inputs were answered. On a refusal the channel keeps
        // the camera as it was, and this value shows that no matching took place.
        QCOMPARE(c->hasVtrControl(), !refused);
        if (!refused) {
            QCOMPARE(changed.last().first().value<Channel::Configuration::Field>(),
                     Channel::Configuration::INGEST_SOURCE);
            // Known now: the next notice is matched at once, without asking again.
            changed.clear();
            c->onServerSourcesChanged(camera.id());
            QVERIFY(!changed.isEmpty());
            QCOMPARE(m_inputsAsked, asked + 1);
        }
        setSetting("qrpc-timeout", 3000);
    }

    void cleanupTestCase()
    {
        Admin::Server::instance()->shutdown();
        m_admin.reset();
    }

    void narrowsTheOutputsToTheCurrentSource()
    {
        MessageLog log;
        Rig rig;
        Ingest::Source camera(QUuid::createUuid(), QStringLiteral("sdi"), QStringLiteral("Camera"), 1);
        Media::AudioInfo audio;
        // The output selects four channels but the camera carries three, so bits 0 to 2 remain
        // enabled. The data channel is narrowed the same way: the output asks for it and the
        // camera has none.
        audio.setChannelCount(3); // no channel 3
        camera.setAudioFormat(audio);
        camera.setDataChannels(false);
        Ingest::Source other(QUuid::createUuid(), QStringLiteral("sdi"), QStringLiteral("Other"), 2);
        rig.rpc.setSources({ camera, other });
        rig.readSources();
        auto c = rig.configuration();
        // The assigned source has neither id nor description, so it can match the camera only by
        // what they share, "sdi" and 1. The other source has 2. The label "Studio A" must then
        // reach the channel's camera.
        Ingest::Source assigned(QUuid(), QStringLiteral("sdi"), QString(), 1);
        assigned.setLabel(QStringLiteral("Studio A"));
        // 21 is the rig's channel id. For another id the list is empty, so asking with the wrong
        // channel would show as a lost label.
        c->setUserInputs([assigned](qint32 channelId) {
            return channelId == 21 ? QList<Ingest::Source>{ assigned } : QList<Ingest::Source>();
        });
        acquireAll(*c, { camera });
        CaptureConfiguration::Output withData = output(1, "bob@news");
        withData.record.hasAudioChannels = true;
        withData.record.hasCaptureData = true;
        withData.record.captureData = true;
        CaptureConfiguration::Output unselected = output(1, "bob@news");
        unselected.record.hasAudioChannels = false;
        unselected.record.audioChannels = QBitArray();
        c->setOutputs({ withData, unselected });
        // The channel's own first look for a recording to rejoin is answered first.
        QTRY_VERIFY(log.contains(QtDebugMsg, "No current job on"));

        QSignalSpy changed(c.get(), &Channel::Configuration::configurationChanged);
        c->onServerSourcesChanged(camera.id());
        QCOMPARE(c->sources().size(), 1);
        QCOMPARE(c->currentInputSource().label(), QStringLiteral("Studio A"));
        QCOMPARE(c->enabledAudioChannels(0), bits(4, { 0, 1, 2 }));
        QVERIFY(!c->dataChannelsEnabled(0));
        // An output without a selection stays without one, not all channels off.
        QVERIFY(c->enabledAudioChannels(1).isEmpty());
        QList<Channel::Configuration::Field> fields;
        for (const QList<QVariant> &args : changed)
            fields.append(args.first().value<Channel::Configuration::Field>());
        // Deck control has not changed so far, so the recording state must not be announced. The
        // source itself is announced last, once the outputs have been narrowed.
        QCOMPARE(fields.count(Channel::Configuration::RECORDING_STATE), 0);
        QCOMPARE(fields.last(), Channel::Configuration::INGEST_SOURCE);

        // A change of deck control announces the recording state first.
        camera.setVtrControl(true);
        rig.rpc.setSources({ camera, other });
        rig.server->updateSourceCache();
        changed.clear();
        // The notice meets the reading under way: the sources are matched once it is in.
        c->onServerSourcesChanged(camera.id());
        QVERIFY(changed.isEmpty());
        QTRY_VERIFY(c->hasVtrControl());
        QCOMPARE(changed.first().first().value<Channel::Configuration::Field>(), Channel::Configuration::RECORDING_STATE);
    }

private:
    //! Signs the process's admin server in to a stand-in, once: it answers the
    //! device-control service's address and the channel's inputs only after
    //! longer than the window may stand still, and refuses them while
    //! m_adminRefuses is set.
    //! The admin stand-in signed in, refusing or not, with the product's own
    //! time-out; false (the test failed) when it could not be had.
    bool adminAnswersLate(bool refuses)
    {
        setSetting("qrpc-timeout", QVariant());
        connectAdmin();
        m_adminRefuses = refuses;
        return !QTest::currentTestFailed();
    }

    void connectAdmin()
    {
        if (m_admin)
            return;
        Admin::Server *admin = Admin::Server::instance();
        m_admin = std::make_unique<QrpcStandIn>();
        m_admin->setConcurrent(true);
        m_admin->setHandler([this](const QrpcStandIn::Request &request) {
            // Applied to operations 10 and 33 alone, refusals included. The other operations are
            // answered without this delay, so signing in stays quick.
            const int held = int(TestSupport::guiStallLimitMs) + 500;
            const auto refusal = [&] {
                return QrpcStandIn::Answer{ QrpcStandIn::exceptionReply(request.id, QStringLiteral("AdminException"),
                                                                        QStringLiteral("no such service")),
                                            held };
            };
            switch (request.operation()) {
            case 1:
            case 3:
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QrpcStandIn::body(Version(3, 2, 1))) };
            case 2:
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QrpcStandIn::body(QStringLiteral("x"))) };
            case 10: {
                // Counted before the refusal is decided, so a refused request counts as asked too.
                ++m_inputsAsked;
                if (m_adminRefuses)
                    return refusal();
                iadmin::Source input;
                input.name = QStringLiteral("sdi1");
                input.index = 1;
                return QrpcStandIn::Answer{
                    QrpcStandIn::reply(request.id, QrpcStandIn::body(QList<iadmin::Source>{ input })), held };
            }
            case 27:
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QrpcStandIn::body(QStringLiteral("manual"))) };
            case 32:
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QrpcStandIn::body(false)) };
            case 33: {
                if (m_adminRefuses)
                    return refusal();
                iadmin::ServiceDetails details;
                details.address = QHostAddress(QHostAddress::LocalHost);
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QrpcStandIn::body(details)), held };
            }
            default:
                return QrpcStandIn::Answer{ QrpcStandIn::reply(request.id, QByteArray()) };
            }
        });
        // The port has to be in the settings before the address is set below, since the connection
        // is made with both.
        Settings::instance()->setValue(Settings::Key("admin-qrpc-port"), m_admin->port(), Settings::LocalStore);
        // The spy is in place before the address is set, so an early announcement is not missed.
        // The wait looks at the latest one, so a "not connected" on the way does not end it.
        QSignalSpy announced(admin, &ManagedServer::connectionChanged);
        admin->setManualAddress(QHostAddress(QHostAddress::LocalHost));
        QVERIFY(QTest::qWaitFor([&] { return !announced.isEmpty() && announced.last().first().toBool(); }, 20000));
    }

    //! The admin server, once a test has needed it; and whether it refuses the
    //! device-control service's address.
    std::unique_ptr<TestSupport::QrpcStandIn> m_admin;
    std::atomic<bool> m_adminRefuses{ false };
    // Not reset between rows, so a test notes the value first and compares with that.
    std::atomic<int> m_inputsAsked{ 0 };
};

// Supplies main with the application object that the waits and signals need. The moc file included
// after it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestCaptureConfiguration)
#include "tst_captureconfiguration.moc"
