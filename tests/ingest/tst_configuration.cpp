// The recording side of an ingest channel: outputs answered from the channel's
// own records or merged over its jobs, the required fields, whether an output
// may record, options pushed to several jobs (also when a listener changes an
// option while the push runs), and the server's recording notifications.

#include "capturerig.h"
#include "support/messagelog.h"

#include "data/searchfield.h"
#include "ingest/configuration.h"
#include "ingest/server.h"
#include "util/settings.h"
#include "widgets/customui/customconfiguration.h"

#include <QSignalSpy>
#include <QTest>

using Ingest::Configuration;
using TestSupport::MessageLog;

using namespace CaptureRig;

namespace {

// Gives an output with clip name, codec and four enabled audio channels already filled in. Only
// scene and take vary by argument, so two records differ just where a test makes them differ.
// Comment, tape and data capture are left at their defaults, which later tests rely on when they
// expect those values to be missing.
Ingest::JobOutputData record(const QString &scene, const QString &take)
{
    Ingest::JobOutputData r;
    r.container = 1;
    r.codec = QStringLiteral("dnxhd");
    r.clipName = QStringLiteral("interview");
    r.scene = scene;
    r.take = take;
    r.hasAudioChannels = true;
    r.audioChannels = bits(4, { 0, 1, 2, 3 });
    return r;
}

//! A job in configuring state with one source and the given outputs, known to the REST stand-in.
Configuration::JobRef configuringJob(Rig &rig, const QList<Ingest::JobOutputData> &outputs)
{
    Ingest::JobData data;
    data.jobId = QUuid::createUuid();
    data.state = JobConfiguring;
    data.user = QStringLiteral("bob");
    Ingest::ChannelData channel;
    channel.setChannelPosition(3);
    Ingest::ChannelRoleData role(QUuid::createUuid(), QStringLiteral("Camera"), Ingest::Source().timecodeSource(), -1);
    // The record is built from the inside out: the outputs go into the role, the role into the
    // channel and the channel into the job, so each part is complete before it is handed on.
    for (const Ingest::JobOutputData &output : outputs)
        role.addOutput(output);
    channel.addSource(role);
    data.addChannel(channel);
    rig.rest.addJob(data);
    auto job = Configuration::JobRef::create();
    job->setServer(rig.server.get());
    job->setClientFactory(rig.clientFactory());
    job->jobData() = data;
    return job;
}

// Builds a template that asks for fields in two ways: built-in ones by their Search number, custom
// ones by name with the required flag set.
Kelm::CustomConfiguration metadataTemplate(const QList<int> &required, const QStringList &customRequired)
{
    Kelm::CustomMetaDataConfigurationData data;
    data.setID(12);
    data.setName(QStringLiteral("News"));
    data.requiredFields() = required;
    QList<Kelm::CustomMetaDataFieldData> fields;
    for (const QString &name : customRequired) {
        Kelm::CustomMetaDataFieldData field;
        field.setName(name);
        field.setRequiredField(true);
        fields.append(field);
    }
    // This field is added without the required flag. No data row expects "Location" among the
    // keys, so a check that listed every template field would fail.
    Kelm::CustomMetaDataFieldData optional;
    optional.setName(QStringLiteral("Location"));
    fields.append(optional);
    data.setFields(fields);
    return Kelm::CustomConfiguration(data);
}

} // namespace

class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initSession();
    }

    void mergesTheOutputsOfSeveralJobs()
    {
        Rig rig;
        Configuration c(rig.server.get(), 3);
        // The two outputs agree on scene, clip name and Reporter. They differ in take ("1" against
        // "2") and in their clip-name tokens, and Desk is set on the first only. The merge keeps
        // what both share and answers empty for the rest.
        Ingest::JobOutputData first = record(QStringLiteral("12"), QStringLiteral("1"));
        first.clipNameTokens = { StringToken::fixedTextToken("cam") };
        first.setCustomValue(QStringLiteral("Reporter"), QStringLiteral("Ada"));
        first.setCustomValue(QStringLiteral("Desk"), QStringLiteral("News"));
        Ingest::JobOutputData second = record(QStringLiteral("12"), QStringLiteral("2"));
        second.clipNameTokens = { StringToken::fixedTextToken("cam"), StringToken::autoIncrementToken(1, 2) };
        second.setCustomValue(QStringLiteral("Reporter"), QStringLiteral("Ada"));
        c.setJobs({ configuringJob(rig, { first }), configuringJob(rig, { second }) });

        const Ingest::JobOutputData merged = c.outputData(0);
        QCOMPARE(merged.scene, QStringLiteral("12"));
        QVERIFY(merged.take.isEmpty());
        QCOMPARE(merged.clipName, QStringLiteral("interview"));
        QVERIFY(merged.clipNameTokens.isEmpty());
        // Reporter is "Ada" in both jobs and survives; Desk exists in one job only and is dropped,
        // although no other value contradicts it.
        QCOMPARE(merged.custom().keys(), QStringList{ QStringLiteral("Reporter") });
        // An output beyond the jobs' outputs answers with defaults.
        QVERIFY(c.enabledAudioChannels(3).isEmpty());
        QVERIFY(!c.outputFormat(3).isValid());
        QVERIFY(c.mediaSpace(3).name().isEmpty());
    }

    // Each row gives the template's required fields, the container of a second output and the kind
    // of the first output's record. The last two columns differ in purpose: "keys" lists
    // everything asked for, in order, while "missing" lists the user-visible names of what is
    // still unfilled.
    void reportsMissingRequiredFields_data()
    {
        QTest::addColumn<QList<int>>("required");
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<qint32>("container");
        QTest::addColumn<int>("kind"); // of the output record: empty, clip-name tokens only, filled in
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("missing");

        const int empty = 0, tokensOnly = 1, filled = 2;
        const QString clip = QStringLiteral("Clip name");
        const QString comment = Search::fieldAsUserName(Search::COMMENTS);

        // The clip name is asked for even when there is no template at all.
        QTest::newRow("no template, no clip name") << QList<int>() << QStringList() << 1 << empty
                                                   << QStringList{ "clipname" } << QStringList{ clip };
        // The clipName text stays empty here; a single auto-increment token is enough to count as
        // filled.
        QTest::newRow("clip-name tokens fill the clip name")
            << QList<int>() << QStringList() << 1 << tokensOnly << QStringList{ "clipname" } << QStringList();
        // The container 5 belongs to the second output, and the template names the tape too, yet
        // "tape" is expected only once. record() sets no tape, so it is reported missing even for
        // the filled kind.
        QTest::newRow("universal wrapper asks for the tape")
            << QList<int>{ int(Search::TAPE) } << QStringList() << 5 << filled
            << QStringList{ "clipname", "tape" } << QStringList{ QStringLiteral("Tape") };
        QTest::newRow("comment is keyed comment")
            << QList<int>{ int(Search::COMMENTS), int(Search::SCENE) } << QStringList() << 1 << tokensOnly
            << QStringList{ "clipname", "comment", Search::fieldsString(Search::SCENE).toLower() }
            << QStringList{ comment, Search::fieldAsUserName(Search::SCENE) };
        // CLIPNAME in the template adds no second "clipname" key. CAPTURED is reported although
        // the record is filled in.
        QTest::newRow("other built-in fields are always missing")
            << QList<int>{ int(Search::CLIPNAME), int(Search::CAPTURED) } << QStringList() << 1 << filled
            << QStringList{ "clipname", Search::fieldsString(Search::CAPTURED).toLower() }
            << QStringList{ Search::fieldAsUserName(Search::CAPTURED) };
        // The filled record has Reporter set to "Ada" and nothing for "Camera op", so both are
        // keys but only the second is missing. Custom keys keep their spelling, whereas built-in
        // ones are lower case.
        QTest::newRow("custom fields by their value")
            << QList<int>() << QStringList{ "Reporter", "Camera op" } << 1 << filled
            << QStringList{ "clipname", "Reporter", "Camera op" } << QStringList{ QStringLiteral("Camera op") };
        QTest::newRow("everything filled") << QList<int>{ int(Search::COMMENTS), int(Search::SCENE) }
                                           << QStringList{ "Reporter" } << 1 << filled
                                           << QStringList{ "clipname", "comment", Search::fieldsString(Search::SCENE).toLower(), "Reporter" }
                                           << QStringList();
    }

    void reportsMissingRequiredFields()
    {
        QFETCH(QList<int>, required);
        QFETCH(QStringList, custom);
        QFETCH(qint32, container);
        QFETCH(int, kind);
        Ingest::JobOutputData output;
        if (kind == 1)
            output.clipNameTokens = { StringToken::autoIncrementToken(1, 3) };
        if (kind == 2) {
            output = record(QStringLiteral("4"), QStringLiteral("2"));
            output.comment = QStringLiteral("wide");
            output.setCustomValue(QStringLiteral("Reporter"), QStringLiteral("Ada"));
        }
        QFETCH(QStringList, keys);
        QFETCH(QStringList, missing);

        // No server is given: the required fields depend only on the outputs and the template.
        Configuration c(nullptr, 3);
        const bool withTemplate = !required.isEmpty() || !custom.isEmpty();
        // The template comes through a callback. A default-constructed CustomConfiguration stands
        // for "no template", which the first two rows use.
        c.setTemplateSource([=] {
            return withTemplate ? metadataTemplate(required, custom) : Kelm::CustomConfiguration();
        });
        Configuration::Output o;
        o.record = output;
        // The second output carries nothing but the container. Its empty clip name must not count
        // as missing, or the "everything filled" row would fail.
        Configuration::Output other;
        other.record.container = container;
        c.setOutputs({ o, other });

        QStringList got;
        for (const Configuration::RequiredField &field : c.requiredFields())
            got.append(field.key);
        QCOMPARE(got, keys);
        // The signal comes once for the whole check, with all missing names in one list, and not
        // at all when nothing is missing. Its argument and the return value therefore have to
        // agree.
        QSignalSpy need(&c, &Configuration::needRequiredFields);
        QCOMPARE(c.checkRequiredFields(), missing.isEmpty());
        if (missing.isEmpty()) {
            QCOMPARE(need.count(), 0);
        } else {
            QCOMPARE(need.count(), 1);
            QCOMPARE(need.first().first().toStringList(), missing);
        }
    }

    void recordsOnlyWhereThereIsRoom_data()
    {
        QTest::addColumn<quint64>("total");
        QTest::addColumn<quint64>("used");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("can");

        // Two limits are at work, free bytes and share used. With 99 of 100 GiB used, exactly 1
        // GiB is free, which is enough on the 50 GiB disk below (49 of 50 is 98 percent), so that
        // refusal comes from the percentage. With 49 GiB and one byte used of 50, the share is
        // still about 98 percent, so that refusal comes from the free bytes.
        const quint64 total = 100 * kGiB;
        QTest::newRow("room") << total << 50 * kGiB << true << "dnxhd" << true;
        QTest::newRow("98 percent used") << total << 98 * kGiB << true << "dnxhd" << true;
        QTest::newRow("99 percent used") << total << 99 * kGiB << true << "dnxhd" << false;
        QTest::newRow("one byte short of 1 GiB") << kGiB * 50 << kGiB * 49 + 1 << true << "dnxhd" << false;
        QTest::newRow("exactly 1 GiB free") << kGiB * 50 << kGiB * 49 << true << "dnxhd" << true;
        // Nothing is used on the disk in this row and the next, so lack of room can't be the
        // cause: the first is refused for the mount, the second for the codec.
        QTest::newRow("not mounted") << total << 0ull << false << "dnxhd" << false;
        QTest::newRow("no format for the codec") << total << 0ull << true << "prores" << false;
    }

    void recordsOnlyWhereThereIsRoom()
    {
        QFETCH(quint64, total);
        QFETCH(quint64, used);
        QFETCH(bool, mounted);
        QFETCH(QString, codec);
        QFETCH(bool, can);

        Rig rig;
        rig.rpc.setDiskInfo(QStringLiteral("bob@news"), DiskInfo(total, used));
        rig.readFigures();
        if (!mounted) {
            rig.rpc.setMounted({});
            // The spy is created before the push so that the signal can't slip by. The wait runs
            // the event loop until the server has reported the change; asking earlier could still
            // be answered from the old mounts.
            QSignalSpy spaces(rig.server.get(), &Ingest::Server::mediaSpacesChanged);
            rig.rpc.push(TestSupport::IngestStandIn::MountedChanged, QStringList());
            QVERIFY(QTest::qWaitFor([&] { return !spaces.isEmpty(); }, 10000));
        }
        Configuration c(rig.server.get(), 3);
        Configuration::Output o = output(1, "bob@news");
        o.record.codec = codec;
        c.setOutputs({ o });
        QCOMPARE(c.canRecordToOutput(0), can);
        // Only output 0 exists; an index past the end answers false.
        QVERIFY(!c.canRecordToOutput(1));
        // The very same output can't be recorded without a server, even in the rows where it could
        // with one. The description says so, and it also accepts a null pointer.
        Configuration unconnected(nullptr, 3);
        unconnected.setOutputs({ o });
        QVERIFY(!unconnected.canRecordToOutput(0));
        QVERIFY(Configuration::debugDescription(&unconnected).endsWith(QStringLiteral("(not connected)")));
        QCOMPARE(Configuration::debugDescription(nullptr), QStringLiteral("Configuration [INVALID]"));
    }

    void recordsToTheMountOfItsStorageKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mount");
        QTest::addColumn<bool>("can");
        // The stand-in mounts "bob@news" for the signed-in "bob"; every credential
        // below names bob, each in its own kind's place.
        QTest::newRow("shared storage") << 1 << "bob@news" << true;
        QTest::newRow("SMB share") << 2 << "bob@news" << true;
        QTest::newRow("ISIS") << 4 << "bob@news" << true;
        QTest::newRow("NFS, never a user's own mount") << 3 << "nfs@news" << false;
    }

    // An output that names only its media space records to the mount the server
    // gives that media space for its storage kind.
    void recordsToTheMountOfItsStorageKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, mount);
        QFETCH(bool, can);
        Rig rig;
        Kelm::MediaSpaceData space;
        space.setName(QStringLiteral("news"));
        space.setMountType(kind);
        Kelm::CredentialsSet credentials;
        // The shared-storage user is set for kind 1 only, while the SMB and ISIS users are set in
        // every row. The NFS row thus has bob's name at hand under other kinds and must still not
        // resolve to bob's mount.
        if (kind == 1)
            credentials.quillmere.username = QStringLiteral("bob");
        credentials.smb.user = QStringLiteral("bob");
        credentials.isis.user = QStringLiteral("bob");
        space.setCredentialsPlain(credentials);
        // The mount name is left empty, so the mount can only come from the media space set on the
        // next line.
        Configuration::Output o = output(1, QString());
        o.mediaSpace = space;
        Configuration c(rig.server.get(), 3);
        c.setOutputs({ o });
        QCOMPARE(c.canRecordToOutput(0), can);

        // A capture refuses for the mount it would use, not for a missing one.
        rig.rpc.setDiskInfo(QStringLiteral("bob@news"), DiskInfo(1000 * kGiB, 999 * kGiB + kGiB / 2));
        // From here bob@news has half a GiB free of 1000, so the rows that could record a moment
        // ago are refused as well. Every row then fails, and the start of lastError() shows which
        // mount was chosen: "bob@news: " or "nfs@news: ".
        rig.readFigures();
        auto capture = rig.configuration();
        acquireAll(*capture, { source(1) });
        capture->setOutputs({ o });
        QVERIFY(!capture->startRecording());
        QVERIFY2(capture->lastError().startsWith(mount + QStringLiteral(": ")), qPrintable(capture->lastError()));
        // The refusal comes before any job is created at the REST service.
        QVERIFY(rig.rest.createdBodies().isEmpty());
    }

    void keepsOutputOptionsWithoutJobs()
    {
        const Settings::Key group(QStringLiteral("ingest-test/channel-options"));
        // The keys carry the output's index, "output1/...", and are written before the group is
        // handed to the configuration. Output 0 has no stored entries and must keep its defaults,
        // although both outputs were built alike.
        Settings::instance()->setValue(Settings::Key(group, Settings::Key("output1/is-chunking")), true);
        Settings::instance()->setValue(Settings::Key(group, Settings::Key("output1/cropping-rect")),
                                       QRect(10, 20, 640, 360));
        Configuration c(nullptr, 3);
        c.setOutputs({ output(1, "bob@news"), output(1, "bob@news") });
        c.setSettingsGroup(group);
        QVERIFY(c.isChunking(1));
        QVERIFY(!c.isChunking(0));
        QCOMPARE(c.croppingRect(1), QRect(10, 20, 640, 360));
        QVERIFY(c.croppingRect(0).isNull());

        // The last argument decides about storing. With false the new channels apply to this
        // configuration but no settings key appears; with true the same call also writes them.
        // This holds without jobs; with jobs present, the next test expects false to change
        // nothing.
        c.setEnabledAudioChannels(bits(4, { 1 }), 1, false);
        QCOMPARE(c.enabledAudioChannels(1), bits(4, { 1 }));
        QVERIFY(!Settings::instance()->value(Settings::Key(group, Settings::Key("output1/audio-channels"))).isValid());
        c.setEnabledAudioChannels(bits(4, { 2 }), 1, true);
        QCOMPARE(Settings::instance()->value(Settings::Key(group, Settings::Key("output1/audio-channels"))).toBitArray(),
                 bits(4, { 2 }));
        // This setter takes no such argument and stores its value at once.
        c.setDataChannelsEnabled(true, 0);
        QVERIFY(c.dataChannelsEnabled(0));
        QVERIFY(Settings::instance()->value(Settings::Key(group, Settings::Key("output0/data-channels"))).toBool());
    }

    void pushesOptionsToEveryJob()
    {
        Rig rig;
        Configuration c(rig.server.get(), 3);
        const QList<Configuration::JobRef> jobs = { configuringJob(rig, { record("1", "1") }),
                                                    configuringJob(rig, { record("1", "2") }) };
        c.setJobs(jobs);

        // Without storing, jobs present: nothing changes anywhere.
        c.setEnabledAudioChannels(bits(4, { 0 }), 0, false);
        QCOMPARE(c.enabledAudioChannels(0), bits(4, { 0, 1, 2, 3 }));
        // The service's copy is checked along with the configuration's own answer, so a change
        // sent only to the jobs would be noticed too.
        QCOMPARE(rig.rest.job(jobs.at(1)->id()).channels.first().sources.first().outputs.first().audioChannels,
                 bits(4, { 0, 1, 2, 3 }));

        // A listener that changes another option, and drops the jobs, while the
        // first change is being pushed: the second push waits for the first, and
        // both reach every job.
        QList<QPair<int, int>> progress;
        // Depth counts how many listener calls are open at once. If the change made inside the
        // listener were pushed straight away, its progress signal would arrive before the outer
        // call had returned and deepest would reach 2.
        int depth = 0;
        int deepest = 0;
        bool changedMeanwhile = false;
        connect(&c, &Configuration::updatingConfiguration, this, [&](int at, int size) {
            progress.append({ at, size });
            ++depth;
            deepest = qMax(deepest, depth);
            // The flag is set before the calls below, so the listener interferes only once, at the
            // first report, and later reports can't start yet another push.
            if (!changedMeanwhile) {
                changedMeanwhile = true;
                c.setDataChannelsEnabled(true, 0);
                // The jobs are taken away and put back while a push is running. The running push
                // must neither lose its jobs nor skip one because the list was replaced.
                c.setJobs({});
                c.setJobs(jobs);
            }
            --depth;
        });
        // Both pushes have run when this call returns: the progress is compared right after it,
        // without waiting for events.
        c.setEnabledAudioChannels(bits(4, { 0, 1 }), 0, true);

        QCOMPARE(deepest, 1);
        // An undisturbed push over two jobs reports 0, 1 and 2 of 2, as the last three entries do.
        // In the first three, during which the listener replaced the jobs, 0 appears twice and 1
        // not at all. Both pushes end with 2 of 2.
        const QList<QPair<int, int>> expected = { { 0, 2 }, { 0, 2 }, { 2, 2 }, { 0, 2 }, { 1, 2 }, { 2, 2 } };
        QCOMPARE(progress, expected);
        // The service is told in the background, each job's changes in turn.
        QTRY_VERIFY(!jobs.at(0)->isBusy() && !jobs.at(1)->isBusy());
        for (const Configuration::JobRef &job : jobs) {
            const Ingest::JobOutputData stored =
                rig.rest.job(job->id()).channels.first().sources.first().outputs.first();
            QCOMPARE(stored.audioChannels, bits(4, { 0, 1 }));
            // record() never sets data capture, so both flags can only have come from the change
            // made inside the listener, just as the audio channels came from the outer one.
            QVERIFY(stored.hasCaptureData);
            QVERIFY(stored.captureData);
        }
        QCOMPARE(c.enabledAudioChannels(0), bits(4, { 0, 1 }));
    }

    void failedPushGoesOnWithTheNextJob()
    {
        Rig rig;
        Configuration c(rig.server.get(), 3);
        const QList<Configuration::JobRef> jobs = { configuringJob(rig, { record("1", "1") }),
                                                    configuringJob(rig, { record("1", "2") }) };
        c.setJobs(jobs);
        // Every update is now answered with HTTP status 500. The jobs were set before, and they
        // are expected to keep the new value in their own records regardless.
        rig.rest.setFailing(TestSupport::IngestRestStandIn::Update, 500);
        QSignalSpy progress(&c, &Configuration::updatingConfiguration);
        c.setDataChannelsEnabled(true, 0);
        // Two jobs give three reports, 0, 1 and 2 of 2, the same as a push that succeeds: a
        // failing service doesn't cut the round short.
        QCOMPARE(progress.count(), 3);
        QCOMPARE(progress.last(), (QList<QVariant>{ 2, 2 }));
        QTRY_VERIFY(!jobs.at(0)->isBusy() && !jobs.at(1)->isBusy());
        for (const Configuration::JobRef &job : jobs) {
            QVERIFY(job->outputData(0).captureData); // the job's own record keeps the new value
            QVERIFY(!rig.rest.job(job->id()).channels.first().sources.first().outputs.first().hasCaptureData);
        }
    }

    void freezesOptionsWhileRecording()
    {
        Configuration c(nullptr, 3);
        c.setOutputs({ output(1, "bob@news") });
        // The recording is imitated by writing an id and the in-progress state straight into the
        // configuration's own job; no server is involved.
        c.job()->jobData().jobId = QUuid::createUuid();
        c.job()->jobData().state = JobInProgress;
        MessageLog log;
        c.setEnabledAudioChannels(bits(4, { 3 }), 0, true);
        c.setDataChannelsEnabled(true, 0);
        // Each of the two setters warns once and then leaves its option alone, so the values from
        // output() are still there afterwards.
        QCOMPARE(log.warnings().filter("can't change output option whilst recording").size(), 2);
        QCOMPARE(c.enabledAudioChannels(0), bits(4, { 0, 1, 2, 3 }));
        QVERIFY(!c.dataChannelsEnabled(0));
    }

    void answersTheServersNotifications()
    {
        Rig rig;
        Configuration c(rig.server.get(), 3);
        QSignalSpy changed(&c, &Channel::Configuration::configurationChanged);
        QSignalSpy failed(&c, &Configuration::recordingFailed);
        QSignalSpy filling(&c, &Configuration::diskFillingUp);
        QSignalSpy full(&c, &Configuration::diskFilledUp);
        MessageLog log;

        // The signals are emitted on the job itself, in the server's place. With no job id yet,
        // the start is answered by a warning and no announcement; once an id is set below, the
        // same signal is announced as RECORDING_STATE.
        emit c.job()->recordingStarted(QStringLiteral("/media/a.mxf"), Media::Timecode());
        QVERIFY(log.contains(QtWarningMsg, "notified of recording started even though current job is invalid"));
        QCOMPARE(changed.count(), 0);
        c.job()->jobData().jobId = QUuid::createUuid();
        emit c.job()->recordingStarted(QStringLiteral("/media/a.mxf"), Media::Timecode());
        // takeFirst() also empties the spy, so the next check sees only what follows. That
        // DISK_SPACE is the next entry shows that the two failures in between announce no
        // configuration change.
        QCOMPARE(changed.takeFirst().first().value<Channel::Configuration::Field>(), Channel::Configuration::RECORDING_STATE);

        emit c.job()->recordingFailed(QStringLiteral("/media/a.mxf"), QStringLiteral("disk error"));
        // Without a file name the message leaves out the " - " separator as well: "Server error:
        // no signal".
        emit c.job()->recordingFailed(QString(), QStringLiteral("no signal"));
        QCOMPARE(failed.at(0).first().toString(), QStringLiteral("Server error: /media/a.mxf - disk error"));
        QCOMPARE(failed.at(1).first().toString(), QStringLiteral("Server error: no signal"));

        // The count is taken before the notification, because earlier reads are included in it. A
        // filling disk may cause at most one further call.
        const int diskReads = rig.rpc.calls(27);
        emit c.job()->diskFillingUp(QStringLiteral("bob@news"), 250);
        QCOMPARE(changed.takeFirst().first().value<Channel::Configuration::Field>(), Channel::Configuration::DISK_SPACE);
        QCOMPARE(filling.first(), (QList<QVariant>{ QStringLiteral("bob@news"), 250 }));
        QVERIFY(rig.rpc.calls(27) <= diskReads + 1);
        emit c.job()->diskFilledUp(QStringLiteral("bob@news"), Media::Timecode());
        QCOMPARE(full.first().first().toString(), QStringLiteral("bob@news"));

        emit rig.server->mediaSpacesChanged();
        // One signal from the server gives two announcements, the media spaces before the disk
        // space. The exact count also shows that the filled-up disk above added none of its own.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).first().value<Channel::Configuration::Field>(), Channel::Configuration::MEDIA_SPACES);
        QCOMPARE(changed.at(1).first().value<Channel::Configuration::Field>(), Channel::Configuration::DISK_SPACE);
    }
};

QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
