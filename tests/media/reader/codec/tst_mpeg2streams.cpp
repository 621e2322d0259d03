/*
 * Plays the demultiplexer's part by hand and checks what the MPEG-2 stream classes make of it.
 * Test units enter through write(), which copies bytes into a DemuxBufStream and then sends the
 * information that turns them into a packet. Packets come out either at a Collector or inside a
 * video or audio stream, where bytesAt() and gopOf() look them up. Warnings count as results too:
 * a MessageLog that lives through the calls catches them and the tests search it for fragments of
 * text. Streams are finished with done() before they go out of scope, because freeing an
 * unfinished one logs a warning of its own.
 */
#include "media/encodings.h"
#include "media/fielddominance.h"
#include "media/packet.h"
#include "media/reader/codec/demuxbufstream.h"
#include "media/reader/codec/demuxrecords.h"
#include "media/reader/codec/mpeg2audiostream.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/codec/mpeg2videostream.h"
#include "support/messagelog.h"

#include <QTest>

using namespace Media;

namespace {

// Ticks of the time stamps and durations used here, so one frame at 25 frames per second lasts
// 27000000 / 25 = 1080000 ticks.
constexpr qint64 Second = 27000000;

//! Writes one access unit into a buffer stream as the demultiplexer does.
void write(DemuxBufStream *output, const QByteArray &bytes, qint64 pts, bool randomAccess, quint32 announced = 0)
{
    // The bytes must go in before the information: they wait in the stream until auxInfo()
    // delivers them, and information that finds no bytes waiting delivers nothing.
    output->copyBytes(reinterpret_cast<const uchar *>(bytes.constData()), quint32(bytes.size()));
    DemuxAccessUnitInfo info;
    // Zero stands for the true size, so a test can announce any wrong size except zero.
    info.size = announced ? announced : quint32(bytes.size());
    info.flags = randomAccess ? DemuxAccessUnitInfo::RandomAccess : 0;
    info.pts = pts;
    output->auxInfo(0, DemuxAccessUnitInfo::Id, &info, sizeof info);
}

//! A user that keeps what it is handed.
struct Collector : DemuxBufStream::User
{
    void onPacket(std::unique_ptr<OwnedPacket> packet, qint64 pts, bool randomAccess) override
    {
        // The packet is owned by this call and freed when it returns, so the bytes are copied out
        // rather than referred to.
        const Mem::Section data = packet->data();
        bytes << QByteArray(reinterpret_cast<const char *>(data.constData()), int(data.size()));
        stamps << pts;
        keys << randomAccess;
    }
    QList<QByteArray> bytes;
    QList<qint64> stamps;
    QList<bool> keys;
};

// Two units meet here. The frame time counts 100 ns steps, so 400000 means 25 frames per second,
// while the start and duration count ticks of Second. The start is five seconds rather than zero,
// so arithmetic that forgets to take it into account gives wrong frame numbers.
DemuxStreamFormat videoFormat(qint64 frameTime, qint64 duration, int type = DemuxMpeg2Video)
{
    DemuxStreamFormat format;
    format.streamType = type;
    format.video.frameTime = frameTime;
    format.video.width = 720;
    format.video.height = 576;
    format.startPts = 5 * Second;
    format.duration = duration;
    return format;
}

// A null section becomes an empty array, so a packet that isn't there shows up as a failed
// comparison with the expected text.
QByteArray bytesAt(Stream &stream, int index)
{
    const Mem::Section data = stream.getPacketByIndex(index);
    return data.isNull() ? QByteArray() : QByteArray(reinterpret_cast<const char *>(data.constData()), int(data.size()));
}

} // namespace

//! The pieces of the MPEG-2 demultiplexed streams that need no file: the
//! buffer stream's access units, frame and time-stamp arithmetic, the rate
//! table, the GOP index, repeated time stamps, and the audio codings.
class TestMpeg2Streams : public QObject
{
    Q_OBJECT

private slots:
    void bufferStreamHandsOutAccessUnits();
    // Qt Test pairs a slot with the one of the same name ending in _data, and runs the test once
    // for each row that one adds. Renaming only one of the two breaks the pair.
    void frameTimes_data();
    void frameTimes();
    void videoConfiguration();
    void gopIndex();
    void repeatedTimeStampsDropOnlyPictures();
    void audioCodings_data();
    void audioCodings();
    void fieldDominance_data();
    void fieldDominance();
};

void TestMpeg2Streams::bufferStreamHandsOutAccessUnits()
{
    Collector user;
    TestSupport::MessageLog log;
    {
        // The inner scope ends the stream before the results are compared, and the collector is
        // declared outside it because the stream holds a pointer to it.
        DemuxBufStream stream(&user);
        QCOMPARE(stream.chunkSize(), 1024u);
        write(&stream, "first", 100, true);
        // Bytes with no information after them are replaced by the next ones.
        stream.copyBytes(reinterpret_cast<const uchar *>("lost"), 4);
        write(&stream, "second", 200, false);
        QVERIFY(log.contains(QtWarningMsg, "MainConceptDemuxBufStream: overwriting data"));
        // A wrong announced size is reported; the copied bytes are delivered.
        write(&stream, "third", 300, false, 99);
        QVERIFY(log.contains(QtWarningMsg, "MainConceptDemuxBufStream: size mismatch"));
        // Other information, and information without bytes, deliver nothing.
        DemuxAccessUnitInfo info;
        // The first call has an unknown identifier. The second has the right one, but the bytes of
        // "third" were already delivered, so nothing is waiting.
        QCOMPARE(stream.auxInfo(0, 0x1234, &info, sizeof info), 0u);
        QCOMPARE(stream.auxInfo(0, DemuxAccessUnitInfo::Id, &info, sizeof info), 0u);
        QCOMPARE(stream.split(), 0u);
        QVERIFY(log.contains(QtWarningMsg, "MainConceptBufferStream: ::split called"));
        stream.done(0);
        // The repeated call is deliberate; it provokes the warning checked next.
        stream.done(0);
        QVERIFY(log.contains(QtWarningMsg, "MainConceptBufferStream: done called twice"));
    }
    // "lost" is absent because "second" replaced it, and "third" has its five copied bytes
    // although 99 were announced.
    QCOMPARE(user.bytes, (QList<QByteArray>{"first", "second", "third"}));
    QCOMPARE(user.stamps, (QList<qint64>{100, 200, 300}));
    QCOMPARE(user.keys, (QList<bool>{true, false, false}));
    // Emptied so that the message looked for below can only come from the stream that is destroyed
    // without done().
    log.clear();
    { DemuxBufStream undone(&user); }
    QVERIFY(log.contains(QtWarningMsg, "MainConceptBufferStream: freeing stream before it is done"));
}

// Frame times are 10000000 divided by the rate, rounded to the nearest whole number: 30000/1001
// gives 333666.67, hence 333667. The truncated 333666 must be refused, so the match is exact. A
// numerator of 0 marks a row that configure() has to refuse with the given warning.
void TestMpeg2Streams::frameTimes_data()
{
    QTest::addColumn<qint64>("frameTime");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QString>("warning");
    QTest::newRow("25") << qint64(400000) << 25 << 1 << "";
    QTest::newRow("29.97") << qint64(333667) << 30000 << 1001 << "";
    QTest::newRow("29.97 off by one") << qint64(333666) << 0 << 0 << "can't handle frame rate";
    QTest::newRow("23.976") << qint64(417083) << 24000 << 1001 << "";
    QTest::newRow("59.94") << qint64(166833) << 60000 << 1001 << "";
    QTest::newRow("60") << qint64(166667) << 60 << 1 << "";
    QTest::newRow("50") << qint64(200000) << 50 << 1 << "";
    QTest::newRow("15 is not played") << qint64(666667) << 0 << 0 << "can't handle frame rate";
    // One step more than a second, which has its own message; the zero below gets the same one as
    // an unlisted rate.
    QTest::newRow("over a second") << qint64(10000001) << 0 << 0 << "frame time too big";
    QTest::newRow("none") << qint64(0) << 0 << 0 << "can't handle frame rate";
}

void TestMpeg2Streams::frameTimes()
{
    QFETCH(qint64, frameTime);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    Mpeg2VideoStream video(nullptr, 0);
    const bool ok = video.configure(videoFormat(frameTime, 10 * Second));
    QCOMPARE(ok, numerator > 0);
    if (!ok) {
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    } else {
        QCOMPARE(video.frameRate().numerator(), numerator);
        QCOMPARE(video.frameRate().denominator(), denominator);
        // Of the rates over 1001, the 30000 and 60000 ones count as drop-frame and 24000 does not.
        QCOMPARE(video.frameRate().isDropFrame(), denominator == 1001 && numerator != 24000);
        // Ten seconds of frames; every frame's seek time stamp maps back to it.
        QCOMPARE(video.frameCount(), int((10LL * numerator + denominator / 2) / denominator));
        // The last frame is included because rounding errors that grow with the frame number would
        // show there first.
        for (int frame : {0, 1, 2, 17, video.frameCount() - 1})
            QCOMPARE(video.frameOfPts(video.ptsOfFrame(frame)), frame);
    }
    // Reached for refused rates as well, since the buffer stream needs finishing whether or not
    // configure() succeeded.
    video.output()->done(0);
}

void TestMpeg2Streams::videoConfiguration()
{
    TestSupport::MessageLog log;
    Mpeg2VideoStream video(nullptr, 0);
    QVERIFY(video.configure(videoFormat(400000, 10 * Second)));
    const qint64 d = Second / 25;
    QCOMPARE(video.ptsOfFrame(0), 5 * Second);
    // Past frame 0 the seek time stamp lies 1000 ticks before the frame's nominal time. Frame 10
    // is thus 10799000 ticks after the start, or 9.999 frames, and frameOfPts() still has to
    // answer 10, not 9.
    QCOMPARE(video.ptsOfFrame(10), 5 * Second + 10 * d - 1000);
    // One frame before the start must give -1 and not be clamped to frame 0.
    QCOMPARE(video.frameOfPts(5 * Second - d), -1);
    QCOMPARE(video.encoding().id(), Encodings::misc_mpeg2().id());
    QCOMPARE(video.encoding().frameSize(), FrameSize(720, 576));
    QVERIFY(log.warnings().isEmpty());

    // A third of a frame too much makes 250.33 frames. That is accepted with a warning and counted
    // as 250, unlike the durations below, which are refused.
    QVERIFY(video.configure(videoFormat(400000, 10 * Second + d / 3)));
    QVERIFY(log.contains(QtWarningMsg, "doesn't exactly divide duration"));
    QCOMPARE(video.frameCount(), 250);

    QVERIFY(!video.configure(videoFormat(400000, 0)));
    QVERIFY(log.contains(QtWarningMsg, "MainConceptMpeg2VideoStream: didn't get a frame count"));
    // At 1080000 ticks a frame this duration comes to some 8.5 million million frames, far more
    // than an int can hold.
    QVERIFY(!video.configure(videoFormat(400000, std::numeric_limits<qint64>::max())));
    QVERIFY(!video.configure(videoFormat(400000, Second, DemuxVc1)));
    QVERIFY(log.contains(QtWarningMsg, "MainConceptMpeg2VideoStream: unexpected encoding"));

    Mpeg2VideoStream h264(nullptr, 0);
    QVERIFY(h264.configure(videoFormat(400000, Second, DemuxH264)));
    QCOMPARE(h264.encoding().id(), Encodings::h264().id());
    // The first dominance set is the one that stays; the second call must not change it.
    h264.setDominance(DominanceBottomFieldFirst);
    h264.setDominance(DominanceTopFieldFirst);
    QCOMPARE(h264.encoding().dominance(), qMakePair(true, qint32(DominanceBottomFieldFirst)));
    // A drop no larger than 200 frames, and never backwards.
    QVERIFY(!h264.dropFrames(h264.ptsOfFrame(20), 10));
    // From frame 0 to 201 is one frame over the limit. The call before it goes from 20 back to 10,
    // and the one from 7 to 7 drops nothing and is allowed.
    QVERIFY(!h264.dropFrames(h264.ptsOfFrame(0), 201));
    QVERIFY(log.contains(QtWarningMsg, "MainConceptMpeg2VideoStream::dropFrames: bad drop from"));
    QVERIFY(h264.dropFrames(h264.ptsOfFrame(7), 7));
    video.output()->done(0);
    h264.output()->done(0);
}

void TestMpeg2Streams::gopIndex()
{
    Mpeg2VideoStream video(nullptr, 0);
    QVERIFY(video.configure(videoFormat(400000, 10 * Second)));
    const auto at = [&](int frame) { return 5 * Second + frame * (Second / 25); };
    // The file starts without a random-access point: frames 0 to 2 form a
    // partial GOP. Then a closed GOP from 3, and an open one whose
    // random-access picture is 12 with leading pictures 10 and 11.
    const QList<QPair<int, bool>> units{{0, false}, {2, false}, {1, false},  {3, true},   {6, false},
                                        {4, false}, {5, false}, {9, false},  {7, false},  {8, false},
                                        {12, true}, {10, false}, {11, false}, {15, false}, {13, false},
                                        {14, false}, {16, true}};
    // Units go in as a file stores them, with a picture ahead of those shown before it. The
    // payload is the frame's display number repeated eight times, so a packet can be recognised
    // later.
    for (const auto &unit : units)
        write(video.output(), QByteArray(8, char(unit.first)), at(unit.first), unit.second);
    const std::optional<Mpeg2VideoStream::Gop> partial = video.gopOf(1);
    QVERIFY(partial && !partial->complete);
    QCOMPARE(partial->last, 2);
    const std::optional<Mpeg2VideoStream::Gop> closed = video.gopOf(9);
    QVERIFY(closed && closed->complete);
    QCOMPARE(closed->start, 3);
    QCOMPARE(closed->first, 3);
    // The open GOP is indexed under its first frame in display order.
    const std::optional<Mpeg2VideoStream::Gop> open = video.gopOf(10);
    QVERIFY(open && open->complete);
    // Start is the random-access picture, while first and last bound the GOP in display order.
    // Frames 10 and 11 arrive after 12 but are shown before it, so start is greater than first
    // here; in the closed GOP both are 3.
    QCOMPARE(open->start, 12);
    QCOMPARE(open->first, 10);
    QCOMPARE(open->last, 15);
    // The GOP from 16 has no random-access point after it yet.
    QVERIFY(!video.gopOf(16));
    // Packets are indexed in order of arrival, not display: the eleventh unit written, index 10,
    // is the picture shown as frame 12.
    QCOMPARE(bytesAt(video, 10), QByteArray(8, char(12)));
    video.output()->done(0);
}

void TestMpeg2Streams::repeatedTimeStampsDropOnlyPictures()
{
    // A picture delivered twice with one time stamp is a repeat; audio
    // frames that share a time stamp are all sound.
    Mpeg2VideoStream video(nullptr, 0);
    QVERIFY(video.configure(videoFormat(400000, Second)));
    Mpeg2AudioStream audio(nullptr, 1);
    // Both kinds of stream get the same three units, so any difference in what they keep comes
    // from the streams themselves.
    for (Mpeg2Stream *stream : std::initializer_list<Mpeg2Stream *>{&video, &audio}) {
        write(stream->output(), "a", 5 * Second, true);
        write(stream->output(), "b", 5 * Second, false);
        write(stream->output(), "c", 5 * Second + Second / 25, false);
    }
    QCOMPARE(bytesAt(video, 0), QByteArray("a"));
    // "b" was dropped without using up an index, so "c" follows "a" directly.
    QCOMPARE(bytesAt(video, 1), QByteArray("c"));
    QCOMPARE(bytesAt(audio, 0), QByteArray("a"));
    QCOMPARE(bytesAt(audio, 1), QByteArray("b"));
    QCOMPARE(bytesAt(audio, 2), QByteArray("c"));
    // After a stop and restart the same time stamp is a new delivery.
    video.stop();
    // The argument becomes the index of the next packet. "d" carries the time stamp of "c" and is
    // kept only because the restart lies between them.
    video.restart(7);
    write(video.output(), "d", 5 * Second + Second / 25, true);
    QCOMPARE(bytesAt(video, 7), QByteArray("d"));
    video.output()->done(0);
    audio.output()->done(0);
}

// A null encoding marks a row that configure() must refuse with the given warning. The layer
// matters for the MPEG rows; the others leave it at 0.
void TestMpeg2Streams::audioCodings_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("bits");
    QTest::addColumn<AudioEncoding>("encoding");
    QTest::addColumn<QString>("warning");
    QTest::newRow("MPEG-1 layer II") << int(DemuxMpeg1Audio) << 2 << 16 << AudioEncoding::mp2() << "";
    QTest::newRow("MPEG-2 layer I") << int(DemuxMpeg2Audio) << 1 << 16 << AudioEncoding::mp1() << "";
    QTest::newRow("layer III") << int(DemuxMpeg1Audio) << 3 << 16 << AudioEncoding::mp3() << "";
    QTest::newRow("layer 4") << int(DemuxMpeg1Audio) << 4 << 16 << AudioEncoding() << "unhandled layer";
    QTest::newRow("layer II in 24 bits") << int(DemuxMpeg1Audio) << 2 << 24 << AudioEncoding()
                                         << "unhandled bit depth";
    QTest::newRow("AC-3") << int(DemuxAc3) << 0 << 16 << AudioEncoding::ac3() << "";
    QTest::newRow("E-AC-3") << int(DemuxAc3DdPlus) << 0 << 16 << AudioEncoding::eac3() << "";
    QTest::newRow("HDMV PCM") << int(DemuxHdmvLpcm) << 0 << 16 << AudioEncoding::pcm16be() << "";
    // For 302M the sample size is part of the encoding, so 20 bits are accepted here, while layer
    // II above allows 16 but not 24.
    QTest::newRow("302M 20 bits") << int(DemuxAes3_302m) << 0 << 20 << AudioEncoding::aes3302m(20) << "";
    QTest::newRow("302M 32 bits") << int(DemuxAes3_302m) << 0 << 32 << AudioEncoding()
                                  << "for AES3_302M audio stream";
    QTest::newRow("DTS") << int(DemuxDts) << 0 << 16 << AudioEncoding() << "unhandled type";
}

void TestMpeg2Streams::audioCodings()
{
    QFETCH(int, type);
    QFETCH(int, layer);
    QFETCH(int, bits);
    QFETCH(AudioEncoding, encoding);
    QFETCH(QString, warning);
    DemuxStreamFormat format;
    format.streamType = type;
    format.audio.layer = quint16(layer);
    format.audio.channelCount = 2;
    format.audio.sampleRate = 48000;
    format.audio.bitsPerSample = quint32(bits);
    format.duration = 10 * Second;
    TestSupport::MessageLog log;
    Mpeg2AudioStream audio(nullptr, 0);
    QCOMPARE(audio.configure(format), !encoding.isNull());
    if (encoding.isNull()) {
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    } else {
        QCOMPARE(audio.encoding(), encoding);
        QCOMPARE(audio.encoding().bits(), encoding.bits());
        QCOMPARE(audio.channelCount(), 2);
        // The duration comes back in samples, not ticks: ten seconds at 48000 a second make
        // 480000.
        QCOMPARE(audio.duration(), std::optional<qint64>(480000));
    }
    audio.output()->done(0);
}

// In these rows the picture height mostly decides. 480 lines are bottom field first although
// flagged progressive, and 720 lines are progressive although not flagged. Only at 1080 lines does
// the flag change the answer.
void TestMpeg2Streams::fieldDominance_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("dominance");
    QTest::newRow("NTSC 486") << 720 << 486 << false << int(DominanceBottomFieldFirst);
    QTest::newRow("NTSC 480") << 720 << 480 << true << int(DominanceBottomFieldFirst);
    QTest::newRow("PAL") << 720 << 576 << false << int(DominanceTopFieldFirst);
    QTest::newRow("1080i") << 1920 << 1080 << false << int(DominanceTopFieldFirst);
    QTest::newRow("720p") << 1280 << 720 << false << int(DominanceProgressive);
    QTest::newRow("1080p") << 1920 << 1080 << true << int(DominanceProgressive);
}

void TestMpeg2Streams::fieldDominance()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, progressive);
    // QTEST compares with the named column of the current row, which is why that column needs no
    // QFETCH.
    QTEST(Mpeg2Container::dominanceFor(width, height, progressive), "dominance");
}

// Runs with a QCoreApplication, so the tests need no display. The include after it brings in the
// moc output, which a Q_OBJECT class defined in a source file needs in order to link.
QTEST_GUILESS_MAIN(TestMpeg2Streams)
#include "tst_mpeg2streams.moc"
