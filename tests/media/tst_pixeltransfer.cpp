/*
 * Checks the pixel conversion kernels against independent results: swscale through swsConvert, the
 * V210 codec through encodeV210 and decodeV210, the per-pixel ycbcrToRgb, and literal values. A
 * typical test fills an Image or a byte array with repeatable samples, runs one kernel into
 * Planes444 or a plain buffer, and compares that with the reference, exactly or within a small
 * tolerance. Buffers are often prefilled with a marker value so that missing or stray writes show.
 * The vector level chosen by setPixelSimd is shared by the whole process, so the test that changes
 * it puts it back.
 */
#include "media/bandpool.h"
#include "media/colortable.h"
#include "media/picturescaling.h"
#include "media/pixeltransfer.h"
#include "media_swsoracle.h"

#include <QtTest>

using namespace MediaOracle;
using namespace Media;

namespace {

// Output buffer for the kernels: three full-size planes without line padding, so pixel x of a line
// is sample line * width + x in each of them. The planes start as zeros.
struct Planes444
{
    // u and v are copied from y, which works because y is declared before them and members are
    // initialised in declaration order. The copies share their bytes at first; the non-const
    // data() in the accessors detaches them, so writing one plane does not change the others.
    Planes444(int w, int h, int bytes = 1) : width(w), height(h), y(w * h * bytes, '\0'), u(y), v(y) {}
    int width, height;
    QByteArray y, u, v;
    uint8_t *py() { return reinterpret_cast<uint8_t *>(y.data()); }
    uint8_t *pu() { return reinterpret_cast<uint8_t *>(u.data()); }
    uint8_t *pv() { return reinterpret_cast<uint8_t *>(v.data()); }
    // The 16-bit views need an object built with bytes = 2; with the default of 1 the planes hold
    // half as many 16-bit samples as there are pixels.
    uint16_t *py16() { return reinterpret_cast<uint16_t *>(y.data()); }
    uint16_t *pu16() { return reinterpret_cast<uint16_t *>(u.data()); }
    uint16_t *pv16() { return reinterpret_cast<uint16_t *>(v.data()); }
    // Returns the largest difference found in the three planes. Each plane is compared as one run
    // of bytes without looking at strides, so the reference must have unpadded lines too.
    int diff(Image &ref) const
    {
        int m = 0;
        const QByteArray *ours[3] = {&y, &u, &v};
        for (int p = 0; p < 3; ++p)
            m = std::max(m, maxDiff(reinterpret_cast<const uint8_t *>(ours[p]->constData()), ref.plane(p),
                                    size_t(ours[p]->size())));
        return m;
    }
    // The same for 16-bit samples; maxDiff is given a count of samples here, hence the byte size
    // divided by 2.
    int diff16(Image &ref) const
    {
        int m = 0;
        const QByteArray *ours[3] = {&y, &u, &v};
        for (int p = 0; p < 3; ++p)
            m = std::max(m, maxDiff(reinterpret_cast<const uint16_t *>(ours[p]->constData()), ref.plane16(p),
                                    size_t(ours[p]->size() / 2)));
        return m;
    }
};

// The result points into img and owns nothing, so img must outlive it. Strides stay in bytes, also
// for 16-bit formats.
PlanarSource sourceOf(const Image &img)
{
    return {img.planes[0], img.planes[1], img.planes[2], img.strides[0], img.strides[1], img.strides[2]};
}

//! 10-bit 4:2:2 samples whose chroma is that of every even pixel of a 4:4:4 image.
Image subsampleTo422p10(const uint8_t *y, const uint8_t *u, const uint8_t *v, int w, int h, int factor)
{
    // factor brings the input to 10 bits: with 4, an 8-bit 254 becomes 1016.
    Image out(AV_PIX_FMT_YUV422P10LE, w, h);
    for (int line = 0; line < h; ++line)
        for (int x = 0; x < w; ++x) {
            // Strides are in bytes while plane16 is indexed in samples, hence the division by 2.
            out.plane16(0)[line * out.strides[0] / 2 + x] = uint16_t(y[line * w + x] * factor);
            // Chroma of odd pixels is dropped, not averaged in: pixels 4 and 5 both end up with
            // the chroma of pixel 4, stored at index 2.
            if (!(x & 1)) {
                out.plane16(1)[line * out.strides[1] / 2 + x / 2] = uint16_t(u[line * w + x] * factor);
                out.plane16(2)[line * out.strides[2] / 2 + x / 2] = uint16_t(v[line * w + x] * factor);
            }
        }
    return out;
}

} // namespace

class TestPixelTransfer : public QObject
{
    Q_OBJECT

private slots:
    void rgbMatrixAgainstSwscale_data();
    void rgbMatrixAgainstSwscale();
    void yuvToRgbAgainstSwscale_data();
    void yuvToRgbAgainstSwscale();
    void repackingsAgainstSwscale_data();
    void repackingsAgainstSwscale();
    void v210AgainstLibavcodec_data();
    void v210AgainstLibavcodec();
    void matroxToV210AgainstLibavcodec();
    void matroxBlockRoundTrip();
    void matroxRectCopyRepacksBlocks();
    void fixedValues();
    void paletteAndMono();
    void swapLines();
    void yuv444_12ToRgb();
    void uyvy10Strides();
    void oddSizesStayInsideTheirLines();
    void oddWidthPacked422FillsEveryColumn_data();
    void oddWidthPacked422FillsEveryColumn();
    void everyVectorLevelGivesTheScalarPixels_data();
    void everyVectorLevelGivesTheScalarPixels();
    void tenBitTo8BitKeepsTheHighBits_data();
    void tenBitTo8BitKeepsTheHighBits();
};

void TestPixelTransfer::rgbMatrixAgainstSwscale_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("matrix");
    // padding is the number of extra bytes put after each source line, to show that the kernel
    // follows the stride it is given and not one computed from the width.
    const struct
    {
        const char *name;
        RgbLayout layout;
        AVPixelFormat format;
        int padding;
    } rows[] = {
        {"rgb", RgbLayout::Rgb, AV_PIX_FMT_RGB24, 0},           {"rgb padded", RgbLayout::Rgb, AV_PIX_FMT_RGB24, 8},
        {"bgr", RgbLayout::Bgr, AV_PIX_FMT_BGR24, 0},           {"bgra", RgbLayout::Bgra, AV_PIX_FMT_BGRA, 0},
        {"rgba padded", RgbLayout::Rgba, AV_PIX_FMT_RGBA, 16},  {"argb padded", RgbLayout::Argb, AV_PIX_FMT_ARGB, 16},
        {"rgb16", RgbLayout::Rgb16, AV_PIX_FMT_RGB48LE, 0},     {"rgb555le", RgbLayout::Rgb555le, AV_PIX_FMT_RGB555LE, 0},
    };
    for (const auto &r : rows) {
        QTest::addRow("%s, BT.601", r.name) << int(r.layout) << int(r.format) << r.padding << int(YcbcrMatrix::Bt601);
        QTest::addRow("%s, BT.709", r.name) << int(r.layout) << int(r.format) << r.padding << int(YcbcrMatrix::Bt709);
    }
}

void TestPixelTransfer::rgbMatrixAgainstSwscale()
{
    QFETCH(int, layout);
    QFETCH(int, format);
    QFETCH(int, padding);
    QFETCH(int, matrix);
    const int w = 96, h = 10;
    Image src(AVPixelFormat(format), w, h);
    fillPattern(src, 7);
    // The bytes at odd positions are the high ones of the little-endian words, so masking them
    // with 0x7f clears bit 15 and leaves no difference to how either side treats it.
    if (format == AV_PIX_FMT_RGB555LE) // the top bit is unused
        for (int i = 1; i < src.bytes.size(); i += 2)
            src.bytes[i] = char(src.bytes[i] & 0x7f);
    // The kernel reads the source with its own stride, padding included.
    const int stride = src.strides[0] + padding;
    // The gaps between lines hold 0x55, so a kernel that took padding for pixels would drift away
    // from the reference, which is made from the unpadded image.
    QByteArray padded(stride * h, '\x55');
    for (int line = 0; line < h; ++line)
        memcpy(padded.data() + line * stride, src.planes[0] + line * src.strides[0], size_t(src.strides[0]));
    Planes444 ours(w, h);
    rgbToYuv444p(RgbLayout(layout), w, h, reinterpret_cast<const uint8_t *>(padded.constData()), stride, ours.py(),
                 ours.pu(), ours.pv(), YcbcrMatrix(matrix));
    // The reference must be told the same matrix as the kernel; with BT.601 on one side and BT.709
    // on the other, coloured pixels would differ by far more than the tolerance.
    Image ref = swsConvert(src, AV_PIX_FMT_YUV444P, w, h, PointFlags, false,
                           matrix == int(YcbcrMatrix::Bt709) ? SWS_CS_ITU709 : SWS_CS_ITU601);
    // Stops here if the conversion gave no image, before its planes are read.
    QVERIFY(!ref.bytes.isEmpty());
    // The two sides round differently, so luma may be off by one step and chroma by two.
    // fixedValues shows such a step: white gives 234 here, where the nominal studio level is 235.
    QVERIFY2(maxDiff(ours.py(), ref.plane(0), size_t(w * h)) <= 1, "luma");
    QVERIFY2(maxDiff(ours.pu(), ref.plane(1), size_t(w * h)) <= 2, "cb");
    QVERIFY2(maxDiff(ours.pv(), ref.plane(2), size_t(w * h)) <= 2, "cr");
}

void TestPixelTransfer::yuvToRgbAgainstSwscale_data()
{
    QTest::addColumn<int>("matrix");
    QTest::newRow("BT.601") << int(YcbcrMatrix::Bt601);
    QTest::newRow("BT.709") << int(YcbcrMatrix::Bt709);
}

void TestPixelTransfer::yuvToRgbAgainstSwscale()
{
    QFETCH(int, matrix);
    const int w = 64, h = 8;
    Image src(AV_PIX_FMT_YUV444P, w, h);
    // Studio range input, where both matrices are defined without clipping games.
    fillPattern(src, 11);
    // Maps 0..255 onto 16..235: 0 gives 16, 128 gives 16 + 109 = 125, and 255 gives 235. The cast
    // to uint8_t is needed because char may be signed, and bytes above 127 would otherwise count
    // as negative.
    for (int i = 0; i < src.bytes.size(); ++i)
        src.bytes[i] = char(16 + uint8_t(src.bytes[i]) * 219 / 255);
    QByteArray ours(w * h * 3, '\0');
    yuv444pToRgb24(w, h, src.plane(0), src.plane(1), src.plane(2), reinterpret_cast<uint8_t *>(ours.data()),
                   YcbcrMatrix(matrix));
    Image ref = swsConvert(src, AV_PIX_FMT_RGB24, w, h, PointFlags, false,
                           matrix == int(YcbcrMatrix::Bt709) ? SWS_CS_ITU709 : SWS_CS_ITU601);
    QVERIFY(maxDiff(reinterpret_cast<const uint8_t *>(ours.constData()), ref.plane(0), size_t(ours.size())) <= 2);
    // The per-pixel form and the scaled kernel use the same matrix.
    uint8_t rgb[3];
    ycbcrToRgb(src.plane(0) + 9, src.plane(1) + 9, src.plane(2) + 9, rgb, rgb + 1, rgb + 2, YcbcrMatrix(matrix));
    // Pixel 9 of the first line starts at byte 27 of the RGB output, three bytes a pixel.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(rgb), 3), ours.mid(27, 3));
    QByteArray scaled(w * h * 3, '\0');
    // Source and destination have the same size, so nothing is really scaled and the result must
    // equal the unscaled kernel's byte for byte.
    yuv444pToRgb(w, h, w, w, h, 3 * w, src.plane(0), src.plane(1), src.plane(2),
                 reinterpret_cast<uint8_t *>(scaled.data()), YcbcrMatrix(matrix));
    QCOMPARE(scaled, ours);
}

// Travels through the test table as an int in the "kind" column and is cast back in the switch,
// where each value selects a kernel together with its source format and reference.
enum Repacking {
    UyvyTo444,
    YuyvTo444,
    Yuv420pTo444,
    Yuv422p10To444p10,
    Yuv444pToUyvy,
    Yuv444pInterleaved,
};

void TestPixelTransfer::repackingsAgainstSwscale_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The sizes are even, so no chroma pair or chroma line is cut in half; odd sizes have tests of
    // their own further down.
    QTest::newRow("uyvy422 to yuv444p") << int(UyvyTo444) << 64 << 6;
    QTest::newRow("yuyv422 to yuv444p") << int(YuyvTo444) << 64 << 6;
    QTest::newRow("yuv420p to yuv444p") << int(Yuv420pTo444) << 64 << 6;
    QTest::newRow("yuv422p10 to yuv444p10") << int(Yuv422p10To444p10) << 64 << 6;
    QTest::newRow("yuv444p to uyvy422") << int(Yuv444pToUyvy) << 64 << 6;
    QTest::newRow("yuv444p interleaved") << int(Yuv444pInterleaved) << 64 << 6;
}

void TestPixelTransfer::repackingsAgainstSwscale()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    const int w = width, h = height;
    switch (Repacking(kind)) {
    case UyvyTo444:
    case YuyvTo444: {
        // The two packed orders share this branch: one flag picks both the source format and the
        // kernel's byte order, so they cannot get out of step.
        const bool uyvy = kind == UyvyTo444;
        Image src(uyvy ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUYV422, w, h);
        fillPattern(src, 3);
        Planes444 ours(w, h);
        yuv422PackedToYuv444p(uyvy, w, h, src.plane(0), src.strides[0], ours.py(), ours.pu(), ours.pv());
        Image ref = swsConvert(src, AV_PIX_FMT_YUV444P, w, h);
        // No tolerance, unlike the matrix tests: the samples are only rearranged and repeated, so
        // there is no rounding to allow for.
        QCOMPARE(ours.diff(ref), 0);
        break;
    }
    case Yuv420pTo444: {
        Image src(AV_PIX_FMT_YUV420P, w, h);
        fillPattern(src, 4);
        Planes444 ours(w, h);
        // The last argument turns line swapping off; swapLines covers the other setting.
        yuv420pToYuv444p(w, h, sourceOf(src), ours.py(), ours.pu(), ours.pv(), false);
        Image ref = swsConvert(src, AV_PIX_FMT_YUV444P, w, h);
        QCOMPARE(ours.diff(ref), 0);
        break;
    }
    case Yuv422p10To444p10: {
        Image src(AV_PIX_FMT_YUV422P10LE, w, h);
        // The limit of 1023 keeps the 16-bit words within the ten bits that the format uses.
        fillPattern(src, 5, 1023);
        Planes444 ours(w, h, 2);
        yuv422p10ToYuv444p10(w, h, sourceOf(src), ours.py16(), ours.pu16(), ours.pv16(), false);
        Image ref = swsConvert(src, AV_PIX_FMT_YUV444P10LE, w, h);
        QCOMPARE(ours.diff16(ref), 0);
        break;
    }
    case Yuv444pToUyvy: {
        Image src(AV_PIX_FMT_YUV444P, w, h);
        fillPattern(src, 6);
        QByteArray ours(w * h * 2, '\0');
        yuv444pToUyvy422(w, h, src.plane(0), src.plane(1), src.plane(2), reinterpret_cast<uint8_t *>(ours.data()));
        Image ref = swsConvert(src, AV_PIX_FMT_UYVY422, w, h, PointFlags, true);
        QCOMPARE(maxDiff(reinterpret_cast<const uint8_t *>(ours.constData()), ref.plane(0), size_t(ours.size())), 0);
        break;
    }
    case Yuv444pInterleaved: {
        Image src(AV_PIX_FMT_YUV444P, w, h);
        fillPattern(src, 8);
        QByteArray ours(w * h * 3, '\0');
        yuv444pInterleave(w, h, src.plane(0), src.plane(1), src.plane(2), reinterpret_cast<uint8_t *>(ours.data()));
        // The interleaved form is 4:4:4 in the order Y Cb Cr: what the GBR planar
        // form is to RGB, read back through the planes.
        Image back(AV_PIX_FMT_YUV444P, w, h);
        // Splits the interleaved bytes again: byte 3 * i + p belongs to plane p, so a wrong
        // component order or a shifted pixel makes the planes differ from the source. This case
        // needs no swscale reference.
        for (int i = 0; i < w * h; ++i)
            for (int p = 0; p < 3; ++p)
                back.plane(p)[i] = uint8_t(ours[3 * i + p]);
        QCOMPARE(back.bytes, src.bytes);
        break;
    }
    }
}

// The first two cases unpack V210 lines into planes, the last two pack planes into V210; the test
// body splits along that line.
enum V210Case { V210To444p10, V210To444p8, Yuv444pToV210, Yuv444p10ToV210 };

void TestPixelTransfer::v210AgainstLibavcodec_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    // V210 stores 6 pixels in 16 bytes and pads lines to 128 bytes. 48 pixels fill exactly 128
    // bytes, 54 fill nine groups and then need padding, and 1280 leave a short group of 2 pixels
    // after 213 whole ones.
    for (int w : {48, 1280, 54}) {
        QTest::addRow("uyvy10 to yuv444p10, %d wide", w) << int(V210To444p10) << w;
        QTest::addRow("uyvy10 to yuv444p, %d wide", w) << int(V210To444p8) << w;
        QTest::addRow("yuv444p to uyvy10, %d wide", w) << int(Yuv444pToV210) << w;
        QTest::addRow("yuv444p10 to uyvy10, %d wide", w) << int(Yuv444p10ToV210) << w;
    }
}

void TestPixelTransfer::v210AgainstLibavcodec()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    const int w = width, h = 6;
    const int stride = uyvy10Stride(w);
    if (kind == V210To444p10 || kind == V210To444p8) {
        Image samples(AV_PIX_FMT_YUV422P10LE, w, h);
        fillPattern(samples, 21, 1019, 4);
        const QByteArray packed = encodeV210(samples);
        // The kernel below steps through the library's buffer with our stride, so both must agree
        // on the line length first.
        QCOMPARE(packed.size(), stride * h);
        Image ref = decodeV210(packed, w, h);
        // Checks the reference itself: encoding and decoding must give the samples back, otherwise
        // a later mismatch would say nothing about the kernel.
        QCOMPARE(ref.bytes, samples.bytes);
        Planes444 ours(w, h, kind == V210To444p10 ? 2 : 1);
        const auto *src = reinterpret_cast<const uint8_t *>(packed.constData());
        if (kind == V210To444p10)
            uyvy10ToYuv444p10(w, h, src, stride, ours.py16(), ours.pu16(), ours.pv16());
        else
            transferPackedToPlanar(w, h, src, stride, ours.py(), ours.pu(), ours.pv());
        // The 8-bit kernel keeps the upper eight of ten bits, so the reference is shifted by 2:
        // 1019 becomes 254. A nonzero shift also tells the loop to read the planes as bytes
        // instead of 16-bit words.
        const int shift = kind == V210To444p10 ? 0 : 2;
        for (int line = 0; line < h; ++line)
            for (int x = 0; x < w; ++x) {
                const int i = line * w + x;
                const int refY = ref.plane16(0)[line * ref.strides[0] / 2 + x] >> shift;
                // x / 2 gives both pixels of a pair the same chroma sample: pixels 4 and 5 are
                // both compared with sample 2. The kernels must repeat chroma here, not
                // interpolate it.
                const int refU = ref.plane16(1)[line * ref.strides[1] / 2 + x / 2] >> shift;
                const int refV = ref.plane16(2)[line * ref.strides[2] / 2 + x / 2] >> shift;
                const int y = shift ? ours.py()[i] : ours.py16()[i];
                const int u = shift ? ours.pu()[i] : ours.pu16()[i];
                const int v = shift ? ours.pv()[i] : ours.pv16()[i];
                if (y != refY || u != refU || v != refV)
                    QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(line)));
            }
        return;
    }
    Planes444 src(w, h, kind == Yuv444p10ToV210 ? 2 : 1);
    // The fixed seed gives the same samples in each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < w * h; ++i) {
        if (kind == Yuv444p10ToV210) {
            // Gives 4..1019. The codes 0..3 and 1020..1023 are reserved in 10-bit video, and
            // libavcodec's V210 encoder clips them, which would show up as a difference that is
            // not the kernel's.
            src.py16()[i] = uint16_t(4 + rng() % 1016);
            src.pu16()[i] = uint16_t(4 + rng() % 1016);
            src.pv16()[i] = uint16_t(4 + rng() % 1016);
        } else {
            // Gives 1..254, the 8-bit counterpart of that range: times 4 it is 4..1016, which the
            // encoder leaves unclipped.
            src.py()[i] = uint8_t(1 + rng() % 254);
            src.pu()[i] = uint8_t(1 + rng() % 254);
            src.pv()[i] = uint8_t(1 + rng() % 254);
        }
    }
    // Starts as zeros, so line padding that a kernel does not write is compared as zero.
    QByteArray ours(stride * h, '\0');
    auto *dst = reinterpret_cast<uint8_t *>(ours.data());
    Image samples(AV_PIX_FMT_YUV422P10LE, w, h);
    if (kind == Yuv444p10ToV210) {
        yuv444p10ToUyvy10(w, h, src.py16(), src.pu16(), src.pv16(), dst, stride);
        for (int line = 0; line < h; ++line)
            for (int x = 0; x < w; ++x) {
                // The encoder takes 4:2:2, so its input is built from the 4:4:4 planes with the
                // chroma of even pixels, the choice the kernel is expected to make.
                samples.plane16(0)[line * samples.strides[0] / 2 + x] = src.py16()[line * w + x];
                if (!(x & 1)) {
                    samples.plane16(1)[line * samples.strides[1] / 2 + x / 2] = src.pu16()[line * w + x];
                    samples.plane16(2)[line * samples.strides[2] / 2 + x / 2] = src.pv16()[line * w + x];
                }
            }
    } else {
        transferPlanarToPacked(w, h, src.py(), src.pu(), src.pv(), w, h, dst);
        // Replaces the still unfilled image; the factor 4 turns the 8-bit samples into the 10-bit
        // ones that the kernel should have packed.
        samples = subsampleTo422p10(src.py(), src.pu(), src.pv(), w, h, 4);
    }
    const QByteArray ref = encodeV210(samples);
    // The sizes go first because the hex comparison covers whole lines, padding included.
    QCOMPARE(ref.size(), ours.size());
    // Both sides complete a last short group with zero samples.
    QCOMPARE(ours.toHex(), ref.toHex());
}

void TestPixelTransfer::matroxToV210AgainstLibavcodec()
{
    const int w = 1920, h = 4;
    Image samples(AV_PIX_FMT_YUV422P10LE, w, h);
    fillPattern(samples, 33, 1019, 4);
    // The Matrox line written straight from its layout: high bytes Y0 Cb Y1 Cr
    // per pair, then one byte of low bits per pair.
    const int matroxStride = (w / 16 * 40 + 127) / 128 * 128;
    QByteArray matrox(matroxStride * h, '\0');
    for (int line = 0; line < h; ++line)
        for (int k = 0; k < w / 2; ++k) {
            const uint16_t s[4] = {samples.plane16(0)[line * samples.strides[0] / 2 + 2 * k],
                                   samples.plane16(1)[line * samples.strides[1] / 2 + k],
                                   samples.plane16(0)[line * samples.strides[0] / 2 + 2 * k + 1],
                                   samples.plane16(2)[line * samples.strides[2] / 2 + k]};
            // A block holds 8 pairs: 32 high bytes, then 8 low ones. Pair k = 9 is pair 1 of the
            // second block, so its high bytes go to offsets 44 to 47 and its low bits to 40 + 32 +
            // 1 = 73.
            const int block = line * matroxStride + (k / 8) * 40;
            uint8_t low = 0;
            for (int j = 0; j < 4; ++j) {
                matrox[block + (k % 8) * 4 + j] = char(s[j] >> 2);
                // Sample j puts its two low bits at bit 2 * j. Low bits 1, 2, 3, 0 for Y0 Cb Y1 Cr
                // give 1 + 8 + 48 = 57.
                low = uint8_t(low | (s[j] & 3) << (2 * j));
            }
            matrox[block + 32 + k % 8] = char(low);
        }
    const int stride = uyvy10Stride(w);
    QByteArray ours(stride * h, '\0');
    TransferPackedSrcParams src;
    src.width = w;
    src.height = h;
    src.stride = matroxStride;
    src.data = reinterpret_cast<const uint8_t *>(matrox.constData());
    TransferPackedDestParams dst{w, h, stride, reinterpret_cast<uint8_t *>(ours.data())};
    transferMatroxToUyvy10(src, dst);
    // Must match exactly: both formats carry ten bits a sample, so nothing is lost on the way from
    // one to the other.
    QCOMPARE(ours.toHex(), encodeV210(samples).toHex());
}

void TestPixelTransfer::matroxBlockRoundTrip()
{
    std::mt19937 rng(1);
    // A block is 16 pixels with two samples each: 32 samples of 10 bits are 320 bits, which fill
    // the 40 bytes exactly.
    uint16_t pairs[32], back[32];
    uint8_t block[40];
    for (uint16_t &s : pairs)
        s = uint16_t(rng() % 1024);
    // The round trip shows that the two functions are inverses, not that the byte layout is right;
    // matroxToV210AgainstLibavcodec, which writes the layout out itself, covers that.
    encodeMatroxBlock(pairs, block);
    decodeMatroxBlock(block, back);
    QCOMPARE(memcmp(pairs, back, sizeof pairs), 0);
}

void TestPixelTransfer::matroxRectCopyRepacksBlocks()
{
    // Two lines of 64 pixels; copying 32 pixels from column 8 re-packs them
    // into two whole destination blocks, samples unchanged.
    const int w = 64, stride = 4 * 40 + 96;
    std::mt19937 rng(9);
    QByteArray src(stride * 2, '\0');
    std::vector<uint16_t> samples(size_t(w) * 2 * 2); // 2 samples a pixel, 2 lines
    for (int line = 0; line < 2; ++line)
        for (int b = 0; b < 4; ++b) {
            uint16_t pairs[32];
            for (uint16_t &s : pairs)
                s = uint16_t(rng() % 1024);
            // Keeps the samples in plain form at line * 128 + b * 32, so the result can be checked
            // at any pixel offset and not just at block borders.
            memcpy(&samples[size_t(line) * w * 2 + b * 32], pairs, sizeof pairs);
            encodeMatroxBlock(pairs, reinterpret_cast<uint8_t *>(src.data()) + line * stride + b * 40);
        }
    QByteArray dst(stride * 2, '\x7f');
    // Column 8 lies in the middle of a 16-pixel block, so each destination block takes its halves
    // from two source blocks, and copying bytes would not do: the samples have to be unpacked and
    // packed again.
    transferPackedRect(w, 2, 32, 2, 0, 8, 0, 0, stride, stride, reinterpret_cast<const uint8_t *>(src.constData()),
                       reinterpret_cast<uint8_t *>(dst.data()));
    for (int line = 0; line < 2; ++line)
        for (int b = 0; b < 2; ++b) {
            uint16_t pairs[32];
            decodeMatroxBlock(reinterpret_cast<const uint8_t *>(dst.constData()) + line * stride + b * 40, pairs);
            // 4 * 4 = 16 samples are the 8 skipped pixels, two samples a pixel. Destination block
            // 0 therefore holds samples 16..47 of the line, and block 1 holds 48..79.
            QCOMPARE(memcmp(pairs, &samples[size_t(line) * w * 2 + 4 * 4 + b * 32], sizeof pairs), 0);
        }
    // Nothing past the whole blocks is touched.
    QCOMPARE(dst.at(80), '\x7f');
    // An odd first column is refused line by line.
    QByteArray untouched(stride * 2, '\x7f');
    // Column 9 would begin on the second pixel of a pair, cutting its shared Cb and Cr apart, so
    // the destination must keep its marker throughout.
    transferPackedRect(w, 2, 32, 2, 0, 9, 0, 0, stride, stride, reinterpret_cast<const uint8_t *>(src.constData()),
                       reinterpret_cast<uint8_t *>(untouched.data()));
    QCOMPARE(untouched, QByteArray(stride * 2, '\x7f'));
}

void TestPixelTransfer::fixedValues()
{
    uint8_t y, u, v;
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    rgbToYuv444p(RgbLayout::Rgb, 1, 1, white, 3, &y, &u, &v);
    // One below the nominal 235 of studio range: the kernel's integer arithmetic ends up there,
    // and the exact value is fixed here, where the swscale comparison would also accept a
    // neighbour.
    QCOMPARE(int(y), 234);
    QCOMPARE(int(u), 128);
    QCOMPARE(int(v), 128);
    rgbToYuv444p(RgbLayout::Rgb, 1, 1, black, 3, &y, &u, &v);
    QCOMPARE(int(y), 16);
    QCOMPARE(int(u), 128);
    QCOMPARE(int(v), 128);

    // rgbaja10: a big-endian word with R in bits 22-31; the eight high bits of each value.
    const uint32_t r = 0x3ff, g = 0x155, b = 0x0aa;
    // The fields sit at bits 22, 12 and 2, and the two lowest bits stay empty. With these values
    // the word is 0xFFD552A8, stored as the bytes FF D5 52 A8.
    const uint32_t word = r << 22 | g << 12 | b << 2;
    const uint8_t aja[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
    // Dropping two bits gives 255, 85 and 42, and the plain RGB kernel must then reach the same Y,
    // Cb and Cr.
    const uint8_t rgb[3] = {uint8_t(r >> 2), uint8_t(g >> 2), uint8_t(b >> 2)};
    uint8_t y2, u2, v2;
    rgbToYuv444p(RgbLayout::Rgbaja10, 1, 1, aja, 4, &y, &u, &v);
    rgbToYuv444p(RgbLayout::Rgb, 1, 1, rgb, 3, &y2, &u2, &v2);
    QCOMPARE(int(y), int(y2));
    QCOMPARE(int(u), int(u2));
    QCOMPARE(int(v), int(v2));

    // The 8-to-3 area average of a flat run keeps (nearly) its level.
    const uint8_t flat[8] = {100, 100, 100, 100, 100, 100, 100, 100};
    const uint32_t three = resample8to3(flat);
    // The three averages come back in one word, first value in the lowest byte. The last check
    // shifts without a mask, so it also requires the top byte to be zero.
    QCOMPARE(int(three & 255), 99);
    QCOMPARE(int((three >> 8) & 255), 99);
    QCOMPARE(int(three >> 16), 99);

    // 16-bit black for the margins of 10-bit destinations.
    Planes444 black16(3, 2, 2);
    fillBlack444p16(3, 2, black16.py16(), black16.pu16(), black16.pv16());
    for (int i = 0; i < 6; ++i) {
        // The 8-bit black levels 16 and 128 times 4: 64 for luma and 512 for chroma.
        QCOMPARE(int(black16.py16()[i]), 64);
        QCOMPARE(int(black16.pu16()[i]), 512);
        QCOMPARE(int(black16.pv16()[i]), 512);
    }
}

void TestPixelTransfer::paletteAndMono()
{
    // Two entries, index 0 white and index 1 black, so the index 7 used below has no colour.
    ColorTable table(8, {ColorEntry::fromRgb(255, 255, 255), ColorEntry::fromRgb(0, 0, 0)});
    const uint8_t indexes[3] = {0, 1, 7};
    Planes444 out(3, 1);
    // Expected messages must be announced before the call that logs them, and QTest fails the test
    // if one does not come. The first missing pixel is named three times, hence the loop.
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, "no palette entry for: 7");
    paletteToYuv444p(3, 1, indexes, 3, table, out.py(), out.pu(), out.pv());
    QCOMPARE(int(out.py()[0]), 234);
    QCOMPARE(int(out.py()[1]), 16);
    // A missing entry gives 0 in all three planes, which differs from real black with its 16, 128,
    // 128.
    QCOMPARE(int(out.py()[2]), 0);
    QCOMPARE(int(out.pu()[2]), 0);
    QCOMPARE(int(out.pv()[2]), 0);
    // A short palette under a whole picture: the first pixel is named, the
    // rest counted, instead of three lines a pixel.
    const QByteArray many(64 * 16, '\x09');
    Planes444 big(64, 16);
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, "no palette entry for: 9");
    // Of the 64 * 16 = 1024 pixels the first is named above, which leaves 1023 to be counted.
    QTest::ignoreMessage(QtWarningMsg, "no palette entry for 1023 more pixels");
    paletteToYuv444p(64, 16, reinterpret_cast<const uint8_t *>(many.constData()), 64, table, big.py(), big.pu(),
                     big.pv());
    QCOMPARE(int(big.py()[64 * 16 - 1]), 0);

    // One byte 0x80 is eight pixels: a set bit is black, a clear bit white.
    const uint8_t bits[2] = {0x80, 0x01};
    Planes444 mono(10, 1);
    // A marker that is neither the black nor the white level, so pixels the kernel skips can be
    // told from written ones.
    mono.y.fill('\x01');
    monoToYuv444p(10, 1, bits, 2, mono.py(), mono.pu(), mono.pv());
    // The highest bit is the leftmost pixel: 0x80 makes pixel 0 black and pixels 1 to 7 white. Ten
    // pixels contain one whole byte, so the second byte has no effect.
    QCOMPARE(int(mono.py()[0]), 16);
    for (int x = 1; x < 8; ++x)
        QCOMPARE(int(mono.py()[x]), 234);
    QCOMPARE(int(mono.pu()[3]), 128);
    // The two pixels past the last whole byte are left alone.
    QCOMPARE(int(mono.py()[8]), 1);
    QCOMPARE(int(mono.py()[9]), 1);
}

void TestPixelTransfer::swapLines()
{
    // yuv422p: luma and chroma lines exchange in pairs; yuv420p keeps its chroma order.
    const int w = 4, h = 2;
    const uint8_t y[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    const uint8_t u[4] = {10, 10, 20, 20};
    const uint8_t v[4] = {30, 30, 40, 40};
    Planes444 out(w, h);
    // The braces hold three plane pointers and their strides, and the final true asks for swapped
    // lines. Each line has one value of its own, so the first pixel of a line shows which source
    // line it came from.
    yuv422pToYuv444p(w, h, {y, u, v, 4, 2, 2}, out.py(), out.pu(), out.pv(), true);
    QCOMPARE(int(out.py()[0]), 2);
    QCOMPARE(int(out.py()[4]), 1);
    QCOMPARE(int(out.pu()[0]), 20);
    QCOMPARE(int(out.pu()[4]), 10);
    // Chroma interpolation of 4:2:2: c, then the half sums of neighbours.
    const uint8_t ramp[4] = {10, 21, 0, 0};
    yuv422pToYuv444p(w, 1, {y, ramp, ramp, 4, 2, 2}, out.py(), out.pu(), out.pv(), false);
    QCOMPARE(int(out.pu()[0]), 10);
    // Each neighbour is halved before the addition, so both lose their odd bit: 10 and 21 give 5 +
    // 10. Neighbours of 21 and 21 would give 20, not 21.
    QCOMPARE(int(out.pu()[1]), 5 + 10);
    QCOMPARE(int(out.pu()[2]), 21);
    // The last pixel has no right neighbour inside the two chroma samples of this width, so it
    // repeats 21; the zeros after them in ramp would pull the value down if they were read.
    QCOMPARE(int(out.pu()[3]), 21);

    const uint8_t u420[2] = {50, 60};
    yuv420pToYuv444p(w, h, {y, u420, u420, 4, 2, 2}, out.py(), out.pu(), out.pv(), true);
    QCOMPARE(int(out.py()[0]), 2);
    QCOMPARE(int(out.pu()[0]), 50);
    // Both lines share the single chroma line, so swapping luma changes nothing here.
    QCOMPARE(int(out.pu()[4]), 50);

    // An odd line count: the last line has no partner and stays in place.
    const uint8_t y3[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    Planes444 odd(w, 3);
    yuv420pToYuv444p(w, 3, {y3, u420, u420, 4, 2, 2}, odd.py(), odd.pu(), odd.pv(), true);
    QCOMPARE(int(odd.py()[8]), 3);
    // Three lines have 3 / 2 = 1 chroma line, so the third line must take the first chroma line
    // again.
    QCOMPARE(int(odd.pu()[8]), 50);
}

void TestPixelTransfer::yuv444_12ToRgb()
{
    // 12-bit video black (Y 256, Cb and Cr 2048, times 16) is 0 0 0 in both RGB packings.
    const uint16_t black[3] = {256 * 16, 2048 * 16, 2048 * 16};
    for (int packing : {37, 38}) {
        // Starts at 1, so a zero afterwards proves that the component was written.
        uint16_t out[3] = {1, 1, 1};
        const int stride = 6;
        // Stride and packing are passed by address, so both need a named variable. One pixel is
        // three 16-bit components, hence the stride of 6.
        convertYuv444_12ToRgb(1, 1, 1, 1, reinterpret_cast<const uint8_t *>(black), &stride,
                              reinterpret_cast<uint8_t *>(out), &packing);
        QCOMPARE(out[0], uint16_t(0));
        QCOMPARE(out[1], uint16_t(0));
        QCOMPARE(out[2], uint16_t(0));
    }
    // Another packing, or differing widths, leave the destination alone.
    uint16_t out[3] = {1, 1, 1};
    // Packing 14 is outside the pair tried above, so the call must return without writing.
    const int stride = 6, packing = 14;
    convertYuv444_12ToRgb(1, 1, 1, 1, reinterpret_cast<const uint8_t *>(black), &stride,
                          reinterpret_cast<uint8_t *>(out), &packing);
    QCOMPARE(out[0], uint16_t(1));
}

void TestPixelTransfer::uyvy10Strides()
{
    // Groups of 6 pixels round up, then lines round up to 128 bytes: 1280 pixels are 214 groups or
    // 3424 bytes, padded to 3456, and 6 pixels are 16 bytes, padded to 128.
    QCOMPARE(uyvy10Stride(1920), 5120);
    QCOMPARE(uyvy10Stride(720), 1920);
    QCOMPARE(uyvy10Stride(1280), 3456);
    QCOMPARE(uyvy10Stride(6), 128);
}

void TestPixelTransfer::oddSizesStayInsideTheirLines()
{
    // Odd widths into uyvy422 end each line on half a pair: nothing may spill
    // into the next line or past the buffer.
    const int w = 5, h = 2;
    Planes444 src(w, h);
    src.y.fill('\x10');
    src.u.fill('\x20');
    src.v.fill('\x30');
    // Four guard bytes follow the picture, to catch a write of the missing half pair on the last
    // line.
    QByteArray dst(w * h * 2 + 4, '\xee');
    yuv444pToUyvy422(w, h, src.py(), src.pu(), src.pv(), reinterpret_cast<uint8_t *>(dst.data()));
    QCOMPARE(dst.mid(w * h * 2), QByteArray(4, '\xee'));
    // The second line begins at byte 10, with Cb Y Cr Y. If the first line had written its whole
    // last pair, or lines were rounded up to even widths, these bytes would be different.
    QCOMPARE(dst.mid(w * 2, 4), QByteArray("\x20\x10\x30\x10", 4));

    // In bands, an odd last line alone in its band still reads only the
    // chroma lines the 4:2:0 layout has (2 for 5 lines).
    QByteArray y5(32 * 5, '\0'), c5(16 * 2, '\x21');
    Planes444 banded(32, 5);
    const auto *cp = reinterpret_cast<const uint8_t *>(c5.constData());
    // The chroma buffer has just 2 lines of 16 bytes, so a band that derived a third chroma line
    // from its own height would read beyond it.
    runPlanarTo444(yuv420pToYuv444p, 1, 32, 5, {reinterpret_cast<const uint8_t *>(y5.constData()), cp, cp, 32, 16, 16},
                   banded.py(), banded.pu(), banded.pv(), false);
    // The last pixel of the last line, which has to repeat the second chroma line.
    QCOMPARE(int(banded.pu()[4 * 32 + 31]), 0x21);

    // A 4:2:0 source with an odd line count reuses its last chroma line.
    const uint8_t y[15] = {};
    const uint8_t c[2] = {7, 9};
    Planes444 out(w, 3);
    yuv420pToYuv444p(w, 3, {y, c, c, w, 2, 2}, out.py(), out.pu(), out.pv(), false);
    QCOMPARE(int(out.pu()[2 * w]), 7);
    // Column 4 would need chroma sample 2, but a width of 5 has samples 0 and 1, so the last one,
    // 9, is used again.
    QCOMPARE(int(out.pu()[2 * w + 4]), 9);
}

void TestPixelTransfer::oddWidthPacked422FillsEveryColumn_data()
{
    QTest::addColumn<int>("packing"); // 0 yuv422, 1 uyvy422, 2 yuv422_12
    QTest::newRow("yuv422") << 0;
    QTest::newRow("uyvy422") << 1;
    QTest::newRow("yuv422_12") << 2;
}

void TestPixelTransfer::oddWidthPacked422FillsEveryColumn()
{
    // A line of 5 pixels holds two pairs and half a third (its Y and Cb): the
    // last column is written from it, Cr coming from the pair before.
    QFETCH(int, packing);
    // A sample takes 2 bytes in the 12-bit packing and 1 in the others, so with 6 bytes of padding
    // a line is 26 or 16 bytes long.
    const int w = 5, h = 2, sample = packing == 2 ? 2 : 1, stride = 2 * w * sample + 6;
    QByteArray src(stride * h, '\x99'); // line padding the kernel must not read as pixels
    auto put = [&](int line, int index, int value) {
        // For 12-bit data, sample 4 is written to byte 4 * 2 + 1 = 9 and its low byte keeps 0x99.
        // The expected 8-bit values hold only if the kernel takes the high byte alone.
        src[line * stride + index * sample + sample - 1] = char(value); // the high byte of a 12-bit sample
    };
    for (int line = 0; line < h; ++line)
        for (int k = 0; k < 3; ++k) {
            const int y0 = 20 + 10 * k + line, y1 = 25 + 10 * k + line, cb = 100 + k, cr = 200 + k;
            const int order[2][4] = {{y0, cb, y1, cr}, {cb, y0, cr, y1}};
            // The third pair gets just two samples, so its Cr of 202 never enters the buffer. In
            // uyvy order those two are Cb and Y, in the others Y and Cb.
            for (int i = 0; i < (k < 2 ? 4 : 2); ++i)
                put(line, 4 * k + i, order[packing == 1 ? 1 : 0][i]);
        }
    Planes444 out(w, h);
    // A marker other than the expected values, so a last column left unwritten is noticed.
    out.y.fill('\xee');
    out.u.fill('\xee');
    out.v.fill('\xee');
    const auto *s = reinterpret_cast<const uint8_t *>(src.constData());
    if (packing == 2)
        yuv422_12ToYuv444p(w, h, s, stride, out.py(), out.pu(), out.pv());
    else
        yuv422PackedToYuv444p(packing == 1, w, h, s, stride, out.py(), out.pu(), out.pv());
    for (int line = 0; line < h; ++line) {
        const int o = line * w;
        QCOMPARE(int(out.py()[o + 3]), 35 + line);
        QCOMPARE(int(out.py()[o + 4]), 40 + line);
        QCOMPARE(int(out.pu()[o + 4]), 102);
        // Column 4 takes the 201 of pair 1, the same Cr that column 2 has by right.
        QCOMPARE(int(out.pv()[o + 4]), 201);
        QCOMPARE(int(out.pv()[o + 2]), 201);
    }
}

void TestPixelTransfer::everyVectorLevelGivesTheScalarPixels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("matrix");
    // The position of each name is cast to PixelSimd or ChromaLayout in the test, so both lists
    // must keep the order of those enums.
    const char *levels[] = {"scalar", "SSSE3", "AVX2"};
    const char *layouts[] = {"4:2:0", "4:2:2", "4:4:4"};
    for (int level = 0; level < 3; ++level)
        for (int layout = 0; layout < 3; ++layout)
            for (int matrix : {int(YcbcrMatrix::Bt601), int(YcbcrMatrix::Bt709)})
                QTest::addRow("%s, %s, BT.%s", levels[level], layouts[layout], matrix ? "709" : "601")
                    << level << layout << matrix;
}

void TestPixelTransfer::everyVectorLevelGivesTheScalarPixels()
{
    // Full-range samples (clamps on both sides), widths that leave tails after
    // 32- and 16-pixel groups: the vector code must give the scalar matrix.
    QFETCH(int, level);
    QFETCH(int, layout);
    QFETCH(int, matrix);
    const ChromaLayout chroma = ChromaLayout(layout);
    // 101 is three groups of 32 and a tail of 5, 64 has no tail, and 7 is too short for a group of
    // 16.
    for (int w : {101, 64, 7}) {
        // Subsampled widths round down: 101 pixels have 50 chroma samples, so pixel 100 has none
        // of its own.
        const int h = 4, cw = chroma == ChromaLayout::C444 ? w : w / 2, ch = chroma == ChromaLayout::C420 ? h / 2 : h;
        std::mt19937 rng{unsigned(w)};
        QByteArray y(w * h, '\0'), u(qMax(1, cw) * ch, '\0'), v(u.size(), '\0');
        for (QByteArray *plane : {&y, &u, &v})
            for (char &c : *plane)
                c = char(rng());
        QByteArray ours(w * h * 3, '\0'), expected(ours.size(), '\0');
        // The level is restored right after the kernel call and before the check, because a
        // failing QVERIFY2 returns at once and would leave the lower level in force for later
        // tests.
        const PixelSimd widest = pixelSimd();
        setPixelSimd(PixelSimd(level));
        planarToRgb24(chroma, w, h,
                      {reinterpret_cast<const uint8_t *>(y.constData()), reinterpret_cast<const uint8_t *>(u.constData()),
                       reinterpret_cast<const uint8_t *>(v.constData()), w, qMax(1, cw), qMax(1, cw)},
                      reinterpret_cast<uint8_t *>(ours.data()), 3 * w, YcbcrMatrix(matrix));
        setPixelSimd(widest);
        // Spells out, pixel by pixel, which chroma value a kernel should use, so the expected
        // picture does not depend on any vector code.
        auto sample = [&](const QByteArray &c, int line, int x) -> uint8_t {
            const int row = (chroma == ChromaLayout::C420 ? line / 2 : line) * qMax(1, cw);
            if (chroma == ChromaLayout::C444)
                return uint8_t(c[row + x]);
            const int j = x / 2;
            // Neutral chroma for a picture too narrow to have a chroma sample.
            if (cw == 0)
                return 128;
            if (j >= cw)
                return uint8_t(c[row + cw - 1]);
            // 4:2:0 repeats its sample across the pair. 4:2:2 takes it as it is for even pixels,
            // and for an odd pixel with no sample to its right.
            if (chroma == ChromaLayout::C420 || !(x & 1) || j + 1 >= cw)
                return uint8_t(c[row + j]);
            // Halves first, then adds, as swapLines expects: 255 and 255 give 254. An average
            // instruction that rounds would give 255 and fail here.
            return uint8_t((uint8_t(c[row + j]) >> 1) + (uint8_t(c[row + j + 1]) >> 1));
        };
        for (int line = 0; line < h; ++line)
            for (int x = 0; x < w; ++x) {
                const uint8_t py = uint8_t(y[line * w + x]), pu = sample(u, line, x), pv = sample(v, line, x);
                uint8_t *e = reinterpret_cast<uint8_t *>(expected.data()) + 3 * (line * w + x);
                ycbcrToRgb(&py, &pu, &pv, e, e + 1, e + 2, YcbcrMatrix(matrix));
            }
        // The whole picture is compared at once, and the message names the width, which is not
        // part of the row's name.
        QVERIFY2(ours == expected, qPrintable(QStringLiteral("width %1").arg(w)));
    }
}

void TestPixelTransfer::tenBitTo8BitKeepsTheHighBits_data()
{
    QTest::addColumn<bool>("subsampled");
    QTest::addColumn<int>("width");
    // Width 1 leaves no 4:2:2 chroma sample at all, 37 and 77 end on an unpaired pixel, and 64 is
    // even.
    for (int w : {1, 37, 64, 77}) {
        QTest::addRow("yuv422p10, %d wide", w) << true << w;
        QTest::addRow("yuv444p10, %d wide", w) << false << w;
    }
}

void TestPixelTransfer::tenBitTo8BitKeepsTheHighBits()
{
    // Each 16-bit sample gives (sample >> 2) & 255, whatever its top bits hold;
    // 4:2:2 chroma is doubled, an odd width's last pixel taking the last sample.
    QFETCH(bool, subsampled);
    QFETCH(int, width);
    const int h = 3, cw = subsampled ? width / 2 : width;
    std::mt19937 rng{unsigned(width)};
    QVector<uint16_t> y(width * h), u(qMax(1, cw) * h), v(u.size());
    for (QVector<uint16_t> *plane : {&y, &u, &v})
        for (uint16_t &sample : *plane)
            sample = uint16_t(rng());
    Planes444 out(width, h);
    // Strides are in bytes, twice the number of samples. qMax keeps the chroma stride nonzero for
    // width 1, matching the size of the buffers.
    const PlanarSource src{reinterpret_cast<const uint8_t *>(y.constData()), reinterpret_cast<const uint8_t *>(u.constData()),
                           reinterpret_cast<const uint8_t *>(v.constData()), 2 * width, 2 * qMax(1, cw), 2 * qMax(1, cw)};
    if (subsampled)
        yuv422p10ToYuv444p(width, h, src, out.py(), out.pu(), out.pv(), false);
    else
        yuv444p10ToYuv444p(width, h, src, out.py(), out.pu(), out.pv(), false);
    for (int line = 0; line < h; ++line)
        for (int x = 0; x < width; ++x) {
            QCOMPARE(int(out.py()[line * width + x]), (y[line * width + x] >> 2) & 255);
            // c is the chroma sample for this pixel, or -1 if the line has none, and then 128 is
            // expected. At width 37 there are 18 samples, so pixel 36 is held to index 17.
            int c = x;
            if (subsampled)
                c = cw == 0 ? -1 : qMin(x / 2, cw - 1);
            const int row = line * qMax(1, cw);
            QCOMPARE(int(out.pu()[line * width + x]), c < 0 ? 128 : (u[row + c] >> 2) & 255);
            QCOMPARE(int(out.pv()[line * width + x]), c < 0 ? 128 : (v[row + c] >> 2) & 255);
        }
}

// Supplies a main with a QCoreApplication and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPixelTransfer)
#include "tst_pixeltransfer.moc"
