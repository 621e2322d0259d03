#include "../readerluma.h"
#include "media/reader/audiostream.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/codecvideodecoder.h"
#include "media/reader/containerchoice.h"
#include "media/reader/generalreader.h"
#include "media/reader/mxf/mxfcontainer.h"
#include "media/reader/mxf/mxfaudiostream.h"
#include "media/reader/mxf/opatomcontainer.h"
#include "media/reader/mxf/opsonycustomcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "media/reader/videostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Media::MxfContainer;
using Media::OpenSpec;
namespace Fixtures = TestSupport::MediaFixtures;

namespace {

// 0.12 s: three frames at 25 fps, enough for a long group of pictures to
// show frames that are not key frames.
constexpr double Seconds = 0.12;

QStringList hd(const QStringList &options)
{
    return QStringList{"-vf", "scale=1920:1080", "-pix_fmt", "yuv422p"} + options;
}

QStringList sd(const QStringList &options)
{
    return QStringList{"-vf", "scale=720:576,setfield=tff"} + options;
}

QStringList withTone(const QStringList &options)
{
    return QStringList{"-map", "0:v", "-map", "1:a", "-ar", "48000"} + options;
}

// The D10 picture's constant rate needs more stuffing than one slice context
// of the encoder holds: it gets several, as a threaded encoder would.
const QList<Fixtures::Output> &outputs()
{
    static const QList<Fixtures::Output> list = [] {
        QList<Fixtures::Output> made = {
            {"dnxhd.mxf", withTone(hd({"-c:v", "dnxhd", "-b:v", "36M", "-c:a", "pcm_s16le", "-f", "mxf"}))},
            {"dnxhr.mxf", Fixtures::video({"-vf", "scale=640:360", "-pix_fmt", "yuv422p", "-c:v", "dnxhd", "-profile:v",
                                           "dnxhr_lb", "-f", "mxf"})},
            {"dv.mxf", withTone({"-vf", "scale=720:576", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
                                 "-f", "mxf"})},
            {"mpeg2.mxf", withTone(sd({"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "10M", "-g", "12", "-bf", "2",
                                       "-c:a", "pcm_s24le", "-timecode", "10:00:00:00", "-f", "mxf"}))},
            {"d10.mxf", withTone({"-vf", "scale=720:608", "-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M",
                                  "-minrate", "50M", "-maxrate", "50M", "-bufsize", "2000000", "-rc_init_occupancy",
                                  "2000000", "-g", "1", "-flags", "+ildct+ilme", "-top", "1", "-dc", "10", "-intra_vlc",
                                  "1", "-non_linear_quant", "1", "-qmin", "1", "-qmax", "3", "-ps", "1",
                                  "-rc_max_vbv_use", "1", "-rc_min_vbv_use", "1", "-slices", "4", "-c:a", "pcm_s16le",
                                  "-f", "mxf_d10"})},
            {"atom-video.mxf", Fixtures::video({"-vf", "scale=720:576", "-c:v", "dvvideo", "-pix_fmt", "yuv420p",
                                                "-timecode", "01:02:03:04", "-f", "mxf_opatom"})},
            {"atom-audio.mxf", Fixtures::audio({"-c:a", "pcm_s24le", "-f", "mxf_opatom"})},
            {"atom-mpeg2.mxf", Fixtures::video(sd({"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "10M", "-g",
                                                    "12", "-bf", "2", "-f", "mxf_opatom"}))},
            {"atom-mpeg2-intra.mxf", Fixtures::video(sd({"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "30M",
                                                          "-g", "1", "-f", "mxf_opatom"}))},
            // Long-GOP AVC as cameras and encoders write it: High with
            // B-pictures, frame wrapped.
            {"h264.mxf", Fixtures::video({"-vf", "scale=640:360", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12",
                                          "-bf", "2", "-f", "mxf"})},
        };
        return made;
    }();
    return list;
}

struct Probe
{
    int videoPackets = 0;
    QList<bool> keyFrames;
    QStringList packetMd5s;
    QString frameRate;
    QString timecode;
    int audioStreams = 0;
    QString sampleRate;
    QString channels;
    QString audioDuration;
};

QByteArray run(const QString &program, const QStringList &arguments)
{
    QByteArray out, err;
    if (program == QLatin1String("ffmpeg")) {
        TestSupport::MediaFixtures::run(arguments, &out);
        return out;
    }
    if (TestSupport::runProgram(program, arguments, &out, &err) != 0)
        qWarning() << program << "failed:" << err;
    return out;
}

// What ffprobe and ffmpeg's demuxer see in the file: the picture packets
// with their key flags and bytes, the rates, the timecode and the sound.
Probe probe(const QString &path)
{
    Probe probe;
    const QJsonObject all =
        QJsonDocument::fromJson(run("ffprobe", {"-v", "error", "-of", "json", "-show_entries",
                                                "packet=stream_index,flags:stream=index,codec_type,r_frame_rate,"
                                                "sample_rate,channels,duration_ts:format_tags=timecode",
                                                path}))
            .object();
    int videoIndex = -1;
    for (const QJsonValue &value : all.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == "video" && videoIndex < 0) {
            videoIndex = stream.value("index").toInt();
            probe.frameRate = stream.value("r_frame_rate").toString();
        } else if (stream.value("codec_type").toString() == "audio") {
            if (probe.audioStreams++ == 0) {
                probe.sampleRate = stream.value("sample_rate").toString();
                probe.channels = QString::number(stream.value("channels").toInt());
                probe.audioDuration = QString::number(stream.value("duration_ts").toVariant().toLongLong());
            }
        }
    }
    for (const QJsonValue &value : all.value("packets").toArray()) {
        const QJsonObject packet = value.toObject();
        if (packet.value("stream_index").toInt() != videoIndex)
            continue;
        ++probe.videoPackets;
        probe.keyFrames << packet.value("flags").toString().contains('K');
    }
    probe.timecode = all.value("format").toObject().value("tags").toObject().value("timecode").toString();
    if (videoIndex < 0)
        return probe;
    const QList<QByteArray> md5s = run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map",
                                                  "0:v:0", "-c", "copy", "-f", "framemd5", "-"})
                                       .split('\n');
    for (const QByteArray &line : md5s) {
        // stream, dts, pts, duration, size, hash and any side data after it
        const QList<QByteArray> fields = line.split(',');
        if (!line.startsWith('#') && fields.size() >= 6)
            probe.packetMd5s << QString::fromLatin1(fields.at(5).trimmed());
    }
    return probe;
}

// A copy of the file whose operational-pattern labels (in the partition
// packs and the preface) carry the two given item and package bytes.
bool copyWithPattern(const QString &from, const QString &to, quint8 item, quint8 package)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    const QByteArray op1a = QByteArray::fromHex("0d01020101010900");
    int patched = 0;
    for (int at = bytes.indexOf(op1a); at >= 8; at = bytes.indexOf(op1a, at + 1)) {
        if (!bytes.mid(at - 8, 7).startsWith(QByteArray::fromHex("060e2b34040101")))
            continue;
        bytes[at + 4] = char(item);
        bytes[at + 5] = char(package);
        ++patched;
    }
    QFile out(to);
    return patched > 1 && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

std::unique_ptr<Media::Container> open(const QString &path)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::mxf());
    return MxfContainer::create(spec);
}

} // namespace

class TestMxfContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void opensLikeFfprobe_data();
    void opensLikeFfprobe();
    void seeksToAFrameAndReadsItsPacket();
    void atomSoundReadsInChunksAndSeeksOnTheFrameGrid();
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void seekDecodesOnlyTheFramesGroup_data();
    void seekDecodesOnlyTheFramesGroup();
    void seekCopiesOutOnlyTheFrameSought_data();
    void seekCopiesOutOnlyTheFrameSought();
    void seekLeavesOutPicturesNothingRefersTo_data();
    void seekLeavesOutPicturesNothingRefersTo();
    void seekReadsNoPacketPastThePicture();
    void containerChoiceServesEveryMxfType();
    void missingFileGivesNoContainer();

private:
    QTemporaryDir m_dir;
};

void TestMxfContainer::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg", "ffprobe"});
    QVERIFY(m_dir.isValid());
    QCOMPARE(Fixtures::make(m_dir.path(), outputs(), Seconds).size(), outputs().size());
    QVERIFY(copyWithPattern(m_dir.filePath("dv.mxf"), m_dir.filePath("op1b.mxf"), 0x01, 0x02));
    QVERIFY(copyWithPattern(m_dir.filePath("dv.mxf"), m_dir.filePath("camera.mxf"), 0x40, 0x01));
    Media::registerMxfContainers();
    Media::registerCodecDecoders();
    // A second's worth of long groups of pictures, for seeks inside them and
    // to the last frame.
    const QList<Fixtures::Output> longer{
        {"mpeg2-second.mxf", Fixtures::video(sd({"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "10M", "-g", "12",
                                                  "-bf", "2", "-f", "mxf"}))},
        {"atom-mpeg2-second.mxf", Fixtures::video(sd({"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "10M", "-g",
                                                       "12", "-bf", "2", "-f", "mxf_opatom"}))},
        {"atom-mpeg2-intra-second.mxf", Fixtures::video(sd({"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v",
                                                             "30M", "-g", "1", "-f", "mxf_opatom"}))},
        {"h264-second.mxf", Fixtures::video({"-vf", "scale=160:96", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g",
                                                 "12", "-bf", "3", "-f", "mxf"})},
        // More sample sets than one read of the sound stream takes.
        {"atom-audio-second.mxf", Fixtures::audio({"-c:a", "pcm_s24le", "-f", "mxf_opatom"})},
    };
    QCOMPARE(Fixtures::make(m_dir.path(), longer, 1.0).size(), longer.size());
    // Groups longer than a walk back of 60 frames reaches, as long-GOP
    // cameras and screen recorders write them: key frames 200 apart, and one
    // key frame for 300 frames (the index's 8-bit key frame offset comes
    // round to 0 at a B-picture 256 frames on).
    const QList<Fixtures::Output> longGroups{
        {"h264-long-group.mxf", Fixtures::video({"-vf", "scale=160:96", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                 "-g", "200", "-bf", "3", "-f", "mxf"})},
        {"h264-one-group.mxf", Fixtures::video({"-vf", "scale=160:96", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                "-g", "1000", "-bf", "3", "-f", "mxf"})},
    };
    QCOMPARE(Fixtures::make(m_dir.path(), longGroups, 12.0).size(), longGroups.size());
}

void TestMxfContainer::opensLikeFfprobe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("container");

    QTest::newRow("OP1a DNxHD with PCM") << "dnxhd.mxf" << "dnx 36mbit 1080p25" << "pcm16le" << "op1a";
    QTest::newRow("OP1a DNxHR") << "dnxhr.mxf" << "dnxhr lb" << "" << "op1a";
    QTest::newRow("OP1a DV with PCM") << "dv.mxf" << "dv25 pal consumer" << "pcm16le" << "op1a";
    QTest::newRow("OP1a long-GOP MPEG-2 with 24-bit PCM") << "mpeg2.mxf" << "mpeg2 generic 422 long-gop pal sd" << "pcm24le" << "op1a";
    QTest::newRow("D-10 with AES3 sound") << "d10.mxf" << "imx50 pal" << "aes316" << "op1a";
    QTest::newRow("OP1b label") << "op1b.mxf" << "dv25 pal consumer" << "pcm16le" << "op1a";
    QTest::newRow("camera-custom pattern") << "camera.mxf" << "dv25 pal consumer" << "alaw" << "custom";
    QTest::newRow("OP-Atom video") << "atom-video.mxf" << "dv25 pal consumer" << "" << "atom";
    QTest::newRow("OP-Atom sound") << "atom-audio.mxf" << "" << "pcm24le" << "atom";
    // Their index lists a system item's delta entry before the picture's,
    // though the essence holds nothing but pictures.
    // ffmpeg labels both as long GOP.
    QTest::newRow("OP-Atom long-GOP MPEG-2") << "atom-mpeg2.mxf" << "mpeg2 generic 422 long-gop pal sd" << "" << "atom";
    QTest::newRow("OP-Atom I-frame MPEG-2") << "atom-mpeg2-intra.mxf" << "mpeg2 generic 422 long-gop pal sd" << ""
                                            << "atom";
    QTest::newRow("OP1a long-GOP AVC High") << "h264.mxf" << "avc long high" << "" << "op1a";
}

void TestMxfContainer::opensLikeFfprobe()
{
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    QFETCH(QString, sound);
    QFETCH(QString, container);
    const QString path = m_dir.filePath(name);
    const Probe theirs = probe(path);

    std::unique_ptr<Media::Container> opened = open(path);
    QVERIFY(opened);
    QCOMPARE(dynamic_cast<Media::OpAtomContainer *>(opened.get()) != nullptr, container == "atom");
    QCOMPARE(dynamic_cast<Media::OpSonyCustomContainer *>(opened.get()) != nullptr, container == "custom");
    QVERIFY(opened->initialize());
    Media::Container *const c = opened.get();
    QCOMPARE(c->audioStreamCount(), theirs.audioStreams);
    if (!theirs.timecode.isEmpty())
        QCOMPARE(c->startTimecode().toString(), theirs.timecode);

    if (theirs.videoPackets > 0) {
        QCOMPARE(c->encoding().internalName(), encoding);
        QCOMPARE(c->videoStreamCount(), 1);
        QCOMPARE(c->frameCount(), theirs.videoPackets);
        const Media::FrameRate rate = c->frameRate();
        QCOMPARE(QString("%1/%2").arg(rate.numerator()).arg(rate.denominator()), theirs.frameRate);
        for (int frame = 0; frame < theirs.videoPackets; ++frame) {
            int nextKey = theirs.keyFrames.indexOf(true, frame);
            if (nextKey < 0)
                nextKey = theirs.videoPackets;
            QCOMPARE(c->gopStartAtOrAfter(frame), nextKey);
        }
        Media::VideoStream *stream = c->videoStream(0);
        QVERIFY(stream);
        QCOMPARE(stream->frameCount(), theirs.videoPackets);
        QStringList ours;
        for (Mem::Section packet = stream->getData(); !packet.isNull(); packet = stream->getData()) {
            ours << QCryptographicHash::hash(packet.toByteArray(), QCryptographicHash::Md5).toHex();
            stream->consume(int(packet.size()));
        }
        if (container == "custom") {
            // The camera-custom pattern reads packets of 50 frames (two
            // seconds at 25 fps); the first holds the first frame.
            QCOMPARE(ours.size(), (theirs.videoPackets + 49) / 50);
            QCOMPARE(ours.first(), theirs.packetMd5s.first());
        } else {
            QCOMPARE(ours, theirs.packetMd5s);
        }
    }
    if (theirs.audioStreams > 0) {
        Media::AudioStream *audio = c->audioStream(0);
        QVERIFY(audio);
        QCOMPARE(QString::number(audio->sampleRate()), theirs.sampleRate);
        QCOMPARE(QString::number(audio->channelCount()), theirs.channels);
        QCOMPARE(audio->encoding().internalName(), sound);
        if (theirs.videoPackets == 0) {
            QVERIFY(audio->duration());
            QCOMPARE(QString::number(*audio->duration()), theirs.audioDuration);
        }
    }
}

void TestMxfContainer::seeksToAFrameAndReadsItsPacket()
{
    const QString path = m_dir.filePath("dnxhd.mxf");
    const QStringList md5s = probe(path).packetMd5s;
    QCOMPARE(md5s.size(), 3);
    std::unique_ptr<Media::Container> container = open(path);
    QVERIFY(container && container->initialize());
    for (int frame : {2, 0, 1}) {
        QVERIFY(container->seek(frame));
        QCOMPARE(container->pos(), frame);
        const Mem::Section packet = container->videoStream(0)->getData();
        QCOMPARE(QString(QCryptographicHash::hash(packet.toByteArray(), QCryptographicHash::Md5).toHex()),
                 md5s.at(frame));
    }
    TestSupport::MessageLog log;
    QVERIFY(!container->seek(md5s.size()));
}

// A separate sound file is read straight from its essence, a bounded number of
// sample sets at a time, and positioned on the video frame grid.
void TestMxfContainer::atomSoundReadsInChunksAndSeeksOnTheFrameGrid()
{
    const QString soundPath = m_dir.filePath("atom-audio-second.mxf");
    const QByteArray theirs = Fixtures::decode({"-i", soundPath}, {"-f", "s24le"});
    QCOMPARE(theirs.size(), 48000 * 3);
    // The sound of a 25 fps picture file, the second one starting ten frames
    // into its sound.
    auto openWithSound = [&](quint32 offsetFrames) {
        OpenSpec spec;
        spec.setPrimary(m_dir.filePath("atom-mpeg2-second.mxf"));
        spec.setAudioFiles({soundPath});
        spec.setAudioOffset(offsetFrames);
        spec.setFileType(Util::FileType::mxf());
        std::unique_ptr<Media::Container> container = MxfContainer::create(spec);
        return container && container->initialize() ? std::move(container) : nullptr;
    };
    std::unique_ptr<Media::Container> container = openWithSound(0);
    QVERIFY(container);
    QCOMPARE(container->frameRate(), Media::FrameRate(25, 1, false));
    auto *sound = dynamic_cast<Media::MxfAudioStream *>(container->audioStream(0));
    QVERIFY(sound);
    QCOMPARE(sound->duration(), std::optional<qint64>(48000));

    // Whole, through partial takes: what is not taken comes again.
    constexpr int chunkBytes = 10000 * 3;
    QByteArray ours;
    int reads = 0;
    for (Mem::Section data = sound->getData(); !data.isNull(); data = sound->getData()) {
        QVERIFY2(data.size() <= chunkBytes, qPrintable(QString::number(data.size())));
        const int take = int(qMin<quint32>(data.size(), 7001));
        ours += data.toByteArray().left(take);
        sound->consume(take);
        QVERIFY(++reads < 1000);
    }
    QCOMPARE(ours.size(), theirs.size());
    QVERIFY(ours == theirs);

    // Frame n begins n x 1920 sample sets in; a frame past the end leaves
    // nothing to read.
    std::unique_ptr<Media::Container> later = openWithSound(10);
    QVERIFY(later);
    for (Media::Container *c : {container.get(), later.get()}) {
        const int offset = c == later.get() ? 10 : 0;
        auto *stream = dynamic_cast<Media::MxfAudioStream *>(c->audioStream(0));
        QVERIFY(stream);
        for (int frame : {10, 0, 24 - offset, 3}) {
            const QString what = QString("frame %1, offset %2").arg(frame).arg(offset);
            QVERIFY(stream->seekToFrame(frame));
            const Mem::Section data = stream->getData();
            QVERIFY2(!data.isNull(), qPrintable(what));
            QVERIFY2(data.toByteArray() == theirs.mid((frame + offset) * 1920 * 3, int(data.size())), qPrintable(what));
        }
        QVERIFY(stream->seekToFrame(25 - offset));
        QVERIFY(stream->getData().isNull());
    }

    // Taking more than was handed out takes what there is, with a warning.
    QVERIFY(sound->seekToFrame(24));
    const Mem::Section last = sound->getData();
    QCOMPARE(int(last.size()), 1920 * 3);
    TestSupport::MessageLog log;
    sound->consume(int(last.size()) + 10);
    QVERIFY(log.contains(QtWarningMsg, "consuming more data than we have"));
    QVERIFY(sound->getData().isNull());
}

void TestMxfContainer::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("activeTop");

    // D-10 pictures are 608 lines: 32 lines of vertical blanking above the
    // 576 active ones.
    QTest::newRow("D-10") << "d10.mxf" << 720 << 608 << 32;
    QTest::newRow("OP1a long-GOP MPEG-2") << "mpeg2-second.mxf" << 720 << 576 << 0;
    QTest::newRow("OP-Atom long-GOP MPEG-2") << "atom-mpeg2-second.mxf" << 720 << 576 << 0;
    QTest::newRow("OP-Atom I-frame MPEG-2") << "atom-mpeg2-intra.mxf" << 720 << 576 << 0;
    QTest::newRow("OP1a long-GOP AVC High, B-pictures") << "h264-second.mxf" << 160 << 96 << 0;
    QTest::newRow("OP1a AVC, groups of 200") << "h264-long-group.mxf" << 160 << 96 << 0;
    QTest::newRow("OP1a AVC, one group of 300") << "h264-one-group.mxf" << 160 << 96 << 0;
}

void TestMxfContainer::decodesLikeFfmpeg()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, activeTop);
    const QString path = m_dir.filePath(name);
    const QList<QByteArray> theirs = ReaderLuma::ffmpegLuma(path, width, height);
    QVERIFY(theirs.size() >= 3);

    std::unique_ptr<Media::Reader> inOrder = ReaderLuma::open(path, Util::FileType::mxf());
    QVERIFY(inOrder);
    QCOMPARE(inOrder->pictureStream()->frameCount(), theirs.size());
    for (int frame = 0; frame < theirs.size(); ++frame) {
        const QByteArray whole = ReaderLuma::lumaOf(inOrder->pictureStream()->getPicture());
        // The lines of the active area that the descriptor gives, then the
        // whole coded picture.
        const QByteArray ours = whole.mid(activeTop * width);
        QVERIFY2(ours == theirs.at(frame).mid(activeTop * width),
                 qPrintable(QString("active lines of frame %1 differ from ffmpeg's").arg(frame)));
        QVERIFY2(whole == theirs.at(frame), qPrintable(QString("frame %1 in order is ffmpeg's frame %2 (%3 bytes)")
                                                           .arg(frame)
                                                           .arg(ReaderLuma::indexOf(theirs, whole))
                                                           .arg(whole.size())));
    }
    std::unique_ptr<Media::Reader> seeking = ReaderLuma::open(path, Util::FileType::mxf(), true);
    QVERIFY(seeking);
    const int last = int(theirs.size()) - 1;
    QList<int> seeks{last, last / 2, 0, last, 1};
    // Every frame of a group, from its own key frame or the group before.
    for (int frame = last - 1; frame > 0; --frame)
        seeks.append(frame);
    for (int frame : seeks) {
        const QByteArray ours = ReaderLuma::frameLumaAfterSeek(*seeking, frame).mid(activeTop * width);
        QVERIFY2(ours == theirs.at(frame).mid(activeTop * width),
                 qPrintable(QString("frame %1 after a seek differs from ffmpeg's (%2 bytes)").arg(frame).arg(ours.size())));
    }
}

void TestMxfContainer::seekDecodesOnlyTheFramesGroup_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("OP1a long-GOP MPEG-2") << "mpeg2-second.mxf";
    QTest::newRow("OP-Atom long-GOP MPEG-2") << "atom-mpeg2-second.mxf";
}

void TestMxfContainer::seekDecodesOnlyTheFramesGroup()
{
    // Groups of 12 with two B pictures: a seek decodes from the frame's own
    // key frame, and from the group before only for the leading pictures of
    // an open group, so never more than a group and its leading pictures
    // (an exact seek with ffmpeg or mpv decodes no more).
    constexpr int Group = 12;
    constexpr int Leading = 2;
    QFETCH(QString, name);
    std::unique_ptr<Media::Container> container = open(m_dir.filePath(name));
    QVERIFY(container && container->initialize());
    const int count = container->videoStream(0)->frameCount();
    QVERIFY(count > 2 * Group);
    for (int frame = 0; frame < count; ++frame) {
        const std::optional<int> start = container->gopStartToDecode(frame);
        QVERIFY2(start, qPrintable(QString("frame %1 has no start").arg(frame)));
        QVERIFY(*start <= frame);
        QVERIFY(container->firstDecodedFrame(*start) <= frame);
        const int decoded = frame - *start + 1;
        QVERIFY2(decoded <= Group + Leading + 1,
                 qPrintable(QString("a seek to frame %1 decodes %2 pictures from %3").arg(frame).arg(decoded).arg(*start)));
    }
}

void TestMxfContainer::seekReadsNoPacketPastThePicture()
{
    // Each edit unit holds one whole picture: the decoder takes it as it is.
    // Scanning it for the start of the next picture held every picture back
    // until the next packet came, one packet read and parsed more per seek.
    // An MPEG-2 decoder lets a key picture go when the next one comes, so a
    // seek into I pictures reads the frame's packet and the one after.
    const QString path = m_dir.filePath("atom-mpeg2-intra-second.mxf");
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path, Util::FileType::mxf());
    QVERIFY(reader);
    auto *general = dynamic_cast<Media::GeneralReader *>(reader.get());
    QVERIFY(general && general->container());
    const int last = reader->pictureStream()->frameCount() - 1;
    QVERIFY(last > 4);
    for (int frame : {last / 2, 1, last - 2}) {
        QVERIFY(reader->pictureStream()->seek(frame));
        QVERIFY(!reader->pictureStream()->getPicture().isNull());
        const int read = general->container()->pos() - frame;
        QVERIFY2(read <= 2, qPrintable(QString("a seek to frame %1 read %2 packets").arg(frame).arg(read)));
    }
}

void TestMxfContainer::seekCopiesOutOnlyTheFrameSought_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("OP1a long-GOP MPEG-2") << "mpeg2-second.mxf";
    QTest::newRow("OP-Atom long-GOP MPEG-2") << "atom-mpeg2-second.mxf";
}

void TestMxfContainer::seekCopiesOutOnlyTheFrameSought()
{
    // The pictures a seek decodes on its way to the frame are never shown:
    // copying each out of the decoder cost as much as decoding it.
    QFETCH(QString, name);
    const QString path = m_dir.filePath(name);
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path, Util::FileType::mxf());
    QVERIFY(reader);
    auto *general = dynamic_cast<Media::GeneralReader *>(reader.get());
    QVERIFY(general);
    auto *decoder = dynamic_cast<Media::CodecVideoDecoder *>(general->decoder());
    QVERIFY(decoder);
    const int count = reader->pictureStream()->frameCount();
    QVERIFY(count > 12);
    int longest = 0;
    for (int frame = count - 1; frame >= 0; frame -= 3) {
        const int start = general->gopStartToDecode(frame);
        longest = qMax(longest, frame - start);
        const qint64 before = decoder->picturesWritten();
        QVERIFY(reader->pictureStream()->seek(frame));
        QVERIFY(!reader->pictureStream()->getPicture().isNull());
        QVERIFY2(decoder->picturesWritten() - before == 1,
                 qPrintable(QString("a seek to frame %1 from %2 copied out %3 pictures")
                                .arg(frame)
                                .arg(start)
                                .arg(decoder->picturesWritten() - before)));
    }
    QVERIFY2(longest >= 6, "no seek decoded pictures on its way to the frame");
}

void TestMxfContainer::seekLeavesOutPicturesNothingRefersTo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("OP1a long-GOP AVC High, B-pictures") << "h264-second.mxf" << 160 << 96;
    QTest::newRow("OP1a AVC, groups of 200") << "h264-long-group.mxf" << 160 << 96;
    QTest::newRow("OP1a AVC, one group of 300") << "h264-one-group.mxf" << 160 << 96;
    QTest::newRow("OP1a long-GOP MPEG-2") << "mpeg2-second.mxf" << 720 << 576;
    QTest::newRow("OP-Atom long-GOP MPEG-2") << "atom-mpeg2-second.mxf" << 720 << 576;
}

void TestMxfContainer::seekLeavesOutPicturesNothingRefersTo()
{
    // Pictures that no other refers to (AVC's unreferenced pictures, MPEG-2's
    // B pictures) and that are shown before the frame sought are not decoded
    // on the way to it (mpv drops them on its exact seeks too): a third to a
    // half of what a seek into groups with B-pictures decodes. The index's
    // temporal offsets tell which come before the frame. Every frame stays
    // ffmpeg's, sought backwards frame by frame and across groups.
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString path = m_dir.filePath(name);
    const QList<QByteArray> theirs = ReaderLuma::ffmpegLuma(path, width, height);
    QVERIFY(theirs.size() >= 24);
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path, Util::FileType::mxf());
    QVERIFY(reader);
    QList<int> targets;
    for (int frame = int(theirs.size()) - 1; frame >= 0; --frame)
        targets << frame;
    targets << 11 << 23 << 5 << 22 << 10;
    const QString failure = ReaderLuma::seeksLeavingOutUnreferencedPictures(*reader, theirs, targets);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestMxfContainer::containerChoiceServesEveryMxfType()
{
    using F = Util::FileType;
    for (const F &type : {F::mxf(), F::mxfOp1a(), F::mxfOp1b(), F::mxfOpAtom(), F::mxfOpSonyCustom()}) {
        QVERIFY2(Media::ContainerChoice::hasMaker(type), qPrintable(type.name()));
        OpenSpec spec;
        spec.setPrimary(m_dir.filePath("dv.mxf"));
        spec.setFileType(type);
        std::unique_ptr<Media::Container> container = Media::ContainerChoice::create(spec);
        QVERIFY(container);
        QVERIFY(container->initialize());
        QCOMPARE(container->encoding().internalName(), QString("dv25 pal consumer"));
    }
}

void TestMxfContainer::missingFileGivesNoContainer()
{
    TestSupport::MessageLog log;
    QVERIFY(!open(m_dir.filePath("absent.mxf")));
}

QTEST_GUILESS_MAIN(TestMxfContainer)
#include "tst_mxfcontainer.moc"
