#include "../readerluma.h"
#include "codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/audiostream.h"
#include "media/reader/codec/demuxrecords.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/codec/mpeg2decoder.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/mpeg2videostream.h"
#include "media/reader/containerchoice.h"
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "media/reader/videostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Media;

namespace {

constexpr int FrameBytes = 64 * 48 * 2; // yuv422p

std::unique_ptr<Mpeg2Container> openContainer(const QString &path)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(path.endsWith(".ts")    ? Util::FileType::mpegTs()
                     : path.endsWith(".m2v") ? Util::FileType::mpegRaw()
                                             : Util::FileType::mpegPs());
    auto container = std::make_unique<Mpeg2Container>(spec);
    if (!container->initialize())
        return nullptr;
    return container;
}

QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

//! Up to `limit` packets of the stream from where it stands, consumed as the reader does.
QList<QByteArray> readPackets(VideoStream &stream, int limit = 100000)
{
    QList<QByteArray> packets;
    while (packets.size() < limit) {
        const Mem::Section data = stream.getData();
        if (Stream::isEmpty(data))
            break;
        packets << QByteArray(reinterpret_cast<const char *>(data.constData()), int(data.size()));
        stream.consume(int(data.size()));
    }
    return packets;
}

QList<QString> decodedMd5s(const Encoding &encoding, const QList<QByteArray> &packets)
{
    Mpeg2Decoder decoder(encoding);
    QList<QString> sums;
    for (const QByteArray &picture : CodecFixtures::decodeAll(decoder, packets))
        sums << md5(picture);
    return sums;
}

//! What ffprobe finds in a file, in one run: the picture types of the
//! decoded video frames in display order, and the packets of each stream type.
struct Probe
{
    QString types;
    QMap<QString, int> packets;
};

Probe probeFile(const QString &path)
{
    QByteArray out;
    TestSupport::runProgram("ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                        "stream=codec_type,nb_read_packets:frame=media_type,pict_type", "-of",
                                        "csv=p=0", path},
                            &out);
    Probe probe;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2 || fields[1].isEmpty())
            continue;
        bool number = false;
        const int count = fields[1].toInt(&number);
        if (number)
            probe.packets.insert(QString::fromLatin1(fields[0]), count);
        else if (fields[0] == "video")
            probe.types += QChar(fields[1].at(0));
    }
    return probe;
}

} // namespace

//! The container of MPEG-2 program and transport streams over files made by
//! ffmpeg: frame counts, key frames and audio lengths against ffprobe, and
//! pictures decoded in order and after seeks against ffmpeg's.
class TestMpeg2Container : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsLikeFfmpeg_data();
    void readsLikeFfmpeg();
    void refusedAndPartialFiles();
    void aRawStreamPlaysThroughTheReader();
    void damagedStreams_data();
    void damagedStreams();
    void rewindIndexesOnlyTheFirstSecond();
    void readingGoesOnWhereAScanLeftOff();
    void aSeekReadsAroundItsFrameOnly_data();
    void aSeekReadsAroundItsFrameOnly();
    void aLeadingPictureCostsNoMoreThanThePictureBefore_data();
    void aLeadingPictureCostsNoMoreThanThePictureBefore();
    void aSeekIntoALongGopShowsItsPicture_data();
    void aSeekIntoALongGopShowsItsPicture();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    //! ffmpeg's pictures of a fixture (made once).
    QList<QByteArray> referenceOf(const QString &name)
    {
        if (!m_references.contains(name))
            m_references.insert(name, CodecFixtures::reference(path(name), {"-pix_fmt", "yuv422p"}, FrameBytes));
        return m_references.value(name);
    }

    QTemporaryDir m_dir;
    QMap<QString, QList<QByteArray>> m_references;
};

void TestMpeg2Container::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // 3 s of 64x48 4:2:2 video (the decoder's own packing, so pictures
    // compare byte for byte) with GOPs of 12 and B pictures.
    const QStringList video{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-g", "12", "-bf", "2",
                            "-sc_threshold", "1000000000", "-flags", "+cgop"};
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=64x48:rate=25:duration=3", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=3"};
    // Each output's encoders on one thread, as the run's first output.
    const QStringList one = TestSupport::MediaFixtures::oneThread();
    args << one << "-map" << "0" << "-map" << "1" << video << "-c:a" << "mp2" << "-f" << "mpegts" << path("mp2.ts");
    // Program streams leave many pictures without a time stamp of their own.
    args << one << "-map" << "0" << "-map" << "1" << video << "-c:a" << "ac3" << "-f" << "vob" << path("ac3.mpg");
    // Open GOPs: the B pictures after each I picture are shown before it.
    args << one << "-map" << "0" << "-map" << "1" << video.mid(0, video.size() - 2) << "-c:a" << "mp2" << "-f"
         << "mpegts" << path("open.ts");
    args << one << "-map" << "0" << "-map" << "1" << video << "-c:a" << "aac" << "-f" << "mpegts" << path("aac.ts");
    args << one << "-map" << "1" << "-c:a" << "mp2" << "-f" << "mpegts" << path("sound.ts");
    args << one << "-map" << "0" << "-map" << "1" << "-map" << "0" << "-map" << "1" << video << "-c:a" << "mp2"
         << "-program" << "title=one:st=0:st=1" << "-program" << "title=two:st=2:st=3" << "-f" << "mpegts"
         << path("two.ts");
    args << one << "-map" << "0" << "-r" << "30000/1001" << video << "-f" << "mpegts" << path("ntsc.ts");
    // Raw elementary streams: no time stamps at all.
    args << one << "-map" << "0" << video << "-f" << "mpeg2video" << path("raw.m2v");
    args << one << "-map" << "0" << video.mid(0, video.size() - 2) << "-f" << "mpeg2video" << path("rawopen.m2v");
    // A minute with open GOPs, for the cost of seeks far apart.
    args << "-f" << "lavfi" << "-i" << "testsrc=size=64x48:rate=25:duration=60" << "-f" << "lavfi" << "-i"
         << "sine=frequency=440:sample_rate=48000:duration=60" << one << "-map" << "2" << "-map" << "3"
         << video.mid(0, video.size() - 2) << "-c:a" << "mp2" << "-f" << "mpegts" << path("minute.ts");
    // Its rate far from even: a half of small pictures, a half of noise.
    args << "-f" << "lavfi" << "-i" << "testsrc=size=64x48:rate=25:duration=30" << "-f" << "lavfi" << "-i"
         << "testsrc=size=64x48:rate=25:duration=30,noise=alls=100:allf=t" << one << "-filter_complex"
         << "[4:v][5:v]concat=n=2:v=1:a=0[uneven]" << "-map" << "[uneven]" << "-map" << "3"
         << video.mid(0, video.size() - 2) << "-q:v" << "3" << "-c:a" << "mp2" << "-f" << "mpegts"
         << path("uneven.ts");
    // GOPs of 450 frames, longer than any walk back of 300 frames reaches.
    const QStringList longGop{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-g", "450", "-bf", "2",
                              "-sc_threshold", "1000000000"};
    args << "-f" << "lavfi" << "-i" << "testsrc=size=64x48:rate=25:duration=20" << one << "-map" << "6" << longGop
         << "-f" << "mpegts" << path("long-gop.ts") << one << "-map" << "6" << longGop << "-f" << "vob"
         << path("long-gop.mpg");
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
}

void TestMpeg2Container::readsLikeFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<AudioEncoding>("audio");
    QTest::addColumn<int>("samplesPerPacket");
    QTest::newRow("transport stream, MPEG audio") << "mp2.ts" << AudioEncoding::mp2() << 1152;
    QTest::newRow("program stream, AC-3") << "ac3.mpg" << AudioEncoding::ac3() << 1536;
    QTest::newRow("open GOPs") << "open.ts" << AudioEncoding::mp2() << 1152;
    QTest::newRow("raw elementary stream") << "raw.m2v" << AudioEncoding() << 0;
    QTest::newRow("raw elementary stream, open GOPs") << "rawopen.m2v" << AudioEncoding() << 0;
}

void TestMpeg2Container::readsLikeFfmpeg()
{
    QFETCH(QString, file);
    QFETCH(AudioEncoding, audio);
    QFETCH(int, samplesPerPacket);
    const QString clip = path(file);
    const Probe probe = probeFile(clip);
    const QString types = probe.types;
    QCOMPARE(types.size(), 75);
    const QList<QByteArray> reference = referenceOf(file);
    QCOMPARE(reference.size(), 75);

    std::unique_ptr<Mpeg2Container> container = openContainer(clip);
    QVERIFY(container);
    QCOMPARE(container->videoStreamCount(), 1);
    QCOMPARE(container->frameCount(), probe.packets.value("video"));
    QCOMPARE(container->frameRate(), FrameRate(25, 1, false));
    QCOMPARE(container->encoding().id(), Encodings::misc_mpeg2().id());
    QCOMPARE(container->encoding().frameSize(), FrameSize(64, 48));
    QCOMPARE(container->audioStreamCount(), audio.isNull() ? 0 : 1);
    QCOMPARE(container->audioEncoding(), audio);
    if (!audio.isNull()) {
        AudioStream *sound = container->audioStream(0);
        QCOMPARE(sound->sampleRate(), 48000);
        QCOMPARE(sound->channelCount(), 1);
        QCOMPARE(sound->duration(),
                 std::optional<qint64>(qint64(probe.packets.value("audio")) * samplesPerPacket));
    }

    // Every frame's decoding starts at the I picture shown at or before it.
    // A GOP starts at its first frame in display order: its I picture, or in
    // an open GOP the B pictures shown just before it.
    QList<int> gopFirsts;
    for (int i = 0; i < types.size(); ++i) {
        if (types[i] != 'I')
            continue;
        int first = i;
        while (i > 0 && first > 0 && types[first - 1] == 'B')
            --first;
        gopFirsts << first;
    }
    for (int frame = 0; frame < types.size(); ++frame) {
        int after = types.size();
        for (int first : gopFirsts) {
            if (first >= frame) {
                after = first;
                break;
            }
        }
        QCOMPARE(container->gopStartToDecode(frame), std::optional<int>(types.lastIndexOf('I', frame)));
        QCOMPARE(container->gopStartAtOrAfter(frame), after);
    }

    // In order, from the start, every picture is ffmpeg's.
    QVERIFY(container->seek(0));
    VideoStream *stream = container->videoStream(0);
    const QList<QString> inOrder = decodedMd5s(container->encoding(), readPackets(*stream));
    QCOMPARE(inOrder.size(), reference.size());
    for (int i = 0; i < inOrder.size(); ++i)
        QVERIFY2(inOrder[i] == md5(reference[i]), qPrintable(QString("frame %1").arg(i)));

    // After a seek the stream starts at the GOP's I picture, and decoding
    // forward reaches the frame asked for.
    for (int frame : {40, 5, 74, 12, 0, 61}) {
        const std::optional<int> start = container->gopStartToDecode(frame);
        QVERIFY(start);
        QVERIFY(container->seek(*start));
        const QList<QByteArray> packets = readPackets(*stream, frame - *start + 16);
        QVERIFY(!packets.isEmpty());
        QCOMPARE(Mpeg2Decoder(container->encoding()).pictureType(CodecFixtures::Bytes(packets[0]).section()), 1);
        const QList<QString> sums = decodedMd5s(container->encoding(), packets);
        QVERIFY(sums.size() > frame - *start);
        QVERIFY2(sums[frame - *start] == md5(reference[frame]), qPrintable(QString("frame %1").arg(frame)));
    }
}

void TestMpeg2Container::refusedAndPartialFiles()
{
    {
        TestSupport::MessageLog log;
        QVERIFY(!openContainer(path("two.ts")));
        QVERIFY2(log.contains(QtWarningMsg, {"MainConceptMpeg2Container:", "2", "programs (expected 1)"}),
                 qPrintable(log.warningText()));
    }
    {
        // The AAC track is left out; the video opens.
        TestSupport::MessageLog log;
        std::unique_ptr<Mpeg2Container> container = openContainer(path("aac.ts"));
        QVERIFY(container);
        QCOMPARE(container->videoStreamCount(), 1);
        QCOMPARE(container->audioStreamCount(), 0);
        QVERIFY(log.contains(QtWarningMsg, {"ignoring audio stream", "AAC_ADTS"}));
        QVERIFY(container->audioEncoding().isNull());
    }
    {
        // Audio only: the video queries answer as for an empty video track.
        TestSupport::MessageLog log;
        std::unique_ptr<Mpeg2Container> container = openContainer(path("sound.ts"));
        QVERIFY(container);
        QCOMPARE(container->videoStreamCount(), 0);
        QCOMPARE(container->audioStreamCount(), 1);
        QCOMPARE(container->frameCount(), 0);
        QVERIFY(container->frameRate().isNull());
        QVERIFY(container->encoding().isNull());
        QVERIFY(!container->seek(0));
        QCOMPARE(container->gopStartToDecode(0), std::nullopt);
        QCOMPARE(container->gopStartAtOrAfter(3), 3);
        QVERIFY(!Stream::isEmpty(container->audioStream(0)->getData()));
    }
    {
        TestSupport::MessageLog log;
        QFile junk(path("junk.ts"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(50000, '\x47'));
        junk.close();
        QVERIFY(!openContainer(junk.fileName()));
        QVERIFY(!openContainer(path("missing.ts")));
        QVERIFY(!log.warnings().isEmpty());
    }
}

void TestMpeg2Container::aRawStreamPlaysThroughTheReader()
{
    // The client's own way in: the file type from the file, the container
    // from the type, then frames from the reader, in order and after seeks.
    registerMpeg2Container();
    registerCodecDecoders();
    const QString clip = path("rawopen.m2v");
    OpenSpec spec;
    spec.setPrimary(clip);
    spec.setFileType(Util::FileType::fromFile(clip));
    QCOMPARE(spec.fileType(), Util::FileType::mpegRaw());
    QVERIFY(ContainerChoice::hasMaker(Util::FileType::mpegRaw()));
    TestSupport::MessageLog log;
    std::unique_ptr<Reader> reader = Reader::create(spec);
    QVERIFY2(reader->initialize(), qPrintable(log.warningText()));
    FrameStream *frames = reader->frameStream();
    QVERIFY(frames);
    QCOMPARE(frames->frameCount(), 75);
    const QList<QByteArray> reference = referenceOf("rawopen.m2v");
    // Luma lines only: the reader's picture may have a wider stride.
    const auto sameLuma = [&reference](const Picture &picture, int frame) {
        const Plane &luma = picture.plane(0);
        if (luma.isNull() || luma.lineCount() < 48 || luma.stride() < 64)
            return false;
        for (int line = 0; line < 48; ++line) {
            const char *bytes = reinterpret_cast<const char *>(luma.data().constData()) + line * luma.stride();
            if (QByteArray(bytes, 64) != reference[frame].mid(line * 64, 64))
                return false;
        }
        return true;
    };
    for (int frame = 0; frame < 3; ++frame)
        QVERIFY2(sameLuma(frames->getFrame().picture(), frame), qPrintable(QString("frame %1").arg(frame)));
    for (int frame : {40, 13, 74, 24, 0, 61, 36}) {
        QVERIFY2(frames->seek(frame), qPrintable(QString("frame %1").arg(frame)));
        QVERIFY2(sameLuma(frames->getFrame().picture(), frame), qPrintable(QString("frame %1").arg(frame)));
    }
}

void TestMpeg2Container::damagedStreams_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("damage");
    QTest::newRow("transport stream cut in a packet") << "mp2.ts" << 0;
    QTest::newRow("program stream cut in a packet") << "ac3.mpg" << 0;
    QTest::newRow("transport stream with junk inside") << "mp2.ts" << 1;
    QTest::newRow("program stream with junk inside") << "ac3.mpg" << 1;
    QTest::newRow("raw stream cut in a picture") << "raw.m2v" << 0;
    QTest::newRow("raw stream with junk inside") << "raw.m2v" << 1;
}

void TestMpeg2Container::damagedStreams()
{
    QFETCH(QString, file);
    QFETCH(int, damage);
    QFile source(path(file));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    if (damage == 0) {
        bytes.truncate(bytes.size() * 3 / 5 + 77);
    } else {
        for (int i = bytes.size() / 3; i < bytes.size() / 3 + 3000; ++i)
            bytes[i] = char((i * 131) & 0xff);
    }
    const QString damaged = path(QStringLiteral("damaged-%1-%2").arg(damage).arg(file));
    QFile out(damaged);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    TestSupport::MessageLog log;
    std::unique_ptr<Mpeg2Container> container = openContainer(damaged);
    QVERIFY(container);
    const int frames = container->frameCount();
    QVERIFY(frames > 0 && frames <= 75);
    // Every frame has an answer, and none sends the reader back to the start.
    for (int frame = 0; frame < frames; frame += 7) {
        QVERIFY(container->gopStartAtOrAfter(frame) >= frame);
        const std::optional<int> start = container->gopStartToDecode(frame);
        QVERIFY(!start || *start <= frame);
    }
    QVERIFY(container->seek(0));
    const QList<QByteArray> packets = readPackets(*container->videoStream(0));
    QVERIFY(!packets.isEmpty() && packets.size() <= 75);
    const QList<QString> sums = decodedMd5s(container->encoding(), packets);
    QVERIFY(!sums.isEmpty());
    // The pictures before the damage are ffmpeg's.
    const QList<QByteArray> reference = referenceOf(file);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(sums[i], md5(reference[i]));
    QVERIFY2(!log.warnings().isEmpty(), "damage goes unreported");
}

void TestMpeg2Container::rewindIndexesOnlyTheFirstSecond()
{
    // At 30000/1001 a rewind indexes about a second of GOPs, not frame 30000
    // (here the file's last frame).
    std::unique_ptr<Mpeg2Container> container = openContainer(path("ntsc.ts"));
    QVERIFY(container);
    QCOMPARE(container->frameRate(), FrameRate(30000, 1001, true));
    const int frames = container->frameCount();
    QVERIFY(frames > 80);
    auto *video = dynamic_cast<Mpeg2VideoStream *>(container->videoStream(0));
    QVERIFY(video);
    video->rewind();
    QVERIFY(video->gopOf(0));
    QVERIFY(video->gopOf(30));
    QVERIFY(!video->gopOf(frames - 1));
    // The stream stands at frame 0 again.
    const QList<QByteArray> packets = readPackets(*video, 1);
    QCOMPARE(packets.size(), 1);
    QCOMPARE(Mpeg2Decoder(container->encoding()).pictureType(CodecFixtures::Bytes(packets[0]).section()), 1);
}

void TestMpeg2Container::readingGoesOnWhereAScanLeftOff()
{
    // The whole video stream in order, then the same with GOP-index scans
    // (of GOPs not indexed yet, far ahead and back) between the reads: the
    // scans must not show in what the reader gets, on video or audio.
    const QString clip = path("mp2.ts");
    std::unique_ptr<Mpeg2Container> plain = openContainer(clip);
    QVERIFY(plain);
    QVERIFY(plain->seek(0));
    const QList<QByteArray> expected = readPackets(*plain->videoStream(0));
    QVERIFY(expected.size() > 40);
    const int after50 = plain->gopStartAtOrAfter(50);

    std::unique_ptr<Mpeg2Container> container = openContainer(clip);
    QVERIFY(container);
    QVERIFY(container->seek(0));
    VideoStream *video = container->videoStream(0);
    QList<QByteArray> read = readPackets(*video, 10);
    QVERIFY(container->gopStartToDecode(70));
    QCOMPARE(container->gopStartAtOrAfter(50), after50);
    read += readPackets(*video, 10);
    QVERIFY(container->gopStartToDecode(container->frameCount() - 1));
    QVERIFY(container->audioStreamCount() > 0);
    QVERIFY(!Stream::isEmpty(container->audioStream(0)->getData()));
    read += readPackets(*video);
    QCOMPARE(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i)
        QVERIFY2(read[i] == expected[i], qPrintable(QString("packet %1").arg(i)));
}

void TestMpeg2Container::aSeekReadsAroundItsFrameOnly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<bool>("bounded");
    QTest::newRow("even rate") << "minute.ts"
                               << QList<int>{905, 130, 1377, 402, 13, 1061, 725, 1499, 1188, 1189, 611, 36, 1250,
                                             1251, 300}
                               << true;
    // Estimates miss here and are tried again further back; the pictures
    // must still be the frames'.
    QTest::newRow("uneven rate") << "uneven.ts"
                                 << QList<int>{1300, 20, 760, 749, 745, 1100, 400, 1499, 747, 0, 1000, 700}
                                 << false;
}

void TestMpeg2Container::aSeekReadsAroundItsFrameOnly()
{
    // A seek to a frame whose GOP was never read finds the GOP from a byte
    // position estimated from what is known of the file, and the seek to
    // its random-access point that follows takes what that read kept: one
    // libavformat seek and a move of the file, as libavformat's own seek,
    // not a search over the whole file; and still the frame's own picture
    // (leading pictures of open GOPs among them). A seek back into the
    // GOP just read reads nothing again.
    QFETCH(QString, file);
    QFETCH(QList<int>, frames);
    QFETCH(bool, bounded);
    const QList<QByteArray> reference = referenceOf(file);
    QCOMPARE(reference.size(), 1500);
    std::unique_ptr<Mpeg2Container> container = openContainer(path(file));
    QVERIFY(container);
    QCOMPARE(container->frameCount(), reference.size());
    VideoStream *stream = container->videoStream(0);
    for (int frame : frames) {
        const DemuxTraffic before = container->demuxTraffic();
        const std::optional<int> start = container->gopStartToDecode(frame);
        QVERIFY(start && *start <= frame);
        QVERIFY(container->seek(*start));
        const QList<QString> sums =
            decodedMd5s(container->encoding(), readPackets(*stream, frame - *start + 16));
        const DemuxTraffic after = container->demuxTraffic();
        QVERIFY(sums.size() > frame - *start);
        QVERIFY2(sums[frame - *start] == md5(reference[frame]), qPrintable(QString("frame %1").arg(frame)));
        const QString cost = QStringLiteral("frame %1: %2 seeks, %3 file moves, %4 packets")
                                 .arg(frame)
                                 .arg(after.seeks - before.seeks)
                                 .arg(after.fileMoves - before.fileMoves)
                                 .arg(after.packetReads - before.packetReads);
        if (!bounded) {
            qDebug() << cost;
            continue;
        }
        QVERIFY2(after.seeks - before.seeks <= 1, qPrintable(cost));
        QVERIFY2(after.fileMoves - before.fileMoves <= 1, qPrintable(cost));
        if (frame == 1189 || frame == 1251)
            QVERIFY2(after.replays - before.replays == 1 && after.fileMoves == before.fileMoves, qPrintable(cost));
        qDebug() << cost;
    }
}

void TestMpeg2Container::aLeadingPictureCostsNoMoreThanThePictureBefore_data()
{
    QTest::addColumn<int>("near");
    QTest::newRow("early") << 100;
    QTest::newRow("middle") << 700;
    QTest::newRow("late") << 1300;
}

void TestMpeg2Container::aLeadingPictureCostsNoMoreThanThePictureBefore()
{
    // The leading pictures of an open GOP (read after its I picture, shown
    // before it) are decoded from the GOP before, as the last picture before
    // them is: finding that out reads the same packets, not the leading
    // pictures' GOP to its end as well. And the picture is still its own.
    QFETCH(int, near);
    const QString clip = path("minute.ts");
    const QList<QByteArray> reference = referenceOf("minute.ts");
    std::unique_ptr<Mpeg2Container> probe = openContainer(clip);
    QVERIFY(probe);
    // A GOP's first frame in display order is its first leading picture.
    const int leading = probe->gopStartAtOrAfter(near);
    QVERIFY(leading > 0 && leading < probe->frameCount());
    const std::optional<int> before = probe->gopStartToDecode(leading - 1);
    QVERIFY(before);
    QVERIFY2(*before < leading - 1, "the fixture's GOPs are not open");

    const auto cost = [&clip](int frame, std::optional<int> &start) {
        std::unique_ptr<Mpeg2Container> container = openContainer(clip);
        const qint64 reads = container->demuxTraffic().packetReads;
        start = container->gopStartToDecode(frame);
        return container->demuxTraffic().packetReads - reads;
    };
    std::optional<int> start;
    std::optional<int> startBefore;
    const qint64 leadingReads = cost(leading, start);
    const qint64 beforeReads = cost(leading - 1, startBefore);
    QCOMPARE(start, before);
    QCOMPARE(startBefore, before);
    // A GOP of 12 pictures with its audio is about 30 packets; the leading
    // pictures and the I picture before them are 3.
    QVERIFY2(leadingReads <= beforeReads + 6,
             qPrintable(QStringLiteral("%1 packets for the leading picture, %2 for the one before")
                            .arg(leadingReads)
                            .arg(beforeReads)));

    std::unique_ptr<Mpeg2Container> container = openContainer(clip);
    QVERIFY(container);
    QCOMPARE(container->gopStartToDecode(leading), before);
    QVERIFY(container->seek(*before));
    const QList<QString> sums =
        decodedMd5s(container->encoding(), readPackets(*container->videoStream(0), leading - *before + 16));
    QVERIFY(sums.size() > leading - *before);
    QCOMPARE(sums[leading - *before], md5(reference[leading]));
}

void TestMpeg2Container::aSeekIntoALongGopShowsItsPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("transport stream") << "long-gop.ts";
    QTest::newRow("program stream") << "long-gop.mpg";
}

void TestMpeg2Container::aSeekIntoALongGopShowsItsPicture()
{
    // Past frame 300 of the first GOP, the second GOP's first frames (shown
    // before its I picture), its last frame, and back.
    QFETCH(QString, file);
    registerMpeg2Container();
    registerCodecDecoders();
    const QString clip = path(file);
    const QList<QByteArray> theirs = ReaderLuma::ffmpegLuma(clip, 64, 48);
    QCOMPARE(theirs.size(), 500);
    std::unique_ptr<Reader> reader = ReaderLuma::open(clip, Util::FileType::fromFile(clip));
    QVERIFY(reader);
    for (int frame : {301, 449, 447, 450, 451, 499, 350, 1, 0, 420}) {
        const QByteArray ours = ReaderLuma::lumaAfterSeek(*reader, frame);
        QVERIFY2(ours == theirs.at(frame), qPrintable(QString("frame %1 after a seek is ffmpeg's frame %2 (%3 bytes)")
                                                          .arg(frame)
                                                          .arg(ReaderLuma::indexOf(theirs, ours))
                                                          .arg(ours.size())));
    }
}

QTEST_GUILESS_MAIN(TestMpeg2Container)
#include "tst_mpeg2container.moc"
