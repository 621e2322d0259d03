/*
 * Feeds packets to the Avid, JFIF and QuickTime picture decoders and checks the status, the
 * warnings, and the size, packing and pixels of the picture. A test builds a decoder from an
 * Encoding, calls initialize(), passes packets through the local decode() helper and collects the
 * result with takePicture(). Marker bytes at known offsets or plain colours show which part of a
 * packet ended up where. The last test lets ffmpeg write a real v210 frame and compares the luma
 * with ffmpeg's own decoding.
 */
#include "media/encodings.h"
#include "media/reader/aviduncompresseddecoder.h"
#include "media/reader/jfifdecoder.h"
#include "media/reader/quicktimeuncompresseddecoder.h"
#include "support/mediafixtures.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Media;

using ReaderFakes::Bytes;

namespace {

// Wraps the packet for a single decode call and returns the status. The holder of the bytes is
// gone when this returns, so the tests look at the decoded picture after that. The lost count is
// dropped, and the used count is passed on only if asked for.
int decode(VideoDecoder &decoder, const QByteArray &packet, int *usedOut = nullptr)
{
    const Bytes b(packet);
    int used = 0, lost = 0;
    const int status = decoder.decode(b.section(), used, lost);
    if (usedOut)
        *usedOut = used;
    return status;
}

QByteArray jpeg(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy even at quality 100, so the tests compare colours with a threshold and not for
    // equality.
    image.save(&buffer, "JPG", 100);
    return bytes;
}

// Works on its own copy of the encoding, so the geometry set here does not reach the caller's
// object.
Encoding qtEncoding(Encoding encoding, int width, int height)
{
    encoding.setGeometry(FrameGeometry::fromSize(width, height), true);
    return encoding;
}

// In these tests dominance 1 goes with one JPEG for the whole 16 by 8 picture, while 2 and 3 go
// with two JPEGs of 4 lines, one for each field.
Encoding jfifEncoding(int dominance)
{
    Encoding encoding = Encodings::jpeg_video();
    encoding.setGeometry(FrameGeometry::fromSize(16, 8), true);
    encoding.setDominance(dominance, true);
    return encoding;
}

// Red of a bgra picture's pixel.
int redAt(const Picture &picture, int x, int y)
{
    // A pixel takes four bytes in the order blue, green, red, alpha, so the red of pixel 3 is byte
    // 4 * 3 + 2 = 14 of its line.
    return picture.plane(0).line(y).constData()[4 * x + 2];
}

} // namespace

class TestUncompressedDecoders : public QObject
{
    Q_OBJECT

private slots:
    void avidUncompressedTakesTheLastBytes();
    void avidPackedSkipsTheFirstQuarter();
    void avidEncodingWithoutARowFails();
    void jfifProgressive();
    void jfifFields_data();
    void jfifFields();
    void jfifCutSecondField();
    void quicktimeStrategies_data();
    void quicktimeStrategies();
    void quicktimeWrongSizeIsRefused();
    void v210LinesPaddedLikeFfmpegDecodeToTheSameLuma();
};

void TestUncompressedDecoders::avidUncompressedTakesTheLastBytes()
{
    AvidUncompressedDecoder decoder(Encodings::avid_uncompressed_pal_sd_interlaced());
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    TestSupport::MessageLog log;
    int used = 0;
    // One byte short of the expected 860160 is enough to be refused. The whole packet still counts
    // as used, so a caller moves past it.
    QCOMPARE(decode(decoder, QByteArray(860159, '\0'), &used), int(VideoDecoder::DecodeError));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"AvidUncompressedDecoder: expected packet size", "860160",
                                                   "but got", "860159"}));
    QCOMPARE(used, 860159);
    QVERIFY(!decoder.hasPicture());
    QByteArray packet(860160, '\x01');
    // Only the very last byte differs from the filler. Finding it again as the last byte of the
    // plane shows that the picture is lined up with the end of the packet, not with its start.
    packet[packet.size() - 1] = '\x7f';
    QCOMPARE(decode(decoder, packet), int(VideoDecoder::Ready));
    QVERIFY(decoder.hasPicture());
    const Picture picture = decoder.takePicture();
    // Taking the picture empties the decoder, so a second take needs another decode first.
    QVERIFY(!decoder.hasPicture());
    QCOMPARE(picture.packing(), PackingUyvy422);
    const Mem::Section plane = picture.plane(0).data();
    QCOMPARE(plane.constData()[plane.size() - 1], uchar(0x7f));
}

void TestUncompressedDecoders::avidPackedSkipsTheFirstQuarter()
{
    const Encoding encoding = Encodings::avid_packed_10_bit_1080i();
    AvidUncompressedDecoder decoder(encoding);
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    // The size is asked of a picture with the same packing and geometry and not written as a
    // number, so it includes whatever layout OwnedPicture uses for its lines.
    const quint32 pictureBytes = OwnedPicture(PackingUyvy422, 1, 0, encoding.geometry(), ColorTable()).wholeBuffer().size();
    QByteArray packet(int(pictureBytes / 4 + pictureBytes), '\0');
    // The marker is the first byte after the leading quarter. If a picture took 4000 bytes, the
    // packet would have 5000 and the marker would be at 1000; it must become byte 0 of the
    // picture.
    packet[int(pictureBytes / 4)] = '\x42';
    QCOMPARE(decode(decoder, packet), int(VideoDecoder::Ready));
    QCOMPARE(decoder.takePicture().plane(0).data().constData()[0], uchar(0x42));
    // A packed packet too short for a picture reports none.
    TestSupport::MessageLog log;
    QCOMPARE(decode(decoder, QByteArray(100, '\0')), int(VideoDecoder::DecodeError));
    QVERIFY(!decoder.hasPicture());
}

void TestUncompressedDecoders::avidEncodingWithoutARowFails()
{
    AvidUncompressedDecoder decoder(Encodings::uncompressed_16_bit());
    TestSupport::MessageLog log;
    // An encoding the decoder does not know is reported by initialize(), before any packet is
    // seen.
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Failed));
    QVERIFY(log.contains(QtWarningMsg, "AvidUncompressedDecoder: unhandled encoding"));
}

void TestUncompressedDecoders::jfifProgressive()
{
    JfifDecoder decoder(jfifEncoding(1));
    decoder.initialize();
    QCOMPARE(decode(decoder, jpeg(Qt::red, 16, 8)), int(VideoDecoder::Ready));
    QVERIFY(decoder.hasPicture());
    const Picture picture = decoder.takePicture();
    QCOMPARE(picture.dominance(), 1);
    QCOMPARE(picture.frameSize(), FrameSize(16, 8));
    QVERIFY(redAt(picture, 3, 3) > 240);
}

void TestUncompressedDecoders::jfifFields_data()
{
    QTest::addColumn<int>("dominance");
    QTest::addColumn<bool>("firstOnEvenLines");
    QTest::newRow("top field first") << 3 << true;
    QTest::newRow("bottom field first") << 2 << false;
}

void TestUncompressedDecoders::jfifFields()
{
    QFETCH(int, dominance);
    QFETCH(bool, firstOnEvenLines);
    JfifDecoder decoder(jfifEncoding(dominance));
    decoder.initialize();
    // Both fields travel in one packet, one JPEG directly after the other, so the decoder has to
    // find where the first ends. Two fields of 4 lines make the 8 lines of the frame.
    QCOMPARE(decode(decoder, jpeg(Qt::red, 16, 4) + jpeg(Qt::blue, 16, 4)), int(VideoDecoder::Ready));
    const Picture picture = decoder.takePicture();
    QCOMPARE(picture.dominance(), dominance);
    QCOMPARE(picture.frameSize(), FrameSize(16, 8));
    for (int y = 0; y < 8; ++y) {
        const bool even = y % 2 == 0;
        const bool red = redAt(picture, 5, y) > 200;
        QCOMPARE(red, even == firstOnEvenLines);
    }
}

void TestUncompressedDecoders::jfifCutSecondField()
{
    JfifDecoder decoder(jfifEncoding(3));
    decoder.initialize();
    const QByteArray second = jpeg(Qt::blue, 16, 4);
    TestSupport::MessageLog log;
    // The first field is complete, but it is not delivered alone: a second field cut to a third
    // makes the whole packet fail.
    QCOMPARE(decode(decoder, jpeg(Qt::red, 16, 4) + second.left(second.size() / 3)), int(VideoDecoder::DecodeError));
    QVERIFY(log.contains(QtWarningMsg, "JfifDecoder: failed to load second field"));
    QVERIFY(log.contains(QtWarningMsg, "JfifDecoder::decodeSomeData: Failed to decode data"));
    QVERIFY(!decoder.hasPicture());
}

void TestUncompressedDecoders::quicktimeStrategies_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("packetBytes");
    QTest::addColumn<int>("packing");
    QTest::addColumn<bool>("chosen");
    // v210 stores 6 pixels in 16 bytes, so 1920 pixels take 5120 bytes, and 1080 such lines give
    // 5529600.
    QTest::newRow("v210 1080 unpadded") << 1920 << 1080 << 5529600 << int(PackingUyvy10) << true;
    // A line of 3456 bytes holds 3456 / 16 * 6 = 1296 pixels, 16 more than the picture is wide.
    // The extra pixels are accepted as padding, and the picture comes out in another packing than
    // the unpadded one.
    QTest::newRow("v210 720 padded by 16") << 1280 << 720 << 3456 * 720 << int(PackingYuv444p) << true;
    // 3688 bytes hold 1383 pixels, 103 more than 1280, which is too many to pass as padding. The
    // packing column is not read in rows that are refused.
    QTest::newRow("v210 103 pixels wider") << 1280 << 720 << 3688 * 720 << 0 << false;
    // 3457 bytes would be 1296.375 pixels, so this cannot be a line length at all.
    QTest::newRow("v210 lines of no whole pixels") << 1280 << 720 << 3457 * 720 << 0 << false;
}

void TestUncompressedDecoders::quicktimeStrategies()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, packetBytes);
    QFETCH(int, packing);
    QFETCH(bool, chosen);
    QuicktimeUncompressedDecoder decoder(qtEncoding(Encodings::quicktime_uncompressed_10_bit(), width, height));
    decoder.initialize();
    TestSupport::MessageLog log;
    // The zero bytes are enough here, because only the packet's length decides how it is read and
    // no pixel is checked.
    const int status = decode(decoder, QByteArray(packetBytes, '\0'));
    if (!chosen) {
        QCOMPARE(status, int(VideoDecoder::DecodeError));
        QVERIFY(log.contains(QtWarningMsg, "QuicktimeUncompressedDecoder: unexpected byte count"));
        return;
    }
    QCOMPARE(status, int(VideoDecoder::Ready));
    const Picture picture = decoder.takePicture();
    QCOMPARE(int(picture.packing()), packing);
    QCOMPARE(picture.frameSize(), FrameSize(width, height));
}

void TestUncompressedDecoders::quicktimeWrongSizeIsRefused()
{
    QuicktimeUncompressedDecoder rgb(qtEncoding(Encodings::quicktime_uncompressed_24(), 720, 576));
    rgb.initialize();
    QCOMPARE(decode(rgb, QByteArray(720 * 3 * 576, '\0')), int(VideoDecoder::Ready));
    TestSupport::MessageLog log;
    // 720 pixels of 3 bytes on 576 lines make 1244160 bytes. The size must match exactly, so one
    // byte less is refused.
    QCOMPARE(decode(rgb, QByteArray(720 * 3 * 576 - 1, '\0')), int(VideoDecoder::DecodeError));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"QuicktimeUncompressedDecoder: unexpected size", "1244159",
                                                   "expected", "1244160"}));
    QVERIFY(!rgb.hasPicture());
    QuicktimeUncompressedDecoder yuy2(qtEncoding(Encodings::quicktime_uncompressed_yuv(), 16, 16));
    yuy2.initialize();
    // 512 bytes are exactly 16 * 16 pixels of 2 bytes, so the size gives no reason to refuse. It
    // is the packing that is turned down.
    QCOMPARE(decode(yuy2, QByteArray(512, '\0')), int(VideoDecoder::DecodeError));
    QVERIFY(log.contains(QtWarningMsg, "QuicktimeUncompressedDecoder: unexpected pixel packing"));
}

void TestUncompressedDecoders::v210LinesPaddedLikeFfmpegDecodeToTheSameLuma()
{
    // v210 lines are padded to 128 bytes: 80 pixels take 256 bytes, the
    // line of 96 pixels.
    QTemporaryDir dir;
    const QStringList made = TestSupport::MediaFixtures::make(
        dir.path(), {{"frame.v210", QStringList{"-map", "0:v", "-frames:v", "1", "-vf", "scale=80:48", "-c:v", "v210",
                                                "-f", "rawvideo"}}});
    // Must hold before made.first() is used, which needs a list that is not empty.
    QCOMPARE(made.size(), 1);
    QFile file(made.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray packet = file.readAll();
    QCOMPARE(packet.size(), 256 * 48);
    QuicktimeUncompressedDecoder decoder(qtEncoding(Encodings::quicktime_uncompressed_10_bit(), 80, 48));
    decoder.initialize();
    QCOMPARE(decode(decoder, packet), int(VideoDecoder::Ready));
    const Picture picture = decoder.takePicture();
    QCOMPARE(picture.packing(), PackingYuv444p);
    QCOMPARE(picture.frameSize(), FrameSize(80, 48));
    // Raw v210 has no header, so ffmpeg has to be told the size and the codec. The output keeps 10
    // bits a sample, each stored in two bytes.
    const QByteArray luma = TestSupport::MediaFixtures::decode(
        {"-f", "rawvideo", "-pix_fmt", "yuv422p10le", "-s", "80x48", "-c:v", "v210", "-i", made.first()},
        {"-f", "rawvideo", "-pix_fmt", "yuv422p10le"});
    // The luma plane comes first, as the decoder left it.
    QCOMPARE(luma.size(), 80 * 48 * 2 * 2);
    for (int y = 0; y < 48; ++y) {
        const uchar *line = picture.plane(0).line(y).constData();
        for (int x = 0; x < 80; ++x) {
            // The shift takes a 10-bit value to 8 bits, for example 940 to 235. It cuts off the
            // remainder, so a difference of 1 is allowed for a decoder that rounds: 943 / 4 is
            // 235.75, which could become 236.
            const int expected = qFromLittleEndian<quint16>(luma.constData() + 2 * (y * 80 + x)) >> 2;
            QVERIFY2(qAbs(int(line[x]) - expected) <= 1,
                     qPrintable(QString("(%1, %2): %3 not %4").arg(x).arg(y).arg(line[x]).arg(expected)));
        }
    }
}

QTEST_GUILESS_MAIN(TestUncompressedDecoders)
#include "tst_uncompresseddecoders.moc"
