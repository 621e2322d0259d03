/*
 * Compares ViewSampler with slower, simpler references. A picture filled with repeatable noise is
 * converted to 4:4:4, filtered in doubles and compared byte by byte with what the sampler writes;
 * RGB output at the picture's own size is compared with toQImage() instead. Other tests check that
 * refused input leaves the target untouched, and run the low-level kernels against plain formulas
 * on lines of many lengths. The noise depends only on its seed, so a failing row fails the same
 * way again.
 */
#include "media/ownedpicture.h"
#include "media/viewsampler.h"
#include "media/viewsampler_p.h"
#include "media_picturefixtures.h"

#include <QtTest>

#include <cmath>

using namespace Media;
using namespace PictureFixtures;

namespace {

//! Every byte of every plane from a fixed pseudo-random sequence; 16-bit
//! samples keep to 10 bits.
void fillNoise(const Picture &p, quint32 seed)
{
    // For these packings x counts bytes and the odd byte is the high half of a sample. Keeping its
    // two low bits limits a sample to 3 * 256 + 255 = 1023.
    const bool wide = p.packing() == PackingYuv422p10 || p.packing() == PackingYuv444p10;
    for (int k = 0; k < p.planeCount(); ++k) {
        // Planes get different seeds, so that reading the wrong plane shows up as a difference.
        quint32 state = seed + 977u * quint32(k);
        fill(p.plane(k), [&](int, int x) {
            state = state * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after short
            // periods.
            const uint8_t byte = uint8_t(state >> 24);
            return wide && (x & 1) ? uint8_t(byte & 3) : byte;
        });
    }
}

//! The picture's active area as 4:4:4 through the general conversion, as the
//! view read it before it sampled at its own size.
OwnedPicture planar444(const Picture &source)
{
    // The result carries the source's matrix, as the target in sampled() does, so the two can be
    // compared as Y, Cb and Cr values. A failed conversion returns a null picture.
    OwnedPicture planar(PackingYuv444p, 1, 1, FrameGeometry(source.activeSize()), ColorTable());
    planar.picture().setYcbcrMatrix(source.ycbcrMatrix());
    if (!Picture::convertActiveTo(planar.picture(), source))
        return OwnedPicture();
    return planar;
}

//! The bilinear filter in doubles over lines 0, step, 2 step ... of the 4:4:4
//! planes: sample centres on sample centres, edges clamped.
QByteArray bilinear(const Picture &planar, int step, int width, int height)
{
    // With step 2 only the even lines count as source lines. An odd height is rounded down, so 481
    // lines give 240.
    const int w = planar.activeSize().width(), lines = planar.activeSize().height() / step;
    // Splits a source position into the sample before it and the weight of the one after. A
    // position of -0.25 is clamped to 0 with weight 0, and at the last sample the weight is 0 too,
    // so nothing beyond the edge contributes.
    auto source = [&](double at, int size, int &first, double &weight) {
        at = qBound(0.0, at, double(size - 1));
        first = int(std::floor(at));
        weight = at - first;
        if (first >= size - 1) {
            first = size - 1;
            weight = 0;
        }
    };
    QByteArray out(width * height * 3, '\0');
    for (int j = 0; j < height; ++j) {
        int top = 0;
        double fy = 0;
        source((j + 0.5) * lines / height - 0.5, lines, top, fy);
        const int bottom = qMin(top + 1, lines - 1);
        for (int i = 0; i < width; ++i) {
            int left = 0;
            double fx = 0;
            source((i + 0.5) * w / width - 0.5, w, left, fx);
            const int right = qMin(left + 1, w - 1);
            for (int k = 0; k < 3; ++k) {
                const Plane &plane = planar.plane(k);
                // Positions count lines of the field; multiplying by step turns them back into
                // lines of the picture.
                auto s = [&](int line, int x) { return double(at(plane, line * step, x)); };
                const double value = (1 - fy) * ((1 - fx) * s(top, left) + fx * s(top, right))
                                     + fy * ((1 - fx) * s(bottom, left) + fx * s(bottom, right));
                // The three planes are interleaved into one pixel in plane order, the layout that
                // Ycbcr24 output is compared in.
                out[(j * width + i) * 3 + k] = char(qRound(value));
            }
        }
    }
    return out;
}

// Runs the sampler into a tightly packed buffer. The buffer starts with a fixed pattern instead of
// zeros, so pixels left unwritten do not pass for black. Without ok, a refusal is visible only in
// the bytes returned.
QByteArray sampled(ViewSampler &sampler, const Picture &picture, int step, int width, int height,
                   ViewSampler::Output output, bool *ok = nullptr)
{
    ViewSampler::Target target;
    target.width = width;
    target.height = height;
    target.output = output;
    target.stride = width * ViewSampler::bytesPerPixel(output);
    target.matrix = picture.ycbcrMatrix();
    QByteArray bytes(target.stride * height, char(0x5a));
    target.data = reinterpret_cast<uint8_t *>(bytes.data());
    const bool done = sampler.sample(picture, step, target);
    if (ok)
        *ok = done;
    return bytes;
}

int largestDifference(const QByteArray &a, const QByteArray &b)
{
    // 256 is more than two bytes can differ by, so buffers of unequal size fail at whatever
    // tolerance the tests use.
    if (a.size() != b.size())
        return 256;
    // The bytes go through uchar because char may be signed: 0x80 and 0x7f would otherwise seem
    // 255 apart instead of 1.
    int largest = 0;
    for (int i = 0; i < a.size(); ++i)
        largest = qMax(largest, qAbs(int(uchar(a[i])) - int(uchar(b[i]))));
    return largest;
}

} // namespace

class TestViewSampler : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheFilterOverTheConversion_data();
    void matchesTheFilterOverTheConversion();
    void rgbAtItsOwnSizeIsTheImage_data();
    void rgbAtItsOwnSizeIsTheImage();
    void refusesWhatItCannotSample();
    void kernelsGiveTheFilter_data();
    void kernelsGiveTheFilter();
};

void TestViewSampler::matchesTheFilterOverTheConversion_data()
{
    // Packings travel as int, so the enum need not be known to Qt's meta-type system.
    QTest::addColumn<int>("packing");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("physicalDominance");
    QTest::addColumn<int>("step");
    QTest::addColumn<QSize>("target");
    struct Kind
    {
        const char *name;
        PixelPacking packing;
    };
    // Sampled where they lie; the last through a 4:4:4 conversion first.
    const Kind kinds[] = {{"yuv420p", PackingYuv420p},     {"yuv422p", PackingYuv422p},
                          {"yuv444p", PackingYuv444p},     {"yuv422p10", PackingYuv422p10},
                          {"yuv444p10", PackingYuv444p10}, {"uyvy10", PackingUyvy10},
                          {"uyvy422", PackingUyvy422},     {"yuv422", PackingYuv422},
                          {"bgra", PackingBgra}};
    for (const Kind &kind : kinds) {
        // The odd width and height leave a last column and line without a full pair to share
        // chroma with, where subsampled packings need care at the edge.
        const QByteArray name(kind.name);
        // At its own size the view shows the conversion itself.
        QTest::newRow(name + ", own size") << int(kind.packing) << QSize(203, 101) << 0 << 1 << QSize(203, 101);
        // Every second line of 482 gives 241, the target's height, so this row has to match
        // exactly.
        QTest::newRow(name + ", one field") << int(kind.packing) << QSize(203, 482) << 0 << 2 << QSize(203, 241);
        QTest::newRow(name + ", smaller") << int(kind.packing) << QSize(203, 101) << 0 << 1 << QSize(97, 40);
        QTest::newRow(name + ", field, smaller") << int(kind.packing) << QSize(720, 576) << 0 << 2 << QSize(333, 150);
        QTest::newRow(name + ", larger") << int(kind.packing) << QSize(31, 17) << 0 << 1 << QSize(64, 40);
    }
    // Pictures stored in the other field order show their lines swapped, as
    // the conversion swaps them.
    QTest::newRow("yuv420p, swapped") << int(PackingYuv420p) << QSize(64, 482) << 2 << 2 << QSize(64, 241);
    QTest::newRow("yuv422p, swapped") << int(PackingYuv422p) << QSize(64, 482) << 2 << 2 << QSize(32, 100);
    // 481 / 2 is 240, the target's height: this row is exact as well, and the unpaired last line
    // must not be used.
    QTest::newRow("yuv422p10, swapped") << int(PackingYuv422p10) << QSize(64, 481) << 2 << 2 << QSize(64, 240);
    // UHD is sampled in bands of the view's lines, each reading its own.
    QTest::newRow("uyvy10, UHD field to a quarter") << int(PackingUyvy10) << QSize(3840, 2160) << 0 << 2
                                                    << QSize(960, 540);
    QTest::newRow("yuv420p, wide to odd lines") << int(PackingYuv420p) << QSize(2048, 1100) << 0 << 1
                                                << QSize(700, 549);
    // With a single column there is no right-hand neighbour to blend with or to take chroma from.
    QTest::newRow("one column") << int(PackingYuv422p) << QSize(1, 9) << 0 << 1 << QSize(1, 9);
    QTest::newRow("yuv422, one column") << int(PackingYuv422) << QSize(1, 9) << 0 << 1 << QSize(1, 9);
    QTest::newRow("uyvy422, three columns") << int(PackingUyvy422) << QSize(3, 9) << 0 << 1 << QSize(7, 9);
}

void TestViewSampler::matchesTheFilterOverTheConversion()
{
    QFETCH(int, packing);
    QFETCH(QSize, size);
    QFETCH(int, physicalDominance);
    QFETCH(int, step);
    QFETCH(QSize, target);
    OwnedPicture source = make(PixelPacking(packing), size.width(), size.height(), 1, physicalDominance);
    QVERIFY(!source.isNull());
    // The seed mixes packing and width, so rows that differ in these see different noise.
    fillNoise(source.picture(), quint32(packing * 31 + size.width()));
    const OwnedPicture planar = planar444(source.picture());
    QVERIFY(!planar.isNull());
    const QByteArray want = bilinear(planar.picture(), step, target.width(), target.height());
    ViewSampler sampler;
    bool ok = false;
    const QByteArray got =
        sampled(sampler, source.picture(), step, target.width(), target.height(), ViewSampler::Output::Ycbcr24, &ok);
    QVERIFY(ok);
    // Exact where no blend is needed; otherwise the filter's weights in 1/256
    // and a rounding across and one down (a texture unit's filter is no finer).
    const bool exact = target.width() == size.width() && target.height() == size.height() / step;
    // Rows at the source's own size allow no difference; the others may be off by two steps per
    // byte.
    const int tolerance = exact ? 0 : 2;
    QVERIFY2(largestDifference(got, want) <= tolerance,
             qPrintable(QStringLiteral("differs by %1").arg(largestDifference(got, want))));
    // A second picture through the same sampler: nothing stale is kept.
    fillNoise(source.picture(), 7);
    // The picture was refilled in place, so its size, packing and buffers are as before. A result
    // kept from the first call would be caught here.
    const QByteArray again =
        sampled(sampler, source.picture(), step, target.width(), target.height(), ViewSampler::Output::Ycbcr24);
    // The reference is worked out afresh from the new noise. The temporary 4:4:4 picture lives
    // until the end of this expression, long enough for the filter to read it.
    QVERIFY(largestDifference(again, bilinear(planar444(source.picture()).picture(), step, target.width(),
                                              target.height()))
            <= tolerance);
}

void TestViewSampler::rgbAtItsOwnSizeIsTheImage_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<QSize>("size");
    QTest::newRow("yuv420p, SD") << int(PackingYuv420p) << QSize(203, 101);
    QTest::newRow("yuv422p, HD") << int(PackingYuv422p) << QSize(1281, 721);
    QTest::newRow("uyvy10, HD") << int(PackingUyvy10) << QSize(1280, 720);
    QTest::newRow("yuv444p10, SD") << int(PackingYuv444p10) << QSize(99, 51);
    QTest::newRow("yuv422, HD") << int(PackingYuv422) << QSize(1281, 721);
    QTest::newRow("uyvy422, SD") << int(PackingUyvy422) << QSize(203, 101);
}

// At the picture's own size nothing is blended, so both RGB layouts must equal the QImage to the
// byte.
void TestViewSampler::rgbAtItsOwnSizeIsTheImage()
{
    QFETCH(int, packing);
    QFETCH(QSize, size);
    OwnedPicture source = make(PixelPacking(packing), size.width(), size.height());
    fillNoise(source.picture(), 99);
    const QImage image = source.picture().toQImage();
    // The comparison below reads three bytes per pixel in R, G, B order, which holds for this
    // format only.
    QCOMPARE(image.format(), QImage::Format_RGB888);
    ViewSampler sampler;
    const QByteArray rgb =
        sampled(sampler, source.picture(), 1, size.width(), size.height(), ViewSampler::Output::Rgb24);
    const QByteArray bgrx =
        sampled(sampler, source.picture(), 1, size.width(), size.height(), ViewSampler::Output::Bgrx32);
    for (int line = 0; line < size.height(); ++line) {
        // QImage pads its lines to a multiple of four bytes, 609 to 612 for 203 pixels, while the
        // sampled buffer has no padding. Hence the comparison line by line.
        const char *want = reinterpret_cast<const char *>(image.constScanLine(line));
        const int bytes = 3 * size.width();
        QCOMPARE(rgb.mid(line * bytes, bytes), QByteArray(want, bytes));
        for (int x = 0; x < size.width(); ++x) {
            const char *pixel = bgrx.constData() + (line * size.width() + x) * 4;
            // Puts the B, G, R, X bytes into R, G, B order. The fourth byte has to be 255.
            const char got[] = {pixel[2], pixel[1], pixel[0], pixel[3]};
            const char expected[] = {want[3 * x], want[3 * x + 1], want[3 * x + 2], char(255)};
            QCOMPARE(QByteArray(got, 4), QByteArray(expected, 4));
        }
    }
}

void TestViewSampler::refusesWhatItCannotSample()
{
    OwnedPicture source = make(PackingYuv420p, 64, 48);
    fillNoise(source.picture(), 3);
    ViewSampler sampler;
    struct Case
    {
        const char *what;
        Picture picture;
        int step;
        QSize target;
        int stride;
    };
    // Strides are reckoned at three bytes a pixel: 8 pixels need 24, so 23 is one byte short.
    const Case cases[] = {
        {"null picture", Picture(), 1, QSize(8, 8), 24},
        {"empty target", source.picture(), 1, QSize(0, 8), 0},
        {"target too large", source.picture(), 1, QSize(Picture::MaxDimension + 1, 1), 3 * (Picture::MaxDimension + 1)},
        {"stride too short", source.picture(), 1, QSize(8, 8), 23},
        {"line step 3", source.picture(), 3, QSize(8, 8), 24},
    };
    for (const Case &c : cases) {
        // The empty target would need no bytes; qMax() gives it one, so that there is still
        // something to check for stray writes.
        QByteArray bytes(qMax(1, c.stride * c.target.height()), char(0x5a));
        ViewSampler::Target target;
        target.width = c.target.width();
        target.height = c.target.height();
        target.stride = c.stride;
        target.data = reinterpret_cast<uint8_t *>(bytes.data());
        // Has to come before the call. Qt Test also fails the test if the announced warning never
        // arrives, so a silent refusal does not pass.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ViewSampler::sample: "));
        QVERIFY2(!sampler.sample(c.picture, c.step, target), c.what);
        // A refusal must come before anything is written: the pattern has to be intact.
        QVERIFY2(bytes == QByteArray(bytes.size(), char(0x5a)), c.what);
    }
}

void TestViewSampler::kernelsGiveTheFilter_data()
{
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("weight");
    // Counts around the vector widths (8 and 16) and the "v210" group (6),
    // weights at both ends of their range.
    for (const char *kernel : {"columns", "pairs", "rows", "v210", "widen"}) {
        for (int count : {1, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 719, 961, 3840}) {
            // The weight acts as a blend factor only for "columns" and "rows". For the other
            // kernels it merely changes the noise, through the seed.
            for (int weight : {0, 1, 128, 255})
                QTest::addRow("%s %d, weight %d", kernel, count, weight) << QString(kernel) << count << weight;
        }
    }
}

void TestViewSampler::kernelsGiveTheFilter()
{
    using namespace ViewKernels;
    QFETCH(QString, kernel);
    QFETCH(int, count);
    QFETCH(int, weight);
    quint32 state = quint32(count * 31 + weight);
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // A source line of noise with room for what each kernel reads (for
    // "v210", 10-bit words: each word's top two bits clear), and an output
    // with guard bytes after it that no kernel may touch.
    const int groups = (count + 5) / 6;
    // Room for the hungriest reader: 16 bytes per group of six for "v210", two runs of count for
    // "pairs" and "rows", and 32 to spare. A count of 7 makes two groups and 32 + 14 + 32 = 78
    // bytes.
    const int sourceBytes = 16 * groups + 2 * count + 32;
    QByteArray line(sourceBytes, '\0');
    for (int i = 0; i < sourceBytes; ++i)
        line[i] = char(kernel == "v210" && i % 4 == 3 ? next() & 0x3f : next());
    const auto *in = reinterpret_cast<const uint8_t *>(line.constData());
    // A "v210" group yields 6 luma and 3 + 3 chroma bytes, 12 in all. The other kernels write
    // count bytes, which is at most 6 per group.
    const int outBytes = 12 * groups + 16;
    QByteArray got(outBytes, char(0x5a)), expected(outBytes, char(0x5a));
    auto *o = reinterpret_cast<uint8_t *>(got.data());
    auto *e = reinterpret_cast<uint8_t *>(expected.data());
    // The filter in whole numbers, with weights in 1/256 and halves rounded up: 10 and 13 at
    // weight 128 give (1280 + 1664 + 128) >> 8 = 12.
    auto blend = [](int a, int b, int f) { return uint8_t((a * (256 - f) + b * f + 128) >> 8); };
    if (kernel == "columns") {
        // Columns anywhere in the line, the line's ends included, each weight;
        // the SSE2 form against the plain one and both against the filter.
        std::vector<int32_t> x0(static_cast<size_t>(count)), x1(static_cast<size_t>(count));
        std::vector<uint16_t> f(static_cast<size_t>(count));
        for (size_t i = 0; i < size_t(count); ++i) {
            // The first entry starts at byte 0 and the last one ends at the final byte. That last
            // pair is usually far apart, so a kernel may not assume that x1 is x0 + 1.
            x0[i] = i == 0 ? 0 : int(next() % quint32(sourceBytes));
            x1[i] = i == size_t(count) - 1 ? sourceBytes - 1 : qMin(x0[i] + 1, sourceBytes - 1);
            // Odd entries take the row's weight and even ones a random weight, so neighbouring
            // entries normally differ.
            f[i] = uint16_t(i % 2 ? weight : next() & 255);
            e[i] = blend(in[x0[i]], in[x1[i]], f[i]);
        }
        // The copy shares its bytes with got until plain.data() detaches it in the next call. The
        // scalar result therefore lands in plain alone, while o still points into got.
        QByteArray plain = got;
        blendColumns(in, x0.data(), x1.data(), f.data(), count, reinterpret_cast<uint8_t *>(plain.data()),
                     Path::Scalar);
        blendColumns(in, x0.data(), x1.data(), f.data(), count, o, Path::Vector);
        // Checks the scalar result only; the vector result is in got and is compared at the end.
        QCOMPARE(plain, expected);
    } else if (kernel == "pairs") {
        averagePairs(in, count, o);
        for (int i = 0; i < count; ++i)
            e[i] = uint8_t((in[2 * i] + in[2 * i + 1] + 1) >> 1);
    } else if (kernel == "rows") {
        // The second row begins count bytes after the first, so odd counts also test unaligned
        // reads.
        blendRows(in, in + count, weight, count, o);
        for (int i = 0; i < count; ++i)
            e[i] = blend(in[i], in[count + i], weight);
    } else if (kernel == "widen") {
        // As the conversion to 4:4:4 makes each column of a 4:2:2 line.
        const int cw = qMax(1, count / 2);
        widenChroma(in, cw, count, o);
        for (int x = 0; x < count; ++x) {
            const int k = x >> 1;
            // Even columns copy their sample. Odd ones add two halves that are each rounded down,
            // so 3 and 5 give 1 + 2 = 3, not 4; a kernel with a true average would fail.
            e[x] = k >= cw - 1 ? in[qMin(k, cw - 1)] : x & 1 ? uint8_t((in[k] >> 1) + (in[k + 1] >> 1)) : in[k];
        }
    } else {
        // Sample k of a group (Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3 Cb2 Y4 Cr2 Y5),
        // its 10 bits narrowed to 8.
        auto sample = [in](int x, int k) {
            // A group holds six pixels in four little-endian words of three samples each. For
            // pixel 7, luma is sample 3 of the second group: byte 16 + 4, lowest ten bits.
            const uint8_t *w = in + 16 * (x / 6) + 4 * (k / 3);
            const quint32 word = w[0] | quint32(w[1]) << 8 | quint32(w[2]) << 16 | quint32(w[3]) << 24;
            return uint8_t(((word >> (10 * (k % 3))) & 1023) >> 2);
        };
        // Luma, Cb and Cr go into one buffer, at 0, 6 * groups and 9 * groups, so a plane that
        // runs over spoils the next or its guard bytes.
        unpackV210(in, count, o, o + 6 * groups, o + 9 * groups);
        for (int x = 0; x < count; ++x) {
            e[x] = sample(x, 2 * (x % 6) + 1);
            // Chroma exists once per two pixels, and an odd last pixel still brings its pair: 5
            // pixels give 3 of each. Bytes of an unfinished group past count keep the guard
            // pattern, so whole groups may not be written blindly.
            if (x % 2 == 0) {
                e[6 * groups + x / 2] = sample(x, 2 * (x % 6));
                e[9 * groups + x / 2] = sample(x, 2 * (x % 6) + 2);
            }
        }
    }
    // Compares the whole buffers, which covers the guard bytes as well as the results.
    QCOMPARE(got, expected);
}

// QImage needs no QGuiApplication, so the main without a GUI is enough here.
QTEST_GUILESS_MAIN(TestViewSampler)
#include "tst_viewsampler.moc"
