/*
 * Checks how MOV tracks and samples become encodings, byte streams, sound packets and caption
 * packets, using records and whole movies built in memory instead of clips on disk. Small builders
 * write the avcC and hvcC records and the length-prefixed samples, and the MovAtoms helpers write
 * the atoms around them. The decoder configuration is parsed first, then samples go through the
 * transformer and the output is compared as hex. Sound and caption tests go further: they read a
 * built movie, open a stream on its track and pull the data out. A message log is set up before
 * the call under test, because the expected warnings are part of the result.
 */
#include "media/reader/mov/audiotrack.h"
#include "media/reader/mov/captiontrack.h"
#include "media/reader/mov/esdescriptor.h"
#include "media/reader/mov/movaudiostream.h"
#include "media/reader/mov/movavctoh264bytestream.h"
#include "media/reader/mov/movdatastream.h"
#include "media/reader/mov/movencoding.h"
#include "media/reader/mov/movhevctoh265bytestream.h"
#include "media/reader/mov/movreader.h"
#include "media/reader/mov/movxdcamexxml.h"
#include "movatoms.h"
#include "support/deepnesting.h"
#include "support/messagelog.h"

#include <QTest>

#include <cstring>

using namespace MovAtoms;

namespace {

// Searches the entry table from the front and returns the first entry with this internal name. An
// unknown name gives a null encoding, which codeByEncoding checks first so that a misspelt row
// fails there and not as a wrong code.
Media::Encoding encodingNamed(const QString &name)
{
    for (const Media::MovEncoding::Entry &entry : Media::MovEncoding::entries()) {
        if (entry.encoding.internalName() == name)
            return entry.encoding;
    }
    return Media::Encoding();
}

QByteArray transformed(Media::PacketTransformer &transformer, int index, const QByteArray &sample)
{
    auto packet = std::make_unique<Media::OwnedPacket>(sample.size());
    // An empty sample skips the copy, since memcpy needs valid pointers even for a length of zero.
    if (!sample.isEmpty())
        std::memcpy(packet->data().data(), sample.constData(), size_t(sample.size()));
    const std::unique_ptr<Media::AbstractPacket> out = transformer.transform(index, std::move(packet));
    return out ? out->data().toByteArray() : QByteArray("<none>");
}

// The length is passed explicitly because the bytes start with zeros: read as a C string, this
// would be an empty array.
const QByteArray start4("\x00\x00\x00\x01", 4);
const QByteArray start3("\x00\x00\x01", 3);
// An SPS and a PPS, as bytes only (the header byte gives their types), and
// slices whose first bits give the slice type (IDR I, non-IDR P).
const QByteArray sps = QByteArray::fromHex("6742c01e");
const QByteArray pps = QByteArray::fromHex("68ce3c80");
const QByteArray idr = QByteArray::fromHex("6588840021");
// 0x41 gives type 1, a non-IDR slice. In 0x9a the bits after the first are 00110, which code 5, a
// P slice.
const QByteArray pslice = QByteArray::fromHex("419a0021");
const QByteArray aud = QByteArray::fromHex("09f0");

// Builds an avcC record with one SPS and one PPS, 19 bytes in all. The low two bits of the fifth
// byte hold the prefix length minus one, so field 3 means four-byte prefixes and field 0 one-byte
// prefixes. In 0xE1 the low five bits are the SPS count, 1. A version other than 1 makes a record
// that the parser has to refuse.
QByteArray avcC(int lengthSizeField, int version = 1)
{
    return QByteArray(1, char(version)) + QByteArray::fromHex("42c01e") + char(0xFC | lengthSizeField)
           + char(0xE1) + be16(quint32(sps.size())) + sps + char(1) + be16(quint32(pps.size())) + pps;
}

// Puts a big-endian length before each unit by keeping the last bytes of a 32-bit number: a
// five-byte unit gets 00 00 00 05, or just 05 with a length size of 1. The unit must fit the
// prefix, so one byte allows at most 255 bytes.
QByteArray prefixed(const QList<QByteArray> &units, int lengthSize = 4)
{
    QByteArray out;
    for (const QByteArray &unit : units)
        out += be32(quint32(unit.size())).right(lengthSize) + unit;
    return out;
}

// HEVC units: the header's type sits in bits 1-6 of the first byte.
QByteArray hevcUnit(int type, const QByteArray &body = QByteArray::fromHex("01aabb"))
{
    // Type 32 gives a first byte of 0x40 and type 19 gives 0x26. The default body starts with 01,
    // the header's second byte, so a default unit is four bytes long.
    return QByteArray(1, char(type << 1)) + body;
}

// Builds an hvcC record: 22 fixed bytes, the array count, then one array for each unit with its
// type, a unit count of 1, a 16-bit length and the unit. The arrays argument replaces the true
// count, so a record can promise more arrays than it holds.
QByteArray hvcC(const QList<QByteArray> &units, int arrays = -1)
{
    QByteArray record(22, 0);
    record[0] = 1;
    record[21] = char(0x03); // length size 4
    QByteArray list;
    // Reads the type back out of the unit's first byte, so a unit passed in must not be empty. The
    // row about an empty unit therefore changes the length bytes of a finished record.
    for (const QByteArray &unit : units)
        list += char((unit[0] >> 1) & 0x3F) + be16(1) + be16(quint32(unit.size())) + unit;
    return record + char(arrays < 0 ? units.size() : arrays) + list;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without the ending, so the two must be renamed together. The class has no
// data members, so no test depends on what another left behind.
class TestMovStreams : public QObject
{
    Q_OBJECT

private slots:
    void encodingByCode_data();
    void encodingByCode();
    void codeByEncoding_data();
    void codeByEncoding();
    void avcByteStream_data();
    void avcByteStream();
    void avcConfiguration_data();
    void avcConfiguration();
    void hevcByteStream();
    void hevcConfiguration_data();
    void hevcConfiguration();
    void xdcamStartTimecode_data();
    void xdcamStartTimecode();
    void deepXdcamXmlIsRefused();
    void aacDescriptor();
    void pcmEncodings_data();
    void pcmEncodings();
    void uncompressedSoundComesInPacketsOfAChunk();
    void captionSamplesBecomeAncillaryPackets();
};

void TestMovStreams::encodingByCode_data()
{
    // A sample description's code alone can fit several encodings, so the rows vary depth, frame
    // size, rate and resolution id around the same code. An empty warning here means that the
    // lookup must log no warning at all.
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("resolutionId");
    QTest::addColumn<QString>("encoding"); // empty: the null encoding
    QTest::addColumn<QString>("warning");

    QTest::newRow("AVdh 1271") << QByteArray("AVdh") << 24 << -1 << "25/1" << 1271 << "dnxhr hqx 10bit"
                               << "multiple";
    QTest::newRow("AVdh 1270") << QByteArray("AVdh") << 24 << -1 << "25/1" << 1270 << "dnxhr 444 10bit"
                               << "multiple";
    // An id that fits no entry still gives an encoding for this code, with the warning about
    // several matches. For AVdn and AVin below, an input that does not fit gives the null
    // encoding.
    QTest::newRow("AVdh no id") << QByteArray("AVdh") << 24 << -1 << "25/1" << 1 << "dnxhr hqx 10bit" << "multiple";
    QTest::newRow("dvhp 24") << QByteArray("dvhp") << 24 << -1 << "24000/1001" << -1 << "dv100 ntsc 720p"
                             << "multiple";
    QTest::newRow("dvhp 30") << QByteArray("dvhp") << 24 << -1 << "30000/1001" << -1 << "dv100 ntsc 720p" << "";
    // QuickTime marks grey pictures by adding 32 to the depth, so 34 means two bits, or four
    // greys.
    QTest::newRow("rle gray") << QByteArray("rle ") << 34 << -1 << "25/1" << -1 << "quicktime animation 4 gray" << "";
    QTest::newRow("rle depth 3") << QByteArray("rle ") << 3 << -1 << "25/1" << -1 << ""
                                 << "Media::MovEncoding: unhandled fourcc";
    // This row and the next differ only in the resolution id, which alone tells interlaced 1243
    // from progressive 1238.
    QTest::newRow("AVdn 1243") << QByteArray("AVdn") << 24 << 917504 << "30000/1001" << 1243 << "dnx 220mbit 1080i60"
                               << "";
    QTest::newRow("AVdn 1238") << QByteArray("AVdn") << 24 << 917504 << "30000/1001" << 1238 << "dnx 220mbit 1080p30"
                               << "";
    // The inputs of row 1243 with the rate 0/0: without a usable rate the id is not enough to find
    // the encoding.
    QTest::newRow("AVdn no rate") << QByteArray("AVdn") << 24 << 917504 << "0/0" << 1243 << "" << "unhandled";
    QTest::newRow("AVin 3412") << QByteArray("AVin") << 24 << -1 << "24000/1001" << 3412 << "avc100 720p" << "";
    QTest::newRow("AVin 3413") << QByteArray("AVin") << 24 << -1 << "24000/1001" << 3413 << "" << "unhandled";
}

void TestMovStreams::encodingByCode()
{
    QFETCH(QByteArray, code);
    QFETCH(int, depth);
    QFETCH(int, frameBytes);
    QFETCH(QString, rate);
    QFETCH(int, resolutionId);
    QFETCH(QString, encoding);
    QFETCH(QString, warning);

    const QStringList parts = rate.split('/');
    const Media::FrameRate frameRate(parts[0].toInt(), parts[1].toInt(), false);
    TestSupport::MessageLog log;
    const Media::Encoding found = Media::MovEncoding::find(Media::FourCC(code.constData()), depth, frameBytes,
                                                           frameRate, resolutionId, false);
    // A null encoding is turned into an empty string to match the table's way of writing it.
    QCOMPARE(found.isNull() ? QString() : found.internalName(), encoding);
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovStreams::codeByEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("code");
    // True where several codes fit the encoding and the lookup warns as it picks one. False does
    // not check that the log is silent.
    QTest::addColumn<bool>("multiple");

    QTest::newRow("dv25 ntsc") << "dv25 ntsc" << "30000/1001" << "dvpn" << true;
    QTest::newRow("hevc") << "hevc" << "25/1" << "hvc1" << false;
    QTest::newRow("dv100 ntsc 720p at 30") << "dv100 ntsc 720p" << "30000/1001" << "dvhp" << false;
    QTest::newRow("avc50 720p") << "avc50 720p" << "24000/1001" << "ai5p" << true;
    QTest::newRow("imx30 pal") << "imx30 pal" << "25/1" << "mx3p" << false;
}

void TestMovStreams::codeByEncoding()
{
    QFETCH(QString, encoding);
    QFETCH(QString, rate);
    QFETCH(QString, code);
    QFETCH(bool, multiple);

    const Media::Encoding value = encodingNamed(encoding);
    QVERIFY(!value.isNull());
    const QStringList parts = rate.split('/');
    TestSupport::MessageLog log;
    const Media::FourCC found = Media::MovEncoding::find(value, Media::FrameRate(parts[0].toInt(), parts[1].toInt(), false));
    QCOMPARE(found.toString(), code);
    if (multiple)
        QVERIFY(log.contains(QtWarningMsg, "multiple matches"));
}

void TestMovStreams::avcByteStream_data()
{
    QTest::addColumn<int>("lengthSizeField");
    QTest::addColumn<QByteArray>("sample");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("warning");

    // The sample 00000005 6588840021 becomes start code and SPS, start code and PPS, then the IDR
    // slice. The sets get four-byte start codes and the slice a three-byte one.
    QTest::newRow("IDR gets the stored sets") << 3 << prefixed({idr}) << (start4 + sps + start4 + pps + start3 + idr)
                                              << "";
    QTest::newRow("one-byte prefixes") << 0 << prefixed({idr}, 1) << (start4 + sps + start4 + pps + start3 + idr)
                                       << "";
    QTest::newRow("sets in the sample are kept")
        << 3 << prefixed({aud, sps, pps, idr}) << (start4 + aud + start4 + sps + start4 + pps + start3 + idr)
        << "Found SPS in stream";
    // Neither slice is an IDR picture, so the stored sets are not put in front.
    QTest::newRow("P slices alone") << 3 << prefixed({pslice, pslice}) << (start3 + pslice + start3 + pslice) << "";
    // The second prefix claims 100 bytes where two are left. The unit before it is kept and the
    // rest is dropped with a warning.
    QTest::newRow("second prefix past the end") << 3 << (prefixed({pslice}) + be32(100) + "ab") << (start3 + pslice)
                                                << "NAL size past end of packet.";
    // Two bytes cannot hold a four-byte prefix. The expected result is a packet without bytes, not
    // a missing packet.
    QTest::newRow("too short for a prefix") << 3 << QByteArray("\x00\x01", 2) << QByteArray()
                                            << "not enough bytes for NAL length";
    // As a signed 32-bit number 0x80000000 is negative, so a check against the bytes left would
    // not catch it unless the sign is tested too.
    QTest::newRow("negative length") << 3 << (be32(0x80000000) + "abcd") << QByteArray() << "NAL size invalid.";
    // Many one-byte units need more room than twice their bytes.
    QList<QByteArray> tiny;
    // The 50 units carry 50 bytes but come out as 200, since each gains a three-byte start code.
    // Their type is 1, so no sets are added.
    for (int i = 0; i < 50; ++i)
        tiny << QByteArray(1, char(0x01));
    QTest::newRow("tiny units") << 3 << prefixed(tiny)
                                << QByteArray(start3 + QByteArray(1, char(0x01))).repeated(50) << "";
}

void TestMovStreams::avcByteStream()
{
    QFETCH(int, lengthSizeField);
    QFETCH(QByteArray, sample);
    QFETCH(QByteArray, expected);
    QFETCH(QString, warning);

    Media::MovAvcToH264ByteStream stream;
    // The configuration has to be parsed before the first sample, as it supplies both the prefix
    // length and the sets to insert.
    QVERIFY(stream.parseConfig(avcC(lengthSizeField)));
    TestSupport::MessageLog log;
    QCOMPARE(transformed(stream, 0, sample).toHex(), expected.toHex());
    // An empty warning leaves the log unchecked here, unlike in encodingByCode.
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovStreams::avcConfiguration_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("warning");

    QTest::newRow("version 0") << avcC(3, 0) << "MovAvcToH264ByteStream: only handle version 1";
    // Four bytes end just before the one that holds the prefix length.
    QTest::newRow("four bytes") << avcC(3).left(4) << "MovAvcToH264ByteStream: config too short";
    // Twelve bytes end right after the SPS, where the PPS count should follow.
    QTest::newRow("set longer than the record") << avcC(3).left(12) << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestMovStreams::avcConfiguration()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, warning);

    Media::MovAvcToH264ByteStream stream;
    TestSupport::MessageLog log;
    QVERIFY(!stream.parseConfig(record));
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovStreams::hevcByteStream()
{
    // Types 32, 33 and 34 are the VPS, SPS and PPS. The units below are an IDR picture (19), a
    // trailing picture (1) and a prefix SEI message (39).
    const QByteArray vps = hevcUnit(32), hsps = hevcUnit(33), hpps = hevcUnit(34);
    Media::MovHevcToH265ByteStream stream;
    QVERIFY(stream.parseConfig(hvcC({vps, hsps, hpps})));
    const QByteArray idrUnit = hevcUnit(19), trail = hevcUnit(1), sei = hevcUnit(39);
    // Inserted sets each get a four-byte start code. Of the sample's own units the first gets four
    // bytes and those after it three.
    QCOMPARE(transformed(stream, 0, prefixed({idrUnit, trail})).toHex(),
             (start4 + vps + start4 + hsps + start4 + hpps + start4 + idrUnit + start3 + trail).toHex());
    // Later samples carry no sets, also after a seek to them.
    QCOMPARE(transformed(stream, 5, prefixed({trail, sei, hpps})).toHex(),
             (start4 + trail + start3 + sei + start3 + hpps).toHex());
    // A later random-access picture (a clean random access, type 21, after
    // its message) is where decoding starts after a seek: it takes the sets,
    // unless it carries its own.
    const QByteArray cra = hevcUnit(21);
    // The sets go before the message, at the very start of the sample, and not directly before the
    // picture.
    QCOMPARE(transformed(stream, 250, prefixed({sei, cra})).toHex(),
             (start4 + vps + start4 + hsps + start4 + hpps + start4 + sei + start3 + cra).toHex());
    // An SPS and a PPS in the sample are enough to hold back all the stored sets, so the VPS is
    // not added either.
    QCOMPARE(transformed(stream, 250, prefixed({hsps, hpps, cra})).toHex(),
             (start4 + hsps + start3 + hpps + start3 + cra).toHex());
    TestSupport::MessageLog log;
    // The units of types 62 and 48 are left out, each with its own warning. The trailing picture
    // becomes the first unit written and so gets the four-byte start code.
    QCOMPARE(transformed(stream, 6, prefixed({hevcUnit(62), trail, hevcUnit(48)})).toHex(), (start4 + trail).toHex());
    QVERIFY(log.contains(QtWarningMsg, "Unsupported Dolby Vision NALU, shall be ignored for now!"));
    QVERIFY(log.contains(QtWarningMsg, "Unknown NALU, shall be ignored!"));
}

void TestMovStreams::hevcConfiguration_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("warning");

    const QByteArray good = hvcC({hevcUnit(32), hevcUnit(33), hevcUnit(34)});
    // The record's header takes 23 bytes and each array nine, so 31 bytes cut the first unit one
    // byte short.
    QTest::newRow("31 bytes") << good.left(31) << "MovHevcToH265ByteStream: config too short";
    QByteArray empty = hvcC({hevcUnit(32)});
    // The unit is the last four bytes and its length the two before them. Clearing both turns a
    // length of 4 into 0 while the unit's bytes stay in place.
    empty[empty.size() - 5] = 0; // the unit's 16-bit length
    empty[empty.size() - 6] = 0;
    QTest::newRow("empty unit") << empty << "MovHevcToH265ByteStream: empty NALU";
    // The count says four arrays but only three follow, so the record ends where the fourth should
    // begin.
    QTest::newRow("array too short") << hvcC({hevcUnit(32), hevcUnit(33), hevcUnit(34)}, 4)
                                     << "MovHevcToH265ByteStream: element of array too short";
    QByteArray version = good;
    version[0] = 0;
    QTest::newRow("version 0") << version << "MovHevcToH265ByteStream: only handle version 1";
}

void TestMovStreams::hevcConfiguration()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, warning);

    Media::MovHevcToH265ByteStream stream;
    TestSupport::MessageLog log;
    QVERIFY(!stream.parseConfig(record));
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestMovStreams::xdcamStartTimecode_data()
{
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("halfStep");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("timecode"); // empty: null
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("drop");

    // The value holds pairs of digits in the order frames, seconds, minutes, hours, so the 10 at
    // the end is the hour.
    QTest::newRow("25") << "25" << "false" << "00000010" << "10:00:00:00" << "25/1" << false;
    // The frames byte 0x41 is the drop-frame flag 0x40 plus frame 1.
    QTest::newRow("29.97 drop") << "30" << "false" << "41000010" << "10:00:00:01" << "30000/1001" << true;
    // With a half step the value counts pairs of frames: 12 becomes frame 24 at 60000/1001.
    QTest::newRow("59.94") << "30" << "true" << "12000010" << "10:00:00:24" << "60000/1001" << false;
    // Frame 30 at 24 frames a second is one second and 6 frames. Added to 59 seconds, that carries
    // into the minute and gives 00:01:00:06.
    QTest::newRow("23.976 carries frames") << "24" << "false" << "30590000" << "00:01:00:06" << "24000/1001" << false;
    QTest::newRow("bad format") << "25" << "false" << "1:00:00:00" << "" << "" << false;
    QTest::newRow("unknown rate") << "48" << "false" << "00000010" << "" << "" << false;
    QTest::newRow("rate on the entry") << "" << "" << "00000010" << "10:00:00:00" << "25/1" << false;
}

void TestMovStreams::xdcamStartTimecode()
{
    QFETCH(QString, fps);
    QFETCH(QString, halfStep);
    QFETCH(QString, value);
    QFETCH(QString, timecode);
    QFETCH(QString, rate);
    QFETCH(bool, drop);

    // Cameras write the rate on the table; an entry may carry it instead.
    const QString rateOnTable = fps.isEmpty() ? QString() : QString(" tcFps=\"%1\" halfStep=\"%2\"").arg(fps, halfStep);
    const QString rateOnEntry = fps.isEmpty() ? QString(" tcFps=\"25\" halfStep=\"false\"") : QString();
    const QString xml = QString("<?xml version=\"1.0\"?><NonRealTimeMeta><LtcChangeTable%1>"
                                "<LtcChange frameCount=\"0\" value=\"%2\" status=\"increment\"%3/></LtcChangeTable>"
                                "</NonRealTimeMeta>")
                            .arg(rateOnTable, value, rateOnEntry);
    TestSupport::MessageLog log;
    const Media::MovXdcamExXml meta(xml.toUtf8());
    QVERIFY(meta.isValid());
    const Media::Timecode start = meta.startTimecode();
    // Rows without a timecode end here: the document itself is valid, but its start timecode must
    // be null and a warning logged.
    if (timecode.isEmpty()) {
        QVERIFY(start.isNull());
        QVERIFY(!log.warnings().isEmpty());
        return;
    }
    // A drop-frame timecode may be written with a semicolon. It is evened out here because the
    // drop flag is compared on its own below.
    QCOMPARE(start.toString().replace(';', ':'), timecode);
    QCOMPARE(QString("%1/%2").arg(start.frameRate().numerator()).arg(start.frameRate().denominator()), rate);
    QCOMPARE(start.frameRate().isDropFrame(), drop);

    // Validity depends on well-formed XML with the right root element and not on a timecode table,
    // so an empty root is valid and has a null start.
    QVERIFY(Media::MovXdcamExXml("<NonRealTimeMeta/>").isValid());
    QVERIFY(Media::MovXdcamExXml("<NonRealTimeMeta/>").startTimecode().isNull());
    QVERIFY(!Media::MovXdcamExXml("<Other/>").isValid());
    QVERIFY(!Media::MovXdcamExXml("<NonRealTimeMeta").isValid());
}

// A camera's metadata nested deeper than any camera writes it is refused with
// a warning, on the smallest stack a reader runs on.
void TestMovStreams::deepXdcamXmlIsRefused()
{
    const QByteArray xml = "<NonRealTimeMeta>" + TestSupport::nestedXml(50000) + "</NonRealTimeMeta>";
    TestSupport::MessageLog log;
    // Only the result leaves the thread's function. The checks stay outside because Qt Test's
    // macros return from the function they stand in.
    const bool valid = TestSupport::onThreadStack([&] { return Media::MovXdcamExXml(xml).isValid(); });
    QVERIFY(!valid);
    QVERIFY2(log.contains(QtWarningMsg, QStringList({"MovXdcamExXml:", "nested deeper than 256"})),
             qPrintable(log.warningText()));
}

void TestMovStreams::aacDescriptor()
{
    // ES descriptor (tag 3) with a decoder configuration (tag 4, MPEG-4
    // audio) holding the audio specific configuration 12 10 (tag 5).
    const QByteArray specific = QByteArray::fromHex("0502") + QByteArray::fromHex("1210");
    // The length byte counts the 13 fixed bytes and the four of the nested descriptor, 17 in all.
    // Lengths below 128 fit in a single byte, which this form relies on.
    const QByteArray config = QByteArray::fromHex("04") + char(13 + specific.size()) + QByteArray::fromHex("40150000000000000000000000")
                              + specific;
    const QByteArray es = QByteArray::fromHex("03") + char(3 + config.size()) + QByteArray::fromHex("000100") + config;
    // Four zero bytes stand before the descriptor for the atom's version and flags. The
    // configuration 12 10 is 00010 0100 0010 in bits: object type 2, rate index 4 for 44100 Hz,
    // and two channels.
    Bytes good(be32(0) + es);
    Binary::Reader reader = good.reader();
    const auto descriptor = Mov::EsDescriptor::read(reader);
    QVERIFY(descriptor);
    QCOMPARE(descriptor->objectType(), quint8(0x40));
    QCOMPARE(descriptor->sampleRate().value_or(0), 44100);
    QCOMPARE(descriptor->channelCount().value_or(0), 2);

    QByteArray withUrl = es;
    // Byte 4 follows the tag, the length and the two-byte id, so it is the flags byte. 0x40 says
    // that a URL follows.
    withUrl[4] = char(0x40);
    Bytes url(be32(0) + withUrl);
    Binary::Reader urlReader = url.reader();
    TestSupport::MessageLog log;
    QVERIFY(!Mov::EsDescriptor::read(urlReader));
    QVERIFY(log.contains(QtWarningMsg, "Mov::EsDescriptor: can't handle url in esds"));

    // Lengths that run past the atom end the descriptor without reading past it.
    for (int cut = 0; cut < es.size(); ++cut) {
        // The result is not compared, since the loop is about each cut from 0 bytes to one short
        // of the whole returning normally.
        Bytes truncated(be32(0) + es.left(cut));
        Binary::Reader r = truncated.reader();
        Mov::EsDescriptor::read(r);
    }
}

void TestMovStreams::pcmEncodings_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("encoding");

    // Without an enda atom in24 is read as little-endian. An enda of 1 says the same, and 0 makes
    // it big-endian.
    QTest::newRow("in24 v0") << QByteArray("in24") << soundDescription(2, 24, 48000) << "pcm24le";
    QTest::newRow("in24 v0 enda 1") << QByteArray("in24")
                                    << soundDescription(2, 24, 48000, atom("wave", atom("enda", be16(1)))) << "pcm24le";
    QTest::newRow("in24 v0 enda 0") << QByteArray("in24")
                                    << soundDescription(2, 24, 48000, atom("wave", atom("enda", be16(0)))) << "pcm24be";
    QTest::newRow("f32b v0") << QByteArray("f32b") << soundDescription(2, 32, 48000) << "pcmf32le";
    QTest::newRow("twos") << QByteArray("twos") << soundDescription(2, 16, 48000) << "pcm16be";
    QTest::newRow("sowt") << QByteArray("sowt") << soundDescription(2, 16, 48000) << "pcm16le";
}

void TestMovStreams::pcmEncodings()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, description);
    QFETCH(QString, encoding);

    // One chunk of 100 samples at offset 0. The movie holds no sound data, which is enough here
    // because only the encoding and the rate are read.
    const QByteArray stbl = atom("stbl", stsd(format.constData(), description) + stts({{100, 1}})
                                             + table("stsc", 1, words({1, 100, 1})) + fullAtom("stsz", 0, words({1, 100}))
                                             + table("stco", 1, words({0})));
    Bytes file(atom("moov", mvhd(600, 600) + trak("smhd", "soun", 48000, 100, stbl)));
    const Mov::Reader reader(file.device());
    QCOMPARE(reader.audioTracks().size(), 1);
    Media::MovAudioStream stream(file.device(), reader.audioTracks().first());
    QCOMPARE(stream.encoding().internalName(), encoding);
    QCOMPARE(stream.sampleRate(), 48000);
}

void TestMovStreams::uncompressedSoundComesInPacketsOfAChunk()
{
    // 25000 stereo 16-bit frames in one chunk right after the movie header.
    const auto build = [](quint32 offset) {
        // The stsz atom gives a sample size of 1, yet a frame is four bytes: the packets' sizes
        // must follow the sound description, 25000 × 4 = 100000 bytes.
        const QByteArray stbl = atom("stbl", stsd("twos", soundDescription(2, 16, 48000)) + stts({{25000, 1}})
                                                 + table("stsc", 1, words({1, 25000, 1}))
                                                 + fullAtom("stsz", 0, words({1, 25000})) + table("stco", 1, words({offset})));
        return atom("moov", mvhd(600, 600) + trak("smhd", "soun", 48000, 25000, stbl));
    };
    // The chunk offset depends on the size of the moov atom that contains it. The offset has a
    // fixed width, so a first build with 0 has the final size, and 8 more bytes skip the mdat
    // header.
    const int header = build(0).size() + 8;
    QByteArray sound(25000 * 4, 0);
    // The pattern repeats every 256 bytes, but the packets start at different points in it: bytes
    // 0, 40000 and 80000 hold 0, 192 and 128. A packet read from another's place would show.
    for (int i = 0; i < sound.size(); ++i)
        sound[i] = char(i * 7);
    Bytes file(build(quint32(header)) + atom("mdat", sound));
    const Mov::Reader reader(file.device());
    QCOMPARE(reader.audioTracks().size(), 1);
    Media::MovAudioStream stream(file.device(), reader.audioTracks().first());
    QList<int> sizes;
    QByteArray all;
    // Each section is copied and then consumed whole, so the list holds the packet sizes as the
    // stream hands them out. The first empty section ends the loop.
    for (Mem::Section data = stream.getData(); !Media::Stream::isEmpty(data); data = stream.getData()) {
        sizes << int(data.size());
        all += data.toByteArray();
        stream.consume(int(data.size()));
    }
    QCOMPARE(sizes, (QList<int>{40000, 40000, 20000}));
    QVERIFY(all == sound);
}

void TestMovStreams::captionSamplesBecomeAncillaryPackets()
{
    // Four c608 samples: a pair of bytes, a bare header, an empty sample and
    // another pair.
    const QList<QByteArray> samples{atom("cdat", QByteArray::fromHex("9420")), atom("cdat"), QByteArray(),
                                    atom("cdat", QByteArray::fromHex("942c"))};
    const auto build = [&samples](quint32 offset) {
        QByteArray sizes;
        for (const QByteArray &s : samples)
            sizes += be32(quint32(s.size()));
        // A common size of 0 in stsz means that a size for each sample follows: 10, 8, 0 and 10
        // bytes, with the eight-byte cdat headers counted. Four samples of 1001 units give the
        // track's duration of 4004.
        const QByteArray stbl = atom("stbl", stsd("c608") + stts({{4, 1001}}) + table("stsc", 1, words({1, 4, 1}))
                                                 + fullAtom("stsz", 0, words({0, 4}) + sizes)
                                                 + table("stco", 1, words({offset})));
        return atom("moov", mvhd(30000, 4004) + trak("gmhd", "clcp", 30000, 4004, stbl));
    };
    const int header = build(0).size() + 8;
    Bytes file(build(quint32(header)) + atom("mdat", samples.join()));
    const Mov::Reader reader(file.device());
    QCOMPARE(reader.captionTracks().size(), 1);
    Media::MovDataStream stream(file.device(), reader.captionTracks().first());
    QCOMPARE(stream.frameCount(), 4);
    QCOMPARE(stream.encodingId(), Media::MovDataStream::Cea608EncodingId);
    TestSupport::MessageLog log;
    QList<QByteArray> payloads;
    for (int i = 0; i < 4; ++i) {
        const Media::FrameAncData data = stream.nextFrameData();
        // A packet with an empty payload and no packet at all are different results: the bare
        // header gives the first, the empty sample the second.
        payloads << (data.packets.isEmpty() ? QByteArray("<none>") : data.packets.first().payload);
    }
    QCOMPARE(payloads, (QList<QByteArray>{QByteArray::fromHex("9420"), QByteArray(), "<none>",
                                          QByteArray::fromHex("942c")}));
    QVERIFY(log.contains(QtWarningMsg, "MovDataStream: invalid CDP"));
    // The earlier warning is cleared so that the fifth read, past the last sample, can be shown to
    // return no packets without logging anything.
    log.clear();
    QVERIFY(stream.nextFrameData().packets.isEmpty());
    QVERIFY(log.warnings().isEmpty());
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMovStreams)
#include "tst_movstreams.moc"
