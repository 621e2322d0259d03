/*
 * Checks what a clip derives from its video, audio and data essences: status flags and names,
 * times, file sizes, merging limits and the JSON forms. The helpers in the unnamed namespace build
 * essences over files with chosen ids and sizes, and the slots append them to a ClipData and
 * compare what it reports. Qt Test runs each slot as a test, once per row where a _data slot
 * stands beside it. Clips are local to their slot, so slots are independent, but the steps inside
 * one often build on the same clip, and moving a step changes the numbers expected after it.
 */
#include "data/clipdata.h"
#include "recordcases.h"
#include "support/messagelog.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Kelm;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

// Frames run from 0 to 24 at this rate, so 23:59:59:24 is the last label of a day; essences() uses
// that for its wrap to zero.
const FrameRate k25(25, 1, false);

// Builds a file record with one location if it is to be online and with none otherwise; the online
// status bit follows from that location. All files get the same hash, so the counts in
// filesAndSizes() also show that files are not told apart by hash.
FileLocationData file(int id, qint64 size, bool online)
{
    FileData data;
    data.setFileID(id);
    data.setFilesize(size);
    data.setHash("2:0123456789abcdef0123456789abcdef");
    FileLocationData location(data);
    if (online)
        location.addLocation(LocationData(id, id, "space", QUuid(), "", "a/b.mxf", false, QDateTime(), QVariant()));
    return location;
}

// Only the file record is set here. An essence also has a file id of its own, which
// sharedFileWrittenOnce() sets separately.
VideoEssenceData video(int fileID, qint64 size = 100, bool online = true)
{
    VideoEssenceData essence;
    essence.setFile(file(fileID, size, online));
    return essence;
}

// The sample count stays unset, so the essence has no known length. audioTimes() sets a count
// first and later relies on its absence.
AudioEssenceData audio(int channel, int fileID, qint64 size = 10)
{
    AudioEssenceData essence(1, channel, 24, 48000, "pcm24le");
    essence.setFile(file(fileID, size, true));
    return essence;
}

} // namespace

class TestClipData : public QObject
{
    Q_OBJECT

private slots:
    void golden()
    {
        // The stored body of a clip is written back key for key.
        const QByteArray text = RecordCases::fixture("clip.json");
        ClipData clip;
        QVERIFY(clip.fromJSON(RecordCases::parse(text)));
        // Both sides are compared as JSON objects, so the fixture's spacing and key order do not
        // matter, while a lost, added or changed key fails.
        QCOMPARE(RecordCases::wire(clip.toJSON(0)), QJsonDocument::fromJson(text).object());
    }

    void statusNames_data()
    {
        // The flags are sums of bits, as in 5 = 4 (local) + 1 (online). The two results follow
        // different rules: for 2048 + 4096 + 1 the names include "no_proxy", but the text drops
        // "No Proxy" because it already speaks of a queued proxy.
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::newRow("recording with proxy") << (32 | 8) << QStringList({"proxy", "recording"}) << "Recording, Proxy";
        // Without the online or recording bit a proxy is not reported at all; the clip just counts
        // as offline.
        QTest::newRow("proxy only") << 8 << QStringList({"offline"}) << "Offline";
        QTest::newRow("queued and creating") << (2048 | 4096 | 1) << QStringList({"online", "no_proxy", "queued_proxy", "proxy_creating"})
                                             << "Online, Queued Proxy, Creating Proxy";
        QTest::newRow("subclip of local") << (64 | 4 | 1 | 8) << QStringList({"local", "online", "subclip"})
                                          << "Local, Online, Sub clip";
        QTest::newRow("file: local online") << 5 << QStringList({"local", "online", "no_proxy"})
                                            << "Local, Online, No Proxy";
        // 24 is 16 + 8: the placeholder bit suppresses both the proxy and the "offline" that a
        // missing online bit would otherwise give.
        QTest::newRow("file: placeholder") << 24 << QStringList({"placeholder"}) << "Placeholder";
        // The editing proxy shows in the text only; the names list has no entry for it, nor
        // "no_proxy", since bit 8 is set too.
        QTest::newRow("file: editing proxy") << (1 + 8 + 1048576) << QStringList({"online"}) << "Online, Editing Proxy";
    }

    void statusNames()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QCOMPARE(ClipData::kindNames(flags), names);
        QCOMPARE(ClipData::statusText(flags), text);
    }

    void statusFlags()
    {
        ClipData clip;
        clip.setRecording(true);
        QCOMPARE(clip.statusFlags(), 32);
        clip.setRecording(false);
        // One file is online and the other is not, so the online bit of the clip must be clear.
        clip.video() << video(1, 100, true) << video(2, 100, false);
        QCOMPARE(clip.statusFlags() & FileData::StatusOnline, 0); // file bits are combined by AND
        clip.setProxy(ClipData::EditingProxy, 3, "p.mov");
        // Masking with both bits proves that an editing proxy sets its own bit and leaves the
        // ordinary proxy bit 8 clear.
        QCOMPARE(clip.statusFlags() & (8 | 1048576), 1048576);
        // Kind 0 names no proxy, so the call stores nothing and the lookup still gives -1.
        clip.setProxy(0, 4, "zero");
        QCOMPARE(clip.proxyIDFor(0), -1);

        FileLocationData locations;
        QCOMPARE(locations.statusFlags(), 0);
        // The bool before the date picks the bit: true gives 2, false gives 1. Several locations
        // of a file combine by OR, hence 3 after the second one, whereas the files of a clip
        // combine by AND.
        locations.addLocation(LocationData(1, 1, "s", QUuid(), "", "p", true, QDateTime(), QVariant()));
        QCOMPARE(locations.statusFlags(), 2);
        locations.addLocation(LocationData(1, 2, "s", QUuid(), "", "p", false, QDateTime(), QVariant()));
        QCOMPARE(locations.statusFlags(), 3);
        locations.fileData().setPlaceholder(true);
        // A placeholder loses the online bit even with an online location: 3 becomes 2 + 16.
        QCOMPARE(locations.statusFlags(), 2 | 16);
    }

    void audioTimes()
    {
        ClipData clip;
        AudioEssenceData essence = audio(1, 5);
        essence.setSampleCount(480000);
        clip.audio() << essence;
        QCOMPARE(clip.timecodeStart().frames(), 0);
        // 480000 samples at 48 kHz fill hundredths 0 to 999: the end is the last of them.
        QCOMPARE(clip.timecodeEnd().frames(), 999);
        // With audio alone there is no picture rate, so labels count hundredths of a second. Each
        // covers 48000 / 100 = 480 samples, and 480000 / 480 gives 1000 labels. The period
        // includes both its first and last label, so its count is 1000 while the end is 999.
        QCOMPARE(clip.timecodeEnd().frameRate(), FrameRate(100, 1, false));
        QCOMPARE(clip.timecodePeriod().frameCount(), 1000);

        // An essence without a sample count replaces the first, so the end can no longer be
        // computed and comes from the timecode out of the metadata.
        clip.audio()[0] = audio(1, 5);
        clip.metadata().setTimecodeOut(Timecode(1, 0, 0, 0, k25));
        QCOMPARE(clip.timecodeEnd(), Timecode(1, 0, 0, 0, k25));
    }

    // Counts as large as the server may send: the end is exact (taken round the
    // day, as every label is) instead of an overflowed product.
    void audioTimesFromLargestCounts_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("last");
        // A label covers 480 samples. The largest count fills 19215358410114116 labels and leaves
        // 127 samples, which open one more; its index, taken modulo the 8640000 hundredths of a
        // day, is 8514116.
        QTest::newRow("48 kHz") << 48000 << qint64(8514116);
        // At one sample a second the count ends 55807 seconds into a day, so the last hundredth is
        // 55807 * 100 - 1 = 5580699.
        QTest::newRow("1 Hz") << 1 << qint64(5580699);
    }
    void audioTimesFromLargestCounts()
    {
        QFETCH(int, rate);
        QFETCH(qint64, last);
        ClipData clip;
        AudioEssenceData essence = audio(1, 5);
        essence.setSampleRate(rate);
        essence.setSampleCount(std::numeric_limits<qint64>::max());
        clip.audio() << essence;
        QCOMPARE(clip.timecodeEnd().frames(), last);
    }

    void filesAndSizes()
    {
        ClipData clip;
        // Two essences on the file with id 7 add its 100 bytes once.
        clip.video() << video(7, 100) << video(7, 100);
        QCOMPARE(clip.totalFilesize(), 100);
        // Files the database has not numbered yet are separate files, each counted.
        AudioEssenceData a = audio(1, -1, 10), b = audio(2, -1, 20);
        clip.audio() << a << b;
        QCOMPARE(clip.totalFilesize(), 130);
        QCOMPARE(clip.audioFiles().size(), 2);
        QCOMPARE(clip.videoFiles().size(), 1);

        DataEssenceData data(1, 1);
        data.setFile(file(9, 1, true));
        clip.data() << data;
        clip.audio() << audio(3, 9);
        QCOMPARE(clip.dataFiles().size(), 1); // audio essences on the same file do not hide it
        QCOMPARE(clip.locations().size(), 4); // files 7, 9 and the two unnumbered ones

        ClipData sequence;
        VideoEssenceData frames = video(3, 1000);
        // The size of an image sequence is that of one image, so it is multiplied by the frame
        // count. Frames 0 to 9 are ten with the end included: 10 * 1000 = 10000.
        frames.setImageSequence(true);
        frames.setTimecodeStart(Timecode(0, 0, 0, 0, k25));
        frames.setTimecodeEnd(Timecode(0, 0, 0, 9, k25));
        sequence.video() << frames;
        QCOMPARE(sequence.totalFilesize(), 10000);

        // A size and a frame count whose product passes 64 bits saturates.
        sequence.video()[0].fileData().setFilesize(std::numeric_limits<qint64>::max() / 2);
        QCOMPARE(sequence.totalFilesize(), std::numeric_limits<qint64>::max());

        // So does the sum of files whose sizes the server gives near the 64-bit limit.
        ClipData huge;
        huge.video() << video(1, std::numeric_limits<qint64>::max()) << video(2, std::numeric_limits<qint64>::max());
        huge.audio() << audio(1, 3, 5);
        QCOMPARE(huge.totalFilesize(), std::numeric_limits<qint64>::max());
    }

    // A local file not numbered yet (a clip of a folder or card) counts once,
    // however many essences it holds; another file beside it counts too.
    void localFilesCountOnce()
    {
        const QString movie = QStringLiteral("/media/card/CLIP0001.MOV");
        // The file id is left unset, so only the path can tell that two essences use the same
        // file.
        auto local = [](const QString &path, qint64 size) {
            FileData data;
            data.setFilesize(size);
            FileLocationData location(data);
            location.setFileInfo(QFileInfo(path));
            return location;
        };
        ClipData clip;
        VideoEssenceData picture;
        picture.setFile(local(movie, 5000000));
        clip.video() << picture;
        for (int channel = 0; channel < 2; ++channel) {
            AudioEssenceData sound(1, channel, 16, 48000, "pcm16le");
            sound.setFile(local(movie, 5000000));
            clip.audio() << sound;
        }
        QCOMPARE(clip.totalFilesize(), 5000000);
        // The sound lies in the movie file, which already counts as a video file, so it is not
        // listed again as audio.
        QCOMPARE(clip.audioFiles().size(), 0);
        AudioEssenceData beside(2, 2, 24, 48000, "pcm24le");
        beside.setFile(local(QStringLiteral("/media/card/CLIP0001.WAV"), 700));
        clip.audio() << beside;
        // 5000000 for the movie, still counted once, plus 700 for the separate sound file.
        QCOMPARE(clip.totalFilesize(), 5000700);
        QCOMPARE(clip.audioFiles().size(), 1);
    }

    void namesAndTypes()
    {
        ClipData clip;
        VideoEssenceData essence;
        // No file is set, so the file type has to come from the codec name.
        essence.setVideoCodec("AVID DNxHD");
        clip.video() << essence;
        QCOMPARE(clip.fileType(), Util::FileType::mxfOpAtom());
        clip.metadata().setClipName("A001");
        // The extension is taken from the file type itself, so the check holds whatever name that
        // type has.
        QCOMPARE(clip.nameWithExtension(), QString("A001.mxfopatom").left(4) + "." + clip.fileType().name());
        QVERIFY(clip.nameWithExtension().startsWith("A001."));

        ClipData first;
        VideoEssenceData own;
        // The id held by the essence and the one in its file record differ on purpose:
        // firstFileID() has to report the record's 42.
        own.setFileID(0);
        own.file().fileData().setFileID(42);
        first.video() << own;
        QCOMPARE(first.firstFileID(), 42);
        QCOMPARE(ClipData().firstFileID(), -1);
    }

    void merging()
    {
        ClipData clip;
        clip.setClipID(3);
        // Fills the clip to its limit of 25 audio essences, each on a channel of its own.
        for (int channel = 1; channel <= 25; ++channel)
            clip.addAudioEssenceInfo(audio(channel, channel));
        // The expected message must be announced before the call that logs it, and the test fails
        // if it never comes. The 3 in it is the clip id set above.
        QTest::ignoreMessage(QtWarningMsg, "Clip::addAudioEssenceInfo: audio tracks is too large for clip: 3");
        clip.addAudioEssenceInfo(audio(26, 26));
        QCOMPARE(clip.audio().size(), 25);
        // Track 1 and channel 4 exist already, so this essence replaces the old one at index 3.
        // That works in a full clip because the count does not grow.
        AudioEssenceData changed(1, 4, 16, 44100, "pcm16le");
        clip.addAudioEssenceInfo(changed);
        QCOMPARE(clip.audio().size(), 25);
        QCOMPARE(clip.audio()[3].sampleRate(), 44100);

        clip.addDataEssenceInfo(DataEssenceData(1, 1));
        clip.addDataEssenceInfo(DataEssenceData(1, 2));
        QTest::ignoreMessage(QtWarningMsg, "Clip::addDataEssenceInfo: data tracks is too large for clip: 3");
        // Data essences have a limit of their own: the third is refused.
        clip.addDataEssenceInfo(DataEssenceData(1, 3));
        QCOMPARE(clip.data().size(), 2);
    }

    void sharedFileWrittenOnce()
    {
        ClipData clip;
        VideoEssenceData a = video(7), b = video(7);
        a.setFileID(7);
        b.setFileID(7);
        clip.video() << a << b;
        const QVariantMap json = clip.toJSON(0).toMap();
        const QVariantList list = json.value("video").toList();
        // Only the first essence on a file writes the file record; later ones rely on their file
        // id.
        QVERIFY(list.at(0).toMap().contains("file"));
        QVERIFY(!list.at(1).toMap().contains("file"));
        QVERIFY(!list.at(0).toMap().value("file").toMap().value("file").toMap().contains("asset"));

        ClipData back;
        QVERIFY(back.fromJSON(json));
        // Reading fills the gap again: the second essence gets its file from the first one with
        // the same id.
        QCOMPARE(back.video().at(1).fileData().fileID(), 7);
        // With NoFile even the first essence leaves the record out.
        QVERIFY(!clip.toJSON(SystemData::NoFile).toMap().value("video").toList().at(0).toMap().contains("file"));
    }

    void jsonForms()
    {
        ClipData clip;
        QVariantMap json = clip.toJSON(0).toMap();
        QCOMPARE(json.value("clip_id"), QVariant(-1));
        // These keys are written even for an empty clip; the proxy progress keys checked next
        // appear only when they apply.
        for (const char *key : {"status_text", "status_flags", "has_video", "has_audio", "has_data", "has_index_file",
                                "is_recording"})
            QVERIFY2(json.contains(key), key);
        QVERIFY(!json.contains("queued_proxy") && !json.contains("creating_proxy"));

        const QVariantMap metadata = clip.toJSON(SystemData::ModifiedOnly).toMap().value("metadata").toMap();
        // ModifiedOnly is not a plain filter: the clip name is written although nobody changed it.
        QVERIFY(!metadata.contains("timecode_start") && metadata.contains("clip_name"));

        clip.setRecording(true);
        clip.setMobIDs("m", "", {"v"}, {}, {});
        // An empty body is accepted and resets what it leaves out, here the recording state and
        // the mob ids.
        QVERIFY(clip.fromJSON(QVariantMap{}));
        QVERIFY(!clip.isRecording());
        QVERIFY(clip.masterMobID().isEmpty() && clip.videoTrackMobIDs().isEmpty());
        QCOMPARE(clip.proxyIDFor(ClipData::Proxy), -1);

        clip.video() << video(1);
        // A list that is present but empty removes the essences held so far.
        QVERIFY(clip.fromJSON(QVariantMap{{"video", QVariantList()}}));
        QVERIFY(clip.video().isEmpty());
    }

    void displayValues()
    {
        ClipData clip;
        VideoEssenceData essence;
        essence.setSize(Media::FrameSize(1920, 1080));
        clip.video() << essence;
        // Eight channels in a row with equal format are drawn together as one range, "A1-A8".
        for (int i = 1; i <= 8; ++i)
            clip.audio() << audio(i, 100 + i);
        const QVariantMap json = clip.toJSON(SystemData::DisplayValues).toMap();
        // 1920 x 1080 divided by 120 gives 16:9.
        QCOMPARE(json.value("display_aspect_ratio"), QVariant("16:9"));
        QVERIFY(json.value("display_audio").toString().startsWith("A1-A8, 24 bit, "));
        QVERIFY(json.value("display_audio").toString().endsWith(", 48.000 kHz"));
        QCOMPARE(json.value("display_video_size"), QVariant("1920 x 1080"));
        QVERIFY(!clip.toJSON(0).toMap().contains("display_name"));
    }

    void essences()
    {
        VideoEssenceData essence;
        QVariantMap json = essence.toJSON(0).toMap();
        QCOMPARE(json.value("frame_rate"), QVariant("-1/-1"));
        QCOMPARE(json.value("aspect_ratio"), QVariant("-1:-1"));
        QVERIFY(json.value("encoding_id").isNull());
        QCOMPARE(json.value("dominance"), QVariant("undefined"));
        QVERIFY(!json.contains("file") && !json.contains("timecode_duration"));

        // A video essence turns a negative encoding id into 0, while the data essence below keeps
        // -5. A height without a width leaves the width at 0.
        QVERIFY(essence.fromJSON(QVariantMap{{"encoding_id", -5}, {"height", 1080}}));
        QCOMPARE(essence.encodingID(), 0);
        QCOMPARE(essence.size().width(), 0);
        DataEssenceData data;
        QVERIFY(data.fromJSON(QVariantMap{{"encoding_id", -5}, {"caption_type", "CEA708"}}));
        QCOMPARE(data.encodingID(), -5);
        QCOMPARE(data.toJSON(0).toMap().value("caption_type"), QVariant("none"));

        essence.setTimecodeStart(Timecode(10, 0, 0, 0, FrameRate(30000, 1001, true)));
        essence.setFrameRate(k25);
        // A new frame rate keeps the label and not the elapsed time: ten o'clock stays ten
        // o'clock.
        QCOMPARE(essence.timecodeStart(), Timecode(10, 0, 0, 0, k25));
        {
            // A frame beyond the new rate is kept as it is, not zeroed with the rest.
            MessageLog log;
            essence.setTimecodeStart(Timecode(10, 0, 1, 29, FrameRate(30000, 1001, false)));
            essence.setFrameRate(k25);
            const Timecode kept = essence.timecodeStart();
            QCOMPARE(kept.frameRate(), k25);
            QCOMPARE((QList<int>{kept.hours(), kept.minutes(), kept.seconds(), kept.frame()}),
                     (QList<int>{10, 0, 1, 29}));
            QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
        }
        essence.setTimecodeStart(Timecode(23, 59, 59, 24, k25));
        // The end is the last frame inside the range, start + count - 1. Two frames from the last
        // label of the day therefore end on the first label of the next, 0.
        essence.setTimecodeEndFromFrameCount(2);
        QCOMPARE(essence.timecodeEnd(), Timecode(0, 0, 0, 0, k25));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("zero or negative frame count"));
        essence.setTimecodeEndFromFrameCount(0);

        VideoEssenceData coded;
        coded.setEncodingAndSize(Media::Encoding());
        QCOMPARE(coded.encodingID(), 0);
        QVERIFY(coded.size().isNull());
        // Setting an empty encoding still marks the fields as modified, although it only clears
        // them.
        QCOMPARE(coded.modifiedFields(), (QSet<int>{5, 8, 9, 11, 16}));
        QVERIFY(coded.encoding().isNull());
        // One complete encoding is enough to check that id and size are taken over, so the loop
        // stops after the first.
        const QList<Media::Encoding> all = Media::Encoding::all();
        for (const Media::Encoding &known : all) {
            if (!known.isComplete())
                continue;
            coded.setEncodingAndSize(known);
            QCOMPARE(coded.encodingID(), known.id());
            QCOMPARE(coded.size(), known.activeSize());
            QCOMPARE(coded.encoding().id(), known.id());
            break;
        }

        AudioEssenceData sound;
        // Without an essence id a change is not recorded as a modification; once the id is set,
        // the next change is.
        sound.setSampleRate(48000);
        QVERIFY(!sound.isModified());
        sound.setEssenceID(12);
        sound.setSampleRate(44100);
        QVERIFY(sound.isFieldModified(AudioEssenceData::SampleRateField));
        QVERIFY(!sound.toJSON(0).toMap().contains("sample_count"));
        QVERIFY(sound.fromJSON(QVariantMap{{"sample_count", 96000}}));
        QCOMPARE(sound.toJSON(0).toMap().value("sample_count").toLongLong(), 96000);

        VideoEssenceData reset = video(4);
        reset.setClipID(3);
        reset.setChannel(2);
        // resetIDs() clears the ids at every level, down to the file's locations, but the channel
        // describes the content and stays.
        reset.resetIDs();
        QCOMPARE(reset.fileID(), -1);
        QCOMPARE(reset.clipID(), -1);
        QCOMPARE(reset.channel(), 2);
        QCOMPARE(reset.fileData().fileID(), -1);
        QCOMPARE(reset.file().locations().at(0).fileID(), -1);
    }
};

QTEST_GUILESS_MAIN(TestClipData)
#include "tst_clipdata.moc"
