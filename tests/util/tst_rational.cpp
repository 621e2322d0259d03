#include <QtTest>

#include "support/messagelog.h"
#include "util/rational.h"

using TestSupport::MessageLog;

class TestRational : public QObject
{
    Q_OBJECT

private slots:
    void set_data();
    void set();
    void arithmetic_data();
    void arithmetic();
    void zeroNeverCrashes();
    void integersAndText();
};

void TestRational::set_data()
{
    QTest::addColumn<qint64>("num");
    QTest::addColumn<qint64>("den");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<int>("expectedNum");
    QTest::addColumn<int>("expectedDen");

    QTest::newRow("reduced, sign moved") << qint64(6) << qint64(-4) << true << -3 << 2;
    QTest::newRow("unreduced, sign moved") << qint64(6) << qint64(-4) << false << -6 << 4;
    QTest::newRow("zero, reduced") << qint64(0) << qint64(-7) << true << 0 << 1;
    QTest::newRow("zero, unreduced") << qint64(0) << qint64(-7) << false << 0 << 1;
    QTest::newRow("already reduced") << qint64(30000) << qint64(1001) << true << 30000 << 1001;
    QTest::newRow("both negative") << qint64(-10) << qint64(-4) << true << 5 << 2;
    QTest::newRow("64-bit reduces into range")
        << qint64(60000) * 1001 << qint64(1001) * 2002 << true << 30000 << 1001;
}

void TestRational::set()
{
    QFETCH(qint64, num);
    QFETCH(qint64, den);
    QFETCH(bool, reduce);
    QFETCH(int, expectedNum);
    QFETCH(int, expectedDen);
    const Rational value(num, den, reduce);
    QCOMPARE(value.numerator(), expectedNum);
    QCOMPARE(value.denominator(), expectedDen);
}

void TestRational::arithmetic_data()
{
    QTest::addColumn<Rational>("a");
    QTest::addColumn<Rational>("b");
    QTest::addColumn<Rational>("product");
    QTest::addColumn<Rational>("quotient");

    QTest::newRow("3/4, 2/3") << Rational(3, 4) << Rational(2, 3) << Rational(1, 2) << Rational(9, 8);
    QTest::newRow("1/2, -1/3") << Rational(1, 2) << Rational(-1, 3) << Rational(-1, 6) << Rational(-3, 2);
    QTest::newRow("beyond 32 bits") << Rational(60000, 1001) << Rational(1001, 2002) << Rational(30000, 1001)
                                    << Rational(120000, 1001);
    QTest::newRow("whole numbers") << Rational(6) << Rational(4) << Rational(24) << Rational(3, 2);
}

void TestRational::arithmetic()
{
    QFETCH(Rational, a);
    QFETCH(Rational, b);
    QFETCH(Rational, product);
    QFETCH(Rational, quotient);
    QCOMPARE(a * b, product);
    QCOMPARE(a / b, quotient);
    QVERIFY((a * b).denominator() > 0);
}

void TestRational::zeroNeverCrashes()
{
    MessageLog capture;
    const Rational zero(0, 5);
    QCOMPARE(zero, Rational());
    QVERIFY(zero.isValid());

    const Rational byZero = Rational(1, 2) / zero;
    QVERIFY(!byZero.isValid());
    QCOMPARE(byZero, Rational::invalid());
    QCOMPARE(byZero.toInt(), 0);
    QVERIFY(capture.contains(QtWarningMsg, "Rational: division"));

    capture.clear();
    const Rational zeroDenominator(7, 0);
    QVERIFY(!zeroDenominator.isValid());
    QVERIFY(capture.contains(QtWarningMsg, "zero denominator"));
    QVERIFY(!(zeroDenominator * Rational(0, 1)).isValid()); // not silently zero
    QVERIFY(!(Rational(3) / zeroDenominator).isValid());
    QCOMPARE(Rational(0, 0), Rational()); // a zero numerator is zero whatever the denominator
}

void TestRational::integersAndText()
{
    const Rational ntsc(30000, 1001);
    QCOMPARE(ntsc.toInt(), 29);
    QVERIFY(!ntsc.isInteger());
    QCOMPARE(Rational(-7, 2).toInt(), -3);
    QVERIFY(!Rational(4, 2, false).isInteger());
    QVERIFY(Rational(4, 2).isInteger());
    QVERIFY(Rational(1, 2) != Rational(2, 4, false));
    QString text;
    QDebug(&text) << Rational(-3, 2);
    QCOMPARE(text.trimmed(), QStringLiteral("-3/2"));
    QCOMPARE(Rational::gcd(-12, 18), qint64(6));
}

QTEST_GUILESS_MAIN(TestRational)
#include "tst_rational.moc"
