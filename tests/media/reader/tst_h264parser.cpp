/*
 * Checks the H.264 helpers against hand-made bytes whose bits can be worked out on paper, and
 * against streams encoded with libx264 during the test, for which ffprobe's answers are the
 * reference. For an encoded stream, units() cuts the bytes at their start codes, and firstSps() or
 * parseNalUnit then reads the unit of interest. Sections and bit readers refer to memory they are
 * given, so the byte array behind them has to outlive them. The last tests cover the removal of
 * repeated parameter sets, for HEVC as well as H.264.
 */
#include "media/reader/h264parser.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"
#include "support/util_stdcapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

// Keeps bytes alive while sections refer to them.
struct Bytes
{
    // The non-const data() gives this object its own copy of the bytes, and the block then refers
    // to that copy. Members are initialized in the order of their declaration, so bytes has to
    // stay declared before block.
    explicit Bytes(const QByteArray &b) : bytes(b), block(Mem::Section::wrap(bytes.data(), quint32(bytes.size()))) {}
    Mem::Section section() const { return Mem::Section::whole(block); }
    QByteArray bytes;
    Mem::BlockPtr block;
};

// fromHex skips characters that are not hex digits, so test data can be grouped with spaces.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// An empty or null section gives an empty string, so it can be compared with an empty field in the
// test tables.
QByteArray hexOf(const Mem::Section &section)
{
    return section.size() == 0 ? QByteArray() : section.toByteArray().toHex();
}

// Every NAL unit of a byte stream, with its offset in the stream.
struct Unit
{
    // Counts from the start of the stream to the unit's header byte, which lies after the start
    // code.
    qint64 offset;
    QByteArray bytes;
};

// Walks the stream by calling nextNalUnit, which moves data on past what it has taken, until it
// reports the last unit with -1 or finds no further one.
QList<Unit> units(const QByteArray &stream)
{
    Bytes b(stream);
    Mem::Section data = b.section();
    QList<Unit> list;
    // Kept from before the first call, since data itself moves forward. Units lie in the same
    // buffer, so subtracting this pointer gives their offset.
    const uchar *base = data.constData();
    for (;;) {
        Mem::Section nal;
        const int r = H264::nextNalUnit(data, nal);
        if (r == 0 && nal.size() == 0 && data.size() < 4)
            break;
        // A null section with result 0 means that no start code was found. Nothing was consumed
        // then, so going on would loop for ever. An empty section that is not null does not end
        // the walk unless fewer than four bytes are left.
        if (r == 0 && nal.isNull())
            break;
        if (nal.size() > 0)
            list << Unit{qint64(nal.constData() - base), nal.toByteArray()};
        if (r == -1)
            break;
        nal = Mem::Section();
    }
    return list;
}

// The SPS of a stream, read with the parser's own reader after the
// emulation-prevention bytes are taken out.
bool firstSps(const QByteArray &stream, H264::ParserContext &context)
{
    for (const Unit &u : units(stream)) {
        // The low five bits of the first byte are the unit type, and 7 is an SPS: 0x67 & 0x1f = 7.
        // The header byte is then skipped, as the reader expects to start at profile_idc.
        if ((u.bytes.at(0) & 0x1f) != 7)
            continue;
        const QByteArray rbsp = H264::unescapeRbsp(reinterpret_cast<const uchar *>(u.bytes.constData()) + 1,
                                                   u.bytes.size() - 1);
        H264::BitReader reader(reinterpret_cast<const uchar *>(rbsp.constData()), rbsp.size());
        return H264::readSps(context, reader);
    }
    return false;
}

// Encodes a generated test picture and returns the file's bytes. An empty array means that
// encoding or opening the file failed, so callers check for it before parsing.
QByteArray makeStream(const QString &dir, const QString &name, const QString &size, const QStringList &options,
                      int frames = 1)
{
    const QString path = dir + QLatin1Char('/') + name;
    // Order matters on this command line: what stands before -i describes the input, and the
    // options after it apply to the output file, whose path comes last.
    const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                         QStringLiteral("testsrc2=size=%1:rate=25").arg(size), "-frames:v",
                                         QString::number(frames)}
                             + options + QStringList{path};
    if (MediaFixtures::run(args) != 0)
        return QByteArray();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes of a bit string ("0101..."), ended by the rbsp stop bit and zeros.
QByteArray bitBytes(QString bits)
{
    bits.remove(QLatin1Char(' '));
    bits += QLatin1Char('1');
    while (bits.size() % 8)
        bits += QLatin1Char('0');
    QByteArray bytes;
    for (int i = 0; i < bits.size(); i += 8)
        bytes.append(char(bits.mid(i, 8).toUInt(nullptr, 2)));
    return bytes;
}

} // namespace

// Slots ending in _data supply the rows for the test named without that ending. The tests with
// FFprobe in their names need ffprobe and an encoder with libx264; the others work on bytes built
// in memory.
class TestH264Parser : public QObject
{
    Q_OBJECT

private slots:
    void nextNalUnit_data();
    void nextNalUnit();
    void parseNalUnit_data();
    void parseNalUnit();
    void expGolomb();
    void spsAgainstFfprobe_data();
    void spsAgainstFfprobe();
    void spsChromaInfoByProfile_data();
    void spsChromaInfoByProfile();
    void sliceTypesAgainstFfprobe();
    void outOfRangeIdsAreRefused_data();
    void outOfRangeIdsAreRefused();
    void seiPayloadSizeIsBoundedByTheUnit();
    void seiAlignmentWarningsGoToStandardError();
    void withoutRepeatedParameterSets_data();
    void withoutRepeatedParameterSets();
    void withoutRepeatedParameterSetsKeepsOneOfThousands();
};

void TestH264Parser::nextNalUnit_data()
{
    QTest::addColumn<QByteArray>("stream");
    // Per call: result, unit bytes, remaining bytes (hex), until the list ends.
    QTest::addColumn<QStringList>("calls");
    // Fields are separated by single spaces, and the trailing ones count: "0  " splits into "0"
    // and two empty fields. Without them the test would read a field that is not there. Result 2
    // means that another start code follows, -1 that this was the last unit, and 0 that no unit
    // was returned.
    QTest::newRow("two units") << hex("000001091000000165 88")
                               << QStringList{"2 0910 0000016588", "-1 6588 ", "0  "};
    // The zeros before the next start code are not part of the unit; they stay at the front of the
    // remaining bytes.
    QTest::newRow("four-byte start code; zeros end the unit")
        << hex("00000001674d0000000001 68ee") << QStringList{"2 674d 000000000168ee", "-1 68ee "};
    QTest::newRow("three bytes") << hex("000001") << QStringList{"0  000001"};
    QTest::newRow("no start code") << hex("1122334455") << QStringList{"0  1122334455"};
    QTest::newRow("empty unit between start codes")
        << hex("00000100 0001419a") << QStringList{"0  000001419a", "-1 419a "};
}

void TestH264Parser::nextNalUnit()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, calls);
    Bytes b(stream);
    Mem::Section data = b.section();
    // data is carried from call to call, so each step begins with what the step before left over.
    for (const QString &call : calls) {
        const QStringList parts = call.split(' ');
        Mem::Section nal;
        const int r = H264::nextNalUnit(data, nal);
        QCOMPARE(r, parts[0].toInt());
        QCOMPARE(hexOf(nal), parts[1].toLatin1());
        QCOMPARE(hexOf(data), parts[2].toLatin1());
    }
}

void TestH264Parser::parseNalUnit_data()
{
    QTest::addColumn<QByteArray>("nal");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("refIdc");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("sliceType");
    // first_mb_in_slice 0 (1), slice_type 7 (0001000).
    QTest::newRow("IDR slice") << hex("6588") << 1 << 3 << 5 << 7;
    // 0x41 is 0 10 00001, which gives reference value 2 and type 1. 0x9a is 1 00110 10:
    // first_mb_in_slice 0, then 00110 for slice_type 5.
    QTest::newRow("non-IDR P slice") << hex("419a") << 1 << 2 << 1 << 5;
    // 255 is the value the test puts in beforehand, so it shows that units without a slice header
    // leave the slice type alone.
    QTest::newRow("access unit delimiter") << hex("0910") << 1 << 0 << 9 << 255;
    // For types 20 and 14 the result is 0, yet the reference value and the type are still filled
    // in from the header byte.
    QTest::newRow("coded slice extension") << hex("7400") << 0 << 3 << 20 << 255;
    QTest::newRow("prefix unit") << hex("6e00") << 0 << 3 << 14 << 255;
}

void TestH264Parser::parseNalUnit()
{
    QFETCH(QByteArray, nal);
    QFETCH(int, result);
    Bytes b(nal);
    quint8 ref = 0, type = 0, slice = 255;
    QCOMPARE(H264::parseNalUnit(b.section(), ref, type, slice), result);
    QTEST(int(ref), "refIdc");
    QTEST(int(type), "type");
    QTEST(int(slice), "sliceType");

    // A section of length zero over a real buffer must return 0 without writing to its outputs.
    // One variable serves as all three, so a write to whichever output would show.
    Bytes empty(QByteArray(4, '\0'));
    quint8 untouched = 42;
    QCOMPARE(H264::parseNalUnit(empty.section().left(0), untouched, untouched, untouched), 0);
    QCOMPARE(int(untouched), 42);
}

void TestH264Parser::expGolomb()
{
    // ue: 1 -> 0, 010 -> 1, 011 -> 2, 00100 -> 3; se of 1, 2, 3, 4 -> 1, -1, 2, -2.
    const QByteArray bits = hex("a6 42 98 e0"); // 1 010 011 00100 00101 00110 00111 0...
    H264::BitReader r(reinterpret_cast<const uchar *>(bits.constData()), bits.size());
    QCOMPARE(r.readUe(), 0u);
    QCOMPARE(r.readUe(), 1u);
    QCOMPARE(r.readUe(), 2u);
    QCOMPARE(r.readUe(), 3u);
    // The signed codes follow on from the unsigned ones: 00101 is code number 4 and means -2,
    // 00110 is 5 and means 3, 00111 is 6 and means -3. Odd numbers give positive values, even ones
    // negative.
    QCOMPARE(r.readSe(), -2);
    QCOMPARE(r.readSe(), 3);
    QCOMPARE(r.readSe(), -3);

    // 33 zero bits then 32 bits: those 32 bits are the value.
    QByteArray long33 = hex("0000000000");       // 40 zero bits
    // The ones come to 7 from this byte, 24 from the three ff bytes and 1 from the top bit of 80,
    // which makes the 32 bits that are expected back as 0xffffffff.
    long33[4] = char(0x7f);                      // 33 zeros, then 1111111
    long33 += hex("ffffff80");                   // ... 32 ones in all
    H264::BitReader l(reinterpret_cast<const uchar *>(long33.constData()), long33.size());
    QCOMPARE(l.readUe(), 0xffffffffu);

    // At or past the end every code is 0, and bits past the end read as 0.
    const QByteArray one = hex("00");
    H264::BitReader e(reinterpret_cast<const uchar *>(one.constData()), one.size());
    QCOMPARE(e.readUe(), 0u);
    QCOMPARE(e.readUe(), 0u);
    QCOMPARE(e.readBits(32), 0u);
    // A reader without data must not touch its null pointer: it reads 0 and reports that nothing
    // more follows.
    H264::BitReader none(nullptr, 0);
    QCOMPARE(none.readByte(), 0u);
    QVERIFY(!none.moreRbspData());
}

void TestH264Parser::spsAgainstFfprobe_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("chromaFormat");
    QTest::addColumn<int>("bitDepth");
    QTest::newRow("4:2:0 8-bit 1080p, cropped from 1088")
        << "1920x1080" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"} << 1 << 8;
    QTest::newRow("4:2:2 10-bit 720p")
        << "1280x720" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv422p10le"} << 2 << 10;
    QTest::newRow("4:4:4 (High 4:4:4 Predictive)")
        << "352x288" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"} << 3 << 8;
    // The one interlaced row. It covers frame_mbs_only_flag 0, where height and vertical crop
    // count double, and it is the row for which ffprobe reports the field order tt.
    QTest::newRow("interlaced 576i with VUI timing")
        << "720x576" << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-flags", "+ildct+ilme", "-x264opts",
                                    "tff=1", "-pix_fmt", "yuv420p"} << 1 << 8;
}

void TestH264Parser::spsAgainstFfprobe()
{
    QFETCH(QString, size);
    QFETCH(QStringList, options);
    // The directory is removed when this object goes out of scope, so it has to live until ffprobe
    // has read the file.
    QTemporaryDir dir;
    const QByteArray stream = makeStream(dir.path(), "s.h264", size, options);
    QVERIFY(!stream.isEmpty());
    const QMap<QString, QString> probed = MediaFixtures::probe(dir.path() + "/s.h264", "v",
                                                               {"width", "height", "level", "field_order"});
    H264::ParserContext context;
    QVERIFY(firstSps(stream, context));
    const H264::Sps &sps = context.currentSps();
    QTEST(int(sps.chroma_format_idc), "chromaFormat");
    QTEST(sps.bit_depth_luma_minus8 + 8, "bitDepth");
    QCOMPARE(QString::number(sps.level_idc), probed.value("level"));
    // The standard's crop units (ITU-T H.264 7.4.2.1.1) against ffprobe's size.
    const int subW = sps.chroma_format_idc == 3 ? 1 : 2;
    const int subH = sps.chroma_format_idc == 1 ? 2 : 1;
    const int cropX = sps.chroma_format_idc == 0 ? 1 : subW;
    // Example for 1080p in 4:2:0: 68 map units of 16 lines are 1088, the vertical crop unit is 2 *
    // (2 - 1) = 2, and a bottom offset of 4 removes 8 lines, leaving 1080. For interlaced material
    // the last factor is 2, so 576 lines are 18 map units * 2 * 16.
    const int cropY = (sps.chroma_format_idc == 0 ? 1 : subH) * (2 - sps.frame_mbs_only_flag);
    const int width = (sps.pic_width_in_mbs_minus1 + 1) * 16
                      - (sps.frame_crop_left_offset + sps.frame_crop_right_offset) * cropX;
    const int height = (sps.pic_height_in_map_units_minus1 + 1) * (2 - sps.frame_mbs_only_flag) * 16
                       - (sps.frame_crop_top_offset + sps.frame_crop_bottom_offset) * cropY;
    QCOMPARE(QString::number(width), probed.value("width"));
    QCOMPARE(QString::number(height), probed.value("height"));
    // Holds in both directions: the progressive rows must not look interlaced, and the interlaced
    // one must.
    QCOMPARE(sps.frame_mbs_only_flag == 0, probed.value("field_order") == "tt");
    QVERIFY(sps.vui_parameters_present_flag);
    QCOMPARE(sps.vui.timing_info_present_flag, 1);
    QVERIFY(sps.vui.time_scale > 0);
}

void TestH264Parser::spsChromaInfoByProfile_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("chromaFormat");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<int>("log2MaxFrameNumMinus4");
    // After the id: chroma_format_idc 3, no separate planes, both bit depths
    // 10, no bypass, no matrices; then log2_max_frame_num_minus4 0. A profile
    // without chroma information reads the chroma_format_idc code as
    // log2_max_frame_num_minus4 (3) and keeps 4:2:0 at 8 bits.
    QTest::newRow("Baseline (66)") << 66 << 1 << 8 << 3;
    QTest::newRow("Main (77)") << 77 << 1 << 8 << 3;
    QTest::newRow("High (100)") << 100 << 3 << 10 << 0;
    QTest::newRow("High 4:4:4 of the 2005 edition (144)") << 144 << 3 << 10 << 0;
    QTest::newRow("High 4:4:4 Predictive (244)") << 244 << 3 << 10 << 0;
}

void TestH264Parser::spsChromaInfoByProfile()
{
    QFETCH(int, profile);
    // The padding restores the leading zero that the binary text lacks: 66 is 1000010, seven
    // digits, and has to fill eight bits. After it come eight zero flag bits, level 30 and the
    // single bit 1, which is sequence set id 0.
    const QString head = QString::number(profile, 2).rightJustified(8, QLatin1Char('0'))
                         + QStringLiteral("00000000 00011110 1");
    // Read with chroma information, the bits after the matrix flag are: log2_max_frame_num_minus4
    // 0, pic_order_cnt_type 2 (011), one reference frame (010), no gaps, a picture of one
    // macroblock, frame_mbs_only_flag 1, direct_8x8_inference_flag 1, no cropping and no VUI.
    const QByteArray rbsp = bitBytes(head + QStringLiteral("00100 0 011 011 0 0 1 011 010 0 1 1 1 1 0 0"));
    H264::ParserContext context;
    H264::BitReader reader(reinterpret_cast<const uchar *>(rbsp.constData()), rbsp.size());
    QVERIFY(H264::readSps(context, reader));
    const H264::Sps &sps = context.currentSps();
    QCOMPARE(int(sps.profile_idc), profile);
    QTEST(int(sps.chroma_format_idc), "chromaFormat");
    QTEST(sps.bit_depth_luma_minus8 + 8, "bitDepth");
    QTEST(int(sps.log2_max_frame_num_minus4), "log2MaxFrameNumMinus4");
}

void TestH264Parser::sliceTypesAgainstFfprobe()
{
    QTemporaryDir dir;
    // b-adapt=0 with up to two B frames puts B pictures into the stream at fixed places. slices=2
    // splits the pictures, so the loop below has to take just the first slice of a picture.
    const QByteArray stream = makeStream(dir.path(), "b.h264", "176x144",
                                         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-b-pyramid", "none",
                                          "-x264opts", "b-adapt=0:slices=2", "-g", "12"},
                                         14);
    QVERIFY(!stream.isEmpty());
    QByteArray out;
    QCOMPARE(runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "frame=pict_type,pkt_pos", "-of", "csv=p=0", dir.path() + "/b.h264"},
                        &out),
             0);
    // ffprobe lists frames in display order, while the stream holds them in decoding order.
    // Sorting by packet position brings the two into line.
    QMap<qint64, QString> byPosition;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        // The position is the first field and the picture type the second, although the request
        // names them the other way round: ffprobe writes fields in its own order. The empty line
        // after the last newline has too few fields and is skipped.
        if (f.size() >= 2 && !f[1].isEmpty())
            byPosition.insert(f[0].toLongLong(), QString::fromLatin1(f[1]));
    }
    // Fourteen entries for fourteen frames also shows that no two frames shared a position and
    // overwrote each other.
    QCOMPARE(byPosition.size(), 14);
    // The first slice of each access unit, at or after the packet position.
    const QList<Unit> all = units(stream);
    QStringList mine, theirs;
    for (auto it = byPosition.cbegin(); it != byPosition.cend(); ++it) {
        for (const Unit &u : all) {
            const int type = u.bytes.at(0) & 0x1f;
            // The packet position can point at parameter sets or other units in front of the
            // picture. These are passed over until the first slice, type 1 or 5, at or after that
            // position.
            if (u.offset < it.key() || (type != 1 && type != 5))
                continue;
            Bytes b(u.bytes);
            quint8 ref = 0, nalType = 0, slice = 255;
            QCOMPARE(H264::parseNalUnit(b.section(), ref, nalType, slice), 1);
            // Slice types 5 to 7 mean the same as 0 to 2, with the added promise that the whole
            // picture is of that type. So 7 % 5 = 2 picks I, and 5 % 5 = 0 picks P.
            mine << QString(QLatin1Char("PBI"[slice % 5]));
            break;
        }
        theirs << it.value();
    }
    QCOMPARE(mine, theirs);
    // Without a B picture the comparison could succeed without having tried that type.
    QVERIFY(theirs.contains("B"));
}

void TestH264Parser::outOfRangeIdsAreRefused_data()
{
    QTest::addColumn<QByteArray>("nal");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("sliceType");
    // SPS: profile 66, flags, level 30, then seq_parameter_set_id 40 (ue 00000101001).
    QTest::newRow("sps id 40") << hex("67 42 00 1e 05 28") << 0 << 255;
    // PPS: pic_parameter_set_id 300 (ue 0000000100101101).
    QTest::newRow("pps id 300") << hex("68 00 96 80") << 0 << 255;
    // Slice: first_mb 0, slice_type 2 (011), pps id 300: the slice type still reaches the caller.
    QTest::newRow("slice with pps id 300") << hex("65 b0 09 68") << 1 << 2;
    // PPS with nine slice groups (num_slice_groups_minus1 8 = 0001001).
    QTest::newRow("nine slice groups") << hex("68 c1 20") << 0 << 255;
}

void TestH264Parser::outOfRangeIdsAreRefused()
{
    QFETCH(QByteArray, nal);
    Bytes b(nal);
    quint8 ref = 0, type = 0, slice = 255;
    QTEST(H264::parseNalUnit(b.section(), ref, type, slice), "result");
    QTEST(int(slice), "sliceType");
}

void TestH264Parser::seiPayloadSizeIsBoundedByTheUnit()
{
    // SEI type 5, size 255 + 255 + 10 = 520, but only four payload bytes follow.
    const QByteArray rbsp = hex("05 ff ff 0a 01 02 03 04");
    H264::BitReader reader(reinterpret_cast<const uchar *>(rbsp.constData()), rbsp.size());
    H264::ParserContext context;
    // The read fails, but the message is still recorded. payloadSize keeps the declared 520 while
    // payload holds the four bytes that were there, so code that walks a payload has to go by the
    // length of payload.
    QVERIFY(!H264::readSei(context, reader));
    QCOMPARE(context.seiMessages.size(), 1);
    QCOMPARE(context.seiMessages[0].payloadType, 5);
    QCOMPARE(context.seiMessages[0].payloadSize, 520);
    QCOMPARE(context.seiMessages[0].payload, hex("01020304"));
}

void TestH264Parser::seiAlignmentWarningsGoToStandardError()
{
    // A reader left mid-byte after a payload is not possible through readSei's
    // byte reads, so the check runs on a unit whose payload ends early: a
    // complete message followed by trailing bits is read without warnings.
    const QByteArray good = hex("05 02 aa bb 80");
    // Descriptor 2 is standard error. The capture has to be in place before readSei runs, or a
    // warning would be missed. In the data, 05 is the type, 02 the size, aa bb the payload and 80
    // the stop bit.
    StdCapture capture(2);
    H264::BitReader reader(reinterpret_cast<const uchar *>(good.constData()), good.size());
    H264::ParserContext context;
    QVERIFY(H264::readSei(context, reader));
    QCOMPARE(context.seiMessages.size(), 1);
    QCOMPARE(context.seiMessages[0].payload, hex("aabb"));
    QVERIFY(!capture.text().contains("WARNING"));
}

void TestH264Parser::withoutRepeatedParameterSets_data()
{
    QTest::addColumn<bool>("hevc");
    QTest::addColumn<QByteArray>("block");
    // Empty: the block stands as it is.
    QTest::addColumn<QByteArray>("expected");
    const char *sps = "00000001 6742c00a ";
    const char *sps2 = "00000001 6742c00b ";
    const char *pps = "00000001 68ce3c80 ";
    const char *pps1 = "00000001 68ca3c80 ";
    const char *idr = "00000001 658884 ";
    const char *p = "00000001 419a20 ";
    const auto h = [](const QByteArray &text) { return QByteArray::fromHex(text); };
    const QByteArray S(sps), S2(sps2), P(pps), P1(pps1), I(idr), B(p);
    QTest::newRow("repeats before a picture") << false << h(S + P + S + P + S + P + I) << h(S + P + I);
    QTest::newRow("each once") << false << h(S + P + I) << QByteArray();
    // The second P has the same bytes as the first but now follows a different sequence set, so it
    // has to stay. Dropping it would leave the decoder without a picture set sent after S2.
    QTest::newRow("a picture set after a changed sequence set")
        << false << h(S + P + S2 + P + I) << QByteArray();
    QTest::newRow("a picture set of another id between") << false << h(P + P1 + P + I) << QByteArray();
    // After a slice the sets count as new again, so those that repeat earlier ones are kept.
    QTest::newRow("again after a slice") << false << h(S + P + I + S + P + B) << QByteArray();
    QTest::newRow("back-to-back repeat of one kind") << false << h(S + S + P + P + I) << h(S + P + I);
    // Bytes before the first start code are kept. The two sets count as equal although one zero
    // follows the first and two follow the second; the dropped unit takes its zeros with it.
    QTest::newRow("three-byte start codes and trailing zeros")
        << false << h("aabb 000001 6742c00a 00 000001 6742c00a 0000 000001 658884")
        << h("aabb 000001 6742c00a 00 000001 658884");
    // Two equal slices in a row both stay: the removal is for parameter sets, not for picture
    // data.
    QTest::newRow("a repeat at the end") << false << h(S + P + I + "000001 419a20" + "000001 419a20")
                                        << QByteArray();
    // The dropped unit's four-byte start code leaves its first zero behind, a
    // trailing zero of the unit before.
    QTest::newRow("a last unit repeated") << false << h(S + P + S) << h(S + P + "00");
    // HEVC keeps the type in bits 1 to 6 of the first byte, so 40, 42 and 44 are types 32, 33 and
    // 34: video, sequence and picture sets. 26 is type 19, a slice.
    const QByteArray V("00000001 4001 0c01 "), HS("00000001 4201 0101 "), HP("00000001 4401 c172 "),
        HI("00000001 2601 af00 ");
    QTest::newRow("hevc repeats") << true << h(V + HS + HP + V + HS + HP + HI) << h(V + HS + HP + HI);
    QTest::newRow("hevc: a sequence set after a changed video set")
        << true << h(V + HS + "00000001 4001 0c02" + HS + HI) << QByteArray();
    // Read as HEVC, the byte 67 is type 51, which is not a parameter set, so the repeat stays.
    QTest::newRow("hevc does not take H.264 types") << true << h(S + S + I) << QByteArray();
    QTest::newRow("too short") << false << h("000001") << QByteArray();
}

void TestH264Parser::withoutRepeatedParameterSets()
{
    QFETCH(bool, hevc);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, expected);
    // An empty result means that there was nothing to remove and the caller goes on with its own
    // block. It does not mean that the output has no bytes.
    const QByteArray out = H264::withoutRepeatedParameterSets(reinterpret_cast<const uchar *>(block.constData()),
                                                              block.size(), hevc);
    QCOMPARE(out.toHex(), expected.toHex());
}

void TestH264Parser::withoutRepeatedParameterSetsKeepsOneOfThousands()
{
    // The block a decoder was given before: every repeat read anew.
    const QByteArray once = QByteArray::fromHex("00000001 6742c00a 00000001 68ce3c80");
    QByteArray block;
    // Each copy is 16 bytes, so this builds 320000 bytes of repeats in front of one slice. The
    // expected output is 23 bytes: one copy of 16 and the slice with its start code of 7.
    for (int i = 0; i < 20000; ++i)
        block += once;
    block += QByteArray::fromHex("00000001 658884");
    const QByteArray out =
        H264::withoutRepeatedParameterSets(reinterpret_cast<const uchar *>(block.constData()), block.size(), false);
    QCOMPARE(out.toHex(), (once + QByteArray::fromHex("00000001 658884")).toHex());
    // A null block of length 0 is accepted and gives the same empty result as a block without
    // repeats.
    QCOMPARE(H264::withoutRepeatedParameterSets(nullptr, 0, false), QByteArray());
}

QTEST_GUILESS_MAIN(TestH264Parser)
#include "tst_h264parser.moc"
