/*
 * Checks how a fourcc, a width and a height become plane strides, offsets and a total size, and
 * how a codec frame built on such a layout presents its memory as a picture. Where a test slot has
 * a partner ending in _data, Qt Test runs it once per row of that table. The layout tests call
 * planeLayoutFor() and planeOffsetsFor() directly, where 0 means success and 1 a refusal. The
 * frame tests go through CodecFrame, which derives the fourcc from packing, bit depth and the yuv
 * flag.
 */
#include "media/reader/codec/codecframe.h"
#include "media/reader/codec/planelayout.h"
#include "util/kelmerror.h"
#include "support/messagelog.h"

#include <QTest>

using namespace Media;

class TestPlaneLayout : public QObject
{
    Q_OBJECT

private slots:
    void layouts_data();
    void layouts();
    void refusals_data();
    void refusals();
    void pointOffsets_data();
    void pointOffsets();
    void tableHas140Codes();
    void codecFrame_data();
    void codecFrame();
    void codecFrameRefusesOtherDepths();
};

void TestPlaneLayout::layouts_data()
{
    QTest::addColumn<QString>("fourcc");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<int>>("strides");
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<int>("total");
    // Chroma has half the width and the full height: luma takes 1920 * 1080 = 2073600 bytes and
    // each chroma plane half of that, so the third plane starts at 3110400 and the total is
    // 4147200.
    QTest::newRow("YV16 1080") << "YV16" << 1920 << 1080 << QList<int>{1920, 960, 960}
                               << QList<int>{0, 1920 * 1080, 1920 * 1080 * 3 / 2} << 1920 * 1080 * 2;
    // v210 packs 48 pixels into 128 bytes: 1920 / 48 = 40 blocks, and 40 * 128 = 5120 bytes a row.
    QTest::newRow("v210 1920") << "v210" << 1920 << 1080 << QList<int>{5120} << QList<int>{0} << 5120 * 1080;
    // 1280 / 48 is about 26.7, so the row is padded to 27 whole blocks: 27 * 128 = 3456 bytes.
    QTest::newRow("v210 1280 rounds up to 128") << "v210" << 1280 << 720 << QList<int>{3456} << QList<int>{0}
                                                << 3456 * 720;
    // Each 12-bit sample takes two bytes, so 64 samples need 128 bytes a row and 8 rows make 1024
    // bytes a plane.
    QTest::newRow("W412") << "W412" << 64 << 8 << QList<int>{128, 128, 128} << QList<int>{0, 1024, 2048} << 3072;
    QTest::newRow("R36P as W412") << "R36P" << 64 << 8 << QList<int>{128, 128, 128} << QList<int>{0, 1024, 2048}
                                  << 3072;
    QTest::newRow("I420") << "I420" << 64 << 8 << QList<int>{64, 32, 32} << QList<int>{0, 512, 640} << 768;
    QTest::newRow("NV12") << "NV12" << 64 << 8 << QList<int>{64, 64} << QList<int>{0, 512} << 768;
    // The chroma planes keep the luma stride, and their starts are rounded up to 16 rows: 8 luma
    // rows count as 16, which puts the second plane at 64 * 16 = 1024 and the third at 64 * 32 =
    // 2048. The last plane adds only its 4 real rows, so the total is 2304.
    QTest::newRow("IMC1") << "IMC1" << 64 << 8 << QList<int>{64, 64, 64} << QList<int>{0, 1024, 2048} << 64 * (4 + 32);
    QTest::newRow("Y41P") << "Y41P" << 16 << 2 << QList<int>{24} << QList<int>{0} << 48;
}

void TestPlaneLayout::layouts()
{
    QFETCH(QString, fourcc);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<int>, strides);
    QFETCH(QList<int>, offsets);
    PlaneLayout layout;
    const QByteArray code = fourcc.toLatin1();
    // The first character goes into the lowest byte, so "YV16" becomes 0x36315659. The uchar casts
    // keep a character above 127 from being sign-extended over the other bytes.
    const quint32 value = quint32(uchar(code[0])) | quint32(uchar(code[1])) << 8 | quint32(uchar(code[2])) << 16
                          | quint32(uchar(code[3])) << 24;
    QCOMPARE(planeLayoutFor(layout, quint32(width), quint32(height), value, 0), 0);
    QCOMPARE(int(layout.planeCount), strides.size());
    for (int i = 0; i < strides.size(); ++i) {
        QCOMPARE(layout.stride[i], strides[i]);
        QCOMPARE(int(layout.offset[i]), offsets[i]);
    }
    QTEST(int(layout.totalSize), "total");
}

void TestPlaneLayout::refusals_data()
{
    QTest::addColumn<quint32>("fourcc");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("odd width YV16") << fourccCode("YV16") << 1919 << 1080;
    QTest::newRow("odd width v210") << fourccCode("v210") << 1279 << 720;
    // 4:2:0 has one chroma row for two luma rows, so 9 rows cannot be split. YVU9 divides by 4 in
    // both directions, which rules out 6 rows in the next entry.
    QTest::newRow("odd height 4:2:0") << fourccCode("I420") << 64 << 9;
    QTest::newRow("YVU9 height not a multiple of 4") << fourccCode("YVU9") << 64 << 6;
    QTest::newRow("zero size") << fourccCode("I444") << 0 << 8;
    QTest::newRow("unknown fourcc") << fourccCode("ABCD") << 64 << 8;
    // 65535 * 65535 is 4294836225, still just below 2^32, so the pixel count alone would fit in 32
    // bits; the bytes per pixel take the size over the limit.
    QTest::newRow("4 GiB or more") << fourccCode("B32F") << 65535 << 65535;
}

void TestPlaneLayout::refusals()
{
    QFETCH(quint32, fourcc);
    QFETCH(int, width);
    QFETCH(int, height);
    PlaneLayout layout;
    QCOMPARE(planeLayoutFor(layout, quint32(width), quint32(height), fourcc, 0), 1);
    QCOMPARE(layout.totalSize, 0u);
    // An odd height is fine for 4:2:2.
    QCOMPARE(planeLayoutFor(layout, 64, 9, fourccCode("YV16"), 0), 0);
}

void TestPlaneLayout::pointOffsets_data()
{
    QTest::addColumn<quint32>("fourcc");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("offsets");
    // For the point (8, 2) at stride 1920, luma is at 2 * 1920 + 8 = 3848. YV16 chroma has half
    // the stride and half the x: 2 * 960 + 4 = 1924. NV12 chroma is on row 1 with interleaved
    // pairs: 1920 + 8 = 1928.
    QTest::newRow("YV16") << fourccCode("YV16") << 0 << QList<int>{3848, 1924, 1924};
    QTest::newRow("NV12") << fourccCode("NV12") << 0 << QList<int>{3848, 1928};
    QTest::newRow("I444") << fourccCode("I444") << 0 << QList<int>{3848, 3848, 3848};
    // Samples in v210 share 32-bit words, so a single pixel has no byte offset of its own; the
    // point is refused although the format has a layout.
    QTest::newRow("grouped v210") << fourccCode("v210") << 1 << QList<int>{};
    QTest::newRow("unknown") << fourccCode("ABCD") << 1 << QList<int>{};
}

void TestPlaneLayout::pointOffsets()
{
    QFETCH(quint32, fourcc);
    QFETCH(QList<int>, offsets);
    // 9 is none of the expected offsets, so an entry left unwritten shows up. Rows that expect a
    // refusal have an empty list and check the return value alone.
    quint32 out[4] = {9, 9, 9, 9};
    QTEST(planeOffsetsFor(out, 8, 2, fourcc, 1920), "result");
    for (int i = 0; i < offsets.size(); ++i)
        QCOMPARE(int(out[i]), offsets[i]);
}

// Builds 71 codes from the list, 8 for each of the 8 depths from 9 to 16, and 5 extras: 71 + 64 +
// 5 = 140. One code that fourCcInfo() does not find lowers the count, and a new candidate here
// means raising the number.
void TestPlaneLayout::tableHas140Codes()
{
    int known = 0;
    const char digits[] = "0123456789";
    QList<quint32> candidates;
    for (const char *c : {"GRAY", "YV12", "IYUV", "I420", "NV12", "NV21", "IMC1", "IMC2", "IMC3", "IMC4", "010P",
                          "P010", "P016", "YUY2", "YUYV", "YuYv", "UYVY", "UyVy", "YVYU", "VYUY", "YV16", "I422",
                          "v216", "Y210", "Y216", "210P", "P210", "P216", "v210", "AYUV", "VUYA", "YV24", "NV24",
                          "I444", "B32F", "Y32F", "Y410", "Y416", "ARGB", "argb", "BGRA", "RGBA", "BGR4", "BGR3",
                          "R565", "R555", "RGB3", "R24C", "R32C", "b64a", "A64L", "R24P", "R27P", "R30P", "R33P",
                          "R36P", "R39P", "R42P", "R45P", "R48P", "AR10", "AB10", "Y211", "211P", "410P", "CLJR",
                          "411P", "Y41P", "Y411", "YVU9", "YUV9"})
        candidates << (quint32(uchar(c[0])) | quint32(uchar(c[1])) << 8 | quint32(uchar(c[2])) << 16
                       | quint32(uchar(c[3])) << 24);
    for (int bits = 9; bits <= 16; ++bits) {
        // The depth becomes two digits in the upper half of the code: 9 gives "09", which makes
        // "W009", and 12 gives "12", which makes "W412".
        const quint32 tail = quint32(uchar(digits[bits / 10])) << 16 | quint32(uchar(digits[bits % 10])) << 24;
        for (const char *head : {"W0", "X0", "W2", "X2", "W4", "X4"})
            candidates << (quint32(uchar(head[0])) | quint32(uchar(head[1])) << 8 | tail);
        candidates << (quint32(' ') | quint32('Y') << 8 | tail);
        // Here the top byte holds the depth as a plain number, not as a digit.
        candidates << (quint32('P') | quint32('X') << 8 | quint32('Y') << 16 | quint32(bits) << 24);
    }
    for (quint32 extra : {0x10594150u, 0x0a585044u, 0x085a5958u, 0x0c5a5958u, 0x08595850u})
        candidates << extra;
    for (quint32 c : candidates)
        known += fourCcInfo(c) ? 1 : 0;
    QCOMPARE(known, 140);
}

void TestPlaneLayout::codecFrame_data()
{
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<bool>("yuv");
    QTest::addColumn<int>("packing");
    QTest::addColumn<quint32>("fourcc");
    QTest::addColumn<int>("planes");
    QTest::newRow("8-bit") << 8 << true << int(PackingYuv422p) << fourccCode("YV16") << 3;
    QTest::newRow("8-bit 4:2:0") << 8 << true << int(PackingYuv420p) << fourccCode("I420") << 3;
    QTest::newRow("10-bit") << 10 << true << int(PackingUyvy10) << fourccCode("v210") << 1;
    QTest::newRow("12-bit YUV") << 12 << true << int(PackingYuv444p12) << fourccCode("W412") << 3;
    // Packing and depth equal those of the row above; the yuv flag alone turns W412 into R36P.
    QTest::newRow("12-bit RGB") << 12 << false << int(PackingYuv444p12) << fourccCode("R36P") << 3;
}

void TestPlaneLayout::codecFrame()
{
    QFETCH(int, bitDepth);
    QFETCH(bool, yuv);
    QFETCH(int, packing);
    QFETCH(int, planes);
    CodecFrame frame(PixelPacking(packing), 1, 0, FrameGeometry::fromSize(1920, 1080), bitDepth, yuv);
    QVERIFY(frame.isValid());
    QTEST(frame.codecRecord().fourcc, "fourcc");
    QCOMPARE(quintptr(frame.codecRecord().plane[0]) % 16, quintptr(0));
    QCOMPARE(frame.picture().planeCount(), planes);
    // picture() looks into the buffer that the codec record points to, while sharedPicture()
    // further down must return memory of its own.
    QCOMPARE(frame.picture().plane(0).data().constData(), frame.codecRecord().plane[0]);
    if (frame.codecRecord().fourcc == fourccCode("YV16")) {
        // "YV16" stores V before U: the picture's second plane is the third in memory.
        QCOMPARE(frame.picture().plane(1).data().constData(), frame.codecRecord().plane[2]);
        QCOMPARE(frame.picture().plane(2).data().constData(), frame.codecRecord().plane[1]);
    } else if (frame.codecRecord().fourcc == fourccCode("I420")) {
        QCOMPARE(frame.picture().plane(1).data().constData(), frame.codecRecord().plane[1]);
        QCOMPARE(frame.picture().plane(2).data().constData(), frame.codecRecord().plane[2]);
        QCOMPARE(frame.picture().plane(1).stride(), 960);
    }
    std::shared_ptr<OwnedPicture> copy = frame.sharedPicture();
    QVERIFY(copy && !copy->isNull());
    QVERIFY(copy->picture().plane(0).data().constData() != frame.codecRecord().plane[0]);
    // A size that cannot be laid out leaves the frame without planes.
    CodecFrame odd(PackingYuv422p, 1, 0, FrameGeometry::fromSize(1919, 1080), 8, true);
    // The odd width does not make the constructor throw, as a wrong depth does, so a caller has to
    // ask isValid() before using the planes.
    QVERIFY(!odd.isValid());
    QVERIFY(!odd.sharedPicture());
}

void TestPlaneLayout::codecFrameRefusesOtherDepths()
{
    // The log has to exist before the constructor runs, because the refusal is expected twice: as
    // an exception and as a warning.
    TestSupport::MessageLog log;
    bool thrown = false;
    try {
        CodecFrame frame(PackingYuv422p, 1, 0, FrameGeometry::fromSize(64, 8), 16, true);
    } catch (const Exceptions::KelmError &error) {
        thrown = error.message().startsWith("Invalid bitdepth at: ");
    }
    QVERIFY(thrown);
    QVERIFY(log.contains(QtWarningMsg, "Invalid bitdepth at: "));
}

QTEST_GUILESS_MAIN(TestPlaneLayout)
#include "tst_planelayout.moc"
