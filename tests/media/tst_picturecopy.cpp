/*
 * Checks where picture copies put their samples: whole lines, active areas, Matrox blocks and
 * woven fields. Sources are filled with values that depend on the position, so a sample read back
 * tells which line or column it came from. Some tests lay a second view with another active area
 * over the same planes, and what a copy writes through that view shows in the picture below.
 */
#include "media/ownedpicture.h"
#include "media/pixeltransfer.h"
#include "media_picturefixtures.h"

#include <QtTest>

using namespace Media;
using namespace PictureFixtures;

namespace {

// Right and bottom name the first column and line past the area: 16, 48, 8, 24 is 32 columns by 16
// lines. Plane pointers and strides pass through unchanged, so positions still count from the
// whole frame.
Picture withActive(const Picture &p, int left, int right, int top, int bottom)
{
    // The same memory seen with another active area.
    return Picture(p.packing(), p.dominance(), p.physicalDominance(),
                   FrameGeometry(p.frameSize(), left, right, top, bottom), p.plane(0).data(), p.plane(0).stride(),
                   p.plane(1).data(), p.plane(1).stride(), p.plane(2).data(), p.plane(2).stride());
}

} // namespace

class TestPictureCopy : public QObject
{
    Q_OBJECT

private slots:
    void activeLines_data();
    void activeLines();
    void chromaPositionsFollowThePlane();
    void matroxRectangles();
    void weaveAndExtractFields();
};

void TestPictureCopy::activeLines_data()
{
    QTest::addColumn<int>("firstSourceLine");
    QTest::addColumn<int>("expectedFirst");
    QTest::newRow("no numbers") << -1 << 0;
    QTest::newRow("from line 8") << 8 << 8;
    QTest::newRow("past the end: whole area") << 16 << 0;
}

void TestPictureCopy::activeLines()
{
    QFETCH(int, firstSourceLine);
    QFETCH(int, expectedFirst);
    OwnedPicture src = make(PackingYuv444p, 64, 1088), dst = make(PackingYuv444p, 64, 1080);
    for (int k = 0; k < 3; ++k)
        fill(src.picture().plane(k), [](int l, int) { return uint8_t(l % 251); });
    Picture::copyActiveLines(dst.picture(), src.picture(), firstSourceLine);
    // Source lines from expectedFirst: whole-width pictures copy whole lines,
    // as many as the destination has.
    QCOMPARE(int(at(dst.picture().plane(0), 0, 0)), expectedFirst % 251);
    QCOMPARE(int(at(dst.picture().plane(2), 1079, 5)), (expectedFirst + 1079) % 251);
}

void TestPictureCopy::chromaPositionsFollowThePlane()
{
    // A yuv420p picture whose active area starts at line 8 (and column 16):
    // chroma goes from chroma line 4 to chroma line 4.
    OwnedPicture src = make(PackingYuv420p, 64, 32), dst = make(PackingYuv420p, 64, 32);
    for (int k = 0; k < 3; ++k) {
        fill(src.picture().plane(k), [](int l, int x) { return uint8_t(l * 8 + x); });
        fill(dst.picture().plane(k), [](int, int) { return uint8_t(0); });
    }
    Picture s = withActive(src.picture(), 16, 48, 8, 24);
    Picture d = withActive(dst.picture(), 16, 48, 8, 24);
    Picture::copyActiveArea(d, s);
    QCOMPARE(int(at(d.plane(1), 4, 8)), 4 * 8 + 8);
    QCOMPARE(int(at(d.plane(1), 3, 8)), 0);
    QCOMPARE(int(at(d.plane(1), 11, 23)), 11 * 8 + 23);
    QCOMPARE(int(at(d.plane(1), 12, 8)), 0);
    QCOMPARE(int(at(d.plane(0), 8, 16)), uint8_t(8 * 8 + 16));
    QCOMPARE(int(at(d.plane(0), 8, 15)), 0);
}

void TestPictureCopy::matroxRectangles()
{
    // 64 x 2 Matrox pictures whose active areas start at column 8 (inside a
    // block: re-packed) or column 16 (on a block: bytes copied).
    for (int left : {8, 16}) {
        OwnedPicture src = make(PackingYuvMatrox422_10, 64, 2), dst = make(PackingYuvMatrox422_10, 64, 2);
        const int stride = src.picture().plane(0).stride();
        // Two samples per pixel make 128 per line. A block packs 32 of them, 16 pixels, into 40
        // bytes at 10 bits each, so a line has 4 blocks.
        std::vector<uint16_t> samples(64 * 2 * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = uint16_t((i * 37) % 1024);
        for (int line = 0; line < 2; ++line)
            for (int b = 0; b < 4; ++b)
                encodeMatroxBlock(&samples[size_t(line) * 128 + b * 32],
                                  src.picture().plane(0).data().data() + line * stride + b * 40);
        Mem::Section(dst.picture().plane(0).data()).zero();
        const Plane &sp = src.picture().plane(0), &dp = dst.picture().plane(0);
        Picture s(PackingYuvMatrox422_10, 1, 0, FrameGeometry(FrameSize(64, 2), left, left + 32, 0, 2), sp.data(),
                  sp.stride(), ColorTable());
        Picture d(PackingYuvMatrox422_10, 1, 0, FrameGeometry(FrameSize(64, 2), 0, 32, 0, 2), dp.data(), dp.stride(),
                  ColorTable());
        Picture::copyActiveArea(d, s);
        for (int line = 0; line < 2; ++line)
            for (int b = 0; b < 2; ++b) {
                uint16_t pairs[32];
                decodeMatroxBlock(dp.data().constData() + line * stride + b * 40, pairs);
                // Four samples per pixel pair: left 8 starts 16 samples into the line, half a
                // block, and left 16 starts at sample 32, the second block.
                QCOMPARE(memcmp(pairs, &samples[size_t(line) * 128 + (left / 2) * 4 + b * 32], sizeof pairs), 0);
            }
    }
}

void TestPictureCopy::weaveAndExtractFields()
{
    OwnedPicture first = make(PackingYuv444p, 1920, 540), second = make(PackingYuv444p, 1920, 540),
                 frame = make(PackingYuv444p, 1920, 1080);
    for (int k = 0; k < 3; ++k) {
        // Plane k of the woven frame must then hold line + k: the first picture supplies the even
        // lines, the second the odd ones.
        fill(first.picture().plane(k), [k](int l, int) { return uint8_t(2 * l + k); });
        fill(second.picture().plane(k), [k](int l, int) { return uint8_t(2 * l + 1 + k); });
    }
    Picture::weaveFields(frame.picture(), first.picture(), second.picture());
    for (int line : {0, 1, 2, 3, 1078, 1079})
        QCOMPARE(int(at(frame.picture().plane(2), line, 100)), (line + 2) & 255);
    OwnedPicture field = make(PackingYuv444p, 1920, 540);
    Picture::extractField(field.picture(), frame.picture(), false);
    for (int line : {0, 1, 539})
        QCOMPARE(int(at(field.picture().plane(0), line, 7)), (2 * line + 1) & 255);
    // Other packings are not woven.
    OwnedPicture a = make(PackingUyvy422, 8, 2), b = make(PackingUyvy422, 8, 2), out = make(PackingUyvy422, 8, 4);
    fill(a.picture().plane(0), [](int, int) { return uint8_t(1); });
    Mem::Section(out.picture().plane(0).data()).zero();
    Picture::weaveFields(out.picture(), a.picture(), b.picture());
    QCOMPARE(out.wholeBuffer().toByteArray(), QByteArray(8 * 2 * 4, '\0'));
}

QTEST_GUILESS_MAIN(TestPictureCopy)
#include "tst_picturecopy.moc"
