/*
 * Fixes the bytes that AudioInfo puts on a QDataStream and the rule that turns a channel count
 * into a 32-bit mask. Two helpers write a record to a byte array and read it back, so each golden
 * row is checked in both directions. Other cases read records that are too wide or too short, and
 * send one through a QVariant.
 */
#include "media/audioinfo.h"

#include <QtTest>

using Media::AudioInfo;

namespace {

QByteArray written(const AudioInfo &info)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << info;
    return bytes;
}

AudioInfo read(const QByteArray &bytes, QDataStream::Status *status = nullptr)
{
    QDataStream in(bytes);
    // Starts from ones, so a target left alone by a failed read differs from one reset to zeros.
    AudioInfo info(1, 1, 1, 1);
    in >> info;
    if (status)
        *status = in.status();
    return info;
}

} // namespace

class TestAudioInfo : public QObject
{
    Q_OBJECT

private slots:
    void goldenBytes_data();
    void goldenBytes();
    void foldedAndTruncatedReads();
    void channelCounts_data();
    void channelCounts();
    void travelsInVariants();
};

void TestAudioInfo::goldenBytes_data()
{
    // The form peers read: QBitArray (quint32 bit count, then bytes, bit i in
    // byte i / 8 at bit i % 8), then qint32 sample count, rate and bits, big-endian.
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("hex");
    // Two channels set bits 0 and 1, giving 03 in the first mask byte; 1920 samples are 0x780 and
    // 48000 is 0xbb80.
    QTest::newRow("stereo 48 kHz") << 2 << 1920 << 48000 << 16
                                   << QByteArray("00000020" "03000000" "00000780" "0000bb80" "00000010");
    QTest::newRow("16 channels") << 16 << 1601 << 48000 << 24
                                 << QByteArray("00000020" "ffff0000" "00000641" "0000bb80" "00000018");
    QTest::newRow("empty") << 0 << 0 << 0 << 0
                           << QByteArray("00000020" "00000000" "00000000" "00000000" "00000000");
}

void TestAudioInfo::goldenBytes()
{
    QFETCH(int, channels);
    QFETCH(int, samples);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(QByteArray, hex);
    const AudioInfo info(channels, samples, rate, bits);
    QCOMPARE(written(info).toHex(), hex);
    QCOMPARE(read(QByteArray::fromHex(hex)), info);
}

void TestAudioInfo::foldedAndTruncatedReads()
{
    // 40 bits with bits 0 and 33 set: bit 33 folds onto bit 1.
    const QByteArray folded = QByteArray::fromHex("00000028" "0100000002" "00000001" "00000002" "00000003");
    const AudioInfo info = read(folded);
    QCOMPARE(info.channelMask(), 3u);
    QCOMPARE(info.sampleCount(), 1);
    QCOMPARE(info.bitsPerSample(), 3);
    // A record cut short leaves the target as it was.
    QDataStream::Status status;
    // These 13 of 20 bytes hold the whole mask and sample count but one byte of the rate, so
    // fields already read must not reach the target.
    const AudioInfo untouched = read(QByteArray::fromHex("00000020030000000000078000"), &status);
    QCOMPARE(status, QDataStream::ReadPastEnd);
    QCOMPARE(untouched, AudioInfo(1, 1, 1, 1));
}

void TestAudioInfo::channelCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<uint>("mask");
    QTest::newRow("2") << 2 << 3u;
    QTest::newRow("32") << 32 << 0xffffffffu;
    // Counts above 32 fill the mask and stop there; shifting a 32-bit value by 32 or more would be
    // undefined.
    QTest::newRow("40") << 40 << 0xffffffffu;
    QTest::newRow("-1") << -1 << 0u;
}

void TestAudioInfo::channelCounts()
{
    QFETCH(int, count);
    QFETCH(uint, mask);
    AudioInfo info(count, 1920, 48000, 16);
    QCOMPARE(info.channelMask(), quint32(mask));
    QCOMPARE(info.channelCount(), qBound(0, count, 32));
    // Going down to one channel must clear the bits set before, while the array keeps its 32
    // places.
    info.setChannelCount(1);
    QCOMPARE(info.channels().count(true), 1);
    QCOMPARE(info.channels().size(), 32);
}

void TestAudioInfo::travelsInVariants()
{
    const AudioInfo info(6, 800, 32000, 24);
    // Qt streams a custom type inside a variant under its type name, so this exact name must be
    // registered for the read below.
    QCOMPARE(QMetaType::type("Media::AudioInfo"), qMetaTypeId<AudioInfo>());
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(info);
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QCOMPARE(back.value<AudioInfo>(), info);
}

QTEST_GUILESS_MAIN(TestAudioInfo)
#include "tst_audioinfo.moc"
