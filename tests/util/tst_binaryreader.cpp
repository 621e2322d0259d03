/*
 * Tests Binary::Reader, which reads integers, byte runs and doubles from a section of a QIODevice,
 * and the Binary::Section that describes such a range. Two positions appear throughout: pos()
 * counts from the start of the reader's section, position() from the start of the device. Most
 * tests wrap literal data in Bytes and take readers from it, while the last two use real files.
 * Refusals are part of the expected behaviour, so a failing call is checked for its message and
 * for where it leaves the reader. Those messages are announced with ignoreMessage() before the
 * call or collected by a MessageLog.
 */
#include "support/messagelog.h"
#include "util/binaryreader.h"

#include <QtTest>

#include <limits>
#include <random>

using Binary::Reader;
using TestSupport::MessageLog;

namespace {

// A reader over bytes it keeps alive itself.
struct Bytes
{
    // The buffer keeps a pointer to the member, not to the argument, so a temporary may be passed
    // in.
    explicit Bytes(const QByteArray &data)
        : bytes(data)
        , buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
    }
    // Each call gives a new reader over the whole buffer. All of them share the one device and
    // must not outlive this object.
    Reader reader(Reader::Mode mode = Reader::BigEndian) { return Reader(&buffer, mode); }

    // Declared before the buffer, so it is destroyed after the buffer that points to it.
    QByteArray bytes;
    QBuffer buffer;
};

// Decodes the way the file formats define it, one byte at a time.
quint64 decode(const QByteArray &bytes, int at, int width, bool bigEndian)
{
    quint64 value = 0;
    for (int k = 0; k < width; ++k) {
        // Plain char may be signed; without the cast, 0x80 would widen to a value with all upper
        // bits set and spoil the other bytes.
        const quint64 byte = quint8(bytes.at(at + k));
        // For the bytes 12 34 and width 2, big-endian shifts 0x12 by 8 and 0x34 by 0, giving
        // 0x1234; little-endian shifts them by 0 and 8, giving 0x3412.
        value |= bigEndian ? byte << (8 * (width - 1 - k)) : byte << (8 * k);
    }
    return value;
}

// Widens each integer type to 64 bits, so one table and one loop can cover all widths. A width
// other than 1, 2 or 4 reads eight bytes.
Binary::Result<quint64> readWidth(Reader &reader, int width)
{
    switch (width) {
    case 1: {
        const auto r = reader.readUInt8();
        return {r.ok, r.value};
    }
    case 2: {
        const auto r = reader.readUInt16();
        return {r.ok, r.value};
    }
    case 4: {
        const auto r = reader.readUInt32();
        return {r.ok, r.value};
    }
    default:
        return reader.readUInt64();
    }
}

} // namespace

class TestBinaryReader : public QObject
{
    Q_OBJECT

private slots:
    void integersInBothByteOrders_data();
    void integersInBothByteOrders();
    void truncatedIntegerConsumesWhatItRead();
    void readBytes();
    void seekStaysInsideTheSection();
    void skipForwardAndBack();
    void negativeSkipNeverLeavesTheSection();
    void subReadersAreClampedToTheirParent_data();
    void subReadersAreClampedToTheirParent();
    void matchBytes_data();
    void matchBytes();
    void matchAcrossReadAheadBoundaries();
    void readDouble64_data();
    void readDouble64();
    void sectionValue();
    void expandFollowsAGrowingDevice();
    void readersTakeTurnsOnOneDevice();
    void randomReadsOverAFileAgreeWithTheBytes();
    void shrunkenFileIsAReadFailure();
};

void TestBinaryReader::integersInBothByteOrders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint64>("bigEndian");
    QTest::addColumn<quint64>("littleEndian");

    const QByteArray bytes = QByteArray::fromHex("123456789abcdef0");
    QTest::newRow("8") << bytes << 1 << quint64(0x12) << quint64(0x12);
    QTest::newRow("16") << bytes << 2 << quint64(0x1234) << quint64(0x3412);
    QTest::newRow("32") << bytes << 4 << quint64(0x12345678) << quint64(0x78563412);
    QTest::newRow("64") << bytes << 8 << quint64(0x123456789abcdef0) << quint64(0xf0debc9a78563412);
    // The top bit of the little-endian value is set. It must widen as unsigned: sign extension
    // would give 0xffffffff80ffffff.
    QTest::newRow("32 high bit") << QByteArray::fromHex("ffffff80") << 4 << quint64(0xffffff80) << quint64(0x80ffffff);
}

void TestBinaryReader::integersInBothByteOrders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(quint64, bigEndian);
    QFETCH(quint64, littleEndian);

    Bytes data(bytes);
    for (Reader::Mode mode : {Reader::BigEndian, Reader::LittleEndian}) {
        // A new reader per byte order, because the previous one already stands behind the value.
        Reader reader = data.reader(mode);
        const Binary::Result<quint64> r = readWidth(reader, width);
        QVERIFY(r.ok);
        QCOMPARE(r.value, mode == Reader::BigEndian ? bigEndian : littleEndian);
        QCOMPARE(reader.pos(), qint64(width));
    }
}

void TestBinaryReader::truncatedIntegerConsumesWhatItRead()
{
    Bytes data(QByteArray::fromHex("0102030405"));
    Reader reader = data.reader();
    // Three of the five bytes are left for a four-byte integer. The read fails with value 0 but
    // uses them up, so the reader stands at 5 and a loop that runs until atEnd() still ends.
    QVERIFY(reader.skipBytes(2));
    QTest::ignoreMessage(QtWarningMsg, "Reader: at end of section");
    const Binary::Result<quint32> word = reader.readUInt32();
    QVERIFY(!word.ok);
    QCOMPARE(word.value, 0u);
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.pos(), qint64(5));

    // The same inside a sub-reader that ends before the device does.
    Reader sub = data.reader().createSubReader(1, 3);
    QTest::ignoreMessage(QtWarningMsg, "Reader: at end of section");
    QVERIFY(!sub.readUInt64().ok);
    // The section covers bytes 1 to 3, so the failed read stops at 4, its end, although the device
    // has one more byte.
    QCOMPARE(sub.position(), qint64(4));
}

void TestBinaryReader::readBytes()
{
    Bytes data(QByteArray("abcdefgh"));
    Reader reader = data.reader();
    QCOMPARE(reader.readBytes(3), QByteArray("abc"));
    QCOMPARE(reader.bytesLeft(), qint64(5));

    // Unlike a truncated integer, a refused readBytes() takes nothing: five bytes are left, six
    // are wanted, and the position stays at 3.
    QTest::ignoreMessage(QtWarningMsg, "Reader::readBytes - not enough bytes in section want 6 at 3 end 8");
    QVERIFY(reader.readBytes(6).isEmpty());
    QCOMPARE(reader.pos(), qint64(3));
    // A negative count, as a damaged length field may yield, is refused the same way.
    QTest::ignoreMessage(QtWarningMsg, "Reader::readBytes - not enough bytes in section want -1 at 3 end 8");
    QVERIFY(reader.readBytes(-1).isEmpty());
    QCOMPARE(reader.pos(), qint64(3));

    QCOMPARE(reader.readBytes(5), QByteArray("defgh"));
    // Reading zero bytes at the very end is no error. Proving that no warning appears takes a log,
    // as ignoreMessage() can only expect one.
    MessageLog log;
    QVERIFY(reader.readBytes(0).isEmpty());
    QVERIFY(log.texts(QtWarningMsg).isEmpty());

    // Reads larger than the read-ahead go straight to the device.
    QByteArray big(300000, 0);
    // 7 is odd, so the values run through all 256 bytes before they repeat; data shifted by a few
    // bytes cannot compare equal.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    Bytes large(big);
    Reader bigReader = large.reader();
    QCOMPARE(bigReader.readBytes(10), big.left(10));
    // The three reads add up to the whole array: 10 + 200000 + 99990 = 300000.
    QCOMPARE(bigReader.readBytes(200000), big.mid(10, 200000));
    QCOMPARE(bigReader.readBytes(99990), big.mid(200010));
    QVERIFY(bigReader.atEnd());
}

void TestBinaryReader::seekStaysInsideTheSection()
{
    Bytes data(QByteArray(10, 'x'));
    Reader reader = data.reader().createSubReader(2, 6);
    // Seek offsets are relative to the section. Its end, 6, is a valid target and means device
    // offset 2 + 6 = 8; 7 is already outside.
    QVERIFY(reader.seek(6));
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.position(), qint64(8));

    QTest::ignoreMessage(QtWarningMsg, "attempt to seek outside section (less than zero)");
    QVERIFY(!reader.seek(-1));
    QTest::ignoreMessage(QtWarningMsg, "attempt to seek outside section (off the end)");
    QVERIFY(!reader.seek(7));
    // Both refused seeks left the position alone.
    QCOMPARE(reader.pos(), qint64(6));
    QVERIFY(reader.seek(0));
    QCOMPARE(reader.position(), qint64(2));
}

void TestBinaryReader::skipForwardAndBack()
{
    Bytes data(QByteArray::fromHex("00112233445566"));
    Reader reader = data.reader();
    // Each byte is its index times 0x11, so the values show the path: skip to 5, read 0x55, back
    // from 6 to 2, read 0x22, then from 3 on to the end at 7.
    QVERIFY(reader.skipBytes(5));
    QCOMPARE(reader.readUInt8().value, quint8(0x55));
    QVERIFY(reader.skipBytes(-4));
    QCOMPARE(reader.readUInt8().value, quint8(0x22));
    QVERIFY(reader.skipBytes(4));
    QVERIFY(reader.atEnd());
    QTest::ignoreMessage(QtWarningMsg, "Reader::skipBytes - not enough bytes in section want 1 at 7 end 7");
    QVERIFY(!reader.skipBytes(1));
    QCOMPARE(reader.pos(), qint64(7));
}

void TestBinaryReader::negativeSkipNeverLeavesTheSection()
{
    Bytes data(QByteArray::fromHex("00112233445566778899"));
    Reader reader = data.reader().createSubReader(4, 4);
    QVERIFY(reader.skipBytes(3));
    // Stepping back exactly to the start of the section is still allowed.
    QVERIFY(reader.skipBytes(-3));
    QCOMPARE(reader.position(), qint64(4));

    MessageLog log;
    // The device does have a byte before this point, 0x33, but it belongs to the parent. Checking
    // against the device's start alone would let the reader slip out of its section.
    QVERIFY(!reader.skipBytes(-1));
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList(QStringLiteral("Reader::skipBytes - step before start of section want -1 at 4 start 4")));
    QCOMPARE(reader.position(), qint64(4));
    QVERIFY(reader.skipBytes(2));
    // The smallest int has no positive counterpart, so a check that negates the step would
    // overflow.
    QVERIFY(!reader.skipBytes(std::numeric_limits<int>::min()));
    // Offset 2 in a section that starts at 4 is device offset 6, hence the value 0x6677 read
    // below.
    QCOMPARE(reader.pos(), qint64(2));
    // The reader stays usable and never reads the parent's bytes before it.
    QCOMPARE(reader.readUInt16().value, quint16(0x6677));
}

void TestBinaryReader::subReadersAreClampedToTheirParent_data()
{
    // The start is an offset in the device, not in the parent: 20 stays 20 although the parent
    // begins at 10.
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QStringList>("warnings");

    // The parent covers bytes 10..110 of the device.
    QTest::newRow("inside") << qint64(20) << qint64(30) << qint64(20) << qint64(30) << QStringList();
    // The end, 100 + 20 = 120, is cut to 110, which leaves 10 bytes.
    QTest::newRow("end after parent end")
        << qint64(100) << qint64(20) << qint64(100) << qint64(10)
        << QStringList{QStringLiteral("Binary::Reader::createSubReader: end is after parent end 120 110")};
    // Only the start moves, from 4 to 10. The length is then counted from the new start, so the
    // section ends at 20, not at 14.
    QTest::newRow("start before parent start")
        << qint64(4) << qint64(10) << qint64(10) << qint64(10)
        << QStringList{QStringLiteral("Binary::Reader::createSubReader: start is before parent start 4 10")};
    // The start is clamped first, from 200 to 110, and the end is worked out from there: 110 + 5 =
    // 115 is past the parent too. That gives two warnings and an empty section at the parent's
    // end.
    QTest::newRow("start after parent end")
        << qint64(200) << qint64(5) << qint64(110) << qint64(0)
        << QStringList{QStringLiteral("Binary::Reader::createSubReader: start is after parent end 200 110"),
                       QStringLiteral("Binary::Reader::createSubReader: end is after parent end 115 110")};
    // 50 + 4294967295 = 4294967345 needs more than 32 bits, so the sum must be made in 64.
    QTest::newRow("huge length") << qint64(50) << qint64(0xffffffff) << qint64(50) << qint64(60)
                                 << QStringList{QStringLiteral(
                                        "Binary::Reader::createSubReader: end is after parent end 4294967345 110")};
    // A length read from a file may reach the 64-bit limit: its end is past the
    // parent's without a sum that overflows.
    QTest::newRow("length at the 64-bit limit")
        << qint64(50) << std::numeric_limits<qint64>::max() << qint64(50) << qint64(60)
        << QStringList{QStringLiteral("Binary::Reader::createSubReader: end is after parent end 50 + 9223372036854775807 110")};
    // The second message already names the clamped start, 110, and shows the sum unevaluated
    // because it would not fit.
    QTest::newRow("start and length at the 64-bit limit")
        << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max() << qint64(110) << qint64(0)
        << QStringList{QStringLiteral("Binary::Reader::createSubReader: start is after parent end 9223372036854775807 110"),
                       QStringLiteral("Binary::Reader::createSubReader: end is after parent end 110 + 9223372036854775807 110")};
}

void TestBinaryReader::subReadersAreClampedToTheirParent()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(qint64, offset);
    QFETCH(qint64, size);
    QFETCH(QStringList, warnings);

    // The device is longer than the parent's end at 110, so a section cut at the device's end
    // instead would show.
    Bytes data(QByteArray(120, 'x'));
    Reader parent = data.reader().createSubReader(10, 100);
    // Moves the parent off its start, to show that createSubReader() neither depends on its
    // position nor changes it.
    QVERIFY(parent.skipBytes(7));
    MessageLog log;
    const Reader sub = parent.createSubReader(start, length);
    QCOMPARE(log.texts(QtWarningMsg), warnings);
    QCOMPARE(sub.section(), Binary::Section(offset, size));
    QCOMPARE(sub.position(), offset);
    QCOMPARE(parent.pos(), qint64(7));
    // subReaderHere() does depend on the position: it begins at 10 + 7 = 17 and keeps the
    // remaining 100 - 7 = 93 bytes.
    QCOMPARE(parent.subReaderHere().section(), Binary::Section(17, 93));
}

void TestBinaryReader::matchBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("found");
    // The position after the call: directly behind the pattern if it was found, at the end of the
    // data if not.
    QTest::addColumn<qint64>("pos");

    const QByteArray startCode = QByteArray::fromHex("000001");
    // The pattern begins at offset 1 and is three bytes long, so the reader ends up at 4.
    QTest::newRow("start code") << QByteArray::fromHex("47000001b3") << startCode << true << qint64(4);
    QTest::newRow("at the very start") << QByteArray::fromHex("000001b3") << startCode << true << qint64(3);
    QTest::newRow("at the very end") << QByteArray::fromHex("4700000001") << startCode << true << qint64(5);
    // The third zero breaks the first attempt but belongs to the real match at offset 2. A search
    // that drops all bytes compared so far would miss it.
    QTest::newRow("overlapping prefix") << QByteArray::fromHex("0000000001ff") << startCode << true << qint64(5);
    QTest::newRow("absent") << QByteArray::fromHex("4700000200") << startCode << false << qint64(5);
    QTest::newRow("longer than the data") << QByteArray::fromHex("0000") << startCode << false << qint64(2);
    // An empty pattern matches on the spot and consumes nothing.
    QTest::newRow("empty pattern") << QByteArray::fromHex("0102") << QByteArray() << true << qint64(0);
}

void TestBinaryReader::matchBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, found);
    QFETCH(qint64, pos);

    Bytes data(bytes);
    Reader reader = data.reader();
    QCOMPARE(reader.matchBytes(pattern), found);
    QCOMPARE(reader.pos(), pos);
}

void TestBinaryReader::matchAcrossReadAheadBoundaries()
{
    // Patterns placed on both sides of every window edge the reader might use.
    QByteArray bytes(300000, '\x11');
    // The length is given because the pattern starts with zero bytes; without it the array would
    // be empty.
    const QByteArray pattern("\x00\x00\x01\xb5", 4);
    QList<int> places;
    // Around each edge the patterns start at -28, -21, -14, -7, 0 and +7. Steps of 7 keep the
    // four-byte patterns apart, and the ascending order matters because matchBytes() only searches
    // forward.
    for (int edge : {65536, 131072, 196608})
        for (int shift = -4; shift <= 1; ++shift)
            places << edge + shift * 7;
    for (int at : places)
        bytes.replace(at, pattern.size(), pattern);

    Bytes data(bytes);
    Reader reader = data.reader();
    // One reader finds all 18 places in turn. The filler byte 0x11 does not occur in the pattern,
    // so a match anywhere else would be an error of the search.
    for (int at : places) {
        QVERIFY2(reader.matchBytes(pattern), qPrintable(QString::number(at)));
        QCOMPARE(reader.pos(), qint64(at + pattern.size()));
    }
    QVERIFY(!reader.matchBytes(pattern));
    QVERIFY(reader.atEnd());

    // A sub-reader never finds a match that runs past its end.
    Reader sub = data.reader().createSubReader(places.first() - 10, 12);
    // The section holds ten filler bytes and the first two of the pattern; the other two lie
    // behind its end, in the same device.
    QVERIFY(!sub.matchBytes(pattern));
    QVERIFY(sub.atEnd());
}

void TestBinaryReader::readDouble64_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    // IEEE 754 doubles with the most significant byte first: sign and exponent, then the fraction,
    // which is zero for both values.
    QTest::newRow("one") << QByteArray::fromHex("3ff0000000000000") << true << 1.0;
    QTest::newRow("minus two") << QByteArray::fromHex("c000000000000000") << true << -2.0;
    QTest::newRow("seven bytes") << QByteArray::fromHex("3ff00000000000") << false << 0.0;
}

void TestBinaryReader::readDouble64()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(double, value);

    Bytes data(bytes);
    Reader reader = data.reader();
    // Registered for the short row only, since an expected message that does not come fails the
    // test.
    if (!ok)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not enough bytes"));
    const Binary::Result<double> result = reader.readDouble64();
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.value, value);

    Reader little = data.reader(Reader::LittleEndian);
    // A little-endian reader refuses before it reads anything, so the position stays at 0 even
    // when eight bytes are there.
    QTest::ignoreMessage(QtWarningMsg, "readDouble64 not implemented for LittleEndian");
    QVERIFY(!little.readDouble64().ok);
    QCOMPARE(little.pos(), qint64(0));
}

void TestBinaryReader::sectionValue()
{
    QVERIFY(Binary::Section().isNull());
    const Binary::Section section(0x1f, 5);
    // The end is exclusive: 0x1f + 5 = 0x24 is the first offset behind the section.
    QCOMPARE(section.end(), qint64(0x24));
    QCOMPARE(section.intSize(), 5);

    QString text;
    QDebug(&text) << section << Binary::Section();
    // A null section has offset -1 and size 0, and the minus sign ends up behind the 0x. The
    // quotes and trailing spaces come from QDebug.
    QCOMPARE(text, QStringLiteral("\"@ 0x1f bytes 5\" \"@ 0x-1 bytes 0\" "));

    // 3000000000 is above the int maximum of 2147483647; the result is 0 with a warning, not a
    // wrapped negative size.
    QTest::ignoreMessage(QtWarningMsg, "Binary::Section::intSize - out of range 3000000000");
    QCOMPARE(Binary::Section(0, 3000000000LL).intSize(), 0);

    const Reader none;
    // QCOMPARE wants both sides to have the same type, so the null pointer is cast.
    QCOMPARE(none.device(), static_cast<QIODevice *>(nullptr));
    QVERIFY(none.section().isNull());
    // A reader without a device is told apart by -1, as 0 would be a real offset.
    QCOMPARE(none.position(), qint64(-1));
}

void TestBinaryReader::expandFollowsAGrowingDevice()
{
    QByteArray bytes = QByteArray::fromHex("0102030405060708");
    // The buffer works on the array itself, so bytes appended later become readable through it
    // without reopening.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Reader reader(&buffer);
    QCOMPARE(reader.readUInt64().value, quint64(0x0102030405060708));

    // The section already covers all 8 bytes of the device, so 4 more are not there yet.
    QTest::ignoreMessage(QtDebugMsg, "Binary::Reader::can't expand by 4  - insufficient data");
    QVERIFY(!reader.expand(4));

    // The device grows at its end, as a file being captured does.
    bytes.append(QByteArray::fromHex("aabbccdd"));
    // The same call succeeds once the device holds 12 bytes, and the reader goes on from where it
    // stood, at 8.
    QVERIFY(reader.expand(4));
    QCOMPARE(reader.size(), qint64(12));
    QCOMPARE(reader.readUInt32().value, 0xaabbccddu);

    // With no device there is nothing to grow into, so even one byte is refused.
    Reader none;
    QTest::ignoreMessage(QtDebugMsg, "Binary::Reader::can't expand by 1  - insufficient data");
    QVERIFY(!none.expand(1));

    // A count from a file that would shrink the section below the position, or
    // pass the end of every device, is refused: reading still ends.
    QTest::ignoreMessage(QtDebugMsg, "Binary::Reader::can't expand by -8  - insufficient data");
    // The reader stands at 12; a section shrunk to 4 would leave it behind its own end.
    QVERIFY(!reader.expand(-8));
    QTest::ignoreMessage(QtDebugMsg, "Binary::Reader::can't expand by 9223372036854775807  - insufficient data");
    // Adding this to the size of 12 would overflow 64 bits, so the check must not rest on the
    // plain sum.
    QVERIFY(!reader.expand(std::numeric_limits<qint64>::max()));
    QCOMPARE(reader.size(), qint64(12));
    QVERIFY(reader.atEnd());
}

void TestBinaryReader::readersTakeTurnsOnOneDevice()
{
    QByteArray bytes(1000, 0);
    // Each byte is its offset modulo 256, so a value tells where it was read.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    Bytes data(bytes);
    Reader a = data.reader();
    Reader b = data.reader().createSubReader(500, 500);
    // Copied before the first read: the copy has a position of its own and still starts at 0 after
    // "a" has moved on.
    Reader copy = a;
    QCOMPARE(a.readByte().value, quint8(0));
    QCOMPARE(b.readByte().value, quint8(500 % 256));
    // The caller moves the device itself in between.
    data.buffer.seek(900);
    // Proves that the device really was moved. The readers below must still continue at their own
    // places, so none may take the device's current position for granted.
    QCOMPARE(data.buffer.read(1).at(0), char(900 % 256));
    QCOMPARE(a.readByte().value, quint8(1));
    QCOMPARE(copy.readUInt16().value, quint16(0x0001));
    QCOMPARE(b.readByte().value, quint8(501 % 256));
}

void TestBinaryReader::randomReadsOverAFileAgreeWithTheBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The fixed seed makes a failing sequence repeat exactly; the standard defines this
    // generator's output, so it is the same on each platform.
    std::mt19937 random(20261213);
    QByteArray bytes(400000, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random());
    QFile file(dir.filePath(QStringLiteral("random.bin")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    // Writing left the file position at the end.
    QVERIFY(file.seek(0));

    for (Reader::Mode mode : {Reader::BigEndian, Reader::LittleEndian}) {
        Reader reader(&file, mode);
        const bool big = mode == Reader::BigEndian;
        // The expected position, advanced by the test's own arithmetic and never read back from
        // the reader.
        qint64 at = 0;
        while (true) {
            // 0 to 3 choose an integer width, 4 a run of bytes, 5 a skip.
            const int kind = int(random() % 6);
            const int widths[] = {1, 2, 4, 8};
            if (kind < 4) {
                const int width = widths[kind];
                // The first read that would pass the end finishes the pass for this byte order, so
                // only successful reads are compared here.
                if (at + width > bytes.size())
                    break;
                const Binary::Result<quint64> r = readWidth(reader, width);
                QVERIFY(r.ok);
                QCOMPARE(r.value, decode(bytes, int(at), width, big));
                at += width;
            } else if (kind == 4) {
                const int n = int(random() % 5000);
                if (at + n > bytes.size())
                    break;
                QCOMPARE(reader.readBytes(n), bytes.mid(int(at), n));
                at += n;
            } else {
                // Steps range from -1000 to 1999. Forward outweighs backward, so the loop gets to
                // the end.
                const int n = int(random() % 3000) - 1000;
                // An impossible skip is just drawn again; ending here could cut the pass short
                // near the start.
                if (at + n < 0 || at + n > bytes.size())
                    continue;
                QVERIFY(reader.skipBytes(n));
                at += n;
            }
            // Section and device both begin at 0, so the device position must equal the expected
            // one after each step.
            QCOMPARE(reader.position(), at);
        }
    }
}

void TestBinaryReader::shrunkenFileIsAReadFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shrinks.bin"));
    QFile writer(path);
    QVERIFY(writer.open(QIODevice::WriteOnly));
    writer.write(QByteArray(100, '\x42'));
    // The bytes must have left the writer's buffer before the second handle looks at the file
    // size.
    writer.flush();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    Reader reader(&file);
    // The section's size is taken when the reader is made and does not follow the file, which is
    // cut to half below.
    QCOMPARE(reader.size(), qint64(100));
    QVERIFY(writer.resize(50));

    // The seek succeeds because it is checked against the section of 100 bytes, not against the
    // file.
    QVERIFY(reader.seek(60));
    QTest::ignoreMessage(QtWarningMsg, "Reader: failed to read byte");
    QVERIFY(!reader.readUInt32().ok);
    // Bytes the section promises but the device cannot deliver leave the position alone, unlike a
    // read cut off by the section's end.
    QCOMPARE(reader.pos(), qint64(60));
    QTest::ignoreMessage(QtWarningMsg, "Reader: failed to read 10 bytes");
    QVERIFY(reader.readBytes(10).isEmpty());
    QCOMPARE(reader.pos(), qint64(60));
    // The failures do not stick: offsets 40 to 49 still exist and are read as before.
    QVERIFY(reader.seek(40));
    QCOMPARE(reader.readBytes(10), QByteArray(10, '\x42'));
}

QTEST_GUILESS_MAIN(TestBinaryReader)
#include "tst_binaryreader.moc"
