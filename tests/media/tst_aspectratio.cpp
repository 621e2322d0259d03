/*
 * Exercises a ratio value through its constructors, its text parser, derivation from a frame size,
 * its two text forms and its binary stream form. Each slot ending in _data fills a table, and the
 * slot named without that ending runs once per row and fetches the columns by name, so names and
 * types must agree on both sides. Rows that expect a warning are checked through a MessageLog
 * created before the call under test.
 */
#include "media/aspectratio.h"
#include "support/messagelog.h"

#include <QDataStream>
#include <QTest>
#include <QVariant>

using Media::AspectRatio;
using TestSupport::MessageLog;

namespace {
const AspectRatio::Kind Display = AspectRatio::DisplayAspectRatio;
const AspectRatio::Kind Pixel = AspectRatio::PixelAspectRatio;
} // namespace

namespace QTest {
// Prints ratios in failed QCOMPARE output. It uses the exact terms and the kind, because 37:20 and
// 185:100 both round to 1.9:1, and 16:9 exists in both kinds. Qt Test frees the text with
// delete[], hence qstrdup. The specialization has to stand before the first QCOMPARE on this type.
template<>
char *toString(const AspectRatio &r)
{
    return qstrdup(qPrintable(QString("%1 kind %2").arg(r.toRatioString()).arg(int(r.kind()))));
}
} // namespace QTest

class TestAspectRatio : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void fromString_data();
    void fromString();
    void fromSize_data();
    void fromSize();
    void texts_data();
    void texts();
    void dataStream();
};

void TestAspectRatio::construction()
{
    const AspectRatio invalid;
    QCOMPARE(invalid.numerator(), -1);
    QCOMPARE(invalid.denominator(), -1);
    QCOMPARE(invalid.kind(), Display);
    QVERIFY(!invalid.isValid());
    QCOMPARE(invalid.toDouble(), 1.0);
    // A single argument is a code, not a numerator: 0 gives 1:1, 2 gives 16:9 and 3 gives 4:3,
    // while 7 gives the invalid value.
    QCOMPARE(AspectRatio(0), AspectRatio(1, 1, Display));
    QCOMPARE(AspectRatio(2), AspectRatio(16, 9, Display));
    QCOMPARE(AspectRatio(3), AspectRatio(4, 3, Display));
    QCOMPARE(AspectRatio(7), AspectRatio());
    QVERIFY(AspectRatio(16, 9, Display) != AspectRatio(16, 9, Pixel));
    QVERIFY(!AspectRatio(0, 9, Display).isValid());
    // The plain quotient would be 0.0, so this shows the fallback to 1.0. The default value above
    // can't show it, since -1 / -1 is 1.0 anyway.
    QCOMPARE(AspectRatio(0, 9, Display).toDouble(), 1.0);
    QCOMPARE(AspectRatio(16, 9, Display).toDouble(), 16.0 / 9.0);
    QCOMPARE(AspectRatio(1920, 1080, Display).toRational(), Rational(16, 9));
    QCOMPARE(AspectRatio(4, 3, Display).toRational().denominator(), 3);
}

void TestAspectRatio::fromString_data()
{
    QTest::addColumn<QString>("text");
    // The kind travels as int, which QVariant already knows, and is cast back in fromString.
    QTest::addColumn<int>("kind");
    QTest::addColumn<AspectRatio>("expected");
    QTest::addColumn<bool>("warns");
    // This is the text toRatioString gives for an invalid ratio, so it is accepted without a
    // warning. The result has the default Display kind although Pixel was asked for.
    QTest::newRow("invalid text silent") << "-1:-1" << int(Pixel) << AspectRatio() << false;
    QTest::newRow("16:9 display") << "16:9" << int(Display) << AspectRatio(16, 9, Display) << false;
    QTest::newRow("16:9 pixel") << "16:9" << int(Pixel) << AspectRatio(16, 9, Pixel) << false;
    QTest::newRow("unreduced kept") << "1920:1080" << int(Display) << AspectRatio(1920, 1080, Display) << false;
    QTest::newRow("0:9") << "0:9" << int(Pixel) << AspectRatio() << true;
    QTest::newRow("16") << "16" << int(Display) << AspectRatio() << true;
    QTest::newRow("x:y") << "x:y" << int(Display) << AspectRatio() << true;
    QTest::newRow("1:2:3") << "1:2:3" << int(Display) << AspectRatio() << true;
    QTest::newRow("empty") << "" << int(Display) << AspectRatio() << true;
    QTest::newRow("negative") << "-16:9" << int(Display) << AspectRatio() << true;
}

void TestAspectRatio::fromString()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(AspectRatio, expected);
    QFETCH(bool, warns);
    MessageLog log;
    QCOMPARE(AspectRatio::fromString(text, AspectRatio::Kind(kind)), expected);
    // A failed QCOMPARE leaves the function, so first() below is not reached on an empty list.
    QCOMPARE(log.warnings().size(), warns ? 1 : 0);
    if (warns)
        QVERIFY(log.warnings().first().startsWith("AspectRatio::fromString: could not parse:"));
}

void TestAspectRatio::fromSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<AspectRatio>("expected");
    QTest::addColumn<bool>("warns");
    const AspectRatio wide(16, 9, Display);
    const AspectRatio sd(4, 3, Display);
    QTest::newRow("1920x1080") << 1920 << 1080 << wide << false;
    // By arithmetic 1440x1080 and 960x720 are 4:3, but these sizes are expected to give 16:9.
    QTest::newRow("1440x1080") << 1440 << 1080 << wide << false;
    QTest::newRow("1280x720") << 1280 << 720 << wide << false;
    QTest::newRow("960x720") << 960 << 720 << wide << false;
    // 720x576 would reduce to 5:4. The four 720 wide sizes must give 4:3 whatever their height.
    QTest::newRow("720x576") << 720 << 576 << sd << false;
    QTest::newRow("720x608") << 720 << 608 << sd << false;
    QTest::newRow("720x486") << 720 << 486 << sd << false;
    QTest::newRow("720x512") << 720 << 512 << sd << false;
    // Other sizes are divided by their greatest common divisor: 240 here gives 16:9, and 54 turns
    // 1998x1080 into 37:20.
    QTest::newRow("3840x2160 reduces") << 3840 << 2160 << wide << false;
    QTest::newRow("1998x1080") << 1998 << 1080 << AspectRatio(37, 20, Display) << false;
    QTest::newRow("352x288") << 352 << 288 << AspectRatio(11, 9, Display) << false;
    // A zero side gives the invalid ratio silently; a negative one also warns, with a message that
    // starts with FrameSize.
    QTest::newRow("0x0") << 0 << 0 << AspectRatio() << false;
    QTest::newRow("100x0") << 100 << 0 << AspectRatio() << false;
    QTest::newRow("negative") << -4 << 3 << AspectRatio() << true;
}

void TestAspectRatio::fromSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(AspectRatio, expected);
    QFETCH(bool, warns);
    MessageLog log;
    QCOMPARE(AspectRatio::fromSize(width, height), expected);
    QCOMPARE(log.warnings().size(), warns ? 1 : 0);
    if (warns)
        QVERIFY(log.warnings().first().startsWith("FrameSize: constructing with bad size"));
}

void TestAspectRatio::texts_data()
{
    QTest::addColumn<AspectRatio>("ratio");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ratioText");
    QTest::newRow("4:3") << AspectRatio(3) << "4:3" << "4:3";
    QTest::newRow("16:9") << AspectRatio(2) << "16:9" << "16:9";
    QTest::newRow("9:16") << AspectRatio(9, 16, Pixel) << "9:16" << "9:16";
    // 1.85 is shown with one decimal as 1.9:1, whereas toRatioString keeps the terms unreduced.
    QTest::newRow("1.85") << AspectRatio(185, 100, Display) << "1.9:1" << "185:100";
    QTest::newRow("37:20") << AspectRatio(37, 20, Display) << "1.9:1" << "37:20";
    QTest::newRow("2048:858") << AspectRatio(2048, 858, Display) << "2.4:1" << "2048:858";
    QTest::newRow("1:1") << AspectRatio(0) << "1:1" << "1:1";
    QTest::newRow("32:9") << AspectRatio(32, 9, Display) << "3.6:1" << "32:9";
    QTest::newRow("12:1") << AspectRatio(12, 1, Display) << "12:1" << "12:1";
    QTest::newRow("invalid") << AspectRatio() << "1:1" << "-1:-1";
}

void TestAspectRatio::texts()
{
    QFETCH(AspectRatio, ratio);
    QFETCH(QString, text);
    QFETCH(QString, ratioText);
    QCOMPARE(ratio.toString(), text);
    QCOMPARE(ratio.toRatioString(), ratioText);
}

void TestAspectRatio::dataStream()
{
    const QList<AspectRatio> ratios = {AspectRatio(), AspectRatio(16, 9, Display), AspectRatio(10, 11, Pixel)};
    for (const AspectRatio &ratio : ratios) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << ratio;
        }
        // Two 32 bit integers and one byte for the kind make 9.
        QCOMPARE(bytes.size(), 9);
        QDataStream in(bytes);
        // Starts from a value that differs from each ratio in the list, so a read that changes
        // nothing is noticed.
        AspectRatio back(1, 1, Pixel);
        in >> back;
        QCOMPARE(back, ratio);
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << AspectRatio(16, 9, Display);
    // Big-endian terms: 00000010 is 16, 00000009 is 9, and the last byte 01 is the Display kind.
    QCOMPARE(bytes.toHex(), QByteArray("000000100000000901"));

    // Lookup by name finds a type only if it is registered under exactly this spelling, namespace
    // included.
    const int id = QMetaType::type("Media::AspectRatio");
    QCOMPARE(id, qMetaTypeId<AspectRatio>());
    QByteArray variantBytes;
    {
        QDataStream variantOut(&variantBytes, QIODevice::WriteOnly);
        // QVariant has to find the stream operators through the meta type system, which the direct
        // round trips above don't test.
        variantOut << QVariant::fromValue(AspectRatio(10, 11, Pixel));
    }
    QDataStream variantIn(variantBytes);
    QVariant variant;
    variantIn >> variant;
    QCOMPARE(variant.value<AspectRatio>(), AspectRatio(10, 11, Pixel));
}

QTEST_GUILESS_MAIN(TestAspectRatio)
#include "tst_aspectratio.moc"
