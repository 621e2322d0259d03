/*
 * Builds small QuickTime and MP4 atom trees in memory, has the MOV reader parse them, and checks
 * the tracks, timings, byte ranges and log lines that come out. Tests of a single track go through
 * readTrak(), which hands a lone "trak" to Mov::Track::create(), while tests of file structure,
 * metadata and fragments wrap the atoms in a device and construct a Mov::Reader. Each table
 * function fills rows for the test of the same name, so a row's columns and the fetches there have
 * to agree in name and type. Where a message of the parse itself is checked, the MessageLog has to
 * be constructed before the read.
 */
#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/captiontrack.h"
#include "media/reader/mov/movreader.h"
#include "media/reader/mov/movvideostream.h"
#include "media/reader/mov/parser.h"
#include "media/reader/mov/timecodetrack.h"
#include "media/reader/mov/track.h"
#include "media/reader/mov/videotrack.h"
#include "movatoms.h"
#include "support/deepfiles.h"
#include "support/messagelog.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>

using namespace MovAtoms;

namespace {

//! The track of a "trak" atom.
std::unique_ptr<Mov::Track> readTrak(const QByteArray &trakAtom, quint32 movieScale = 600)
{
    // The buffer ends with this function, so the tests query tracks that have outlived the bytes
    // they were parsed from. movieScale is the unit of edit durations and not of media times: with
    // the default of 600, an edit of {600, 2000} lasts one second and starts at media time 2000 in
    // the track's own scale.
    Bytes bytes(trakAtom);
    Mov::Parser parser(bytes.reader());
    const Mov::Atom trak = parser.first();
    Binary::Reader reader = parser.readerFor(trak);
    return Mov::Track::create(reader, movieScale, 600, 0);
}

//! 25 video samples of duration 1000 at 25000, 100 bytes each from offset 1000.
QByteArray videoTrak(const QByteArray &edits, const QByteArray &description = videoDescription(0, 64, 48, 24, -1),
                     const QByteArray &sttsAtom = stts({{25, 1000}}), const QByteArray &matrixBytes = matrix(0x10000, 0, 0, 0x10000))
{
    // All samples sit in one chunk, so sample n lies at 1000 + 100 * n and the last one ends at
    // 3500. The byte ranges expected by the tests are computed from this. "stsz" gives one common
    // size and a count, so there is no list of sizes.
    const QByteArray stbl = atom("stbl", stsd("avc1", description) + sttsAtom + table("stsc", 1, words({1, 25, 1}))
                                             + fullAtom("stsz", 0, words({100, 25})) + table("stco", 1, words({1000})));
    // Time scale and media duration are both 25000, one second. The duration stays so when a
    // caller passes an "stts" with another sum, such as 20 * 1000 + 5 * 2000 = 30000, so those
    // tests depend on the sample table for the length.
    return trak("vmhd", "vide", 25000, 25000, stbl, edits, 1, matrixBytes);
}

//! `samples` video samples of duration 1 at 25 a second, 100 bytes each,
//! with the sync tables given.
QByteArray longTrak(quint32 samples, const QByteArray &syncTables, const QByteArray &edits)
{
    // The time scale is 25 and each sample lasts one unit, so frame numbers and media times are
    // the same numbers. An edit starting at 350 therefore starts at sample 350. One common size
    // keeps the atom small even for 100 million samples.
    const QByteArray stbl = simpleStbl(stsd("avc1", videoDescription(0, 64, 48, 24, -1)), samples, 1, 100, 1000,
                                       syncTables);
    return trak("vmhd", "vide", 25, samples, stbl, edits);
}

QByteArray moov(const QByteArray &inside)
{
    return atom("moov", inside);
}

//! A fragmented movie's "ftyp" and "moov": three video tracks with empty
//! tables and their "trex" defaults.
QByteArray fragmentedHeader()
{
    // The tables are present but hold no entries, and the "stsz" has neither a common size nor a
    // count. A frame seen later in such a track can therefore come only from a fragment.
    const auto emptyTrak = [](quint32 id) {
        const QByteArray stbl = atom("stbl", stsd("avc1", videoDescription(0, 64, 48, 24, -1)) + stts({})
                                                 + table("stsc", 0, QByteArray()) + fullAtom("stsz", 0, words({0, 0}))
                                                 + table("stco", 0, QByteArray()));
        return trak("vmhd", "vide", 25, 0, stbl, QByteArray(), id);
    };
    // The words of a "trex" are track ID, sample description, then default duration, size and
    // flags. The default size is 0, so a fragment that wants samples with bytes has to give the
    // size itself, in its "tfhd" or in each "trun".
    const QByteArray mvex = atom("mvex", fullAtom("trex", 0, words({1, 1, 1, 0, 0}))
                                             + fullAtom("trex", 0, words({2, 1, 1, 0, 0}))
                                             + fullAtom("trex", 0, words({3, 1, 1, 0, 0})));
    return atom("ftyp", "iso5") + moov(mvhd(1000, 0) + emptyTrak(1) + emptyTrak(2) + emptyTrak(3) + mvex);
}

//! A "traf" of that track with one run of sized samples (flag 0x200) at a
//! data offset (0x001) from the "moof".
QByteArray sizedRun(quint32 id, quint32 dataOffset, std::initializer_list<quint32> sizes)
{
    // The flags word is written by hand as the first word, followed by the count and the data
    // offset, because the fields that flags switch on come in a fixed order. Sizes {10, 20} at
    // offset 500 give the words 0x201, 2, 500, 10, 20.
    QByteArray run = words({0x000201, quint32(sizes.size()), dataOffset});
    for (const quint32 s : sizes)
        run += be32(s);
    // Flag 0x020000 makes the start of the "moof" the base of the run's data offset, so the
    // callers need not know where the "moof" lies in the file.
    return atom("traf", fullAtom("tfhd", 0x020000, be32(id)) + atom("trun", run));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test of its own: it is called first to fill the table, and the test of the same
// name then runs once for each row.
class TestMovTrack : public QObject
{
    Q_OBJECT

private slots:
    void editListTiming_data();
    void editListTiming();
    void editedFrameRange();
    void decodingStartsAtTheGroupsKeyFrameHoweverFar_data();
    void decodingStartsAtTheGroupsKeyFrameHoweverFar();
    void brokenEditListsDropTheTrack();
    void uncompressedSoundWithVariableDurationsIsRefused();
    void variableDurationsKeepTheirEdit_data();
    void variableDurationsKeepTheirEdit();
    void compressedSoundKeepsItsPrimingEdit_data();
    void compressedSoundKeepsItsPrimingEdit();
    void trackKinds_data();
    void trackKinds();
    void timecodeTrackStartFrame();
    void videoSampleDescriptions_data();
    void videoSampleDescriptions();
    void orientation_data();
    void orientation();
    void palettedDescriptionReadsItsColourTable();
    void defaultColourTables_data();
    void defaultColourTables();
    void pcmSoundDescription();
    void readerTopLevel();
    void compressedMovieHeader_data();
    void compressedMovieHeader();
    void userDataTexts_data();
    void userDataTexts();
    void fragmentsGoToTheirTracks();
    void fragmentRunsOutsideTheFileAreRefused_data();
    void fragmentRunsOutsideTheFileAreRefused();
    void samplesOfOneSizeAreBoundByTheFile_data();
    void samplesOfOneSizeAreBoundByTheFile();
    void fragmentSamplesAreBoundByTheFile_data();
    void fragmentSamplesAreBoundByTheFile();
    void nestedSoundExtensions_data();
    void nestedSoundExtensions();
};

void TestMovTrack::editListTiming_data()
{
    QTest::addColumn<QByteArray>("edits");
    QTest::addColumn<qint64>("startOffset");
    QTest::addColumn<qint64>("frames");
    // A sample number counts from the track's first stored sample and a frame number from the
    // edit's start. Media time 2000 at 1000 a sample makes frame 0 sample 2.
    QTest::addColumn<qint64>("sampleOfFirstFrame");

    // The edit's length is the whole track's; 23 of the 25 samples are
    // stored from its start on, and frames past them have no picture.
    QTest::newRow("one edit") << edts({{600, 2000}}) << qint64(2000) << qint64(23) << qint64(2);
    // A media time of 0xFFFFFFFF is -1, which marks an edit that shows nothing for its duration.
    // The start offset has to come from the edit after it, so the expected values equal those of
    // the single edit.
    QTest::newRow("empty edit first") << edts({{300, 0xFFFFFFFF}, {600, 2000}}) << qint64(2000) << qint64(23)
                                      << qint64(2);
    QTest::newRow("no edit list") << QByteArray() << qint64(0) << qint64(25) << qint64(0);
    // 300 movie units are half a second, 12500 media units or 12.5 samples. A frame that is only
    // partly covered still counts, hence 13.
    QTest::newRow("half the track") << edts({{300, 0}}) << qint64(0) << qint64(13) << qint64(0);
}

void TestMovTrack::editListTiming()
{
    QFETCH(QByteArray, edits);
    QFETCH(qint64, startOffset);
    QFETCH(qint64, frames);
    QFETCH(qint64, sampleOfFirstFrame);

    const auto track = readTrak(videoTrak(edits));
    QVERIFY(track);
    QVERIFY(track->isVideo());
    QCOMPARE(track->frameDuration(), 1000.0);
    QCOMPARE(track->startOffset(), startOffset);
    QCOMPARE(track->frameCount(), frames);
    // The result is an optional. Turning an empty one into -1, which is no stored sample, makes a
    // failure show up as a plain number in the comparison.
    QCOMPARE(track->sampleOfFrame(0).value_or(-1), sampleOfFirstFrame);
    // The range has to follow the edit as well: with sample 2 as the first frame, frame 0 is read
    // from 1000 + 2 * 100 = 1200.
    QCOMPARE(track->rangeOfFrame(0), Media::ByteRange(1000 + 100 * sampleOfFirstFrame, 100));
}

void TestMovTrack::decodingStartsAtTheGroupsKeyFrameHoweverFar_data()
{
    QTest::addColumn<quint32>("samples");
    QTest::addColumn<QByteArray>("syncTables");
    QTest::addColumn<QByteArray>("edits");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("start");

    // A recording with one key frame (a screen or a surveillance camera),
    // 46 days at 25 frames a second.
    const QByteArray oneKey = table("stss", 1, words({1}));
    // Sync tables count samples from 1 and frames count from 0. Entry 1 is frame 0, and entry
    // 60000001 in the table further down is frame 60000000.
    QTest::newRow("one key frame, the last frame") << 100000000u << oneKey << QByteArray() << 99999999 << true << 0;
    QTest::newRow("one key frame, frame 301") << 100000000u << oneKey << QByteArray() << 301 << true << 0;
    const QByteArray twoKeys = table("stss", 2, words({1, 60000001}));
    QTest::newRow("second key frame, the last frame")
        << 100000000u << twoKeys << QByteArray() << 99999999 << true << 60000000;
    QTest::newRow("second key frame, its own") << 100000000u << twoKeys << QByteArray() << 60000000 << true << 60000000;
    QTest::newRow("second key frame, the frame before")
        << 100000000u << twoKeys << QByteArray() << 59999999 << true << 0;
    // The first partial key frame met is passed over, the second is the start.
    const QByteArray partial = table("stss", 1, words({41})) + table("stps", 3, words({1, 16, 31}));
    // In frame numbers the full key frame is 40 and the partial ones are 0, 15 and 30. Going back
    // from 20 meets 15 and then 0, and from 35 it meets 30 and then 15. From 45 the full key frame
    // at 40 comes first and is taken at once.
    QTest::newRow("partial key frames") << 100u << partial << QByteArray() << 20 << true << 0;
    QTest::newRow("partial key frames, one further") << 100u << partial << QByteArray() << 35 << true << 15;
    QTest::newRow("partial and full key frames") << 100u << partial << QByteArray() << 45 << true << 40;
    // A cut 14 s into a group of 1000 keeps 350 frames before its first
    // (movie time at 600 a second).
    QTest::newRow("350 frames kept before the cut, its first")
        << 400u << oneKey << edts({{1200, 350}}) << 0 << true << -350;
    // 1200 movie units are two seconds, or 50 frames, so the edit shows samples 350 to 399 as
    // frames 0 to 49. The key frame is sample 0, which is frame -350: a negative start is a valid
    // answer here and no error value.
    QTest::newRow("350 frames kept before the cut, its last")
        << 400u << oneKey << edts({{1200, 350}}) << 49 << true << -350;
    // The only key frame is frame 500, after the one asked for. The start column is not looked at
    // when found is false.
    QTest::newRow("no key frame before the frame")
        << 1000u << table("stss", 1, words({501})) << QByteArray() << 400 << false << 0;
}

void TestMovTrack::decodingStartsAtTheGroupsKeyFrameHoweverFar()
{
    QFETCH(quint32, samples);
    QFETCH(QByteArray, syncTables);
    QFETCH(QByteArray, edits);
    QFETCH(int, frame);
    QFETCH(bool, found);
    QFETCH(int, start);
    const std::unique_ptr<Mov::Track> track = readTrak(longTrak(samples, syncTables, edits));
    QVERIFY(track && track->isVideo());
    // The stream is lent the track by raw pointer. The unique_ptr is declared first, so it is
    // destroyed after the stream. The cast relies on the isVideo() check just above.
    Media::MovVideoStream stream(nullptr, static_cast<Mov::VideoTrack *>(track.get()));
    TestSupport::MessageLog log;
    // The missing key frame is expected as an empty optional and not as frame 0, since 0 is a real
    // start in other rows.
    QCOMPARE(stream.gopStartToDecode(frame, false), found ? std::optional<int>(start) : std::nullopt);
    QCOMPARE(log.contains(QtWarningMsg, "MovContainer: didn't find a sync sample before"), !found);
    // The sync tables are searched, not the frames walked: a walk over a
    // group of 100 million frames takes seconds for each seek.
    QElapsedTimer timer;
    // The limit leaves one millisecond a search on average. That is plenty for a lookup in a table
    // of a few entries, and out of reach for a loop over millions of frames.
    timer.start();
    for (int i = 0; i < 1000; ++i)
        stream.gopStartToDecode(frame, false);
    // The time is wall-clock time, so the message names what was measured, which helps to tell a
    // busy machine from a search that has become linear.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString("1000 searches took %1 ms").arg(timer.elapsed())));
}

void TestMovTrack::editedFrameRange()
{
    const auto track = readTrak(videoTrak(QByteArray()));
    QVERIFY(track);
    // The log starts after the track is read, so the check for no warnings below covers only the
    // lookup before it.
    TestSupport::MessageLog log;
    // The position one past the last frame is accepted, so that the end of a range can be looked
    // up like its start. One further, or -1, is refused with a warning.
    QVERIFY(track->findEditedSample(track->frameCount()));
    QVERIFY(log.warnings().isEmpty());
    QVERIFY(!track->findEditedSample(track->frameCount() + 1));
    QVERIFY(!track->findEditedSample(-1));
    QVERIFY(log.contains(QtWarningMsg, "Mov::Track::findEditedSample: out of range"));
    QVERIFY(track->rangeOfFrame(26).isNull());
    qint64 obtained = 0;
    // A range that runs over the end is shortened and not refused: of ten frames from 20 on, five
    // are left, giving 1000 + 20 * 100 = 3000 and 500 bytes. The caller learns the real count
    // through obtained and has to use it in place of the number it asked for.
    QCOMPARE(track->rangeOfFrames(20, 10, obtained), Media::ByteRange(3000, 500));
    QCOMPARE(obtained, qint64(5));
}

void TestMovTrack::brokenEditListsDropTheTrack()
{
    TestSupport::MessageLog log;
    QVERIFY(!readTrak(videoTrak(atom("edts", atom("free")))));
    QVERIFY(log.contains(QtWarningMsg, "Mov::Track: edit atom with no elst"));
    // Each case starts with an empty log, so a warning left by the one before cannot satisfy its
    // check.
    log.clear();
    QVERIFY(!readTrak(videoTrak(atom("edts", table("elst", 0, QByteArray())))));
    QVERIFY(log.contains(QtWarningMsg, "Mov::EditList: bad entry count"));
    log.clear();
    // An edit list whose movie time scale is 0 must not divide by it.
    const auto track = readTrak(videoTrak(edts({{600, 0}})), 0);
    // Dropping the track and keeping it are both accepted. What matters is that the read returns
    // and that a kept track has no negative number of frames.
    if (track)
        QVERIFY(track->frameCount() >= 0);
}

void TestMovTrack::uncompressedSoundWithVariableDurationsIsRefused()
{
    // "twos" is uncompressed sound, whose samples should all last equally long. Here ten last one
    // unit and ten last two, 30 in all, which is also the media duration given below.
    const QByteArray stbl = atom("stbl", stsd("twos", soundDescription(2, 16, 48000)) + stts({{10, 1}, {10, 2}})
                                             + table("stsc", 1, words({1, 20, 1})) + fullAtom("stsz", 0, words({1, 20}))
                                             + table("stco", 1, words({0})));
    TestSupport::MessageLog log;
    QVERIFY(!readTrak(trak("smhd", "soun", 48000, 30, stbl)));
    // Both lines are expected from one read: the first gives the reason, the second comes from the
    // track's initialisation, which gives up because of it.
    QVERIFY(log.contains(QtWarningMsg, "non-constant frame duration and no edit list"));
    QVERIFY(log.contains(QtWarningMsg, "Mov::Track::init: failed to get timings"));

    // A video track with varying durations takes their average.
    const auto video = readTrak(videoTrak(edts({{600, 0}}), videoDescription(0, 64, 48, 24, -1),
                                          stts({{20, 1000}, {5, 2000}})));
    QVERIFY(video);
    // 20 * 1000 + 5 * 2000 is 30000, spread over 25 samples: 1200. That equals no stored duration,
    // so it cannot be mistaken for the first or the last entry of the table.
    QCOMPARE(video->frameDuration(), 30000.0 / 25);
}

void TestMovTrack::variableDurationsKeepTheirEdit_data()
{
    QTest::addColumn<QByteArray>("edits");
    QTest::addColumn<qint64>("framesBefore");
    QTest::addColumn<qint64>("frames");
    // The delay is in media units, unlike the edit it comes from: an empty edit of 300 at 600 a
    // second is half a second, 12500 at 25000.
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<bool>("editKept");

    // 20 samples of 1000 then 5 of 2000 at 25000 (1.2 s); 600 movie units a second.
    QTest::newRow("whole track") << edts({{720, 0}}) << qint64(0) << qint64(25) << qint64(0) << true;
    // One second is 25000 media units. Twenty pictures fill the first 20000, and those starting at
    // 20000, 22000 and 24000 begin before the end, so 23 are shown.
    QTest::newRow("shorter than the pictures") << edts({{600, 0}}) << qint64(0) << qint64(23) << qint64(0) << true;
    // The edit covers 10000 to 30000, which is samples 10 to 24. The average duration of 1200
    // would put the start at sample 8, so the start has to be found from the real durations.
    QTest::newRow("after ten pictures") << edts({{480, 10000}}) << qint64(10) << qint64(15) << qint64(0) << true;
    // The picture shown before the edit's start is left out.
    QTest::newRow("between two pictures") << edts({{480, 20500}}) << qint64(21) << qint64(4) << qint64(0) << true;
    // The empty edit goes into the delay alone. The frames before the start and the frames shown
    // stay as in the row without it.
    QTest::newRow("empty edit first") << edts({{300, 0xFFFFFFFF}, {480, 10000}}) << qint64(10) << qint64(15)
                                      << qint64(12500) << true;
    // An edit that shows no picture is damage: the track plays whole.
    QTest::newRow("past the pictures") << edts({{480, 40000}}) << qint64(0) << qint64(25) << qint64(0) << false;
}

void TestMovTrack::variableDurationsKeepTheirEdit()
{
    QFETCH(QByteArray, edits);
    QFETCH(qint64, framesBefore);
    QFETCH(qint64, frames);
    QFETCH(qint64, delay);
    QFETCH(bool, editKept);

    // The damaged edit is reported while the track is read, so the log has to exist before
    // readTrak().
    TestSupport::MessageLog log;
    const auto track =
        readTrak(videoTrak(edits, videoDescription(0, 64, 48, 24, -1), stts({{20, 1000}, {5, 2000}})));
    QVERIFY(track);
    QCOMPARE(bool(track->editList()), editKept);
    QCOMPARE(log.contains(QtWarningMsg, "shows none of the"), !editKept);
    // The samples ahead of the edit remain reachable as negative frames. This lets a decoder start
    // at a key frame that the edit itself does not show.
    QCOMPARE(track->framesBeforeStart(), framesBefore);
    QCOMPARE(track->frameCount(), frames);
    QCOMPARE(track->delay(), delay);
    // Frame 0 is the first sample shown, the frames before it the samples
    // from the first on; none past the edit's last.
    QCOMPARE(track->sampleOfFrame(0).value_or(-1), framesBefore);
    // For the edit after ten pictures this is 1000 + 10 * 100 = 2000. The samples have one size,
    // so their varying durations do not move the offsets.
    QCOMPARE(track->rangeOfFrame(0), Media::ByteRange(1000 + 100 * framesBefore, 100));
    QCOMPARE(track->sampleOfFrame(-framesBefore).value_or(-1), qint64(0));
    // With ten frames before the start and 15 shown, frame 14 is sample 24, the last one stored.
    // Frame -10 is sample 0, and frame -11 has to give nothing.
    QCOMPARE(track->sampleOfFrame(frames - 1).value_or(-1), framesBefore + frames - 1);
    QVERIFY(!track->sampleOfFrame(-framesBefore - 1));
}

void TestMovTrack::compressedSoundKeepsItsPrimingEdit_data()
{
    QTest::addColumn<QByteArray>("durations");
    QTest::addColumn<QByteArray>("edits");
    QTest::addColumn<qint64>("startOffset");
    // Audio frames are counted in units of 1/48000 s and not in packets, so a track of 20 packets
    // has about 20,000 of them.
    QTest::addColumn<qint64>("audioFrames");
    // AAC as ffmpeg writes it: 1,024 samples of priming, 0.4 s of sound, the
    // last packet shorter.
    const QByteArray lastShorter = stts({{19, 1024}, {1, 768}});
    QTest::newRow("last packet shorter") << lastShorter << edts({{240, 1024}}) << qint64(1024) << qint64(19200);
    QTest::newRow("empty edit first") << lastShorter << edts({{300, 0xFFFFFFFF}, {240, 1024}}) << qint64(1024)
                                      << qint64(19200);
    // Twenty full packets hold 20480 units, 19456 of them after the priming. The edit still ends
    // at 19200, so the padding at the end of the last packet is cut off too.
    QTest::newRow("packets of one length") << stts({{20, 1024}}) << edts({{240, 1024}}) << qint64(1024)
                                           << qint64(19200);
    // Without an edit nothing marks the priming as such, so all 20224 units count as sound.
    QTest::newRow("no edit list") << lastShorter << QByteArray() << qint64(0) << qint64(20224);
    // An edit longer than the sound keeps to the sound there is.
    QTest::newRow("edit past the end") << lastShorter << edts({{600, 1024}}) << qint64(1024) << qint64(19200);
}

void TestMovTrack::compressedSoundKeepsItsPrimingEdit()
{
    QFETCH(QByteArray, durations);
    QFETCH(QByteArray, edits);
    QFETCH(qint64, startOffset);
    QFETCH(qint64, audioFrames);
    // Twenty packets of 300 bytes lie in one chunk from 4000. The sum of the durations has no
    // influence on where a packet lies.
    const QByteArray stbl = atom("stbl", stsd("mp4a", soundDescription(2, 16, 48000)) + durations
                                             + table("stsc", 1, words({1, 20, 1})) + fullAtom("stsz", 0, words({300, 20}))
                                             + table("stco", 1, words({4000})));
    const auto track = readTrak(trak("smhd", "soun", 48000, 20224, stbl, edits));
    QVERIFY(track);
    const auto *audio = static_cast<const Mov::AudioTrack *>(track.get());
    QVERIFY(audio->isCompressed());
    QCOMPARE(audio->startOffset(), startOffset);
    QCOMPARE(audio->audioFrameCount(), audioFrames);
    // Decoding starts a packet early: its sound overlaps the next packet's.
    QCOMPARE(audio->decodeStartFor(0).value_or(-1), qint64(0));
    // These positions count from the first stored packet and not from the edit's start, which is
    // why one set of expected values serves all rows. 1023 lies in packet 0, which has none before
    // it. 1024 is in packet 1 and goes back to 0.
    QCOMPARE(audio->decodeStartFor(1023).value_or(-1), qint64(0));
    QCOMPARE(audio->decodeStartFor(1024).value_or(-1), qint64(0));
    // 3000 lies in packet 2, which spans 2048 to 3071, so decoding starts with packet 1 at 1024.
    // The byte range on the next line is that of packet 2 itself: the step back belongs to
    // decodeStartFor() alone.
    QCOMPARE(audio->decodeStartFor(3000).value_or(-1), qint64(1024));
    QCOMPARE(audio->rangeOfAudioFrame(3000), Media::ByteRange(4000 + 2 * 300, 300));
    TestSupport::MessageLog log;
    // The total duration is one past the last position, so unlike findEditedSample() this lookup
    // does not accept the end.
    QVERIFY(!audio->decodeStartFor(audio->sampleTable().totalDuration()));
}

void TestMovTrack::trackKinds_data()
{
    QTest::addColumn<QByteArray>("mediaHeader");
    QTest::addColumn<QByteArray>("subtype");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("kind");

    // The kind depends on the media header atom and the handler together: three of the rows share
    // "gmhd" and differ in the handler. An empty kind means that no track is to be created.
    QTest::newRow("video") << QByteArray("vmhd") << QByteArray("vide") << QByteArray("avc1") << "video";
    QTest::newRow("timecode by handler") << QByteArray("gmhd") << QByteArray("tmcd") << QByteArray("tmcd")
                                         << "timecode";
    QTest::newRow("caption 608") << QByteArray("gmhd") << QByteArray("clcp") << QByteArray("c608") << "caption";
    QTest::newRow("caption 708") << QByteArray("nmhd") << QByteArray("clcp") << QByteArray("c708") << "caption";
    QTest::newRow("other data") << QByteArray("gmhd") << QByteArray("text") << QByteArray("text") << "";
    // An atom type has four characters, so "rtp" needs the trailing blank to keep the atom's
    // layout intact.
    QTest::newRow("hint") << QByteArray("hmhd") << QByteArray("hint") << QByteArray("rtp ") << "";
}

void TestMovTrack::trackKinds()
{
    QFETCH(QByteArray, mediaHeader);
    QFETCH(QByteArray, subtype);
    QFETCH(QByteArray, format);
    QFETCH(QString, kind);

    // A timecode description has fields that a timecode track reads, and a video one has its size
    // and depth. The other formats get none, since their kind has to be recognised without them.
    const QByteArray description = format == "tmcd" ? words({0, 1, 25, 1}) + QByteArray(4, 0)
                                                    : (format == "avc1" ? videoDescription(0, 64, 48, 24, -1)
                                                                        : QByteArray());
    const QByteArray stbl = atom("stbl", QByteArray(stsd(format.constData(), description)) + stts({{25, 1}})
                                             + table("stsc", 1, words({1, 1, 1})) + fullAtom("stsz", 0, words({4, 25}))
                                             + table("stco", 1, words({0})));
    TestSupport::MessageLog log;
    const auto track = readTrak(trak(mediaHeader.constData(), subtype.constData(), 25, 25, stbl));
    // A track that is not wanted comes back as a null pointer, so the row ends below before
    // anything is asked of it.
    QCOMPARE(bool(track), !kind.isEmpty());
    if (!track) {
        if (mediaHeader == "hmhd")
            QVERIFY(log.contains(QtDebugMsg, QStringList{"Mov::Track: ignored track - unknown type", "hmhd"}));
        return;
    }
    // All three questions are put to each track, so a track that claimed to be of two kinds would
    // fail.
    QCOMPARE(track->isVideo(), kind == "video");
    QCOMPARE(track->isTimecode(), kind == "timecode");
    QCOMPARE(track->isCaption(), kind == "caption");
    QCOMPARE(track->sampleDescriptionFormat().bytes(), format);
}

void TestMovTrack::timecodeTrackStartFrame()
{
    // One timecode sample at offset 8 holding 90000 (01:00:00:00 at 25).
    const QByteArray stbl = atom("stbl", stsd("tmcd", words({0, 1, 25, 1}) + QByteArray(4, 0)) + stts({{1, 100}})
                                             + table("stsc", 1, words({1, 1, 1})) + fullAtom("stsz", 0, words({4, 1}))
                                             + table("stco", 1, words({8})));
    const auto track = readTrak(trak("gmhd", "tmcd", 25, 100, stbl));
    QVERIFY(track && track->isTimecode());
    const auto *timecode = static_cast<const Mov::TimecodeTrack *>(track.get());
    QVERIFY(timecode->isDropFrame());
    // Eight filler bytes bring the number to the offset named by "stco". The track keeps only the
    // position, and the value is read from the device passed to startFrame(). 90000 is 3600 s *
    // 25.
    Bytes file(QByteArray(8, 0) + be32(90000));
    QCOMPARE(timecode->startFrame(file.device(), 0), 90000u);
    // Only one of the sample's four bytes is present here. The incomplete read has to give frame 0
    // and not a number made from part of the bytes.
    Bytes shortFile(QByteArray(9, 0));
    QCOMPARE(timecode->startFrame(shortFile.device(), 0), 0u);
}

void TestMovTrack::videoSampleDescriptions_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("resolutionId");
    QTest::addColumn<QString>("aspect");
    QTest::addColumn<int>("dominance"); // -1: none
    QTest::addColumn<int>("physical");
    QTest::addColumn<QString>("warning");

    // These lambdas build the extension atoms that follow the fixed part of a description. An
    // "ARES" atom carries its id after eight bytes, "pasp" the horizontal and then the vertical
    // spacing, and "fiel" the field count and then the field order, one byte each.
    const auto ares = [](quint32 id) { return atom("ARES", QByteArray(8, 0) + be32(id) + QByteArray(4, 0)); };
    const auto pasp = [](quint32 h, quint32 v) { return atom("pasp", words({h, v})); };
    const auto fiel = [](int count, int order) { return atom("fiel", QByteArray(1, char(count)) + char(order)); };

    // The first argument is an id of 2 and the atom says 1253: the atom's value is used and the
    // difference is reported. In the next row both say 1253, so there is no mismatch, but the same
    // field is also checked as a version number and draws that warning.
    QTest::newRow("ARES mismatch") << videoDescription(2, 1920, 1080, 24, -1, ares(1253)) << 1920 << 1080 << 1253
                                   << "16:9" << -1 << -1 << "mismatch between resolution id";
    QTest::newRow("ARES agrees") << videoDescription(1253, 1920, 1080, 24, -1, ares(1253)) << 1920 << 1080 << 1253
                                 << "16:9" << -1 << -1 << "version not 0 or 1";
    // 720 * 40 to 480 * 33 is about 1.82, and the 10:11 row gives about 1.36. Neither is exactly
    // 16:9 or 4:3, yet those are expected, so the ratio has to be brought to a standard one.
    QTest::newRow("pasp 40:33 NTSC") << videoDescription(0, 720, 480, 24, -1, pasp(40, 33)) << 720 << 480 << 0
                                     << "16:9" << -1 << -1 << "";
    QTest::newRow("pasp 10:11") << videoDescription(0, 720, 480, 24, -1, pasp(10, 11)) << 720 << 480 << 0 << "4:3"
                                << -1 << -1 << "";
    QTest::newRow("pasp square") << videoDescription(0, 1920, 1080, 24, -1, pasp(1, 1)) << 1920 << 1080 << 0
                                 << "16:9" << -1 << -1 << "";
    // A vertical spacing of 0 would be a division by zero. The row asks for a warning and a
    // readable track, and "*" leaves the resulting ratio open.
    QTest::newRow("pasp zero vertical") << videoDescription(0, 720, 576, 24, -1, pasp(16, 0)) << 720 << 576 << 0
                                        << "*" << -1 << -1 << "Mov::VideoTrack: pixel aspect";
    // Orders 14 and 6 give the same dominance and differ only in the physical one, while 14 and 9
    // are the other way round. The two values therefore have to be worked out separately.
    QTest::newRow("fiel 2/14") << videoDescription(0, 64, 48, 24, -1, fiel(2, 14)) << 64 << 48 << 0 << "4:3" << 4
                               << 1 << "";
    QTest::newRow("fiel 2/6") << videoDescription(0, 64, 48, 24, -1, fiel(2, 6)) << 64 << 48 << 0 << "4:3" << 4
                              << 2 << "";
    QTest::newRow("fiel 2/9") << videoDescription(0, 64, 48, 24, -1, fiel(2, 9)) << 64 << 48 << 0 << "4:3" << 3
                              << 1 << "";
    QTest::newRow("fiel 1") << videoDescription(0, 64, 48, 24, -1, fiel(1, 0)) << 64 << 48 << 0 << "4:3" << 1 << 1
                            << "";
    // A bad order or a bad count leaves both values unset and still yields a track, so a damaged
    // "fiel" costs no more than the field information.
    QTest::newRow("fiel bad order") << videoDescription(0, 64, 48, 24, -1, fiel(2, 3)) << 64 << 48 << 0 << "4:3"
                                    << -1 << -1 << "order not 0, 1, 6, 9 or 14 but";
    QTest::newRow("fiel bad count") << videoDescription(0, 64, 48, 24, -1, fiel(3, 1)) << 64 << 48 << 0 << "4:3"
                                    << -1 << -1 << "dominance not 1 or 2 but";
}

void TestMovTrack::videoSampleDescriptions()
{
    QFETCH(QByteArray, description);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, resolutionId);
    QFETCH(QString, aspect);
    QFETCH(int, dominance);
    QFETCH(int, physical);
    QFETCH(QString, warning);

    TestSupport::MessageLog log;
    const auto track = readTrak(videoTrak(QByteArray(), description));
    QVERIFY(track);
    const auto *video = static_cast<const Mov::VideoTrack *>(track.get());
    QCOMPARE(video->width(), width);
    QCOMPARE(video->height(), height);
    QCOMPARE(video->resolutionId(), resolutionId);
    const Media::AspectRatio ratio = video->displayAspectRatio();
    if (aspect != "*")
        QCOMPARE(QString("%1:%2").arg(ratio.numerator()).arg(ratio.denominator()), aspect);
    QCOMPARE(video->dominance().value_or(-1), dominance);
    QCOMPARE(video->physicalDominance().value_or(-1), physical);
    // An empty column is a strict demand: the description must cause no warning of any kind.
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    // Checked for all rows, so the mismatch warning may not turn up next to another one either, as
    // could happen in the row where the ids agree.
    QCOMPARE(log.contains(QtWarningMsg, "mismatch"), warning.startsWith("mismatch"));
}

void TestMovTrack::orientation_data()
{
    QTest::addColumn<QByteArray>("matrixBytes");
    QTest::addColumn<int>("code"); // -1: none

    // Matrix entries are 16.16 fixed point, so 0x10000 is 1.0.
    const qint32 one = 0x10000;
    QTest::newRow("identity") << matrix(one, 0, 0, one) << 0;
    // The translation moves the turned picture back into view and must not affect the code. A real
    // 90 degree matrix of a 1080-line picture has one, so comparing the whole matrix with a fixed
    // pattern would miss it.
    QTest::newRow("90 with translation") << matrix(0, one, -one, 0, 1080 << 16, 0) << 1;
    QTest::newRow("180") << matrix(-one, 0, 0, -one) << 2;
    QTest::newRow("270") << matrix(0, -one, one, 0) << 3;
    // A scaled matrix has no turn in it but is not the identity either. It gives no code, where a
    // plain 0 would hide the scaling.
    QTest::newRow("scaled") << matrix(2 * one, 0, 0, 2 * one) << -1;
}

void TestMovTrack::orientation()
{
    QFETCH(QByteArray, matrixBytes);
    QFETCH(int, code);

    const auto track = readTrak(videoTrak(QByteArray(), videoDescription(0, 64, 48, 24, -1), stts({{25, 1000}}),
                                          matrixBytes));
    QVERIFY(track);
    QCOMPARE(static_cast<const Mov::VideoTrack *>(track.get())->getOrientation().value_or(-1), code);
}

void TestMovTrack::palettedDescriptionReadsItsColourTable()
{
    // Depth 8 with colour table id 0 and a stored table of two entries.
    const QByteArray stored = words({7}) + be16(0x8000) + be16(1) + words({0x0000FF00, 0x00100020})
                              + words({0x000100FF, 0x00FF00FF});
    const auto track = readTrak(videoTrak(QByteArray(), videoDescription(0, 64, 48, 8, 0, stored)));
    QVERIFY(track);
    const Media::ColorTable &table = static_cast<const Mov::VideoTrack *>(track.get())->colorTable();
    QCOMPARE(table.entries().size(), 2);
    QCOMPARE(table.entries().at(1).r, uint8_t(0xFF));
    QCOMPARE(table.entries().at(1).b, uint8_t(0xFF));

    // Depth 24 with id 0 takes the (empty) default of its depth; depth 36 the gray ramp.
    const auto trueColour = readTrak(videoTrak(QByteArray(), videoDescription(0, 64, 48, 24, 0)));
    QVERIFY(trueColour);
    QVERIFY(static_cast<const Mov::VideoTrack *>(trueColour.get())->colorTable().entries().isEmpty());
    // Depths above 32 stand for gray scales of depth - 32 bits, so 36 has 16 entries. They run
    // from white to black in steps of 0x11: entry 1 is 0xFF - 0x11 = 0xEE and entry 15 is 0.
    const Media::ColorTable grays = Media::ColorTable::defaultFor(36);
    QCOMPARE(grays.entries().size(), 16);
    QCOMPARE(grays.entries().at(1).r, uint8_t(0xEE));
    QCOMPARE(grays.entries().at(15).r, uint8_t(0));
    QCOMPARE(Media::ColorTable::defaultFor(8).entries().size(), 256);
}

void TestMovTrack::defaultColourTables_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("entries");
    // This is the alpha of the last entry, 0 in the colour palettes and 255 in the gray ones. For
    // depths without entries it is not looked at.
    QTest::addColumn<int>("extra");
    QTest::newRow("1-bit") << 1 << 2 << 0;
    QTest::newRow("2-bit") << 2 << 4 << 0;
    QTest::newRow("4-bit") << 4 << 16 << 0;
    QTest::newRow("8-bit") << 8 << 256 << 0;
    QTest::newRow("2-bit gray") << 34 << 4 << 255;
    QTest::newRow("4-bit gray") << 36 << 16 << 255;
    QTest::newRow("8-bit gray") << 40 << 256 << 255;
    QTest::newRow("thousands") << 16 << 0 << 0;
    QTest::newRow("millions") << 24 << 0 << 0;
    QTest::newRow("no depth") << 0 << 0 << 0;
}

void TestMovTrack::defaultColourTables()
{
    // A palette chosen by depth names that depth in the log; depths without
    // a palette log nothing.
    QFETCH(int, depth);
    QFETCH(int, entries);
    QFETCH(int, extra);
    // The log has to be in place before defaultFor(), which writes its line while it builds the
    // palette.
    TestSupport::MessageLog log;
    const Media::ColorTable table = Media::ColorTable::defaultFor(depth);
    QCOMPARE(table.entries().size(), entries);
    // last() must not be called on an empty list, which is what the depths without a palette
    // return.
    if (entries > 0)
        QCOMPARE(int(table.entries().last().a), extra);
    const QString line = QStringLiteral("pallete for  %1").arg(depth);
    // The whole filtered list is compared, so a line logged twice fails just as one with the wrong
    // depth does. The text has to match the logged one exactly, including its two blanks.
    QCOMPARE(log.debugs().filter(QStringLiteral("pallete for")), entries > 0 ? QStringList{line} : QStringList());
}

void TestMovTrack::pcmSoundDescription()
{
    // The "stsz" says one byte a sample, but an audio frame of two channels at 16 bits takes four.
    // The byte ranges below only come out right if they are computed from the description and not
    // from this table.
    const QByteArray stbl = atom("stbl", stsd("twos", soundDescription(2, 16, 48000)) + stts({{4800, 1}})
                                             + table("stsc", 1, words({1, 4800, 1})) + fullAtom("stsz", 0, words({1, 4800}))
                                             + table("stco", 1, words({64})));
    const auto track = readTrak(trak("smhd", "soun", 48000, 4800, stbl));
    QVERIFY(track && track->isAudio());
    const auto *sound = static_cast<const Mov::AudioTrack *>(track.get());
    QCOMPARE(sound->channelCount(), 2);
    QCOMPARE(sound->sampleRate(), 48000);
    QCOMPARE(sound->sampleSize(), 16);
    QVERIFY(!sound->isCompressed());
    QCOMPARE(sound->audioFrameCount(), qint64(4800));
    qint64 obtained = 0;
    // Frame 100 starts 100 * 4 = 400 bytes into the chunk at 64. Of the 10000 frames asked for,
    // 4700 are left, which makes 18800 bytes.
    QCOMPARE(sound->rangeOfFrames(100, 10000, obtained), Media::ByteRange(64 + 400, 4700 * 4));
    QCOMPARE(obtained, qint64(4700));
}

void TestMovTrack::readerTopLevel()
{
    TestSupport::MessageLog log;
    // The first "trak" comes before the header and is dropped, but counts.
    const QByteArray meta = atom("meta", atom("xml ", QByteArray(4, 0) + "<a/>" + QByteArray(3, 0)));
    Bytes file(atom("ftyp", "qt  ") + moov(videoTrak(QByteArray()) + mvhd(600, 600, 0, 0xFFFFFFFF)
                                           + videoTrak(QByteArray()) + meta));
    const Mov::Reader reader(file.device());
    QVERIFY(log.contains(QtWarningMsg, "Mov::Reader: can't read track before have header"));
    QCOMPARE(reader.videoTracks().size(), 1);
    // Only one track is left and still its index is 1: the index is the place among the "trak"
    // atoms of the file, not in the list of tracks read.
    QCOMPARE(reader.videoTracks().first()->trackIndex(), 1);
    QCOMPARE(reader.xml(), QByteArray("<a/>"));
    QVERIFY(!reader.creationTime().isValid());
    // Times are seconds since the start of 1904 in UTC. The largest 32-bit value falls in 2040, so
    // the field has to be taken as unsigned. A creation time of 0 means not set and gives an
    // invalid date.
    QCOMPARE(reader.modificationTime(), QDateTime(QDate(2040, 2, 6), QTime(6, 28, 15), Qt::UTC));

    // A file without a "moov" is no failure for the constructor: the reader exists with a null
    // header and no tracks, and callers have to test movieHeader() first.
    Bytes empty(atom("ftyp", "qt  ") + atom("mdat", "xx"));
    const Mov::Reader none(empty.device());
    QVERIFY(!none.movieHeader());
    QVERIFY(none.videoTracks().isEmpty());
}

void TestMovTrack::compressedMovieHeader_data()
{
    QTest::addColumn<QByteArray>("compression");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QString>("warning");

    QTest::newRow("zlib") << QByteArray("zlib") << false << 1 << "";
    QTest::newRow("other compression") << QByteArray("lzw ") << false << 0 << "Mov::Reader: unknown compression type";
    // The first four bytes are right, so this row fails if only they are compared. The whole
    // payload has to be "zlib".
    QTest::newRow("zlib with a trailing byte") << QByteArray("zlibx") << false << 0
                                               << "Mov::Reader: unknown compression type";
    QTest::newRow("damaged stream") << QByteArray("zlib") << true << 0 << "Mov::Reader: couldn't uncompress cmvd data";
}

void TestMovTrack::compressedMovieHeader()
{
    QFETCH(QByteArray, compression);
    QFETCH(bool, damaged);
    QFETCH(int, tracks);
    QFETCH(QString, warning);

    const QByteArray inner = moov(mvhd(600, 600) + videoTrak(QByteArray()));
    // A "cmvd" atom holds the unpacked size as a big-endian 32-bit number and then a zlib stream.
    // qCompress() writes just that, so its result serves as the payload unchanged.
    QByteArray packed = qCompress(inner);
    // The size in front is kept and only the stream behind it is overwritten, so the failure comes
    // from unpacking and not from an absurd length.
    if (damaged)
        packed = packed.left(4) + QByteArray(packed.size() - 4, char(0x55));
    TestSupport::MessageLog log;
    // The samples' bytes (25 of 100 from offset 1000) lie in the file.
    Bytes file(moov(atom("cmov", atom("dcom", compression) + atom("cmvd", packed))) + atom("mdat", QByteArray(3500, 0)));
    const Mov::Reader reader(file.device());
    // With an unreadable header the reader is still constructed and simply has no tracks. The
    // frame count is asked for only when there is a first track.
    QCOMPARE(reader.videoTracks().size(), tracks);
    if (tracks)
        QCOMPARE(reader.videoTracks().first()->frameCount(), qint64(25));
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovTrack::userDataTexts_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("title"); // "<null>" for none
    QTest::addColumn<QString>("warning");

    // A payload is a 16-bit size, a 16-bit language code and the text. Here 9 is the four bytes of
    // header, "Take" and one NUL. The next row's 4 counts the text alone, and both ways have to
    // give the same title.
    QTest::newRow("size counts the header") << (be16(9) + be16(0) + "Take") + QByteArray(1, 0) << "Take" << "";
    QTest::newRow("size counts the text only") << (be16(4) + be16(0) + "Take") << "Take" << "";
    // Code 0 is Mac Roman, where 0x8E is an e with acute accent. The NULs inside the stated size
    // must not end up in the title.
    QTest::newRow("mac roman with NULs") << (be16(10) + be16(0) + "Sc\x8e" + QByteArray(3, 0)) << QString("Sc\u00e9")
                                         << "";
    QTest::newRow("french mac code") << (be16(8) + be16(1) + "Prise") << "<null>" << "don't handle language code";
    // Text under this code is Unicode, read as UTF-16 when it begins with the byte order mark and
    // as UTF-8 otherwise. The length of 6 is passed because the text contains NULs, at which the
    // plain constructor would stop.
    QTest::newRow("utf-16 with mark") << (be16(6) + be16(0x15C7) + QByteArray("\xFE\xFF\x00T\x00k", 6)) << "Tk"
                                      << "";
    QTest::newRow("utf-8") << (be16(5) + be16(0x15C7) + QByteArray::fromHex("c3a974c3a9")) << QString("\u00e9t\u00e9") << "";
    QTest::newRow("negative size") << (be16(0x8000) + be16(0) + "Take") << "<null>" << "Mov::UserData: bad string size";
    // Size 2 is less than the four bytes of header, and as a text length it does not fill the
    // eight-byte payload. It fits neither way of counting, so there is no title.
    QTest::newRow("size below its header") << (be16(2) + be16(0) + "Take") << "<null>" << "";
    QTest::newRow("truncated") << (be16(40) + be16(0) + "Take") << "<null>" << "Mov::UserData: could not read string";
}

void TestMovTrack::userDataTexts()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, title);
    QFETCH(QString, warning);

    TestSupport::MessageLog log;
    // The literal is split after \xA9 because the c of "cmt" is a hexadecimal digit and would be
    // drawn into the escape. The comment stands behind the title and has to be read in each row,
    // so a bad title may not stop the atoms that follow.
    Bytes file(moov(mvhd(600, 600) + atom("udta", atom("\xA9nam", payload) + atom("\xA9" "cmt", be16(2) + be16(0) + "ok"))));
    const Mov::Reader reader(file.device());
    // A missing title is a null string, which differs from a title that is present and empty. The
    // marker keeps the two apart in the comparison.
    QCOMPARE(reader.title().isNull() ? QString("<null>") : reader.title(), title);
    QCOMPARE(reader.comment(), QString("ok"));
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovTrack::fragmentsGoToTheirTracks()
{
    // The two "traf" name track IDs the movie does not have, so they go by
    // their order; each holds one run of sized samples.
    const QByteArray header = fragmentedHeader();
    // The movie's track IDs are 1, 2 and 3, so 70 and 90 match none. The first "traf" goes to the
    // first track and the second to the second.
    const QByteArray moof = atom("moof", fullAtom("mfhd", 0, be32(1)) + sizedRun(70, 500, {10, 20}) + sizedRun(90, 600, {30}));
    Bytes file(header + moof + atom("mdat", QByteArray(700, 0)));
    TestSupport::MessageLog log;
    const Mov::Reader reader(file.device());
    // The third track got no fragment and so has no samples, and the reader does not list it.
    QVERIFY2(reader.videoTracks().size() == 2, qPrintable(log.warningText()));
    // The "moof" follows the header directly, so the header's length is its position in the file
    // and the base of both data offsets.
    const qint64 moofStart = header.size();
    const Mov::VideoTrack *first = reader.videoTracks().at(0);
    const Mov::VideoTrack *second = reader.videoTracks().at(1);
    QCOMPARE(first->frameCount(), qint64(2));
    QCOMPARE(first->rangeOfFrame(0), Media::ByteRange(moofStart + 500, 10));
    // Only the run has an offset. Its later samples follow one another, so the second starts after
    // the ten bytes of the first, at 510.
    QCOMPARE(first->rangeOfFrame(1), Media::ByteRange(moofStart + 510, 20));
    QCOMPARE(second->frameCount(), qint64(1));
    QCOMPARE(second->rangeOfFrame(0), Media::ByteRange(moofStart + 600, 30));
}

void TestMovTrack::fragmentRunsOutsideTheFileAreRefused_data()
{
    QTest::addColumn<quint64>("base");
    QTest::addColumn<bool>("runOffset");
    QTest::addColumn<qint32>("offset");

    constexpr quint64 nearTop = 0x7FFFFFFFFFFFFF00ULL;
    // 0x7FFFFFFFFFFFFF00 + 0x1000 goes past the largest signed 64-bit number, so the sum has to be
    // checked before it is formed. In the next row the sum still fits, but lies far beyond the
    // file.
    QTest::newRow("base near 2^63 and a run offset") << nearTop << true << 0x1000;
    QTest::newRow("base near 2^63, runs from it") << nearTop << false << 0;
    // As an unsigned 64-bit sum, this base plus 16 is exactly 0. The wrapped result looks like a
    // valid position, so testing the sum alone would not catch it.
    QTest::newRow("base past 2^63") << 0xFFFFFFFFFFFFFFF0ULL << true << 16;
    // The run's offset is signed, so it can point in front of its base: 0 - 64 lies before the
    // file.
    QTest::newRow("run offset before the file") << quint64(0) << true << -64;
    QTest::newRow("base past the end of the file") << quint64(1 << 20) << true << 0;
}

void TestMovTrack::fragmentRunsOutsideTheFileAreRefused()
{
    QFETCH(quint64, base);
    QFETCH(bool, runOffset);
    QFETCH(qint32, offset);

    // A "tfhd" with a base data offset (flag 0x000001) in front of a run of
    // two sized samples, with or without a data offset of its own.
    QByteArray run = words({runOffset ? 0x000201u : 0x000200u, 2});
    if (runOffset)
        run += be32(quint32(offset));
    run += words({10, 20});
    const QByteArray traf = atom("traf", fullAtom("tfhd", 0x000001, be32(1) + be64(base)) + atom("trun", run));
    const QByteArray bytes =
        fragmentedHeader() + atom("moof", fullAtom("mfhd", 0, be32(1)) + traf) + atom("mdat", QByteArray(700, 0));
    Bytes file(bytes);
    TestSupport::MessageLog log;
    const Mov::Reader reader(file.device());
    // The refusal has to be logged. Without this check the loop below would pass without testing
    // anything when the tracks are simply empty.
    QVERIFY2(log.contains(QtWarningMsg, "Mov::Reader: fragment run"), qPrintable(log.warningText()));
    // No sample of any track lies outside the file, or at its start where
    // a wrapped position used to land.
    for (const Mov::VideoTrack *track : reader.videoTracks()) {
        for (qint64 f = 0; f < track->frameCount(); ++f) {
            const Media::ByteRange range = track->rangeOfFrame(f);
            QVERIFY(range.offset() > 0);
            QVERIFY(range.end() <= bytes.size());
        }
    }
}

void TestMovTrack::samplesOfOneSizeAreBoundByTheFile_data()
{
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("cut");

    // 20 samples of 10 bytes need 200 bytes, and the "mdat" alone has 1000. The samples are placed
    // from offset 0, so the length of the whole file is the limit.
    QTest::newRow("all in the file") << 10u << 20u << false;
    QTest::newRow("a million past a small file") << 100u << 1000000u << true;
    // The fuzzed file's table: 2^31 samples of 16 MiB, none of which the
    // file can hold, so the track has no frame to give.
    QTest::newRow("2^31 samples of 16 MiB") << (1u << 24) << (1u << 31) << true;
}

void TestMovTrack::samplesOfOneSizeAreBoundByTheFile()
{
    QFETCH(quint32, size);
    QFETCH(quint32, count);
    QFETCH(bool, cut);

    // The chunk starts at 0 and not at the "mdat", because the offset would have to be known
    // before the header that contains it is built.
    const QByteArray stbl = simpleStbl(stsd("avc1", videoDescription(0, 64, 48, 24, -1)), count, 1, size, 0);
    const QByteArray header = atom("ftyp", "qt  ") + moov(mvhd(25, count) + trak("vmhd", "vide", 25, count, stbl));
    const QByteArray bytes = header + atom("mdat", QByteArray(1000, 0));
    Bytes file(bytes);
    TestSupport::MessageLog log;
    const Mov::Reader reader(file.device());
    // What is kept is the number of whole samples that fit the file, its length divided by the
    // size. For samples of 16 MiB that is 0.
    const qint64 kept = cut ? qint64(bytes.size() / size) : qint64(count);
    QCOMPARE(log.contains(QtWarningMsg, "stsz names"), cut);
    if (kept == 0) {
        // An absent track and one without frames are both accepted, since either gives a caller
        // nothing to read.
        QVERIFY(reader.videoTracks().isEmpty() || reader.videoTracks().first()->frameCount() == 0);
        return;
    }
    QCOMPARE(reader.videoTracks().size(), 1);
    QCOMPARE(reader.videoTracks().first()->sampleTable().sampleCount(), kept);
}

void TestMovTrack::fragmentSamplesAreBoundByTheFile_data()
{
    QTest::addColumn<quint32>("defaultSize");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<int>("runs");
    QTest::addColumn<qint64>("samples");

    // Runs without fields of their own (flags 0), each within the file alone.
    QTest::newRow("empty samples, a million a run") << 0u << 1000000u << 4 << qint64(0);
    QTest::newRow("empty samples that fit") << 0u << 100u << 4 << qint64(400);
    // 40 * 50 is 2000 bytes, the whole file. Each run fits alone, but the total over the runs is
    // limited too, so only the first is kept. In the next row 3 * 10 * 50 = 1500 stays below the
    // limit.
    QTest::newRow("sized samples, each run the whole file") << 50u << 40u << 3 << qint64(40);
    QTest::newRow("sized samples that fit") << 50u << 10u << 3 << qint64(30);
}

void TestMovTrack::fragmentSamplesAreBoundByTheFile()
{
    QFETCH(quint32, defaultSize);
    QFETCH(quint32, count);
    QFETCH(int, runs);
    QFETCH(qint64, samples);

    // A "tfhd" of track 1 with a default sample size (flag 0x10) and the
    // moof as base, then runs of samples with no field of their own, each
    // at the moof (a data offset of 0, flag 0x001): all on the same bytes.
    QByteArray traf = fullAtom("tfhd", 0x020010, be32(1) + be32(defaultSize));
    for (int i = 0; i < runs; ++i)
        traf += atom("trun", words({0x000001, count, 0}));
    const QByteArray header = fragmentedHeader();
    const QByteArray moof = atom("moof", fullAtom("mfhd", 0, be32(1)) + atom("traf", traf));
    // 2000 bytes in all.
    const QByteArray bytes = header + moof + atom("mdat", QByteArray(2000 - 8 - header.size() - moof.size(), 0));
    QCOMPARE(bytes.size(), 2000);
    Bytes file(bytes);
    TestSupport::MessageLog log;
    const Mov::Reader reader(file.device());
    // The sum goes over the listed tracks, so it is simply 0 when the refused runs leave no track
    // with samples.
    qint64 total = 0;
    for (const Mov::VideoTrack *track : reader.videoTracks())
        total += track->sampleTable().sampleCount();
    QCOMPARE(total, samples);
    // The warning is expected exactly when fewer samples are kept than the runs name. The product
    // is formed in 64 bits, as a row may name millions.
    QCOMPARE(log.contains(QtWarningMsg, "does not fit its atom or the file"), samples < qint64(count) * runs);
}

void TestMovTrack::nestedSoundExtensions_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("refused");
    QTest::newRow("one wave, as written") << 1 << false;
    // Four levels are the last accepted depth and five the first refused, so a change of the limit
    // by one shows up here.
    QTest::newRow("four, the most read") << 4 << false;
    QTest::newRow("five") << 5 << true;
    // What crashed the fuzz target (20000) and the client from a card (100000).
    QTest::newRow("twenty thousand") << 20000 << true;
    QTest::newRow("a hundred thousand") << 100000 << true;
}

// "wave" atoms in a sound description nested past any writer's refuse the
// file with a warning; the recursion over them never takes the stack.
void TestMovTrack::nestedSoundExtensions()
{
    QFETCH(int, depth);
    QFETCH(bool, refused);
    Bytes file(TestSupport::DeepFiles::deepWaveMovie(depth));
    TestSupport::MessageLog log;
    const Mov::Reader reader(file.device());
    // A refusal still leaves the movie header in place, so its presence says nothing about whether
    // the file was accepted. refused() has to be asked.
    QVERIFY(reader.movieHeader());
    QCOMPARE(reader.refused(), refused);
    QCOMPARE(log.contains(QtWarningMsg, "Mov::AudioTrack: sound description atoms nested more than"), refused);
    QCOMPARE(reader.audioTracks().size(), refused ? 0 : 1);
    if (!refused) {
        // The innermost atom is read: its "enda" says little-endian.
        const Mov::AudioTrack *track = reader.audioTracks().first();
        // The value is optional, so the comparison tells little-endian from not stated, which a
        // plain bool would mix up.
        QCOMPARE(track->bigEndian(), std::optional<bool>(false));
        QCOMPARE(track->channelCount(), 2);
        QCOMPARE(track->audioFrameCount(), qint64(48));
    }
}

// The tests need no window system, so the main function creates a QCoreApplication. The include
// after it brings in the meta-object code, which has to be compiled here because the class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMovTrack)
#include "tst_movtrack.moc"
