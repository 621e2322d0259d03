#include "media/encodings.h"
#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/picturestream.h"
#include "media/reader/raw/brawcontainer.h"
#include "media/reader/raw/camerarawaudiostream.h"
#include "media/reader/raw/camerarawformats.h"
#include "media/reader/raw/r3dcontainer.h"
#include "media/reader/raw/r3dproxycontainer.h"
#include "media/reader/raw/r3dvideostream.h"
#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"
#include "media/reader/videodecoder.h"
#include "media/reader/videostream.h"
#include "rawfixtures.h"
#include "support/messagelog.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace RawFixtures;

namespace {

OpenSpec specFor(const QString &path, const Util::FileType &type)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(type);
    return spec;
}

//! The next picture's bytes through the decoder, as the reading framework
//! drives it; empty at the end of the stream or on a failed read.
QByteArray nextPicture(VideoStream *stream, VideoDecoder &decoder)
{
    // getData() only shows the section at the current position, and consume() is what moves the
    // stream on. A return before consume(), as after a decode error, therefore leaves the stream
    // where it was.
    const Mem::Section data = stream->getData();
    if (Stream::isEmpty(data))
        return QByteArray();
    int used = 0;
    int lost = 0;
    if (decoder.decode(data, used, lost) == VideoDecoder::DecodeError)
        return QByteArray();
    stream->consume(used);
    // A decode without an error may still yield no picture, and that also comes back as an empty
    // array. Callers compare the bytes with an expected picture, so such a case cannot pass
    // unnoticed.
    if (!decoder.hasPicture())
        return QByteArray();
    const Picture picture = decoder.takePicture();
    const Plane &plane = picture.plane(0);
    // This QByteArray constructor copies the bytes, so the result stays valid after the local
    // picture is destroyed.
    return QByteArray(reinterpret_cast<const char *>(plane.data().constData()), int(plane.data().size()));
}

//! Every sample frame an audio stream delivers from where it stands.
QByteArray readAllAudio(AudioStream *stream)
{
    QByteArray all;
    for (;;) {
        // An empty section ends the loop whether the sound is over or a read failed. The result
        // alone does not tell the two apart, which is why callers check it against the exact
        // expected samples.
        const Mem::Section data = stream->getData();
        if (Stream::isEmpty(data))
            return all;
        all.append(data.toByteArray());
        stream->consume(int(data.size()));
    }
}

} // namespace

class TestCameraRawContainers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() once before the tests and init() before each test function, and
    // again for each row of a function that has a _data partner.
    void initTestCase();
    void init();
    void registered();
    void libraryMissing_data();
    void libraryMissing();
    void redcode_data();
    void redcode();
    void r3dResolution();
    void r3dDecodeAndSeek();
    void r3dFailedFrame();
    void r3dStereo();
    void r3dProperties();
    void r3dLinkedPath();
    void r3dAudio();
    void decoderSizeMismatch();
    void brawDecodeAndProperties();
    void brawAspectRatio_data();
    void brawAspectRatio();
    void throughTheReader_data();
    void throughTheReader();

private:
    QString clip(const QString &suffix, const QStringList &lines);

    // The folder and the clips in it are deleted when the test object goes, so no test has to
    // remove its files.
    QTemporaryDir m_dir;
    // Counts the clips written so far and only goes up, which keeps file names distinct across
    // tests and data rows.
    int m_clips = 0;
};

// Raises the counter before using it, so the first R3D clip is clip1.R3D and a braw clip written
// next is clip2.braw. Reusing a name would overwrite a clip that an earlier container in the same
// test may still have open.
QString TestCameraRawContainers::clip(const QString &suffix, const QStringList &lines)
{
    return writeClip(m_dir.path(), QStringLiteral("clip%1.%2").arg(++m_clips).arg(suffix), lines);
}

void TestCameraRawContainers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The container and decoder factories know the camera formats only after this call, and it is
    // made once for the whole run.
    registerCameraRawFormats();
}

// Sets both folders anew each time, because libraryMissing() clears them and the setting would
// otherwise carry over into the tests after it.
void TestCameraRawContainers::init()
{
    setR3dFolder(fakeFolder("fake-r3d"));
    setBrawFolder(fakeFolder("fake-braw"));
}

void TestCameraRawContainers::registered()
{
    const QString r3d = clip("R3D", {"width=64", "height=32", "frames=3"});
    const QString braw = clip("braw", {"width=64", "height=32", "frames=3"});
    auto r3dContainer = ContainerChoice::create(specFor(r3d, Util::FileType::r3d()));
    // The cast gives null for any other container class, so this checks which class the factory
    // chose and not merely that it made something.
    QVERIFY(dynamic_cast<R3dProxyContainer *>(r3dContainer.get()));
    auto brawContainer = ContainerChoice::create(specFor(braw, Util::FileType::braw()));
    QVERIFY(dynamic_cast<BRawContainer *>(brawContainer.get()));
    QVERIFY(DecoderChoice::hasMaker(28));
    QVERIFY(DecoderChoice::hasMaker(46));
}

void TestCameraRawContainers::libraryMissing_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("warning");

    QTest::newRow("r3d") << "R3D"
                         << "R3dContainer: RED R3D SDK: not available";
    QTest::newRow("braw") << "braw"
                          << "BRawContainer: Blackmagic RAW SDK: not available";
}

void TestCameraRawContainers::libraryMissing()
{
    QFETCH(QString, suffix);
    QFETCH(QString, warning);
    // Overrides what init() has just set. Both folders are cleared whichever format the row is
    // for, and init() sets them again before the next row.
    setR3dFolder(QString());
    setBrawFolder(QString());
    // The clip describes sound as well as pictures, so the stream counts of 0 below come from the
    // failed opening and not from a clip that has nothing to offer.
    const QString path = clip(suffix, {"width=64", "height=32", "frames=3", "audio_bits=16", "audio_channels=1"});
    const Util::FileType type = suffix == "R3D" ? Util::FileType::r3d() : Util::FileType::braw();
    TestSupport::MessageLog log;
    auto container = ContainerChoice::create(specFor(path, type));
    QVERIFY(container);
    // The clip fails to open, with a warning that says why.
    QVERIFY(!container->initialize());
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    // A container that failed to open must still answer each of these calls with a zero, null or
    // false value, since callers may ask before they look at the result of initialize().
    QCOMPARE(container->videoStreamCount(), 0);
    QCOMPARE(container->audioStreamCount(), 0);
    QCOMPARE(container->frameCount(), 0);
    QCOMPARE(container->pos(), 0);
    QVERIFY(!container->seek(0));
    QVERIFY(container->encoding().isNull());
    QVERIFY(container->audioEncoding().isNull());
    QVERIFY(container->frameRate().isNull());
    QVERIFY(container->startTimecode().isNull());
    QVERIFY(!container->videoStream(0));

    // Nor does the reading framework take it for an empty clip.
    auto reader = Media::Reader::create(specFor(path, type));
    QVERIFY(!reader->initialize());
}

void TestCameraRawContainers::redcode_data()
{
    QTest::addColumn<QString>("redcode");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("warning");

    // Each row pairs a REDCODE text with its encoding. The ratio may stand alone or among other
    // words, as in "REDCODE 5:1 HQ".
    QTest::newRow("12:1") << "REDCODE 12:1" << Encodings::r3d12to1() << QString();
    // "15:1" holds "5:1": the two-digit ratios come first.
    QTest::newRow("15:1") << "15:1" << Encodings::r3d15to1() << QString();
    QTest::newRow("5:1") << "REDCODE 5:1 HQ" << Encodings::r3d5to1() << QString();
    QTest::newRow("18:1") << "18:1" << Encodings::r3d18to1() << QString();
    QTest::newRow("3:1") << "3:1" << Encodings::r3d3to1() << QString();
    // Without a known ratio the plain r3d encoding is the fallback. The warning differs by cause:
    // text that was read is quoted, while missing text is reported as not read.
    QTest::newRow("no ratio") << "HQ" << Encodings::r3d() << "Read REDCODE: HQ";
    QTest::newRow("none") << QString() << Encodings::r3d() << "No REDCODE read from file";
}

void TestCameraRawContainers::redcode()
{
    QFETCH(QString, redcode);
    QFETCH(Encoding, encoding);
    QFETCH(QString, warning);
    // The log is created ahead of the call so that a warning given during the call is caught.
    TestSupport::MessageLog log;
    QCOMPARE(R3dVideoStream::encodingForRedcode(redcode).id(), encoding.id());
    if (!warning.isEmpty())
        QVERIFY(log.contains(QtWarningMsg, warning));
    else
        QVERIFY(log.warnings().isEmpty());
}

void TestCameraRawContainers::r3dResolution()
{
    R3dProxyContainer container(
        specFor(clip("R3D", {"width=4096", "height=2160", "frames=3", "tracks=2", "text.redcode=12:1"}),
                Util::FileType::r3d()));
    QVERIFY(container.initialize());
    QCOMPARE(container.videoStreamCount(), 2);
    QCOMPARE(container.encoding().id(), Encodings::r3d12to1().id());
    QCOMPARE(container.encoding().geometry().size(), FrameSize(4096, 2160));
    // Index 2 is quarter size: 4096 / 4 = 1024 and 2160 / 4 = 540. One call on the container has
    // to reach the streams of both tracks, and it must change the geometry without losing the 12:1
    // encoding.
    QCOMPARE(container.setDecodeResolution(2), 2);
    for (int i = 0; i < 2; ++i) {
        auto *stream = dynamic_cast<R3dVideoStream *>(container.videoStream(i));
        QVERIFY(stream);
        QCOMPARE(stream->encoding().geometry().size(), FrameSize(1024, 540));
        QCOMPARE(stream->encoding().id(), Encodings::r3d12to1().id());
    }
    // The return value says whether the setting changed, so the same request made twice gives true
    // and then false.
    QVERIFY(container.setDraftDecode(true));
    QVERIFY(!container.setDraftDecode(true));
}

void TestCameraRawContainers::r3dDecodeAndSeek()
{
    R3dProxyContainer container(specFor(clip("R3D", {"width=64", "height=32", "frames=6"}), Util::FileType::r3d()));
    QVERIFY(container.initialize());
    QCOMPARE(container.frameCount(), 6);
    std::unique_ptr<VideoDecoder> decoder = DecoderChoice::create(container);
    QVERIFY(decoder);
    QCOMPARE(decoder->initialize(), int(VideoDecoder::Ready));
    VideoStream *stream = container.videoStream(0);
    QList<QByteArray> inOrder;
    for (int frame = 0; frame < 6; ++frame) {
        inOrder << nextPicture(stream, *decoder);
        // The expected pattern depends on the frame number, so a repeated or skipped frame shows
        // up as different bytes. The last argument is the 3 bytes an R3D pixel takes here.
        QCOMPARE(inOrder.last(), picture(quint64(frame), 64, 32, 3));
    }
    QVERIFY(nextPicture(stream, *decoder).isEmpty());
    // Every frame decodes on its own: frame N after a seek is frame N in order.
    for (int frame : {4, 1, 5, 0}) {
        QVERIFY(container.seek(frame));
        // The decoder is reset after each seek so that nothing it holds from the previous position
        // can be taken for the new frame.
        decoder->reset();
        QCOMPARE(container.pos(), frame);
        QCOMPARE(container.gopStartToDecode(frame), std::optional<int>(frame));
        QCOMPARE(nextPicture(stream, *decoder), inOrder[frame]);
    }
    // A refused seek leaves the position alone. The loop ended with a seek to 0 and one picture
    // read, so the position is 1 before these two calls and must still be 1 after them.
    QVERIFY(!container.seek(6));
    QVERIFY(!container.seek(-1));
    QCOMPARE(container.pos(), 1);
    QVERIFY(container.seek(5));
    QCOMPARE(container.pos(), 5);
}

void TestCameraRawContainers::r3dFailedFrame()
{
    R3dProxyContainer container(
        specFor(clip("R3D", {"width=64", "height=32", "frames=4", "fail_frame=2"}), Util::FileType::r3d()));
    QVERIFY(container.initialize());
    QVERIFY(container.seek(2));
    VideoStream *stream = container.videoStream(0);
    // The second attempt shows that the failure is met afresh: with a new log each time, the
    // warning has to be given again, and the position may not creep forward between tries.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TestSupport::MessageLog log;
        QVERIFY(stream->getData().isNull());
        QVERIFY(log.contains(QtWarningMsg, QStringList{"R3dVideoStream: failed to read packet", "2"}));
        // The stream stays on the frame.
        QCOMPARE(container.pos(), 2);
    }
    // Reading on past a bad frame takes an explicit seek, after which the same stream delivers
    // frame 3 as usual.
    QVERIFY(container.seek(3));
    QCOMPARE(stream->getData().toByteArray(), picture(3, 64, 32, 3));
}

void TestCameraRawContainers::r3dStereo()
{
    FakeLibrary fake("fake-r3d", R3d::SDK::libraryFileName());
    R3dProxyContainer container(
        specFor(clip("R3D", {"width=64", "height=32", "frames=3", "tracks=2"}), Util::FileType::r3d()));
    QVERIFY(container.initialize());
    QCOMPARE(container.videoStreamCount(), 2);
    QCOMPARE(container.videoStream(1)->location().track, 1);
    QCOMPARE(container.videoStream(1)->getData().toByteArray(), picture(0, 64, 32, 3));
    // The second stream reports track 1 as its location, yet the track number passed to the
    // library for this read is 0.
    QCOMPARE(fake.call<quint32>("fakeR3d_lastTrack"), 0u);
}

void TestCameraRawContainers::r3dProperties()
{
    R3dProxyContainer container(specFor(
        clip("R3D", {"width=64", "height=32", "frames=3", "int.framerate_numerator=48000",
                     "int.framerate_denominator=2002", "timecode=01:00:00:00", "text.gmt_date=20240114",
                     "float.clip_aspect_ratio_numerator=2.39", "float.clip_aspect_ratio_denominator=1"}),
        Util::FileType::r3d()));
    QVERIFY(container.initialize());
    // The clip gives 48000/2002, which reduces by 2 to 24000/1001. The start timecode has to carry
    // the same reduced rate.
    QCOMPARE(container.frameRate(), FrameRate(24000, 1001, false));
    const Timecode start = container.startTimecode();
    QCOMPARE(start.hours(), 1);
    QCOMPARE(start.frame(), 0);
    QCOMPARE(start.frameRate(), FrameRate(24000, 1001, false));
    // The ratio is stored as the floats 2.39 and 1 and comes out in whole numbers as 239:100.
    QCOMPARE(container.displayAspectRatio(), std::optional<AspectRatio>(AspectRatio(239, 100, AspectRatio::DisplayAspectRatio)));
    // Only gmt_date is in the clip, and a date without a time is enough for a creation date. The
    // modification date repeats it.
    QCOMPARE(container.creationDate().date(), QDate(2024, 1, 14));
    QCOMPARE(container.modificationDate(), container.creationDate());
    QCOMPARE(container.metadata().value("gmt_date"), QVariant(QStringLiteral("20240114")));
    // Each R3D frame can be decoded alone, so the next start at or after frame 2 is frame 2
    // itself.
    QCOMPARE(container.gopStartAtOrAfter(2), 2);

    R3dProxyContainer plain(specFor(clip("R3D", {"width=64", "height=32", "frames=3"}), Util::FileType::r3d()));
    QVERIFY(plain.initialize());
    // With no ratio in the clip the container answers 16:9. It does not derive it from the picture
    // size, which at 64 x 32 would give 2:1.
    QCOMPARE(plain.displayAspectRatio(), std::optional<AspectRatio>(AspectRatio(16, 9, AspectRatio::DisplayAspectRatio)));
    QVERIFY(plain.frameRate().isNull());
    QVERIFY(plain.startTimecode().isNull());
}

void TestCameraRawContainers::r3dLinkedPath()
{
    // The library opens the clip through a link of the clip's own name.
    const QString path = clip("R3D", {"width=64", "height=32", "frames=3"});
    QString linkPath;
    {
        R3dProxyContainer container(specFor(path, Util::FileType::r3d()));
        // The link is already in place after construction, before initialize(). Its folder differs
        // from the clip's, while the file name is the same.
        linkPath = container.openSpec().primary().toLocalFile();
        QVERIFY(linkPath != path);
        QCOMPARE(QFileInfo(linkPath).fileName(), QFileInfo(path).fileName());
        QCOMPARE(QFileInfo(linkPath).symLinkTarget(), path);
        QVERIFY(container.initialize());
        QCOMPARE(container.frameCount(), 3);
    }
    // The container owns the link and removes it on destruction, so the check has to stand outside
    // the block.
    QVERIFY(!QFileInfo::exists(linkPath));
}

void TestCameraRawContainers::r3dAudio()
{
    // Two channels: blocks of 131072 sample frames; the clip ends 100 frames into its second block.
    R3dProxyContainer container(
        specFor(clip("R3D", {"width=64", "height=32", "frames=100", "int.framerate_numerator=25",
                             "int.framerate_denominator=1", "audio_channels=2", "audio_samples=131172",
                             "audio_blocks=2", "int.samplerate=48000"}),
                Util::FileType::r3d()));
    QVERIFY(container.initialize());
    QCOMPARE(container.audioStreamCount(), 1);
    AudioStream *audio = container.audioStream(0);
    // The samples are 32-bit big-endian, matching the 4 and true passed to samples() below. With
    // two channels a sample frame takes 8 bytes.
    QCOMPARE(audio->encoding(), AudioEncoding::pcm32be());
    QCOMPARE(container.audioEncoding(), AudioEncoding::pcm32be());
    QCOMPARE(audio->channelCount(), 2);
    QCOMPARE(audio->sampleRate(), 48000);
    QCOMPARE(audio->duration(), std::optional<qint64>(131172));
    // Every sample of the clip, and nothing after its last one.
    QCOMPARE(readAllAudio(audio), samples(0, 131172, 2, 4, true));

    // A frame seek puts the audio on the frame's first sample, inside a block.
    QVERIFY(container.seek(60));
    const QByteArray fromFrame = readAllAudio(audio);
    QCOMPARE(fromFrame, samples(115200, 131172 - 115200, 2, 4, true));

    // Sample frame 131100 lies 28 into the second block, which leaves 131172 - 131100 = 72 to
    // read.
    QVERIFY(container.seekAudio(131100));
    QCOMPARE(readAllAudio(audio), samples(131100, 72, 2, 4, true));
    // Beyond the end: nothing more to read.
    QVERIFY(container.seekAudio(1 << 30));
    QVERIFY(audio->getData().isNull());
    // A negative target is taken as the start. The first 8 bytes are one sample frame of two
    // 4-byte samples.
    QVERIFY(container.seekAudio(-5));
    QCOMPARE(audio->getData().left(8).toByteArray(), samples(0, 1, 2, 4, true));

    // A block the library cannot decode ends the data with a warning.
    R3dProxyContainer failing(specFor(clip("R3D", {"width=64", "height=32", "frames=1", "audio_channels=1",
                                                   "audio_samples=100", "audio_blocks=1", "fail_audio=1"}),
                                      Util::FileType::r3d()));
    QVERIFY(failing.initialize());
    TestSupport::MessageLog log;
    QVERIFY(failing.audioStream(0)->getData().isNull());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"R3dAudioStream: failed to read block", "0"}));
}

void TestCameraRawContainers::decoderSizeMismatch()
{
    R3dProxyContainer container(specFor(clip("R3D", {"width=64", "height=32", "frames=3"}), Util::FileType::r3d()));
    QVERIFY(container.initialize());
    std::unique_ptr<VideoDecoder> decoder = DecoderChoice::create(container);
    QVERIFY(decoder->initialize());
    const QByteArray first = nextPicture(container.videoStream(0), *decoder);
    // A good picture is decoded first, so there is something for the bad one to leave untouched.
    QCOMPARE(first, picture(0, 64, 32, 3));
    // A picture of the wrong size leaves the decoder's picture as it was.
    const QByteArray small(100, 'x');
    const Mem::BlockPtr block = Mem::Section::wrap(const_cast<char *>(small.constData()), quint32(small.size()));
    TestSupport::MessageLog log;
    int used = 0;
    int lost = 0;
    decoder->decode(Mem::Section::whole(block), used, lost);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("sizes don't match")));
    // From here on the name picture means this variable and hides the fixture function picture()
    // used above. That is why the comparison uses the saved bytes in first.
    const Picture picture = decoder->takePicture();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(picture.plane(0).data().constData()), first.size()), first);
}

void TestCameraRawContainers::brawDecodeAndProperties()
{
    BRawContainer container(specFor(
        clip("braw", {"width=64", "height=36", "frames=4", "rate=23.976", "timecode=10:00:00:12",
                      "meta.text.clip_number=A001C002", "meta.text.scene=7", "meta.text.take=2",
                      "meta.text.date_recorded=2023:05:17", "audio_bits=16", "audio_channels=2",
                      "audio_rate=48000", "audio_samples=50000"}),
        Util::FileType::braw()));
    QVERIFY(container.initialize());
    QCOMPARE(container.videoStreamCount(), 1);
    QCOMPARE(container.encoding().id(), Encodings::braw().id());
    QCOMPARE(container.encoding().geometry().size(), FrameSize(64, 36));
    // The rate is given as the decimal 23.976 and has to be recognised as the exact fraction
    // 24000/1001.
    QCOMPARE(container.frameRate(), FrameRate(24000, 1001, false));
    // One metadata entry, clip_number, supplies both the clip name and the source name.
    QCOMPARE(container.clipName(), QStringLiteral("A001C002"));
    QCOMPARE(container.sourceName(), QStringLiteral("A001C002"));
    QCOMPARE(container.scene(), QStringLiteral("7"));
    QCOMPARE(container.take(), QStringLiteral("2"));
    // The recording date is written with colons and has no time, so it becomes midnight UTC of
    // that day.
    QCOMPARE(container.creationDate(), QDateTime(QDate(2023, 5, 17), QTime(0, 0), Qt::UTC));
    const Timecode start = container.startTimecode();
    QCOMPARE(start.hours(), 10);
    QCOMPARE(start.frame(), 12);
    QCOMPARE(start.frameRate(), FrameRate(24000, 1001, false));
    // The metadata key is the plain name, without the meta.text. prefix that the clip line
    // carries.
    QCOMPARE(container.metadata().value("scene"), QVariant(QStringLiteral("7")));

    std::unique_ptr<VideoDecoder> decoder = DecoderChoice::create(container);
    QVERIFY(decoder);
    QCOMPARE(decoder->initialize(), int(VideoDecoder::Ready));
    // Four frames are numbered 0 to 3, so 3 is the last one that can be reached and 4 is refused
    // below.
    QVERIFY(container.seek(3));
    // BRAW pixels take 4 bytes here, against 3 for R3D.
    QCOMPARE(nextPicture(container.videoStream(0), *decoder), picture(3, 64, 36, 4));
    QVERIFY(!container.seek(4));

    QCOMPARE(container.audioEncoding(), AudioEncoding::pcm16le());
    AudioStream *audio = container.audioStream(0);
    QVERIFY(container.seekAudio(47990));
    // Sound is 16-bit little-endian, hence 2 and false. From 47990 there are 2010 sample frames
    // left of 50000.
    QCOMPARE(readAllAudio(audio), samples(47990, 50000 - 47990, 2, 2, false));
}

void TestCameraRawContainers::brawAspectRatio_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<AspectRatio>("ratio");

    // The ratio is the picture size in lowest terms: 6144 and 3456 divided by 384 give 16:9, and
    // 4608 and 1920 divided by 384 give 12:5.
    QTest::newRow("6144x3456") << 6144 << 3456 << AspectRatio(16, 9, AspectRatio::DisplayAspectRatio);
    QTest::newRow("4608x1920") << 4608 << 1920 << AspectRatio(12, 5, AspectRatio::DisplayAspectRatio);
    // A size of 0 x 0 cannot be reduced to a ratio, so 16:9 is the answer. The clip must still
    // open.
    QTest::newRow("no size") << 0 << 0 << AspectRatio(16, 9, AspectRatio::DisplayAspectRatio);
}

void TestCameraRawContainers::brawAspectRatio()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(AspectRatio, ratio);
    BRawContainer container(specFor(clip("braw", {QStringLiteral("width=%1").arg(width),
                                                  QStringLiteral("height=%1").arg(height), "frames=1"}),
                                    Util::FileType::braw()));
    QVERIFY(container.initialize());
    QCOMPARE(container.displayAspectRatio(), std::optional<AspectRatio>(ratio));
}

void TestCameraRawContainers::throughTheReader_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("channels");

    // The second column is the number of bytes per pixel that the decoded plane holds for the
    // format.
    QTest::newRow("r3d") << "R3D" << 3;
    QTest::newRow("braw") << "braw" << 4;
}

void TestCameraRawContainers::throughTheReader()
{
    QFETCH(QString, suffix);
    QFETCH(int, channels);
    // One list serves both formats: the rate line is the BRAW form of 25 frames a second and the
    // two framerate lines are the R3D form.
    const QString path = clip(suffix, {"width=64", "height=32", "frames=5", "rate=25", "int.framerate_numerator=25",
                                       "int.framerate_denominator=1"});
    auto reader = Media::Reader::create(
        specFor(path, suffix == "R3D" ? Util::FileType::r3d() : Util::FileType::braw()));
    QVERIFY(reader->initialize());
    PictureStream *pictures = reader->pictureStream();
    QVERIFY(pictures);
    QCOMPARE(pictures->frameCount(), 5);
    QVERIFY(pictures->seek(3));
    const Picture frame = pictures->getPicture();
    QCOMPARE(frame.frameSize(), FrameSize(64, 32));
    // Compares exactly 64 * 32 * channels bytes, which is 6144 for R3D and 8192 for BRAW. The
    // picture has to be frame 3, so the seek must have reached the container.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.plane(0).data().constData()), 64 * 32 * channels),
             picture(3, 64, 32, channels));
}

// The tests need an event loop but no window system. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCameraRawContainers)
#include "tst_camerarawcontainers.moc"
