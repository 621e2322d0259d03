/*
 * Checks which registered encoding MxfEncoding picks for a picture descriptor, a frame rate and an
 * optional fixed edit-unit size, and what it then fills in from the descriptor. Expected results
 * are given as internal names, with an empty name standing for no match. The table-driven tests
 * build a descriptor for each row and read the warnings through a message log that has to exist
 * before the lookup runs. The remaining tests go over the per-rate tables themselves and compare
 * completed encodings with the registered ones, which must stay as they were.
 */
#include "media/reader/mxf/mxfencoding.h"
#include "media/reader/mxf/picturecoding.h"
#include "support/messagelog.h"

#include <QTest>

using Media::MxfEncoding;
using C = Mxf::PictureCoding;

namespace {

// Takes the first registered encoding with this internal name. An unknown name gives a
// default-constructed encoding, so a misspelt name does not fail here but in the comparison that
// uses it.
Media::Encoding named(const QString &name)
{
    for (const Media::Encoding &encoding : Media::Encoding::all()) {
        if (encoding.internalName() == name)
            return encoding;
    }
    return Media::Encoding();
}

// The fixed edit-unit size of a file that holds this encoding.
std::optional<int> sampleSizeOf(const QString &name)
{
    // The first member of the pair says whether the second holds a size. Without one the result is
    // nullopt, which the lookup takes as a file of variable edit-unit size.
    const QPair<bool, qint32> size = named(name).frameSampleSize();
    return size.first ? std::optional<int>(size.second) : std::nullopt;
}

// Works on a copy, so the key passed in stays intact for other rows. The index counts from zero
// over the whole key and must lie inside it: index 7 is the version byte, and index 12 is the
// thirteenth byte.
Mxf::Key withByte(const Mxf::Key &key, int index, quint8 value)
{
    QByteArray bytes = key.bytes();
    bytes[index] = char(value);
    return Mxf::Key(bytes);
}

struct Case
{
    // The defaults describe a progressive 1920x1080 picture with no label, Avid id, depth or fixed
    // size. Arguments are positional, so a row that sets a late field must spell out those before
    // it. The constructor also has to work without arguments, since Qt's metatype system
    // default-constructs the type.
    Case(const Mxf::Key &label = Mxf::Key(), qint32 avidId = 0, qint64 width = 1920, qint64 height = 1080,
         std::optional<int> layout = 0, std::optional<int> depth = std::nullopt,
         std::optional<int> fixedSize = std::nullopt)
        : label(label), avidId(avidId), width(width), height(height), layout(layout), depth(depth),
          fixedSize(fixedSize)
    {
    }
    Mxf::Key label;
    qint32 avidId;
    qint64 width;
    qint64 height;
    // Rows use 0 where the stored height is that of the full frame and 1 where it is that of a
    // single field, such as 540 for a 1080 picture.
    std::optional<int> layout;
    std::optional<int> depth;
    std::optional<int> fixedSize;
};

} // namespace

// Needed before Case can be a test data column or be fetched with QFETCH. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TestMxfEncoding : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and pairs it with the slot of the same name plus
    // "_data", so the two must be renamed together.
    void matches_data();
    void matches();
    void everyRowNamesARegisteredEncoding();
    void matchedEncodingIsCompletedFromTheFile();
    void refusedLabelIsNamedInTheWarning_data();
    void refusedLabelIsNamedInTheWarning();
};

void TestMxfEncoding::matches_data()
{
    QTest::addColumn<Case>("picture");
    QTest::addColumn<Media::FrameRate>("rate");
    QTest::addColumn<QString>("expected");

    const Mxf::Key vc3_1253 = Mxf::pictureCodingLabel(C::Vc3_1080p1253);
    // The names give the whole rate whose table is used, not the exact value: r24 is 24000/1001,
    // about 23.976 frames per second.
    const Media::FrameRate r25(25, 1, false), r24(24000, 1001, false), r30(30000, 1001, false),
        r50(50, 1, false), r60(60000, 1001, false);

    QTest::newRow("specific VC-3 label at 25") << Case{vc3_1253} << r25 << "dnx 36mbit 1080p25";
    QTest::newRow("23.976 uses the table for 24") << Case{vc3_1253} << r24 << "dnx 36mbit 1080p23976";
    QTest::newRow("29.97 uses the table for 30") << Case{vc3_1253} << r30 << "dnx 45mbit 1080p30";
    QTest::newRow("59.94 uses the table for 60") << Case{vc3_1253} << r60 << "dnx 90mbit 1080p60";
    QTest::newRow("48 fps has no table") << Case{vc3_1253} << Media::FrameRate(48, 1, false) << "";
    QTest::newRow("stored height 1088 is 1080") << Case{vc3_1253, 0, 1920, 1088} << r25 << "dnx 36mbit 1080p25";
    // The version byte takes no part in the comparison, so this label still matches. The last row
    // changes byte 12 instead and finds nothing.
    QTest::newRow("other version byte") << Case{withByte(vc3_1253, 7, 0x0a)} << r25 << "dnx 36mbit 1080p25";
    QTest::newRow("no size: no match") << Case{vc3_1253, 0, 0, 1080} << r25 << "";

    // The generic labels fit only with depth, layout and fixed size agreeing.
    const Mxf::Key vc3 = Mxf::pictureCodingLabel(C::Vc3);
    // The size is read from the registry, so the row agrees with the registered encoding whatever
    // that number is.
    const std::optional<int> size36 = sampleSizeOf("dnx 36mbit 1080p25");
    QTest::newRow("generic VC-3 with all fields") << Case{vc3, 0, 1920, 1080, 0, 8, size36} << r25
                                                  << "dnx 36mbit 1080p25";
    // Otherwise the generic label is tried again as the 1235 label (byte 13
    // set to 1).
    const QString as1235 = "dnx 185Xmbit 1080p25";
    QTest::newRow("generic VC-3, variable size") << Case{vc3, 0, 1920, 1080, 0, 8, {}} << r25 << as1235;
    QTest::newRow("generic VC-3, other depth") << Case{vc3, 0, 1920, 1080, 0, 10, size36} << r25 << as1235;
    // One field of 540 lines makes an interlaced 1080 picture, while size36 belongs to a
    // progressive encoding. The fields disagree, so the 1235 fallback answers. The next row
    // changes only the size and finds the interlaced encoding.
    QTest::newRow("generic VC-3, interlaced") << Case{vc3, 0, 1920, 540, 1, 8, size36} << r25 << as1235;
    const std::optional<int> size185i = sampleSizeOf("dnx 185mbit 1080i50");
    QTest::newRow("separate fields: height doubled") << Case{vc3, 0, 1920, 540, 1, 8, size185i} << r25
                                                     << "dnx 185mbit 1080i50";
    // A label with this byte 12 matches nothing by itself, so the result has to come from the Avid
    // id together with depth, layout and size.
    QTest::newRow("Avid id 1259 beside another label")
        << Case{withByte(vc3_1253, 12, 0x55), 1259, 1920, 1080, 0, 8,
                sampleSizeOf("dnx 165mbit tr 1080p50")}
        << r50 << "dnx 165mbit tr 1080p50";

    const Mxf::Key hqx = Mxf::pictureCodingLabel(C::DnxhrHqx_v0D);
    // Both HQX rows carry the same label, and the component depth alone decides between 10 and 12
    // bits. For 444, a missing depth selects the 10-bit encoding.
    QTest::newRow("DNxHR HQX 10-bit") << Case{hqx, 0, 3840, 2160, 0, 10} << r25 << "dnxhr hqx 10bit";
    QTest::newRow("DNxHR HQX 12-bit") << Case{hqx, 0, 3840, 2160, 0, 12} << r25 << "dnxhr hqx 12bit";
    const Mxf::Key dnxhr444 = Mxf::pictureCodingLabel(C::Dnxhr444_v0D);
    QTest::newRow("DNxHR 444 10-bit") << Case{dnxhr444, 0, 3840, 2160, 0, 10} << r25 << "dnxhr 444 10bit";
    QTest::newRow("DNxHR 444 12-bit") << Case{dnxhr444, 0, 3840, 2160, 0, 12} << r25 << "dnxhr 444 12bit";
    QTest::newRow("DNxHR 444 without depth") << Case{dnxhr444, 0, 3840, 2160, 0, {}} << r25 << "dnxhr 444 10bit";

    // Files whose descriptor names no coding: Avid uncompressed by layout.
    QTest::newRow("no label, progressive 1080") << Case{Mxf::Key()} << r25 << "avid uncompressed 1080p";
    QTest::newRow("no label, interlaced 1080") << Case{Mxf::Key(), 0, 1920, 540, 1} << r25
                                               << "avid uncompressed 1080i";
    QTest::newRow("no label, 720p at 50") << Case{Mxf::Key(), 0, 1280, 720} << r50 << "avid uncompressed 720p";

    // Layout 1 stores one field, so 288 lines stand for 576 and, in the IMX row, 304 stand for
    // 608.
    QTest::newRow("DV25 PAL") << Case{Mxf::pictureCodingLabel(C::Dv25PalIec), 0, 720, 288, 1} << r25
                              << "dv25 pal pro";
    QTest::newRow("IMX50 PAL") << Case{Mxf::pictureCodingLabel(C::Imx50Pal), 0, 720, 304, 1} << r25
                               << "imx50 pal";
    QTest::newRow("unknown label") << Case{withByte(vc3_1253, 12, 0x55)} << r25 << "";
}

void TestMxfEncoding::matches()
{
    QFETCH(Case, picture);
    QFETCH(Media::FrameRate, rate);
    QFETCH(QString, expected);
    MxfEncoding::Picture descriptor;
    descriptor.label = picture.label;
    descriptor.avidResolutionId = picture.avidId;
    descriptor.storedWidth = picture.width;
    descriptor.storedHeight = picture.height;
    descriptor.frameLayout = picture.layout;
    descriptor.componentDepth = picture.depth;
    TestSupport::MessageLog log;
    const Media::Encoding found = MxfEncoding(descriptor, rate, picture.fixedSize).encoding();
    QCOMPARE(found.internalName(), expected);
    // A failed lookup must not be silent. Either text will do, because a picture without a size is
    // refused with a different warning from a label that fits no row.
    if (expected.isEmpty())
        QVERIFY(log.contains(QtWarningMsg, "MxfContainer: no encoding for")
                || log.contains(QtWarningMsg, "MxfEncoding::require a size in the mxf"));
}

void TestMxfEncoding::refusedLabelIsNamedInTheWarning_data()
{
    QTest::addColumn<Mxf::Key>("label");
    QTest::addColumn<QString>("name");
    // Only the version and profile bytes vary. The twelve bytes follow the four-byte SMPTE prefix,
    // so the version, fourth here, lands at index 7 of the full key.
    const auto avc = [](quint8 version, quint8 profile) {
        return Mxf::Key::smpte({0x04, 0x01, 0x01, version, 0x04, 0x01, 0x02, 0x02, 0x01, 0x31, profile, 0x01});
    };
    // What ffmpeg writes for libx264's profiles.
    QTest::newRow("constrained baseline") << avc(0x0A, 0x11) << "AVC Constrained Baseline";
    QTest::newRow("baseline") << avc(0x0A, 0x10) << "AVC Baseline";
    QTest::newRow("main") << avc(0x0A, 0x20) << "AVC Main";
    QTest::newRow("high 10") << avc(0x0A, 0x50) << "AVC High 10";
    // The same coding under another registry version.
    QTest::newRow("main, version 0D") << avc(0x0D, 0x20) << "AVC Main";
    QTest::newRow("constrained baseline, version 01") << avc(0x01, 0x11) << "AVC Constrained Baseline";
}

void TestMxfEncoding::refusedLabelIsNamedInTheWarning()
{
    QFETCH(Mxf::Key, label);
    QFETCH(QString, name);
    // Size and layout are filled in so that the label is the only reason left for the refusal.
    MxfEncoding::Picture picture;
    picture.label = label;
    picture.storedWidth = 256;
    picture.storedHeight = 144;
    picture.frameLayout = 0;
    TestSupport::MessageLog log;
    QVERIFY(MxfEncoding(picture, Media::FrameRate(25, 1, false), std::nullopt).encoding().isNull());
    QVERIFY2(log.contains(QtWarningMsg, QStringList{"MxfContainer: no encoding for", name}), qPrintable(log.warningText()));
    // Looks through all the warning text, so an unnamed label in a second message would fail the
    // test too.
    QVERIFY2(!log.warningText().contains("[unknown]"), qPrintable(log.warningText()));
}

void TestMxfEncoding::everyRowNamesARegisteredEncoding()
{
    // Maps each frame rate to the number of rows in its table. Adding or removing a row means
    // changing the count here.
    const QMap<int, int> sizes = {{24, 88}, {25, 121}, {30, 120}, {50, 62}, {60, 68}};
    for (int rate : sizes.keys()) {
        const QList<MxfEncoding::Entry> &rows = MxfEncoding::table(rate);
        QCOMPARE(rows.size(), sizes.value(rate));
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(!rows.at(i).encoding.isNull(), qPrintable(QString("rate %1 row %2").arg(rate).arg(i + 1)));
            // A row may leave its label empty, but a label that is present must be well formed.
            QVERIFY(rows.at(i).label.isEmpty() || rows.at(i).label.isValid());
            // Two encodings share the name "mpeg4", so the name cannot tell them apart. The id
            // shows that the 25 fps table holds one and the other tables hold the second.
            if (rows.at(i).encoding.internalName() == "mpeg4")
                QCOMPARE(rows.at(i).encoding.id(), rate == 25 ? 2750 : 2751);
        }
    }
    QVERIFY(MxfEncoding::table(48).isEmpty());
}

void TestMxfEncoding::matchedEncodingIsCompletedFromTheFile()
{
    MxfEncoding::Picture h264;
    h264.label = Mxf::pictureCodingLabel(C::AvidH264Proxy);
    h264.storedWidth = 960;
    h264.storedHeight = 540;
    h264.frameLayout = 0;
    // Layout 0 leaves the stored height as it is, so 960x540 is already the frame size.
    const Media::Encoding proxy = MxfEncoding(h264, Media::FrameRate(25, 1, false), std::nullopt).encoding();
    QCOMPARE(proxy.internalName(), QString("h264"));
    QCOMPARE(proxy.frameSize(), Media::FrameSize(960, 540));

    MxfEncoding::Picture dnxhr;
    dnxhr.label = Mxf::pictureCodingLabel(C::DnxhrSq_v0D);
    dnxhr.storedWidth = 1920;
    dnxhr.storedHeight = 540;
    dnxhr.frameLayout = 1;
    dnxhr.componentDepth = 8;
    const Media::Encoding fields = MxfEncoding(dnxhr, Media::FrameRate(25, 1, false), std::nullopt).encoding();
    QCOMPARE(fields.internalName(), QString("dnxhr sq"));
    // With layout 1 the stored 540 lines are doubled to 1080.
    QCOMPARE(fields.frameSize(), Media::FrameSize(1920, 1080));
    // The table's row keeps its own form.
    QVERIFY(named("dnxhr sq").frameSize().isNull());

    // Without a layout the stored height counts as the full frame, so it is set to 1080 here; the
    // lookup still succeeds but warns.
    MxfEncoding::Picture noLayout = dnxhr;
    noLayout.frameLayout.reset();
    noLayout.storedHeight = 1080;
    TestSupport::MessageLog log;
    const Media::Encoding full = MxfEncoding(noLayout, Media::FrameRate(25, 1, false), std::nullopt).encoding();
    QVERIFY(log.contains(QtWarningMsg, "don't have a frame layout"));
    QCOMPARE(full.frameSize(), Media::FrameSize(1920, 1080));

    // Long-GOP MPEG-2 of another raster than the generic row's: the stream
    // decodes at the descriptor's size and scan, not at the row's PAL.
    const auto encodingOf = [](C coding, qint64 width, qint64 height, int layout) {
        MxfEncoding::Picture picture;
        picture.label = Mxf::pictureCodingLabel(coding);
        picture.storedWidth = width;
        picture.storedHeight = height;
        picture.frameLayout = layout;
        return MxfEncoding(picture, Media::FrameRate(25, 1, false), std::nullopt).encoding();
    };
    const Media::Encoding small = encodingOf(C::Mpeg2Generic422LongGop, 64, 48, 0);
    QCOMPARE(small.internalName(), QString("mpeg2 generic 422 long-gop pal sd"));
    QCOMPARE(small.frameSize(), Media::FrameSize(64, 48));
    // The second dominance value follows the descriptor's layout: 1 for the full-frame picture
    // here, 3 for the separate fields below.
    QCOMPARE(small.dominance().second, 1);
    // The registered row must still be PAL after a lookup that returned 64x48, which shows that
    // only the returned encoding was changed.
    QCOMPARE(named("mpeg2 generic 422 long-gop pal sd").frameSize(), Media::FrameSize(720, 576));
    const Media::Encoding pal = encodingOf(C::Mpeg2Generic422LongGop, 720, 288, 1);
    QCOMPARE(pal.frameSize(), Media::FrameSize(720, 576));
    QCOMPARE(pal.dominance().second, 3);
    // D-10 keeps its raster, the VBI lines above the picture with it.
    const Media::Encoding imx = encodingOf(C::Imx50Pal, 720, 608, 0);
    QCOMPARE(imx.internalName(), QString("imx50 pal"));
    // Compares the whole geometry with the registered encoding, so replacing it with a plain
    // 720x608 frame would be noticed.
    QCOMPARE(imx.geometry(), named("imx50 pal").geometry());
}

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMxfEncoding)
#include "tst_mxfencoding.moc"
