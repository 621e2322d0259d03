/*
 * Checks the scalers and RGB converters that start from 4:4:4 planes. Some tests fill the source
 * with values that name their line or column and expect exact samples, others compare with swscale
 * by PSNR, and one compares a single-threaded run with a threaded one. BandPool splits the
 * destination into bands of lines, and within a band lines are taken in pairs counted from the
 * band's first line, so expected positions depend on where a band starts. The thread limit belongs
 * to the shared BandPool instance and outlasts the test that sets it.
 */
#include "media/bandpool.h"
#include "media/picturescaling.h"
#include "media/pixeltransfer.h"
#include "media_swsoracle.h"

#include <QtTest>

using namespace Media;
using namespace MediaOracle;

namespace {

//! A 4:4:4 picture whose samples name their line and column, so a test can
//! tell which source sample landed where.
struct Picture444
{
    // A chroma size of -1 means the luma size. Planes start zeroed and have no padding: a line is
    // as long as its plane is wide.
    Picture444(int w, int h, int chromaWidth = -1, int chromaHeight = -1)
        : width(w), height(h), y(size_t(w) * h), u(size_t(chromaWidth < 0 ? w : chromaWidth)
                                                     * (chromaHeight < 0 ? h : chromaHeight)),
          v(u.size())
    {
    }
    int width, height;
    // The constructor sizes v from u, and members are initialised in the order declared, so u must
    // stay before v.
    std::vector<uint8_t> y, u, v;
};

Picture444 naturalImage(int w, int h)
{
    // Smooth gradients plus a little texture: what the scalers are tuned for.
    Picture444 p(w, h);
    for (int line = 0; line < h; ++line)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(line) * w + x;
            // At most 16 + 199 + 18 + 4 = 237, so the byte does not wrap; u stays within 64 to 183
            // and v within 73 to 192.
            p.y[i] = uint8_t(16 + (x * 200 / w + line * 19 / h + ((x / 7 + line / 5) % 3) * 2));
            p.u[i] = uint8_t(64 + line * 120 / h);
            p.v[i] = uint8_t(192 - x * 120 / w);
        }
    return p;
}

} // namespace

class TestPictureScaling : public QObject
{
    Q_OBJECT

private slots:
    void identityCopiesEverySample();
    void halfSizeKeepsFieldParity();
    void oddBandStartKeepsPairs();
    void filters();
    void studioRgb();
    void fixedRatioScalersAgainstSwscale_data();
    void fixedRatioScalersAgainstSwscale();
    void bandsDoNotChangeTheResult_data();
    void bandsDoNotChangeTheResult();
    void upscaleStaysInsideTheSource();
    void wideSourcesKeepTheirColumns_data();
    void wideSourcesKeepTheirColumns();
};

void TestPictureScaling::identityCopiesEverySample()
{
    Picture444 src = naturalImage(1920, 1080), dst(1920, 1080);
    scaleYuv444p(1920, 1080, 1920, 1080, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(),
                 dst.v.data());
    QVERIFY(src.y == dst.y);
    QVERIFY(src.u == dst.u);
    QVERIFY(src.v == dst.v);
}

void TestPictureScaling::halfSizeKeepsFieldParity()
{
    // Source lines 0, 1, 4, 5, 8, 9 ... and every second column.
    const int sw = 1920, sh = 1080;
    Picture444 src(sw, sh), dst(960, 540);
    for (int line = 0; line < sh; ++line)
        for (int x = 0; x < sw; ++x) {
            // Luma names the source line and u the source column, both modulo 256, which is why
            // the checks below mask with 255.
            src.y[size_t(line) * sw + x] = uint8_t(line);
            src.u[size_t(line) * sw + x] = uint8_t(x);
        }
    scaleYuv444p(sw, sh, 960, 540, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(), dst.v.data());
    // Each band pairs lines from its own first line: 4 bands of 135 lines.
    for (const BandPool::Band &band : BandPool::split(540, BandPool::bandCount(960)))
        for (int line = band.first; line < band.first + band.count; ++line) {
            const int k = (line - band.first) / 2;
            const int expected = (band.first / 2 + k) * 4 + ((line - band.first) & 1);
            QCOMPARE(int(dst.y[size_t(line) * 960]), expected & 255);
        }
    for (int x = 0; x < 960; ++x)
        QCOMPARE(int(dst.u[size_t(x)]), (2 * x) & 255);
}

void TestPictureScaling::oddBandStartKeepsPairs()
{
    // 486 lines in 2 bands of 243: the second band starts on an odd line whose
    // pair still takes the even source line of pair 243 / 2 = 121.
    const int sw = 720, sh = 972;
    Picture444 src(sw, sh), dst(720, 486);
    for (int line = 0; line < sh; ++line)
        std::fill_n(src.y.begin() + size_t(line) * sw, sw, uint8_t(line / 4));
    TransferPlanarSrcParams s{sw, sh, sw, src.y.data(), src.u.data(), src.v.data()};
    TransferPlanarDestParams d{720, 486, 720, dst.y.data(), dst.u.data(), dst.v.data()};
    scaleYuv444pBand(243, 243, s, d);
    // yStep = 2: pair k of the band starts at source line 4 * (121 + k).
    QCOMPARE(int(dst.y[size_t(243) * 720]), 121);
    QCOMPARE(int(dst.y[size_t(244) * 720]), 121);
    QCOMPARE(int(dst.y[size_t(245) * 720]), 122);
}

void TestPictureScaling::filters()
{
    uint8_t out[4];
    const uint8_t white[6] = {255, 255, 255, 255, 255, 255}, black[6] = {};
    filter6to4(white, out);
    for (uint8_t o : out)
        QCOMPARE(int(o), 253);
    filter6to4(black, out);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(out[i]), 0);
    // 4 to 3: about 3/4 s0 + 1/4 s1, 1/2 s1 + 1/2 s2, 1/4 s2 + 3/4 s3.
    const uint8_t ramp[4] = {0, 64, 128, 192};
    filter4to3(ramp, out);
    // The ramp gives 64 / 4 = 16, (64 + 128) / 2 = 96 and 128 / 4 + 192 * 3 / 4 = 176; the margin
    // of 2 allows for approximate weights.
    QVERIFY(qAbs(out[0] - 16) <= 2);
    QVERIFY(qAbs(out[1] - 96) <= 2);
    QVERIFY(qAbs(out[2] - 176) <= 2);
}

void TestPictureScaling::studioRgb()
{
    struct Case
    {
        uint8_t y, cb, cr;
        int r, g, b;
    };
    // Neutral chroma leaves grey 128 as it is. In the second case Cb is neutral, so blue stays at
    // the luma of 235, while Cr 240 lowers green to 157 and drives red to the limit of 255.
    for (const Case &c : {Case{128, 128, 128, 128, 128, 128}, Case{235, 128, 240, 255, 157, 235}}) {
        uint8_t rgb[3];
        yuv444pToRgbStudio(1, 1, 1, 1, 3, &c.y, &c.cb, &c.cr, rgb);
        QCOMPARE(int(rgb[0]), c.r);
        QCOMPARE(int(rgb[1]), c.g);
        QCOMPARE(int(rgb[2]), c.b);
    }
}

void TestPictureScaling::fixedRatioScalersAgainstSwscale_data()
{
    QTest::addColumn<int>("destWidth");
    QTest::addColumn<bool>("chroma420");
    QTest::newRow("720 4:2:2") << 720 << false;
    QTest::newRow("720 4:2:0") << 720 << true;
    QTest::newRow("1440 4:2:2") << 1440 << false;
    QTest::newRow("1280 4:2:2") << 1280 << false;
    QTest::newRow("960 4:2:2 nearest") << 960 << false;
    QTest::newRow("640 4:2:0 nearest") << 640 << true;
}

void TestPictureScaling::fixedRatioScalersAgainstSwscale()
{
    QFETCH(int, destWidth);
    QFETCH(bool, chroma420);
    const int sw = 1920, sh = 1080, dh = 1080 * destWidth / 1920;
    Picture444 src = naturalImage(sw, sh);
    Image ref444(AV_PIX_FMT_YUV444P, sw, sh);
    // Planes are copied here and compared below in one piece, which needs Image lines without
    // padding.
    memcpy(ref444.plane(0), src.y.data(), src.y.size());
    memcpy(ref444.plane(1), src.u.data(), src.u.size());
    memcpy(ref444.plane(2), src.v.data(), src.v.size());
    const AVPixelFormat format = chroma420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV422P;
    // SWS_BITEXACT and SWS_ACCURATE_RND keep the reference from varying with the processor's fast
    // paths.
    Image ref = swsConvert(ref444, format, destWidth, dh, SWS_AREA | SWS_BITEXACT | SWS_ACCURATE_RND);
    // At 405 lines the 4:2:0 chroma has 405 / 2 = 202 lines, and the chroma comparison runs over
    // the size of dst.
    Picture444 dst(destWidth, dh, destWidth / 2, chroma420 ? dh / 2 : dh);
    using Scaler = void (*)(int, int, int, int, const uint8_t *, const uint8_t *, const uint8_t *, uint8_t *,
                            uint8_t *, uint8_t *);
    Scaler scaler = chroma420 ? (destWidth == 720 ? scaleYuv444pTo420p720 : scaleYuv444pTo420p)
                              : destWidth == 720    ? scaleYuv444pTo422p720
                              : destWidth == 1440   ? scaleYuv444pTo422p1440
                              : destWidth == 1280   ? scaleYuv444pTo422p1280
                                                    : scaleYuv444pTo422p;
    scaler(sw, sh, destWidth, dh, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(), dst.v.data());
    const double luma = psnr(dst.y.data(), ref.plane(0), dst.y.size());
    const double cb = psnr(dst.u.data(), ref.plane(1), dst.u.size());
    qInfo("PSNR luma %.1f dB, chroma %.1f dB", luma, cb);
    // With a peak of 255, 30 dB is an RMS error of about 8 levels, which leaves room for kernels
    // that take the nearest sample instead of an average.
    QVERIFY2(luma >= 30.0, qPrintable(QString::number(luma)));
    QVERIFY2(cb >= 30.0, qPrintable(QString::number(cb)));
}

void TestPictureScaling::bandsDoNotChangeTheResult_data()
{
    QTest::addColumn<int>("destWidth");
    QTest::addColumn<int>("destHeight");
    // 0 is the general 4:2:0 scaler, 1 the 720-wide 4:2:0 one and 2 the 1440-wide 4:2:2 one.
    QTest::addColumn<int>("kind");
    QTest::newRow("4:2:0 720x486") << 720 << 486 << 0;
    QTest::newRow("4:2:0 1280x721") << 1280 << 721 << 0;
    QTest::newRow("4:2:0 720 fixed") << 720 << 405 << 1;
    QTest::newRow("4:2:2 1440") << 1440 << 1080 << 2;
}

void TestPictureScaling::bandsDoNotChangeTheResult()
{
    // The same picture scaled on one thread and on many must match byte for
    // byte: bands write disjoint lines and pair lines from their own start.
    QFETCH(int, destWidth);
    QFETCH(int, destHeight);
    QFETCH(int, kind);
    const int sw = 1920, sh = 1080;
    Picture444 src = naturalImage(sw, sh);
    const bool c420 = kind < 2;
    auto run = [&](int threads) {
        BandPool::instance().setMaxThreads(threads);
        // Chroma planes of the 4:2:0 layout: an odd last line has no chroma line.
        Picture444 dst(destWidth, destHeight, destWidth / 2, c420 ? destHeight / 2 : destHeight);
        auto fn = kind == 0 ? scaleYuv444pTo420p : kind == 1 ? scaleYuv444pTo420p720 : scaleYuv444pTo422p1440;
        fn(sw, sh, destWidth, destHeight, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(),
           dst.v.data());
        return dst;
    };
    const Picture444 one = run(1);
    const Picture444 many = run(QThread::idealThreadCount());
    // The pool is shared by the process, so later tests run with the ideal thread count. This
    // comes before the checks because a failing QVERIFY leaves the function.
    BandPool::instance().setMaxThreads(QThread::idealThreadCount());
    QVERIFY(one.y == many.y);
    QVERIFY(one.u == many.u);
    QVERIFY(one.v == many.v);
}

void TestPictureScaling::upscaleStaysInsideTheSource()
{
    // 3 source lines to 10: the last pair would name source line 3 without the clamp.
    Picture444 src(4, 3), dst(8, 10);
    // Source lines hold 1, 2 and 3. The destination starts at 0, so a sample that was not written
    // fails the range check too.
    for (size_t i = 0; i < src.y.size(); ++i)
        src.y[i] = uint8_t(i / 4 + 1);
    scaleYuv444p(4, 3, 8, 10, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(), dst.v.data());
    for (uint8_t s : dst.y)
        QVERIFY(s >= 1 && s <= 3);
    // Twelve samples of 7 serve as all three source planes, and one buffer takes all three
    // results; with equal values it does not matter which plane is written last.
    std::vector<uint16_t> y16(12, 7), d16(80);
    scaleYuv444p10(4, 3, 8, 10, y16.data(), y16.data(), y16.data(), d16.data(), d16.data(), d16.data());
    for (uint16_t s : d16)
        QCOMPARE(int(s), 7);
}

enum WideKernel { Wide444, Wide422, Wide420, Wide444p10, WideRgb };

void TestPictureScaling::wideSourcesKeepTheirColumns_data()
{
    QTest::addColumn<int>("kernel");
    QTest::newRow("4:4:4") << int(Wide444);
    QTest::newRow("4:2:2") << int(Wide422);
    QTest::newRow("4:2:0") << int(Wide420);
    QTest::newRow("10-bit 4:4:4") << int(Wide444p10);
    QTest::newRow("RGB") << int(WideRgb);
}

void TestPictureScaling::wideSourcesKeepTheirColumns()
{
    // Halving a 40000-wide picture takes every second column: past column
    // 32767 a 16-bit column would turn negative and read before the line.
    QFETCH(int, kernel);
    const int sw = 40000, dw = 20000, h = 2;
    Picture444 src(sw, h), dst(dw, h);
    auto ys = [](int x) { return uint8_t(x % 253); };
    auto us = [](int x) { return uint8_t((x / 3) % 251); };
    auto vs = [](int x) { return uint8_t((x * 5) % 241); };
    for (int line = 0; line < h; ++line)
        for (int x = 0; x < sw; ++x) {
            src.y[size_t(line) * sw + x] = ys(x);
            src.u[size_t(line) * sw + x] = us(x);
            src.v[size_t(line) * sw + x] = vs(x);
        }
    switch (kernel) {
    case Wide444p10: {
        std::vector<uint16_t> s16(size_t(sw) * h), d16(size_t(dw) * h);
        for (size_t i = 0; i < s16.size(); ++i)
            s16[i] = uint16_t((i % size_t(sw)) % 1021);
        scaleYuv444p10(sw, h, dw, h, s16.data(), s16.data(), s16.data(), d16.data(), d16.data(), d16.data());
        for (int x = 0; x < dw; ++x)
            QCOMPARE(int(d16[size_t(dw) + x]), (2 * x) % 1021);
        return;
    }
    case WideRgb: {
        std::vector<uint8_t> rgb(size_t(dw) * h * 3);
        yuv444pToRgb(sw, h, dw, h, dw * 3, src.y.data(), src.u.data(), src.v.data(), rgb.data());
        for (int x = 0; x < dw; x += 7) {
            uint8_t r, g, b;
            const uint8_t y = ys(2 * x), u = us(2 * x), v = vs(2 * x);
            ycbcrToRgb(&y, &u, &v, &r, &g, &b);
            QCOMPARE(int(rgb[size_t(dw) * 3 + 3 * x + 1]), int(g));
        }
        return;
    }
    case Wide444:
        scaleYuv444p(sw, h, dw, h, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(), dst.v.data());
        break;
    case Wide422:
        scaleYuv444pTo422p(sw, h, dw, h, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(),
                           dst.v.data());
        break;
    default:
        scaleYuv444pTo420p(sw, h, dw, h, src.y.data(), src.u.data(), src.v.data(), dst.y.data(), dst.u.data(),
                           dst.v.data());
        break;
    }
    const int chromaStep = kernel == Wide444 ? 1 : 2;
    for (int x = 0; x < dw; ++x) {
        QCOMPARE(int(dst.y[size_t(dw) + x]), int(ys(2 * x)));
        if (x % chromaStep == 0) {
            QCOMPARE(int(dst.u[x / chromaStep]), int(us(2 * x)));
            QCOMPARE(int(dst.v[x / chromaStep]), int(vs(2 * x)));
        }
    }
}

QTEST_GUILESS_MAIN(TestPictureScaling)
#include "tst_picturescaling.moc"
