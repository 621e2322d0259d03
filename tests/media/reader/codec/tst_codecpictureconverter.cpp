/*
 * Runs CodecPictureConverter::convertWithConverter() over small pictures built in memory and
 * checks the pixels, the warnings and the converter left in the caller's unique_ptr. Each test
 * starts with an empty holder and passes that one to every call, since what stays in it between
 * calls is part of what is tested. make() allocates the pictures, and fill420() gives pixels to
 * the one source whose result is compared.
 */
#include "media/ownedpicture.h"
#include "media/reader/codec/codecpictureconverter.h"
#include "support/messagelog.h"

#include <QTest>

extern "C" {
#include <libswscale/swscale.h>
}

using namespace Media;

namespace {

OwnedPicture make(PixelPacking packing, int width, int height)
{
    return OwnedPicture(packing, 1, 0, FrameGeometry::fromSize(width, height), ColorTable());
}

// A smooth 4:2:0 picture.
void fill420(OwnedPicture &p)
{
    // Rows are found by stride, as a row may take more bytes than it shows. At 64x48 luma runs
    // from 16 to 126, and the two 32x24 chroma planes from 100 to 131 and from 160 down to 137, so
    // none of the % wraps puts a hard edge in the picture.
    Picture &pic = p.picture();
    const int w = pic.frameSize().width(), h = pic.frameSize().height();
    for (int y = 0; y < h; ++y) {
        uchar *line = pic.plane(0).data().data() + y * pic.plane(0).stride();
        for (int x = 0; x < w; ++x)
            line[x] = uchar(16 + (x + y) % 200);
    }
    for (int c = 1; c < 3; ++c) {
        for (int y = 0; y < h / 2; ++y) {
            uchar *line = pic.plane(c).data().data() + y * pic.plane(c).stride();
            for (int x = 0; x < w / 2; ++x)
                line[x] = uchar(c == 1 ? 100 + x % 50 : 160 - y % 40);
        }
    }
}

} // namespace

class TestCodecPictureConverter : public QObject
{
    Q_OBJECT

private slots:
    void converts420AgainstLibswscale();
    void unservedPackingFailsAndIsRetried();
    void oneConverterPerCombination();
};

// Going from 4:2:0 to 4:2:2 needs chroma rows that the source lacks, and two converters may fill
// them in differently, so the results are compared by mean squared error and not byte by byte.
void TestCodecPictureConverter::converts420AgainstLibswscale()
{
    OwnedPicture source = make(PackingYuv420p, 64, 48);
    fill420(source);
    OwnedPicture destination = make(PackingUyvy422, 64, 48);
    std::unique_ptr<CodecPictureConverter> holder;
    QVERIFY(CodecPictureConverter::convertWithConverter(destination.picture(), source.picture(), holder));
    // libswscale's own conversion of the same planes.
    SwsContext *sws = sws_getContext(64, 48, AV_PIX_FMT_YUV420P, 64, 48, AV_PIX_FMT_UYVY422, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    QVERIFY(sws);
    const Picture &s = source.picture();
    const uint8_t *src[3] = {s.plane(0).data().constData(), s.plane(1).data().constData(),
                             s.plane(2).data().constData()};
    const int srcStride[3] = {s.plane(0).stride(), s.plane(1).stride(), s.plane(2).stride()};
    QByteArray expected(64 * 48 * 2, '\0');
    uint8_t *dst[1] = {reinterpret_cast<uint8_t *>(expected.data())};
    // UYVY takes two bytes a pixel, so a packed row is 64 * 2 = 128 bytes. The converted picture
    // is read by its own stride instead.
    const int dstStride[1] = {128};
    sws_scale(sws, src, srcStride, 0, 48, dst, dstStride);
    sws_freeContext(sws);
    double sum = 0;
    const uchar *mine = destination.picture().plane(0).data().constData();
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 128; ++x) {
            const double d = double(mine[y * destination.picture().plane(0).stride() + x])
                             - double(uchar(expected[y * 128 + x]));
            sum += d * d;
        }
    }
    // The mean is over 6144 bytes. The limit of 10 stands for 10 * log10(255 * 255 / 10), about
    // 38.1 dB.
    const double mse = sum / (64 * 48 * 2);
    QVERIFY2(mse < 10, qPrintable(QString::number(mse))); // PSNR above 38 dB
}

void TestCodecPictureConverter::unservedPackingFailsAndIsRetried()
{
    OwnedPicture source = make(PackingMono, 64, 48);
    OwnedPicture destination = make(PackingUyvy422, 64, 48);
    const QByteArray before = destination.picture().plane(0).data().toByteArray();
    std::unique_ptr<CodecPictureConverter> holder;
    TestSupport::MessageLog log;
    QVERIFY(!CodecPictureConverter::convertWithConverter(destination.picture(), source.picture(), holder));
    QVERIFY(!holder);
    QVERIFY(log.contains(QtWarningMsg, "initialize fails: invalid source pixel packing"));
    QCOMPARE(destination.picture().plane(0).data().toByteArray(), before);
    // The holder stayed empty, so the next call has to try again and warn again. Without clearing
    // the log, the first warning would pass for the second.
    log.clear();
    QVERIFY(!CodecPictureConverter::convertWithConverter(destination.picture(), source.picture(), holder));
    QVERIFY(log.contains(QtWarningMsg, "initialize fails: invalid source pixel packing"));
    // The source packing is one that oneConverterPerCombination() converts, which leaves only the
    // destination to be refused.
    OwnedPicture wrongDestination = make(PackingMono, 64, 48);
    OwnedPicture good = make(PackingYuv422p, 64, 48);
    QVERIFY(!CodecPictureConverter::convertWithConverter(wrongDestination.picture(), good.picture(), holder));
    QVERIFY(log.contains(QtWarningMsg, "initialize fails: invalid destination pixel packing"));
}

void TestCodecPictureConverter::oneConverterPerCombination()
{
    OwnedPicture source = make(PackingYuv422p, 64, 48);
    OwnedPicture first = make(PackingRgb, 64, 48);
    OwnedPicture second = make(PackingRgb, 64, 48);
    OwnedPicture larger = make(PackingRgb, 128, 96);
    std::unique_ptr<CodecPictureConverter> holder;
    QVERIFY(CodecPictureConverter::convertWithConverter(first.picture(), source.picture(), holder));
    const CodecPictureConverter *converter = holder.get();
    QVERIFY(CodecPictureConverter::convertWithConverter(second.picture(), source.picture(), holder));
    // Another destination picture with the same packing and size must keep the converter, not
    // build a second one.
    QCOMPARE(holder.get(), converter);
    QVERIFY(CodecPictureConverter::convertWithConverter(larger.picture(), source.picture(), holder));
    QCOMPARE(holder->destinationSize(), FrameSize(128, 96));
}

QTEST_GUILESS_MAIN(TestCodecPictureConverter)
#include "tst_codecpictureconverter.moc"
