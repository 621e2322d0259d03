/*
 * Checks the mapping between WrapperType values and their internal names, display names and file
 * suffixes. Names read back through fromString, which also takes looser spellings from other
 * sources, while numbers outside the known range fall back to "other".
 */
#include "util/wrappertype.h"

#include <QtTest>

using namespace Util;

class TestWrapperType : public QObject
{
    Q_OBJECT

private slots:
    void namesReadBack();
    void fromString_data();
    void fromString();
    void suffixes();
};

void TestWrapperType::namesReadBack()
{
    // Every internal name reads back as its own value, except "mxf", which
    // stored records have always meant as OP-Atom.
    for (qint32 value = 0; value <= 12; ++value) {
        const WrapperType::Value expected = value == WrapperType::Mxf ? WrapperType::MxfOpAtom
                                                                      : WrapperType::Value(value);
        QCOMPARE(WrapperType::fromString(WrapperType::name(value)), expected);
        // Upper case must read the same, because fromString ignores case.
        QCOMPARE(WrapperType::fromString(WrapperType::name(value).toUpper()), expected);
    }
    QCOMPARE(WrapperType::name(WrapperType::MxfOpAtom), QStringLiteral("mxfopatom"));
    QCOMPARE(WrapperType::displayName(WrapperType::MxfOp1a), QStringLiteral("MXF Op1a"));
    QCOMPARE(WrapperType::displayName(WrapperType::Mov), QStringLiteral("QuickTime"));
    // Known values run from 0 to 12, so -1 and 13 are the nearest on either side. They must give a
    // name, not read outside a table.
    for (qint32 outside : {-1, 13, 1000}) {
        QCOMPARE(WrapperType::name(outside), QStringLiteral("other"));
        QCOMPARE(WrapperType::displayName(outside), QStringLiteral("Other"));
    }
}

void TestWrapperType::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("Avid_OPAtom") << "Avid_OPAtom" << int(WrapperType::MxfOpAtom);
    QTest::newRow("avid") << "avid" << int(WrapperType::MxfOpAtom);
    QTest::newRow("mc") << "MC" << int(WrapperType::MxfOpAtom);
    // op1a and opatom are found inside a longer text, whatever stands before them. When both
    // occur, opatom decides, as the next row shows.
    QTest::newRow("op1a suffix") << "XDCAM-OP1A" << int(WrapperType::MxfOp1a);
    QTest::newRow("opatom wins over op1a") << "opatom-op1a" << int(WrapperType::MxfOpAtom);
    QTest::newRow("fcp") << "fcp" << int(WrapperType::Mov);
    QTest::newRow("quicktime") << "QuickTime" << int(WrapperType::Mov);
    QTest::newRow("uni") << "uni" << int(WrapperType::Universal);
    QTest::newRow("no") << "no" << int(WrapperType::NoWrapper);
    QTest::newRow("other") << "other" << int(WrapperType::Unknown);
    QTest::newRow("empty") << "" << int(WrapperType::Unknown);
    QTest::newRow("unknown") << "mkv" << int(WrapperType::Unknown);
    // Short names such as mp4 must match the whole text; "mp4x" is not taken for MP4.
    QTest::newRow("only whole words") << "mp4x" << int(WrapperType::Unknown);
}

void TestWrapperType::fromString()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(WrapperType::fromString(text)), value);
}

void TestWrapperType::suffixes()
{
    // The result has one suffix for each wrapper asked for and keeps duplicates: both MXF kinds
    // give "mxf". A wrapper without a suffix of its own, such as Universal, gives "unknown".
    QStringList suffixes =
        WrapperType::suffixes({WrapperType::MxfOpAtom, WrapperType::MxfOp1a, WrapperType::Universal});
    // Sorted so that the test does not depend on the order of the result.
    suffixes.sort();
    QCOMPARE(suffixes, (QStringList{"mxf", "mxf", "unknown"}));
    QCOMPARE(WrapperType::suffixes({WrapperType::R3d}), QStringList{"r3d"});
    QVERIFY(WrapperType::suffixes({}).isEmpty());
}

QTEST_GUILESS_MAIN(TestWrapperType)
#include "tst_wrappertype.moc"
