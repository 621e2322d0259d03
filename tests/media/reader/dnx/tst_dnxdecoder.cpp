/*
 * Exercises the DNx decoder from start-up to release: decoding against ffmpeg, a change of flavour
 * or size in mid-stream, undecodable input, the use count of the shared codec library, and the
 * lookup tables between type, compression id and encoding. DNxHD encodings are ready after
 * initialize(), while DNxHR ones need a first frame through initializeWithData(). In the direct
 * calls, decode() returns 2 when a picture is ready and 0 when the data was refused, with nothing
 * consumed.
 */
#include "../codec/codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/dnx/dnxcodec.h"
#include "media/reader/dnx/dnxdecoder.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace CodecFixtures;

namespace {

// Looks an encoding up by its internal name and returns a null Encoding if there is none, so a
// misspelt name shows up as a null encoding and not as an error here.
Encoding named(const QString &name)
{
    for (const Encoding &e : Encoding::all()) {
        if (e.internalName() == name)
            return e;
    }
    return Encoding();
}

} // namespace

class TestDnxDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void dnxhdInitialisesAtOnce();
    void flavourChangeReplacesTheDecoder();
    void geometryChangeIsRefused();
    void garbageIsReportedNotFatal();
    void libraryUseCount();
    void tables();
};

void TestDnxDecoder::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("compressionId");
    // The two 8-bit 4:2:2 rows must reach 60 dB, close to identical. The 10-bit and 4:4:4 rows are
    // reduced to 8-bit 4:2:2 on both sides, where rounding and chroma filtering may differ, so 35
    // dB is enough.
    QTest::addColumn<double>("minimumPsnr");
    QTest::newRow("DNxHD 120 1080i") << "dnx 120mbit 1080i50" << "1920x1080"
                                     << QStringList{"-c:v", "dnxhd", "-b:v", "120M", "-pix_fmt", "yuv422p", "-flags",
                                                    "+ildct"}
                                     << 1242 << 60.0;
    QTest::newRow("DNxHR HQ 720p") << "dnxhr hq" << "1280x720"
                                   << QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p"}
                                   << 1272 << 60.0;
    QTest::newRow("DNxHR HQX 10-bit") << "dnxhr hqx 10bit" << "1280x720"
                                      << QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_hqx", "-pix_fmt",
                                                     "yuv422p10le"}
                                      << 1271 << 35.0;
    QTest::newRow("DNxHR 444 through RGB") << "dnxhr 444 10bit" << "640x360"
                                           << QStringList{"-c:v", "dnxhd", "-profile:v", "dnxhr_444", "-pix_fmt",
                                                          "yuv444p10le"}
                                           << 1270 << 35.0;
}

void TestDnxDecoder::decodesLikeFfmpeg()
{
    QFETCH(QString, encoding);
    QFETCH(QString, size);
    QFETCH(QStringList, options);
    QFETCH(double, minimumPsnr);
    QTemporaryDir dir;
    const QString path = dir.path() + "/d.mov";
    QVERIFY(make(path, size, "25", 2, options));
    // "1280x720" is split at the x into 1280 and 720. The output is packed 4:2:2 at two bytes a
    // pixel, so a reference frame has 1280 * 720 * 2 = 1843200 bytes.
    const int width = size.section('x', 0, 0).toInt(), height = size.section('x', 1, 1).toInt();
    const QList<QByteArray> expected = reference(path, {"-pix_fmt", "yuyv422"}, width * height * 2);
    QCOMPARE(expected.size(), 2);
    const Encoding e = named(encoding);
    // Checked first, so that a name missing from the encoding list is not mistaken for a decoding
    // failure.
    QVERIFY(!e.isNull());
    DnxDecoder decoder(e);
    int packing = 0;
    const QList<QByteArray> decoded = decodeAll(decoder, packets(path), 0, &packing);
    QCOMPARE(decoded.size(), 2);
    QCOMPARE(packing, int(PackingYuv422));
    QTEST(decoder.compressionId(), "compressionId");
    QCOMPARE(decoder.effectiveEncoding().frameSize(), FrameSize(width, height));
    for (int i = 0; i < 2; ++i)
        QVERIFY2(psnr(decoded[i], expected[i]) >= minimumPsnr, qPrintable(QString::number(psnr(decoded[i], expected[i]))));
    // Nothing is held back: draining reports success, and a seek leaves no picture.
    QVERIFY(decoder.flush());
    decoder.reset();
    QVERIFY(!decoder.hasPicture());
}

// The DNxHD encoding alone settles the compression id, so 1242 is known before any data arrives.
// For DNxHR the id stays 0 until a frame has been seen.
void TestDnxDecoder::dnxhdInitialisesAtOnce()
{
    DnxDecoder hd(named("dnx 120mbit 1080i50"));
    QCOMPARE(hd.initialize(), int(VideoDecoder::Ready));
    QCOMPARE(hd.compressionId(), 1242);
    DnxDecoder hr(named("dnxhr hq"));
    QCOMPARE(hr.initialize(), int(VideoDecoder::NeedsData));
    QCOMPARE(hr.compressionId(), 0);
}

void TestDnxDecoder::flavourChangeReplacesTheDecoder()
{
    QTemporaryDir dir;
    QVERIFY(make(dir.path() + "/a.mov", "1920x1080", "25", 1,
                 {"-c:v", "dnxhd", "-b:v", "185M", "-pix_fmt", "yuv422p", "-flags", "+ildct"}));
    // Two frames and the options of the decoding case: the file made there serves.
    QVERIFY(make(dir.path() + "/b.mov", "1920x1080", "25", 2,
                 {"-c:v", "dnxhd", "-b:v", "120M", "-pix_fmt", "yuv422p", "-flags", "+ildct"}));
    // value(0) returns an empty array if the file gave no packets, where operator[] would run out
    // of range; the decode result below then fails the test.
    const QByteArray first = packets(dir.path() + "/a.mov").value(0);
    const QByteArray second = packets(dir.path() + "/b.mov").value(0);
    DnxDecoder decoder(named("dnx 185mbit 1080i50"));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    QCOMPARE(decoder.compressionId(), 1243);
    Bytes a(first), b(second);
    int used = 0, lost = 0;
    QCOMPARE(decoder.decode(a.section(), used, lost), 2);
    // Takes the first picture away, so that hasPicture() at the end speaks for the second frame.
    decoder.takePicture();
    QCOMPARE(decoder.decode(b.section(), used, lost), 2);
    // The frame that causes the change must be consumed whole and give a picture at once; the
    // caller does not have to send it again.
    QCOMPARE(used, second.size());
    QCOMPARE(decoder.compressionId(), 1242);
    QVERIFY(decoder.hasPicture());
}

// Separates two kinds of change: another flavour at the same size is followed, and another size is
// refused. The HQ frame only initialises the decoder and fixes 1280x720; the first frame passed to
// decode() is already the SQ one.
void TestDnxDecoder::geometryChangeIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(make(dir.path() + "/a.mov", "1280x720", "25", 2,
                 {"-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p"}));
    QVERIFY(make(dir.path() + "/b.mov", "1280x720", "25", 1, {"-c:v", "dnxhd", "-profile:v", "dnxhr_sq"}));
    QVERIFY(make(dir.path() + "/c.mov", "640x360", "25", 1, {"-c:v", "dnxhd", "-profile:v", "dnxhr_sq"}));
    Bytes hq(packets(dir.path() + "/a.mov").value(0)), sq(packets(dir.path() + "/b.mov").value(0)),
        small(packets(dir.path() + "/c.mov").value(0));
    DnxDecoder decoder(named("dnxhr hq"));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::NeedsData));
    int used = 0, lost = 0;
    QCOMPARE(decoder.initializeWithData(hq.section(), used), int(VideoDecoder::Ready));
    QCOMPARE(decoder.effectiveEncoding().frameSize(), FrameSize(1280, 720));
    QCOMPARE(decoder.decode(sq.section(), used, lost), 2); // same size, another flavour
    QCOMPARE(decoder.compressionId(), 1273);
    // Created only now, so that the warning can come from no earlier call than the decode of the
    // 640x360 frame.
    TestSupport::MessageLog log;
    QCOMPARE(decoder.decode(small.section(), used, lost), 0);
    QCOMPARE(used, 0);
    QVERIFY(log.contains(QtWarningMsg, "Frame geometry changed"));
}

// One decoder gets three bad buffers in a row: a very short one, a long one without a usable
// header, and a header with a known id but no picture data. None may leave a picture behind or
// stop the next one from being tried.
void TestDnxDecoder::garbageIsReportedNotFatal()
{
    DnxDecoder decoder(named("dnx 120mbit 1080i50"));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    TestSupport::MessageLog log;
    QByteArray header(64, '\0');
    // Each replacement has the length of the part it replaces, so the buffer stays at 64 bytes and
    // the later positions still fit.
    header.replace(0, 5, QByteArray::fromHex("0000028001"));
    header[0x21] = char(0x20);
    header.replace(0x28, 4, QByteArray::fromHex("000004da")); // 1242, then nothing decodable
    for (const QByteArray &bytes : {QByteArray(10, '\x01'), QByteArray(4096, '\xff'), header}) {
        Bytes b(bytes);
        // Starting at 7 proves that decode() itself sets the count to 0 on failure.
        int used = 7, lost = 0;
        QCOMPARE(decoder.decode(b.section(), used, lost), 0);
        QCOMPARE(used, 0);
        QVERIFY(!decoder.hasPicture());
    }
    QVERIFY(log.contains(QtWarningMsg, "AvidDNXDecoder::decodeSomeData Unable to decode buffer"));
    DnxDecoder hr(named("dnxhr hq"));
    Bytes b(QByteArray(100, '\x02'));
    int used = 0;
    // Data that cannot be recognised ends in Failed, not in NeedsData, so a caller can tell it
    // from a decoder that is merely waiting.
    QCOMPARE(hr.initializeWithData(b.section(), used), int(VideoDecoder::Failed));
}

void TestDnxDecoder::libraryUseCount()
{
    // Counts are compared with the value found at the start, so the test does not depend on the
    // library being unused at that point.
    const quint32 before = DnxCodec::useCount();
    {
        DnxDecoder a(named("dnxhr hq"));
        // Construction alone counts as a use, before initialize() is called, and destruction gives
        // it back. The inner block shows that the library stays up as long as one decoder is left.
        QCOMPARE(DnxCodec::useCount(), before + 1);
        QVERIFY(DnxCodec::libraryInitialised());
        {
            DnxDecoder b(named("dnxhr sq"));
            QCOMPARE(DnxCodec::useCount(), before + 2);
        }
        QVERIFY(DnxCodec::libraryInitialised());
    }
    QCOMPARE(DnxCodec::useCount(), before);
    QCOMPARE(DnxCodec::libraryInitialised(), before > 0);
    DnxCodec::release(); // one release too many is ignored
    // With a count of 0 the extra release must leave 0; as a quint32, a count taken below zero
    // would read 4294967295.
    QCOMPARE(DnxCodec::useCount(), before);
}

void TestDnxDecoder::tables()
{
    TestSupport::MessageLog log;
    // Valid types run from 1 to 19. The values just outside, 0 and 20, fall back to 1235 and log
    // one warning each.
    QCOMPARE(DnxCodec::profileFromType(0), 1235);
    QCOMPARE(DnxCodec::profileFromType(20), 1235);
    QCOMPARE(log.warnings().count("profileFromType: invalid type"), 2);
    QCOMPARE(DnxCodec::profileFromType(14), 1244);
    QCOMPARE(DnxCodec::profileFromType(17), 1272);
    QCOMPARE(DnxCodec::typeFromEncoding(named("dnxhr hq")), 17);
    QCOMPARE(DnxCodec::typeFromEncoding(named("dnx 120mbit 1080i50")), 9);
    // 0 stands for an encoding that is not DNx, and it is the same 0 that profileFromType() warns
    // about above.
    QCOMPARE(DnxCodec::typeFromEncoding(Encodings::h264()), 0);
    // The bit depth is part of the lookup: 1271 gives nothing at 8 bits but an encoding at 12.
    QVERIFY(DnxCodec::encodingForCompressionId(1271, 8).isNull());
    QCOMPARE(DnxCodec::encodingForCompressionId(1271, 12).internalName(), QString("dnxhr hqx 12bit"));
    QVERIFY(DnxCodec::encodingForCompressionId(1244, 8).isNull());
    for (int type = 1; type <= 19; ++type) {
        // Type 14 maps to 1244, which was just shown to have no encoding at 8 bits, so it would
        // fail the check below.
        if (type == 14)
            continue;
        const int id = DnxCodec::profileFromType(type);
        // Types 18 and 19 are looked up at 10 bits and the lower ones at 8; for type 17 this asks
        // for id 1272 at 8 bits.
        const Encoding e = DnxCodec::encodingForCompressionId(id, type >= 18 ? 10 : 8);
        QVERIFY2(!e.isNull(), qPrintable(QString::number(id)));
    }
    QCOMPARE(DnxCodec::threadCount(), 4);
}

QTEST_GUILESS_MAIN(TestDnxDecoder)
#include "tst_dnxdecoder.moc"
