/*
 * Pins down how FrameRate, a numerator and denominator with a drop flag, is built from rate codes,
 * doubles and texts, and what it gives back as numbers, text, bytes and debug output. Table-driven
 * checks come in pairs: a slot ending in _data fills rows, and its partner runs once per row and
 * fetches the columns by name. Conversions that warn on bad input run while a MessageLog is alive,
 * so the result and the warning are checked together. Equality includes the drop flag, so a
 * compare with an expected rate checks that flag too.
 */
#include "media/framerate.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <QTest>
#include <QVariant>

#include <cmath>
#include <limits>

using Media::FrameRate;
using TestSupport::MessageLog;


// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. A _data slot is not a test of its own; it is called before its partner to supply the rows.
class TestFrameRate : public QObject
{
    Q_OBJECT

private slots:
    void validity();
    void rateCodes_data();
    void rateCodes();
    void fromDouble_data();
    void fromDouble();
    void fromString_data();
    void fromString();
    void fromRationalString_data();
    void fromRationalString();
    void rationalTextRoundTrip();
    void arithmetic();
    void textForms_data();
    void textForms();
    void stripTrailingZeros_data();
    void stripTrailingZeros();
    void dataStream();
    void metaType();
    void debugForm();
};

// Null covers more than the default -1/-1 rate: a zero numerator (0/1) and a zero denominator
// (25/0) are null as well. Code that needs a usable rate has to ask isValid() and not look for -1.
void TestFrameRate::validity()
{
    const FrameRate invalid;
    QCOMPARE(invalid.numerator(), -1);
    QCOMPARE(invalid.denominator(), -1);
    QVERIFY(invalid.isNull());
    QVERIFY(!invalid.isValid());
    QVERIFY(FrameRate(0, 1, false).isNull());
    QVERIFY(FrameRate(25, 0, false).isNull());
    QVERIFY(FrameRate(1, 1, false).isValid());

    const FrameRate drop(30000, 1001, true);
    const FrameRate nonDrop(30000, 1001, false);
    // The same fraction with another flag is unequal, yet differsOnlyByDropFlag() is true. That
    // helper is false for a rate against itself and false when the fraction differs too, so it is
    // not a loose form of equality.
    QVERIFY(drop != nonDrop);
    QVERIFY(drop.differsOnlyByDropFlag(nonDrop));
    QVERIFY(!drop.differsOnlyByDropFlag(drop));
    QVERIFY(!drop.differsOnlyByDropFlag(FrameRate(60000, 1001, false)));
}

// A code is one bit that selects the rate, plus 32768 for drop frame: 32784 is 32768 + 16, so
// 30000/1001 with the flag set, and 32800 is 32768 + 32, so 30/1 with the flag set.
void TestFrameRate::rateCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<bool>("drop");
    QTest::newRow("2") << 2 << 24000 << 1001 << false;
    QTest::newRow("4") << 4 << 24 << 1 << false;
    QTest::newRow("8") << 8 << 25 << 1 << false;
    QTest::newRow("16") << 16 << 30000 << 1001 << false;
    QTest::newRow("32") << 32 << 30 << 1 << false;
    QTest::newRow("64") << 64 << 50 << 1 << false;
    QTest::newRow("128") << 128 << 60000 << 1001 << false;
    QTest::newRow("256") << 256 << 60 << 1 << false;
    QTest::newRow("32784 29.97 drop") << 32784 << 30000 << 1001 << true;
    QTest::newRow("32800 30 drop") << 32800 << 30 << 1 << true;
    // Codes that do not select exactly one known rate give -1/-1. 24 is 8 + 16, two rate bits at
    // once. 32768 alone has no rate bit but still reports drop, so isDropFrame() says nothing
    // about validity.
    QTest::newRow("0") << 0 << -1 << -1 << false;
    QTest::newRow("24 two bits") << 24 << -1 << -1 << false;
    QTest::newRow("512 unknown") << 512 << -1 << -1 << false;
    QTest::newRow("32768 drop only") << 32768 << -1 << -1 << true;
}

void TestFrameRate::rateCodes()
{
    QFETCH(int, code);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(bool, drop);
    // A single int goes to the rate code constructor: FrameRate(24) is the invalid two-bit code
    // above, not 24 fps.
    const FrameRate rate(code);
    QCOMPARE(rate.numerator(), numerator);
    QCOMPARE(rate.denominator(), denominator);
    QCOMPARE(rate.isDropFrame(), drop);
}

// fromDouble() sorts values into ranges instead of looking for exact matches: 23.0 still gives
// 24000/1001 and 28.99 still gives 25/1, both without a warning. A value outside the ranges is
// rounded to a whole rate over 1 and warned about, as 12.5 becomes 13/1.
void TestFrameRate::fromDouble_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("warns");
    QTest::newRow("23.976") << 23.976 << 24000 << 1001 << false << false;
    QTest::newRow("23.0 lower edge") << 23.0 << 24000 << 1001 << false << false;
    QTest::newRow("24") << 24.0 << 24 << 1 << false << false;
    QTest::newRow("25") << 25.0 << 25 << 1 << false << false;
    QTest::newRow("28.99") << 28.99 << 25 << 1 << false << false;
    // A double cannot carry the drop flag, so it is implied by the value: set for 29.97, but not
    // for 59.94 below.
    QTest::newRow("29.97") << 29.97 << 30000 << 1001 << true << false;
    QTest::newRow("30") << 30.0 << 30 << 1 << false << false;
    // 47.952 lands on 48/1 with no warning, so the fractional rate is lost silently here.
    QTest::newRow("47.952") << 47.952 << 48 << 1 << false << false;
    QTest::newRow("48") << 48.0 << 48 << 1 << false << false;
    QTest::newRow("50") << 50.0 << 50 << 1 << false << false;
    QTest::newRow("59.94") << 59.94 << 60000 << 1001 << false << false;
    QTest::newRow("60") << 60.0 << 60 << 1 << false << false;
    QTest::newRow("120 warns") << 120.0 << 120 << 1 << false << true;
    QTest::newRow("12.5 rounds up") << 12.5 << 13 << 1 << false << true;
    QTest::newRow("31 gap") << 31.0 << 31 << 1 << false << true;
    QTest::newRow("61 above") << 61.0 << 61 << 1 << false << true;
    QTest::newRow("0") << 0.0 << 0 << 1 << false << true;
    // NaN and 1e300 have no int value, and converting them directly would be undefined behaviour
    // in C++. Both are expected to end as 0/1, which is null, with one warning.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0 << 1 << false << true;
    QTest::newRow("huge") << 1e300 << 0 << 1 << false << true;
}

void TestFrameRate::fromDouble()
{
    QFETCH(double, fps);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(bool, drop);
    QFETCH(bool, warns);
    // The log has to be alive before the conversion runs, or the warning would not be collected.
    MessageLog log;
    const FrameRate rate = FrameRate::fromDouble(fps);
    QCOMPARE(rate, FrameRate(numerator, denominator, drop));
    // The count is compared first because a failed QCOMPARE returns from the slot, so first()
    // below is not reached on an empty list.
    QCOMPARE(log.warnings().size(), warns ? 1 : 0);
    if (warns)
        QVERIFY(log.warnings().first().startsWith("Frame Rate, unknown framerate value "));
}

// fromString() matches the text, not its numeric value. The fractional rates go by prefix, so
// "23.976" and "29.95" are accepted, while whole rates must match exactly: "25.0" is unknown and
// gives 0/1 with a warning.
void TestFrameRate::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("warns");
    QTest::newRow("23.98") << "23.98" << 24000 << 1001 << false << false;
    QTest::newRow("23.976 prefix") << "23.976" << 24000 << 1001 << false << false;
    QTest::newRow("24") << "24" << 24 << 1 << false << false;
    QTest::newRow("25") << "25" << 25 << 1 << false << false;
    QTest::newRow("29.97") << "29.97" << 30000 << 1001 << true << false;
    QTest::newRow("29.95 prefix") << "29.95" << 30000 << 1001 << true << false;
    QTest::newRow("30") << "30" << 30 << 1 << false << false;
    QTest::newRow("50") << "50" << 50 << 1 << false << false;
    // As with doubles, "29.97" implies drop and "59.94" does not. The rational text "60000/1001"
    // does imply it, so the two text parsers disagree on this rate.
    QTest::newRow("59.94 no drop") << "59.94" << 60000 << 1001 << false << false;
    QTest::newRow("60") << "60" << 60 << 1 << false << false;
    // An unknown text that is still a whole number keeps its value: "48" gives 48/1, but with a
    // warning.
    QTest::newRow("48 warns") << "48" << 48 << 1 << false << true;
    QTest::newRow("25.0 is not 25") << "25.0" << 0 << 1 << false << true;
    QTest::newRow("abc") << "abc" << 0 << 1 << false << true;
    QTest::newRow("empty") << "" << 0 << 1 << false << true;
}

void TestFrameRate::fromString()
{
    QFETCH(QString, text);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(bool, drop);
    QFETCH(bool, warns);
    MessageLog log;
    const FrameRate rate = FrameRate::fromString(text);
    QCOMPARE(rate, FrameRate(numerator, denominator, drop));
    QCOMPARE(log.warnings().size(), warns ? 1 : 0);
    if (warns)
        QVERIFY(log.warnings().first().startsWith("Frame Rate, unknown string value "));
}

// The rational form marks the exception: 30000/1001 and 60000/1001 mean drop frame unless "nd"
// follows, in either case and with or without a space. Other rates, 24000/1001 among them, come
// out without drop whether or not the suffix is there.
void TestFrameRate::fromRationalString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("warning");
    const QString malformed = "FrameRate::fromRationalString: found a malformed string:";
    const QString nonIntegers = "FrameRate::fromRationalString: string contains non-integers:";
    QTest::newRow("30000/1001 drop") << "30000/1001" << 30000 << 1001 << true << QString();
    QTest::newRow("60000/1001 drop") << "60000/1001" << 60000 << 1001 << true << QString();
    QTest::newRow("30000/1001 nd") << "30000/1001 nd" << 30000 << 1001 << false << QString();
    QTest::newRow("30000/1001ND") << "30000/1001ND" << 30000 << 1001 << false << QString();
    QTest::newRow("60000/1001 Nd") << "60000/1001 Nd" << 60000 << 1001 << false << QString();
    QTest::newRow("24000/1001 never drop") << "24000/1001" << 24000 << 1001 << false << QString();
    QTest::newRow("25/1") << "25/1" << 25 << 1 << false << QString();
    QTest::newRow("25/1 nd") << "25/1 nd" << 25 << 1 << false << QString();
    // "--" gives the invalid rate without a warning, unlike the other texts that fail to parse.
    QTest::newRow("-- silent") << "--" << -1 << -1 << false << QString();
    QTest::newRow("25") << "25" << -1 << -1 << false << malformed;
    QTest::newRow("1/2/3") << "1/2/3" << -1 << -1 << false << malformed;
    QTest::newRow("empty") << "" << -1 << -1 << false << malformed;
    QTest::newRow("a/b") << "a/b" << -1 << -1 << false << nonIntegers;
    // One slash is enough to pass the shape check, so an empty side is reported as a non-integer
    // and not as a malformed string.
    QTest::newRow("/1") << "/1" << -1 << -1 << false << nonIntegers;
    QTest::newRow("25/") << "25/" << -1 << -1 << false << nonIntegers;
}

void TestFrameRate::fromRationalString()
{
    QFETCH(QString, text);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(bool, drop);
    QFETCH(QString, warning);
    MessageLog log;
    QCOMPARE(FrameRate::fromRationalString(text), FrameRate(numerator, denominator, drop));
    // An empty warning column means that nothing may be logged; otherwise exactly one warning with
    // that prefix is expected.
    if (warning.isEmpty()) {
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.warnings().first().startsWith(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    }
}

void TestFrameRate::rationalTextRoundTrip()
{
    // Every rate the system stores survives its text form, drop flag included.
    const QList<FrameRate> rates = {FrameRate(2),     FrameRate(4),     FrameRate(8),
                                    FrameRate(16),    FrameRate(32784), FrameRate(32),
                                    FrameRate(64),    FrameRate(128),   FrameRate(60000, 1001, true),
                                    FrameRate(256),   FrameRate(48, 1, false)};
    // Writer and parser have to agree on the implied drop flag. The list therefore holds both
    // 30000/1001 and 60000/1001 with and without drop.
    for (const FrameRate &rate : rates)
        QCOMPARE(FrameRate::fromRationalString(rate.toRationalString()), rate);
    QCOMPARE(FrameRate(60000, 1001, false).toRationalString(), QString("60000/1001 nd"));
    QCOMPARE(FrameRate(60000, 1001, true).toRationalString(), QString("60000/1001"));
    // No "nd" is written here, since the parser does not assume drop for 24000/1001.
    QCOMPARE(FrameRate(24000, 1001, false).toRationalString(), QString("24000/1001"));
}

void TestFrameRate::arithmetic()
{
    // The nominal rate is the whole number a fractional rate is counted in: 24000/1001 is about
    // 23.976 and gives 24. A null rate gives 0, so check before dividing by it.
    QCOMPARE(FrameRate().nominalFps(), 0);
    QCOMPARE(FrameRate(24000, 1001, false).nominalFps(), 24);
    QCOMPARE(FrameRate(30000, 1001, true).nominalFps(), 30);
    QCOMPARE(FrameRate(60000, 1001, false).nominalFps(), 60);
    QCOMPARE(FrameRate(25, 1, false).nominalFps(), 25);

    // The unit is 100 ns, 10,000,000 to the second. One frame at 30000/1001 is 10,000,000 * 1001 /
    // 30000 = 333666.67, cut to 333666. Negative counts are cut towards zero as well, giving
    // -333666 and not -333667.
    QCOMPARE(FrameRate(25, 1, false).framesToHns(25), Q_INT64_C(10000000));
    QCOMPARE(FrameRate(30000, 1001, false).framesToHns(1), Q_INT64_C(333666));
    QCOMPARE(FrameRate(30000, 1001, false).framesToHns(-1), Q_INT64_C(-333666));
    // A day of frames does not overflow.
    QCOMPARE(FrameRate(60000, 1001, false).framesToHns(5184000), Q_INT64_C(864864000000));

    QCOMPARE(FrameRate().toDouble(), 1.0);
    QCOMPARE(FrameRate(25, 0, false).toDouble(), 0.0);
    QCOMPARE(FrameRate(30000, 1001, false).toDouble(), 30000.0 / 1001.0);
}

// The interlaced text counts fields, twice the frame rate, and doubles before rounding: 24000/1001
// * 2 is 47.952, shown as "i47.95", where doubling the rounded 23.98 would show 47.96.
void TestFrameRate::textForms_data()
{
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("progressive");
    QTest::addColumn<QString>("interlaced");
    QTest::newRow("25") << 25 << 1 << "25" << "p25" << "i50";
    QTest::newRow("29.97") << 30000 << 1001 << "29.97" << "p29.97" << "i59.94";
    QTest::newRow("23.98") << 24000 << 1001 << "23.98" << "p23.98" << "i47.95";
    QTest::newRow("59.94") << 60000 << 1001 << "59.94" << "p59.94" << "i119.88";
    QTest::newRow("12.5") << 25 << 2 << "12.5" << "p12.5" << "i25";
    QTest::newRow("100") << 100 << 1 << "100" << "p100" << "i200";
}

void TestFrameRate::textForms()
{
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(QString, fps);
    QFETCH(QString, progressive);
    QFETCH(QString, interlaced);
    const FrameRate rate(numerator, denominator, false);
    QCOMPARE(rate.toFpsString(), fps);
    QCOMPARE(rate.toScanString(true), progressive);
    QCOMPARE(rate.toScanString(false), interlaced);
    QCOMPARE(rate.toDisplayString(), fps + " fps");
}

// Zeros are cut from the end first, then at most one dot: "25.00" becomes "25." and then "25",
// while "1.." keeps one dot. Zeros are not cut again after the dot, so "10." gives "10". Without a
// decimal part the value itself is damaged: "100" becomes "1".
void TestFrameRate::stripTrailingZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("25.00") << "25.00" << "25";
    QTest::newRow("12.50") << "12.50" << "12.5";
    QTest::newRow("100") << "100" << "1";
    QTest::newRow("10.") << "10." << "10";
    QTest::newRow("1..") << "1.." << "1.";
    QTest::newRow("0.00") << "0.00" << "0";
    QTest::newRow("empty") << "" << "";
}

void TestFrameRate::stripTrailingZeros()
{
    // The helper trims blindly; the fps texts only ever hand it two decimals.
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Media::stripTrailingZeros(text), expected);
}

void TestFrameRate::dataStream()
{
    const QList<FrameRate> rates = {FrameRate(), FrameRate(30000, 1001, true), FrameRate(30000, 1001, false),
                                    FrameRate(25, 1, false)};
    for (const FrameRate &rate : rates) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << rate;
        }
        // Two 32-bit integers and one byte for the flag: 4 + 4 + 1.
        QCOMPARE(bytes.size(), 9);
        QDataStream in(bytes);
        // The target starts as a valid rate unlike those in the list, so a read that stored
        // nothing would fail the compare.
        FrameRate back(1, 1, false);
        in >> back;
        QCOMPARE(back, rate);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << FrameRate(30000, 1001, true);
    // Fixes the byte layout, which a round trip alone would not: 0x7530 is 30000 and 0x3e9 is
    // 1001, both big-endian, and the last byte is the drop flag. Changing the order or a width
    // would make stored data unreadable.
    QCOMPARE(bytes.toHex(), QByteArray("00007530000003e901"));
}

void TestFrameRate::metaType()
{
    // The lookup by name comes first because qMetaTypeId() can itself register the type, which
    // would hide a missing registration.
    const int id = QMetaType::type("Media::FrameRate");
    QVERIFY(id != QMetaType::UnknownType);
    QCOMPARE(id, qMetaTypeId<FrameRate>());
    // A variant carries the rate through a data stream, which needs the
    // registered stream operators.
    const QVariant variant = QVariant::fromValue(FrameRate(60000, 1001, true));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << variant;
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QCOMPARE(back.userType(), id);
    QCOMPARE(back.value<FrameRate>(), FrameRate(60000, 1001, true));
}

void TestFrameRate::debugForm()
{
    MessageLog log;
    qDebug() << FrameRate(30000, 1001, true);
    // The QDebug temporary sends its message when the statement above ends, so the log already
    // holds it. The whole list is compared, so a second debug message would fail too.
    QCOMPARE(log.texts(QtDebugMsg), QStringList{"FrameRate [ 30000 / 1001 , drop: true ]"});
}

// Runs the slots under a QCoreApplication, without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFrameRate)
#include "tst_framerate.moc"
