#include "assets/sequence.h"
#include "data/userdata.h"
#include "player/imageplayer.h"
#include "player/localfileplayer.h"
#include "player/mediaplayerwidget.h"
#include "player/sequenceplayer.h"
#include "util/settings.h"

#include "assets/assetsfixture.h"
#include "player_testsupport.h"
#include "support/daylongcaptures.h"
#include "support/messagelog.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace PlayerTestSupport;

namespace {

const Media::FrameRate Rate25(25, 1, false);

//! A clip made by ffmpeg: the picture comes from a lavfi source of its own,
//! and every sample of a frame's sound is 100 times the frame number plus a
//! base, so that a frame's sound says which frame it belongs to.
struct MediaClip
{
    QString path;
    QStringList lumaMd5s;
    int frames = 0;
    int soundBase = 0;
};

MediaClip makeNumberedClip(const QString &dir, const QString &name, const QString &source, int frames,
                           int soundBase)
{
    MediaClip clip;
    clip.path = QDir(dir).filePath(name);
    clip.frames = frames;
    clip.soundBase = soundBase;
    const QString seconds = QString::number(frames / 25.0, 'f', 6);
    const QString sound = QStringLiteral("aevalsrc=exprs=(%1+100*floor(t*25+0.0001))/32768:s=48000:d=%2")
                              .arg(soundBase)
                              .arg(seconds);
    const QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i", source + "=size=160x120:rate=25",
                                "-f", "lavfi", "-i", sound, "-t", seconds, "-c:v", "libx264", "-g", "5",
                                "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-timecode", "10:00:00:00",
                                clip.path};
    if (TestSupport::MediaFixtures::run(arguments) != 0)
        return MediaClip();
    clip.lumaMd5s = ffmpegLumaMd5s(clip.path);
    return clip;
}

Kelm::ClipData clipRecordFor(int id, const QString &name, const QString &path, int frames,
                              const Media::Timecode &start = Media::Timecode(10, 0, 0, 0, Rate25))
{
    Kelm::ClipData record = clipRecord(id, name);
    Kelm::VideoEssenceData video;
    video.setFrameRate(start.frameRate());
    video.setTimecodeStart(start);
    video.setTimecodeEnd(start + (frames - 1));
    video.setSize(Media::FrameSize(160, 120));
    Kelm::FileLocationData location(Kelm::FileData{});
    location.setFileInfo(QFileInfo(path));
    location.fileData().setType(Util::FileType::fromFileName(path));
    video.setFile(location);
    record.setVideo({video});
    record.clearModified();
    return record;
}

Media::Timecode clipFrame(int frame)
{
    return Media::Timecode(10, 0, 0, 0, Rate25) + frame;
}

//! What a test expects at a sequence position: the clip and its frame.
struct Expected
{
    const MediaClip *clip = nullptr;
    int frame = -1;
};

} // namespace

class TestSequencePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    AssetsFixture m_fixture;
    MediaClip m_a, m_b, m_c;
    Kelm::ClipPtr m_clipA, m_clipB, m_clipC, m_missing;

    void setBool(const char *key, bool value)
    {
        Settings::instance()->setValue(Settings::Key(key), value, Settings::SessionStore);
    }

    //! A, frames 10-29; B, frames 5-19; A, frames 40-49: 45 frames.
    Kelm::SequencePtr threeEntries()
    {
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(m_clipA, clipFrame(10), clipFrame(29), -1);
        sequence->addEntry(m_clipB, clipFrame(5), clipFrame(19), -1);
        sequence->addEntry(m_clipA, clipFrame(40), clipFrame(49), -1);
        return sequence;
    }

    Expected expectedAt(int position)
    {
        if (position < 20)
            return {&m_a, 10 + position};
        if (position < 35)
            return {&m_b, 5 + position - 20};
        return {&m_a, 40 + position - 35};
    }

    //! Seeks as the pacing thread does; a player that the seek asks for is
    //! made by the GUI thread's next turn, and the next seek uses it.
    static Media::Frame frameAt(SequencePlayer &player, int position, bool relative = false)
    {
        const int target = relative ? player.currentFrame() + position : position;
        player.seek(position, relative);
        QCoreApplication::processEvents();
        player.seek(target, false);
        return player.getFrame();
    }

    void verifyFrame(const Media::Frame &frame, const Expected &want, int position)
    {
        QVERIFY2(!frame.isNull(), qPrintable(QStringLiteral("no frame at %1").arg(position)));
        QCOMPARE(lumaMd5(frame.picture()), want.clip->lumaMd5s.value(want.frame));
        // The sound of the frame is the sound of the same clip frame.
        const Media::InterleavedAudio sound = frame.audio();
        QVERIFY(!sound.isNull());
        QCOMPARE(sound.sampleCount(), 1920);
        const int sample = qint16(sound.getSample(sound.sampleCount() / 2, 0));
        QVERIFY2(qAbs(sample - (want.clip->soundBase + 100 * want.frame)) <= 2,
                 qPrintable(QStringLiteral("sound %1 at position %2").arg(sample).arg(position)));
    }

private slots:
    void initTestCase()
    {
        registerFormats();
        QVERIFY(m_dir.isValid());
        QVERIFY(m_fixture.start());
        Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
        Settings::instance()->setValue(Settings::Key("nogl"), true, Settings::SessionStore);
        setBool("play-proxy-file", false);
        setBool("async-players", false);
        m_a = makeNumberedClip(m_dir.path(), "a.mov", "testsrc2", 60, 0);
        m_b = makeNumberedClip(m_dir.path(), "b.mov", "testsrc", 30, 10000);
        m_c = makeNumberedClip(m_dir.path(), "c.mov", "rgbtestsrc", 20, 20000);
        QCOMPARE(m_a.lumaMd5s.size(), 60);
        QCOMPARE(m_b.lumaMd5s.size(), 30);
        QCOMPARE(m_c.lumaMd5s.size(), 20);
        m_clipA = Kelm::Clip::fromData(clipRecordFor(11, "A", m_a.path, 60));
        m_clipB = Kelm::Clip::fromData(clipRecordFor(12, "B", m_b.path, 30));
        m_clipC = Kelm::Clip::fromData(clipRecordFor(13, "C", m_c.path, 20));
        m_missing = Kelm::Clip::fromData(clipRecordFor(14, "gone", m_dir.filePath("gone.mov"), 30));
        for (const Kelm::ClipPtr &clip : {m_clipA, m_clipB, m_clipC, m_missing})
            QVERIFY(clip && clip->isValid());
    }

    void cleanup()
    {
        setBool("async-players", false);
        Settings::instance()->setValue(Settings::Key("maximum-player-count"), 10, Settings::SessionStore);
    }

    void everyPositionShowsItsClipFrameAndSound()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        Kelm::SequencePtr sequence = threeEntries();
        player.setSequence(sequence);
        QCOMPARE(player.frameCount(), 45);
        QCOMPARE(player.startTimecode(), sequence->startTimecode());
        QCOMPARE(player.frameRate(), Rate25);
        QCOMPARE(player.inFrame(), player.startFrame());
        QCOMPARE(player.outFrame(), player.startFrame() + 44);
        for (int position = 0; position < 45; ++position) {
            verifyFrame(frameAt(player, position), expectedAt(position), position);
            QCOMPARE(player.currentFrame(), position);
            QCOMPARE(player.currentTimecode(), sequence->startTimecode() + position);
        }
        // Jumps back and forth across the entries, and relative steps over
        // their boundaries.
        for (int position : {44, 0, 30, 19, 20, 35, 34, 5})
            verifyFrame(frameAt(player, position), expectedAt(position), position);
        verifyFrame(frameAt(player, 18), expectedAt(18), 18);
        verifyFrame(frameAt(player, 5, true), expectedAt(23), 23);
        verifyFrame(frameAt(player, -20, true), expectedAt(3), 3);
        // Past either end the position stays on the sequence.
        verifyFrame(frameAt(player, 500), expectedAt(44), 44);
        QCOMPARE(player.currentFrame(), 44);
        verifyFrame(frameAt(player, -100, true), expectedAt(0), 0);
        QCOMPARE(player.currentFrame(), 0);
        // One player per clip, however many entries use it.
        QCOMPARE(player.entryPlayers().size(), 2);
        for (ControlInterface *entryPlayer : player.entryPlayers())
            QVERIFY(qobject_cast<LocalFilePlayer *>(entryPlayer));
    }

    // The pacing thread shows the frame at the same place again when the
    // player's answer changes: after every swap of an entry's player or card
    // (a position stored and put back), not every other one.
    void everySwappedPlayerIsANewFrame()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        const Kelm::SequencePtr sequence = threeEntries();
        player.setSequence(sequence);
        verifyFrame(frameAt(player, 20), expectedAt(20), 20);
        QStringList missed;
        for (int swap = 1; swap <= 4; ++swap) {
            const bool before = player.hasNewFrame();
            // An edit of the entry after the head's stores and puts back the
            // position, as a swap does.
            sequence->setEntryStart(sequence->entry(2), clipFrame(swap % 2), false);
            if (player.hasNewFrame() == before)
                missed << QString::number(swap);
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("swaps not new: ") + missed.join(QStringLiteral(", "))));
        QCOMPARE(player.currentFrame(), 20);
    }

    void playsThroughThePacingThreadToTheEnd_data()
    {
        QTest::addColumn<bool>("async");
        QTest::newRow("players made on the GUI thread") << false;
        QTest::newRow("players made ahead on their thread") << true;
    }

    void playsThroughThePacingThreadToTheEnd()
    {
        QFETCH(bool, async);
        setBool("async-players", async);
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        player.setSequence(threeEntries());
        widget.setControlInterface(&player);
        player.toStart();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 0, 5000);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), PreviewInterface::Playing, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), 44, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(player.state(), PreviewInterface::Stopped, 10000);
        // The picture shown is the last frame of the last entry.
        const QImage shown = widget.image();
        QVERIFY(!shown.isNull());
        QCOMPARE(player.currentTimecode(), player.startTimecode() + 44);
        widget.setControlInterface(nullptr);
    }

    void cameraRatesAndLabels_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<Media::Timecode>("start");
        QTest::addColumn<int>("frames");
        const Media::FrameRate p50(50, 1, false), df2997(30000, 1001, true), df5994(60000, 1001, true),
            nd5994(60000, 1001, false);
        QTest::newRow("50p over midnight") << "50" << Media::Timecode(23, 59, 59, 40, p50) << 20;
        QTest::newRow("29.97 drop-frame over midnight") << "30000/1001" << Media::Timecode(23, 59, 59, 20, df2997)
                                                        << 20;
        QTest::newRow("59.94 drop-frame over a dropped minute")
            << "60000/1001" << Media::Timecode(0, 0, 59, 50, df5994) << 20;
        QTest::newRow("59.94 drop-frame over the tenth minute")
            << "60000/1001" << Media::Timecode(0, 59, 59, 50, df5994) << 20;
        QTest::newRow("59.94 non-drop over midnight") << "60000/1001" << Media::Timecode(23, 59, 59, 50, nd5994)
                                                      << 20;
    }

    // A camera clip played whole: every frame is there, shows its own
    // picture and carries its own label, over midnight and over the labels
    // drop-frame counting skips.
    void cameraRatesAndLabels()
    {
        QFETCH(QString, rate);
        QFETCH(Media::Timecode, start);
        QFETCH(int, frames);
        QVERIFY(start.isValid());
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("camera-%1.mov").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"))));
        // ffmpeg's own form: a semicolon before the frame at a drop-frame rate.
        const QString label = QString::asprintf("%02d:%02d:%02d%c%02d", start.hours(), start.minutes(),
                                                start.seconds(), start.frameRate().isDropFrame() ? ';' : ':',
                                                start.frame());
        const QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=" + rate,
                                    "-frames:v", QString::number(frames), "-c:v", "libx264", "-g", "6",
                                    "-pix_fmt", "yuv420p", "-timecode", label, path};
        QCOMPARE(TestSupport::MediaFixtures::run(arguments), 0);
        const QStringList md5s = ffmpegLumaMd5s(path);
        QCOMPARE(md5s.size(), frames);
        const Kelm::ClipPtr clip = Kelm::Clip::fromData(clipRecordFor(41, "camera", path, frames, start));
        QVERIFY(clip && clip->isValid());
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(clip, clip->startTimecode(), clip->endTimecode(), -1);
        QCOMPARE(sequence->endTimecode(), sequence->startTimecode() + (frames - 1));

        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        player.setSequence(sequence);
        QCOMPARE(player.frameCount(), qint64(frames));
        QCOMPARE(player.frameRate(), start.frameRate());
        for (int position = 0; position < frames; ++position) {
            const Media::Frame frame = frameAt(player, position);
            QVERIFY2(!frame.isNull(), qPrintable(QStringLiteral("no frame at %1").arg(position)));
            QCOMPARE(lumaMd5(frame.picture()), md5s.at(position));
            QCOMPARE(player.currentTimecode(), sequence->startTimecode() + position);
        }
    }

    void dayLongCaptures_data()
    {
        TestSupport::addDayLongCaptureStarts();
    }

    // A live capture of 13 hours: an entry of all of it and one of its last
    // hour play as many frames as the sequence gives them, not one.
    void dayLongCaptures()
    {
        QFETCH(Media::Timecode, start);
        const int frames = int(Media::TimecodePeriod::framesBetween(start, start.addSeconds(13 * 3600)));
        const Kelm::ClipPtr clip = Kelm::Clip::fromData(clipRecordFor(42, "day", m_a.path, frames, start));
        QVERIFY(clip && clip->isValid());
        const Media::Timecode last = start + (frames - 1);
        const Media::Timecode lastHour = start.addSeconds(12 * 3600);
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(clip, start, last, -1);
        sequence->addEntry(clip, lastHour, last, -1);
        const qint64 hour = Media::TimecodePeriod::framesBetween(lastHour, last) + 1;
        QCOMPARE(Media::TimecodePeriod(sequence->startTimecode(), sequence->endTimecode()).frameCount(),
                 frames + hour);

        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        player.setSequence(sequence);
        QCOMPARE(player.frameCount(), qint64(frames) + hour);
    }

    void emptyAndInvalidSequences()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        // Nothing to play yet, though the gap card could be shown: the
        // transport that follows the state stays off.
        QCOMPARE(player.state(), PreviewInterface::Invalid);
        QSignalSpy states(&player, &PreviewInterface::stateChanged);
        player.setSequence(Kelm::SequencePtr());
        QCOMPARE(states.count(), 0); // the sequence already held: nothing happens
        Kelm::SequencePtr empty(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        player.setSequence(empty);
        QCOMPARE(player.frameCount(), 0);
        QCOMPARE(player.outFrame(), player.startFrame() - 1);
        // Every fetch shows the gap card.
        player.seek(10, false);
        QCOMPARE(player.currentFrame(), 0);
        const Media::Frame frame = player.getFrame();
        QVERIFY(!frame.isNull());
        QVERIFY(!player.currentEntryPlayer());
        QVERIFY(player.isValid());
        states.clear();
        player.setSequence(Kelm::SequencePtr());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().first().value<PreviewInterface::State>(), PreviewInterface::Invalid);
        // And asked afterwards (as the panel does once it has the player) the same.
        QCOMPARE(player.state(), PreviewInterface::Invalid);
        QVERIFY(player.entryPlayers().isEmpty());
    }

    void missingMediaShowsAPlaceholder_data()
    {
        QTest::addColumn<bool>("async");
        QTest::newRow("on the GUI thread") << false;
        QTest::newRow("on the creation thread") << true;
    }

    void missingMediaShowsAPlaceholder()
    {
        QFETCH(bool, async);
        setBool("async-players", async);
        TestSupport::MessageLog log;
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        QCOMPARE(player.asyncPlayers(), async);
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(m_missing, clipFrame(0), clipFrame(9), -1);
        sequence->addEntry(m_clipB, clipFrame(0), clipFrame(9), -1);
        player.setSequence(sequence);
        QCOMPARE(player.frameCount(), 20);
        // The missing clip's entry gets its card, never a crash or a null frame.
        QVERIFY(qobject_cast<ImagePlayer *>(player.currentEntryPlayer()));
        const Media::Frame card = frameAt(player, 3);
        QVERIFY(!card.isNull());
        if (async) {
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QtWarningMsg, "PlayerCreationThread - could not create player for clip"),
                                     10000);
        }
        QVERIFY(qobject_cast<ImagePlayer *>(player.currentEntryPlayer()));
        QVERIFY(!player.getFrame().isNull());
        // The next entry plays its own media: at once on the GUI thread, after
        // its card on the creation thread.
        frameAt(player, 12);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LocalFilePlayer *>((frameAt(player, 12), player.currentEntryPlayer())),
                                 10000);
        QCOMPARE(lumaMd5(player.getFrame().picture()), m_b.lumaMd5s.value(2));
        // The card that stood in for B while its player was made is gone.
        int cards = 0;
        for (ControlInterface *entryPlayer : player.entryPlayers())
            cards += qobject_cast<ImagePlayer *>(entryPlayer) ? 1 : 0;
        QCOMPARE(cards, 1);
    }

    void editsKeepTheClipFrame()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        Kelm::SequencePtr sequence = threeEntries();
        player.setSequence(sequence);
        // On B's clip frame 12.
        verifyFrame(frameAt(player, 27), expectedAt(27), 27);
        const Kelm::SequenceEntry b = sequence->entry(1);

        // Trimming B's in point by 3 frames keeps clip frame 12 on screen.
        sequence->setEntryStart(b, clipFrame(8), false);
        QCOMPARE(player.frameCount(), 42);
        QCOMPARE(player.currentFrame(), 24);
        // The first question after a restore answers otherwise than the one
        // before it, so that the pacing thread shows the picture again.
        const bool afterFirstTrim = player.hasNewFrame();
        QCOMPARE(player.hasNewFrame(), true);
        QCOMPARE(afterFirstTrim, false);
        verifyFrame(frameAt(player, player.currentFrame()), {&m_b, 12}, 24);

        // A trim past the clip frame shows the nearest frame inside.
        sequence->setEntryStart(sequence->entry(1), clipFrame(15), false);
        QCOMPARE(player.frameCount(), 35);
        QCOMPARE(player.currentFrame(), 20);
        QCOMPARE(player.hasNewFrame(), false);
        verifyFrame(frameAt(player, player.currentFrame()), {&m_b, 15}, 20);

        // Moving the entry under the playhead behind the 10 frames of the
        // last one raises the position by 10.
        emit sequence->entryMoved(sequence->entry(1), 1, 2);
        QCOMPARE(player.currentFrame(), 30);
        verifyFrame(frameAt(player, player.currentFrame()), {&m_b, 15}, 30);

        // An entry added in front moves the position by its length.
        sequence->addEntry(m_clipC, clipFrame(0), clipFrame(6), 0);
        QCOMPARE(player.frameCount(), 42);
        QCOMPARE(player.currentFrame(), 37);
        verifyFrame(frameAt(player, player.currentFrame()), {&m_b, 15}, 37);
        QCOMPARE(lumaMd5(frameAt(player, 3).picture()), m_c.lumaMd5s.value(3));

        // Setting the out point with the frame flag jumps to the entry's end.
        sequence->setEntryEnd(sequence->entry(0), clipFrame(4), true);
        QCOMPARE(player.currentFrame(), 4);
        QCOMPARE(lumaMd5(frameAt(player, player.currentFrame()).picture()), m_c.lumaMd5s.value(4));
    }

    void removingTheEntryUnderThePlayheadGoesToTheStart()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        Kelm::SequencePtr sequence = threeEntries();
        player.setSequence(sequence);
        frameAt(player, 25);
        emit sequence->entryRemoved(sequence->entry(1), 1);
        QCOMPARE(player.frameCount(), 30);
        QCOMPARE(player.currentFrame(), 0);
        verifyFrame(frameAt(player, 22), {&m_a, 42}, 22);
    }

    void anEntryIsMeasuredOnceItsClipLoads()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        Kelm::ClipPtr later(new Kelm::Clip(31, false));
        QVERIFY(!later->isValid());
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(m_clipA, clipFrame(0), clipFrame(9), -1);
        sequence->addEntry(later, clipFrame(2), clipFrame(16), -1);
        player.setSequence(sequence);
        // Not loaded yet: one frame, showing a card.
        QCOMPARE(player.frameCount(), 11);
        QVERIFY(!frameAt(player, 10).isNull());
        QSignalSpy duration(&player, &PreviewInterface::durationChanged);
        later->assignData(clipRecordFor(31, "later", m_b.path, 30));
        QCOMPARE(player.frameCount(), 25);
        QCOMPARE(duration.count(), 1);
        // The entry plays its clip once a seek asks for a player again.
        QTRY_VERIFY_WITH_TIMEOUT(lumaMd5(frameAt(player, 12).picture()) == m_b.lumaMd5s.value(4), 10000);
    }

    void prerollAsksForTheNextPlayerTwoSecondsAhead()
    {
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        QVERIFY(player.prerollPlayers());
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(m_clipA, clipFrame(0), clipFrame(59), -1);
        sequence->addEntry(m_clipB, clipFrame(0), clipFrame(9), -1);
        player.setSequence(sequence);
        TestSupport::MessageLog log;
        // 55 frames left: more than two seconds.
        frameAt(player, 5);
        QCOMPARE(player.entryPlayers().size(), 1);
        QVERIFY(!log.contains(QtDebugMsg, "queuing up next"));
        // 40 frames left: the next entry's player is made now.
        frameAt(player, 20);
        QCOMPARE(player.entryPlayers().size(), 2);
        QVERIFY(log.contains(QtDebugMsg, "queuing up next"));
        frameAt(player, 21);
        QVERIFY(log.contains(QtDebugMsg, "queuing up next - already queued"));
        QCOMPARE(lumaMd5(frameAt(player, 21).picture()), m_a.lumaMd5s.value(21));
    }

    void playerLimit_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("limit");
        QTest::newRow("one") << 1 << 2;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("hundred") << 100 << 50;
    }

    void playerLimit()
    {
        QFETCH(int, setting);
        QFETCH(int, limit);
        Settings::instance()->setValue(Settings::Key("maximum-player-count"), setting, Settings::SessionStore);
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        QCOMPARE(player.maxPlayers(), limit);
    }

    void theLeastRecentlyUsedPlayerIsEvicted()
    {
        Settings::instance()->setValue(Settings::Key("maximum-player-count"), 1, Settings::SessionStore);
        setBool("preroll-players", false);
        MediaPlayerWidget widget;
        SequencePlayer player(&widget);
        QVERIFY(!player.prerollPlayers());
        Kelm::SequencePtr sequence(new Kelm::Sequence(Kelm::Sequence::SEQUENCE_DATABASE, -1));
        sequence->addEntry(m_clipA, clipFrame(0), clipFrame(9), -1);
        sequence->addEntry(m_clipB, clipFrame(0), clipFrame(9), -1);
        sequence->addEntry(m_clipC, clipFrame(0), clipFrame(9), -1);
        player.setSequence(sequence);
        QCOMPARE(lumaMd5(frameAt(player, 5).picture()), m_a.lumaMd5s.value(5));
        QCOMPARE(lumaMd5(frameAt(player, 15).picture()), m_b.lumaMd5s.value(5));
        ControlInterface *playerOfB = player.currentEntryPlayer();
        QCOMPARE(lumaMd5(frameAt(player, 25).picture()), m_c.lumaMd5s.value(5));
        QCOMPARE(player.entryPlayers().size(), 2);
        // A went first; B, used after it, is kept.
        QVERIFY(player.entryPlayers().contains(playerOfB));
        QCOMPARE(lumaMd5(frameAt(player, 7).picture()), m_a.lumaMd5s.value(7));
        QCOMPARE(player.entryPlayers().size(), 2);
        QVERIFY(!player.entryPlayers().contains(playerOfB));
        setBool("preroll-players", true);
    }
};

QTEST_MAIN(TestSequencePlayer)
#include "tst_sequenceplayer.moc"
