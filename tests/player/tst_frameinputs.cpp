/*
 * Compares what the player's inputs deliver with what the ffmpeg program decodes from the same
 * clip. Clips are generated into a temporary directory, opened with createForFiles() and set up
 * with init(), and then read by setPosition() followed by getFrame(). Pictures are compared by a
 * digest of their luma, sound by the difference between 16-bit samples. Where a camera format is
 * needed, a fake container and decoder are registered for the length of one test. Formats are
 * registered once, before the first test runs.
 */
#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "player/imageinput.h"
#include "player/mediainput.h"

#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/readerfakes.h"
#include "player_testsupport.h"
#include "support/mediafixtures.h"
#include "media/reader/uncompressedaudiostream.h"
#include "media/openspec.h"
#include "util/filetype.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace PlayerTestSupport;

namespace {

//! A camera format with reduced-resolution decoding: it notes what it is asked.
class ScalableContainer : public ReaderFakes::FakeContainer
{
public:
    using FakeContainer::FakeContainer;
    // Both overrides write to one list, so a test can check the order of the calls as well as
    // their arguments.
    int setDecodeResolution(int level) override
    {
        asked << QStringLiteral("resolution %1").arg(level);
        return 0;
    }
    bool setDraftDecode(bool draft) override
    {
        asked << QStringLiteral("draft %1").arg(draft);
        return false;
    }
    // Static because the container is created by a registered maker and the test never holds it.
    // The list outlives each container, so it must be cleared before a run.
    static QStringList asked;
};

QStringList ScalableContainer::asked;

// The key under which widePicturesAreDecodedAtAQuarter() registers its fake decoder and later
// takes it away again.
constexpr Media::Encoding::Family CameraRawFamily = 28;

//! A clip of AAC sound at 48 kHz in two channels, which ffmpeg primes with
//! 1,024 samples that its edit list skips; with `rate` a picture too. Noise
//! substitution is off unless asked for: the decoder draws its noise from a
//! generator that runs on from the start, so that after any seek (ffmpeg's
//! own too) the noise differs from a whole decode's.
QString makeAacClip(const QString &dir, const QString &name, const QString &rate, double seconds,
                    double soundSeconds = 0, bool noise = false)
{
    const QString path = QDir(dir).filePath(name);
    QStringList arguments{QStringLiteral("-v"), QStringLiteral("error")};
    // Without a rate no picture source is added, and the sound below becomes the only input.
    if (!rate.isEmpty())
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc2=size=64x48:rate=%1").arg(rate);
    // A sweep and a tone: a shift by any number of samples shows.
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("aevalsrc=exprs=0.4*sin(2*PI*(200+900*t)*t)|0.3*sin(2*PI*523*t):s=48000:d=%1")
                     .arg(soundSeconds > 0 ? soundSeconds : seconds, 0, 'f', 6)
              << QStringLiteral("-t") << QString::number(seconds, 'f', 6);
    // A key frame at least every 5 pictures: a seek to picture 7 has to decode from an earlier
    // one.
    if (!rate.isEmpty())
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-g")
                  << QStringLiteral("5");
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k")
              << QStringLiteral("-aac_pns") << QString::number(noise ? 1 : 0);
    // An empty path tells the caller that ffmpeg failed; the tests check for it before they open
    // anything.
    return TestSupport::MediaFixtures::makeOnce(path, arguments) ? path : QString();
}

//! The largest difference between two runs of 16-bit samples of one length;
//! -1 when the lengths differ. `at`: the sample set where it is.
int largestDifference(const QByteArray &ours, const QByteArray &theirs, int *at = nullptr)
{
    // Callers must test for a negative result first, since -1 would otherwise pass as a difference
    // below any tolerance.
    if (ours.size() != theirs.size())
        return -1;
    int largest = 0;
    for (int i = 0; i + 1 < ours.size(); i += 2) {
        // The subtraction is done in int, so even the widest gap, 32767 to -32768, does not
        // overflow.
        const int difference =
            qAbs(qFromLittleEndian<qint16>(ours.constData() + i) - qFromLittleEndian<qint16>(theirs.constData() + i));
        // The comparison is strict, so the place noted is the first one with the largest
        // difference. With equal runs nothing is written to it.
        if (difference > largest && at)
            *at = i / 4;
        largest = qMax(largest, difference);
    }
    return largest;
}

//! The power of the difference between two runs of 16-bit samples as a
//! share of the power of `theirs`.
double differenceShare(const QByteArray &ours, const QByteArray &theirs)
{
    // Sums are kept in double because one squared difference can already exceed 32 bits: 65,535
    // squared is about 4.3 billion.
    double difference = 0;
    double power = 0;
    // The shorter run sets the end and surplus bytes are not counted, so a wrong length has to be
    // caught by largestDifference().
    for (int i = 0; i + 1 < qMin(ours.size(), theirs.size()); i += 2) {
        const double a = qFromLittleEndian<qint16>(ours.constData() + i);
        const double b = qFromLittleEndian<qint16>(theirs.constData() + i);
        difference += (a - b) * (a - b);
        power += b * b;
    }
    // Against pure silence there is no power to divide by: silence on both sides gives 0, and any
    // sound on our side counts as wholly wrong, 1.
    return power > 0 ? difference / power : (difference > 0 ? 1.0 : 0.0);
}

//! The first sample of a frame at 48 kHz, rounded up as the reader's cadence does.
qint64 firstSampleOfFrame(qint64 frame, qint64 rateNumerator, qint64 rateDenominator)
{
    // Adding the divisor less one makes the integer division round up. At 60000/1001 a frame lasts
    // 800.8 samples, so frames 0 to 5 start at 0, 801, 1602, 2403, 3204 and 4004: four frames of
    // 801 samples and one of 800. At 25 each frame has exactly 1,920. Frames must not be negative.
    return (frame * 48000 * rateDenominator + rateNumerator - 1) / rateNumerator;
}

} // namespace

// All tests write into one temporary directory that lives as long as this object, so clips with
// different contents need different names.
class TestFrameInputs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        KELM_REQUIRE_PROGRAMS({QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")});
        registerFormats();
    }

    void everyPositionShowsFfmpegsFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QStringList>("codec");
        // Key frames are at most 12 apart, and B-frames may be stored in another order than they
        // are shown in. Forty frames therefore hold several groups, and a reader that mistook
        // stored order for display order would give wrong pictures.
        const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                               QStringLiteral("12"), QStringLiteral("-bf"), QStringLiteral("2"),
                               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
        QTest::newRow("h264-pal-25") << "pal.mov" << "720x576" << "25" << 40 << h264;
        QTest::newRow("h264-2997") << "ntsc.mov" << "320x240" << "30000/1001" << 40 << h264;
        QTest::newRow("dnxhr-hd") << "hd.mov" << "1920x1080" << "25" << 5
                                   << QStringList{QStringLiteral("-c:v"), QStringLiteral("dnxhd"),
                                                  QStringLiteral("-profile:v"), QStringLiteral("dnxhr_sq"),
                                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv422p")};
        // Wider than HD: the reader is asked for its wide-picture decoding.
        QTest::newRow("h264-uhd") << "uhd.mov" << "3840x2160" << "25" << 5 << h264;
    }

    void everyPositionShowsFfmpegsFrame()
    {
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(QString, rate);
        QFETCH(int, frames);
        QFETCH(QStringList, codec);
        const QString path = makeClip(m_dir.path(), name, size, rate, frames, codec);
        QVERIFY(!path.isEmpty());
        // The path goes in as a file URL. The input is owned by the test and gives nothing useful
        // until init() has succeeded.
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QCOMPARE(input->frameCount(), frames);
        const QStringList parts = rate.split(QLatin1Char('/'));
        const Media::FrameRate streamRate = input->frameStream()->frameRate();
        // Rates are compared by cross-multiplying, so that equal fractions match in whatever terms
        // they are written: for 30000/1001 the numerator times 1001 must equal the denominator
        // times 30000. A rate without a slash has 1 as its divisor.
        QCOMPARE(streamRate.numerator() * (parts.size() > 1 ? parts[1].toInt() : 1),
                 streamRate.denominator() * parts[0].toInt());

        QVERIFY(input->setPosition(0));
        Media::Frame first = input->getFrame();
        QVERIFY(!first.isNull());
        // Checked apart with the packing in the message, so that a picture with no digest is not
        // taken for a wrong picture in the loop below.
        QVERIFY2(!lumaMd5(first.picture()).isEmpty(), qPrintable(Media::pixelPackingName(first.picture().packing())));
        const QStringList expected = ffmpegLumaMd5s(path);
        QCOMPARE(expected.size(), frames);
        // All digests must differ, or a neighbouring frame shown by mistake could pass for the
        // right one.
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), frames);

        // In order as playing reads them, then jumps both ways across GOPs.
        QList<int> positions;
        for (int i = 0; i < frames; ++i)
            positions << i;
        // With 40 frames the jumps are 39, 0, 20, 1, 38, 13 and 14: to both ends, into the middle
        // of groups, and finally one plain step forward after a jump.
        positions << frames - 1 << 0 << frames / 2 << 1 << frames - 2 << frames / 3 << frames / 3 + 1;
        for (int position : positions) {
            QVERIFY2(input->setPosition(position), qPrintable(QStringLiteral("seek to %1").arg(position)));
            // The position reports the frame asked for as soon as it is set, before anything is
            // read.
            QCOMPARE(input->position(), position);
            const Media::Frame frame = input->getFrame();
            QVERIFY2(!frame.isNull(), qPrintable(QString::number(position)));
            QVERIFY2(lumaMd5(frame.picture()) == expected[position],
                     qPrintable(QStringLiteral("frame %1").arg(position)));
        }
        // Reading does not move the position: the same frame again.
        QVERIFY(input->setPosition(3));
        const QString once = lumaMd5(input->getFrame().picture());
        QCOMPARE(lumaMd5(input->getFrame().picture()), once);
        QCOMPARE(once, expected[3]);
        // Valid positions end at frames - 1. A refused one leaves the old position, 3, untouched.
        QVERIFY(!input->setPosition(frames));
        QCOMPARE(input->position(), 3);
    }

    void motionJpegShowsBlackAndWhite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pixelFormat");
        QTest::newRow("4:2:0") << "mjpeg420.avi" << "yuvj420p";
        QTest::newRow("4:2:2") << "mjpeg422.avi" << "yuvj422p";
    }

    void motionJpegShowsBlackAndWhite()
    {
        // Full-range samples read through the whole path to RGB, as the
        // painter view and the stills show them: bands of black, dark grey,
        // light grey and white keep their levels, neither crushed nor
        // washed out.
        QFETCH(QString, name);
        QFETCH(QString, pixelFormat);
        const QString path = makeMotionJpegBands(m_dir.path(), name, pixelFormat);
        QVERIFY(!path.isEmpty());
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QCOMPARE(input->frameCount(), 3);
        // The last picture first, then back to the start, so the levels must also hold after a
        // jump backwards.
        for (int position : {2, 0}) {
            QVERIFY(input->setPosition(position));
            const Media::Frame frame = input->getFrame();
            QVERIFY(!frame.isNull());
            // Converted to plain 8-bit RGB so that the channels can be compared whatever format
            // toQImage() returns.
            const QImage image = frame.picture().toQImage().convertToFormat(QImage::Format_RGB888);
            QCOMPARE(image.size(), QSize(64, 48));
            // One point for each band, from left to right and at differing heights, so the levels
            // must hold near the top and bottom too.
            const QPoint samples[] = {{8, 24}, {24, 4}, {40, 24}, {60, 44}};
            for (int band = 0; band < 4; ++band) {
                const QColor colour = image.pixelColor(samples[band]);
                // Every channel is held to the same level, so a colour cast fails just as a wrong
                // brightness does.
                for (int value : {colour.red(), colour.green(), colour.blue()}) {
                    // The margin of 4 leaves room for rounding and compression. Taking full-range
                    // samples for video range would, for example, turn 64 into about 56, which is
                    // twice the margin.
                    QVERIFY2(qAbs(value - motionJpegBandLevels[band]) <= 4,
                             qPrintable(QStringLiteral("%1 at %2,%3 of frame %4, not %5")
                                            .arg(colour.name())
                                            .arg(samples[band].x())
                                            .arg(samples[band].y())
                                            .arg(position)
                                            .arg(motionJpegBandLevels[band])));
                }
            }
        }
    }

    void framesCarryTheirSound()
    {
        const QString path = makeClip(m_dir.path(), QStringLiteral("sound.mov"), QStringLiteral("320x240"),
                                      QStringLiteral("25"), 10,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("yuv420p")});
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        // A frame from within the clip, so that the sound has to be found for its time and not
        // just taken from the start.
        QVERIFY(input->setPosition(2));
        const Media::Frame frame = input->getFrame();
        // 48,000 samples a second divided by 25 frames a second. The sound belongs to the single
        // frame, not to a buffer read ahead.
        QCOMPARE(frame.audio().sampleCount(), 1920);
        QCOMPARE(frame.audio().channelCount(), 1);
        QCOMPARE(frame.audio().packing(), Media::AudioPacking::pcm16le);
    }

    // Playing needs pictures and sound only: every extra a frame could carry is
    // turned off before the reader starts.
    void readerIsSetUpForPlaying()
    {
        const QString path = makeClip(m_dir.path(), QStringLiteral("options.mov"), QStringLiteral("320x240"),
                                      QStringLiteral("25"), 3,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("yuv420p")});
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        // The reader belongs to the input and must not be deleted here. Its options are read back
        // after init(), which is where they have to be in force.
        const Media::Reader *reader = input->reader();
        QVERIFY(reader);
        // The one option that must be on; the getters after it must all answer false.
        QVERIFY(reader->allowUnsafeEncodings());
        QVERIFY(!reader->approximateGopStart());
        QVERIFY(!reader->rawVideoEssence());
        QVERIFY(!reader->userFlag());
        QVERIFY(!reader->rawAudioEssence());
        QVERIFY(!reader->produceRawDecodedAudio());
        QVERIFY(!reader->includeAncillaryData());
    }

    void widePicturesAreDecodedAtAQuarter_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("asked");
        // The lists are compared in order, so draft decoding must be asked for before the
        // resolution.
        QTest::newRow("4k") << 4096 << 2160 << QStringList{QStringLiteral("draft 1"), QStringLiteral("resolution 2")};
        // An empty list: at 1920 wide the container must receive neither call.
        QTest::newRow("hd") << 1920 << 1080 << QStringList();
    }

    void widePicturesAreDecodedAtAQuarter()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, asked);
        ReaderFakes::ContainerConfig config;
        config.frames = 3;
        // Without sound only the picture path has to be faked.
        config.audio = false;
        config.encoding = Media::Encodings::r3d();
        // The geometry replaces whatever the encoding came with, so that the width in the data row
        // is the one the input decides on.
        config.encoding.setGeometry(Media::FrameGeometry::fromSize(width, height), true);
        ReaderFakes::DecoderConfig decoderConfig;
        decoderConfig.width = width;
        decoderConfig.height = height;
        // The settings are captured by value, because the maker stays registered and may be called
        // after this scope's variables have changed. It replaces the container for this file type
        // in the whole process, not just in this test.
        Media::ContainerChoice::registerMaker(Util::FileType::r3d(), [config](const Media::OpenSpec &spec) {
            return std::make_unique<ScalableContainer>(spec, config);
        });
        Media::DecoderChoice::registerMaker(CameraRawFamily,
                                            [decoderConfig](Media::Container &, const Media::Encoding &encoding) {
                                                return std::make_unique<ReaderFakes::FakeDecoder>(encoding,
                                                                                                  decoderConfig);
                                            });
        // Rows share the static list; without this the calls of the 4k row would still be there
        // for the hd row. The file camera.r3d named below is not written by the test, as the fake
        // container supplies the frames.
        ScalableContainer::asked.clear();
        std::unique_ptr<MediaInput> input(
            MediaInput::createForFiles(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("camera.r3d"))), {}));
        // The result is only kept here. A failing QVERIFY returns from the function at once, and
        // the fakes would then stay registered for the tests that follow.
        const bool initialized = input->init();
        // An empty maker takes the place of each fake.
        Media::ContainerChoice::registerMaker(Util::FileType::r3d(), Media::ContainerChoice::Maker());
        Media::DecoderChoice::registerMaker(CameraRawFamily, Media::DecoderChoice::Maker());
        QVERIFY(initialized);
        QCOMPARE(ScalableContainer::asked, asked);
    }

    void aspectRatioStampedOnlyWhereMissing()
    {
        const QString path = makeClip(m_dir.path(), QStringLiteral("ratio.mov"), QStringLiteral("320x240"),
                                      QStringLiteral("25"), 3,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                                       QStringLiteral("yuv420p")},
                                      false);
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        const Media::AspectRatio given(16, 9, Media::AspectRatio::DisplayAspectRatio);
        // The ratio is given after init(), so it has to be applied when a frame is read and not
        // while the file is being opened.
        input->setAspectRatio(given);
        // No setPosition() comes first: an input that has just been set up can be read straight
        // away.
        const Media::Frame frame = input->getFrame();
        const std::optional<Media::AspectRatio> streamRatio = input->frameStream()->displayAspectRatio();
        QVERIFY(frame.picture().aspectRatio().isValid());
        // What the stream says wins over the given ratio. A 320x240 picture is 4:3 in square
        // pixels and the given ratio is 16:9, so the two cannot be confused if the stream has a
        // ratio of that kind. Without a valid one the given ratio must show up on the picture.
        if (streamRatio && streamRatio->isValid())
            QCOMPARE(frame.picture().aspectRatio(), *streamRatio);
        else
            QCOMPARE(frame.picture().aspectRatio(), given);
    }

    void brokenFilesFailInit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray(4096, 'x');
        // The length is passed because the bytes contain nulls, at which a plain C string would
        // end. The literal is split because f is a hex digit: written in one piece, the last
        // escape would swallow the first letter of the word after it.
        QTest::newRow("truncated-atom") << QByteArray("\x00\x00\x10\x00" "ftypqt  ", 12);
    }

    void brokenFilesFailInit()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(QStringLiteral("broken.mov"));
        QFile file(path);
        // Every row writes the same name. Opening for writing only empties the file, so nothing of
        // the row before remains.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before the input opens the path, so that the bytes are on disk and not in the
        // buffer.
        file.close();
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        // A failed init() leaves an object that can still be called: it has no frames, gives a
        // null frame and refuses even position 0.
        QVERIFY(!input->init());
        QCOMPARE(input->frameCount(), 0);
        QVERIFY(input->getFrame().isNull());
        QVERIFY(!input->setPosition(0));
    }

    // ffmpeg's AAC starts with the encoder's priming, which the edit list
    // skips; every packet's sound overlaps the packet's before it. The sound
    // of every frame is ffmpeg's sound at that frame's time, from the first
    // frame and after a seek to any frame.
    void aacSoundIsFfmpegsAtEveryFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        // The last entry must be the highest, as the length of the clip is taken from it.
        QTest::addColumn<QList<int>>("seeks");
        // 0 makes the sound as long as the pictures. With 0.85 seconds at 25 frames a second it
        // ends at 21.25 frames, inside frame 21, and frames 22 to 24 have no sound of their own.
        QTest::addColumn<double>("soundSeconds");
        QTest::addColumn<bool>("noise");
        // The largest difference from ffmpeg's sample allowed; -1: only the
        // power of the difference is bounded (1% of the sound's).
        QTest::addColumn<int>("tolerance");
        // At 60000/1001 frames 1 and 2 start inside the first and second
        // packet of sound (800.8 samples a frame, 1,024 a packet).
        QTest::newRow("mp4 at 25") << "aac25.mp4" << "25" << QList<int>{0, 1, 7, 12, 24} << 0.0 << false << 1;
        QTest::newRow("mov at 59.94") << "aac5994.mov" << "60000/1001" << QList<int>{0, 1, 2, 3, 17, 59} << 0.0
                                      << false << 1;
        // The last pictures have no sound: they are silent, and still sought.
        QTest::newRow("sound shorter than the pictures")
            << "aacshort.mp4" << "25" << QList<int>{0, 1, 20, 22, 23, 24} << 0.85 << false << 1;
        // ffmpeg's default: only the substituted noise differs after a seek,
        // far less than sound a packet (or a sample) out of place would.
        QTest::newRow("mp4 at 25 with noise substitution")
            << "aacnoise.mp4" << "25" << QList<int>{0, 1, 7, 24} << 0.0 << true << -1;
    }

    void aacSoundIsFfmpegsAtEveryFrame()
    {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QList<int>, seeks);
        QFETCH(double, soundSeconds);
        QFETCH(bool, noise);
        QFETCH(int, tolerance);
        const QStringList parts = rate.split(QLatin1Char('/'));
        const qint64 numerator = parts[0].toLongLong();
        const qint64 denominator = parts.size() > 1 ? parts[1].toLongLong() : 1;
        // A last seek of 24 gives 25 frames. The duration passed on is frames divided by the rate:
        // 1 second at 25, and 60 × 1001 / 60000 = 1.001 seconds at 59.94.
        const int frames = seeks.last() + 1;
        const QString path =
            makeAacClip(m_dir.path(), name, rate, double(frames) * double(denominator) / double(numerator), soundSeconds,
                        noise);
        QVERIFY(!path.isEmpty());
        // The whole sound is decoded in one go from the start, so no seek of ffmpeg's own enters
        // the reference.
        const QByteArray theirs = TestSupport::MediaFixtures::decode(
            {QStringLiteral("-i"), path}, {QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-f"), QStringLiteral("s16le")});
        QVERIFY(!theirs.isEmpty());
        // Cuts the reference to a range of samples, at 4 bytes each for two 16-bit channels. The
        // cut is never longer than asked for, so the padding below cannot be negative.
        const auto theirsFrom = [&](qint64 sample, qint64 count) {
            QByteArray cut = theirs.mid(int(sample * 4), int(count * 4));
            // ffmpeg's sound may end before the last picture; the reader's is silent there.
            cut.append(QByteArray(int(count * 4) - cut.size(), '\0'));
            return cut;
        };
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QCOMPARE(input->frameCount(), frames);

        QByteArray ours;
        for (int frame = 0; frame < frames; ++frame) {
            QVERIFY(input->setPosition(frame));
            const Media::Frame got = input->getFrame();
            QVERIFY(!got.isNull());
            QCOMPARE(got.audio().channelCount(), 2);
            ours += got.audio().data().toByteArray();
        }
        // The start of the frame after the last is the total length: 48,000 samples for 25 frames
        // at 25, and 48,048 for 60 frames at 59.94.
        const qint64 all = firstSampleOfFrame(frames, numerator, denominator);
        // Checked before the samples, because one sample lost or doubled at a frame boundary would
        // shift all that follows.
        QCOMPARE(qint64(ours.size()), all * 4);
        int at = 0;
        const int played = largestDifference(ours, theirsFrom(0, all), &at);
        // Played from the start, the noise generator runs as it does in ffmpeg, so even the noise
        // row, whose tolerance is -1, is held to a difference of 1.
        QVERIFY2(played >= 0 && played <= qMax(tolerance, 1),
                 qPrintable(QStringLiteral("played from the start: largest difference %1 at sample %2 of %3")
                                .arg(played)
                                .arg(at)
                                .arg(all)));

        for (const int seek : seeks) {
            // From a frame further on, so that each is a real seek.
            QVERIFY(input->setPosition(frames - 1 == seek ? 0 : frames - 1));
            QVERIFY(!input->getFrame().isNull());
            QVERIFY(input->setPosition(seek));
            QByteArray after;
            // Three frames are read where the clip has them, so that the packets after the one
            // sought are checked as well and not just the first.
            const int upTo = qMin(frames, seek + 3);
            for (int frame = seek; frame < upTo; ++frame) {
                const Media::Frame got = input->getFrame();
                QVERIFY(!got.isNull());
                after += got.audio().data().toByteArray();
                // Steps on as playing does. After the last frame the position stays where it is,
                // since one past the end would be refused.
                QVERIFY(input->setPosition(frame + 1 < frames ? frame + 1 : frame));
            }
            const qint64 first = firstSampleOfFrame(seek, numerator, denominator);
            // Worked out from the two rounded starts, not from a fixed length. From frame 1 at
            // 59.94, three frames run from sample 801 to 3204, which is 2,403 samples.
            const qint64 count = firstSampleOfFrame(upTo, numerator, denominator) - first;
            const int difference = largestDifference(after, theirsFrom(first, count), &at);
            const double share = differenceShare(after, theirsFrom(first, count));
            // The length must match in every row. A negative tolerance drops the limit for single
            // samples, but the power of the difference must stay below 1% in all of them.
            QVERIFY2(difference >= 0 && (tolerance < 0 || difference <= tolerance) && share < 0.01,
                     qPrintable(QStringLiteral("after a seek to frame %1: largest difference %2 at sample %3 of %4, "
                                               "%5 of the power")
                                    .arg(seek)
                                    .arg(difference)
                                    .arg(at)
                                    .arg(count)
                                    .arg(share)));
        }
    }

    // Without a picture the reader gives the sound itself, from its first
    // sample and from any sample sought.
    void aacSoundWithoutPictureIsFfmpegs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("mp4") << "aaconly.mp4";
        QTest::newRow("mov") << "aaconly.mov";
    }

    void aacSoundWithoutPictureIsFfmpegs()
    {
        QFETCH(QString, name);
        // The empty rate leaves out the picture. Half a second at 48 kHz is the 24,000 samples
        // used below.
        const QString path = makeAacClip(m_dir.path(), name, QString(), 0.5);
        QVERIFY(!path.isEmpty());
        const QByteArray theirs = TestSupport::MediaFixtures::decode({QStringLiteral("-i"), path},
                                                                     {QStringLiteral("-f"), QStringLiteral("s16le")});
        QVERIFY(!theirs.isEmpty());
        Media::OpenSpec spec;
        // The reader is opened directly here, without an input around it, so the path and the file
        // type have to be set in the specification before create().
        spec.setPrimary(path);
        spec.setFileType(Util::FileType::fromFile(path));
        std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
        QVERIFY(reader);
        QVERIFY(reader->initialize());
        QCOMPARE(reader->audioTracks().size(), 1);
        // The edit's length: half a second.
        QCOMPARE(reader->audioTracks().first().length().value_or(0), qint64(24000));
        // The stream is used through a plain pointer and only while the reader exists.
        Media::UncompressedAudioStream *audio = reader->audioOutputStream();
        QVERIFY(audio);
        const qint64 length = 24000;
        // The starts surround the edge of a 1,024-sample packet by one on each side, include one
        // well inside a packet, return to 0 from further on, and finish 700 samples before the
        // end.
        for (const qint64 at : {qint64(0), qint64(1), qint64(500), qint64(1023), qint64(1024), qint64(1025),
                                qint64(5000), qint64(0), length - 700}) {
            QVERIFY(audio->seek(at));
            // Never asks past the end: from 23,300 only 700 samples are left instead of 4,000.
            const int n = int(qMin<qint64>(4000, length - at));
            const Media::InterleavedAudio got = audio->getAudio(n);
            // Cut to the bytes of n samples, so that a longer buffer would not be taken for a
            // difference in length.
            const QByteArray ours = got.data().left(quint32(got.spec().bytesFor(n))).toByteArray();
            const int difference = largestDifference(ours, theirs.mid(int(at * 4), n * 4));
            QVERIFY2(difference >= 0 && difference <= 1,
                     qPrintable(QStringLiteral("from sample %1: largest difference %2").arg(at).arg(difference)));
        }
    }

    void imageInputIsTheSameStillEverywhere()
    {
        QImage image(64, 32, QImage::Format_RGB888);
        image.fill(QColor(200, 30, 90));
        auto input = std::make_unique<ImageInput>(image);
        // A still has no length of its own, so the count is 0 although frames can be read from it.
        QCOMPARE(input->frameCount(), 0);
        // Any position is accepted but none is kept: after asking for 17 it still reports 0. A
        // clip with no frames refuses even 0.
        QVERIFY(input->setPosition(17));
        QCOMPARE(input->position(), 0);
        const Media::Frame frame = input->getFrame();
        // A second read gives a frame again, and a still has no sound.
        QVERIFY(input->getFrame().audio().isNull());
        const QImage shown = frame.picture().toQImage();
        QCOMPARE(shown.size(), QSize(64, 32));
        // Through Y'CbCr and back.
        QVERIFY(near(shown.pixelColor(10, 10), QColor(200, 30, 90), 2));
    }
};

// The pictures stay in memory as QImage, which needs no GUI application, so these tests run
// without a display.
QTEST_GUILESS_MAIN(TestFrameInputs)

#include "tst_frameinputs.moc"
