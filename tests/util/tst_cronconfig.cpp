#include "util/cronconfig.h"

#include <QtTest>

using Cron::Config;
using IntList = QList<int>;

class TestCronConfig : public QObject
{
    Q_OBJECT

private slots:
    void validTexts_data();
    void validTexts();
    void invalidTexts_data();
    void invalidTexts();
    void defaultPrintsEveryMinute();
    void rebuiltFieldText_data();
    void rebuiltFieldText();
    void travelsInVariant();
};

void TestCronConfig::validTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<IntList>>("fields");

    QTest::newRow("all any") << "* * * * *" << QList<IntList>{ {}, {}, {}, {}, {} };
    QTest::newRow("lists") << "0 12 * * 1,3,5" << QList<IntList>{ { 0 }, { 12 }, {}, {}, { 1, 3, 5 } };
    QTest::newRow("steps") << "*/15 * */10 */5 *"
                           << QList<IntList>{ { 0, 15, 30, 45 }, {}, { 1, 11, 21, 31 }, { 1, 6, 11 }, {} };
    QTest::newRow("repeats kept") << "5,5 0 1 1 0" << QList<IntList>{ { 5, 5 }, { 0 }, { 1 }, { 1 }, { 0 } };
    QTest::newRow("upper bounds") << "59 23 31 12 6" << QList<IntList>{ { 59 }, { 23 }, { 31 }, { 12 }, { 6 } };
}

void TestCronConfig::validTexts()
{
    QFETCH(QString, text);
    QFETCH(QList<IntList>, fields);
    const Config config(text);
    QVERIFY(config.isValid());
    for (int i = 0; i < Config::FieldCount; ++i)
        QCOMPARE(config.field(Config::Field(i)), fields.at(i));
    QCOMPARE(config.toString(), text);
}

void TestCronConfig::invalidTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("step 0") << "*/0 * * * *";
    QTest::newRow("minute 60") << "60 * * * *";
    QTest::newRow("step beyond range") << "*/60 * * * *";
    QTest::newRow("day of month 0") << "* * 0 * *";
    QTest::newRow("month 13") << "* * * 13 *";
    QTest::newRow("day of week 7") << "* * * * 7";
    QTest::newRow("range") << "1-5 * * * *";
    QTest::newRow("four fields") << "* * * *";
    QTest::newRow("six fields") << "* * * * * *";
    QTest::newRow("two blanks") << "*  * * *";
    QTest::newRow("empty list item") << "1,,2 * * * *";
    QTest::newRow("letter") << "* * * jan *";
    QTest::newRow("sign") << "+5 * * * *";
    QTest::newRow("empty") << "";
}

void TestCronConfig::invalidTexts()
{
    QFETCH(QString, text);
    QVERIFY(!Config::validate(text));
    const Config config(text);
    QVERIFY(!config.isValid());
    for (int i = 0; i < Config::FieldCount; ++i)
        QVERIFY(config.field(Config::Field(i)).isEmpty());
    // A schedule that does not validate is written back as it was read, never as
    // "every minute".
    QCOMPARE(config.toString(), text);
}

void TestCronConfig::defaultPrintsEveryMinute()
{
    QCOMPARE(Config().toString(), QStringLiteral("* * * * *"));
    QVERIFY(!Config().isValid());
}

void TestCronConfig::rebuiltFieldText_data()
{
    QTest::addColumn<IntList>("values");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("any") << IntList{} << int(Config::Hour) << "*";
    QTest::newRow("single") << IntList{ 7 } << int(Config::Hour) << "7";
    QTest::newRow("whole series") << IntList{ 0, 20, 40 } << int(Config::Minute) << "*/20";
    QTest::newRow("offset series") << IntList{ 5, 20, 35, 50 } << int(Config::Minute) << "5,20,35,50";
    QTest::newRow("short series") << IntList{ 0, 20 } << int(Config::Minute) << "0,20";
    QTest::newRow("month series") << IntList{ 1, 6, 11 } << int(Config::Month) << "*/5";
    QTest::newRow("descending") << IntList{ 0, 0 } << int(Config::Minute) << "0,0";
}

void TestCronConfig::rebuiltFieldText()
{
    QFETCH(IntList, values);
    QFETCH(int, field);
    QFETCH(QString, text);
    QCOMPARE(Config::fieldText(values, Config::Field(field)), text);
}

void TestCronConfig::travelsInVariant()
{
    QCOMPARE(QMetaType::type("Cron::Config"), qMetaTypeId<Config>());
    const QVariant variant = QVariant::fromValue(Config(QStringLiteral("0 12 * * 1")));
    QCOMPARE(variant.typeName(), "Cron::Config");
    QCOMPARE(variant.value<Config>().hours(), IntList{ 12 });
}

QTEST_GUILESS_MAIN(TestCronConfig)
#include "tst_cronconfig.moc"
