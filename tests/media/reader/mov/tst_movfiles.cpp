/*
 * Makes short clips with ffmpeg in a temporary directory and holds the Mov index and the container
 * built on it against what ffmpeg and ffprobe say of the same files. Qt Test runs initTestCase
 * first, and the tests read the clips it leaves in the shared directory, so a changed clip there
 * changes expected numbers further down. Sample positions are checked on Mov::Reader directly;
 * rates, timecodes, stream bytes, seeks and index reloads go through the container and its
 * streams. The last tests write damaged or deeply nested files of their own and expect a refusal
 * with a warning.
 */
#include "media/reader/audiostream.h"
#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/movaudiostream.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mov/movvideostream.h"
#include "media/reader/mov/movreader.h"
#include "media/reader/mov/sampletable.h"
#include "media/reader/mov/timecodetrack.h"
#include "media/reader/mov/videotrack.h"
#include "media/reader/videostream.h"
#include "support/mediafixtures.h"
#include "support/deepfiles.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/filetype.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Times are counted in ticks of the stream's time base, not in seconds. For the 48 kHz sound here
// a tick is one sample, so a pts can be compared with a stream position directly.
struct Packet
{
    // Offset of the packet's first byte from the start of the file; -1 stays when ffprobe prints
    // no such field.
    qint64 pos = -1;
    qint64 size = 0;
    qint64 pts = -1;
    qint64 duration = 0;
};

//! The packets of the first stream of that type ("v" or "a") as ffprobe
//! demultiplexes them, in file order.
QList<Packet> probePackets(const QString &path, const QString &type)
{
    QByteArray out;
    // The compact writer with p=0 prints one line for a packet, without the section's name, as
    // key=value fields joined by bars.
    const int status = TestSupport::runProgram(
        "ffprobe", {"-v", "error", "-select_streams", type + ":0", "-show_entries",
                    "packet=pos,size,pts,duration", "-of", "compact=p=0", path},
        &out);
    // A failed run gives an empty list, which callers must tell from a match: they check the
    // packet count before comparing anything.
    QList<Packet> packets;
    if (status != 0)
        return packets;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        Packet packet;
        // Fields are found by key, so their order in the line does not matter.
        // "pts=1024|duration=1024|size=300|pos=48" gives pts 1024, duration 1024, size 300 and pos
        // 48; other keys are passed over.
        for (const QByteArray &field : line.split('|')) {
            const QList<QByteArray> kv = field.split('=');
            if (kv.size() == 2 && kv[0] == "pos")
                packet.pos = kv[1].toLongLong();
            else if (kv.size() == 2 && kv[0] == "size")
                packet.size = kv[1].toLongLong();
            else if (kv.size() == 2 && kv[0] == "pts")
                packet.pts = kv[1].toLongLong();
            else if (kv.size() == 2 && kv[0] == "duration")
                packet.duration = kv[1].toLongLong();
        }
        packets << packet;
    }
    return packets;
}

// The timecode tag of the first picture stream as bare text (nw and nk drop the section wrapper
// and the key), or an empty string where ffprobe prints none.
QString probeTimecode(const QString &path)
{
    QByteArray out;
    TestSupport::runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                        "stream_tags=timecode", "-of", "default=nw=1:nk=1", path},
                            &out);
    return QString::fromLatin1(out.trimmed());
}

//! The NAL units of an Annex-B byte stream, start codes left out.
QList<QByteArray> nalUnits(const QByteArray &stream)
{
    // Units are compared without their start codes because a code may be three or four bytes long.
    // 00 00 00 01 67 AA 00 00 00 01 68 BB gives 67 AA and 68 BB: the scan matches 00 00 01 at
    // offsets 1 and 7, and the zero at offset 6 is trimmed from the first unit.
    QList<QByteArray> units;
    // Stays -1 until the first start code, so bytes before it belong to no unit.
    int start = -1;
    int i = 0;
    while (i + 3 <= stream.size()) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            if (start >= 0) {
                int end = i;
                // The zeros before a start code are padding or the first byte of a four-byte code.
                // A NAL unit does not end in a zero byte, so the trimming takes nothing from the
                // unit itself.
                while (end > start && stream[end - 1] == 0)
                    --end;
                units << stream.mid(start, end - start);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // No start code follows the last unit, so it runs to the end of the stream. A stream without
    // any start code gives an empty list.
    if (start >= 0)
        units << stream.mid(start);
    return units;
}

// The container comes back even when initialize() fails; ok alone tells the two apart, and the
// refusal tests depend on that. A name that does not end in ".mp4" is opened as a QuickTime file.
std::unique_ptr<Media::MovContainer> openContainer(const QString &path, bool &ok)
{
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(path.endsWith(".mp4") ? Util::FileType::mp4() : Util::FileType::mov());
    auto container = std::make_unique<Media::MovContainer>(spec);
    ok = container->initialize();
    return container;
}

} // namespace

class TestMovFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // A slot ending in _data fills the table of rows for the test of the same name, which then
    // runs once for each row.
    void samplesLieWhereFfprobeFindsThem_data();
    void samplesLieWhereFfprobeFindsThem();
    void containerRateAndTimecode_data();
    void containerRateAndTimecode();
    void videoBecomesTheAnnexBStreamOfFfmpeg_data();
    void videoBecomesTheAnnexBStreamOfFfmpeg();
    void audioOnlyFileOpens();
    void fragmentedSoundGivesEveryPacketAtItsTime_data();
    void fragmentedSoundGivesEveryPacketAtItsTime();
    void seekMovesAudioByTheCadence();
    void streamSeekBounds();
    void reloadedIndexKeepsTheStreams();
    void containerChoiceOpensQuickTimeFiles();
    void fileWithoutAMovieIsRefused_data();
    void fileWithoutAMovieIsRefused();
    void deeplyNestedSoundDescriptionIsRefused_data();
    void deeplyNestedSoundDescriptionIsRefused();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Holds the clips and the files the tests write; the directory is deleted with the test
    // object.
    QTemporaryDir m_dir;
};

// One ffmpeg run writes the whole set of clips, so a single failing output fails the setup, and Qt
// Test then skips the tests.
void TestMovFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 0.4 s is 10 pictures at 25 a second and 19200 sound samples at 48 kHz. The counts of 10 and
    // 19200 in the tests below come from here and must change with it.
    const QString length = "0.4";
    // The picture is input 0 and the sound input 1, which is what the 0:v and 1:a maps of the
    // outputs refer to.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                          "-f", "lavfi", "-t", length, "-i", "testsrc=size=64x48:rate=25",
                          "-f", "lavfi", "-t", length, "-i", "sine=sample_rate=48000"};
    // The options decide what a clip can test: "-bf 2" makes the decode order differ from the
    // display order, the fragment flags spread the index over the file, and the three fractional
    // rates bring in NTSC and film timing.
    const QList<QPair<QString, QStringList>> outputs{
        {"h264.mov", {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-g", "5", "-bf", "2", "-c:a", "pcm_s16le",
                      "-ac", "2", "-timecode", "01:00:00:00"}},
        {"aac.mp4", {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-c:a", "aac"}},
        {"frag.mp4", {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-g", "3", "-c:a", "aac", "-movflags",
                      "frag_keyframe+empty_moov"}},
        {"everyframe.mp4", {"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-c:a", "aac", "-movflags",
                            "frag_every_frame+empty_moov"}},
        {"hevc.mp4", {"-map", "0:v", "-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none"}},
        {"offset.mp4", {"-map", "0:v", "-c:v", "libx264", "-bf", "0", "-output_ts_offset", "0.2"}},
        {"prores.mov", {"-map", "0:v", "-c:v", "prores_ks", "-profile:v", "2"}},
        {"dnxhr.mov", {"-map", "0:v", "-c:v", "dnxhd", "-profile:v", "dnxhr_lb", "-pix_fmt", "yuv422p", "-s",
                       "256x128"}},
        {"ntsc.mov", {"-map", "0:v", "-c:v", "libx264", "-r", "30000/1001"}},
        {"film.mov", {"-map", "0:v", "-c:v", "libx264", "-r", "24000/1001"}},
        {"dropcode.mov", {"-map", "0:v", "-c:v", "libx264", "-r", "30000/1001", "-timecode", "00:59:59;28"}},
        {"audio.mov", {"-map", "1:a", "-c:a", "pcm_s24be"}},
    };
    // ffmpeg applies output options to the next output file and then forgets them, so the thread
    // option is repeated and the options stand before the path.
    for (const auto &output : outputs)
        arguments << TestSupport::MediaFixtures::oneThread() << output.second << path(output.first);
    QByteArray err;
    QCOMPARE(TestSupport::MediaFixtures::run(arguments, nullptr, &err), 0);
}

void TestMovFiles::samplesLieWhereFfprobeFindsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("compressedAudio");
    // frag.mp4 is used twice, here for its picture and below for its sound, so the second row
    // needs a name of its own.
    for (const char *name : {"h264.mov", "frag.mp4", "hevc.mp4", "offset.mp4", "prores.mov", "dnxhr.mov"})
        QTest::newRow(name) << QString(name) << false;
    QTest::newRow("aac.mp4") << QString("aac.mp4") << true;
    QTest::newRow("frag.mp4 sound") << QString("frag.mp4") << true;
}

void TestMovFiles::samplesLieWhereFfprobeFindsThem()
{
    QFETCH(QString, name);
    QFETCH(bool, compressedAudio);

    QFile file(path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Must exist before the reader does, since the index is read in the reader's constructor and
    // its warnings would otherwise be missed.
    TestSupport::MessageLog log;
    const Mov::Reader reader(&file);
    if (compressedAudio) {
        const QList<Packet> packets = probePackets(path(name), "a");
        QVERIFY(!packets.isEmpty());
        QCOMPARE(reader.audioTracks().size(), 1);
        const Mov::AudioTrack *track = reader.audioTracks().first();
        QVERIFY(track->isCompressed());
        QCOMPARE(track->sampleRate(), 48000);
        // The equal counts are checked first so that the loop asks the table for no sample beyond
        // its end.
        QCOMPARE(track->sampleTable().sampleCount(), qint64(packets.size()));
        for (int i = 0; i < packets.size(); ++i)
            QCOMPARE(track->sampleTable().rangeOfSample(i), Media::ByteRange(packets[i].pos, packets[i].size));
        return;
    }
    const QList<Packet> packets = probePackets(path(name), "v");
    // Pins the picture count to 0.4 s x 25. For offset.mp4 this also shows that the 0.2 s delay
    // adds no frames to the track: 10, not 15.
    QCOMPARE(packets.size(), 10);
    QCOMPARE(reader.videoTracks().size(), 1);
    const Mov::VideoTrack *track = reader.videoTracks().first();
    QCOMPARE(track->frameCount(), qint64(packets.size()));
    // Frame f of the edited track is decode-order sample f in these files.
    for (int f = 0; f < packets.size(); ++f)
        QCOMPARE(track->rangeOfFrame(f), Media::ByteRange(packets[f].pos, packets[f].size));
    QVERIFY2(!log.contains(QtWarningMsg, "Mov::"), qPrintable(log.warningText()));
}

void TestMovFiles::containerRateAndTimecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("timecode");

    QTest::newRow("timecode track") << "h264.mov" << "25/1" << false << true;
    QTest::newRow("drop-frame timecode") << "dropcode.mov" << "30000/1001" << true << true;
    // At 30000/1001 a file without a timecode still reports drop-frame counting, while 24000/1001
    // in the next row does not.
    QTest::newRow("29.97 without timecode") << "ntsc.mov" << "30000/1001" << true << false;
    QTest::newRow("23.976") << "film.mov" << "24000/1001" << false << false;
    QTest::newRow("fragmented") << "frag.mp4" << "25/1" << false << false;
}

void TestMovFiles::containerRateAndTimecode()
{
    QFETCH(QString, name);
    QFETCH(QString, rate);
    QFETCH(bool, drop);
    QFETCH(bool, timecode);

    bool ok = false;
    const auto container = openContainer(path(name), ok);
    QVERIFY(ok);
    const Media::FrameRate frameRate = container->frameRate();
    // Compared as text, so the fraction itself has to match: 50/2 would fail where 25/1 is
    // expected.
    QCOMPARE(QString("%1/%2").arg(frameRate.numerator()).arg(frameRate.denominator()), rate);
    QCOMPARE(frameRate.isDropFrame(), drop);
    QCOMPARE(container->videoStreamCount(), 1);
    QVERIFY(!container->encoding().isNull());
    // For dropcode.mov, ffprobe's 00:59:59;28 becomes 00:59:59:28 before the comparison. Clips
    // made without a timecode must report a null one and not a zero one.
    if (timecode) {
        QVERIFY(!container->startTimecode().isNull());
        // ffprobe writes drop-frame labels with a semicolon.
        QCOMPARE(container->startTimecode().toString(), probeTimecode(path(name)).replace(';', ':'));
    } else {
        QVERIFY(container->startTimecode().isNull());
    }
}

void TestMovFiles::videoBecomesTheAnnexBStreamOfFfmpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("format");

    QTest::newRow("H.264 with B-frames") << "h264.mov" << "h264_mp4toannexb" << "h264";
    QTest::newRow("H.264 fragmented") << "frag.mp4" << "h264_mp4toannexb" << "h264";
    QTest::newRow("HEVC") << "hevc.mp4" << "hevc_mp4toannexb" << "hevc";
}

// The container's stream is drained packet by packet and compared with ffmpeg's copy of the same
// track through its Annex-B filter. Both sides are cut into NAL units first, so a different length
// of start code is no mismatch, while a missing or extra parameter set is.
void TestMovFiles::videoBecomesTheAnnexBStreamOfFfmpeg()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, format);

    QByteArray expected;
    QCOMPARE(TestSupport::MediaFixtures::run({"-v", "error", "-i", path(name), "-map", "0:v", "-c:v", "copy",
                                                "-bsf:v", filter, "-f", format, "-"},
                                     &expected),
             0);
    bool ok = false;
    const auto container = openContainer(path(name), ok);
    QVERIFY(ok);
    Media::VideoStream *stream = container->videoStream(0);
    QVERIFY(stream);
    QByteArray stream_bytes;
    int packets = 0;
    for (Mem::Section data = stream->getData(); !Media::Stream::isEmpty(data); data = stream->getData()) {
        stream_bytes.append(reinterpret_cast<const char *>(data.data()), data.size());
        stream->consume(data.size());
        // Ends the loop with a failure at the eleventh packet, so a stream that never runs empty
        // cannot hang the test.
        QVERIFY(++packets <= 10);
    }
    // With the limit above this asks for exactly one section per picture: a frame handed out in
    // two pieces would fail even if the bytes were right.
    QCOMPARE(packets, 10);
    const QList<QByteArray> ours = nalUnits(stream_bytes);
    const QList<QByteArray> theirs = nalUnits(expected);
    QCOMPARE(ours.size(), theirs.size());
    for (int i = 0; i < ours.size(); ++i)
        QVERIFY2(ours[i] == theirs[i], qPrintable(QString("NAL unit %1 differs").arg(i)));
}

void TestMovFiles::audioOnlyFileOpens()
{
    bool ok = false;
    const auto container = openContainer(path("audio.mov"), ok);
    QVERIFY(ok);
    QCOMPARE(container->videoStreamCount(), 0);
    QCOMPARE(container->audioStreamCount(), 1);
    // Without a picture track the encoding is null, the rate invalid, and count and position are
    // 0. The group lookups still have to answer: no group start to decode from, and for the next
    // start the very frame asked for.
    QVERIFY(container->encoding().isNull());
    QVERIFY(!container->frameRate().isValid());
    QCOMPARE(container->frameCount(), 0);
    QCOMPARE(container->pos(), 0);
    QVERIFY(!container->gopStartToDecode(3));
    QCOMPARE(container->gopStartAtOrAfter(3), 3);
    QVERIFY(container->displayAspectRatio().has_value());
    QCOMPARE(container->audioStream(0)->sampleRate(), 48000);
    QVERIFY(container->seekAudio(100));
    // A seek by frame without a frame rate must not divide by it.
    container->seek(1);

    // The sound samples are the file's bytes after the media header.
    Media::AudioStream *audio = container->audioStream(0);
    // Back to the first sample, because the seeks above have moved the sound and the comparison
    // needs the stream from its start.
    QVERIFY(container->seekAudio(0));
    QByteArray bytes;
    for (Mem::Section data = audio->getData(); !Media::Stream::isEmpty(data); data = audio->getData()) {
        bytes.append(reinterpret_cast<const char *>(data.data()), data.size());
        audio->consume(data.size());
    }
    // Copied without decoding, so these are the stored 24-bit big-endian samples: 19200 mono
    // samples of 3 bytes, 57600 bytes.
    QByteArray expected;
    QCOMPARE(TestSupport::MediaFixtures::run({"-v", "error", "-i", path("audio.mov"), "-c:a", "copy", "-f", "s24be",
                                                "-"},
                                     &expected),
             0);
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);
}

void TestMovFiles::fragmentedSoundGivesEveryPacketAtItsTime_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("one fragment per key frame") << "frag.mp4";
    // Here ffmpeg gives every other sound fragment's sample a duration of 0
    // and the fragment after it that sample's time, which ffprobe marks for
    // discarding; near the end the decode times step back by a packet.
    QTest::newRow("one fragment per frame") << "everyframe.mp4";
}

// Walks the sound packet by packet, checking the start time, the bytes and finally the total
// length. The expected times follow ffprobe's but never step back, so the packets lie end to end
// or with gaps and do not overlap.
void TestMovFiles::fragmentedSoundGivesEveryPacketAtItsTime()
{
    QFETCH(QString, name);
    const QList<Packet> packets = probePackets(path(name), "a");
    QVERIFY(packets.size() > 10);
    const QMap<QString, QString> stream = TestSupport::MediaFixtures::probe(path(name), "a", {"duration_ts"});
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file, so that a packet's expected bytes can be cut out by the offset and size
    // ffprobe reports.
    const QByteArray bytes = file.readAll();

    bool ok = false;
    const auto container = openContainer(path(name), ok);
    QVERIFY(ok);
    QCOMPARE(container->audioStreamCount(), 1);
    auto *audio = static_cast<Media::MovAudioStream *>(container->audioStream(0));
    int handed = 0;
    // Where the packet before ended on our timeline. Starting at 0, it also places a packet that
    // ffprobe times before 0 at 0.
    qint64 end = 0;
    for (;;) {
        // Read before consume(), while the position is still the start of the packet about to be
        // handed out.
        const qint64 at = audio->position();
        const Mem::Section data = audio->getData();
        if (Media::Stream::isEmpty(data))
            break;
        QVERIFY2(handed < packets.size(), "more packets than ffprobe finds");
        const Packet &theirs = packets.at(handed);
        // Each packet starts at the time ffprobe gives it, or right after the
        // packet before it where that time would lay it over that one.
        QCOMPARE(at, qMax(theirs.pts, end));
        // Counts from our start and not from ffprobe's, so a shift carries over: if the packet
        // before ended at 2048 and this one has pts 1024 and duration 1024, it is expected at 2048
        // and ends at 3072.
        end = at + theirs.duration;
        QVERIFY2(data.toByteArray() == bytes.mid(int(theirs.pos), int(theirs.size)),
                 qPrintable(QString("packet %1 differs").arg(handed)));
        audio->consume(int(data.size()));
        ++handed;
    }
    QCOMPARE(handed, packets.size());
    // The sound ends where ffprobe says, later by as much as the last packet
    // moved.
    const qint64 moved = end - packets.constLast().pts - packets.constLast().duration;
    // With a last packet of pts 18432 and duration 1024 that ends at 20480 here, moved is 1024 and
    // is taken off before comparing. Where no packet was shifted it is 0. The probe returns text,
    // hence the comparison as strings.
    QCOMPARE(QString::number(audio->frameCount() - moved), stream.value("duration_ts"));
}

void TestMovFiles::seekMovesAudioByTheCadence()
{
    bool ok = false;
    const auto container = openContainer(path("h264.mov"), ok);
    QVERIFY(ok);
    QCOMPARE(container->audioStreamCount(), 1);
    QCOMPARE(container->frameCount(), 10);
    QVERIFY(container->seek(9));
    QCOMPARE(container->pos(), 9);
    // Frame 9 at 25 fps starts at sound sample 9 x 1920.
    auto *audio = static_cast<Media::MovAudioStream *>(container->audioStream(0));
    QCOMPARE(audio->position(), qint64(9 * 1920));
    // Counts sample times, not single channel values: the clip is stereo, yet 0.4 s is 19200 and
    // not 38400. From 17280 there are 1920 left, so the next line must find data.
    QCOMPARE(audio->frameCount(), qint64(19200));
    QVERIFY(!Media::Stream::isEmpty(audio->getData()));
    QVERIFY(!container->seek(10));
}

void TestMovFiles::streamSeekBounds()
{
    bool ok = false;
    const auto container = openContainer(path("prores.mov"), ok);
    QVERIFY(ok);
    Media::VideoStream *video = container->videoStream(0);
    // Ten frames are numbered 0 to 9, so 10 is already outside. The refused seek comes first to
    // show that it does not keep the valid one after it from working.
    QVERIFY(!container->seek(10));
    QVERIFY(container->seek(9));
    const Mem::Section last = video->getData();
    QVERIFY(!Media::Stream::isEmpty(last));
    video->consume(last.size());
    // Once the last frame is consumed the stream reports its end by an empty section; it does not
    // wrap round or repeat the frame.
    QVERIFY(Media::Stream::isEmpty(video->getData()));
    // In this ProRes clip, asking for a packet by index gives null even for frame 8, which exists.
    QVERIFY(video->getPacketByIndex(8).isNull());
    QVERIFY(!container->seek(-1));
}

// A new index is swapped into an open container. The streams have to move to the new reader's
// tracks and keep their place, since the index they pointed into has been replaced.
void TestMovFiles::reloadedIndexKeepsTheStreams()
{
    bool ok = false;
    const auto container = openContainer(path("h264.mov"), ok);
    QVERIFY(ok);
    QVERIFY(container->seek(4));
    QFile file(path("h264.mov"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto reloaded = std::make_shared<Mov::Reader>(&file);
    // The reader travels in a std::any as a shared_ptr, and the type must match exactly. The local
    // pointer is kept to compare addresses with afterwards.
    QVERIFY(container->refreshIndex(std::any(reloaded)));
    QCOMPARE(container->reader(), reloaded.get());
    auto *video = static_cast<Media::MovVideoStream *>(container->videoStream(0));
    QCOMPARE(video->track(), reloaded->videoTracks().first());
    QCOMPARE(container->pos(), 4);
    QVERIFY(!Media::Stream::isEmpty(video->getData()));

    TestSupport::MessageLog log;
    // A value of another type and a null pointer are both refused, and the reader already in place
    // stays.
    QVERIFY(!container->refreshIndex(std::any(42)));
    QVERIFY(!container->refreshIndex(std::any(std::shared_ptr<Mov::Reader>())));
    QCOMPARE(container->reader(), reloaded.get());
}

void TestMovFiles::containerChoiceOpensQuickTimeFiles()
{
    // Container::create() is asked for a file type here and not for a class, so the Mov container
    // has to be registered before the loop.
    Media::registerMovContainer();
    for (const char *name : {"aac.mp4", "prores.mov"}) {
        Media::OpenSpec spec;
        spec.setPrimary(path(name));
        spec.setFileType(QString(name).endsWith(".mp4") ? Util::FileType::mp4() : Util::FileType::mov());
        const std::unique_ptr<Media::Container> container = Media::Container::create(spec);
        // The cast gives null for another kind of container and for no container at all, so this
        // check covers both.
        QVERIFY(dynamic_cast<Media::MovContainer *>(container.get()));
        QVERIFY(container->initialize());
        QCOMPARE(container->frameCount(), 10);
    }
}

void TestMovFiles::fileWithoutAMovieIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("zero bytes") << "empty";
    QTest::newRow("movie atom renamed free") << "renamed";
    QTest::newRow("cut before the movie atom") << "cut";
}

void TestMovFiles::fileWithoutAMovieIsRefused()
{
    QFETCH(QString, how);
    QFile source(path("aac.mp4"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    // ffmpeg writes the movie atom after the media data.
    const int moov = bytes.indexOf("moov") - 4;
    // An atom is a four-byte size followed by its name, so its start lies 4 before the name found.
    // A name that is missing gives -5 and fails here. The order matters for the "cut" row:
    // truncating at moov has to leave the media data in the file.
    QVERIFY(moov > bytes.indexOf("mdat"));
    // "free" is as long as "moov", so renaming keeps sizes and offsets valid and the atom can be
    // stepped over like any other; just the movie is gone.
    if (how == "empty")
        bytes.clear();
    else if (how == "renamed")
        bytes.replace(moov + 4, 4, "free");
    else
        bytes.truncate(moov);
    const QString damaged = path(how + ".mp4");
    QFile out(damaged);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    // Closed so that the bytes are on disk before the container opens the file by its path.
    out.close();

    TestSupport::MessageLog log;
    bool ok = true;
    const auto container = openContainer(damaged, ok);
    QVERIFY(!ok);
    QVERIFY2(log.contains(QtWarningMsg, "MovContainer::initialize: no movie atom"), qPrintable(log.warningText()));
}

void TestMovFiles::deeplyNestedSoundDescriptionIsRefused_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("opens");
    // The counterpart to the refusal: a single wave atom is ordinary and must open, so a limit
    // that refused any nesting would fail here.
    QTest::newRow("one wave atom") << 1 << true;
    QTest::newRow("a hundred thousand, as on the card that crashed the client") << 100000 << false;
}

// The container of a file whose sound description nests "wave" atoms past
// any writer's is refused with a warning, as ffmpeg refuses it.
void TestMovFiles::deeplyNestedSoundDescriptionIsRefused()
{
    QFETCH(int, depth);
    QFETCH(bool, opens);
    const QString file = path(QStringLiteral("wave%1.mov").arg(depth));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const QByteArray bytes = TestSupport::DeepFiles::deepWaveMovie(depth);
    QCOMPARE(out.write(bytes), qint64(bytes.size()));
    out.close();

    TestSupport::MessageLog log;
    // Starts as the opposite of what the row expects, so the comparison can pass only on a value
    // that openContainer() has set.
    bool ok = !opens;
    const auto container = openContainer(file, ok);
    QCOMPARE(ok, opens);
    if (opens) {
        QCOMPARE(container->audioStreamCount(), 1);
        QCOMPARE(container->audioStream(0)->sampleRate(), 48000);
    } else {
        QVERIFY2(log.contains(QtWarningMsg, "MovContainer::initialize: refused"), qPrintable(log.warningText()));
    }
}

// Runs without a GUI application, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMovFiles)
#include "tst_movfiles.moc"
