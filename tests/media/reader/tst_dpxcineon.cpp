/*
 * Checks the DPX and Cineon loader with files whose every header field is known. The helpers
 * dpx(), cineon() and word() assemble headers and packed pixels in either byte order, write() puts
 * them into a temporary directory, and Cineon::loadImageFile() reads them back for comparison with
 * pixels worked out by hand. Damaged or unsupported headers must give an entirely null result. A
 * last group loads files that ffmpeg wrote in initTestCase() and compares the pixels with ffmpeg's
 * own decoding.
 */
#include "media/reader/cineonfilebase.h"
#include "media/reader/cineonimage.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using Media::ImageFileInfo;

namespace {

// The defaults describe a loadable file: 6 x 2 pixels of big-endian 10-bit RGB, which needs 12
// words of data. A test changes only the fields it is about, so a refusal can be put down to that
// change.
struct DpxHeader
{
    bool bigEndian = true;
    quint32 width = 6;
    quint32 height = 2;
    // 50 is RGB here; the refusal rows use 51 for RGBA and 100 for CbYCrY.
    int descriptor = 50;
    // Selects the table for 10-bit values: 2 is linear, 3 is printing density, as the rows of
    // tenBitRgb_data() show.
    int transfer = 2;
    int bits = 10;
    quint32 padding = 0;
    float filmRate = 0.0f;
    float tvRate = 0.0f;
    // All bits set marks a field as undefined; with a known rate the loader then reports
    // 00:00:00:00.
    quint32 timecode = 0xFFFFFFFF;
    // Equal to the header length that dpx() builds, so the data follows directly. dpx() does not
    // move the data when this changes, which is how a row can point past the end.
    quint32 dataOffset = 2048;
};

// Writes four bytes in place without growing the array, so the caller must have made it at least
// offset + 4 bytes long.
void put32(QByteArray &bytes, int offset, quint32 value, bool bigEndian)
{
    if (bigEndian)
        qToBigEndian<quint32>(value, bytes.data() + offset);
    else
        qToLittleEndian<quint32>(value, bytes.data() + offset);
}

void putFloat(QByteArray &bytes, int offset, float value, bool bigEndian)
{
    // The byte order applies to the bit pattern, so the float is first copied bit for bit into an
    // integer; a cast would convert the value instead.
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    put32(bytes, offset, bits, bigEndian);
}

QByteArray dpx(const DpxHeader &h, const QByteArray &data)
{
    QByteArray bytes(2048, '\0');
    // The first word goes through the same byte order as the rest, so a little-endian file starts
    // with these four bytes reversed.
    put32(bytes, 0, 0x53445058, h.bigEndian);
    put32(bytes, 4, h.dataOffset, h.bigEndian);
    put32(bytes, 772, h.width, h.bigEndian);
    put32(bytes, 776, h.height, h.bigEndian);
    // Single bytes have no byte order and are stored directly.
    bytes[800] = char(h.descriptor);
    bytes[801] = char(h.transfer);
    bytes[803] = char(h.bits);
    put32(bytes, 812, h.padding, h.bigEndian);
    putFloat(bytes, 1724, h.filmRate, h.bigEndian);
    put32(bytes, 1920, h.timecode, h.bigEndian);
    putFloat(bytes, 1940, h.tvRate, h.bigEndian);
    return bytes + data;
}

//! One 32-bit word of 10-bit red, green and blue at the shifts given.
QByteArray word(int r, int g, int b, const int shifts[3], bool bigEndian)
{
    QByteArray bytes(4, '\0');
    // Each value must fit in 10 bits or it spills into its neighbour. Red 1023, green 0 and blue
    // 600 at shifts 22, 12 and 2 give 0xFFC00960, stored big-endian as FF C0 09 60.
    put32(bytes, 0, quint32(r) << shifts[0] | quint32(g) << shifts[1] | quint32(b) << shifts[2], bigEndian);
    return bytes;
}

QByteArray cineon(int packing, quint32 width, quint32 height, const QByteArray &data, bool bigEndian = true,
                   int bits = 10)
{
    QByteArray bytes(1024 + 1024, '\0');
    put32(bytes, 0, 0x802A5FD7, bigEndian);
    // Has to match the 2048 bytes allocated above, since the data is appended right behind them.
    put32(bytes, 4, 2048, bigEndian);
    bytes[192] = 0;
    bytes[198] = char(bits);
    put32(bytes, 200, width, bigEndian);
    put32(bytes, 204, height, bigEndian);
    bytes[680] = 0;
    bytes[681] = char(packing);
    put32(bytes, 684, 0, bigEndian);
    return bytes + data;
}

// Three 10-bit values fill the upper 30 bits of the word; the lowest two bits stay zero.
const int methodA[3] = {22, 12, 2};

// The first pixel of a bgra picture as B, G, R, A.
QByteArray firstPixel(const ImageFileInfo &info)
{
    return info.picture.wholeBuffer().left(4).toByteArray();
}

} // namespace

class TestDpxCineon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tables();
    void tenBitRgb_data();
    void tenBitRgb();
    void endOfLinePadding();
    void cineonPackings_data();
    void cineonPackings();
    void refusals_data();
    void refusals();
    void timecodes_data();
    void timecodes();
    void cbycry();
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Removed with everything in it when the test object is destroyed, so the tests need not
    // delete their files.
    QTemporaryDir m_dir;
};

QString TestDpxCineon::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // WriteOnly truncates, so a name used again by the next row keeps no tail of a longer earlier
    // file. The file is closed when the function returns, before the loader opens the path.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void TestDpxCineon::initTestCase()
{
    using TestSupport::MediaFixtures::video;
    const QStringList made = TestSupport::MediaFixtures::make(
        m_dir.path(), {{"rgb8.dpx", video({"-frames:v", "1", "-pix_fmt", "rgb24", "-f", "image2"})},
                       {"rgb10be.dpx", video({"-frames:v", "1", "-pix_fmt", "gbrp10be", "-f", "image2"})},
                       {"rgb10le.dpx", video({"-frames:v", "1", "-pix_fmt", "gbrp10le", "-f", "image2"})},
                       {"rgb16be.dpx", video({"-frames:v", "1", "-pix_fmt", "rgb48be", "-f", "image2"})},
                       {"rgb16le.dpx", video({"-frames:v", "1", "-pix_fmt", "rgb48le", "-f", "image2"})}});
    // If ffmpeg could not make all five files, this fails, and Qt Test then runs none of the test
    // functions.
    QCOMPARE(made.size(), 5);
}

void TestDpxCineon::tables()
{
    const auto linear = Cineon::CineonFileBase::table(Cineon::CineonFileBase::Linear);
    // A plain shift by two would turn 3 into 0, so this entry tells the table from a shift; 511
    // and 512 lie on either side of the step from 127 to 128.
    QCOMPARE(int(linear[3]), 1);
    QCOMPARE(int(linear[511]), 127);
    QCOMPARE(int(linear[512]), 128);
    QCOMPARE(int(linear[1022]), 255);
    const auto density = Cineon::CineonFileBase::table(Cineon::CineonFileBase::PrintingDensity);
    // Codes up to 94 are black and 685 is full white, with a curve between them: a straight line
    // from 95 to 685 would put 445 at about 151, not at 102.
    QCOMPARE(int(density[94]), 0);
    QCOMPARE(int(density[100]), 1);
    QCOMPARE(int(density[200]), 21);
    QCOMPARE(int(density[445]), 102);
    QCOMPARE(int(density[600]), 189);
    QCOMPARE(int(density[684]), 254);
    QCOMPARE(int(density[685]), 255);
}

void TestDpxCineon::tenBitRgb_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<int>("transfer");
    QTest::addColumn<QByteArray>("pixel");
    // red 1023, green 0, blue 600
    QTest::newRow("big-endian linear") << true << 2 << QByteArray::fromHex("9500ffff");
    QTest::newRow("little-endian linear") << false << 2 << QByteArray::fromHex("9500ffff");
    QTest::newRow("big-endian printing density") << true << 3 << QByteArray::fromHex("bd00ffff");
}

void TestDpxCineon::tenBitRgb()
{
    QFETCH(bool, bigEndian);
    QFETCH(int, transfer);
    QFETCH(QByteArray, pixel);
    DpxHeader header;
    header.bigEndian = bigEndian;
    header.transfer = transfer;
    QByteArray data;
    // One word for each of the 6 x 2 pixels of the default header.
    for (int i = 0; i < 12; ++i)
        data += word(1023, 0, 600, methodA, bigEndian);
    TestSupport::MessageLog log;
    const ImageFileInfo info = Cineon::loadImageFile(write("ten.dpx", dpx(header, data)));
    QVERIFY2(!info.isNull(), qPrintable(log.warningText()));
    QCOMPARE(info.fileType, Util::FileType::dpx());
    QCOMPARE(info.encoding.internalName(), QString("dpx_rgb_10"));
    QCOMPARE(info.encoding.pixelPacking(), Media::PackingBgra);
    QCOMPARE(info.picture.picture().frameSize(), Media::FrameSize(6, 2));
    QCOMPARE(firstPixel(info), pixel);
}

void TestDpxCineon::endOfLinePadding()
{
    // Two pixels a line and 2 bytes of padding; an undefined padding adds nothing.
    for (quint32 padding : {2u, 0xFFFFFFFFu}) {
        DpxHeader header;
        header.width = 2;
        header.height = 2;
        header.padding = padding;
        // The padding bytes are not zero, so reading them as pixels would leave visible colour.
        // With padding a line takes 2 * 4 + 2 = 10 bytes in the file, without it 8.
        const QByteArray pad = padding == 2 ? QByteArray(2, '\x77') : QByteArray();
        const QByteArray line1 = word(1023, 0, 0, methodA, true) + word(1023, 0, 0, methodA, true) + pad;
        const QByteArray line2 = word(0, 1023, 0, methodA, true) + word(0, 1023, 0, methodA, true) + pad;
        const ImageFileInfo info = Cineon::loadImageFile(write("pad.dpx", dpx(header, line1 + line2)));
        QVERIFY(!info.isNull());
        const QByteArray pixels = info.picture.wholeBuffer().left(16).toByteArray();
        // Two red pixels, then two green ones, packed without a gap: padding in the file must not
        // reach the picture. A loader that forgot to skip it would start the green line two bytes
        // early.
        QCOMPARE(pixels, QByteArray::fromHex("0000ffff0000ffff00ff00ff00ff00ff"));
    }
}

void TestDpxCineon::cineonPackings_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("packing 5") << 5 << true;
    QTest::newRow("packing 6, red in bits 20-29") << 6 << true;
    QTest::newRow("little-endian") << 5 << false;
}

void TestDpxCineon::cineonPackings()
{
    QFETCH(int, packing);
    QFETCH(bool, bigEndian);
    const int shifts5[3] = {22, 12, 2};
    // Packing 6 has the same order of colours but sits in the lower 30 bits, so the unused two
    // bits are at the top.
    const int shifts6[3] = {20, 10, 0};
    QByteArray data;
    // 685 and 95 are the ends of the printing density range and must come out as 255 and 0.
    // Through the linear table they would be near 170 and 24, so the pixel also proves which table
    // Cineon data uses.
    for (int i = 0; i < 4; ++i)
        data += word(685, 0, 95, packing == 6 ? shifts6 : shifts5, bigEndian);
    const ImageFileInfo info = Cineon::loadImageFile(write("scan.cin", cineon(packing, 2, 2, data, bigEndian)));
    QVERIFY(!info.isNull());
    QCOMPARE(info.fileType, Util::FileType::cineon());
    QCOMPARE(info.encoding.internalName(), QString("cineon"));
    QCOMPARE(firstPixel(info), QByteArray::fromHex("0000ffff"));
    QVERIFY(!info.timecode.frameRate().isValid());
}

void TestDpxCineon::refusals_data()
{
    QTest::addColumn<QByteArray>("file");
    // An empty warning means that the row checks only the null result and leaves the message open.
    QTest::addColumn<QString>("warning");
    DpxHeader twelve;
    twelve.bits = 12;
    QTest::newRow("12-bit RGB") << dpx(twelve, QByteArray(1000, '\0')) << "No encoding for bit depth 12";
    DpxHeader rgba;
    rgba.descriptor = 51;
    QTest::newRow("RGBA") << dpx(rgba, QByteArray(1000, '\0')) << "DPXFile::load: is unsupported colour format";
    DpxHeader yuv8;
    yuv8.descriptor = 100;
    yuv8.bits = 8;
    QTest::newRow("8-bit CbYCrY") << dpx(yuv8, QByteArray(1000, '\0')) << "DPXFile::loadYUV() bit-depth unsupported";
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits; the size has to be worked out in a wider
    // type for the file to be refused.
    DpxHeader huge;
    huge.width = 65536;
    huge.height = 65536;
    QTest::newRow("sizes beyond the file") << dpx(huge, QByteArray(64, '\0')) << "CineonFileBase::read10BitRGB: refusing";
    // One line of 16 pixels takes exactly the 64 bytes present, so a check of a single line would
    // pass; only the size of all lines shows that the file is too short.
    DpxHeader tall;
    tall.width = 16;
    tall.height = 100000;
    QTest::newRow("more lines than the file holds") << dpx(tall, QByteArray(64, '\0'))
                                                    << "bytes is larger than the 64 bytes left in the file";
    DpxHeader rgb8;
    // A line of 100 pixels needs 300 bytes, and the 299 given are one short of even the first.
    rgb8.bits = 8;
    rgb8.width = 100;
    rgb8.height = 100;
    QTest::newRow("8-bit data cut short") << dpx(rgb8, QByteArray(299, '\0')) << "DPXFile::loadRGB:";
    DpxHeader offset;
    // Still positive as a signed 32-bit number, but adding 16 or more to it overflows one, so the
    // comparison with the file size must not depend on such a sum.
    offset.dataOffset = 0x7FFFFFF0;
    QTest::newRow("data offset past the end") << dpx(offset, QByteArray(64, '\0')) << "left in the file";
    // 700 bytes end before the width at offset 772.
    QTest::newRow("header cut short") << dpx(DpxHeader(), QByteArray()).left(700) << "DPXFile::load: header too short";
    QTest::newRow("12-bit cineon") << cineon(5, 2, 2, QByteArray(16, '\0'), true, 12) << "";
    QTest::newRow("zero-width cineon") << cineon(5, 0, 2, QByteArray(16, '\0')) << "";
    QTest::newRow("neither format") << QByteArray("GIF89a and more bytes") << "";
}

void TestDpxCineon::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, warning);
    TestSupport::MessageLog log;
    const ImageFileInfo info = Cineon::loadImageFile(write("bad.dpx", file));
    // A refusal has to leave the encoding and the file type null as well, so that a caller cannot
    // take a half-filled result for a loaded picture.
    QVERIFY(info.isNull());
    QVERIFY(info.encoding.isNull());
    QVERIFY(info.fileType.isNull());
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestDpxCineon::timecodes_data()
{
    QTest::addColumn<float>("film");
    QTest::addColumn<float>("tv");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("expected");
    float undefined;
    const quint32 ones = 0xFFFFFFFF;
    // All bits set form a NaN, which compares false with everything, so an undefined film rate has
    // to fail the loader's test for a usable rate.
    std::memcpy(&undefined, &ones, 4);
    QTest::newRow("film 25") << 25.0f << 0.0f << 0x01020304u << "01:02:03:04 25/1";
    // The digits of the code are decimal digits written in hex: 0x10 means hour ten, not sixteen.
    // A film rate of 0 passes the choice on to the television rate, and 29.97 becomes the exact
    // 30000/1001.
    QTest::newRow("television 29.97") << 0.0f << 29.97f << 0x10000000u << "10:00:00:00 30000/1001";
    // A film rate that is set but too high makes the timecode invalid; the usable television rate
    // of 25 does not step in as it does for a zero or undefined film rate.
    QTest::newRow("film 2000") << 2000.0f << 25.0f << 0x01000000u << "invalid";
    QTest::newRow("undefined code") << 25.0f << 0.0f << 0xFFFFFFFFu << "00:00:00:00 25/1";
    QTest::newRow("undefined film, television 25") << undefined << 25.0f << 0x00000001u << "00:00:00:01 25/1";
    QTest::newRow("no rate") << 0.0f << 0.0f << 0x01000000u << "invalid";
}

void TestDpxCineon::timecodes()
{
    QFETCH(float, film);
    QFETCH(float, tv);
    QFETCH(quint32, code);
    QFETCH(QString, expected);
    DpxHeader header;
    header.filmRate = film;
    header.tvRate = tv;
    header.timecode = code;
    QByteArray data;
    for (int i = 0; i < 12; ++i)
        data += word(1, 2, 3, methodA, true);
    const ImageFileInfo info = Cineon::loadImageFile(write("tc.dpx", dpx(header, data)));
    QVERIFY(!info.isNull());
    const Media::Timecode tc = info.timecode;
    // Only the part of the rational string before its first space is compared.
    const QString text = tc.frameRate().isValid()
                             ? tc.toString() + QLatin1Char(' ') + tc.frameRate().toRationalString().section(' ', 0, 0)
                             : QString("invalid");
    QCOMPARE(text, expected);
}

void TestDpxCineon::cbycry()
{
    DpxHeader header;
    header.descriptor = 100;
    header.width = 6;
    header.height = 1;
    // Cb Y Cr Y Cb Y Cr Y Cb Y Cr Y, three 10-bit components a big-endian word.
    const int components[12] = {512, 940, 512, 64, 300, 500, 700, 500, 512, 1023, 512, 0};
    QByteArray data;
    // Twelve components at three a word make four words, so the groups of Cb Y Cr Y run across
    // word borders: the second word holds Y Cb Y.
    for (int w = 0; w < 4; ++w) {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(quint32(components[3 * w]) << 22 | quint32(components[3 * w + 1]) << 12
                                  | quint32(components[3 * w + 2]) << 2,
                              bytes.data());
        data += bytes;
    }
    const ImageFileInfo info = Cineon::loadImageFile(write("yuv.dpx", dpx(header, data)));
    QVERIFY(!info.isNull());
    QCOMPARE(info.encoding.internalName(), QString("dpx_yuv_10"));
    QCOMPARE(info.picture.picture().packing(), Media::PackingRgb16);
    const uchar *pixels = info.picture.wholeBuffer().constData();
    const int ys[6] = {940, 64, 500, 500, 1023, 0};
    // Taken from components by hand: Y from the odd places, Cb from 0, 4 and 8, Cr from 2, 6 and
    // 10. Two neighbouring pixels share one pair, hence p / 2 below.
    const int cbs[3] = {512, 300, 512}, crs[3] = {512, 700, 512};
    for (int p = 0; p < 6; ++p) {
        // Luma uses the full range, with no offset for black, and chroma is centred on 512. For
        // pixel 2, with Y 500, Cb 300 and Cr 700, red is 500 + 1.403 * 188 = 763, green 438 and
        // blue 500 - 1.77 * 212 = 124.
        const double y = ys[p] / 1023.0, u = (cbs[p / 2] - 512) / 1023.0, v = (crs[p / 2] - 512) / 1023.0;
        const int expected[3] = {qBound(0, int((y + 1.403 * v) * 1023), 1023),
                                 qBound(0, int((y - 0.344 * u - 0.714 * v) * 1023), 1023),
                                 qBound(0, int((y + 1.77 * u) * 1023), 1023)};
        for (int k = 0; k < 3; ++k) {
            // A pixel has three 16-bit samples, 6 bytes, with the 10-bit value in the upper bits;
            // the shift by 6 brings it back to 0..1023.
            const int got = qFromLittleEndian<quint16>(pixels + 6 * p + 2 * k) >> 6;
            // One step of difference is allowed, since rounding in another order or precision can
            // move a truncated value by one.
            QVERIFY2(qAbs(got - expected[k]) <= 1, qPrintable(QString("pixel %1 component %2: %3 not %4")
                                                                  .arg(p).arg(k).arg(got).arg(expected[k])));
        }
    }
}

void TestDpxCineon::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("8-bit") << "rgb8.dpx" << "dpx_rgb_8";
    QTest::newRow("10-bit big-endian") << "rgb10be.dpx" << "dpx_rgb_10";
    QTest::newRow("10-bit little-endian") << "rgb10le.dpx" << "dpx_rgb_10";
    QTest::newRow("16-bit big-endian") << "rgb16be.dpx" << "dpx_rgb_16";
    QTest::newRow("16-bit little-endian") << "rgb16le.dpx" << "dpx_rgb_16";
}

void TestDpxCineon::decodesLikeFfmpeg()
{
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    const QString path = m_dir.filePath(name);
    TestSupport::MessageLog log;
    const ImageFileInfo info = Cineon::loadImageFile(path);
    QVERIFY2(!info.isNull(), qPrintable(log.warningText()));
    QCOMPARE(info.encoding.internalName(), encoding);
    QCOMPARE(info.picture.picture().frameSize(), Media::FrameSize(64, 48));
    // ffmpeg writes a header shorter than 2048 bytes: no film or television rate.
    QVERIFY(!info.timecode.frameRate().isValid());
    const QByteArray ours = info.picture.wholeBuffer().toByteArray();
    if (encoding == "dpx_rgb_10") {
        // The 10-bit values as ffmpeg reads them, through the linear table.
        const QByteArray planes = TestSupport::MediaFixtures::decode({"-i", path}, {"-f", "rawvideo", "-pix_fmt", "gbrp10le"});
        // Three planes of 64 * 48 samples at two bytes each, 18432 bytes; the loop below indexes
        // into them without further checks.
        QCOMPARE(planes.size(), 64 * 48 * 2 * 3);
        const auto table = Cineon::CineonFileBase::table(Cineon::CineonFileBase::Linear);
        const int plane = 64 * 48 * 2;
        for (int i = 0; i < 64 * 48; ++i) {
            // The planes come in the order green, blue, red. The mask keeps the index inside the
            // table of 1024 entries.
            const uchar g = table[qFromLittleEndian<quint16>(planes.constData() + 2 * i) & 0x3FF];
            const uchar b = table[qFromLittleEndian<quint16>(planes.constData() + plane + 2 * i) & 0x3FF];
            const uchar r = table[qFromLittleEndian<quint16>(planes.constData() + 2 * plane + 2 * i) & 0x3FF];
            // Put together in the order of the loaded picture: blue, green, red and an opaque
            // alpha.
            const QByteArray expected = QByteArray(1, char(b)) + char(g) + char(r) + char(0xFF);
            QCOMPARE(ours.mid(4 * i, 4), expected);
        }
        // 10-bit files are turned into 8-bit BGRA, which has no counterpart in ffmpeg's raw
        // output, so the checksum below serves only the 8-bit and 16-bit files.
        return;
    }
    const QString format = encoding == "dpx_rgb_8" ? "rgb24" : "rgb48le";
    const QStringList md5s = TestSupport::MediaFixtures::frameMd5s({"-i", path}, format);
    QCOMPARE(md5s.size(), 1);
    const int bytes = 64 * 48 * (encoding == "dpx_rgb_8" ? 3 : 6);
    // Only the pixels themselves are hashed, 9216 bytes at 8 bits or 18432 at 16, because bytes
    // behind them in the buffer would change the sum.
    QCOMPARE(QString(QCryptographicHash::hash(ours.left(bytes), QCryptographicHash::Md5).toHex()), md5s.first());
}

QTEST_GUILESS_MAIN(TestDpxCineon)
#include "tst_dpxcineon.moc"
