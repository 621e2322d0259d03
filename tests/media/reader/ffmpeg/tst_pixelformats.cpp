// Every pixel format libavcodec gives for the codecs the logger reads, read
// through the whole reading framework (container, stream, the decoder family
// that takes the file) and set beside ffmpeg's own picture of the same frame:
// each is shown right or refused when the file opens, with a message that
// names the format. A null or blank picture is never the answer.

#include "media/ownedpicture.h"
#include "media/picture.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/dnx/dnxdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "media/reader/picturestream.h"
#include "media/reader/reader.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/filetype.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int Frames = 3;

struct Size
{
    int width;
    int height;
};

//! The mean and largest difference of two planes of width x height, each
//! sample on its own or, with a block, each block's mean: decoders and
//! scalers may place and filter chroma samples differently (a 4:4:4 stream
//! handed out as 4:2:2, a 4:2:0 one up-sampled by another filter), which
//! moves single samples at sharp colour edges but not the blocks' colours.
struct Difference
{
    double mean = 0;
    double largest = 0;
};

Difference differenceOf(const QByteArray &ours, const QByteArray &theirs, int width, int height, int blockWidth,
                        int blockHeight)
{
    Difference d;
    if (ours.size() != theirs.size() || ours.size() != width * height) {
        d.mean = 255;
        d.largest = 255;
        return d;
    }
    double sum = 0;
    int blocks = 0;
    for (int top = 0; top + blockHeight <= height; top += blockHeight) {
        for (int left = 0; left + blockWidth <= width; left += blockWidth) {
            int step = 0;
            for (int y = top; y < top + blockHeight; ++y) {
                for (int x = left; x < left + blockWidth; ++x)
                    step += int(uchar(ours[y * width + x])) - int(uchar(theirs[y * width + x]));
            }
            const double mean = std::abs(double(step) / (blockWidth * blockHeight));
            sum += mean;
            d.largest = qMax(d.largest, mean);
            ++blocks;
        }
    }
    d.mean = blocks > 0 ? sum / blocks : 255;
    return d;
}

//! The picture's whole frame as 8-bit 4:4:4 planes (Y', then Cb, then Cr),
//! tight, made by the picture converter the view uses for layouts it does
//! not sample itself; empty when it cannot be converted.
QByteArray planes444(const Media::Picture &picture, const Size &size)
{
    if (picture.isNull() || picture.frameSize().width() < size.width || picture.frameSize().height() < size.height)
        return QByteArray();
    Media::OwnedPicture converted(Media::PackingYuv444p, 1, 0, Media::FrameGeometry::fromSize(size.width, size.height),
                                  Media::ColorTable());
    if (converted.isNull())
        return QByteArray();
    converted.picture().setYcbcrMatrix(picture.ycbcrMatrix());
    if (!Media::Picture::convertActiveTo(converted.picture(), picture))
        return QByteArray();
    QByteArray out;
    for (int plane = 0; plane < 3; ++plane) {
        for (int line = 0; line < size.height; ++line)
            out += converted.picture().plane(plane).line(line).toByteArray().left(size.width);
    }
    return out;
}

} // namespace

class TestPixelFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachFormatIsShownOrRefused_data();
    void eachFormatIsShownOrRefused();

private:
    QTemporaryDir m_dir;
};

void TestPixelFormats::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg", "ffprobe"});
    QVERIFY(m_dir.isValid());
    Media::registerCodecDecoders();
    Media::registerDnxDecoders();
    Media::registerMxfContainers();
    Media::registerMovContainer();
    Media::registerMpeg2Container();
    Media::registerFfmpegFormats();
}

void TestPixelFormats::eachFormatIsShownOrRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QSize>("size");
    // Empty: shown; else a fragment of the warning that refuses the file.
    QTest::addColumn<QString>("refusal");

    const QSize small(64, 48), dnx(256, 144), pal(720, 576), ntsc(720, 480);
    const QStringList prores{"-c:v", "prores_ks", "-profile:v"};
    const QStringList dnxhr{"-c:v", "dnxhd", "-profile:v"};
    const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
    const QStringList x265{"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params", "log-level=none"};
    const QStringList mpeg2{"-c:v", "mpeg2video"};
    const QStringList mjpeg{"-c:v", "mjpeg"};
    const QStringList dv{"-c:v", "dvvideo"};
    const QStringList full{"-color_range", "pc"};

    struct Row
    {
        const char *name;
        QString file;
        QStringList options;
        QString pixelFormat;
        QSize size;
        QString refusal;
    };
    const QList<Row> rows{
        {"ProRes 422 HQ", "prores-hq.mov", prores + QStringList{"3"}, "yuv422p10le", small, {}},
        {"ProRes 4444", "prores-4444.mov", prores + QStringList{"4"}, "yuv444p10le", small, {}},
        {"ProRes 4444 with alpha", "prores-4444-alpha.mov", prores + QStringList{"4"}, "yuva444p10le", small, {}},
        {"ProRes 4444 XQ", "prores-xq.mov", prores + QStringList{"5"}, "yuv444p10le", small, {}},
        {"ProRes 4444 XQ with alpha", "prores-xq-alpha.mov", prores + QStringList{"5"}, "yuva444p10le", small, {}},
        {"DNxHR HQ in MOV", "dnxhr-hq.mov", dnxhr + QStringList{"dnxhr_hq"}, "yuv422p", dnx, {}},
        {"DNxHR HQX in MOV", "dnxhr-hqx.mov", dnxhr + QStringList{"dnxhr_hqx"}, "yuv422p10le", dnx, {}},
        {"DNxHR 444 in MOV", "dnxhr-444.mov", dnxhr + QStringList{"dnxhr_444"}, "yuv444p10le", dnx, {}},
        {"DNxHR 444 RGB in MOV", "dnxhr-444-rgb.mov", dnxhr + QStringList{"dnxhr_444"}, "gbrp10le", dnx, {}},
        {"DNxHR HQX in MXF", "dnxhr-hqx.mxf", dnxhr + QStringList{"dnxhr_hqx"}, "yuv422p10le", dnx, {}},
        {"DNxHR 444 in MXF", "dnxhr-444.mxf", dnxhr + QStringList{"dnxhr_444"}, "yuv444p10le", dnx, {}},
        {"DNxHR 444 RGB in MXF", "dnxhr-444-rgb.mxf", dnxhr + QStringList{"dnxhr_444"}, "gbrp10le", dnx, {}},
        // The most common forms, at a size whose chroma blocks are many.
        {"H.264 4:2:0 8-bit", "h264-420.mov", x264, "yuv420p", dnx, {}},
        {"HEVC 4:2:0 8-bit", "hevc-420.mov", x265, "yuv420p", dnx, {}},
        {"H.264 High 4:2:2 8-bit", "h264-422.mov", x264, "yuv422p", small, {}},
        {"H.264 High 4:2:2 10-bit", "h264-422-10.mov", x264, "yuv422p10le", small, {}},
        {"H.264 High 10 4:2:0", "h264-420-10.mov", x264, "yuv420p10le", small, {}},
        {"H.264 4:4:4 8-bit", "h264-444.mov", x264, "yuv444p", small, {}},
        {"H.264 4:4:4 10-bit", "h264-444-10.mov", x264, "yuv444p10le", small, {}},
        {"H.264 4:4:4 RGB", "h264-rgb.mov", x264, "gbrp", small, {}},
        {"H.264 full range 4:2:0", "h264-j420.mov", x264, "yuvj420p", small, {}},
        {"H.264 full range 4:2:2", "h264-j422.mov", x264, "yuvj422p", small, {}},
        {"H.264 full range 4:4:4", "h264-j444.mov", x264, "yuvj444p", small, {}},
        // Full range said by the stream alone, on a format of the studio range.
        {"H.264 full range 4:2:0 10-bit", "h264-420-10-full.mov", x264 + full, "yuv420p10le", small, {}},
        {"H.264 full range 4:2:2 10-bit", "h264-422-10-full.mov", x264 + full, "yuv422p10le", small, {}},
        {"HEVC 4:2:2 8-bit", "hevc-422.mov", x265, "yuv422p", small, {}},
        {"HEVC full range 4:2:2", "hevc-j422.mov", x265, "yuvj422p", small, {}},
        {"HEVC full range 4:2:2 10-bit", "hevc-422-10-full.mov", x265 + full, "yuv422p10le", small, {}},
        {"HEVC 4:4:4 8-bit", "hevc-444.mov", x265, "yuv444p", small, {}},
        {"HEVC Main 10", "hevc-420-10.mov", x265, "yuv420p10le", small, {}},
        {"HEVC 4:2:2 10-bit", "hevc-422-10.mov", x265, "yuv422p10le", small, {}},
        {"HEVC 4:4:4 10-bit", "hevc-444-10.mov", x265, "yuv444p10le", small, {}},
        {"HEVC 4:2:0 12-bit", "hevc-420-12.mov", x265, "yuv420p12le", small, {}},
        {"HEVC 4:2:2 12-bit", "hevc-422-12.mov", x265, "yuv422p12le", small, {}},
        {"HEVC 4:4:4 12-bit", "hevc-444-12.mov", x265, "yuv444p12le", small, {}},
        {"HEVC 4:4:4 RGB 8-bit", "hevc-rgb.mov", x265, "gbrp", small, {}},
        {"HEVC 4:4:4 RGB 10-bit", "hevc-rgb-10.mov", x265, "gbrp10le", small, {}},
        {"HEVC 4:4:4 RGB 12-bit", "hevc-rgb-12.mov", x265, "gbrp12le", small, {}},
        {"HEVC monochrome", "hevc-gray.mov", x265, "gray", small, {}},
        {"HEVC monochrome 10-bit", "hevc-gray-10.mov", x265, "gray10le", small, {}},
        {"HEVC monochrome 12-bit", "hevc-gray-12.mov", x265, "gray12le", small, {}},
        {"MPEG-2 4:2:2 in MOV", "mpeg2-422.mov", mpeg2, "yuv422p", small, {}},
        {"MPEG-2 4:2:2 program stream", "mpeg2-422.mpg", mpeg2, "yuv422p", small, {}},
        // The generic long-GOP labels name no raster: the descriptor's holds.
        {"MPEG-2 4:2:2 in MXF", "mpeg2-422.mxf", mpeg2, "yuv422p", small, {}},
        {"MPEG-2 4:2:0 in MXF", "mpeg2-420.mxf", mpeg2, "yuv420p", small, {}},
        {"MPEG-2 4:2:2 in MXF at PAL size", "mpeg2-422-pal.mxf", mpeg2, "yuv422p", pal, {}},
        {"MPEG-2 4:2:0 program stream", "mpeg2-420.mpg", mpeg2, "yuv420p", small, {}},
        {"DV PAL", "dv-pal.dv", dv, "yuv420p", pal, {}},
        {"DV NTSC", "dv-ntsc.dv", dv, "yuv411p", ntsc, {}},
        {"DV50", "dv50.dv", dv, "yuv422p", pal, {}},
        {"DV PAL in MOV", "dv-pal.mov", dv, "yuv420p", pal, {}},
        {"DV NTSC in MOV", "dv-ntsc.mov", dv, "yuv411p", ntsc, {}},
        {"Motion JPEG 4:2:0 in MOV", "mjpeg-420.mov", mjpeg, "yuvj420p", small, {}},
        {"Motion JPEG 4:2:2 in MOV", "mjpeg-422.mov", mjpeg, "yuvj422p", small, {}},
        {"Motion JPEG 4:4:4 in MOV", "mjpeg-444.mov", mjpeg, "yuvj444p", small, {}},
        {"Motion JPEG 4:2:0 in AVI", "mjpeg-420.avi", mjpeg, "yuvj420p", small, {}},
        {"Motion JPEG 4:2:2 in AVI", "mjpeg-422.avi", mjpeg, "yuvj422p", small, {}},
        // The FFmpeg container keeps to its own table of formats.
        {"Motion JPEG 4:4:4 in AVI", "mjpeg-444.avi", mjpeg, "yuvj444p", small, "AvFormatContainer: not handling pix_fmt"},
        {"H.264 4:4:4 10-bit in AVI", "h264-444-10.avi", x264, "yuv444p10le", small,
         "AvFormatContainer: not handling pix_fmt"},
        {"H.264 4:2:2 in AVI", "h264-422.avi", x264, "yuv422p", small, {}},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.file << row.options << row.pixelFormat << row.size << row.refusal;
}

void TestPixelFormats::eachFormatIsShownOrRefused()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(QString, pixelFormat);
    QFETCH(QSize, size);
    QFETCH(QString, refusal);

    const QString path = m_dir.filePath(file);
    const QString source = QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(size.width()).arg(size.height());
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                                         "lavfi", "-i", source, "-frames:v", QString::number(Frames),
                                                         "-pix_fmt", pixelFormat}
                                                 + options + QStringList{path},
                                             nullptr, &err)
                 == 0,
             err.constData());
    const QMap<QString, QString> probed = TestSupport::MediaFixtures::probe(path, "v", {"pix_fmt", "color_range"});
    QVERIFY2(!probed.value("pix_fmt").isEmpty(), qPrintable(file));

    TestSupport::MessageLog log;
    Media::OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::fromFile(path));
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    QVERIFY(reader);
    const bool opened = reader->initialize() && reader->pictureStream();
    if (!refusal.isEmpty()) {
        QVERIFY2(!opened, "a format the reader cannot show was opened");
        QVERIFY2(log.contains(QtWarningMsg, QStringList{refusal, pixelFormat}), qPrintable(log.warningText()));
        return;
    }
    QVERIFY2(opened, qPrintable(log.warningText()));

    // Grey pictures in the range the codec means where the stream says
    // nothing (the limited one): libswscale takes grey as full range. One
    // that says full range is read so (x265 says so of ffmpeg's grey).
    const QStringList range = pixelFormat.startsWith("gray") && probed.value("color_range") != "pc"
                                  ? QStringList{"-vf", "scale=in_range=tv:out_range=tv"}
                                  : QStringList{};
    const QByteArray decoded = TestSupport::MediaFixtures::decode(
        {"-i", path}, QStringList{"-map", "0:v:0"} + range + QStringList{"-f", "rawvideo", "-pix_fmt", "yuv444p"});
    const int frameBytes = 3 * size.width() * size.height();
    QCOMPARE(decoded.size(), Frames * frameBytes);
    const Size picture{size.width(), size.height()};
    for (int frame = 0; frame < Frames; ++frame) {
        const QByteArray ours = planes444(reader->pictureStream()->getPicture(), picture);
        QVERIFY2(!ours.isEmpty(), qPrintable(QStringLiteral("frame %1 has no picture: %2")
                                                  .arg(frame)
                                                  .arg(log.warningText())));
        const QByteArray theirs = decoded.mid(frame * frameBytes, frameBytes);
        // Each plane on its own: a blank or grey picture, swapped chroma or a
        // wrong range each move one plane's mean by far more than rounding,
        // dithering and the scalers' filters do.
        const int planeBytes = size.width() * size.height();
        QString wrong;
        for (int plane = 0; plane < 3 && wrong.isEmpty(); ++plane) {
            const bool chroma = plane > 0;
            const Difference d =
                differenceOf(ours.mid(plane * planeBytes, planeBytes), theirs.mid(plane * planeBytes, planeBytes),
                             size.width(), size.height(), chroma ? 4 : 1, chroma ? 2 : 1);
            if (d.mean > (chroma ? 4.0 : 1.5))
                wrong = QStringLiteral("frame %1 plane %2: mean difference %3, largest %4")
                            .arg(frame)
                            .arg(plane)
                            .arg(d.mean, 0, 'f', 2)
                            .arg(d.largest, 0, 'f', 1);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

QTEST_GUILESS_MAIN(TestPixelFormats)
#include "tst_pixelformats.moc"
