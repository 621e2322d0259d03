/*
 * Checks Picture, a view of planes in memory it does not own, and OwnedPicture, which allocates
 * the buffer its Picture points into. The layout tests follow strides, line counts and plane
 * starts; the refusal tests feed bad packings, sizes, geometries and alignments and expect a null
 * picture with a warning. Copies of a Picture share the same memory and lose access to it when the
 * owner goes. Expected warnings are announced before the call that causes them, and one that does
 * not arrive fails the test.
 */
#include "media/frameformat.h"
#include "media/ownedpicture.h"
#include "media/picture.h"
#include "media_failingallocator.h"
#include "media_picturefixtures.h"
#include "util/kelmerror.h"

#include <QtTest>

using namespace Media;
using namespace PictureFixtures;

class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void nullPicture();
    void ownedPlanarLayout();
    void sharingAndReleasedMemory();
    void withGeometry();
    void fromQImage();
    void badPlaneIndexThrows();
    void copyHolderFromPicture();
    void packingsWithoutLayoutAreRefused_data();
    void packingsWithoutLayoutAreRefused();
    void implausibleSizesAreRefused_data();
    void implausibleSizesAreRefused();
    void constructorsRefuseGeometries_data();
    void constructorsRefuseGeometries();
    void allocationFailureGivesTheNullPicture();
    void sixteenBitPlanesStartOnEvenBytes();
    void codecLayout();
    void planeLines();
    void planeFieldCopyStaysInsideTheSource();
    void debugForm();
};

void TestPicture::nullPicture()
{
    const Picture p;
    QVERIFY(p.isNull());
    // Even a null picture has one plane, itself null, so plane(0) can be asked for without a
    // check.
    QCOMPARE(p.planeCount(), 1);
    QVERIFY(p.plane(0).isNull());
    QVERIFY(!p.aspectRatio().isValid());
}

void TestPicture::ownedPlanarLayout()
{
    OwnedPicture owned = make(PackingYuv420p, 1920, 1080);
    // Luma plus two chroma planes of half width and half height: 2,073,600 + 2 * 518,400 =
    // 3,110,400 bytes. The planes lie back to back, as the pointer compares below show.
    QCOMPARE(owned.wholeBuffer().size(), quint32(1920 * 1080 + 2 * 960 * 540));
    const Picture &p = owned.picture();
    QCOMPARE(p.planeCount(), 3);
    QCOMPARE(p.plane(0).stride(), 1920);
    QCOMPARE(p.plane(0).lineCount(), 1080);
    QCOMPARE(p.plane(1).stride(), 960);
    QCOMPARE(p.plane(1).lineCount(), 540);
    QCOMPARE(p.plane(2).lineCount(), 540);
    QCOMPARE(p.plane(1).data().constData(), p.plane(0).data().constData() + 1920 * 1080);
    QCOMPARE(p.plane(2).data().constData(), p.plane(1).data().constData() + 960 * 540);
    // Packed: the padded line of the layout.
    OwnedPicture v210 = make(PackingUyvy10, 1280, 4);
    // Six pixels take 16 bytes, so 1280 pixels need 3413.3, rounded up to 3414 line bytes. The
    // stride is padded to a multiple of 128: 27 * 128 = 3456. Code that steps by lineBytes()
    // instead of stride() would drift.
    QCOMPARE(v210.picture().plane(0).stride(), 3456);
    QCOMPARE(v210.picture().plane(0).lineBytes(), 3414);
}

void TestPicture::sharingAndReleasedMemory()
{
    Picture copy;
    {
        OwnedPicture owned = make(PackingRgba, 4, 2);
        copy = owned.picture();
        // The copy was taken before this write and still sees it, because copying a Picture copies
        // no pixels.
        owned.plane(0).data().data()[5] = 42;
        QCOMPARE(int(copy.plane(0).data().constData()[5]), 42);
    }
    // Only the pixels go with the owner; the description stays readable. Reading and writing each
    // warn and return null, so a late user must check the pointer.
    QCOMPARE(copy.packing(), PackingRgba);
    QTest::ignoreMessage(QtWarningMsg, "Mem::SectionBase: attempt to read deleted memory");
    QVERIFY(copy.plane(0).data().constData() == nullptr);
    QTest::ignoreMessage(QtWarningMsg, "Mem::Section: attempt to write deleted memory");
    QVERIFY(copy.plane(0).data().data() == nullptr);
}

void TestPicture::withGeometry()
{
    OwnedPicture owned = make(PackingYuv422p, 64, 16);
    const Picture &p = owned.picture();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WithGeometry: can't apply"));
    // A geometry wider than the picture, 65 against 64, does not fit its lines and gives a null
    // picture.
    QVERIFY(p.withGeometry(FrameGeometry::fromSize(65, 16)).isNull());
    const Picture smaller = p.withGeometry(FrameGeometry::fromSize(32, 8));
    // A smaller geometry narrows lineBytes() but leaves the planes as they were: still 16 lines,
    // and a chroma stride of 32 with only 16 bytes in use. Take the height from the geometry, not
    // from lineCount().
    QCOMPARE(smaller.plane(0).lineCount(), 16);
    QCOMPARE(smaller.plane(0).lineBytes(), 32);
    QCOMPARE(smaller.plane(1).lineBytes(), 16);
    QCOMPARE(smaller.plane(1).stride(), 32);
}

void TestPicture::fromQImage()
{
    Mem::BlockPtr keeper;
    QImage indexed(8, 8, QImage::Format_Indexed8);
    QTest::ignoreMessage(QtWarningMsg, "fromQImage: don't handle this format yet Format_Indexed8");
    QVERIFY(Picture::fromQImage(indexed, keeper).isNull());
    // A refused image leaves the keeper empty.
    QVERIFY(!keeper);
    QImage image(640, 480, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));
    const Picture p = Picture::fromQImage(image, keeper);
    QCOMPARE(p.packing(), PackingBgra);
    QCOMPARE(p.plane(0).stride(), 2560);
    QCOMPARE(p.plane(0).lineBytes(), 2560);
    // The picture is the image's own memory: B G R A.
    QCOMPARE(p.plane(0).data().constData(), image.constBits());
    // QImage keeps Format_ARGB32 as 32-bit words, so on a little-endian machine the first byte is
    // blue, which fill() set to 30.
    QCOMPARE(int(p.plane(0).data().constData()[0]), 30);
}

void TestPicture::badPlaneIndexThrows()
{
    Picture p;
    // An index out of range throws instead of returning a null plane, and the same text is logged
    // as a warning. The number in the middle is matched only as digits, so the checks below
    // compare just both ends.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unexpected plane index3 at: \\d+MediaPicture$"));
    try {
        p.plane(3);
        QFAIL("no exception");
    } catch (const Exceptions::KelmError &e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith("Unexpected plane index3 at: "));
        QVERIFY(QString::fromUtf8(e.what()).endsWith("MediaPicture"));
    }
}

void TestPicture::copyHolderFromPicture()
{
    OwnedPicture owned = make(PackingYuv422p, 16, 4);
    fill(owned.picture().plane(0), [](int l, int x) { return uint8_t(l * 16 + x); });
    fill(owned.picture().plane(1), [](int l, int x) { return uint8_t(100 + l + x); });
    owned.picture().setAspectRatio(AspectRatio(16, 9, AspectRatio::DisplayAspectRatio));
    const OwnedPicture copy(owned.picture());
    QCOMPARE(copy.picture().packing(), PackingYuv422p);
    QCOMPARE(copy.picture().geometry(), owned.picture().geometry());
    // The copy takes packing, geometry and pixels but not the aspect ratio; a caller that needs it
    // must set it again.
    QVERIFY(!copy.picture().aspectRatio().isValid());
    QVERIFY(copy.wholeBuffer().constData() != owned.wholeBuffer().constData());
    // The compare covers 16 * 4 luma bytes and 8 * 4 bytes of the first chroma plane, 96 in all.
    // The last plane was not filled by this test, so it is left out.
    QCOMPARE(copy.wholeBuffer().toByteArray().left(16 * 4 + 8 * 4),
             owned.wholeBuffer().toByteArray().left(16 * 4 + 8 * 4));
    const auto shared = OwnedPicture::sharedCopy(owned.picture());
    QCOMPARE(shared->picture().plane(1).data().toByteArray(), owned.picture().plane(1).data().toByteArray());
}

void TestPicture::packingsWithoutLayoutAreRefused_data()
{
    // The packing travels as an int because some rows are plain numbers that are cast to the enum.
    QTest::addColumn<int>("packing");
    QTest::newRow("10-bit CbYCrY") << int(PackingYuv422_10);
    QTest::newRow("bayer") << int(PackingBayer);
    QTest::newRow("28") << 28;
    QTest::newRow("past the table") << 77;
}

void TestPicture::packingsWithoutLayoutAreRefused()
{
    // A packing read from a DPX header or a peer's frame format: a warning and
    // a null picture, the process goes on.
    QFETCH(int, packing);
    const PixelPacking p = PixelPacking(packing);
    // 4096 bytes are exactly 16 lines of 256, so the refusals below cannot come from a buffer that
    // is too small.
    const Mem::BlockPtr block = Mem::Section::allocate(4096);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^unhandled packed pixel packing"));
    QVERIFY(Picture(p, 1, 0, FrameGeometry::fromSize(16, 16), Mem::Section::whole(block), 256, ColorTable()).isNull());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unhandled pixel packing"));
    QVERIFY(OwnedPicture(p, 1, 0, FrameGeometry::fromSize(16, 16), ColorTable()).isNull());
    const FrameFormat format(DominanceProgressive, 0, FrameRate(25, 1, false), 16, 16,
                             AspectRatio(16, 9, AspectRatio::DisplayAspectRatio), p);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unhandled packed pixel packing"));
    QVERIFY(Picture(format, FrameGeometry::fromSize(16, 16), Mem::Section::whole(block), 256, ColorTable()).isNull());
}

void TestPicture::implausibleSizesAreRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("zero") << 0 << 1080;
    QTest::newRow("too wide for the kernels") << 40000 << 2;
    // At 4 bytes a pixel this is 4,096,000,000 bytes, beyond the largest signed 32-bit value of
    // 2,147,483,647. The byte count has to be worked out in a wider type before it is judged.
    QTest::newRow("32-bit byte count would wrap") << 32000 << 32000;
}

void TestPicture::implausibleSizesAreRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Media::OwnedPicture: (implausible frame size|frame too large)"));
    QVERIFY(OwnedPicture(PackingRgba, 1, 0, FrameGeometry::fromSize(width, height), ColorTable()).isNull());
}

void TestPicture::constructorsRefuseGeometries_data()
{
    QTest::addColumn<int>("constructor");
    QTest::addColumn<FrameGeometry>("geometry");
    const struct
    {
        const char *name;
        FrameGeometry geometry;
    } geometries[] = {
        {"wider than the kernels take", FrameGeometry::fromSize(40000, 2)},
        {"active area taller than the frame", FrameGeometry(FrameSize(32, 4), 0, 32, 0, 8)},
        {"active area left of the frame", FrameGeometry(FrameSize(32, 4), -16, 16, 0, 4)},
        {"empty active area", FrameGeometry(FrameSize(32, 4), 8, 8, 0, 4)},
    };
    // The position in this list is the constructor number used by the switch in the test, so the
    // two must keep the same order. Four constructors and four geometries make 16 rows.
    const char *constructors[] = {"packed", "planar", "from a format", "owned"};
    for (int c = 0; c < 4; ++c)
        for (const auto &g : geometries)
            QTest::addRow("%s, %s", constructors[c], g.name) << c << g.geometry;
}

void TestPicture::constructorsRefuseGeometries()
{
    // Sizes come from files and peers: every constructor checks the frame size
    // and that the active area lies inside the frame, before any memory is used.
    QFETCH(int, constructor);
    QFETCH(FrameGeometry, geometry);
    const Mem::BlockPtr block = Mem::Section::allocate(64 * 1024);
    const Mem::Section m = Mem::Section::whole(block);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Media::(Owned)?Picture: (implausible frame size|active area outside)"));
    Picture p;
    OwnedPicture owned;
    switch (constructor) {
    case 0: p = Picture(PackingUyvy422, 1, 0, geometry, m, 64, ColorTable()); break;
    // The three planes may point at the same memory, since the geometry is refused before it is
    // used.
    case 1: p = Picture(PackingYuv444p, 1, 0, geometry, m, 32, m, 32, m, 32); break;
    case 2:
        p = Picture(FrameFormat(FieldDominance(1), 0, FrameRate(), 32, 4, AspectRatio(), PackingRgba), geometry, m,
                    128, ColorTable());
        break;
    default:
        owned = OwnedPicture(PackingYuv422p, 1, 0, geometry, ColorTable());
        // A refusal leaves the owner without a buffer as well, not just with a null picture.
        QVERIFY(owned.wholeBuffer().isNull());
        p = owned.picture();
        break;
    }
    QVERIFY(p.isNull());
}

void TestPicture::allocationFailureGivesTheNullPicture()
{
    MediaTest::FailingAllocator failing;
    // 64 * 128 luma bytes plus two chroma planes of 32 * 64: 8192 + 4096 = 12288.
    QTest::ignoreMessage(QtWarningMsg, "Media::OwnedPicture: out of memory for 12288 bytes");
    const OwnedPicture p(PackingYuv420p, 1, 0, FrameGeometry::fromSize(64, 128), ColorTable());
    QVERIFY(p.isNull());
    QVERIFY(p.wholeBuffer().isNull());
}

void TestPicture::sixteenBitPlanesStartOnEvenBytes()
{
    // The kernels read 10-bit samples as 16-bit words: an odd stride or an odd
    // start (a frame at an odd offset in a file buffer) is refused.
    const Mem::BlockPtr block = Mem::Section::allocate(3 * 16 * 4 + 2);
    const Mem::Section m = Mem::Section::whole(block);
    const FrameGeometry g = FrameGeometry::fromSize(8, 4);
    QVERIFY(!Picture(PackingYuv444p10, 1, 0, g, m.mid(0, 64), 16, m.mid(64, 64), 16, m.mid(128, 64), 16).isNull());
    QTest::ignoreMessage(QtWarningMsg, "Media::Picture: 16-bit plane 1 not on 2-byte boundaries");
    // Only plane 1 starts on an odd byte; plane 2 at 130 is even, so the warning names plane 1.
    QVERIFY(Picture(PackingYuv444p10, 1, 0, g, m.mid(0, 64), 16, m.mid(65, 64), 16, m.mid(130, 64), 16).isNull());
    QTest::ignoreMessage(QtWarningMsg, "Media::Picture: 16-bit plane 0 not on 2-byte boundaries");
    // The start is even here, but a stride of 17 would put every second line on an odd address.
    QVERIFY(Picture(PackingYuv422p10, 1, 0, g, m.mid(0, 68), 17, m.mid(68, 32), 8, m.mid(100, 32), 8).isNull());
    // 8-bit planes start anywhere.
    QVERIFY(!Picture(PackingYuv444p, 1, 0, g, m.mid(1, 32), 8, m.mid(33, 32), 8, m.mid(65, 32), 8).isNull());
}

void TestPicture::codecLayout()
{
    // A 64 x 16 yuv420p frame with padded lines: strides 80 and 48.
    CodecFrameLayout layout;
    // Strides and offsets are in bytes: luma takes 80 * 16 = 1280, each chroma plane 48 * 8 = 384.
    // The planes start at 0, 1280 and 1664, and the last ends exactly at the total of 2048.
    layout.fields[CodecFrameLayout::Stride0] = 80;
    layout.fields[CodecFrameLayout::Stride0 + 1] = 48;
    layout.fields[CodecFrameLayout::Stride0 + 2] = 48;
    layout.fields[CodecFrameLayout::Offset0] = 0;
    layout.fields[CodecFrameLayout::Offset0 + 1] = 80 * 16;
    layout.fields[CodecFrameLayout::Offset0 + 2] = 80 * 16 + 48 * 8;
    layout.fields[CodecFrameLayout::TotalSize] = 80 * 16 + 2 * 48 * 8;
    layout.fields[CodecFrameLayout::Alignment] = 4096;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("buffer start position aligned to 4096 bytes"));
    OwnedPicture p(PackingYuv420p, 1, 0, FrameGeometry::fromSize(64, 16), layout, ColorTable());
    QVERIFY(!p.isNull());
    QCOMPARE(reinterpret_cast<quintptr>(p.picture().plane(0).data().constData()) % 4096, quintptr(0));
    QCOMPARE(p.picture().plane(0).lineCount(), 16);
    QCOMPARE(p.picture().plane(2).lineCount(), 8);
    // The line bytes come from the geometry, 64 / 2 = 32, and not from the padded stride of 48.
    QCOMPARE(p.picture().plane(1).lineBytes(), 32);
    // Offsets past the buffer the record asks for are refused.
    layout.fields[CodecFrameLayout::Offset0 + 2] = 1 << 30;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("codec layout does not fit"));
    QVERIFY(OwnedPicture(PackingYuv420p, 1, 0, FrameGeometry::fromSize(64, 16), layout, ColorTable()).isNull());
}

void TestPicture::planeLines()
{
    const Mem::BlockPtr block = Mem::Section::allocate(100);
    Plane p;
    QTest::ignoreMessage(QtWarningMsg, "Media::Plane: fractional number of lines 100 30");
    // 100 bytes at a stride of 30 make three whole lines. The 10 bytes left over are warned about
    // and not counted as a line.
    p.init(Mem::Section::whole(block), 30, 20);
    QCOMPARE(p.lineCount(), 3);

    // Fewer source line bytes than the destination wants: each line is refused.
    OwnedPicture a = make(PackingYuv444p, 8, 2), b = make(PackingYuv444p, 16, 2);
    fill(b.picture().plane(0), [](int l, int x) { return uint8_t(l * 16 + x); });
    fill(a.picture().plane(0), [](int, int) { return uint8_t(0xee); });
    for (int line = 0; line < 2; ++line) {
        // Each of the two lines gives both messages: the 16-byte request is cut to the 8 bytes the
        // source line has, and the copy then refuses the unequal sizes.
        QTest::ignoreMessage(QtWarningMsg, "Mem::SectionBase subsection end adjusted to 8");
        QTest::ignoreMessage(QtWarningMsg, "Mem::Section::setFrom - sizes don't match 16 8");
    }
    Plane::copyLines(b.picture().plane(0), 0, a.picture().plane(0), 0, 2);
    // The destination keeps its own value, 1 * 16 + 3 = 19, and not the 0xee of the source.
    QCOMPARE(int(at(b.picture().plane(0), 1, 3)), 19);
    // More source line bytes: the first destination-line-bytes of each line.
    Plane::copyLines(a.picture().plane(0), 0, b.picture().plane(0), 0, 2);
    // The last byte that fits now holds the source value 1 * 16 + 7 = 23 in place of 0xee.
    QCOMPARE(int(at(a.picture().plane(0), 1, 7)), 23);
}

void TestPicture::planeFieldCopyStaysInsideTheSource()
{
    OwnedPicture frame = make(PackingYuv444p, 4, 1080), field = make(PackingYuv444p, 4, 540);
    fill(frame.picture().plane(0), [](int l, int) { return uint8_t(l & 0xff); });
    Plane::copyField(field.picture().plane(0), frame.picture().plane(0), true);
    QCOMPARE(int(at(field.picture().plane(0), 539, 0)), 1078 & 0xff);
    Plane::copyField(field.picture().plane(0), frame.picture().plane(0), false);
    QCOMPARE(int(at(field.picture().plane(0), 539, 0)), 1079 & 0xff);
    // A source too short for the destination: the copy stops at its end.
    OwnedPicture shortFrame = make(PackingYuv444p, 4, 9);
    fill(shortFrame.picture().plane(0), [](int, int) { return uint8_t(7); });
    Plane::copyField(field.picture().plane(0), shortFrame.picture().plane(0), false);
    QCOMPARE(int(at(field.picture().plane(0), 3, 0)), 7);
    QCOMPARE(int(at(field.picture().plane(0), 4, 0)), 9);
}

void TestPicture::debugForm()
{
    OwnedPicture p = make(PackingYuv422p, 8, 4);
    QString text;
    // Given a string, QDebug writes there and not to the message handler, so no message has to be
    // announced.
    QDebug(&text) << p.picture();
    QVERIFY(text.startsWith("Picture: \n geometry      : 8x4"));
    QVERIFY(text.contains("\n pixel packing : yuv422p"));
    QVERIFY(text.contains("\n bit depth     : 8"));
    QVERIFY(text.contains("\n dominance     : progressive"));
}

QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
