/*
 * Tests several small media value types that share no state: data encodings, bit rates, bit depth
 * names, frame data and the audio sample cadence. The frame data case is about who keeps the
 * memory alive, and the cadence case about sums that stay exact over a long run.
 */
#include "media/bitrate.h"
#include "media/dataencoding.h"
#include "media/framedata.h"
#include "media/pixelpacking.h"
#include "media/samplecadence.h"

#include <QTest>

using namespace Media;

class TestDataEncoding : public QObject
{
    Q_OBJECT

private slots:
    void registry();
    void bitrates();
    void bitDepthNames();
    void frameData();
    void sampleCadence_data();
    void sampleCadence();
};

void TestDataEncoding::registry()
{
    const struct { int id; int bits; const char *name; } rows[] = {
        {1, 0, "unknown"},       {2, 8, "rawVbi8bit"},         {3, 10, "rawVbi10bit"},   {4, 10, "rawAnc10bit"},
        {100, 8, "qtClosedCaptions"}, {101, 8, "qtCcCEA608"}, {102, 8, "qtCcCEA708"},   {200, 10, "matroxRaw10bit"},
        {201, 16, "matroxAnc16bit"}, {300, 8, "mxfData"},
    };
    const QList<DataEncoding> all = DataEncoding::all();
    QCOMPARE(all.size(), 10);
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(all[i].id(), rows[i].id);
        QCOMPARE(all[i].bits(), rows[i].bits);
        QCOMPARE(all[i].internalName(), QString(rows[i].name));
        QCOMPARE(DataEncoding::fromId(rows[i].id).internalName(), QString(rows[i].name));
    }
    // Id 5 lies in the gap between 4 and 100. A miss gives the null encoding with id 0, which is
    // not the listed "unknown" with id 1.
    const DataEncoding missing = DataEncoding::fromId(5);
    QCOMPARE(missing.id(), 0);
    QCOMPARE(missing.bits(), 0);
    QCOMPARE(missing.internalName(), QString("null"));
    QCOMPARE(DataEncoding().internalName(), QString("null"));
}

void TestDataEncoding::bitrates()
{
    QVERIFY(!Bitrate().isSet());
    QCOMPARE(Bitrate(145.0).toBitsPerSecond(), 145000000);
    QCOMPARE(Bitrate::fromBitsPerSecond(36000000).megabitsPerSecond(), 36.0);
    // The fraction is cut off, not rounded: 56666666.67 becomes 56666666.
    QCOMPARE(Bitrate(170.0 / 3).toBitsPerSecond(), 56666666);
    QCOMPARE(Bitrate(-1.5).toBitsPerSecond(), -1500000);
    // Too large for 32 bits, so the result stops at the top of the range. A bare cast would be
    // undefined in C++, as it would for NaN.
    QCOMPARE(Bitrate(1e12).toBitsPerSecond(), std::numeric_limits<qint32>::max());
    QCOMPARE(Bitrate(std::numeric_limits<double>::quiet_NaN()).toBitsPerSecond(), 0);
}

void TestDataEncoding::bitDepthNames()
{
    const QList<QPair<int, QString>> names = {{1, "1-bit"},   {5, "5-bit"},   {8, "8-bit"}, {10, "10-bit"},
                                              {12, "12-bit"}, {16, "16-bit"}, {24, "?-bit"}, {0, "?-bit"}};
    for (const auto &pair : names)
        QCOMPARE(bitDepthName(pair.first), pair.second);
}

void TestDataEncoding::frameData()
{
    const FrameData empty;
    QVERIFY(empty.isEmpty());
    // This is the id of "unknown" in the registry, not the 0 of the null encoding.
    QCOMPARE(empty.encoding(), 1);

    // Declared outside the inner block so that it outlives the memory it points to.
    Mem::Section section;
    {
        const Mem::BlockPtr block = Mem::Section::allocate(16);
        section = Mem::Section::whole(block);
        section.zero();
    }
    // The section alone does not keep its block; the frame data must hold it.
    QVERIFY(section.isNull());

    Mem::BlockPtr block = Mem::Section::allocate(16);
    FrameData data(4, 101, 8, Mem::Section::whole(block));
    QCOMPARE(data.count(), 4);
    QCOMPARE(data.encoding(), 101);
    QCOMPARE(data.bits(), 8);
    QVERIFY(!data.isEmpty());
    // The weak pointer watches the memory without keeping it, so after the reset it is the frame
    // data that holds it.
    const Mem::WeakBlockPtr weak = block;
    block.reset();
    QVERIFY(!weak.expired());
    QCOMPARE(data.section().size(), 16u);
}

void TestDataEncoding::sampleCadence_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QList<int>>("samples");
    // A frame is 48000 * 1001 / 30000 = 1601.6 samples. The end of each frame is rounded up to
    // 1602, 3204, 4805, 6407 and 8008, and the row holds the differences.
    QTest::newRow("29.97 at 48k") << FrameRate(30000, 1001, true) << 48000 << QList<int>{1602, 1602, 1601, 1602, 1601};
    QTest::newRow("25 at 48k") << FrameRate(25, 1, false) << 48000 << QList<int>{1920, 1920, 1920, 1920, 1920};
    QTest::newRow("23.976 at 48k") << FrameRate(24000, 1001, false) << 48000
                                   << QList<int>{2002, 2002, 2002, 2002, 2002};
    // 800.8 samples a frame, rounded up the same way, gives 801 four times and then 800 to land on
    // 4004.
    QTest::newRow("59.94 at 48k") << FrameRate(60000, 1001, false) << 48000 << QList<int>{801, 801, 801, 801, 800};
}

void TestDataEncoding::sampleCadence()
{
    QFETCH(FrameRate, rate);
    QFETCH(int, sampleRate);
    QFETCH(QList<int>, samples);
    const SampleCadence cadence(rate, sampleRate);
    qint64 total = 0;
    for (int frame = 0; frame < samples.size(); ++frame) {
        QCOMPARE(cadence.firstSampleOfFrame(frame), total);
        QCOMPARE(cadence.samplesInFrame(frame), samples[frame]);
        total += samples[frame];
    }
    // A day on, whole cycles still add up exactly: the cadence never drifts.
    const qint64 cycles = 1000000;
    // At 29.97 this is 1000000 * 8008 samples, more than 32 bits can hold.
    QCOMPARE(cadence.firstSampleOfFrame(cycles * samples.size()), cycles * total);
}

QTEST_GUILESS_MAIN(TestDataEncoding)
#include "tst_dataencoding.moc"
