/*
 * Checks picture conversion by filling small synthetic pictures, running one of three entry points
 * (Picture::convertTo and convertActiveTo, scaleAndConvert, toQImage) and comparing the resulting
 * bytes. Expected values come from hand-worked numbers, from the kernels called directly, or from
 * libswscale driven separately through MediaOracle. Cases that must be refused register the
 * expected warning first, then look at the return value, at the destination bytes, or at both. The
 * helpers at the top build test patterns, views with another geometry, and destinations with guard
 * bytes behind each plane. Comparing whole buffers relies on planes lying tightly one after the
 * other.
 */
#include "media/ownedpicture.h"
#include "media/packing.h"
#include "media/pictureconversion.h"
#include "media/colormatrix.h"
#include "media/picturescaling.h"
#include "media/pixeltransfer.h"
#include "media_picturefixtures.h"
#include "media_swsoracle.h"

#include <QtTest>

using namespace Media;
using namespace PictureFixtures;

namespace {

// Fills a repeatable pattern that differs by column, line and plane, so swapped planes or shifted
// lines change the result. Plane 0 runs from 16 to 215, plane 1 from 64 to 191, plane 2 from 65 to
// 192. With any plane count other than three only plane 0 is filled, and x then counts bytes, not
// pixels.
void fillNatural(const Picture &p)
{
    fill(p.plane(0), [](int l, int x) { return uint8_t(16 + (x * 7 + l * 3) % 200); });
    if (p.planeCount() == 3) {
        fill(p.plane(1), [](int l, int x) { return uint8_t(64 + (x + l) % 128); });
        fill(p.plane(2), [](int l, int x) { return uint8_t(192 - (x * 3 + l) % 128); });
    }
}

//! A tight oracle image holding a tight picture's planes.
MediaOracle::Image imageOf(const Picture &p, AVPixelFormat format)
{
    // The image is sized from the format, and the planes are appended without line padding. The
    // picture's strides must therefore equal the tight line lengths of that format, and the format
    // must match the packing, or the copy would misplace lines or run past the buffer.
    MediaOracle::Image image(format, p.frameSize().width(), p.frameSize().height());
    int offset = 0;
    for (int k = 0; k < p.planeCount(); ++k) {
        const QByteArray bytes = p.plane(k).data().toByteArray();
        memcpy(image.bytes.data() + offset, bytes.constData(), size_t(bytes.size()));
        offset += bytes.size();
    }
    return image;
}

//! Planes in memory the caller owns, each followed by 64 bytes of 0x5a that
//! no conversion may touch.
struct CallerPlanes
{
    // Lays the planes out in one byte array: each plane starts on a 64-byte boundary and is
    // followed directly by its guard. The picture gets sections of exactly the plane sizes, so the
    // guards lie outside everything it was told about.
    CallerPlanes(PixelPacking packing, int width, int height)
    {
        const Packing layout = PackingImpl::forPacking(packing);
        const FrameSize size(width, height);
        const int planes = layout.planeCount();
        quint32 offsets[3] = {}, sizes[3] = {};
        quint32 total = 0;
        for (int k = 0; k < planes; ++k) {
            sizes[k] = planes == 1 ? layout.fullBytesForPlane(size, 0) : layout.bytesForPlane(size, k);
            // Two guards' worth per plane covers one guard plus the bytes lost to alignment.
            // Rounding up costs at most 63 bytes and the guard 64, so 127 of the 128 spare bytes
            // is the worst case.
            total += sizes[k] + 2 * Guard;
        }
        // The guard value is written everywhere before any offset is known, so the guards need no
        // separate fill later.
        memory = QByteArray(int(total), char(GuardByte));
        char *raw = memory.data();
        // Planes start on 64-byte boundaries, as decoders' planes do.
        const quintptr base = reinterpret_cast<quintptr>(raw);
        quint32 at = 0;
        for (int k = 0; k < planes; ++k) {
            // Rounds the address, not the offset, because the array itself may start anywhere.
            // With a base of 16 and at = 0, (16 + 63) / 64 * 64 is 64, less the base gives offset
            // 48, and address 64 is aligned.
            offsets[k] = quint32((base + at + Guard - 1) / Guard * Guard - base);
            // Skips the plane and its whole guard, so the next plane can never begin inside the
            // guard of the one before.
            at = offsets[k] + sizes[k] + Guard;
        }
        block = Mem::Section::wrap(raw, total);
        const Mem::Section m = Mem::Section::whole(block);
        auto stride = [&](int k) { return int(layout.bytesPerLine(width, k)); };
        const FrameGeometry g = FrameGeometry::fromSize(width, height);
        picture = planes == 1 ? Picture(packing, 1, 0, g, m.mid(offsets[0], sizes[0]), stride(0), ColorTable())
                              : Picture(packing, 1, 0, g, m.mid(offsets[0], sizes[0]), stride(0),
                                        m.mid(offsets[1], sizes[1]), stride(1), m.mid(offsets[2], sizes[2]), stride(2));
        for (int k = 0; k < planes; ++k)
            guards.append(qMakePair(int(offsets[k] + sizes[k]), Guard));
    }
    // Compares each guard with a run of the fill byte. It notices changes within 64 bytes after a
    // plane only, and a stray write that happens to store 0x5a goes unseen. It reads memory
    // through a const method, so the array does not detach from the buffer the picture writes to.
    bool guardsIntact() const
    {
        for (const auto &g : guards)
            if (memory.mid(g.first, g.second) != QByteArray(g.second, char(GuardByte)))
                return false;
        return true;
    }
    // Serves both as guard length and as plane alignment, so changing it changes the two together.
    // The space reserved per plane follows from it as well.
    static constexpr int Guard = 64;
    static constexpr uint8_t GuardByte = 0x5a;
    // Declared before block and picture, and so destroyed after them: the bytes outlive the
    // objects that point into them. It must not be resized or reassigned once the constructor has
    // run.
    QByteArray memory;
    Mem::BlockPtr block;
    Picture picture;
    QVector<QPair<int, int>> guards;
};

// Builds a second picture over the sections and strides of p with another geometry, dominance and
// physical order. No pixels are copied here, which lets a test write through the view and give a
// full-size buffer an active area.
Picture viewWithGeometry(const Picture &p, const FrameGeometry &g, int dominance, int physical)
{
    // The one-plane constructor takes a colour table, so it is handed on there. The three-plane
    // constructor has no such argument.
    if (p.planeCount() == 1)
        return Picture(p.packing(), dominance, physical, g, p.plane(0).data(), p.plane(0).stride(), p.colorTable());
    return Picture(p.packing(), dominance, physical, g, p.plane(0).data(), p.plane(0).stride(), p.plane(1).data(),
                   p.plane(1).stride(), p.plane(2).data(), p.plane(2).stride());
}

} // namespace

// QTest runs the private slots as test functions. A slot whose name ends in _data runs first and
// fills the table for the slot with the same name, which then runs once per row, so the two names
// must be changed together.
class TestPictureConversion : public QObject
{
    Q_OBJECT

private slots:
    void equalPackingsCopy();
    void wholeFrameOrActiveArea();
    void swapLines();
    void plannedRoutesToUyvy422_data();
    void plannedRoutesToUyvy422();
    void sameSizeSubsamplingUsesTheConverter();
    void marginsAreBlack_data();
    void marginsAreBlack();
    void yuv444p12Sources();
    void interlacedPlacement();
    void marginRules_data();
    void marginRules();
    void otherSourcesStillConvert();
    void undersizedDestinationsAreNotWritten();
    void matroxFieldsToUyvy10();
    void toQImage();
    void matroxAreaTallerThanItsFrameReadsNothing();
    void conversionsWithoutARouteFail_data();
    void conversionsWithoutARouteFail();
    void converterFailureReachesTheCaller();
    void converterStaysInsideTheCallersPlanes_data();
    void converterStaysInsideTheCallersPlanes();
    void hdMaterialUsesBt709_data();
    void hdMaterialUsesBt709();
    void hdPaletteUsesBt709();
    void singlePassRoutesEqualTheRouteThrough444_data();
    void singlePassRoutesEqualTheRouteThrough444();
};

void TestPictureConversion::equalPackingsCopy()
{
    // Equal size and equal packing give both pictures the same layout, which is why the whole
    // buffers can be compared rather than line by line.
    OwnedPicture a = make(PackingYuv444p, 32, 8), b = make(PackingYuv444p, 32, 8);
    fillNatural(a.picture());
    Picture::convertTo(b.picture(), a.picture());
    QCOMPARE(b.wholeBuffer().toByteArray(), a.wholeBuffer().toByteArray());
}

void TestPictureConversion::wholeFrameOrActiveArea()
{
    // An rgba source 16 x 8 whose active area is lines 2 to 5: convertTo takes
    // the whole frame, convertActiveTo the 4 active lines from line 2.
    OwnedPicture rgba = make(PackingRgba, 16, 8);
    // Each line is one grey, 30 times its number, with opaque alpha in every fourth byte. A single
    // luma sample then tells which source line it came from.
    fill(rgba.picture().plane(0), [](int l, int x) { return x % 4 == 3 ? 255 : uint8_t(l * 30); });
    const Picture src = viewWithGeometry(rgba.picture(), FrameGeometry(FrameSize(16, 8), 0, 16, 2, 6), 1, 0);
    OwnedPicture whole = make(PackingYuv444p, 16, 8), active = make(PackingYuv444p, 16, 4);
    Picture::convertTo(whole.picture(), src);
    Picture::convertActiveTo(active.picture(), src);
    const uint8_t line2 = ColorMatrix::rgbToY(60, 60, 60);
    QCOMPARE(int(at(whole.picture().plane(0), 2, 0)), int(line2));
    QCOMPARE(int(at(whole.picture().plane(0), 7, 0)), int(ColorMatrix::rgbToY(210, 210, 210)));
    QCOMPARE(int(at(active.picture().plane(0), 0, 0)), int(line2));
}

void TestPictureConversion::swapLines()
{
    OwnedPicture src = make(PackingYuv422p, 8, 4, 3, 1), dst = make(PackingYuv444p, 8, 4, 3, 2);
    fill(src.picture().plane(0), [](int l, int) { return uint8_t(10 + l); });
    fill(src.picture().plane(1), [](int l, int) { return uint8_t(50 + l); });
    Picture::convertTo(dst.picture(), src.picture());
    QCOMPARE(int(at(dst.picture().plane(0), 0, 0)), 11);
    QCOMPARE(int(at(dst.picture().plane(0), 1, 0)), 10);
    QCOMPARE(int(at(dst.picture().plane(1), 2, 0)), 53);
    // A packed source cannot swap: converted as it is, with a warning.
    OwnedPicture rgb = make(PackingRgb, 8, 4, 3, 1);
    fill(rgb.picture().plane(0), [](int l, int) { return uint8_t(l * 60); });
    // Must be registered before the call that warns. ignoreMessage does more than silence the
    // text: the test fails if the message never arrives, and a plain string has to match it
    // completely.
    QTest::ignoreMessage(QtWarningMsg, "can't swap lines when converting from 14");
    Picture::convertTo(dst.picture(), rgb.picture());
    QCOMPARE(int(at(dst.picture().plane(0), 0, 0)), int(ColorMatrix::rgbToY(0, 0, 0)));
}

void TestPictureConversion::plannedRoutesToUyvy422_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Names the sequence of kernels the result must equal: 0 for the combined reduce-and-pack
    // kernel, 1 for packing alone, 2 for scaling followed by packing. The source is 1920 x 1080 in
    // each row, so 1440 is the 3/4 width of route 0.
    QTest::addColumn<int>("route");
    QTest::newRow("1440x1080: the 4-to-3 packing") << 1440 << 1080 << 0;
    QTest::newRow("1920x1080: plain packing") << 1920 << 1080 << 1;
    QTest::newRow("1280x720: scaled first") << 1280 << 720 << 2;
}

void TestPictureConversion::plannedRoutesToUyvy422()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, route);
    OwnedPicture src = make(PackingYuv444p, 1920, 1080), dst = make(PackingUyvy422, width, height);
    fillNatural(src.picture());
    scaleAndConvert(dst.picture(), src.picture());
    const Picture &s = src.picture();
    auto sp = [&](int k) { return s.plane(k).data().constData(); };
    // Packed 4:2:2 takes two bytes per pixel with no line padding, for example 1440 * 1080 * 2 =
    // 3110400 bytes. The destination buffer must have that same size for the comparison to hold.
    QByteArray expected(width * height * 2, '\0');
    auto *e = reinterpret_cast<uint8_t *>(expected.data());
    if (route == 0) {
        yuv444pToUyvy422Reduce43(1920, 1080, sp(0), sp(1), sp(2), e);
    } else if (route == 1) {
        yuv444pToUyvy422(1920, 1080, sp(0), sp(1), sp(2), e);
    } else {
        // The scaled planes stay 4:4:4 at the destination size. Chroma is halved only by the
        // packing step, so doing the two steps in the other order would give different bytes.
        std::vector<uint8_t> y(size_t(width) * height), u(y.size()), v(y.size());
        scaleYuv444p(1920, 1080, width, height, sp(0), sp(1), sp(2), y.data(), u.data(), v.data());
        yuv444pToUyvy422(width, height, y.data(), u.data(), v.data(), e);
    }
    QVERIFY(dst.wholeBuffer().toByteArray() == expected);
}

void TestPictureConversion::sameSizeSubsamplingUsesTheConverter()
{
    // 4:4:4 to 4:2:2 of one size goes to the general converter: compare with
    // swscale set up the same way, independently.
    OwnedPicture src = make(PackingYuv444p, 64, 16), dst = make(PackingYuv422p, 64, 16);
    fillNatural(src.picture());
    scaleAndConvert(dst.picture(), src.picture());
    MediaOracle::Image in(AV_PIX_FMT_YUV444P, 64, 16);
    memcpy(in.bytes.data(), src.wholeBuffer().constData(), size_t(in.bytes.size()));
    // The result must match byte for byte, so the flags have to be those the converter works with:
    // another scaler or rounding flag would change samples even where the picture looks the same.
    const MediaOracle::Image ref = MediaOracle::swsConvert(in, AV_PIX_FMT_YUV422P, 64, 16,
                                                           SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
    QCOMPARE(dst.wholeBuffer().toByteArray(), ref.bytes);
}

void TestPictureConversion::marginsAreBlack_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("luma");
    QTest::addColumn<int>("chroma");
    QTest::newRow("yuv422p") << int(PackingYuv422p) << 16 << 128;
    QTest::newRow("yuv444p10") << int(PackingYuv444p10) << 64 << 512;
}

void TestPictureConversion::marginsAreBlack()
{
    // 1920 x 1080 all active into 1920 x 1088 active on lines 8 to 1087: the
    // sizes are equal, 8 black lines above and none below.
    QFETCH(int, packing);
    QFETCH(int, luma);
    QFETCH(int, chroma);
    OwnedPicture src = make(PackingYuv444p, 1920, 1080);
    fillNatural(src.picture());
    OwnedPicture owned = make(PixelPacking(packing), 1920, 1088);
    // The bright filler makes sure that black margins were really written and not merely left over
    // from the allocation.
    fill(owned.picture().plane(0), [](int, int) { return uint8_t(0xee); });
    fill(owned.picture().plane(1), [](int, int) { return uint8_t(0xee); });
    Picture dst = viewWithGeometry(owned.picture(), FrameGeometry(FrameSize(1920, 1088), 0, 1920, 8, 1088), 1, 0);
    const ConversionPlacement placement(src.picture(), dst);
    QCOMPARE(placement.topLines(), 8);
    QCOMPARE(placement.bottomLines(), 0);
    scaleAndConvert(dst, src.picture());
    const bool ten = packing == PackingYuv444p10;
    auto sample = [&](int k, int line, int x) {
        // Strides are in bytes, so the line offset is added before the cast to 16-bit samples.
        // Casting first would step twice as far for each line.
        const uchar *d = dst.plane(k).data().constData() + line * dst.plane(k).stride();
        return ten ? int(reinterpret_cast<const uint16_t *>(d)[x]) : int(d[x]);
    };
    for (int line : {0, 7}) {
        QCOMPARE(sample(0, line, 100), luma);
        QCOMPARE(sample(1, line, 10), chroma);
    }
    const int y = at(src.picture().plane(0), 0, 100);
    QCOMPARE(sample(0, 8, 100), ten ? y * 4 : y);
}

void TestPictureConversion::yuv444p12Sources()
{
    // yuv422_12 to anything but itself: nothing written, nothing said.
    OwnedPicture src = make(PackingYuv422_12, 16, 4), dst = make(PackingUyvy422, 16, 4);
    Mem::Section(dst.wholeBuffer()).zero();
    fill(src.picture().plane(0), [](int, int) { return uint8_t(0x44); });
    scaleAndConvert(dst.picture(), src.picture());
    // Only the untouched zeros are checked here. The return value and the warning for this pair
    // are checked in conversionsWithoutARouteFail.
    QCOMPARE(dst.wholeBuffer().toByteArray(), QByteArray(16 * 4 * 2, '\0'));
    // yuv444_12 to the 10-bit RGB packing: converted, the packing stays.
    OwnedPicture s12 = make(PackingYuv444_12, 16, 4), rgb10 = make(PackingYuv444Packed10, 16, 4);
    fill(s12.picture().plane(0), [](int, int x) { return uint8_t(x % 2 ? 0x80 : 0); }); // mid grey
    scaleAndConvert(rgb10.picture(), s12.picture());
    QCOMPARE(rgb10.picture().packing(), PackingYuv444Packed10);
    const uint16_t *out = reinterpret_cast<const uint16_t *>(rgb10.wholeBuffer().constData());
    // A neutral grey has no colour difference, so the three components of the first pixel must be
    // equal. The test for more than zero rules out a destination that was never written.
    QVERIFY(out[0] > 0 && out[0] == out[1] && out[1] == out[2]);
}

void TestPictureConversion::interlacedPlacement()
{
    // The two pictures differ only in dominance, 3 against 4. The placement answers this by moving
    // the destination down one line, which turns even lines into odd ones, and by dropping the
    // last source line: 16 - 1 = 15.
    OwnedPicture a = make(PackingYuv444p, 32, 16, 3), b = make(PackingYuv444p, 32, 16, 4);
    const ConversionPlacement p(a.picture(), b.picture());
    QCOMPARE(p.destination.displayRect(), QRect(0, 1, 32, 16));
    QCOMPARE(p.source.displayRect(), QRect(0, 0, 32, 15));
}

void TestPictureConversion::marginRules_data()
{
    QTest::addColumn<QSize>("sourceFrame");
    QTest::addColumn<QRect>("sourceActive");
    QTest::addColumn<QSize>("destFrame");
    QTest::addColumn<QRect>("destActive");
    QTest::addColumn<QRect>("sourceArea");
    QTest::addColumn<QRect>("destArea");
    QTest::newRow("equal") << QSize(64, 32) << QRect(0, 0, 64, 32) << QSize(64, 32) << QRect(0, 0, 64, 32)
                           << QRect(0, 0, 64, 32) << QRect(0, 0, 64, 32);
    // The active areas have the same size, so each picture keeps its own area and nothing is
    // scaled. The 8 extra lines stay outside the destination area.
    QTest::newRow("extra lines in destination") << QSize(64, 32) << QRect(0, 0, 64, 32) << QSize(64, 40)
                                                << QRect(0, 8, 64, 32) << QRect(0, 0, 64, 32) << QRect(0, 8, 64, 32);
    QTest::newRow("source with a top margin") << QSize(64, 40) << QRect(0, 8, 64, 32) << QSize(64, 32)
                                              << QRect(0, 0, 64, 32) << QRect(0, 8, 64, 32) << QRect(0, 0, 64, 32);
    // An active area that already starts at column 8 is used as it stands, even though the sizes
    // differ and scaling is needed.
    QTest::newRow("sizes differ, narrower destination area")
        << QSize(64, 32) << QRect(0, 0, 64, 32) << QSize(64, 16) << QRect(8, 0, 48, 16) << QRect(0, 0, 64, 32)
        << QRect(8, 0, 48, 16);
    // A narrower area that starts at column 0 is moved to the middle of the frame: (64 - 48) / 2 =
    // 8.
    QTest::newRow("sizes differ, centred without a left")
        << QSize(64, 32) << QRect(0, 0, 64, 32) << QSize(64, 16) << QRect(0, 0, 48, 16) << QRect(0, 0, 64, 32)
        << QRect(8, 0, 48, 16);
}

void TestPictureConversion::marginRules()
{
    QFETCH(QSize, sourceFrame);
    QFETCH(QRect, sourceActive);
    QFETCH(QSize, destFrame);
    QFETCH(QRect, destActive);
    QFETCH(QRect, sourceArea);
    QFETCH(QRect, destArea);
    // Room for three planes of the largest frame in the table, 64 x 40. Both pictures share this
    // block and its bytes are never set, since only the geometry is examined and nothing is
    // converted. A row with a larger frame would need a larger block.
    const Mem::BlockPtr block = Mem::Section::allocate(64 * 40 * 3);
    const Mem::Section m = Mem::Section::whole(block);
    auto picture = [&](QSize f, QRect a) {
        // QRect's right and bottom are the last column and line inside the rectangle, while
        // FrameGeometry wants exclusive ends. For QRect(0, 8, 64, 32) bottom is 39, and adding 1
        // gives 40.
        return Picture(PackingYuv444p, 1, 0,
                       FrameGeometry(FrameSize(f.width(), f.height()), a.left(), a.right() + 1, a.top(),
                                     a.bottom() + 1),
                       m.mid(0, 64 * 40), f.width(), m.mid(64 * 40, 64 * 40), f.width(), m.mid(2 * 64 * 40, 64 * 40),
                       f.width());
    };
    const ConversionPlacement p(picture(sourceFrame, sourceActive), picture(destFrame, destActive));
    QCOMPARE(p.source.displayRect(), sourceArea);
    QCOMPARE(p.destination.displayRect(), destArea);
}

void TestPictureConversion::otherSourcesStillConvert()
{
    // A bgra still resized for a view: outside the planned routes, served by
    // the general converter instead of being dropped.
    OwnedPicture src = make(PackingBgra, 64, 32), dst = make(PackingYuv420p, 32, 16);
    fill(src.picture().plane(0), [](int, int x) { return uint8_t(x % 4 == 1 ? 255 : 0); }); // green
    Mem::Section(dst.wholeBuffer()).zero();
    scaleAndConvert(dst.picture(), src.picture());
    // The source is one flat colour, so scaling cannot change it and any sample will do. The
    // allowance of 2 covers rounding differences between libswscale and ColorMatrix.
    QVERIFY(qAbs(int(at(dst.picture().plane(0), 5, 5)) - int(ColorMatrix::rgbToY(0, 255, 0))) <= 2);
    // A pair nothing serves: two warnings and an untouched destination.
    OwnedPicture mono = make(PackingMono, 64, 2), v210 = make(PackingUyvy10, 48, 2);
    Mem::Section(v210.wholeBuffer()).zero();
    QTest::ignoreMessage(QtWarningMsg, "can't convert from mono");
    QTest::ignoreMessage(QtWarningMsg, "Picture: can't convert from this format");
    scaleAndConvert(v210.picture(), mono.picture());
    QCOMPARE(v210.wholeBuffer().toByteArray(), QByteArray(int(v210.wholeBuffer().size()), '\0'));
}

void TestPictureConversion::undersizedDestinationsAreNotWritten()
{
    // A 4:4:4 destination smaller than the source frame: refused, not overrun.
    OwnedPicture src = make(PackingUyvy422, 64, 16), small = make(PackingYuv444p, 32, 8);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("convertTo444P: the planes do not hold"));
    Picture::convertTo(small.picture(), src.picture());
    // A source plane shorter than its geometry claims (a peer's stride).
    const Mem::BlockPtr block = Mem::Section::allocate(64 * 2 * 4);
    const Picture lying(PackingUyvy422, 1, 0, FrameGeometry::fromSize(64, 16), Mem::Section::whole(block), 128,
                        ColorTable());
    OwnedPicture dst = make(PackingYuv444p, 64, 16);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("convertTo444P: the planes do not hold"));
    Picture::convertTo(dst.picture(), lying);
}

void TestPictureConversion::matroxFieldsToUyvy10()
{
    // Matrox 10-bit with its two fields stored one after the other (physical
    // dominance 1) to uyvy10: output line i comes from field i & 1.
    const int w = 32, h = 4;
    OwnedPicture src = make(PackingYuvMatrox422_10, w, h, 3, 1), dst = make(PackingUyvy10, w, h);
    const Plane &sp = src.picture().plane(0);
    for (int line = 0; line < h; ++line) {
        // One block carries 32 samples of ten bits, 32 * 10 / 8 = 40 bytes, which is 16 pixels of
        // 4:2:2. A line of 32 pixels is therefore two blocks, the second starting 40 bytes in.
        uint16_t pairs[32];
        for (uint16_t &s : pairs)
            s = uint16_t(100 * (line + 1));
        for (int b = 0; b < 2; ++b)
            encodeMatroxBlock(pairs, sp.data().data() + line * sp.stride() + b * 40);
    }
    Picture::convertTo(dst.picture(), src.picture());
    const Plane &dp = dst.picture().plane(0);
    // Reads the first 32-bit word of a line. The low ten bits hold a chroma sample and the next
    // ten the first luma, hence the shift by 10 and the mask of 1023. Going through memcpy avoids
    // an unaligned or aliased read.
    auto firstLuma = [&](int line) {
        uint32_t w0;
        memcpy(&w0, dp.data().constData() + line * dp.stride(), 4);
        return int((w0 >> 10) & 1023);
    };
    // Stored lines 0, 1 are the first field, 2, 3 the second.
    QCOMPARE(firstLuma(0), 100);
    QCOMPARE(firstLuma(1), 300);
    QCOMPARE(firstLuma(2), 200);
    QCOMPARE(firstLuma(3), 400);
}

void TestPictureConversion::toQImage()
{
    OwnedPicture src = make(PackingYuv444p, 16, 4);
    fillNatural(src.picture());
    const QImage image = src.picture().toQImage();
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(16, 4));
    uint8_t r, g, b;
    const uchar *y = src.picture().plane(0).data().constData() + 16 * 2 + 5;
    const uchar *u = src.picture().plane(1).data().constData() + 16 * 2 + 5;
    const uchar *v = src.picture().plane(2).data().constData() + 16 * 2 + 5;
    ycbcrToRgb(y, u, v, &r, &g, &b);
    QCOMPARE(image.pixelColor(5, 2), QColor(r, g, b));
}

void TestPictureConversion::matroxAreaTallerThanItsFrameReadsNothing()
{
    // A Matrox frame of 4 lines whose geometry claims 8 active lines, over the
    // middle of a block: nothing before the plane may be read.
    const int w = 32, stride = 128;
    QByteArray memory(stride * 12, '\x77');
    const Mem::BlockPtr block = Mem::Section::wrap(memory.data(), quint32(memory.size()));
    const Mem::Section plane = Mem::Section::whole(block).mid(stride * 4, stride * 4);
    // The constructor itself gives this warning, so it is registered before src is built. The
    // picture that results is null, and convertTo then refuses it with the second warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("active area outside the frame"));
    const Picture src(PackingYuvMatrox422_10, 1, 0, FrameGeometry(FrameSize(w, 4), 0, w, 0, 8), plane, stride,
                      ColorTable());
    OwnedPicture dst = make(PackingUyvy10, w, 4);
    fill(dst.picture().plane(0), [](int, int) { return uint8_t(0xee); });
    const QByteArray before = dst.wholeBuffer().toByteArray();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("null picture"));
    QVERIFY(!Picture::convertTo(dst.picture(), src));
    QCOMPARE(dst.wholeBuffer().toByteArray(), before);
    QVERIFY(src.isNull());
}

void TestPictureConversion::conversionsWithoutARouteFail_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");
    // Chooses the entry point, as convertTo and scaleAndConvert refuse at different places and
    // with different texts. The warning column pins the complete text, so rewording a message in
    // the library means changing its row here.
    QTest::addColumn<bool>("viaConvertTo");
    QTest::addColumn<QString>("warning");
    QTest::newRow("argb16 to yuv444p") << int(PackingArgb16) << int(PackingYuv444p) << true
                                       << "PictureConverter: no conversion from argb16 to yuv444p";
    QTest::newRow("yuv422_12 to uyvy422") << int(PackingYuv422_12) << int(PackingUyvy422) << false
                                          << "scaleAndConvert: no conversion from yuv422_12 to uyvy422";
    QTest::newRow("yuv444_12 to yuv444p") << int(PackingYuv444_12) << int(PackingYuv444p) << false
                                          << "scaleAndConvert: no conversion from yuv444_12 to yuv444p";
    QTest::newRow("yuv444p10 to packed yuv422") << int(PackingYuv444p10) << int(PackingYuv422) << false
                                                << "Unsupported conversion to yuv422";
    QTest::newRow("yuv422p to rgba") << int(PackingYuv422p) << int(PackingRgba) << false
                                     << "convertFromYUV422P: can't convert from this frame format yuv422p";
}

void TestPictureConversion::conversionsWithoutARouteFail()
{
    // Nothing converts the pair: the call says so and the destination keeps
    // what it held.
    QFETCH(int, source);
    QFETCH(int, destination);
    QFETCH(bool, viaConvertTo);
    QFETCH(QString, warning);
    OwnedPicture src = make(PixelPacking(source), 16, 4), dst = make(PixelPacking(destination), 16, 4);
    fillNatural(src.picture());
    // Zeroed before the call, so that even a partial write before the refusal shows up in the
    // final comparison.
    Mem::Section(dst.wholeBuffer()).zero();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    const bool converted = viaConvertTo ? Picture::convertTo(dst.picture(), src.picture())
                                        : scaleAndConvert(dst.picture(), src.picture());
    QVERIFY(!converted);
    QCOMPARE(dst.wholeBuffer().toByteArray(), QByteArray(int(dst.wholeBuffer().size()), '\0'));
}

void TestPictureConversion::converterFailureReachesTheCaller()
{
    // A 16-bit RGB picture whose planes hold 2 of its 4 lines: libswscale's
    // route refuses it, and scaleAndConvert says so instead of returning as if
    // it had converted.
    const Mem::BlockPtr block = Mem::Section::allocate(3 * 32 * 2);
    const Mem::Section m = Mem::Section::whole(block);
    const Picture src(PackingRgb16p, 1, 0, FrameGeometry::fromSize(16, 4), m.mid(0, 64), 32, m.mid(64, 64), 32,
                      m.mid(128, 64), 32);
    // Makes sure the constructor accepted the short planes. Otherwise the refusal below would come
    // from a null picture and not from the converter's own check.
    QVERIFY(!src.isNull());
    OwnedPicture dst = make(PackingYuv444p, 16, 4);
    Mem::Section(dst.wholeBuffer()).zero();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^PictureConverter: the planes do not hold the areas"));
    QVERIFY(!scaleAndConvert(dst.picture(), src));
    QCOMPARE(dst.wholeBuffer().toByteArray(), QByteArray(16 * 4 * 3, '\0'));
}

void TestPictureConversion::converterStaysInsideTheCallersPlanes_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // libswscale's packing of planar 4:2:x into packed 4:2:2 writes up to 28
    // bytes past the last line for these widths, its RGB to ARGB one byte.
    QTest::newRow("yuv422p to yuv422, 722 x 8") << int(PackingYuv422p) << int(PackingYuv422) << 722 << 8;
    QTest::newRow("yuv420p to uyvy422, 722 x 8") << int(PackingYuv420p) << int(PackingUyvy422) << 722 << 8;
    QTest::newRow("rgb to argb, 720 x 4") << int(PackingRgb) << int(PackingArgb) << 720 << 4;
    // The chroma planes are 361 x 17, odd in both directions, and each of the three planes has its
    // own guard.
    QTest::newRow("bgra to yuv420p, 722 x 34") << int(PackingBgra) << int(PackingYuv420p) << 722 << 34;
    QTest::newRow("yuv444p to yuv422p, 64 x 16") << int(PackingYuv444p) << int(PackingYuv422p) << 64 << 16;
}

void TestPictureConversion::converterStaysInsideTheCallersPlanes()
{
    QFETCH(int, source);
    QFETCH(int, destination);
    QFETCH(int, width);
    QFETCH(int, height);
    OwnedPicture src = make(PixelPacking(source), width, height);
    fillNatural(src.picture());
    // fillNatural keeps plane 0 between 16 and 215. This pattern replaces it for RGB and reaches
    // the whole byte range.
    if (source == PackingRgb)
        fill(src.picture().plane(0), [](int l, int x) { return uint8_t((x * 37 + l * 11) % 256); });
    CallerPlanes dst(PixelPacking(destination), width, height);
    QVERIFY(!dst.picture.isNull());
    QVERIFY(scaleAndConvert(dst.picture, src.picture()));
    // Checked separately because the comparison below reads only the planes themselves and would
    // not notice bytes changed behind them.
    QVERIFY2(dst.guardsIntact(), "written past a plane");
    auto format = [](int p) {
        switch (p) {
        case PackingBgra: return AV_PIX_FMT_BGRA;
        case PackingRgb: return AV_PIX_FMT_RGB24;
        case PackingArgb: return AV_PIX_FMT_ARGB;
        case PackingYuv444p: return AV_PIX_FMT_YUV444P;
        case PackingYuv422p: return AV_PIX_FMT_YUV422P;
        case PackingYuv422: return AV_PIX_FMT_YUYV422;
        case PackingUyvy422: return AV_PIX_FMT_UYVY422;
        // A packing missing from the cases above is taken for yuv420p, so a new row in the table
        // with another packing also needs a case here.
        default: return AV_PIX_FMT_YUV420P;
        }
    };
    const MediaOracle::Image ref =
        MediaOracle::swsConvert(imageOf(src.picture(), format(source)), format(destination), width, height,
                                SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT);
    const MediaOracle::Image ours = imageOf(dst.picture, format(destination));
    QCOMPARE(ours.bytes, ref.bytes);
}

// Stored in the table as int and fetched as int. The switch in hdMaterialUsesBt709 handles
// To444RgbRoute in its default branch, so a further enumerator would end up there unless it gets a
// case of its own.
enum Bt709Route { QImageRoute, RgbTo444Route, ConverterRoute, To444RgbRoute };

void TestPictureConversion::hdMaterialUsesBt709_data()
{
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("marked"); // -1 not marked, else the matrix a decoder set
    QTest::addColumn<int>("colorspace");
    QTest::newRow("yuv420p HD to an image") << int(QImageRoute) << 1280 << -1 << SWS_CS_ITU709;
    QTest::newRow("yuv420p SD to an image") << int(QImageRoute) << 720 << -1 << SWS_CS_ITU601;
    QTest::newRow("yuv420p SD marked BT.709") << int(QImageRoute) << 720 << int(YcbcrMatrix::Bt709) << SWS_CS_ITU709;
    QTest::newRow("yuv420p HD marked BT.601") << int(QImageRoute) << 1280 << int(YcbcrMatrix::Bt601) << SWS_CS_ITU601;
    QTest::newRow("rgb HD to yuv444p") << int(RgbTo444Route) << 1280 << -1 << SWS_CS_ITU709;
    QTest::newRow("bgra HD to yuv420p through libswscale") << int(ConverterRoute) << 1280 << -1 << SWS_CS_ITU709;
    QTest::newRow("bgra SD to yuv420p through libswscale") << int(ConverterRoute) << 720 << -1 << SWS_CS_ITU601;
    QTest::newRow("yuv444p HD to rgb") << int(To444RgbRoute) << 1280 << -1 << SWS_CS_ITU709;
}

void TestPictureConversion::hdMaterialUsesBt709()
{
    // High-definition sizes use BT.709, standard definition BT.601, unless the
    // decoder says which: checked against libswscale with that matrix.
    QFETCH(int, route);
    QFETCH(int, width);
    QFETCH(int, marked);
    QFETCH(int, colorspace);
    using MediaOracle::Image;
    using MediaOracle::swsConvert;
    // The same small height is used for every row, so only the width can make a picture count as
    // high definition.
    const int height = 8;
    QByteArray ours;
    Image ref;
    switch (route) {
    case QImageRoute: {
        OwnedPicture src = make(PackingYuv420p, width, height);
        fillNatural(src.picture());
        if (marked >= 0)
            src.picture().setYcbcrMatrix(YcbcrMatrix(marked));
        const QImage image = src.picture().toQImage();
        for (int line = 0; line < height; ++line)
            ours.append(reinterpret_cast<const char *>(image.constScanLine(line)), 3 * width);
        // The reference is made in two steps: chroma is first brought to full size, and only the
        // second step applies the matrix under test. That keeps the choice of matrix apart from
        // the way chroma is enlarged.
        const Image full = swsConvert(imageOf(src.picture(), AV_PIX_FMT_YUV420P), AV_PIX_FMT_YUV444P, width, height);
        ref = swsConvert(full, AV_PIX_FMT_RGB24, width, height, MediaOracle::PointFlags, false, colorspace);
        break;
    }
    case RgbTo444Route:
    case ConverterRoute: {
        const bool rgb = route == RgbTo444Route;
        OwnedPicture src = make(rgb ? PackingRgb : PackingBgra, width, height);
        fill(src.picture().plane(0), [](int l, int x) { return uint8_t((x * 37 + l * 11) % 256); });
        OwnedPicture dst = make(rgb ? PackingYuv444p : PackingYuv420p, width, height);
        QVERIFY(rgb ? Picture::convertTo(dst.picture(), src.picture()) : scaleAndConvert(dst.picture(), src.picture()));
        ours = dst.wholeBuffer().toByteArray();
        // The two routes need different scaler flags in the reference: PointFlags for the
        // library's own RGB kernel, the general converter's set for the route through libswscale.
        ref = swsConvert(imageOf(src.picture(), rgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_BGRA),
                         rgb ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P, width, height,
                         rgb ? MediaOracle::PointFlags : SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, false,
                         colorspace);
        break;
    }
    default: {
        OwnedPicture src = make(PackingYuv444p, width, height), dst = make(PackingRgb, width, height);
        fillNatural(src.picture());
        QVERIFY(scaleAndConvert(dst.picture(), src.picture()));
        ours = dst.wholeBuffer().toByteArray();
        ref = swsConvert(imageOf(src.picture(), AV_PIX_FMT_YUV444P), AV_PIX_FMT_RGB24, width, height,
                         MediaOracle::PointFlags, false, colorspace);
        break;
    }
    }
    // Must come before maxDiff, which reads ours.size() bytes from both buffers. A failed QCOMPARE
    // returns from the test, so a shorter reference is never read past its end.
    QCOMPARE(ours.size(), ref.bytes.size());
    const int diff = MediaOracle::maxDiff(reinterpret_cast<const uint8_t *>(ours.constData()),
                                          reinterpret_cast<const uint8_t *>(ref.bytes.constData()), size_t(ours.size()));
    // Up to 2 levels are allowed for different rounding in the two implementations. Byte equality
    // is not asked for here, unlike in the tests that compare with libswscale under identical
    // flags.
    QVERIFY2(diff <= 2, qPrintable(QStringLiteral("largest difference %1").arg(diff)));
}

void TestPictureConversion::hdPaletteUsesBt709()
{
    // Palette entries carry BT.601 values; an HD picture takes BT.709 ones.
    const ColorTable table(8, {ColorEntry::fromRgb(255, 0, 0), ColorEntry::fromRgb(0, 255, 0)});
    for (int width : {720, 1280}) {
        const Mem::BlockPtr block = Mem::Section::allocate(quint32(width * 2));
        // Zero is the index of the first palette entry, which is red. One byte per pixel and two
        // lines give the block its size of width * 2.
        Mem::Section(Mem::Section::whole(block)).zero(); // every pixel red
        const Picture src(PackingRgbPal8, 1, 0, FrameGeometry::fromSize(width, 2), Mem::Section::whole(block), width,
                          table);
        OwnedPicture dst = make(PackingYuv444p, width, 2);
        QVERIFY(Picture::convertTo(dst.picture(), src));
        const ColorMatrix::Coefficients &m =
            ColorMatrix::coefficients(width > 1024 ? YcbcrMatrix::Bt709 : YcbcrMatrix::Bt601);
        QCOMPARE(int(at(dst.picture().plane(0), 1, width - 1)), int(ColorMatrix::rgbToY(m, 255, 0, 0)));
        QCOMPARE(int(at(dst.picture().plane(2), 0, 3)), int(ColorMatrix::rgbToCr(m, 255, 0, 0)));
    }
    // If both matrices gave the same luma for red, the loop above could not tell which one was
    // used.
    QVERIFY(ColorMatrix::rgbToY(ColorMatrix::Bt709, 255, 0, 0) != ColorMatrix::rgbToY(ColorMatrix::Bt601, 255, 0, 0));
}

enum SinglePass { ToRgb, ToUyvy, ToYuyv, ToImage };

void TestPictureConversion::singlePassRoutesEqualTheRouteThrough444_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    const struct
    {
        const char *name;
        PixelPacking source;
        SinglePass kind;
    } rows[] = {
        {"yuv420p to rgb", PackingYuv420p, ToRgb},    {"yuv422p to rgb", PackingYuv422p, ToRgb},
        {"yuv422p to uyvy422", PackingYuv422p, ToUyvy}, {"yuv422p to yuv422", PackingYuv422p, ToYuyv},
        {"yuv420p image", PackingYuv420p, ToImage},   {"yuv422p image", PackingYuv422p, ToImage},
        {"yuv444p image", PackingYuv444p, ToImage},   {"yuv422 image", PackingYuv422, ToImage},
        {"uyvy422 image", PackingUyvy422, ToImage},
    };
    for (const auto &r : rows) {
        QTest::addRow("%s, 64 x 16", r.name) << int(r.source) << int(r.kind) << 64 << 16;
        // An odd width leaves the last pixel without a partner to share chroma with, and an odd
        // height does the same for the last line in 4:2:0. The HD row brings in the other matrix.
        QTest::addRow("%s, odd 63 x 17", r.name) << int(r.source) << int(r.kind) << 63 << 17;
        QTest::addRow("%s, HD 1282 x 6", r.name) << int(r.source) << int(r.kind) << 1282 << 6;
    }
}

void TestPictureConversion::singlePassRoutesEqualTheRouteThrough444()
{
    // The single-pass kernels give what the conversion through 4:4:4 planes
    // gives, odd sizes and the HD matrix included.
    QFETCH(int, source);
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    OwnedPicture src = make(PixelPacking(source), width, height);
    fillNatural(src.picture());
    OwnedPicture full = make(PackingYuv444p, width, height);
    // This is the longer route the direct one is measured against: it expands the source to 4:4:4
    // planes, which the kernels below turn into the expected bytes.
    QVERIFY(Picture::convertTo(full.picture(), src.picture()));
    const Picture &f = full.picture();
    const uint8_t *y = f.plane(0).data().constData(), *u = f.plane(1).data().constData(),
                  *v = f.plane(2).data().constData();
    // Taken from the source picture, so that the reference applies the matrix belonging to this
    // picture's size. Leaving it out of the call below could make the HD rows disagree.
    const YcbcrMatrix matrix = src.picture().ycbcrMatrix();
    QByteArray expected, ours;
    if (kind == ToRgb || kind == ToImage) {
        expected.resize(width * height * 3);
        yuv444pToRgb24(width, height, y, u, v, reinterpret_cast<uint8_t *>(expected.data()), matrix);
    } else {
        expected.resize(width * height * 2);
        if (kind == ToUyvy) {
            yuv444pToUyvy422(width, height, y, u, v, reinterpret_cast<uint8_t *>(expected.data()));
        } else {
            for (int line = 0; line < height; ++line)
                for (int x = 0; x < width; ++x) {
                    const int i = line * width + x;
                    expected[2 * i] = char(y[i]);
                    // Even pixels carry U and odd ones V, both from the even pixel of the pair and
                    // without averaging: Y0 U0 Y1 V0. An odd x is at least 1, so i - 1 stays on
                    // the same line. With a width of 63 the last pixel, x = 62, carries U alone.
                    expected[2 * i + 1] = char(x & 1 ? v[i - 1] : u[i]);
                }
        }
    }
    if (kind == ToImage) {
        const QImage image = src.picture().toQImage();
        // QImage pads scan lines to a multiple of four bytes: 63 pixels take 189 bytes in a line
        // of 192. Only the 3 * width pixel bytes are collected, to match the unpadded reference.
        for (int line = 0; line < height; ++line)
            ours.append(reinterpret_cast<const char *>(image.constScanLine(line)), 3 * width);
    } else {
        const PixelPacking to = kind == ToRgb ? PackingRgb : kind == ToUyvy ? PackingUyvy422 : PackingYuv422;
        OwnedPicture dst = make(to, width, height);
        QVERIFY(scaleAndConvert(dst.picture(), src.picture()));
        ours = dst.wholeBuffer().toByteArray();
    }
    QCOMPARE(ours.size(), expected.size());
    QVERIFY(ours == expected);
}

// Runs the tests with a QCoreApplication, so no display is needed; QImage works without a GUI
// application. The moc output is included after it because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestPictureConversion)
#include "tst_pictureconversion.moc"
