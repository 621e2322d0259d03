/*
 * Pins the results of the Util helpers for UUIDs, bit arrays, hex dumps, file sizes, counters,
 * connections and pixmaps. Expected values are literal texts or pixels, so a change in a helper's
 * output format shows up as a failed comparison. Parsing, file sizes and counters are table
 * driven: a _data slot fills rows and the slot of the same name runs once for each row. A
 * MessageLog is created before the call whose log output is checked.
 */
#include <QPainter>
#include <QPen>
#include <QtTest>

#include "support/messagelog.h"
#include "util/utilities.h"

using TestSupport::MessageLog;

class TestUtilities : public QObject
{
    Q_OBJECT

signals:
    // A real signal for connectReports, because the string form SIGNAL(ping()) is looked up in the
    // meta-object at run time.
    void ping();

private slots:
    void uuids();
    void bitArrays();
    void positionsParsing_data();
    void positionsParsing();
    void hexDump();
    void fileSizes_data();
    void fileSizes();
    void exactBinaryUnit();
    void expandCounter_data();
    void expandCounter();
    void connectReports();
    void pixmaps();
    void tint();
};

void TestUtilities::uuids()
{
    const QUuid uuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    QCOMPARE(Util::uuidString(uuid), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // A null UUID still prints in full, as zeros and without braces, rather than as an empty text.
    QCOMPARE(Util::uuidString(QUuid()), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(Util::newUuid().version(), QUuid::Random);
    QVERIFY(Util::newUuid() != Util::newUuid());

    // RFC 4122 version 5 of "python.org" in the DNS namespace (Python's uuid.uuid5).
    const QUuid dns(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    const QUuid v5 = Util::createUuidV5(dns, "python.org");
    QCOMPARE(Util::uuidString(v5), QStringLiteral("886313e1-3b8a-5372-9b90-0c9aee199e5d"));
    QCOMPARE(v5, QUuid::createUuidV5(dns, QByteArray("python.org")));
    QCOMPARE(int(v5.version()), 5);
    QCOMPARE(v5.variant(), QUuid::DCE);

    // Name-based: the digest as it comes, no version bits.
    QCOMPARE(Util::nameBasedUuid("abc").toRfc4122(),
             QCryptographicHash::hash("abc", QCryptographicHash::Sha1).left(16));
}

void TestUtilities::bitArrays()
{
    QBitArray bits(5);
    bits.setBit(0);
    bits.setBit(3);
    // The two texts run in opposite directions. With bits 0 and 3 of five set, the first puts the
    // highest bit in front (01001) and the index string starts at bit 0 (10010). Positions count
    // from 1, hence "1 4".
    QCOMPARE(Util::bitArrayToString(bits), QStringLiteral("01001"));
    QCOMPARE(Util::bitArrayToIndexString(bits), QStringLiteral("10010"));
    QCOMPARE(Util::bitArrayToPositions(bits), QStringLiteral("1 4"));
    QCOMPARE(Util::bitArrayFromString(QStringLiteral("10010")), bits);
    // A character other than 0 or 1 keeps its place as a clear bit: "1x" gives two bits with only
    // the first set. The OR of a two-bit and a one-bit array builds that value, since the result
    // takes the longer size.
    QCOMPARE(Util::bitArrayFromString(QStringLiteral("1x")), QBitArray(2, false) | QBitArray(1, true));
    QVERIFY(Util::bitArrayToString(QBitArray()).isNull());
    QVERIFY(Util::bitArrayToPositions(QBitArray()).isNull());
    QVERIFY(Util::bitArrayFromString(QString()).isEmpty());
}

void TestUtilities::positionsParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("indexString");

    // The highest position sets the size and the order of the numbers does not matter: "4 1" gives
    // four bits, 1001.
    QTest::newRow("reordered") << "4 1" << "1001";
    QTest::newRow("extra blanks") << "  2   3 " << "011";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("negative") << "-2" << "";
    QTest::newRow("not a number") << "x" << "";
    // Bad entries are dropped one by one and do not spoil the rest: x and 0 go, 3 stays and gives
    // 001.
    QTest::newRow("mixed") << "x 3 0" << "001";
    QTest::newRow("empty") << "" << "";
    // A stored or sent text sizes the array: a huge position would take
    // hundreds of megabytes for one field.
    QTest::newRow("beyond the bound") << "2 100000" << "01";
    // 4096 is the last position taken, so the array has 4096 bits: 4095 clear ones and the set one
    // at the end.
    QTest::newRow("at the bound") << "4096" << QString(4095, QLatin1Char('0')) + QLatin1Char('1');
}

void TestUtilities::positionsParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, indexString);
    const QBitArray bits = Util::bitArrayFromPositions(text);
    QCOMPARE(bits.size(), indexString.size());
    QCOMPARE(Util::bitArrayToIndexString(bits), indexString.isEmpty() ? QString() : indexString);
}

void TestUtilities::hexDump()
{
    const QStringList one = Util::hexDumpLines(QByteArray("AB\n"), 16);
    // A short line is padded so that the text column stays aligned: 13 of 16 bytes are absent, at
    // three characters each. The line feed shows as a dot.
    QCOMPARE(one, QStringList{"00 - 41 42 0a " + QString(13 * 3, ' ') + " AB."});

    QByteArray forty;
    // The bytes run from 60 to 99, so the byte at offset 16 is 76 (4c) and the one at offset 32 is
    // 92 (5c).
    for (int i = 0; i < 40; ++i)
        forty.append(char(i + 60));
    const QStringList lines = Util::hexDumpLines(forty, 64, QStringLiteral(">> "));
    QCOMPARE(lines.size(), 3); // 64 is not below 40, so 16 per line
    QVERIFY(lines.at(0).startsWith(">> 00 - 3c 3d"));
    // Offsets are decimal, and the prefix appears on the first line only. Later lines have blanks
    // of the same width.
    QVERIFY(lines.at(1).startsWith("   16 - 4c"));
    QVERIFY(lines.at(2).startsWith("   32 - 5c"));
    QVERIFY(lines.at(2).endsWith(" \\]^_`abc"));

    QCOMPARE(Util::hexDumpLines(forty, 8).size(), 5);
    MessageLog capture;
    // With its defaults hexDump logs at debug level the same line that hexDumpLines returns for 16
    // bytes per line.
    Util::hexDump(QByteArray("AB\n"));
    QCOMPARE(capture.texts(QtDebugMsg), one);
}

void TestUtilities::fileSizes_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << quint64(0) << 0 << "0.00 B";
    QTest::newRow("bytes") << quint64(500) << 0 << "500.00 B";
    QTest::newRow("one and a half KB") << quint64(1536) << 0 << "1.50 KB";
    QTest::newRow("MB") << quint64(1048576) << 0 << "1.00 MB";
    QTest::newRow("just below KB") << quint64(1023) << 0 << "1023.00 B";
    QTest::newRow("PB") << (quint64(1) << 50) * 3 << 0 << "3.00 PB";
    // The system argument changes the unit's name, not the divisor: 1536 bytes are 1.50 in both.
    QTest::newRow("binary names") << quint64(1536) << 1 << "1.50 KiB";
    // 2^60 bytes would be 1024 PB, and no larger unit exists.
    QTest::newRow("beyond PB") << (quint64(1) << 60) << 0 << "[invalid]";
}

void TestUtilities::fileSizes()
{
    QFETCH(quint64, bytes);
    QFETCH(int, system);
    QFETCH(QString, text);
    MessageLog capture;
    QCOMPARE(Util::fileSizeText(bytes, system, 2), text);
    // Checked in both directions: the warning must come with "[invalid]" and must be absent for
    // the sizes that have a text.
    QCOMPARE(capture.contains(QtWarningMsg, "File size in excess of petabytes"), text == "[invalid]");
}

void TestUtilities::exactBinaryUnit()
{
    using Pair = QPair<quint64, quint64>;
    // The pair is a count and a unit whose product is the exact size. 1536 is 1.5 times 1024, so
    // it stays in single bytes, and 2^63 is 8 times 2^60.
    QCOMPARE(Util::exactBinaryUnit(3145728), Pair(3, 1048576));
    QCOMPARE(Util::exactBinaryUnit(1536), Pair(1536, 1));
    QCOMPARE(Util::exactBinaryUnit(0), Pair(0, 1));
    QCOMPARE(Util::exactBinaryUnit(quint64(1) << 63), Pair(8, quint64(1) << 60));
}

void TestUtilities::expandCounter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no marker") << "Clip" << 7 << "Clip";
    QTest::newRow("bare") << "%n" << 7 << "7";
    QTest::newRow("width") << "Clip %n(3)" << 7 << "Clip 007";
    // The second number is added before padding: 7 + 1 = 8, padded to two digits.
    QTest::newRow("width and offset") << "Take %n(2,1)" << 7 << "Take 08";
    QTest::newRow("upper case") << "%N(4)" << 12 << "0012";
    QTest::newRow("repeated marker") << "%n(2)-%n(2)" << 3 << "03-03";
    QTest::newRow("different markers") << "%n(3)/%n" << 5 << "005/5";
    // A group with three numbers is removed with its marker but has no effect, so neither width
    // nor offset applies. An empty group, in the next row, is not part of the marker and stays in
    // the text.
    QTest::newRow("three pieces") << "%n(2,1,1)" << 5 << "5";
    QTest::newRow("short group") << "%n()x" << 5 << "5()x";
    QTest::newRow("number shorter than width is not cut") << "%n(1)" << 1234 << "1234";
}

void TestUtilities::expandCounter()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(Util::expandCounter(text, number), expected);
}

void TestUtilities::connectReports()
{
    QSignalSpy spy(this, SIGNAL(ping()));
    QVERIFY(Util::connect(this, SIGNAL(ping()), this, SIGNAL(destroyed())));
    // Must be announced before the call that logs it. The test also fails if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such signal"));
    QVERIFY(!Util::connect(this, SIGNAL(nosuch()), this, SLOT(deleteLater())));
}

void TestUtilities::pixmaps()
{
    QPixmap frame(4, 3);
    frame.fill(Qt::white);
    // A pen of width 0 draws one pixel wide. On a 4 by 3 pixmap the frame must reach (3, 2), the
    // last pixel, and not fall outside it.
    Util::drawFrame(&frame, QPen(Qt::black, 0));
    const QImage image = frame.toImage();
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(3, 2)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::white)); // no fill
    // A null pixmap must be ignored; returning without a crash is the whole check.
    Util::drawFrame(nullptr, QPen());

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(frame.save(&buffer, "PNG"));
    QCOMPARE(Util::pixmapFromPng(png).size(), QSize(4, 3));
    QVERIFY(Util::pixmapFromPng(QByteArray()).isNull());
    QVERIFY(Util::pixmapFromPng("not a png").isNull());
}

void TestUtilities::tint()
{
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(0, 0, 0, 77));        // grey 0
    source.setPixel(1, 0, qRgba(128, 128, 128, 255)); // grey 128
    source.setPixel(2, 0, qRgba(255, 255, 255, 255)); // grey 255
    const QPixmap pixmap = QPixmap::fromImage(source);
    const QColor red(200, 100, 0);

    const QImage full = Util::tintPixmap(pixmap, red, 5.0).toImage(); // clamped to 1
    QCOMPARE(full.pixel(0, 0), qRgba(0, 0, 0, 77)); // alpha kept
    QCOMPARE(full.pixel(1, 0), qRgba(200, 100, 0, 255));
    // Above 128: (2 - C/128) * 127 + C - 1 -> 200: 127*0.4375+199 = 254; 100: 127*1.21875+99 = 253; 0: 253.
    QCOMPARE(full.pixel(2, 0), qRgba(254, 253, 253, 255));

    const QImage half = Util::tintPixmap(pixmap, red, 0.5).toImage();
    // Half strength is the mean of source and full tint: (128 + 200) / 2 = 164, (128 + 100) / 2 =
    // 114, (128 + 0) / 2 = 64.
    QCOMPARE(half.pixel(1, 0), qRgba(164, 114, 64, 255));
    QVERIFY(Util::tintPixmap(QPixmap(), red).isNull());

    QImage indexed(2, 1, QImage::Format_Indexed8);
    // Index 0 stands for grey 128, which takes the tint colour unchanged. Taking the index itself
    // for a grey would give black.
    indexed.setColorTable({qRgb(128, 128, 128), qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    const QImage tintedIndexed = Util::tintPixmap(QPixmap::fromImage(indexed), red).toImage();
    QCOMPARE(QColor(tintedIndexed.pixel(0, 0)), QColor(200, 100, 0));
}

// QPixmap needs a GUI application, so the guiless main will not do here.
QTEST_MAIN(TestUtilities)
#include "tst_utilities.moc"
