#include "util/bitreader.h"

#include <QtTest>

#include <random>

using Binary::BitReader;

namespace {

Mem::Section sectionOf(QByteArray &bytes, Mem::BlockPtr &keep)
{
    keep = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
    return Mem::Section::whole(keep);
}

// The bits of the bytes as text, most significant first: the reference the
// reader is checked against.
QString bitString(const QByteArray &bytes)
{
    QString bits;
    for (char c : bytes)
        bits += QStringLiteral("%1").arg(quint8(c), 8, 2, QLatin1Char('0'));
    return bits;
}

} // namespace

class TestBitReader : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAcrossByteBoundaries();
    void randomFieldWidthsAgreeWithTheBitString();
    void endOfData();
    void matchBytesDropsTheRestOfTheCurrentByte();
};

void TestBitReader::fieldsAcrossByteBoundaries()
{
    QByteArray bytes = QByteArray::fromHex("b50f");
    Mem::BlockPtr keep;
    BitReader reader(sectionOf(bytes, keep));
    QCOMPARE(reader.readBits(3).value, 5u);
    QCOMPARE(reader.bytePosition(), qint64(0));
    QCOMPARE(reader.readBits(7).value, 84u);
    QCOMPARE(reader.bytePosition(), qint64(1));
    QCOMPARE(reader.readBits(6).value, 15u);
    QCOMPARE(reader.bytePosition(), qint64(2));

    const Binary::Result<quint32> none = reader.readBits(0);
    QVERIFY(none.ok);
    QCOMPARE(none.value, 0u);
    QVERIFY(reader.skipBits(-3));
}

void TestBitReader::randomFieldWidthsAgreeWithTheBitString()
{
    std::mt19937 random(7);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random());
    const QString bits = bitString(bytes);
    Mem::BlockPtr keep;
    BitReader reader(sectionOf(bytes, keep));

    int at = 0;
    while (true) {
        const int kind = int(random() % 3);
        const int n = kind == 1 ? int(random() % 65) : int(random() % 33);
        if (at + n > bits.size())
            break;
        const QString expected = bits.mid(at, n);
        if (kind == 0) {
            const Binary::Result<quint32> r = reader.readBits(n);
            QVERIFY(r.ok);
            QCOMPARE(r.value, n ? quint32(expected.toULongLong(nullptr, 2)) : 0u);
        } else if (kind == 1) {
            const Binary::Result<quint64> r = reader.readBits64(n);
            QVERIFY(r.ok);
            QCOMPARE(r.value, n ? quint64(expected.toULongLong(nullptr, 2)) : 0u);
        } else {
            QVERIFY(reader.skipBits(n));
        }
        at += n;
        QCOMPARE(reader.bytePosition(), qint64(at / 8));
    }
}

void TestBitReader::endOfData()
{
    QByteArray bytes = QByteArray::fromHex("ff00ff");
    Mem::BlockPtr keep;
    {
        BitReader reader(sectionOf(bytes, keep));
        QVERIFY(reader.skipBits(20));
        QTest::ignoreMessage(QtWarningMsg, "Reader: at end of section");
        const Binary::Result<quint32> r = reader.readBits(5);
        QVERIFY(!r.ok);
        QCOMPARE(r.value, 0u);
    }
    {
        BitReader reader(sectionOf(bytes, keep));
        QVERIFY(reader.skipBits(3));
        QTest::ignoreMessage(QtWarningMsg, "Reader: at end of section");
        QVERIFY(!reader.skipBits(40));
        QCOMPARE(reader.bytePosition(), qint64(3));
    }
    {
        // Over a section of a larger block, the reader stops at the section's end.
        BitReader reader(Mem::Section::whole(keep).mid(1, 1));
        QCOMPARE(reader.readBits(8).value, 0u);
        QTest::ignoreMessage(QtWarningMsg, "Reader: at end of section");
        QVERIFY(!reader.readBits(1).ok);
    }
}

void TestBitReader::matchBytesDropsTheRestOfTheCurrentByte()
{
    // The first byte holds 000 and then the start of a pattern that must not
    // count: only whole bytes after the current one are searched.
    QByteArray bytes = QByteArray::fromHex("00000001a50000" "01e7");
    Mem::BlockPtr keep;
    BitReader reader(sectionOf(bytes, keep));
    QCOMPARE(reader.readBits(3).value, 0u);
    QVERIFY(reader.matchBytes(QByteArray::fromHex("000001")));
    QCOMPARE(reader.bytePosition(), qint64(4));
    QCOMPARE(reader.readBits(4).value, 0xau);
    QVERIFY(reader.matchBytes(QByteArray::fromHex("000001")));
    QCOMPARE(reader.readBits(3).value, 0x7u);
    QVERIFY(!reader.matchBytes(QByteArray::fromHex("000001")));
}

QTEST_GUILESS_MAIN(TestBitReader)
#include "tst_bitreader.moc"
