/*
 * Runs each decoder on a short clip encoded for the occasion and compares its pictures with
 * reference frames made from the same file. A table row supplies a factory, the encoding, the
 * encoder options, the reference format and the packing the decoder should choose. The test body
 * is the same for all rows: make the clip, build the reference, create the decoder, feed it the
 * packets, then compare count, packing and frames in that order. Frames are matched by index, so
 * their output order counts as well.
 */
#include "codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/codec/avcintradecoder.h"
#include "media/reader/codec/dvdecoder.h"
#include "media/reader/codec/hevcdecoder.h"
#include "media/reader/codec/j2kdecoder.h"
#include "media/reader/codec/mjpegdecoder.h"
#include "media/reader/codec/mpeg2decoder.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Media;
using namespace CodecFixtures;

namespace {

using Factory = std::function<std::unique_ptr<VideoDecoder>(const Encoding &)>;

// Works on its own copy of the encoding, so the object passed in keeps its geometry. It serves the
// rows that set the picture size themselves.
Encoding sized(Encoding encoding, int width, int height)
{
    encoding.setGeometry(FrameGeometry::fromSize(width, height), true);
    return encoding;
}

} // namespace

// Lets a Factory be stored in a QVariant, which is how test columns keep their values. The macro
// specialises a Qt template and therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Factory)

//! Every decoder of the codec layer against ffmpeg's own decode of the same
//! file: byte-equal where no conversion is involved, else PSNR >= 35 dB.
class TestVideoDecoders : public QObject
{
    Q_OBJECT

private slots:
    void againstFfmpeg_data();
    void againstFfmpeg();
};

void TestVideoDecoders::againstFfmpeg_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("reference");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<int>("packing");

    // The factories put a constructor call into the table, so that each row starts with a new
    // decoder and nothing carries over from the previous one.
    const Factory mpeg2 = [](const Encoding &e) { return std::make_unique<Mpeg2Decoder>(e); };
    const Factory j2k = [](const Encoding &e) { return std::make_unique<J2kDecoder>(e); };
    const Factory dv = [](const Encoding &e) { return std::make_unique<DvDecoder>(e); };
    const Factory mjpeg = [](const Encoding &e) { return std::make_unique<MjpegDecoder>(e); };
    const Factory hevc = [](const Encoding &e) { return std::make_unique<HevcDecoder>(e); };
    // This decoder also wants a frame rate; 25/1 matches the rate at which the clips are made.
    const Factory avcIntra = [](const Encoding &e) {
        return std::make_unique<AvcIntraDecoder>(e, FrameRate(25, 1, false));
    };
    const QStringList yuv422p{"-pix_fmt", "yuv422p"};
    const QStringList yuyv{"-pix_fmt", "yuyv422"};

    // The coded picture has 608 rows, and the reference crops the upper 32: 608 - 32 = 576. The
    // decoder has to leave out the same rows to reach 720 * 576 * 2 = 829440 bytes.
    QTest::newRow("IMX-like 4:2:2 intra 720x608")
        << mpeg2 << Encodings::imx50_pal() << "imx.m2v" << "720x608"
        << QStringList{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-g", "1", "-flags", "+ildct+ilme", "-top", "1",
                       "-b:v", "50M", "-f", "mpeg2video"}
        << QStringList{"-vf", "crop=720:576:0:32", "-pix_fmt", "yuv422p"} << 720 * 576 * 2 << true
        << int(PackingYuv422p);
    // With B-frames the coded order can differ from the display order, so this row also checks
    // that pictures come out in display order.
    QTest::newRow("XDCAM HD 4:2:2 long GOP 1080i")
        << mpeg2 << Encodings::xdcam_hd_422_cbr_1080i() << "xd.m2v" << "1920x1080"
        << QStringList{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-g", "6", "-bf", "2", "-flags", "+ildct+ilme",
                       "-top", "1", "-b:v", "50M", "-f", "mpeg2video"}
        << yuv422p << 1920 * 1080 * 2 << true << int(PackingYuv422p);
    QTest::newRow("XDCAM EX 4:2:0 720p")
        << mpeg2 << sized(Encodings::xdcam_hd_ex_sp_420_cbr_720p(), 1280, 720) << "ex.m2v" << "1280x720"
        << QStringList{"-c:v", "mpeg2video", "-pix_fmt", "yuv420p", "-g", "6", "-bf", "2", "-f", "mpeg2video"}
        << QStringList{"-pix_fmt", "yuv420p"} << 1280 * 720 * 3 / 2 << true << int(PackingYuv420p);
    QTest::newRow("JPEG 2000 4:2:2")
        << j2k << sized(Encodings::jpeg2000(), 352, 288) << "j.mov" << "352x288"
        << QStringList{"-c:v", "jpeg2000", "-pix_fmt", "yuv422p"} << yuv422p << 352 * 288 * 2 << true
        << int(PackingYuv422p);
    // The stream is 4:2:0 but the output is packed 4:2:2, so chroma rows have to be interpolated
    // and the result depends on the filter. DV50 below is 4:2:2 already and only needs repacking,
    // hence an exact match.
    QTest::newRow("DV25 PAL (4:2:0)")
        << dv << Encodings::misc_dv() << "dv25.dv" << "720x576"
        << QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-f", "dv"} << yuyv << 720 * 576 * 2 << false
        << int(PackingYuv422);
    QTest::newRow("DV50 PAL")
        << dv << Encodings::dv50_pal() << "dv50.dv" << "720x576"
        << QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-f", "dv"} << yuyv << 720 * 576 * 2 << true
        << int(PackingYuv422);
    // 1440 is the stored width of this format; the frames are compared at that width, without
    // stretching to 1920.
    QTest::newRow("DVCPRO HD 1080i50")
        << dv << Encodings::misc_dv_100() << "dv100.dv" << "1440x1080"
        << QStringList{"-c:v", "dvvideo", "-pix_fmt", "yuv422p", "-r", "25", "-f", "dv"} << yuyv << 1440 * 1080 * 2
        << true << int(PackingYuv422);
    QTest::newRow("Motion JPEG")
        << mjpeg << sized(Encodings::mjpg(), 352, 288) << "m.avi" << "352x288"
        << QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"} << yuyv << 352 * 288 * 2 << false
        << int(PackingYuv422);
    // Chroma is enlarged in both directions to reach 4:4:4, giving three full planes of 1280 * 720
    // bytes, so PSNR decides here.
    QTest::newRow("HEVC 8-bit to 4:4:4")
        << hevc << sized(Encodings::hevc(), 1280, 720) << "h8.hevc" << "1280x720"
        << QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-x265-params",
                       "hash=1:log-level=error"}
        << QStringList{"-pix_fmt", "yuv444p"} << 1280 * 720 * 3 << false << int(PackingYuv444p);
    // Converting 10-bit 4:2:2 to v210 only rearranges samples, so bytes can be compared. A row is
    // 1920 / 48 * 128 = 5120 bytes.
    QTest::newRow("HEVC 10-bit 4:2:2 to v210")
        << hevc << sized(Encodings::hevc(), 1920, 1080) << "h10.hevc" << "1920x1080"
        << QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv422p10le", "-x265-params",
                       "hash=1:log-level=error"}
        << QStringList{"-c:v", "v210"} << 5120 * 1080 << true << int(PackingUyvy10);
    // Three planes with two bytes a sample make 6 bytes a pixel: 640 * 360 * 6 = 1382400.
    QTest::newRow("HEVC 12-bit gets pictures (4:4:4 12-bit)")
        << hevc << sized(Encodings::hevc(), 640, 360) << "h12.hevc" << "640x360"
        << QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv444p12le", "-x265-params",
                       "hash=1:log-level=error"}
        << QStringList{"-pix_fmt", "yuv444p12le"} << 640 * 360 * 6 << true << int(PackingYuv444p12);
    QTest::newRow("AVC-Intra 100 1080p")
        << avcIntra << Encodings::avc100_1080p() << "ai.h264" << "1920x1080"
        << QStringList{"-c:v", "libx264", "-avcintra-class", "100", "-pix_fmt", "yuv422p10le", "-r", "25"}
        << QStringList{"-c:v", "v210"} << 5120 * 1080 << true << int(PackingUyvy10);
}

void TestVideoDecoders::againstFfmpeg()
{
    QFETCH(Factory, factory);
    QFETCH(Encoding, encoding);
    QFETCH(QString, file);
    QFETCH(QString, size);
    QFETCH(QStringList, options);
    QFETCH(QStringList, reference);
    QFETCH(int, frameBytes);
    QFETCH(bool, exact);
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/') + file;
    QVERIFY(make(path, size, "25", 3, options));
    // The qualified name is needed because the local list called reference hides the function.
    const QList<QByteArray> expected = CodecFixtures::reference(path, reference, frameBytes);
    QCOMPARE(expected.size(), 3);
    std::unique_ptr<VideoDecoder> decoder = factory(encoding);
    int packing = 0;
    const QList<QByteArray> decoded = decodeAll(*decoder, packets(path), 0, &packing);
    QCOMPARE(decoded.size(), expected.size());
    // QTEST reads the expected value from the column itself, which is why packing is not fetched
    // above.
    QTEST(packing, "packing");
    for (int i = 0; i < decoded.size(); ++i) {
        if (exact) {
            // Finds the first differing byte for the message. If one frame is merely a shorter
            // copy of the other, the loop stops at the end of the shorter one and the two sizes in
            // the message tell them apart.
            int at = 0;
            while (at < decoded[i].size() && at < expected[i].size() && decoded[i][at] == expected[i][at])
                ++at;
            QVERIFY2(decoded[i] == expected[i], qPrintable(QString("frame %1 differs at byte %2 of %3/%4")
                                                               .arg(i).arg(at).arg(decoded[i].size()).arg(expected[i].size())));
        } else {
            QVERIFY2(psnr(decoded[i], expected[i]) >= 35, qPrintable(QString::number(psnr(decoded[i], expected[i]))));
        }
    }
}

QTEST_GUILESS_MAIN(TestVideoDecoders)
#include "tst_videodecoders.moc"
