/*
 * Builds small media clips with ffmpeg in a temporary directory, then checks what the FFmpeg
 * container, its video stream and the decoder make of them against the hashes and key frames that
 * ffmpeg and ffprobe report. Most checks open a container, feed its first video stream's packets
 * to a decoder through decodeNext, and compare each picture's MD5 with an oracle list indexed by
 * frame number. One test goes through the public Reader instead, and two push hand-made packets
 * straight into a video stream. The clips are shared and must exist before the tests that open
 * them run. Log messages are captured along the way, so a test can demand a certain warning or the
 * absence of warnings.
 */
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/ffmpeg/avcodecdecoder.h"
#include "media/reader/ffmpeg/avformatcontainer.h"
#include "media/reader/ffmpeg/avformatprotocolhandler.h"
#include "media/reader/ffmpeg/avformatvideostream.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/audiostream.h"
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "media/reader/urlopener.h"
#include "media/reader/videostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

using namespace Media;

namespace {

// A container that failed to initialise is never handed out, so callers need to check only the
// pointer. Tests that question a failed container build it themselves.
std::unique_ptr<AvFormatContainer> openContainer(const QString &path, const Util::FileType &type)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(type);
    auto container = std::make_unique<AvFormatContainer>(spec);
    if (!container->initialize())
        return nullptr;
    return container;
}

//! The MD5 of a planar 4:2:0 picture's visible bytes, as ffmpeg's framemd5 hashes them.
QString md5Of(const Picture &picture)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    const int width = picture.frameSize().width();
    const int height = picture.frameSize().height();
    for (int i = 0; i < 3; ++i) {
        const Plane &plane = picture.plane(i);
        // Chroma sizes round up, so an odd width of 63 still has 32 chroma samples per line. A
        // 64x48 picture hashes 3072 luma bytes and twice 768 chroma bytes, 4608 in all.
        const int w = i == 0 ? width : (width + 1) / 2;
        const int h = i == 0 ? height : (height + 1) / 2;
        // Lines are added one at a time because the stride may be wider than the picture, and
        // padding bytes would change the hash.
        for (int y = 0; y < h; ++y)
            hash.addData(reinterpret_cast<const char *>(plane.data().constData()) + qint64(y) * plane.stride(), w);
    }
    return QString::fromLatin1(hash.result().toHex());
}

//! The MD5 of a picture's luma samples, line by line, as ffmpeg's framemd5
//! hashes a grey picture.
QString lumaMd5Of(const Picture &picture)
{
    const int width = picture.frameSize().width();
    const int height = picture.frameSize().height();
    const Plane &plane = picture.plane(0);
    // Packed 4:2:2 puts luma in every other byte, first for YUYV.
    const int step = picture.packing() == PackingYuv422 ? 2 : 1;
    // The samples are gathered into one tight array, without stride padding or chroma, so packed
    // and planar pictures with equal luma give equal hashes.
    QByteArray luma;
    luma.reserve(width * height);
    for (int y = 0; y < height; ++y) {
        const uchar *line = plane.data().constData() + qint64(y) * plane.stride();
        for (int x = 0; x < width; ++x)
            luma.append(char(line[x * step]));
    }
    return QString::fromLatin1(QCryptographicHash::hash(luma, QCryptographicHash::Md5).toHex());
}

//! Drives the decoder over the container's first video stream as the
//! reading framework does; the next picture, or a null one at the end.
Picture decodeNext(AvFormatContainer &container, AvCodecDecoder &decoder)
{
    VideoStream *stream = container.videoStream(0);
    // The bound turns a decoder that makes no progress into a null picture and a failed comparison
    // instead of a test that hangs.
    for (int round = 0; round < 10000; ++round) {
        // Waiting pictures go out before more data is read, which also means that pictures left
        // from before a seek would come out first unless the caller resets the decoder.
        if (decoder.hasPicture())
            return decoder.takePicture();
        // getData() does not move the stream on; only the consume() below does, so each path that
        // stays in the loop with data must settle how much was used.
        const Mem::Section data = stream->getData();
        if (Stream::isEmpty(data)) {
            // At the end of the data the decoder may still hold delayed pictures. If flushing
            // brings one out, the next round takes it; otherwise the stream is finished.
            if (!decoder.flush() || !decoder.hasPicture())
                return Picture();
            continue;
        }
        int used = 0, lost = 0;
        const int status = decoder.decode(data, used, lost);
        const int size = int(data.size());
        // A packet that was used whole or failed to decode is passed over entirely, whatever count
        // the decoder gave. With any other status only the reported bytes go: 40 used of 100 moves
        // the stream on by 40.
        int consumed = status == VideoDecoder::UsedWholePacket || status == VideoDecoder::DecodeError ? size : used;
        // With nothing consumed and no picture waiting, the next round would offer the same bytes
        // again, so the packet is dropped. If a picture is waiting, zero is left alone, and the
        // packet comes up again after the picture has been taken.
        if (consumed == 0 && !decoder.hasPicture())
            consumed = size;
        stream->consume(consumed);
    }
    return Picture();
}

//! The next picture's MD5, or empty at the end.
QString nextPicture(AvFormatContainer &container, AvCodecDecoder &decoder)
{
    // md5Of reads three planes with halved chroma, so this suits only planar 4:2:0 pictures. Tests
    // on other layouts use decodeNext and look at the samples themselves.
    const Picture picture = decodeNext(container, decoder);
    return picture.isNull() ? QString() : md5Of(picture);
}

// The coordinates count samples of the chosen plane, not of the picture: in a chroma plane of half
// width, column 28 covers luma columns 56 and 57. Nothing is checked against the plane's size.
int sampleAt(const Picture &picture, int plane, int x, int y)
{
    const Plane &p = picture.plane(plane);
    return p.data().constData()[qint64(y) * p.stride() + x];
}

Util::FileType typeNamed(const QString &name)
{
    // The table holds the functions and not their results, so a type is made only when its name is
    // asked for. A name that is not listed falls back to the null type.
    static const QMap<QString, Util::FileType (*)()> types{{"avi", &Util::FileType::avi}, {"wmv", &Util::FileType::wmv},
                                                          {"flv", &Util::FileType::flv}, {"dv", &Util::FileType::dv},
                                                          {"mov", &Util::FileType::mov}};
    return types.value(name, &Util::FileType::null)();
}

// Asks ffprobe for the flags of each video packet, one line per packet, and returns the positions
// of the key packets. The position equals the frame number only where each packet is one frame.
// The program's result is not checked here, so callers must reject an empty list.
QList<int> keyFramesOf(const QString &path)
{
    QByteArray out;
    TestSupport::runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags",
                                        "-of", "csv=p=0", path},
                            &out);
    QList<int> keys;
    int frame = 0;
    for (const QByteArray &line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith('K'))
            keys << frame;
        // Packets without the key flag count too: lines flagged key, plain, plain, key give the
        // list 0, 3.
        ++frame;
    }
    return keys;
}

//! A file counting the bytes read from it.
class CountingBuffer : public QBuffer
{
public:
    // The counter belongs to the caller and must outlive the buffer. Borrowing it lets several
    // buffers add to one sum, which stays readable after they are gone.
    explicit CountingBuffer(qint64 *count)
        : m_count(count)
    {
    }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 read = QBuffer::readData(data, size);
        // A failed read returns -1, which must not be taken off the sum.
        if (read > 0)
            *m_count += read;
        return read;
    }

private:
    qint64 *m_count;
};

//! Serves one file's bytes for every URL, counting what is read of them.
class CountingOpener : public UrlOpener
{
public:
    std::unique_ptr<QIODevice> open(const QUrl &) override
    {
        // Each call gives a new device that starts at the first byte but adds to the same counter,
        // so bytes read again through a second device count again. The opener must outlive the
        // devices it hands out.
        auto buffer = std::make_unique<CountingBuffer>(&read);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    QByteArray bytes;
    qint64 read = 0;
};

} // namespace

//! The FFmpeg container over AVI, DV, Windows Media and Flash video files
//! made by ffmpeg, against ffprobe's packets and key frames and ffmpeg's
//! decoded frames, in order and after seeks.
class TestAvFormatContainer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots and skips them if it fails. A slot with a
    // partner ending in _data runs once for each row that partner adds.
    void initTestCase();
    void readsLikeFfmpeg_data();
    void readsLikeFfmpeg();
    void motionJpegKeepsItsLevels_data();
    void motionJpegKeepsItsLevels();
    void unusableFilesFailCleanly_data();
    void unusableFilesFailCleanly();
    void layoutsOutsideTheTableAreRefused_data();
    void layoutsOutsideTheTableAreRefused();
    void unconsumedPacketsAreKept();
    void seeksOutsideTheFileFail_data();
    void seeksOutsideTheFileFail();
    void emptyChunksRepeatThePictureBefore_data();
    void emptyChunksRepeatThePictureBefore();
    void timeStampJumpsHoldOnlyWhatTheFileHolds();
    void tinyTagsAreReadFewTimes();

private:
    // Only joins the name to the directory and does not ask whether the file exists, which the
    // missing file case relies on.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The directory and the clips in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestAvFormatContainer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // One ffmpeg run writes all these files. Options stand before the output they apply to and do
    // not carry over to the next, which is why the maps and codecs are repeated. The sources last
    // 2 seconds at 25 frames per second, 50 frames; the DV clip is cut to 0.4 seconds, 10 frames,
    // and scaled to 720x576. The last file maps only the sound.
    const QStringList args{
        "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "testsrc=size=64x48:rate=25:duration=2", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
        // Key frames every 5 frames: seeks must follow the file's index.
        "-map", "0", "-map", "1", "-c:v", "mpeg4", "-g", "5", "-c:a", "mp2", path("clip.avi"),
        // Windows Media and Flash video count time in milliseconds.
        "-threads", "1", "-map", "0", "-map", "1", "-c:v", "wmv2", "-g", "12", "-c:a", "wmav2", path("clip.wmv"),
        "-threads", "1", "-map", "0", "-map", "1", "-c:v", "flv1", "-g", "12", "-c:a", "libmp3lame", "-ar", "44100",
        path("clip.flv"), "-threads", "1", "-map", "0", "-map", "1", "-t", "0.4", "-vf", "scale=720:576", "-c:v",
        "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2", path("clip.dv"),
        "-threads", "1", "-map", "1", "-c:a", "pcm_s16le", path("sound.avi")};
    // Motion JPEG: bands of black, dark grey, light grey and white, in the
    // full range as JPEG codes it, and once in the limited range.
    const QString bands = "color=c=white:size=64x48:rate=25:duration=0.12,format=rgb24,"
                          "drawbox=x=0:y=0:w=16:h=48:color=black:t=fill,drawbox=x=16:y=0:w=16:h=48:color=0x202020:t=fill,"
                          "drawbox=x=32:y=0:w=16:h=48:color=0xE0E0E0:t=fill";
    // Each clip lasts 0.12 seconds, 3 frames, with four bands 16 pixels wide. The first three
    // files are read for their levels; the last three have layouts that the container is expected
    // to refuse.
    const QStringList motionJpeg{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", bands,
                                 "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p", path("mjpeg420.avi"),
                                 "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p", path("mjpeg422.avi"),
                                 "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuv420p", "-strict", "-1",
                                 path("mjpeg420limited.avi"), "-c:v", "mjpeg", "-pix_fmt", "yuvj444p",
                                 path("mjpeg444.avi"), "-c:v", "rawvideo", "-pix_fmt", "gray", path("grey.avi"),
                                 "-c:v", "rawvideo", "-pix_fmt", "bgr24", path("bgr.avi")};
    // One key frame for 400 frames: seeks past frame 300 of a group.
    const QStringList longGroups{
        "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "testsrc=size=64x48:rate=25:duration=16", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=16",
        "-map", "0", "-map", "1", "-c:v", "mpeg4", "-g", "1000", "-c:a", "mp2", path("long-group.avi"),
        "-threads", "1", "-map", "0", "-map", "1", "-c:v", "flv1", "-g", "1000", "-c:a", "libmp3lame", "-ar", "44100",
        path("long-group.flv")};
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
    QVERIFY2(TestSupport::MediaFixtures::run(motionJpeg, nullptr, &err) == 0, err.constData());
    QVERIFY2(TestSupport::MediaFixtures::run(longGroups, nullptr, &err) == 0, err.constData());
}

void TestAvFormatContainer::readsLikeFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("audio");
    // One container and one decoder serve all seeks of a row in turn, so the order matters: going
    // back, as from 49 to 0, checks that nothing of the later position lingers. Entries such as
    // 49, 399 and the 9 of the DV clip are the last frames of their files.
    QTest::addColumn<QList<int>>("seeks");
    QTest::newRow("avi, mpeg-4 and mp2") << "clip.avi" << "avi" << 42 << "mp2" << QList<int>{7, 23, 49, 0};
    QTest::newRow("windows media") << "clip.wmv" << "wmv" << 21 << "wma" << QList<int>{13, 30, 47};
    QTest::newRow("flash video") << "clip.flv" << "flv" << 26 << "mp3" << QList<int>{25, 11, 40};
    QTest::newRow("dv") << "clip.dv" << "dv" << 10 << "pcm16le" << QList<int>{6, 2, 9};
    QTest::newRow("avi, one group of 400") << "long-group.avi" << "avi" << 42 << "mp2" << QList<int>{301, 399, 350, 0};
    QTest::newRow("flash video, one group of 400")
        << "long-group.flv" << "flv" << 26 << "mp3" << QList<int>{301, 399, 350, 0};
}

void TestAvFormatContainer::readsLikeFfmpeg()
{
    QFETCH(QString, file);
    QFETCH(QString, typeName);
    const Util::FileType type = typeNamed(typeName);
    QFETCH(int, family);
    QFETCH(QString, audio);
    QFETCH(QList<int>, seeks);
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, so the list
    // has one hash for each frame in the file and can be indexed by frame number.
    const QStringList oracle = TestSupport::MediaFixtures::frameMd5s({"-i", path(file), "-an", "-fps_mode", "passthrough"},
                                                                     "yuv420p");
    // An empty list would let the loop below pass without comparing anything. The shortest clip
    // has 10 frames.
    QVERIFY(oracle.size() > 5);
    std::unique_ptr<AvFormatContainer> container = openContainer(path(file), type);
    QVERIFY(container);
    QCOMPARE(container->frameCount(), oracle.size());
    QCOMPARE(container->frameRate(), FrameRate(25, 1, false));
    QCOMPARE(container->encoding().family(), family);
    QCOMPARE(container->encoding().frameSize(), FrameSize(type == Util::FileType::dv() ? 720 : 64,
                                                          type == Util::FileType::dv() ? 576 : 48));
    QCOMPARE(container->audioEncoding().internalName(), audio);
    QCOMPARE(container->audioStreamCount(), 1);

    // Every frame in order, as ffmpeg decodes them.
    AvCodecDecoder decoder(container->encoding(), container->videoStream(0)->codecParameters(),
                           container->colorTable());
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    for (int i = 0; i < oracle.size(); ++i)
        QCOMPARE(nextPicture(*container, decoder), oracle[i]);
    // One more call must find the end: pictures left over in the decoder would mean that the file
    // gave more frames than ffmpeg counts.
    QVERIFY(nextPicture(*container, decoder).isEmpty());
    // Reading the video filled the audio stream's buffer on the way.
    QVERIFY(!Stream::isEmpty(container->audioStream(0)->getData()));

    // A seek starts at the key frame before the frame and decodes forward.
    const QList<int> keys = keyFramesOf(path(file));
    QVERIFY(!keys.isEmpty());
    for (int frame : seeks) {
        // Any key frame at or before the wanted frame is accepted as the start, since decoding
        // forward from it still arrives at the right picture. Whether it is the nearest one is not
        // checked.
        const std::optional<int> start = container->gopStartToDecode(frame);
        QVERIFY(start);
        QVERIFY2(keys.contains(*start), qPrintable(QStringLiteral("%1 for %2").arg(*start).arg(frame)));
        QVERIFY(*start <= frame);
        // A new log for each seek ties a warning to the seek that caused it.
        TestSupport::MessageLog log;
        QVERIFY(container->seek(*start));
        QCOMPARE(container->pos(), *start);
        // The reset belongs after the container's seek and before the next packet. The decoder was
        // run to the end or stopped elsewhere, and its old state and pictures must not mix with
        // the packets from the new position.
        decoder.reset();
        QString picture;
        // Only the last picture is compared, the earlier ones being needed to build it. In the
        // long group a seek to 399 starts at 0 and decodes 400 pictures.
        for (int i = *start; i <= frame; ++i)
            picture = nextPicture(*container, decoder);
        QCOMPARE(picture, oracle[frame]);
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    }
}

void TestAvFormatContainer::motionJpegKeepsItsLevels_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("chromaShiftY");
    QTest::addColumn<int>("range");
    QTest::newRow("4:2:0, full range") << "mjpeg420.avi" << int(PackingYuv420p) << 1 << 1;
    QTest::newRow("4:2:2, full range") << "mjpeg422.avi" << int(PackingYuv422p) << 0 << 1;
    QTest::newRow("4:2:0, limited range") << "mjpeg420limited.avi" << int(PackingYuv420p) << 1 << 2;
}

void TestAvFormatContainer::motionJpegKeepsItsLevels()
{
    // Whatever range the file codes, its pictures come out in the studio
    // range the view and the stills show: black at 16, white at 235, the
    // greys (32 and 224 of 255) in proportion.
    QFETCH(QString, file);
    QFETCH(int, packing);
    QFETCH(int, chromaShiftY);
    QFETCH(int, range);
    std::unique_ptr<AvFormatContainer> container = openContainer(path(file), Util::FileType::avi());
    QVERIFY(container);
    QCOMPARE(int(container->encoding().pixelPacking()), packing);
    // The encoding goes on reporting the range the file was coded in, while the samples checked
    // further down must be in the studio range for all rows.
    QCOMPARE(container->encoding().colorRange(), range);
    QCOMPARE(container->encoding().frameSize(), FrameSize(64, 48));
    QCOMPARE(container->frameCount(), 3);

    AvCodecDecoder decoder(container->encoding(), container->videoStream(0)->codecParameters(),
                           container->colorTable());
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    for (int frame = 0; frame < 3; ++frame) {
        const Picture picture = decodeNext(*container, decoder);
        QVERIFY2(!picture.isNull(), qPrintable(QString::number(frame)));
        QCOMPARE(int(picture.packing()), packing);
        QCOMPARE(picture.frameSize(), FrameSize(64, 48));
        // The greys follow from 16 + v * 219 / 255: 32 gives about 43.5 and 224 about 208.4.
        // Columns 8, 24, 40 and 56 are the middles of the bands, and the two corners catch a
        // shifted picture or a wrong stride. Chroma columns 4 and 28 lie under luma columns 8 and
        // 56, and must be neutral at 128.
        const struct
        {
            int x, y, plane, level;
        } samples[] = {
            {8, 24, 0, 16},  {24, 24, 0, 44},  {40, 24, 0, 208}, {56, 24, 0, 235},
            {0, 0, 0, 16},   {63, 47, 0, 235}, {4, 24 >> chromaShiftY, 1, 128}, {28, 24 >> chromaShiftY, 2, 128},
            {4, 24 >> chromaShiftY, 2, 128}, {28, 24 >> chromaShiftY, 1, 128},
        };
        for (const auto &s : samples) {
            const int value = sampleAt(picture, s.plane, s.x, s.y);
            // JPEG is lossy, so a level may be off by 2. That is still tight enough to catch a
            // wrong range: dark grey left in full range would read 32, and limited range converted
            // a second time about 54, where 44 is wanted.
            QVERIFY2(qAbs(value - s.level) <= 2, qPrintable(QStringLiteral("plane %1 at %2,%3: %4, not %5")
                                                                .arg(s.plane).arg(s.x).arg(s.y).arg(value).arg(s.level)));
        }
    }
    // The file holds three frames, so a fourth call must report the end.
    QVERIFY(decodeNext(*container, decoder).isNull());
}

void TestAvFormatContainer::unusableFilesFailCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("warning");
    // The rows fail at different stages: this file is a proper AVI without a picture stream, the
    // next is readable but given as a type that is not handled, the third is never made, so the
    // warning comes from the URL opener, and the last has contents that do not fit its stated
    // type.
    QTest::newRow("audio only") << "sound.avi" << "avi" << "AvFormatContainer: no video streams found";
    QTest::newRow("not a type it reads") << "clip.avi" << "mov"
                                         << "AvFormatContainer: unhandled container type";
    QTest::newRow("missing file") << "missing.avi" << "avi" << "UrlOpener";
    QTest::newRow("another format") << "clip.dv" << "avi" << "AvFormatContainer: av_open_input_file:";
}

void TestAvFormatContainer::unusableFilesFailCleanly()
{
    QFETCH(QString, file);
    QFETCH(QString, typeName);
    const Util::FileType type = typeNamed(typeName);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    OpenSpec spec;
    spec.setPrimary(path(file));
    spec.setFileType(type);
    // Built directly and not through openContainer, because the container has to answer calls
    // after its failure.
    AvFormatContainer container(spec);
    QVERIFY(!container.initialize());
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    // A failed container must still be usable as an empty one: no frames, a null video stream and
    // a refused seek.
    QCOMPARE(container.frameCount(), 0);
    QVERIFY(!container.videoStream(0));
    QVERIFY(!container.seek(3));
}

void TestAvFormatContainer::layoutsOutsideTheTableAreRefused_data()
{
    QTest::addColumn<QString>("file");
    // The number the warning must name, so that the refusal is known to come from the pixel format
    // and not from some other failure to open.
    QTest::addColumn<int>("format");
    QTest::newRow("motion jpeg 4:4:4") << "mjpeg444.avi" << 14;
    QTest::newRow("grey") << "grey.avi" << 8;
    QTest::newRow("rgb, not bgra") << "bgr.avi" << 3;
}

void TestAvFormatContainer::layoutsOutsideTheTableAreRefused()
{
    QFETCH(QString, file);
    QFETCH(int, format);
    // The log has to exist before the container is opened, as the warning comes during
    // initialisation.
    TestSupport::MessageLog log;
    QVERIFY(!openContainer(path(file), Util::FileType::avi()));
    QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("AvFormatContainer: not handling pix_fmt %1").arg(format)),
             qPrintable(log.warningText()));
}

void TestAvFormatContainer::unconsumedPacketsAreKept()
{
    // A badly interleaved file may bring more than 60 video packets before
    // the reader gets to them: none is dropped unread.
    AvFormatVideoStream stream(nullptr, nullptr);
    TestSupport::MessageLog log;
    for (int i = 0; i < 70; ++i) {
        // The packet is handed over with push() and not freed here. Its first byte carries its
        // number, which is how the checks below recognise it.
        AVPacket *packet = av_packet_alloc();
        QVERIFY(av_new_packet(packet, 4) == 0);
        packet->data[0] = uchar(i);
        stream.push(packet);
    }
    // After 70 pushes the very first packet is still there, although the buffer is past its 60,
    // because nobody has consumed it.
    QCOMPARE(stream.getPacketByIndex(0).constData()[0], uchar(0));
    // Consuming all 4 bytes moves the stream to the next packet, so the numbers must come out from
    // 0 to 69 without a gap.
    for (int i = 0; i < 70; ++i) {
        QCOMPARE(stream.getData().constData()[0], uchar(i));
        stream.consume(4);
    }
    // Consumed packets go once the buffer is past its 60.
    AVPacket *packet = av_packet_alloc();
    QVERIFY(av_new_packet(packet, 4) == 0);
    stream.push(packet);
    QVERIFY(stream.getPacketByIndex(0).isNull());
    // Indexes count from the start of the stream and do not shift when old packets go: 69 still
    // names the seventieth packet after packet 0 has been dropped.
    QVERIFY(!stream.getPacketByIndex(69).isNull());
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestAvFormatContainer::seeksOutsideTheFileFail_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("typeName");
    // Zero and above are added to the frame count, a negative value is the frame itself. For a
    // clip of 50 frames, 0 asks for frame 50, 1000 for frame 1050 and -1 for frame -1.
    QTest::addColumn<int>("past");
    QTest::newRow("avi, just past the end") << "clip.avi" << "avi" << 0;
    QTest::newRow("avi, far past the end") << "clip.avi" << "avi" << 1000;
    QTest::newRow("avi, before the start") << "clip.avi" << "avi" << -1;
    QTest::newRow("windows media, past the end") << "clip.wmv" << "wmv" << 0;
    QTest::newRow("flash video, past the end") << "clip.flv" << "flv" << 0;
}

void TestAvFormatContainer::seeksOutsideTheFileFail()
{
    // A frame the file does not hold is refused, and the container stays
    // where it was: its position, and the frames it goes on with.
    QFETCH(QString, file);
    QFETCH(QString, typeName);
    QFETCH(int, past);
    const QStringList oracle = TestSupport::MediaFixtures::frameMd5s({"-i", path(file), "-an", "-fps_mode", "passthrough"},
                                                                     "yuv420p");
    std::unique_ptr<AvFormatContainer> container = openContainer(path(file), typeNamed(typeName));
    QVERIFY(container);
    const int count = container->frameCount();
    QCOMPARE(count, oracle.size());
    // The container is first moved into the middle of the file and one picture is read, so that a
    // refused seek which fell back to the start would be noticed.
    const std::optional<int> start = container->gopStartToDecode(count / 2);
    QVERIFY(start);
    QVERIFY(container->seek(*start));
    AvCodecDecoder decoder(container->encoding(), container->videoStream(0)->codecParameters(),
                           container->colorTable());
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    QCOMPARE(nextPicture(*container, decoder), oracle[*start]);

    const int frame = past < 0 ? past : count + past;
    TestSupport::MessageLog log;
    QVERIFY(!container->seek(frame));
    QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("failed to seek to %1").arg(frame)), qPrintable(log.warningText()));
    // The position is still the target of the last good seek, even though a picture has been read
    // since.
    QCOMPARE(container->pos(), *start);
    // The decoder is deliberately not reset: a packet lost or repeated by the refused seek would
    // give a different picture here.
    QCOMPARE(nextPicture(*container, decoder), oracle[*start + 1]);
}

void TestAvFormatContainer::emptyChunksRepeatThePictureBefore_data()
{
    // A condition on the frame number n that is true for the frames to leave out. In the first row
    // these are 5, 6 and 7, so the file should show frame 4 from 4 to 7; the second row joins two
    // single frames with a plus sign, which works as an or.
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<QList<int>>("seeks");
    const QStringList mpeg4{"-c:v", "mpeg4", "-g", "5"};
    // Frames into the gap, just after it, the last one and back to the start.
    QTest::newRow("three frames") << "between(n\\,5\\,7)" << QString() << mpeg4 << QList<int>{6, 8, 24, 5, 0, 7};
    QTest::newRow("one frame, twice") << "eq(n\\,3)+eq(n\\,17)" << QString() << mpeg4 << QList<int>{3, 17, 18, 24, 2};
    // The reader keeps DV's encoded frames beside the pictures.
    QTest::newRow("dv, encoded frames kept") << "between(n\\,10\\,11)" << ",scale=720:576"
                                             << QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p"}
                                             << QList<int>{11, 12, 24, 10};
}

void TestAvFormatContainer::emptyChunksRepeatThePictureBefore()
{
    // Without a constant output rate the AVI muxer writes an empty chunk for
    // every frame the filter drops: the file shows the picture before it.
    QFETCH(QString, dropped);
    QFETCH(QString, scale);
    QFETCH(QStringList, codec);
    QFETCH(QList<int>, seeks);
    // The row's name goes into the file name, with its spaces turned into hyphens, so the rows do
    // not overwrite each other's files.
    const QString file = path(QStringLiteral("gap-%1.avi").arg(QTest::currentDataTag()).replace(' ', '-'));
    // The select filter keeps the frames for which its expression is not zero, hence the not()
    // around the condition for dropping.
    const QString filters = QStringLiteral("select='not(%1)'").arg(dropped) + scale;
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                                         "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-vf",
                                                         filters, "-fps_mode", "passthrough"}
                                                 + codec + QStringList{file},
                                             nullptr, &err) == 0,
             err.constData());
    // The fps filter repeats a picture until the next one is due; a frame's
    // encoded bytes are those of the last picture due at or before it.
    // Luma only: decoders hand DV's 4:2:0 out as packed 4:2:2.
    const QStringList oracle =
        TestSupport::MediaFixtures::frameMd5s({"-i", file, "-vf", "fps=25,extractplanes=y"}, "gray");
    // One second at 25 frames per second: the dropped frames must count as well.
    QCOMPARE(oracle.size(), 25);
    QByteArray out;
    // Copying the stream into framemd5 hashes the encoded packets, not the decoded pictures.
    QCOMPARE(TestSupport::runProgram("ffmpeg", {"-v", "error", "-i", file, "-map", "0:v", "-c", "copy", "-f",
                                                "framemd5", "-"},
                                     &out),
             0);
    QVector<QString> encoded(oracle.size());
    for (const QByteArray &line : out.split('\n')) {
        // A framemd5 line gives stream, decoding time, presentation time, duration, size and hash.
        // Field 1 serves as the frame number, field 4 reveals the empty packets and field 5 is the
        // hash; lines starting with # are the header.
        const QList<QByteArray> fields = line.split(',');
        // ffmpeg copies the empty chunks as empty packets.
        if (line.startsWith('#') || fields.size() < 6 || fields[4].trimmed() == "0")
            continue;
        // Each packet claims all frames from its own to the end, and later packets overwrite their
        // part. With packets at 4 and 8, the first fills 4 to 24 and the second takes 8 to 24,
        // which leaves 5, 6 and 7 with the bytes of 4.
        for (int frame = fields[1].trimmed().toInt(); frame < encoded.size(); ++frame)
            encoded[frame] = QString::fromLatin1(fields[5].trimmed());
    }
    // An empty entry would mean that no packet was due at the first frame, and the comparison
    // would have nothing to hold against it.
    QVERIFY(!encoded.contains(QString()));

    // The formats and decoders are registered before the reader is created, as this test goes
    // through the general Reader and not through the container class.
    registerFfmpegFormats();
    registerCodecDecoders();
    OpenSpec spec;
    spec.setPrimary(file);
    spec.setFileType(Util::FileType::avi());
    const std::unique_ptr<Reader> reader = Reader::create(spec);
    QVERIFY(reader);
    QVERIFY(reader->initialize());
    FrameStream *frames = reader->frameStream();
    QVERIFY(frames);
    QCOMPARE(frames->frameCount(), oracle.size());
    // Only the DV row is expected to keep encoded frames. For the MPEG-4 rows the check below ends
    // after the luma.
    const bool keepsEncoded = frames->hasRawVideoBuffer();
    QCOMPARE(keepsEncoded, codec.contains("dvvideo"));
    TestSupport::MessageLog log;
    // Tells whether a frame is the expected one for an index; a null frame counts as wrong.
    // Encoded bytes are compared on top of the picture because a repeated frame must bring both
    // from the same packet.
    const auto check = [&](int index, const Frame &read) {
        if (read.isNull())
            return false;
        if (lumaMd5Of(read.picture()) != oracle[index])
            return false;
        if (!keepsEncoded)
            return true;
        const Mem::Section bytes = read.data().section();
        // fromRawData wraps the bytes without copying them, so the frame has to stay alive until
        // the hash is done.
        return QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.constData()),
                                                                int(bytes.size())),
                                        QCryptographicHash::Md5)
                   .toHex()
               == encoded[index].toLatin1();
    };
    QVERIFY(frames->seek(0));
    for (int i = 0; i < oracle.size(); ++i)
        QVERIFY2(check(i, frames->getFrame()), qPrintable(QString::number(i)));
    for (int frame : seeks) {
        QVERIFY(frames->seek(frame));
        // Up to four frames are read after each seek, to see that the repeats end where they
        // should: from 6 these are 6 and 7, both showing frame 4, then 8 and 9. A seek to 24 reads
        // only that one.
        for (int i = frame; i < qMin(frame + 4, oracle.size()); ++i)
            QVERIFY2(check(i, frames->getFrame()),
                     qPrintable(QStringLiteral("%1 after a seek to %2").arg(i).arg(frame)));
    }
    QVERIFY2(!log.contains(QtWarningMsg, "AvFormatContainer"), qPrintable(log.warningText()));
}

void TestAvFormatContainer::timeStampJumpsHoldOnlyWhatTheFileHolds()
{
    // A time stamp from the file that leaps past the stream's end, goes back,
    // is missing or lies at the end of its range holds no frames: nothing is
    // counted or repeated by its size.
    AVFormatContext *context = avformat_alloc_context();
    QVERIFY(context);
    AVStream *avStream = avformat_new_stream(context, nullptr);
    QVERIFY(avStream);
    // With this time base and rate one unit of time is one frame, so the stamps below can be read
    // as frame numbers. The duration of 50 puts the stream's frames at 0 to 49.
    avStream->time_base = AVRational{1, 25};
    avStream->r_frame_rate = AVRational{25, 1};
    avStream->start_time = 0;
    avStream->duration = 50;
    AvFormatVideoStream stream(nullptr, avStream);
    TestSupport::MessageLog log;
    // 3000000000 does not fit a 32-bit int, whose largest value is 2147483647, and adding one to
    // INT64_MAX would overflow. The last value comes twice so that it is also compared with
    // itself.
    const QList<qint64> stamps{0, 3, 3000000000LL, 2, AV_NOPTS_VALUE, 9, 10, 12, INT64_MAX, INT64_MAX};
    for (int i = 0; i < stamps.size(); ++i) {
        AVPacket *packet = av_packet_alloc();
        QVERIFY(av_new_packet(packet, 4) == 0);
        packet->data[0] = uchar(i);
        packet->pts = stamps[i];
        packet->dts = stamps[i];
        stream.push(packet);
    }
    QList<int> held;
    for (int i = 0; i < stamps.size(); ++i) {
        QVERIFY(!Stream::isEmpty(stream.getData()));
        // Held frames are those the packet before must go on showing until this one is due. Taking
        // them clears the number, so a second call gives 0 and no frame is repeated twice.
        held << stream.takeHeldFrames();
        QCOMPARE(stream.takeHeldFrames(), 0);
        stream.consume(4);
    }
    // Two stamps leave a believable gap: 3 after 0 holds frames 1 and 2, and 12 after 10 holds
    // one. The leap, the step back, the missing stamp and the 9 after it, and both values at the
    // end of the range hold none.
    QCOMPARE(held, (QList<int>{0, 2, 0, 0, 0, 0, 0, 1, 0, 0}));
    // Each frame's encoded bytes are those of the packet it shows.
    QList<int> shown;
    // Packet 0 covers frames 0 to 2 and packet 1 frame 3. Packets 2 to 6 then take one frame each,
    // 4 to 8, whatever their stamps say; packet 6 also covers the held frame 9, and packet 7 comes
    // at 10. A frame without a packet would show as -1.
    for (int frame = 0; frame <= 10; ++frame) {
        const Mem::Section packet = stream.getPacketByIndex(frame);
        shown << (packet.isNull() ? -1 : packet.constData()[0]);
    }
    QCOMPARE(shown, (QList<int>{0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 7}));
    QVERIFY2(log.contains(QtWarningMsg, "AvFormatVideoStream: time stamps jump from frame 3 to 3000000000"),
             qPrintable(log.warningText()));
    avformat_free_context(context);
}

void TestAvFormatContainer::tinyTagsAreReadFewTimes()
{
    // Flash video of a few frames among one-sample audio tags: libavformat
    // reads the whole file to find its streams (holding every packet), its
    // seeks read on to the end for want of a later key frame, and the second
    // reader (frame count, key frames) ran a stream pass of its own: the
    // file was read nearly nine times to open it and seek once.
    const QString file = path("tinyaudio.flv");
    // The picture lasts 0.2 seconds, 5 frames, against 2 seconds of sound at 8000 samples a
    // second, which makes 16000 audio tags of one sample.
    const QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=64x48:rate=25:duration=0.2", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=8000:samples_per_frame=1:duration=2", "-map", "0", "-map",
                           "1", "-threads", "1", "-c:v", "flv1", "-g", "12", "-c:a", "pcm_s16le", "-ac", "1", file};
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    CountingOpener opener;
    opener.bytes = in.readAll();
    // Makes sure that the tags really are tiny. The samples alone are 32000 bytes, but with 16
    // bytes of headers and trailing size around each of them the sound takes about 288000.
    QVERIFY(opener.bytes.size() > 200000);
    AvFormatProtocolHandler::setUrlOpener(&opener);
    // The opener is set for the whole program, and a failed check returns early from the test, so
    // a destructor puts it back on each way out. The container is declared later and so is
    // destroyed first, while the opener is still in place.
    struct Restore
    {
        ~Restore() { AvFormatProtocolHandler::setUrlOpener(nullptr); }
    } restore;
    const QStringList oracle = TestSupport::MediaFixtures::frameMd5s({"-i", file, "-an"}, "yuv420p");
    TestSupport::MessageLog log;
    std::unique_ptr<AvFormatContainer> container = openContainer(file, Util::FileType::flv());
    QVERIFY(container);
    QCOMPARE(container->frameCount(), oracle.size());
    const std::optional<int> start = container->gopStartToDecode(3);
    // A key frame is asked for every 12 frames and the clip has 5, so the only place to start from
    // is frame 0.
    QCOMPARE(start, std::optional<int>(0));
    QVERIFY(container->seek(*start));
    AvCodecDecoder decoder(container->encoding(), container->videoStream(0)->codecParameters(),
                           container->colorTable());
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    QCOMPARE(nextPicture(*container, decoder), oracle[*start]);
    // Counts the bytes read for opening, one seek and the first picture, over all devices the
    // opener gave out. The division is done in floating point because whole numbers would cut 7.9
    // down to 7 and let it pass.
    const double passes = double(opener.read) / double(opener.bytes.size());
    QVERIFY2(passes < 7.8, qPrintable(QStringLiteral("the file was read %1 times").arg(passes)));
}

// Runs the tests with a core application, without a display. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestAvFormatContainer)
#include "tst_avformatcontainer.moc"
