/*
 * Checks that marker colours survive the trip to a name and back, and that timecode text in
 * several spellings is read or refused as expected. The colour tests run both directions against
 * each other, with Avid's smaller set of names handled apart. The timecode tests are tables of
 * text and expected value, where a null Timecode stands for refused text.
 */
#include "assetio/colournames.h"
#include "assetio/timecodetext.h"
#include "support/messagelog.h"
#include "widgets/markercolours.h"

#include <QtTest>

using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

class TestColourNames : public QObject
{
    Q_OBJECT

private slots:
    void everyPaletteColourHasAName();
    void namesReadBack_data();
    void namesReadBack();
    void avidNames();
    void refusedColours();
    void timecodeText_data();
    void timecodeText();
    void normalise_data();
    void normalise();
};

void TestColourNames::everyPaletteColourHasAName()
{
    // A colour the user can pick in any palette must survive an export.
    MessageLog log;
    // Walks the palettes themselves, so a colour added to one without a name for it fails here.
    // The name must read back as exactly the same colour, and neither direction may log a warning.
    for (const QColor &colour : NLE::allMarkerColours()) {
        const QString name = AssetIO::markerColourName(colour);
        QVERIFY2(!name.isEmpty(), qPrintable(colour.name()));
        QCOMPARE(AssetIO::markerColourFromName(name), colour);
    }
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestColourNames::namesReadBack_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("name");
    QTest::newRow("red") << QColor(Qt::red) << "red";
    QTest::newRow("orange") << QColor("orange") << "orange";
    // The names are the user's words, not Qt's: purple is darkMagenta and pink is magenta.
    QTest::newRow("purple") << QColor(Qt::darkMagenta) << "purple";
    QTest::newRow("pink") << QColor(Qt::magenta) << "pink";
    QTest::newRow("black") << QColor(Qt::black) << "black";
}

void TestColourNames::namesReadBack()
{
    QFETCH(QColor, colour);
    QFETCH(QString, name);
    QCOMPARE(AssetIO::markerColourName(colour), name);
    QCOMPARE(AssetIO::markerColourFromName(name), colour);
    // Reading ignores case and surrounding spaces, so "  RED " is still red.
    QCOMPARE(AssetIO::markerColourFromName("  " + name.toUpper() + " "), colour);
}

void TestColourNames::avidNames()
{
    QCOMPARE(AssetIO::avidMarkerColourName(Qt::magenta), QString("magenta"));
    // Avid has one name for both colours, so a purple marker written this way reads back as
    // Qt::magenta.
    QCOMPARE(AssetIO::avidMarkerColourName(Qt::darkMagenta), QString("magenta"));
    QCOMPARE(AssetIO::markerColourFromName(" MaGenta "), QColor(Qt::magenta));
    MessageLog log;
    // Orange has no Avid name: the result is empty and a warning is logged, with no substitute
    // colour.
    QCOMPARE(AssetIO::avidMarkerColourName(QColor("orange")), QString());
    QVERIFY(log.contains(QtWarningMsg, "unexpected marker color:"));
}

void TestColourNames::refusedColours()
{
    MessageLog log;
    QCOMPARE(AssetIO::markerColourName(QColor()), QString());
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.contains(QtWarningMsg, "unexpected marker color:"));
    log.clear();
    // The hexadecimal text of a table colour reads as that colour; others are refused.
    QCOMPARE(AssetIO::markerColourFromName("#ff0000"), QColor(Qt::red));
    // Well-formed hexadecimal is not enough; the colour must also be in the table.
    QVERIFY(!AssetIO::markerColourFromName("#123456").isValid());
    QVERIFY(log.contains(QtWarningMsg, "unknown marker colour:"));
    // QColor knows navy by name, so this shows that names are looked up in the table and not
    // handed to QColor.
    QVERIFY(!AssetIO::markerColourFromName("navy").isValid());
    QVERIFY(!AssetIO::markerColourFromName("").isValid());
}

void TestColourNames::timecodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Timecode>("expected");
    // The rate expected when the text names none; a comma before the last field gives the 1000/1
    // rate instead, so ",040" is 40 milliseconds.
    const FrameRate placeholder(100, 1, false);
    const FrameRate ms(1000, 1, false);
    QTest::newRow("with rate") << "10:00:00:12:25/1" << Timecode(10, 0, 0, 12, FrameRate(25, 1, false));
    // The text says nothing about drop frame, yet 30000/1001 is expected to read as drop frame.
    QTest::newRow("ntsc with rate") << "01:00:00:02:30000/1001" << Timecode(1, 0, 0, 2, FrameRate(30000, 1001, true));
    QTest::newRow("semicolon") << "10:00:00;12" << Timecode(10, 0, 0, 12, placeholder);
    // Short text fills from the left: two fields are hours and minutes, not seconds and frames.
    QTest::newRow("hours and minutes") << "10:00" << Timecode(10, 0, 0, 0, placeholder);
    QTest::newRow("leading colon") << ":05:00" << Timecode(0, 5, 0, 0, placeholder);
    QTest::newRow("empty field") << "01::02:03" << Timecode(1, 0, 2, 3, placeholder);
    QTest::newRow("milliseconds") << "10:00:00,040" << Timecode(10, 0, 0, 40, ms);
    QTest::newRow("padded") << "  00:00:01:05  " << Timecode(0, 0, 1, 5, placeholder);
    QTest::newRow("invalid with rate") << "--:--:--:--:--" << Timecode();
    QTest::newRow("invalid") << "--:--:--:--" << Timecode();
    QTest::newRow("empty") << "" << Timecode();
    QTest::newRow("no digits") << "abc" << Timecode();
    QTest::newRow("words") << "Name of the shot" << Timecode();
    QTest::newRow("negative") << "-1:00:00:00" << Timecode();
}

void TestColourNames::timecodeText()
{
    QFETCH(QString, text);
    QFETCH(Timecode, expected);
    MessageLog log;
    const Timecode read = AssetIO::timecodeFromString(text);
    QCOMPARE(read, expected);
    // Checks the null state by itself, so the refused rows don't rest on the equality operator
    // alone.
    QCOMPARE(read.isNull(), expected.isNull());
}

void TestColourNames::normalise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading colon") << ":05:00" << "00:05:00";
    QTest::newRow("one digit hour") << "0:05:00" << "00:05:00";
    QTest::newRow("trailing colon") << "10:00:" << "10:00:00";
    // Each empty field becomes 00: four colons make five fields, three of them empty. Fields are
    // padded but none are added, so three fields stay three.
    QTest::newRow("double colons") << "01::::02" << "01:00:00:00:02";
    QTest::newRow("complete") << "01:02:03:04" << "01:02:03:04";
}

void TestColourNames::normalise()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(AssetIO::normaliseTimecodeString(text), expected);
}

QTEST_GUILESS_MAIN(TestColourNames)
#include "tst_colournames.moc"
