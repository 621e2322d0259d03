/*
 * Pins down how a frame format is named, compared, sized and streamed, mostly through tables whose
 * enum values are plain ints cast back in the test slot. Small helpers build formats with a
 * default aspect ratio and turn them into bytes, so that the stream tests can work on exact
 * layouts. Equality looks past name, physical dominance and aspect ratio, and reading from a
 * stream keeps the target's own values of these. Where the number of warnings matters, a
 * MessageLog created before the call collects them.
 */
#include "media/frameformat.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <QTest>
#include <QVariant>

using namespace Media;
using TestSupport::MessageLog;

namespace {

const FrameRate r25(25, 1, false);
// 30000/1001 is about 29.97. The third argument is the drop flag, which is part of the rate's
// identity: formats that differ in it alone are unequal, and in the naming rows the drop-flag ones
// get no preset.
const FrameRate ndf(30000, 1001, false);
const FrameRate df(30000, 1001, true);
const FrameRate r2398(24000, 1001, false);
const FrameRate r5994(60000, 1001, false);

// The default packing has to be a valid one, because a format with packing 0 is named "invalid"
// and matches no preset whatever its size and rate.
FrameFormat format(FieldDominance dominance, int physical, const FrameRate &rate, int width, int height,
                   PixelPacking packing = PackingYuv422)
{
    return FrameFormat(dominance, physical, rate, width, height, AspectRatio(), packing);
}

// Keeps the QDataStream defaults, among them big-endian integers, which the hex strings in the
// stream tests rely on. Each write reaches the array at once, so it can be returned while the
// stream still exists.
QByteArray streamed(const FrameFormat &f)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << f;
    return bytes;
}

} // namespace

// QTest finds these slots by name and pairs a test with its _data slot, so both must be renamed
// together or QFETCH finds no columns. Each slot builds its own formats, so none depends on
// another having run.
class TestFrameFormat : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void naming_data();
    void naming();
    void everyPresetIsFound();
    void equality();
    void planeStorageSize_data();
    void planeStorageSize();
    void storageSize_data();
    void storageSize();
    void videoStandardName_data();
    void videoStandardName();
    void streamRoundTrip();
    void streamReading_data();
    void streamReading();
    void readingAnyBytesWritesThemBackStable_data();
    void readingAnyBytesWritesThemBackStable();
    void metaType();
    void fieldDominance();
};

void TestFrameFormat::defaults()
{
    const FrameFormat f;
    QCOMPARE(f.dominance(), DominanceUndefined);
    QCOMPARE(f.physicalDominance(), 0);
    QCOMPARE(f.rate(), FrameRate());
    QCOMPARE(f.packing(), PackingInvalid);
    // 28 stands for "no preset"; the ids checked in everyPresetIsFound run from 0 to 26.
    QCOMPARE(f.preset(), 28);
    // The sides read as 0 although frameSize() is null, and a null FrameSize itself holds -1. Code
    // that needs to know whether there is a size should ask frameSize().
    QCOMPARE(f.width(), 0);
    QCOMPARE(f.height(), 0);
    QCOMPARE(f.aspectRatio(), AspectRatio());
    QVERIFY(f.displayRect().isNull());
    // The name is empty here, while a format built with a zero width, as further down, gets the
    // computed name "invalid".
    QVERIFY(f.name().isEmpty());
    QVERIFY(f.frameSize().isNull());
    // With an undefined dominance both tests are false, so one can't be used as the negation of
    // the other.
    QVERIFY(!f.isInterlaced() && !f.isProgressive());
    QCOMPARE(Media::videoStandardName(f), QString("Invalid"));

    const FrameFormat hd(DominanceTopFieldFirst, 1, r25, 1920, 1080, AspectRatio(2), PackingYuv422);
    // No display rectangle was passed in: the constructor derives it from the frame size.
    QCOMPARE(hd.displayRect(), QRect(0, 0, 1920, 1080));
    QCOMPARE(hd.displaySize(), FrameSize(1920, 1080));
    QCOMPARE(hd.aspectRatio(), AspectRatio(2));
    QVERIFY(hd.isInterlaced());
    QVERIFY(format(DominanceProgressiveUnnamed, 0, r25, 8, 8).isProgressive());

    FrameFormat narrow = format(DominanceProgressive, 0, r25, 0, 1080);
    QVERIFY(narrow.frameSize().isNull());
    QCOMPARE(narrow.name(), QString("invalid"));
}

void TestFrameFormat::naming_data()
{
    QTest::addColumn<int>("dominance");
    QTest::addColumn<int>("physical");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("packing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("preset");
    QTest::newRow("pal") << 3 << 0 << r25 << 720 << 576 << 5 << "pal" << 0;
    // With an undefined dominance the physical one decides: physical 1 gives "pal", while 0 in
    // both, as in the next row, leaves the generic "576i@25" with no preset.
    QTest::newRow("pal by physical") << 0 << 1 << r25 << 720 << 576 << 5 << "pal" << 0;
    QTest::newRow("pal, no dominance") << 0 << 0 << r25 << 720 << 576 << 5 << "576i@25" << 28;
    QTest::newRow("pal any packing") << 3 << 0 << r25 << 720 << 576 << 8 << "pal" << 0;
    QTest::newRow("ntsc") << 4 << 0 << ndf << 720 << 486 << 5 << "ntsc" << 1;
    // Physical dominance 2 counts even against dominance 1, progressive: the format is still named
    // "ntsc" and gets preset 1.
    QTest::newRow("ntsc by physical") << 1 << 2 << ndf << 720 << 486 << 5 << "ntsc" << 1;
    // The drop flag doesn't show in the name, which has 2997 either way, but it keeps the format
    // from matching a preset.
    QTest::newRow("1080i drop flag") << 3 << 1 << df << 1920 << 1080 << 5 << "1080i@2997" << 28;
    QTest::newRow("1080p drop flag") << 1 << 0 << df << 1920 << 1080 << 5 << "1080p@2997" << 28;
    QTest::newRow("1080i@25") << 3 << 0 << r25 << 1920 << 1080 << 5 << "1080i@25" << 2;
    // The generic name is made of height, scan type and rate, so 1440x1080 shares its name with
    // preset 2. The preset also needs the right width, hence 28.
    QTest::newRow("1440 not a preset") << 3 << 0 << r25 << 1440 << 1080 << 5 << "1080i@25" << 28;
    QTest::newRow("2048 at 23.98") << 1 << 0 << r2398 << 2048 << 1080 << 5 << "1080p@2398" << 28;
    QTest::newRow("720p@5994") << 1 << 0 << r5994 << 1280 << 720 << 5 << "720p@5994" << 11;
    QTest::newRow("unnamed progressive") << 2 << 0 << r25 << 1000 << 500 << 5 << "500p@25" << 28;
    QTest::newRow("2160p@60") << 1 << 0 << FrameRate(60, 1, false) << 3840 << 2160 << 5 << "2160p@60" << 26;
    QTest::newRow("2160p@24 none") << 1 << 0 << FrameRate(24, 1, false) << 3840 << 2160 << 5 << "2160p@24" << 28;
    // This row and the next two each spoil one part of an otherwise good 720x576 format: packing,
    // rate, then height. Any one of them is enough for "invalid".
    QTest::newRow("packing 0") << 3 << 1 << r25 << 720 << 576 << 0 << "invalid" << 28;
    QTest::newRow("invalid rate") << 3 << 1 << FrameRate() << 720 << 576 << 5 << "invalid" << 28;
    QTest::newRow("zero height") << 3 << 1 << r25 << 720 << 0 << 5 << "invalid" << 28;
}

void TestFrameFormat::naming()
{
    QFETCH(int, dominance);
    QFETCH(int, physical);
    QFETCH(FrameRate, rate);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, packing);
    QFETCH(QString, name);
    QFETCH(int, preset);
    const FrameFormat f = format(FieldDominance(dominance), physical, rate, width, height, PixelPacking(packing));
    QCOMPARE(f.name(), name);
    QCOMPARE(f.preset(), preset);
}

void TestFrameFormat::everyPresetIsFound()
{
    // code is a rate code with one bit per rate: 2 is 23.98, 4 is 24, 8 is 25, 16 is 29.97, 32 is
    // 30, 64 is 50, 128 is 59.94 and 256 is 60.
    struct Row { const char *name; int dominance; int code; int width; int height; };
    const Row rows[] = {
        {"pal", 3, 8, 720, 576},           {"ntsc", 4, 16, 720, 486},          {"1080i@25", 3, 8, 1920, 1080},
        {"1080i@2997", 3, 16, 1920, 1080}, {"1080i@30", 3, 32, 1920, 1080},    {"720p@2398", 1, 2, 1280, 720},
        {"720p@24", 1, 4, 1280, 720},      {"720p@25", 1, 8, 1280, 720},       {"720p@2997", 1, 16, 1280, 720},
        {"720p@30", 1, 32, 1280, 720},     {"720p@50", 1, 64, 1280, 720},      {"720p@5994", 1, 128, 1280, 720},
        {"720p@60", 1, 256, 1280, 720},    {"1080p@2398", 1, 2, 1920, 1080},   {"1080p@24", 1, 4, 1920, 1080},
        {"1080p@25", 1, 8, 1920, 1080},    {"1080p@2997", 1, 16, 1920, 1080},  {"1080p@30", 1, 32, 1920, 1080},
        {"1080p@50", 1, 64, 1920, 1080},   {"1080p@5994", 1, 128, 1920, 1080}, {"1080p@60", 1, 256, 1920, 1080},
        {"2160p@25", 1, 8, 3840, 2160},    {"2160p@2997", 1, 16, 3840, 2160},  {"2160p@30", 1, 32, 3840, 2160},
        {"2160p@50", 1, 64, 3840, 2160},   {"2160p@5994", 1, 128, 3840, 2160}, {"2160p@60", 1, 256, 3840, 2160},
    };
    // A row's position in the table is its preset id, so 720p@5994, the twelfth row, must give 11.
    // A row added or moved in the middle shifts the ids expected after it.
    int id = 0;
    for (const Row &row : rows) {
        const FrameFormat f = format(FieldDominance(row.dominance), 0, FrameRate(row.code), row.width, row.height);
        QCOMPARE(f.name(), QString(row.name));
        QCOMPARE(f.preset(), id);
        // This constructor takes id and name as given, so "kept" must survive instead of the
        // computed name. The result still equals f, although name and aspect ratio differ.
        const FrameFormat preset(id, "kept", FieldDominance(row.dominance), 0, row.code, row.width, row.height,
                                 AspectRatio(2), PackingYuv422);
        QCOMPARE(preset.name(), QString("kept"));
        QCOMPARE(preset, f);
        ++id;
    }
}

void TestFrameFormat::equality()
{
    FrameFormat a(DominanceTopFieldFirst, 1, r25, 720, 576, AspectRatio(3), PackingYuv422);
    FrameFormat b(DominanceTopFieldFirst, 0, r25, 720, 576, AspectRatio(2), PackingYuv422);
    // By now a and b differ in physical dominance, aspect ratio and display rectangle, and none of
    // these may affect equality. Dominance, packing and the rate's drop flag do, as the checks
    // below show.
    b.setDisplayRect(QRect(8, 0, 704, 576));
    QCOMPARE(a, b);
    QVERIFY(a != format(DominanceBottomFieldFirst, 1, r25, 720, 576));
    QVERIFY(a != format(DominanceTopFieldFirst, 1, r25, 720, 576, PackingYuv422p));
    QVERIFY(format(DominanceProgressive, 0, ndf, 64, 64) != format(DominanceProgressive, 0, df, 64, 64));
}

void TestFrameFormat::planeStorageSize_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("plane");
    QTest::addColumn<uint>("bytes");
    QTest::newRow("yuv420p odd luma") << 4 << 5 << 5 << 0 << 25u;
    // The chroma size is the whole area divided by four and rounded down: 5 * 5 / 4 is 6. Halving
    // each side first would give 4 or 9, so the order of the steps matters for odd sizes.
    QTest::newRow("yuv420p odd chroma") << 4 << 5 << 5 << 1 << 6u;
    QTest::newRow("yuv420p chroma 2") << 4 << 1920 << 1080 << 2 << 518400u;
    QTest::newRow("yuv411p chroma") << 2 << 1920 << 1080 << 1 << 518400u;
    QTest::newRow("yuv422p chroma") << 8 << 1920 << 1080 << 1 << 1036800u;
    // A 10-bit planar sample takes two whole bytes: 1920 * 1080 * 2 is 4147200 for luma, and a
    // 4:2:2 chroma plane has half of that.
    QTest::newRow("yuv422p10 luma") << 9 << 1920 << 1080 << 0 << 4147200u;
    QTest::newRow("yuv422p10 chroma") << 9 << 1920 << 1080 << 1 << 2073600u;
    QTest::newRow("yuv444p chroma") << 11 << 16 << 16 << 2 << 256u;
    QTest::newRow("yuv444p12 chroma") << 13 << 16 << 16 << 1 << 512u;
    QTest::newRow("yuv422") << 5 << 1920 << 1080 << 0 << 4147200u;
    // Packed 4:1:1 and 4:2:0 have one plane that holds luma and chroma together, 1.5 bytes per
    // pixel: 720 * 480 * 3 / 2 is 518400.
    QTest::newRow("yuv411 packed") << 1 << 720 << 480 << 0 << 518400u;
    QTest::newRow("yuv420 packed") << 3 << 720 << 480 << 0 << 518400u;
    QTest::newRow("rgb") << 14 << 10 << 10 << 0 << 300u;
    QTest::newRow("bgr") << 27 << 10 << 10 << 0 << 300u;
    QTest::newRow("rgba") << 16 << 10 << 10 << 0 << 400u;
    // The size is 0 here without a warning, whereas the rows below also return 0 but must log one.
    // A caller can't tell the two apart by the result.
    QTest::newRow("yuv422_10 zero") << 6 << 10 << 10 << 0 << 0u;
    QTest::newRow("rgb plane 1 refused") << 14 << 10 << 10 << 1 << 0u;
    QTest::newRow("uyvy422 refused") << 19 << 10 << 10 << 0 << 0u;
    QTest::newRow("negative plane refused") << 8 << 10 << 10 << -1 << 0u;
}

void TestFrameFormat::planeStorageSize()
{
    QFETCH(int, packing);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, plane);
    QFETCH(uint, bytes);
    const FrameFormat f = format(DominanceProgressive, 0, r25, width, height, PixelPacking(packing));
    MessageLog log;
    QCOMPARE(f.planeStorageSize(plane), quint32(bytes));
    // The row name steers the check: a tag with "refused" in it expects exactly one warning and
    // other tags expect none. Keep the word when renaming a row.
    const bool refused = QByteArray(QTest::currentDataTag()).contains("refused");
    QCOMPARE(log.warnings().size(), refused ? 1 : 0);
    if (refused)
        QVERIFY(log.warnings().first().startsWith("FrameFormat::planeStorageSize: invalid plane for packing:"));
}

void TestFrameFormat::storageSize_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("bits");
    QTest::addColumn<uint>("bytes");
    // 100 x 10 frames
    QTest::newRow("yuv420p 8") << 4 << 8 << 1500u;
    // The result is pixels * samples per pixel * bits / 8. With 1000 pixels and 1.5 samples each,
    // 8 bits give 1500 bytes.
    QTest::newRow("yuv411 8") << 1 << 8 << 1500u;
    // Bits are counted tightly here, 1000 * 2 * 10 / 8 = 2500, unlike planeStorageSize, which
    // gives a 10-bit sample two bytes.
    QTest::newRow("yuv422p 10") << 8 << 10 << 2500u;
    QTest::newRow("rgb555le 8") << 15 << 8 << 2000u;
    QTest::newRow("yuv444p12 12") << 13 << 12 << 4500u;
    QTest::newRow("bgra 8") << 23 << 8 << 4000u;
    QTest::newRow("rgbpal8 8") << 24 << 8 << 1000u;
    // For this packing the bit count doesn't reduce the size: 1000 pixels take 1000 bytes, not
    // 125.
    QTest::newRow("mono 1 not divided") << 25 << 1 << 1000u;
    QTest::newRow("uyvy422 none") << 19 << 8 << 0u;
}

void TestFrameFormat::storageSize()
{
    QFETCH(int, packing);
    QFETCH(int, bits);
    QFETCH(uint, bytes);
    QCOMPARE(format(DominanceProgressive, 0, r25, 100, 10, PixelPacking(packing)).storageSize(bits), quint32(bytes));
}

void TestFrameFormat::videoStandardName_data()
{
    QTest::addColumn<int>("dominance");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("name");
    QTest::newRow("PAL") << 3 << r25 << 720 << 576 << "PAL";
    QTest::newRow("PAL 608") << 3 << r25 << 720 << 608 << "PAL";
    // The accepted heights are a fixed set, not a range: 576 and 608 pass, but 592 between them
    // doesn't. Rows below show the same for NTSC with 496.
    QTest::newRow("PAL 592 unknown") << 3 << r25 << 720 << 592 << "Unknown";
    QTest::newRow("PAL at 50") << 3 << FrameRate(50, 1, false) << 720 << 576 << "Unknown";
    QTest::newRow("NTSC") << 4 << ndf << 720 << 486 << "NTSC";
    // Unlike the preset lookup, this name ignores the drop flag.
    QTest::newRow("NTSC drop") << 4 << df << 720 << 480 << "NTSC";
    QTest::newRow("NTSC 512") << 4 << ndf << 720 << 512 << "NTSC";
    QTest::newRow("720x496 unknown") << 4 << ndf << 720 << 496 << "Unknown";
    QTest::newRow("1024x576") << 3 << r25 << 1024 << 576 << "Unknown";
    QTest::newRow("1080i25") << 3 << r25 << 1920 << 1080 << "1080i25";
    QTest::newRow("1440 1080i25") << 3 << r25 << 1440 << 1080 << "1080i25";
    // Without a dominance the format counts as interlaced for naming, although isInterlaced() is
    // false for it.
    QTest::newRow("undefined is i") << 0 << r25 << 1920 << 1080 << "1080i25";
    QTest::newRow("720p59.94") << 1 << r5994 << 1280 << 720 << "720p59.94";
    QTest::newRow("UHD") << 1 << r5994 << 3840 << 2160 << "UHDp59.94";
    QTest::newRow("4K") << 1 << FrameRate(24, 1, false) << 4096 << 2160 << "4Kp24";
    QTest::newRow("2K") << 1 << r2398 << 2048 << 1080 << "2Kp23.98";
    QTest::newRow("3K") << 1 << r25 << 3072 << 1536 << "3Kp25";
    QTest::newRow("4o5") << 1 << r25 << 5120 << 2700 << "4o5p25";
    QTest::newRow("8K") << 1 << r25 << 7680 << 4320 << "UHD8Kp25";
    QTest::newRow("unnamed wide") << 1 << r25 << 2560 << 1440 << "Unknown";
    QTest::newRow("invalid rate") << 1 << FrameRate() << 1920 << 1080 << "Invalid";
}

void TestFrameFormat::videoStandardName()
{
    QFETCH(int, dominance);
    QFETCH(FrameRate, rate);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, name);
    QCOMPARE(Media::videoStandardName(format(FieldDominance(dominance), 0, rate, width, height)), name);
}

void TestFrameFormat::streamRoundTrip()
{
    FrameFormat written(DominanceBottomFieldFirst, 2, df, 720, 486, AspectRatio(3), PackingYuv422p);
    // The bytes carry inclusive edges, as QRect does: left 0 and width 720 give right 719 (0x2cf),
    // top 6 and height 480 give bottom 485 (0x1e5).
    written.setDisplayRect(QRect(0, 6, 720, 480));
    const QByteArray bytes = streamed(written);
    // version, width, height, rect (left, top, right, bottom), rate, dominance, packing
    QCOMPARE(bytes.toHex(), QByteArray("00000001"
                                       "000002d0"
                                       "000001e6"
                                       "00000000"
                                       "00000006"
                                       "000002cf"
                                       "000001e5"
                                       "00007530"
                                       "000003e9"
                                       "01"
                                       "04"
                                       "08"));
    // The target differs from the written format in each part, so the checks after reading show
    // which parts come from the stream and which stay.
    FrameFormat target(DominanceProgressive, 0, r25, 8, 8, AspectRatio(2), PackingRgb);
    const QString name = target.name();
    QDataStream in(bytes);
    in >> target;
    QCOMPARE(target, written);
    QCOMPARE(target.displayRect(), written.displayRect());
    // The name isn't recomputed on reading: the target keeps the one it got as an 8x8 format,
    // although it now describes a 720x486 frame.
    QCOMPARE(target.name(), name);
    QCOMPARE(target.preset(), 28);
    QCOMPARE(target.physicalDominance(), 0);
    QCOMPARE(target.aspectRatio(), AspectRatio(2));

    // A null frame size is written as -1 and leaves the target's size alone.
    const QByteArray nullSize = streamed(FrameFormat());
    // Skips the four version bytes and looks at width and height.
    QCOMPARE(nullSize.mid(4, 8).toHex(), QByteArray("ffffffffffffffff"));
    FrameFormat kept = format(DominanceProgressive, 0, r25, 64, 32);
    QDataStream nullIn(nullSize);
    nullIn >> kept;
    QCOMPARE(kept.frameSize(), FrameSize(64, 32));
    // The size is the part that stays; other fields are still taken from the stream, here the
    // invalid packing of a default format.
    QCOMPARE(kept.packing(), PackingInvalid);
}

void TestFrameFormat::streamReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("displayRect");
    QTest::addColumn<int>("packing");
    QTest::addColumn<bool>("warns");
    // Numerator 25, denominator 1 and a zero drop-flag byte, nine bytes in all.
    const QByteArray rate = QByteArray::fromHex("000000190000000100");
    const QByteArray hd = QByteArray::fromHex("0000078000000438");
    auto rect = [](int l, int t, int r, int b) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << qint32(l) << qint32(t) << qint32(r) << qint32(b);
        return bytes;
    };
    const QByteArray v1 = QByteArray::fromHex("00000001");
    // The older form has neither version word nor rectangle and begins with the width, so the
    // display rectangle has to be derived as the whole frame.
    QTest::newRow("older form") << hd + rate + QByteArray::fromHex("0108") << QSize(1920, 1080)
                                << QRect(0, 0, 1920, 1080) << 8 << false;
    // Edges are inclusive, so 10 to 109 is 100 wide and 20 to 219 is 200 high.
    QTest::newRow("versioned") << v1 + hd + rect(10, 20, 109, 219) + rate + QByteArray::fromHex("0108")
                               << QSize(1920, 1080) << QRect(10, 20, 100, 200) << 8 << false;
    // Left and right are both 10, which makes the rectangle one pixel wide. That is treated as no
    // usable rectangle, and the whole frame takes its place without a warning.
    QTest::newRow("rect one wide kept whole") << v1 + hd + rect(10, 20, 10, 219) + rate + QByteArray::fromHex("0108")
                                              << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << 8 << false;
    QTest::newRow("rect inverted kept whole") << v1 + hd + rect(100, 20, 10, 219) + rate + QByteArray::fromHex("0108")
                                              << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << 8 << false;
    // 0xc8 must come back as 200; read as a signed byte it would be -56. A packing number with no
    // known meaning is kept, not refused.
    QTest::newRow("packing byte unsigned") << v1 + hd + rect(0, 0, 1919, 1079) + rate + QByteArray::fromHex("01c8")
                                           << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << 200 << false;
    // The width is -16, so the size is refused with a warning and the target's own stays. The rest
    // is still read: edges 0 to 1 give the 2x2 rectangle.
    QTest::newRow("bad size") << v1 + QByteArray::fromHex("fffffff000000010") + rect(0, 0, 1, 1) + rate
            + QByteArray::fromHex("0108")
                              << QSize(0, 0) << QRect(0, 0, 2, 2) << 8 << true;
    QTest::newRow("empty side") << v1 + QByteArray::fromHex("0000078000000000") + rect(0, 0, -1, -1) + rate
            + QByteArray::fromHex("0108")
                                << QSize(0, 0) << QRect() << 8 << true;
    // The first word is not 1, so it is taken as an older-form width, and as a signed number it is
    // negative.
    QTest::newRow("older form, bad size") << QByteArray::fromHex("ff0102ffffffffff") + rate + QByteArray::fromHex("0108")
                                          << QSize(0, 0) << QRect() << 8 << true;
    // The input ends inside the width. The fields come out as zero, and the short read by itself
    // logs no warning.
    QTest::newRow("truncated") << QByteArray::fromHex("00000001000007") << QSize(0, 0) << QRect(0, 0, 0, 0) << 0
                               << false;
}

void TestFrameFormat::streamReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QRect, displayRect);
    QFETCH(int, packing);
    QFETCH(bool, warns);
    MessageLog log;
    FrameFormat target;
    QDataStream in(bytes);
    in >> target;
    QCOMPARE(QSize(target.width(), target.height()), size);
    QCOMPARE(target.displayRect(), displayRect);
    QCOMPARE(int(target.packing()), packing);
    QCOMPARE(log.warnings().size(), warns ? 1 : 0);
}

void TestFrameFormat::readingAnyBytesWritesThemBackStable_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Eleven bytes end each record: nine for the rate, one for dominance and one for packing. The
    // 16 bytes added in the versioned rows are the rectangle.
    const QByteArray tail = QByteArray::fromHex("ffffffffffffffffffffff");
    // Sizes a peer may send: what is read, written and read again must write the same bytes.
    QTest::newRow("no size") << QByteArray::fromHex("00000001ffffffffffffffff") + QByteArray(16, '\xff') + tail;
    QTest::newRow("negative width, older form") << QByteArray::fromHex("ff0102ffffffffff") + tail;
    QTest::newRow("negative height") << QByteArray::fromHex("0000000100000780fffffff0") + QByteArray(16, '\0') + tail;
    QTest::newRow("empty side") << QByteArray::fromHex("000000010000078000000000") + QByteArray(16, '\0') + tail;
    // A frame with no size can still carry a rectangle: the edges 0, 0, 9 and 15 make it 10x16,
    // and it has to survive the second pass.
    QTest::newRow("no size, own rectangle")
        << QByteArray::fromHex("00000001ffffffffffffffff0000000000000000000000090000000f") + tail;
    QTest::newRow("size") << QByteArray::fromHex("000000010000078000000438") + QByteArray(16, '\0') + tail;
}

void TestFrameFormat::readingAnyBytesWritesThemBackStable()
{
    QFETCH(QByteArray, bytes);
    MessageLog log;
    FrameFormat first;
    QDataStream in(bytes);
    in >> first;
    // A refused size is replaced, not reported through the stream: the status stays Ok, and the
    // record is consumed to its end.
    QCOMPARE(in.status(), QDataStream::Ok);
    // The comparison starts from this first rewrite, not from the input, since reading may replace
    // bad values. From here on, another read and write must change nothing.
    const QByteArray written = streamed(first);
    FrameFormat second;
    QDataStream again(written);
    again >> second;
    QCOMPARE(streamed(second).toHex(), written.toHex());
    QCOMPARE(second.displayRect(), first.displayRect());
}

void TestFrameFormat::metaType()
{
    // The lookup by name has to come first: qMetaTypeId registers the type when needed, so calling
    // it earlier would hide a missing registration.
    const int id = QMetaType::type("Media::FrameFormat");
    QCOMPARE(id, qMetaTypeId<FrameFormat>());
    const FrameFormat f(DominanceTopFieldFirst, 1, r25, 1920, 1080, AspectRatio(2), PackingYuv422);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // For a custom type QVariant stores the type name and then uses the registered stream
        // operators, so this covers their registration too.
        out << QVariant::fromValue(f);
    }
    QDataStream in(bytes);
    QVariant variant;
    in >> variant;
    // Physical dominance 1 and aspect ratio 2 aren't in the stream; the values still compare equal
    // because equality ignores both.
    QCOMPARE(variant.value<FrameFormat>(), f);
}

void TestFrameFormat::fieldDominance()
{
    // Value 2 is a progressive dominance without a name of its own, so it prints "error" just like
    // the out-of-range values 5 and -1.
    const QList<QPair<int, QString>> names = {{0, "undefined"},       {1, "progressive"},
                                              {2, "error"},           {3, "top field first"},
                                              {4, "bottom field first"}, {5, "error"}, {-1, "error"}};
    for (const auto &pair : names)
        QCOMPARE(fieldDominanceName(pair.first), pair.second);
    QCOMPARE(fieldDominanceFromName("progressive"), DominanceProgressive);
    QCOMPARE(fieldDominanceFromName("top field first"), DominanceTopFieldFirst);
    QCOMPARE(fieldDominanceFromName("bottom field first"), DominanceBottomFieldFirst);
    QCOMPARE(fieldDominanceFromName("undefined"), DominanceUndefined);
    // Matching is case-sensitive, and an unknown name gives the same result as "undefined", so the
    // caller can't tell a misspelling from a real undefined.
    QCOMPARE(fieldDominanceFromName("Progressive"), DominanceUndefined);
    // The log must exist before qDebug runs in order to catch the message, which is expected
    // without quotes around the name.
    MessageLog log;
    qDebug() << DominanceTopFieldFirst;
    QCOMPARE(log.texts(QtDebugMsg), QStringList{"top field first"});
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFrameFormat)
#include "tst_frameformat.moc"
