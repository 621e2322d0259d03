/*
 * Checks Encoding, the record that describes a video format, and the catalogue of ready-made ones
 * in Encodings. Small hand-made records show what counts as null or complete, when a setter
 * refuses, and how equality, aspect ratio and FourCC lookups behave. Then single catalogue values
 * are pinned as literals. The last case walks through the catalogue, builds records again with the
 * make_ functions and compares them field by field, so a listed value and its builder that drift
 * apart show up by name.
 */
#include "media/encodings.h"
#include "support/messagelog.h"

#include <QTest>

using namespace Media;
using TestSupport::MessageLog;

namespace {

//! The first field in which two records differ, or an empty text.
QString difference(const Encoding &a, const Encoding &b)
{
    // The class's own checks do not fit here: == accepts two records with different geometry, and
    // exactlyEquals refuses incomplete ones, which the catalogue also has. The fields are compared
    // up front and the first unequal one is reported.
    struct Field { const char *name; bool same; };
    const Field fields[] = {
        {"id", a.id() == b.id()},
        {"family", a.family() == b.family()},
        {"internal name", a.internalName() == b.internalName()},
        {"display name", a.displayName() == b.displayName()},
        {"geometry", a.geometry() == b.geometry()},
        {"packing", a.pixelPacking() == b.pixelPacking()},
        {"dominance", a.dominance() == b.dominance()},
        {"physical dominance", a.physicalDominance() == b.physicalDominance()},
        {"fourcc 1", a.fourcc1() == b.fourcc1()},
        {"fourcc 2", a.fourcc2() == b.fourcc2()},
        {"fourcc 3", a.fourcc3() == b.fourcc3()},
        {"bitrate", a.bitrate().first == b.bitrate().first && a.bitrate().second == b.bitrate().second},
        {"frame sample size", a.frameSampleSize() == b.frameSampleSize()},
        {"aspect", a.explicitAspectRatio().first == b.explicitAspectRatio().first
                       && a.explicitAspectRatio().second == b.explicitAspectRatio().second},
        {"orientation", a.orientation() == b.orientation()},
        {"colour range", a.colorRange() == b.colorRange()},
    };
    for (const Field &field : fields) {
        if (!field.same)
            return QStringLiteral("%1: %2").arg(a.internalName(), field.name);
    }
    return QString();
}

Encoding record(qint32 family, const FrameGeometry &geometry = FrameGeometry(),
                PixelPacking packing = PackingInvalid)
{
    // The id is 700 whatever the family, which lets a test tell their effects apart. Dominance,
    // FourCC and bitrate stay unset.
    return Encoding(700, family, "record", "Record", geometry, packing, std::nullopt, FourCC(), std::nullopt);
}

} // namespace

class TestEncoding : public QObject
{
    Q_OBJECT

private slots:
    void nullRecord();
    void constructors();
    void guardedSetters();
    void bitDepth_data();
    void bitDepth();
    void fourccByRate_data();
    void fourccByRate();
    void displayAspectRatio();
    void exactlyEquals();
    void debugForm();
    void catalogueValues();
    void buildersAgreeWithTheCatalogue();
};

void TestEncoding::nullRecord()
{
    const Encoding null;
    QVERIFY(null.isNull());
    QVERIFY(!null.isComplete());
    QCOMPARE(null.id(), 0);
    QVERIFY(null.fourcc1().isNull() && null.fourcc2().isNull() && null.fourcc3().isNull());
    QCOMPARE(null.colorRange(), 0);
    QVERIFY(null.geometry().isNull());
    // In these pairs first tells whether a value is present, so second is to be read only when it
    // is true.
    QVERIFY(!null.dominance().first && !null.bitrate().first && !null.frameSampleSize().first);
    // The family decides: family 0 makes a record null even with id 700.
    QVERIFY(record(0).isNull());
    QCOMPARE(record(0).id(), 700);
}

void TestEncoding::constructors()
{
    // This form takes two dominances, the plain one before the physical one; 3 and 4 differ so
    // that a swap would show.
    const Encoding full(5, 19, "a", "A", FrameGeometry::fromSize(8, 8), PackingYuv420p, 3, 4, FourCCs::avc1(),
                        Bitrate(12.5));
    QCOMPARE(full.physicalDominance(), qMakePair(true, 4));
    QCOMPARE(full.dominance(), qMakePair(true, 3));
    // One FourCC is given; it is read here from the third slot and further down from the second,
    // so a single code serves more than one slot.
    QCOMPARE(full.fourcc3(), FourCCs::avc1());
    QCOMPARE(full.bitrate().second.megabitsPerSecond(), 12.5);
    QVERIFY(!full.explicitAspectRatio().first);
    QVERIFY(full.isComplete());

    // The other form takes one optional dominance and leaves the physical one unset.
    const Encoding withAspect(6, 19, "b", "B", FrameGeometry(), PackingYuv420p, std::nullopt, FourCC("xyz1"),
                              std::nullopt, AspectRatio(3));
    QVERIFY(!withAspect.physicalDominance().first);
    QCOMPARE(withAspect.explicitAspectRatio(), qMakePair(true, AspectRatio(3)));
    QVERIFY(!withAspect.isComplete());
    QCOMPARE(withAspect.fourcc2(), FourCC("xyz1"));
}

void TestEncoding::guardedSetters()
{
    MessageLog log;
    Encoding null;
    // The second argument allows overwriting, but it does not get past the null check: a null
    // record refuses even when it is true.
    null.setGeometry(FrameGeometry::fromSize(4, 4), true);
    null.setPixelPacking(PackingRgb, true);
    null.setDominance(1, true);
    null.setPhysicalDominance(1, true);
    QVERIFY(null.geometry().isNull());
    QCOMPARE(null.pixelPacking(), PackingInvalid);
    // The last two texts are the same because both dominance setters use one wording for a null
    // record.
    QCOMPARE(log.warnings(), QStringList({"Media::Encoding: will not set geometry on null",
                                          "Media::Encoding: will not set pixel packing on null",
                                          "Media::Encoding: will not set dominance on null",
                                          "Media::Encoding: will not set dominance on null"}));
    log.clear();

    Encoding e = record(19);
    const FrameGeometry hd = FrameGeometry::fromSize(1920, 1080);
    // The fields are still empty, so nothing has to be overwritten and no warning comes.
    e.setGeometry(hd, false);
    e.setPixelPacking(PackingYuv420p, false);
    e.setDominance(3, false);
    e.setPhysicalDominance(4, false);
    QVERIFY(log.warnings().isEmpty());
    QVERIFY(e.isComplete());

    // The geometry and packing refuse any present value, equal or not;
    // the dominances only a different one.
    e.setGeometry(hd, false);
    e.setPixelPacking(PackingYuv420p, false);
    e.setDominance(3, false);
    e.setPhysicalDominance(4, false);
    // Four repeated calls give two warnings; the dominance calls repeat 3 and 4 and pass in
    // silence.
    QCOMPARE(log.warnings(), QStringList({"Media::Encoding: will not overwrite geometry for \"record\"",
                                          "Media::Encoding: will not overwrite pixel packing for \"record\""}));
    log.clear();
    e.setDominance(1, false);
    e.setPhysicalDominance(1, false);
    QCOMPARE(log.warnings(), QStringList({"Media::Encoding: will not overwrite dominance for \"record\"",
                                          "Media::Encoding: will not overwrite physical dominance for \"record\""}));
    QCOMPARE(e.dominance().second, 3);
    log.clear();
    // With true, a present value is replaced and nothing is logged.
    e.setGeometry(FrameGeometry::fromSize(1280, 720), true);
    e.setPixelPacking(PackingYuv422p, true);
    e.setDominance(1, true);
    e.setPhysicalDominance(1, true);
    QVERIFY(log.warnings().isEmpty());
    QCOMPARE(e.geometry(), FrameGeometry::fromSize(1280, 720));
    QCOMPARE(e.pixelPacking(), PackingYuv422p);
    QCOMPARE(e.dominance().second, 1);
    QCOMPARE(e.physicalDominance().second, 1);

    e.setAspectRatio(AspectRatio(2));
    e.setOrientation(3);
    e.setColorRange(1);
    e.setDisplayName("Renamed");
    QCOMPARE(e.explicitAspectRatio(), qMakePair(true, AspectRatio(2)));
    QCOMPARE(e.orientation(), qMakePair(true, 3));
    QCOMPARE(e.colorRange(), 1);
    QCOMPARE(e.displayName(), QString("Renamed"));
}

void TestEncoding::bitDepth_data()
{
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("changed");
    QTest::newRow("prores 10") << Encodings::prores_hq() << 10 << true;
    // A depth of 12 or 8 is refused by an encoding that accepts 10, so setBitDepth is not a
    // general depth setter.
    QTest::newRow("prores 12") << Encodings::prores_hq() << 12 << false;
    QTest::newRow("prores 8") << Encodings::prores_hq() << 8 << false;
    QTest::newRow("h264 10") << Encodings::h264() << 10 << true;
    QTest::newRow("hevc 10") << Encodings::hevc() << 10 << true;
    QTest::newRow("avc high 10") << Encodings::avc_high() << 10 << true;
    QTest::newRow("avc high 444 10") << Encodings::avc_high_444() << 10 << false;
    QTest::newRow("dnxhd 10") << Encodings::dnx_120mbit_1080i50() << 10 << false;
}

void TestEncoding::bitDepth()
{
    QFETCH(Encoding, encoding);
    QFETCH(int, bits);
    QFETCH(bool, changed);
    // Copied before the call, since a refusal must leave the packing as it was. Where the call
    // succeeds, the result is PackingYuv422p10.
    const PixelPacking before = encoding.pixelPacking();
    QCOMPARE(encoding.setBitDepth(bits), changed);
    QCOMPARE(encoding.pixelPacking(), changed ? PackingYuv422p10 : before);
    // A second call returns true as well though nothing is left to change, so the result means
    // that the depth is in force, not that it changed.
    if (changed)
        QVERIFY(encoding.setBitDepth(bits));
}

void TestEncoding::fourccByRate_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<QString>("fourcc");
    QTest::newRow("25") << FrameRate(25, 1, false) << "xdvc";
    // The drop flag spoils the match at 25, although the numbers are the same; at 30000/1001 both
    // flag values match.
    QTest::newRow("25 with drop flag") << FrameRate(25, 1, true) << "";
    QTest::newRow("29.97 drop") << FrameRate(30000, 1001, true) << "xdvb";
    QTest::newRow("29.97") << FrameRate(30000, 1001, false) << "xdvb";
    QTest::newRow("50") << FrameRate(50, 1, false) << "";
    QTest::newRow("invalid") << FrameRate() << "";
}

void TestEncoding::fourccByRate()
{
    QFETCH(FrameRate, rate);
    QFETCH(QString, fourcc);
    QCOMPARE(Encodings::xdcam_ex_hq_420_vbr_1080i().fourcc(rate).toString(), fourcc);
    // An encoding with one code for all rates: it answers AVdn in every row, even for the invalid
    // rate.
    QCOMPARE(Encodings::dnx_36mbit_1080p25().fourcc(rate), FourCCs::AVdn());
}

void TestEncoding::displayAspectRatio()
{
    QVERIFY(!record(19).displayAspectRatio().first);
    // Without an explicit ratio the raster decides: 1998 / 54 = 37 and 1080 / 54 = 20.
    QCOMPARE(record(19, FrameGeometry::fromSize(1998, 1080), PackingRgb).displayAspectRatio(),
             qMakePair(true, AspectRatio(37, 20, AspectRatio::DisplayAspectRatio)));
    // The explicit ratio wins over the raster; an invalid one does not.
    Encoding e = record(19, FrameGeometry::fromSize(720, 576));
    e.setAspectRatio(AspectRatio(2));
    QCOMPARE(e.displayAspectRatio().second, AspectRatio(2));
    // A numerator of 0 makes the ratio invalid, so the 720 x 576 raster decides again and gives
    // AspectRatio(3).
    e.setAspectRatio(AspectRatio(0, 1, AspectRatio::DisplayAspectRatio));
    QCOMPARE(e.displayAspectRatio().second, AspectRatio(3));
    Encoding none = record(19);
    none.setAspectRatio(AspectRatio());
    // With an invalid explicit ratio and no raster to fall back on, the pair says true but holds
    // an invalid ratio, so first alone does not promise a usable value.
    QCOMPARE(none.displayAspectRatio(), qMakePair(true, AspectRatio()));
    QCOMPARE(Encodings::misc_dv_100().displayAspectRatio(), qMakePair(true, AspectRatio(2)));
    QVERIFY(!Encodings::misc_dv().displayAspectRatio().first);
}

void TestEncoding::exactlyEquals()
{
    MessageLog log;
    const Encoding dnx = Encodings::dnx_120mbit_1080i50();
    QVERIFY(dnx.exactlyEquals(dnx));
    Encoding moved = dnx;
    // The geometry changes and the id stays, so == still holds while exactlyEquals does not.
    moved.setGeometry(FrameGeometry::withTopLines(FrameSize(1920, 1080), 8), true);
    QVERIFY(!dnx.exactlyEquals(moved));
    QVERIFY(dnx == moved);
    QVERIFY(!dnx.exactlyEquals(Encodings::dnx_185mbit_1080i50()));
    QVERIFY(log.warnings().isEmpty());
    const Encoding h264 = Encodings::h264();
    // An incomplete record is not exactly equal even to itself; the call warns and returns false.
    QVERIFY(!h264.exactlyEquals(h264));
    QCOMPARE(log.warnings(), QStringList{"Encoding::exactlyEquals on incomplete encodings"});
}

void TestEncoding::debugForm()
{
    MessageLog log;
    qDebug() << Encodings::avid_uncompressed_ntsc_sd_interlaced();
    QCOMPARE(log.texts(QtDebugMsg),
             QStringList{"\"avid uncompressed ntsc sd interlaced\" 720x496 [0-720 x 16-496] uyvy422"});
}

void TestEncoding::catalogueValues()
{
    const Encoding ntsc = Encodings::avid_uncompressed_ntsc_sd_interlaced();
    QCOMPARE(ntsc.frameSize(), FrameSize(720, 496));
    QCOMPARE(ntsc.activeSize(), FrameSize(720, 480));
    QCOMPARE(ntsc.displayAspectRatio().second, AspectRatio(3));
    QCOMPARE(ntsc.dominance(), qMakePair(true, 4));
    QCOMPARE(ntsc.bitrate().second.megabitsPerSecond(), 170.0);
    QCOMPARE(Encodings::avid_uncompressed_10_bit_ntsc_interlaced().dominance().second, 3);
    QVERIFY(!Encodings::avid_uncompressed_10_bit_ntsc_interlaced().bitrate().first);

    const Encoding jfif = Encodings::ratio_15_to_1_ntsc();
    QCOMPARE(jfif.geometry(), FrameGeometry(FrameSize(352, 248), 0, 352, 8, 248));
    // This is 34 / 3. QCOMPARE allows doubles a small relative error, so the last digits need not
    // agree.
    QCOMPARE(jfif.bitrate().second.megabitsPerSecond(), 11.333333333333334);
    QCOMPARE(Encodings::ratio_2_to_1_ntsc_interlaced().displayName(),
             Encodings::ratio_2_to_1_pal_interlaced().displayName());
    QVERIFY(!Encodings::uncompressed_16_bit().isComplete());

    const Encoding dnx = Encodings::dnx_120mbit_1080i50();
    QCOMPARE(dnx.id(), 902);
    QCOMPARE(dnx.frameSampleSize(), qMakePair(true, 606208));
    QCOMPARE(Encodings::dnx_100mbit_1080i60().frameSize(), FrameSize(1440, 1080));
    // Here a size of zero is stated; on the next line no size is stated and the 0 is filler.
    QCOMPARE(Encodings::dnxhr_hq().frameSampleSize(), qMakePair(true, 0));
    QCOMPARE(Encodings::dnxhr_444_10bit().frameSampleSize(), qMakePair(false, 0));

    const Encoding imx = Encodings::imx50_ntsc();
    QCOMPARE(imx.geometry(), FrameGeometry(FrameSize(720, 512), 0, 720, 32, 512));
    QCOMPARE(imx.dominance().second, 3);
    const Encoding xdcam = Encodings::xdcam_hd_422_cbr_720p();
    QVERIFY(xdcam.fourcc1().isNull() && xdcam.fourcc2().isNull() && xdcam.fourcc3().isNull());
    // Internal names are not unique: these two share one and are still unequal, so a name alone
    // cannot tell them apart.
    QVERIFY(Encodings::mpeg4_proxy_pal() != Encodings::mpeg4());
    QCOMPARE(Encodings::mpeg4_proxy_pal().internalName(), Encodings::mpeg4().internalName());

    // A FourCC has four characters, so the trailing space is part of the code.
    QCOMPARE(Encodings::quicktime_uncompressed_24().fourcc1(), FourCC("raw "));
    QCOMPARE(Encodings::prores_hq().colorRange(), 2);
    QCOMPARE(Encodings::prores_4444().colorRange(), 0);
    QCOMPARE(Encodings::cineform().displayName(), QString("GoPro CineForm Codec"));
    QVERIFY(!Encodings::cineform().dominance().first);
    QCOMPARE(Encodings::misc_avcodec().displayName(), QString("Unknown"));
    QCOMPARE(Encodings::dpx_rgb_10().family(), 32);
    QVERIFY(!Encodings::dpx_rgb_10().isComplete());
    QCOMPARE(Encodings::jpeg2000().id(), 2425);
}

void TestEncoding::buildersAgreeWithTheCatalogue()
{
    using namespace Encodings;
    // Differences are gathered instead of failing at the first, so one run names all records that
    // disagree, each with its first unequal field.
    QStringList differences;
    auto check = [&differences](const Encoding &built, const Encoding &listed) {
        const QString d = difference(built, listed);
        if (!d.isEmpty())
            differences << d;
    };
    // Counts the records whose family has a case below, including those that the case then passes
    // over.
    int checked = 0;
    for (const Encoding &e : Encoding::all()) {
        const QString name = e.internalName();
        const QString display = e.displayName();
        const FrameGeometry g = e.geometry();
        // Values are read from the listed record and handed back to the builder, so the comparison
        // tests where the builder puts them and what it adds itself.
        const qint32 dominance = e.dominance().second;
        const double megabits = e.bitrate().second.megabitsPerSecond();
        switch (e.family()) {
        case 2:
            if (!e.bitrate().first && !g.isNull())
                check(make_avid_uncompressed(e.id(), name, display, g, dominance, AspectRatio(e.explicitAspectRatio().second)), e);
            break;
        case 3:
            check(make_avid_packed(e.id(), name, display, g, dominance, e.explicitAspectRatio().second), e);
            break;
        case 9:
            if (e.id() == 1910)
                break;
            // Rasters 352 wide are taken first, since a height such as 248 would otherwise send
            // them to the PAL branch. For the rest, 496 lines mean NTSC and dominance 1 means
            // progressive.
            if (g.size().width() == 352)
                check(make_jfif(e.id(), name, display, g, dominance, megabits, AspectRatio(3)), e);
            else if (g.size().height() == 496)
                check(dominance == 1 ? make_jfif_ntsc_progressive(e.id(), name, display, megabits)
                                     : make_jfif_ntsc_interlaced(e.id(), name, display, megabits),
                      e);
            else
                check(dominance == 1 ? make_jfif_pal_progressive(e.id(), name, display, megabits)
                                     : make_jfif_pal_interlaced(e.id(), name, display, megabits),
                      e);
            break;
        case 12:
        case 45: {
            // break leaves the switch and not the loop, so this record is not built but still
            // counted.
            if (e.id() == 900)
                break;
            // The flag stands in for the raster, which the builder works out itself;
            // dnx_100mbit_1080i60, for one, is 1440 wide.
            const bool thin = g.size().width() == 1440 || g.size().width() == 960;
            // The format is read from the internal name, and a name with neither 1080i nor 1080p
            // is taken for 720p. The three builders need the same signature for this choice to
            // have one type.
            const auto make = name.contains("1080i") ? make_dnxhd_1080i
                : name.contains("1080p")              ? make_dnxhd_1080p
                                                      : make_dnxhd_720p;
            check(make(e.id(), name, display, e.fourcc1(), megabits, e.frameSampleSize().second, thin,
                       e.pixelPacking(), e.family()),
                  e);
            break;
        }
        case 30:
            // Records without a frame sample size are passed over. The others are built with an
            // empty geometry, so a listed raster would show as a difference.
            if (e.frameSampleSize().first)
                check(make_dnxhr(e.id(), name, display, FrameGeometry(), e.pixelPacking(), 1, 0), e);
            break;
        case 10:
            if (e.id() <= 110)
                check(make_dv(e.id(), name, display, g.size().width(), g.size().height(), e.pixelPacking(), dominance,
                              e.fourcc1(), megabits, e.explicitAspectRatio().second),
                      e);
            break;
        case 11:
            // 512 lines mark NTSC, as in imx50_ntsc. Neither builder is given the raster, so its
            // own is what gets compared.
            check(g.size().height() == 512 ? make_imx_ntsc(e.id(), name, display, e.fourcc1(), megabits)
                                           : make_imx_pal(e.id(), name, display, e.fourcc1(), megabits),
                  e);
            break;
        case 14:
            if (e.id() != 504) {
                // The pairs become optionals so that an absent value stays absent; passing second
                // directly would make it present, and the comparison looks at the flag too.
                const auto bitrate = e.bitrate();
                const auto aspect = e.explicitAspectRatio();
                check(make_xdcam(e.id(), name, display, g.size().width(), g.size().height(), e.pixelPacking(),
                                 dominance, e.fourcc2(), e.fourcc3(),
                                 bitrate.first ? std::optional<Bitrate>(bitrate.second) : std::nullopt,
                                 aspect.first ? std::optional<AspectRatio>(aspect.second) : std::nullopt),
                      e);
            }
            break;
        case 17:
            if (e.id() <= 1203)
                check(make_prores(e.id(), name, display, e.fourcc1(), e.pixelPacking()), e);
            break;
        case 27:
            // No display name is passed, so the one the builder makes is compared with the listed
            // one.
            check(make_cineform(e.id(), name, e.pixelPacking()), e);
            break;
        case 28:
            check(make_r3d(e.id(), name, display), e);
            break;
        case 29:
            check(make_avid_proxy(e.id(), name, display, megabits, g), e);
            break;
        // Family 39 is not in this list; its record is checked once after the loop.
        case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 40:
            check(make_image_format(e.family(), e.id(), name, display), e);
            break;
        default:
            // continue moves on to the next record and so skips the count, which a break would
            // reach.
            continue;
        }
        ++checked;
    }
    check(make_image_format(39, 2425, "jpeg2000", "JPEG 2000"), jpeg2000());
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join('\n')));
    // Keeps the case from passing on an empty or much shortened catalogue, which would yield no
    // differences either.
    QVERIFY(checked > 200);
}

QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
