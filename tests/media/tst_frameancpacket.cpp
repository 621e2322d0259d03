/*
 * Checks two byte-level helpers of the media code: the scan for H.264 parameter sets and the
 * unpacking of a caption sample into a packet. QTest runs a test slot once for each row built by
 * the slot of the same name plus _data, so the column names and types there must match the QFETCH
 * lines.
 */
#include "media/frameancpacket.h"

#include <QtTest>

using Media::FrameAncPacket;

class TestFrameAncPacket : public QObject
{
    Q_OBJECT

private slots:
    void parameterSets_data();
    void parameterSets();
    void captionSample_data();
    void captionSample();
};

void TestFrameAncPacket::parameterSets_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("found");
    QTest::newRow("4-byte codes, sps then pps") << QByteArray::fromHex("00000001674d0028000000016800") << true;
    QTest::newRow("3-byte codes, pps then sps") << QByteArray::fromHex("0000016800000167") << true;
    // The unit type is the low five bits of the byte after the start code: 0x47 & 0x1f is 7 (SPS)
    // and 0x28 & 0x1f is 8 (PPS).
    QTest::newRow("nal_ref_idc bits ignored") << QByteArray::fromHex("00000147000001280000") << true;
    QTest::newRow("sps only") << QByteArray::fromHex("000000016700000167") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("start code at the very end") << QByteArray::fromHex("0000000167000001") << false;
    QTest::newRow("types inside a body are not units") << QByteArray::fromHex("0000016567686768") << false;
    QTest::newRow("idr slice between") << QByteArray::fromHex("00000167000001650000000168") << true;
}

void TestFrameAncPacket::parameterSets()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, found);
    QCOMPARE(Media::hasSpsAndPps(data), found);
}

void TestFrameAncPacket::captionSample_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("payload");
    QTest::newRow("20 bytes") << 20 << 12;
    QTest::newRow("8 bytes") << 8 << 0;
    QTest::newRow("3 bytes") << 3 << 0;
}

void TestFrameAncPacket::captionSample()
{
    QFETCH(int, size);
    QFETCH(int, payload);
    QByteArray sample(size, '\0');
    // Numbered bytes show where the cut falls: of 20 bytes the payload starts at value 8 and holds
    // 12, while mid(8) of 3 bytes is empty.
    for (int i = 0; i < size; ++i)
        sample[i] = char(i);
    const FrameAncPacket p = FrameAncPacket::fromCaptionSample(sample);
    QCOMPARE(p.payload, sample.mid(8));
    QCOMPARE(p.payload.size(), payload);
    QCOMPARE(p, FrameAncPacket(0, 1, 0, 0, 1, 1, 0, 0, sample.mid(8)));
}

QTEST_GUILESS_MAIN(TestFrameAncPacket)
#include "tst_frameancpacket.moc"
