/*
 * Checks how a rule pulls one value out of a slash-separated path and how a file name is split
 * into parts. Qt Test runs a slot once per row of the _data slot with the same name, so a new case
 * needs only a row. Rejected rules have their own slot because their error text matters too.
 */
#include "assetio/pathrules.h"

#include <QtTest>

class TestPathRules : public QObject
{
    Q_OBJECT

private slots:
    void pathRules_data();
    void pathRules();
    void refusedRules();
    void nameParts_data();
    void nameParts();
};

void TestPathRules::pathRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("value");
    QTest::newRow("star within component") << "Projects/Show/?/*" << QString();
    QTest::newRow("two stars") << "Projects/Show/?/*/*" << "Day2";
    QTest::newRow("leading slash, tilde") << "/Projects/?/~" << "Show";
    QTest::newRow("tilde first") << "~/?/A001.mov" << "Cam A";
    QTest::newRow("inside component") << "~/Cam ?/~" << "A";
    QTest::newRow("no selector") << "Projects/Show/Day2/Cam A/A001.mov" << QString();
    QTest::newRow("two selectors") << "Projects/?/?/~" << "Show";
    QTest::newRow("regex kept") << "Projects/Show/(Day[0-9])/~" << "Day2";
}

void TestPathRules::pathRules()
{
    QFETCH(QString, rule);
    QFETCH(QString, value);
    QString error;
    QCOMPARE(AssetIO::pathRuleValue(rule, "Projects/Show/Day2/Cam A/A001.mov", &error), value);
    // A valid rule that matches nothing must not report an error.
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestPathRules::refusedRules()
{
    QString error;
    QVERIFY(AssetIO::pathRuleValue("Projects/(?/~", "Projects/Show/x", &error).isNull());
    QVERIFY(error.startsWith("The path rule Projects/(?/~ is not valid:"));
    error.clear();
    const QString longRule = QString(AssetIO::maximumPathRuleLength + 1, QLatin1Char('a'));
    QVERIFY(AssetIO::pathRuleValue(longRule, "aaaa", &error).isNull());
    QVERIFY(error.contains("longer than 1024"));
}

void TestPathRules::nameParts_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("underscores") << "A001_C002_0101XY.mov" << QStringList{"A001", "C002", "0101XY"};
    // Two hyphens outvote one underscore here, but with one of each, as in A-B_C.mov, the
    // underscore splits.
    QTest::newRow("hyphens win") << "Show-Day2-Cam_A.mov" << QStringList{"Show", "Day2", "Cam_A"};
    QTest::newRow("tie") << "A-B_C.mov" << QStringList{"A-B", "C"};
    QTest::newRow("empty part") << "A__B.mov" << QStringList{"A", "", "B"};
    QTest::newRow("last suffix only") << "Folder/Clip.take.mov" << QStringList{"Clip.take"};
}

void TestPathRules::nameParts()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, parts);
    QCOMPARE(AssetIO::fileNameParts(fileName), parts);
}

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_pathrules.moc"
