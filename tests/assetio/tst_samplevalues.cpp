/*
 * Checks the conversion of sample text into typed values and back, guided by an optional format
 * string. The table-driven slots cover two-digit and four-digit years, time zone offsets and the
 * guessing of a type from text; the last slot converts text to a requested type and turns values
 * back into text. Text that doesn't fit must give an invalid result, not a default value. Results
 * that depend on local time rely on the zone set in initTestCase().
 */
#include "assetio/samplevalues.h"
#include "media/timecode.h"
#include "support/messagelog.h"

#include <QtTest>

#include <ctime>

using TestSupport::MessageLog;

class TestSampleValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dates_data();
    void dates();
    void zones_data();
    void zones();
    void missingZoneIsRefused();
    void types_data();
    void types();
    void conversions();
};

void TestSampleValues::initTestCase()
{
    // Qt Test calls this slot once before the others. tzset() makes the C library pick up the new
    // TZ; on a machine in another zone, the "local" row of zones_data() would otherwise miss its
    // expected UTC time.
    qputenv("TZ", "UTC");
    tzset();
}

void TestSampleValues::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDate>("expected");
    // YY and UU differ in the century they choose: 95 becomes 1995 with YY but 2095 with UU, while
    // 05 with YY becomes 2005.
    QTest::newRow("YY 95") << "24/12/95" << "dd/MM/YY" << QDate(1995, 12, 24);
    QTest::newRow("YY 05") << "24/12/05" << "dd/MM/YY" << QDate(2005, 12, 24);
    QTest::newRow("UU 95") << "24/12/95" << "dd/MM/UU" << QDate(2095, 12, 24);
    // Four-digit years stay as written, also before 1970.
    QTest::newRow("YYYY 1960") << "24/12/1960" << "dd/MM/YYYY" << QDate(1960, 12, 24);
    QTest::newRow("UUUU 1960") << "24/12/1960" << "dd/MM/UUUU" << QDate(1960, 12, 24);
    QTest::newRow("yyyy") << "1960-12-24" << "yyyy-MM-dd" << QDate(1960, 12, 24);
    // February has no 31st, so the expected date is the null QDate. In dates() the date part of
    // the local date and time must then be null as well, even though 10:00 is a valid time.
    QTest::newRow("bad") << "31/02/95" << "dd/MM/YY" << QDate();
}

void TestSampleValues::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QDate, expected);
    QCOMPARE(AssetIO::stringToDate(text, format), expected);
    const QDateTime local = AssetIO::stringToLocalDateTime(text + " 10:00", format + " hh:mm");
    QCOMPARE(local.date(), expected);
}

void TestSampleValues::zones_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("expected");
    // The +- in the format stands for the sign of the offset, which is subtracted to reach UTC:
    // 10:00+02:00 is 08:00, and 10:00-05:30 is 15:30.
    QTest::newRow("plus") << "2021-03-04 10:00+02:00" << "yyyy-MM-dd hh:mm+-hh:mm"
                          << QDateTime(QDate(2021, 3, 4), QTime(8, 0), Qt::UTC);
    QTest::newRow("minus") << "2021-03-04 10:00-05:30" << "yyyy-MM-dd hh:mm+-hh:mm"
                           << QDateTime(QDate(2021, 3, 4), QTime(15, 30), Qt::UTC);
    QTest::newRow("Z") << "2021-03-04T10:00Z" << "yyyy-MM-ddThh:mmZ" << QDateTime(QDate(2021, 3, 4), QTime(10, 0), Qt::UTC);
    QTest::newRow("local") << "1960-01-02 03:04" << "YYYY-MM-dd hh:mm" << QDateTime(QDate(1960, 1, 2), QTime(3, 4), Qt::UTC);
}

void TestSampleValues::zones()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QDateTime, expected);
    const QDateTime read = AssetIO::stringToDateTime(text, format);
    QCOMPARE(read, expected);
    // QDateTime equality compares instants, so a result still held as local time could pass the
    // comparison above. The time spec is therefore checked separately.
    QCOMPARE(read.timeSpec(), Qt::UTC);
}

void TestSampleValues::missingZoneIsRefused()
{
    MessageLog log;
    // The format asks for an offset that the text lacks. The result must be invalid, with a
    // warning, and must not fall back to local time or UTC.
    QVERIFY(!AssetIO::stringToDateTime("20210304 1000", "yyyyMMdd hhmm+-hh:mm").isValid());
    QVERIFY(log.contains(QtWarningMsg, "stringToDateTime - unable to parse time zone offset specified in format:"));
}

void TestSampleValues::types_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("type");
    // Case and surrounding spaces don't matter for a bool. "12" could also be read as a double, so
    // the integer reading has to take precedence.
    QTest::newRow("bool") << "  True " << "" << int(QMetaType::Bool);
    QTest::newRow("int") << "12" << "" << int(QMetaType::Int);
    QTest::newRow("double") << "1.5" << "" << int(QMetaType::Double);
    QTest::newRow("url") << "www.example.com" << "" << int(QMetaType::QUrl);
    QTest::newRow("string") << "abc" << "" << int(QMetaType::QString);
    QTest::newRow("empty") << "" << "" << int(QMetaType::QString);
    QTest::newRow("date") << "24/12/95" << "dd/MM/YY" << int(QMetaType::QDate);
    QTest::newRow("time") << "10:30" << "hh:mm" << int(QMetaType::QTime);
}

void TestSampleValues::types()
{
    QFETCH(QString, sample);
    QFETCH(QString, format);
    QFETCH(int, type);
    QCOMPARE(AssetIO::sampleTextType(sample, format), type);
}

void TestSampleValues::conversions()
{
    QCOMPARE(AssetIO::convertSampleText("12", QMetaType::Int, QString()), QVariant(12));
    QVERIFY(!AssetIO::convertSampleText("abc", QMetaType::Int, QString()).isValid());
    // A date can't be converted without a format, although the same text works in dates() with
    // dd/MM/YY.
    QVERIFY(!AssetIO::convertSampleText("24/12/95", QMetaType::QDate, QString()).isValid());
    QCOMPARE(AssetIO::convertSampleText("24/12/1960", QMetaType::QDate, "dd/MM/YYYY").toDate(), QDate(1960, 12, 24));
    // The ids of these custom types come from qMetaTypeId() because they have no QMetaType
    // constant as the built-in types do.
    const QVariant rate = AssetIO::convertSampleText("30000/1001", qMetaTypeId<Media::FrameRate>(), QString());
    QVERIFY(rate.value<Media::FrameRate>().isValid());
    QVERIFY(!AssetIO::convertSampleText("x/y", qMetaTypeId<Media::FrameRate>(), QString()).isValid());
    const QVariant timecode = AssetIO::convertSampleText("01:02:03:04", qMetaTypeId<Media::Timecode>(), QString());
    // Comparing the text after a round trip avoids assuming which frame rate the timecode was
    // given, as the input names none.
    QCOMPARE(AssetIO::sampleVariantToString(timecode, QString()), QString("01:02:03:04"));
    QCOMPARE(AssetIO::sampleVariantToString(QDate(1960, 12, 24), "dd/MM/YYYY"), QString("24/12/1960"));
    QCOMPARE(AssetIO::sampleVariantToString(QDate(1995, 12, 24), "dd/MM/YY"), QString("24/12/95"));
}

QTEST_GUILESS_MAIN(TestSampleValues)
#include "tst_samplevalues.moc"
