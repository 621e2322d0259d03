#include "media/reader/framestream.h"
#include "media/reader/reader.h"
#include "player/imageinput.h"
#include "player/mediainput.h"

#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/readerfakes.h"
#include "player_testsupport.h"
#include "support/mediafixtures.h"

#include <QFile>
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
    static QStringList asked;
};

QStringList ScalableContainer::asked;

constexpr Media::Encoding::Family CameraRawFamily = 28;

} // namespace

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
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(input->init());
        QCOMPARE(input->frameCount(), frames);
        const QStringList parts = rate.split(QLatin1Char('/'));
        const Media::FrameRate streamRate = input->frameStream()->frameRate();
        QCOMPARE(streamRate.numerator() * (parts.size() > 1 ? parts[1].toInt() : 1),
                 streamRate.denominator() * parts[0].toInt());

        QVERIFY(input->setPosition(0));
        Media::Frame first = input->getFrame();
        QVERIFY(!first.isNull());
        QVERIFY2(!lumaMd5(first.picture()).isEmpty(), qPrintable(Media::pixelPackingName(first.picture().packing())));
        const QStringList expected = ffmpegLumaMd5s(path);
        QCOMPARE(expected.size(), frames);
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), frames);

        // In order as playing reads them, then jumps both ways across GOPs.
        QList<int> positions;
        for (int i = 0; i < frames; ++i)
            positions << i;
        positions << frames - 1 << 0 << frames / 2 << 1 << frames - 2 << frames / 3 << frames / 3 + 1;
        for (int position : positions) {
            QVERIFY2(input->setPosition(position), qPrintable(QStringLiteral("seek to %1").arg(position)));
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
        for (int position : {2, 0}) {
            QVERIFY(input->setPosition(position));
            const Media::Frame frame = input->getFrame();
            QVERIFY(!frame.isNull());
            const QImage image = frame.picture().toQImage().convertToFormat(QImage::Format_RGB888);
            QCOMPARE(image.size(), QSize(64, 48));
            const QPoint samples[] = {{8, 24}, {24, 4}, {40, 24}, {60, 44}};
            for (int band = 0; band < 4; ++band) {
                const QColor colour = image.pixelColor(samples[band]);
                for (int value : {colour.red(), colour.green(), colour.blue()}) {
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
        QVERIFY(input->setPosition(2));
        const Media::Frame frame = input->getFrame();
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
        const Media::Reader *reader = input->reader();
        QVERIFY(reader);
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
        QTest::newRow("4k") << 4096 << 2160 << QStringList{QStringLiteral("draft 1"), QStringLiteral("resolution 2")};
        QTest::newRow("hd") << 1920 << 1080 << QStringList();
    }

    void widePicturesAreDecodedAtAQuarter()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, asked);
        ReaderFakes::ContainerConfig config;
        config.frames = 3;
        config.audio = false;
        config.encoding = Media::Encodings::r3d();
        config.encoding.setGeometry(Media::FrameGeometry::fromSize(width, height), true);
        ReaderFakes::DecoderConfig decoderConfig;
        decoderConfig.width = width;
        decoderConfig.height = height;
        Media::ContainerChoice::registerMaker(Util::FileType::r3d(), [config](const Media::OpenSpec &spec) {
            return std::make_unique<ScalableContainer>(spec, config);
        });
        Media::DecoderChoice::registerMaker(CameraRawFamily,
                                            [decoderConfig](Media::Container &, const Media::Encoding &encoding) {
                                                return std::make_unique<ReaderFakes::FakeDecoder>(encoding,
                                                                                                  decoderConfig);
                                            });
        ScalableContainer::asked.clear();
        std::unique_ptr<MediaInput> input(
            MediaInput::createForFiles(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("camera.r3d"))), {}));
        const bool initialized = input->init();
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
        input->setAspectRatio(given);
        const Media::Frame frame = input->getFrame();
        const std::optional<Media::AspectRatio> streamRatio = input->frameStream()->displayAspectRatio();
        QVERIFY(frame.picture().aspectRatio().isValid());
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
        QTest::newRow("truncated-atom") << QByteArray("\x00\x00\x10\x00" "ftypqt  ", 12);
    }

    void brokenFilesFailInit()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(QStringLiteral("broken.mov"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        std::unique_ptr<MediaInput> input(MediaInput::createForFiles(QUrl::fromLocalFile(path), {}));
        QVERIFY(!input->init());
        QCOMPARE(input->frameCount(), 0);
        QVERIFY(input->getFrame().isNull());
        QVERIFY(!input->setPosition(0));
    }

    void imageInputIsTheSameStillEverywhere()
    {
        QImage image(64, 32, QImage::Format_RGB888);
        image.fill(QColor(200, 30, 90));
        auto input = std::make_unique<ImageInput>(image);
        QCOMPARE(input->frameCount(), 0);
        QVERIFY(input->setPosition(17));
        QCOMPARE(input->position(), 0);
        const Media::Frame frame = input->getFrame();
        QVERIFY(input->getFrame().audio().isNull());
        const QImage shown = frame.picture().toQImage();
        QCOMPARE(shown.size(), QSize(64, 32));
        // Through Y'CbCr and back.
        QVERIFY(near(shown.pixelColor(10, 10), QColor(200, 30, 90), 2));
    }
};

QTEST_GUILESS_MAIN(TestFrameInputs)

#include "tst_frameinputs.moc"
