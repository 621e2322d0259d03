/*
 * Checks the AVC-Intra decoder's choice of built-in parameter-set headers, the layout of those
 * headers, and its decoding of 720p streams encoded on the spot. The decoding tests build a
 * reference by running the untouched packets through one decoder, then compare a second decoder's
 * pictures with it byte for byte. A decoder is driven in a fixed order: initialize() answers
 * NeedsData, initializeWithData() takes packets until it answers Ready, and only then does
 * decode() run.
 */
#include "codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/codec/avcintradecoder.h"
#include "media/reader/codec/avcodecstream.h"
#include "media/frameancpacket.h"
#include "media/reader/h264parser.h"
#include "support/messagelog.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace CodecFixtures;

namespace {

// The packet without its parameter-set units, as some cameras write them.
QByteArray withoutParameterSets(const QByteArray &packet)
{
    Bytes b(packet);
    Mem::Section data = b.section();
    QByteArray out;
    for (;;) {
        Mem::Section nal;
        const int r = H264::nextNalUnit(data, nal);
        if (nal.size() > 0) {
            // The low five bits of a unit's first byte are its type: 0x67 gives 7, a sequence
            // parameter set, and 0x68 gives 8, a picture parameter set. Everything else is copied
            // behind a four-byte start code, whatever length the source used.
            const int type = nal.constData()[0] & 0x1f;
            if (type != 7 && type != 8)
                out += QByteArray("\x00\x00\x00\x01", 4) + nal.toByteArray();
        }
        // The result is looked at only after the unit has been handled, so a unit that arrives
        // together with -1 is still kept. Fewer than four bytes cannot hold another four-byte
        // start code.
        if (r == -1 || (r == 0 && nal.size() == 0 && data.size() < 4))
            break;
        if (r == 0 && nal.isNull())
            break;
        nal = Mem::Section();
    }
    return out;
}

// The using-declaration makes decoderOptions() callable from the test without changing what it
// returns.
class OptionsDecoder : public AvcIntraDecoder
{
public:
    using AvcIntraDecoder::AvcIntraDecoder;
    using AvcIntraDecoder::decoderOptions;
};

} // namespace

// Qt Test runs each private slot as a test, after filling its table from the slot of the same name
// ending in _data. Q_OBJECT in a source file is why the moc output is included at the end.
class TestAvcIntraDecoder : public QObject
{
    Q_OBJECT

private slots:
    void resourceNames_data();
    void resourceNames();
    void stockHeadersAreWellFormed();
    void streamWithoutParameterSetsUsesStockHeader();
    void optionWord();
    void eachPacketGivesItsPictureAtOnce();
};

void TestAvcIntraDecoder::resourceNames_data()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<QString>("name");
    // 30000/1001 is 29.97 frames a second, yet the name expected carries the rounded 30; the
    // 24000/1001 row expects 23976 instead.
    QTest::newRow("100 1080p 29.97") << Encodings::avc100_1080p() << FrameRate(30000, 1001, false)
                                     << "100-1080p30.bin";
    QTest::newRow("100 1080p 23.976") << Encodings::avc100_1080p() << FrameRate(24000, 1001, false)
                                      << "100-1080p23976.bin";
    QTest::newRow("xavc long 50 1080i") << Encodings::xavclong50_1080i() << FrameRate(25, 1, false)
                                        << "50-1080i25.bin";
    QTest::newRow("avc high") << Encodings::avc_high() << FrameRate(50, 1, false) << "xavc50.bin";
    QTest::newRow("unhandled rate") << Encodings::avc100_720p() << FrameRate(48, 1, false) << "";
    QTest::newRow("not an AVC-Intra encoding") << Encodings::h264() << FrameRate(25, 1, false) << "";
}

void TestAvcIntraDecoder::resourceNames()
{
    QFETCH(Encoding, encoding);
    QFETCH(FrameRate, rate);
    QFETCH(QString, name);
    TestSupport::MessageLog log;
    QCOMPARE(AvcIntraDecoder::resourceSPSName(rate, encoding), name);
    // A rate and encoding without a resource must give an empty header; with one, the header is
    // exactly 512 bytes.
    QCOMPARE(AvcIntraDecoder::getSPSPPSHeader(rate, encoding).size(), name.isEmpty() ? 0 : 512);
}

void TestAvcIntraDecoder::stockHeadersAreWellFormed()
{
    AvcIntraDecoder registersResources(Encodings::avc100_1080p(), FrameRate(25, 1, false));
    QDirIterator it(":/avc-intra-headers");
    int count = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray h = file.readAll();
        QCOMPARE(h.size(), 512);
        // A start code, then 0x09 (type 9, an access unit delimiter) with its one payload byte:
        // six bytes, so the sequence parameter set starts at offset 6.
        QCOMPARE(h.left(6), QByteArray::fromHex("000000010910"));
        QCOMPARE(h.mid(6, 5), QByteArray::fromHex("0000000167"));
        QCOMPARE(h.mid(256, 5), QByteArray::fromHex("0000000168"));
        const QString name = it.fileName();
        // The body starts at 6 + 5 = 11, past the start code and the 0x67 byte, and runs up to the
        // picture parameter set at 256: 256 - 11 = 245 bytes.
        const QByteArray sps = h.mid(11, 245);
        // Emulation prevention bytes have to go before bits are read, or every field after one
        // would be shifted.
        const QByteArray rbsp = H264::unescapeRbsp(reinterpret_cast<const uchar *>(sps.constData()), sps.size());
        H264::BitReader reader(reinterpret_cast<const uchar *>(rbsp.constData()), rbsp.size());
        H264::ParserContext context;
        QVERIFY(H264::readSps(context, reader));
        // 110 is the High 10 profile, 122 High 4:2:2.
        QCOMPARE(context.currentSps().profile_idc, name.startsWith("50-") ? 110 : 122);
        // Widths are coded in 16-sample macroblocks less one: 119 gives 120 * 16 = 1920, and 89
        // gives 1440.
        const int width = (context.currentSps().pic_width_in_mbs_minus1 + 1) * 16;
        const int expected = name.contains("720p") ? (name.startsWith("50-") ? 960 : 1280)
                                                   : (name.startsWith("50-") ? 1440 : 1920);
        QCOMPARE(width, expected);
        ++count;
    }
    // Without the count, an empty resource directory would pass, as the loop would check nothing.
    QCOMPARE(count, 28);
}

void TestAvcIntraDecoder::streamWithoutParameterSetsUsesStockHeader()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/ai.h264";
    QVERIFY(make(path, "1280x720", "25", 22,
                 {"-c:v", "libx264", "-avcintra-class", "100", "-pix_fmt", "yuv422p10le"}));
    const QList<QByteArray> withHeaders = packets(path);
    QCOMPARE(withHeaders.size(), 22);
    QList<QByteArray> bare;
    for (const QByteArray &p : withHeaders)
        bare << withoutParameterSets(p);
    QVERIFY(!hasSpsAndPps(bare[0]));

    AvcIntraDecoder reference(Encodings::avc100_720p(), FrameRate(25, 1, false));
    const QList<QByteArray> expected = decodeAll(reference, withHeaders);
    // The header the decoder reports must be the first 512 bytes of the stream itself when the
    // stream carries one.
    QCOMPARE(reference.header(), withHeaders[0].left(512));

    AvcIntraDecoder decoder(Encodings::avc100_720p(), FrameRate(25, 1, false));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::NeedsData));
    TestSupport::MessageLog log;
    int state = VideoDecoder::NeedsData, packetsRead = 0;
    // The bound on packetsRead ends the loop if the decoder never becomes ready; the state check
    // below then fails.
    while (state == VideoDecoder::NeedsData && packetsRead < bare.size()) {
        Bytes b(bare[packetsRead++]);
        int used = 0;
        state = decoder.initializeWithData(b.section(), used);
    }
    QCOMPARE(state, int(VideoDecoder::Ready));
    // The count includes the packet that brought Ready, so MaxSearchPackets packets pass without a
    // result and the next one makes the decoder fall back.
    QCOMPARE(packetsRead, AvcIntraDecoder::MaxSearchPackets + 1);
    QVERIFY(log.contains(QtWarningMsg, "Trying to use stock headers"));
    // A fresh decoder, since the one above has already taken the packets of its search.
    AvcIntraDecoder again(Encodings::avc100_720p(), FrameRate(25, 1, false));
    const QList<QByteArray> decoded = decodeAll(again, bare);
    // Equal counts show that no picture is lost to the search, and keep expected[i] in range
    // below.
    QCOMPARE(decoded.size(), expected.size());
    for (int i = 0; i < decoded.size(); ++i)
        QVERIFY2(decoded[i] == expected[i], qPrintable(QString("frame %1").arg(i)));
}

void TestAvcIntraDecoder::optionWord()
{
    // The whole word is compared, so an extra bit fails the test just as a missing one does.
    QCOMPARE(OptionsDecoder(Encodings::xavclong50_1080p(), FrameRate(25, 1, false)).decoderOptions(), 16u);
    QCOMPARE(OptionsDecoder(Encodings::avc_long_high(), FrameRate(25, 1, false)).decoderOptions(), 16u);
    QCOMPARE(OptionsDecoder(Encodings::avc100_1080i(), FrameRate(25, 1, false)).decoderOptions(), 0u);
}

void TestAvcIntraDecoder::eachPacketGivesItsPictureAtOnce()
{
    // Its containers hand whole pictures: none waits for the next packet to
    // show where it ends, and the pictures are those of the whole stream.
    // (One thread: frame threads hold pictures back by themselves.)
    const int threads = AvCodecStream::defaultThreads();
    // The default is static and outlasts this test, so it is set before the decoders here are
    // built and put back afterwards.
    AvCodecStream::setDefaultThreads(1);
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard restores the
    // thread count on that path too.
    const auto restore = qScopeGuard([threads] { AvCodecStream::setDefaultThreads(threads); });
    QTemporaryDir dir;
    const QString path = dir.path() + "/ai.h264";
    QVERIFY(make(path, "1280x720", "25", 4, {"-c:v", "libx264", "-avcintra-class", "100", "-pix_fmt", "yuv422p10le"}));
    const QList<QByteArray> list = packets(path);
    QCOMPARE(list.size(), 4);
    AvcIntraDecoder reference(Encodings::avc100_720p(), FrameRate(25, 1, false));
    const QList<QByteArray> expected = decodeAll(reference, list);
    QCOMPARE(expected.size(), 4);

    AvcIntraDecoder decoder(Encodings::avc100_720p(), FrameRate(25, 1, false));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::NeedsData));
    {
        Bytes first(list[0]);
        int used = 0;
        QCOMPARE(decoder.initializeWithData(first.section(), used), int(VideoDecoder::Ready));
    }
    // The loop sends list[0] again, so what initialization left of it is dropped first; a leftover
    // picture would shift the comparison with expected[i].
    decoder.flush();
    decoder.reset();
    for (int i = 0; i < list.size(); ++i) {
        Bytes b(list[i]);
        int used = 0, lost = 0;
        decoder.decode(b.section(), used, lost);
        QVERIFY2(decoder.hasPicture(), qPrintable(QString("packet %1").arg(i)));
        QVERIFY(bytesOf(decoder.takePicture()) == expected[i]);
        // One packet in, exactly one picture out: a second one waiting here would mean pictures
        // and packets had got out of step.
        QVERIFY(!decoder.hasPicture());
    }
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAvcIntraDecoder)
#include "tst_avcintradecoder.moc"
