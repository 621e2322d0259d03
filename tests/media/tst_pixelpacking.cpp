/*
 * Checks the names, bit depths, layouts and byte counts of pixel packings against literal numbers.
 * The table-driven tests take plain ints from a _data slot and cast them to PixelPacking before
 * asking PackingImpl::forPacking for the layout. The program plays two parts: started normally it
 * runs the tests, and started with --misuse and a key it makes one forbidden call, which lets
 * misuseIsFatal watch a process die without dying itself.
 */
#include "media/packing.h"
#include "media/pixelpacking.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstring>

using namespace Media;
using TestSupport::MessageLog;

class TestPixelPacking : public QObject
{
    Q_OBJECT

private slots:
    void namesAndDepths();
    void layoutsExist();
    void lineBytes_data();
    void lineBytes();
    void frameBytes_data();
    void frameBytes();
    void blocks();
    void misuseIsFatal_data();
    void misuseIsFatal();
};

void TestPixelPacking::namesAndDepths()
{
    // value, name, bits: the whole table, with the unnamed values and the edges.
    const struct { int value; const char *name; int bits; } rows[] = {
        {0, "invalid", 8},       {1, "yuv411", 8},      {2, "yuv411p", 8},     {3, "yuv420", 8},
        {4, "yuv420p", 8},       {5, "yuv422", 8},      {6, "yuv422_10", 10},  {7, "yuvmatrox422_10", 10},
        {8, "yuv422p", 8},       {9, "yuv422p10", 10},  {10, "yuv444", 8},     {11, "yuv444p", 8},
        {12, "yuv444p10", 10},   {13, "yuv444p12", 12}, {14, "rgb", 8},        {15, "rgb555le", 5},
        {16, "rgba", 8},         {17, "rgb_studio", 8}, {18, "rgba_studio", 8}, {19, "uyvy422", 8},
        {20, "uyvy10", 10},      {21, "rgbaja10", 10},  {22, "argb", 8},       {23, "bgra", 8},
        {24, "rgbpal8", 8},      {25, "mono", 1},       {26, "bayer", 8},      {27, "bgr", 8},
        {28, "error", 10},       {29, "argb16", 16},    {30, "rgb16", 16},     {31, "rgb16p", 16},
        {32, "rgb12p", 12},      {33, "yuv422_12", 12}, {34, "yuv444_12", 12}, {35, "yuv444_10", 10},
        {36, "yuv4444_fl32", 32}, {37, "error", 10},    {38, "error", 12},     {39, "error", 8},
        {1000, "error", 8},      {-1, "error", 8},
    };
    // Values go in as plain ints, so 1000 and -1 are looked up like the rest. Name and depth are
    // checked separately because one does not follow from the other: 37, 38 and 39 share the name
    // "error" but give 10, 12 and 8 bits.
    for (const auto &row : rows) {
        QCOMPARE(pixelPackingName(row.value), QString(row.name));
        QCOMPARE(pixelPackingBitDepth(row.value), row.bits);
    }
}

void TestPixelPacking::layoutsExist()
{
    QList<int> without;
    // The value 0, named "invalid", is not in the expected list because it does have a layout.
    for (int packing = 0; packing <= 40; ++packing) {
        if (!PackingImpl::hasLayout(packing))
            without << packing;
    }
    QCOMPARE(without, QList<int>({6, 26, 28, 39, 40}));
    QCOMPARE(PackingImpl::forPacking(PackingYuv422p).planeCount(), 3);
    QCOMPARE(PackingImpl::forPacking(PackingRgb12p).planeCount(), 3);
    QCOMPARE(PackingImpl::forPacking(PackingUyvy10).planeCount(), 1);
    QCOMPARE(PackingImpl::forPacking(PackingUyvy10).packing(), PackingUyvy10);
    // Asking for the invalid packing's layout is fine; only using it is fatal.
    QCOMPARE(PackingImpl::forPacking(PackingInvalid).packing(), PackingInvalid);
}

void TestPixelPacking::lineBytes_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("plane");
    QTest::addColumn<uint>("tight");
    QTest::addColumn<uint>("padded");
    QTest::addColumn<bool>("warns");
    // Six uyvy10 pixels take 16 bytes, so 1280 pixels need 3413.3 bytes, rounded up to 3414; the
    // padded length is the next multiple of 128, here 27 * 128 = 3456.
    QTest::newRow("uyvy10 1920") << 20 << 1920 << 0 << 5120u << 5120u << false;
    QTest::newRow("uyvy10 1280") << 20 << 1280 << 0 << 3414u << 3456u << false;
    QTest::newRow("uyvy10 6") << 20 << 6 << 0 << 16u << 128u << false;
    QTest::newRow("matrox 1920") << 7 << 1920 << 0 << 4800u << 4864u << false;
    // A width that does not fill whole groups gives 0 bytes and a warning: 1921 mono pixels are
    // not a multiple of 8, while 1920 give 240 bytes.
    QTest::newRow("mono 1921") << 25 << 1921 << 0 << 0u << 0u << true;
    QTest::newRow("mono 1920") << 25 << 1920 << 0 << 240u << 240u << false;
    QTest::newRow("yuv420 packed 1922") << 3 << 1922 << 0 << 0u << 0u << true;
    QTest::newRow("yuv420 packed 1920") << 3 << 1920 << 0 << 2400u << 2400u << false;
    QTest::newRow("rgba 1920") << 16 << 1920 << 0 << 7680u << 7680u << false;
    // Chroma widths round down: 1919 / 4 gives 479 and 1921 / 2 gives 960.
    QTest::newRow("yuv411p chroma 1919") << 2 << 1919 << 1 << 479u << 479u << false;
    QTest::newRow("yuv420p chroma 1921") << 4 << 1921 << 2 << 960u << 960u << false;
    QTest::newRow("yuv422p10 chroma 1920") << 9 << 1920 << 1 << 1920u << 1920u << false;
    QTest::newRow("rgb16p plane 2") << 31 << 100 << 2 << 200u << 200u << false;
}

void TestPixelPacking::lineBytes()
{
    QFETCH(int, packing);
    QFETCH(int, width);
    QFETCH(int, plane);
    QFETCH(uint, tight);
    QFETCH(uint, padded);
    QFETCH(bool, warns);
    MessageLog log;
    const Packing layout = PackingImpl::forPacking(PixelPacking(packing));
    QCOMPARE(layout.bytesPerLine(width, plane), quint32(tight));
    QCOMPARE(layout.bytesPerLine(FrameSize(width, 10), plane), quint32(tight));
    QCOMPARE(layout.fullBytesPerLine(FrameSize(width, 10), plane), quint32(padded));
    // bytesForPlane multiplies the tight length, not the padded one, by the lines of the plane.
    // The height is 10, but the chroma planes of packing 4, yuv420p, have half the lines: 960 * 5
    // = 4800.
    QCOMPARE(layout.bytesForPlane(FrameSize(width, 10), plane), quint32(tight) * (plane && packing == 4 ? 5 : 10));
    QCOMPARE(!log.warnings().isEmpty(), warns);
    if (warns)
        QVERIFY(log.warnings().first().startsWith("PackedPackingImpl: doesn't work for this width"));
}

void TestPixelPacking::frameBytes_data()
{
    QTest::addColumn<int>("packing");
    QTest::addColumn<FrameSize>("size");
    QTest::addColumn<QList<uint>>("planes");
    QTest::addColumn<uint>("frame");
    QTest::newRow("yuv422p hd") << 8 << FrameSize(1920, 1080) << QList<uint>{2073600, 1036800, 1036800} << 4147200u;
    // Both chroma dimensions round down: 960 * 540 = 518400 bytes a plane, beside 1921 * 1081 =
    // 2076601 of luma.
    QTest::newRow("yuv420p odd") << 4 << FrameSize(1921, 1081) << QList<uint>{2076601, 518400, 518400}
                                 << 3113401u;
    QTest::newRow("rgba hd") << 16 << FrameSize(1920, 1080) << QList<uint>{8294400} << 8294400u;
    // Full sizes count padded lines: 3456 * 720, not 3414 * 720.
    QTest::newRow("uyvy10 720p padded") << 20 << FrameSize(1280, 720) << QList<uint>{2488320} << 2488320u;
    QTest::newRow("yuv444p12") << 13 << FrameSize(4, 2) << QList<uint>{16, 16, 16} << 48u;
}

void TestPixelPacking::frameBytes()
{
    QFETCH(int, packing);
    QFETCH(FrameSize, size);
    QFETCH(QList<uint>, planes);
    QFETCH(uint, frame);
    const Packing layout = PackingImpl::forPacking(PixelPacking(packing));
    QCOMPARE(layout.planeCount(), planes.size());
    for (int plane = 0; plane < planes.size(); ++plane)
        QCOMPARE(layout.fullBytesForPlane(size, plane), quint32(planes[plane]));
    QCOMPARE(layout.fullBytesForFrame(size), quint32(frame));
}

void TestPixelPacking::blocks()
{
    QList<int> blocky;
    // Starts at 1 because hasBlocks on the invalid packing's layout ends the process; hasLayout is
    // asked first because using a packing without a layout is fatal too.
    for (int packing = 1; packing <= 38; ++packing) {
        if (PackingImpl::hasLayout(packing) && PackingImpl::forPacking(PixelPacking(packing)).hasBlocks())
            blocky << packing;
    }
    QCOMPARE(blocky, QList<int>({1, 3, 7, 20, 25}));
    QCOMPARE(PackingImpl::forPacking(PackingYuvMatrox422_10).pixelsPerBlock(0), 16);
    QCOMPARE(PackingImpl::forPacking(PackingUyvy10).pixelsPerBlock(0), 1);
    QCOMPARE(PackingImpl::forPacking(PackingYuv420p).pixelsPerBlock(1), 1);
}

void TestPixelPacking::misuseIsFatal_data()
{
    QTest::addColumn<QString>("misuse");
    QTest::addColumn<QString>("message");
    QTest::newRow("null layout") << "null-layout" << "NullPackingImpl::planeCount called";
    // The key asks for hasBlocks, yet the message names fullBytesForFrame: that is the call in
    // which the null layout stops. The keys must match the strings main compares.
    QTest::newRow("null layout blocks") << "null-blocks" << "NullPackingImpl::fullBytesForFrame called";
    QTest::newRow("no layout") << "no-layout" << "PackingImpl: unknown PixelPacking";
}

void TestPixelPacking::misuseIsFatal()
{
    // A programming error ends the program: run it in a child process.
    QFETCH(QString, misuse);
    QFETCH(QString, message);
    QProcess child;
    const QStringList self = TestSupport::selfCommand();
    child.start(self.first(), self.mid(1) + QStringList{"--misuse", misuse});
    QVERIFY(child.waitForFinished(30000));
    // A child that survived would return the plane count as its exit code, which can be nonzero as
    // well, so the text on standard error has to settle whether the right misuse ended it.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    QVERIFY2(child.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must come before qExec, which would try to parse --misuse as an option of its own.
    if (argc == 3 && std::strcmp(argv[1], "--misuse") == 0) {
        const QByteArray misuse(argv[2]);
        if (misuse == "null-layout")
            return PackingImpl::forPacking(PackingInvalid).planeCount();
        if (misuse == "null-blocks")
            return PackingImpl::forPacking(PackingInvalid).hasBlocks();
        // Reached by "no-layout", which is not compared by name; yuv422_10 is one of the packings
        // layoutsExist lists as having no layout.
        return PackingImpl::forPacking(PackingYuv422_10).planeCount();
    }
    TestPixelPacking test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pixelpacking.moc"
