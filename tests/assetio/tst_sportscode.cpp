/*
 * Checks two steps: XML is parsed into instances with times in seconds, and these become log
 * entries with timecodes at a given frame rate. One slot runs a deliberately untidy document
 * through both steps, and the table-driven one checks rounding at two rates. Incomplete instances
 * are kept with defaults, but broken XML or an unusable rate gives an empty list.
 */
#include "assetio/sportscode.h"
#include "support/messagelog.h"

#include <QtTest>

using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

class TestSportsCode : public QObject
{
    Q_OBJECT

private slots:
    void instances();
    void times_data();
    void times();
};

void TestSportsCode::instances()
{
    // Only the three instance elements count; the code under ROWS must not add a fourth. The
    // second has no times and the third has unusable ones, yet both must survive.
    const QByteArray xml = "<file><ALL_INSTANCES>"
                           "<instance><ID>7</ID><start>12.5</start><end>20</end><code>Goal</code>"
                           "<label><group>Player</group><text>A</text></label>"
                           "<label><group>Player</group><text>B</text></label>"
                           "<label><text>no group</text></label><label><group>Empty</group></label></instance>"
                           "<instance><code>bare</code></instance>"
                           "<instance><ID>x</ID><start>nan</start><end>1e400</end></instance>"
                           "</ALL_INSTANCES><ROWS><row><code>Goal</code></row></ROWS></file>";
    MessageLog log;
    const QList<AssetIO::SportsCodeInstance> instances = AssetIO::sportsCodeInstancesFromXML(xml);
    QCOMPARE(instances.size(), 3);
    QCOMPARE(instances.at(0).id, 7);
    // The later Player label replaces the first, a label without a group is dropped, and a group
    // without text keeps an empty value. The extra parentheses stop the macro from splitting the
    // initializer at its commas.
    QCOMPARE(instances.at(0).labels, (QMap<QString, QString>{{"Player", "B"}, {"Empty", ""}}));
    QVERIFY(log.contains(QtDebugMsg, "empty group"));
    QVERIFY(log.contains(QtDebugMsg, "empty code for"));
    // Neither nan nor 1e400, which is too large for a double, may reach the timecode arithmetic,
    // so both read as 0.
    QCOMPARE(instances.at(2).start, 0.0);
    QCOMPARE(instances.at(2).end, 0.0);

    const QList<Kelm::LogEntryData> entries =
        AssetIO::logEntriesFromSportsCodeInstances(instances, FrameRate(25, 1, false));
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).name(), QString("Goal"));
    QCOMPARE(entries.at(0).customValue("Player").toString(), QString("B"));
    QCOMPARE(entries.at(1).inTime(), Timecode(0, 0, 0, 0, FrameRate(25, 1, false)));
    QVERIFY(AssetIO::logEntriesFromSportsCodeInstances(instances, FrameRate()).isEmpty());
    QVERIFY(AssetIO::sportsCodeInstancesFromXML("<file><instance>").isEmpty());
}

void TestSportsCode::times_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<Timecode>("in");
    QTest::addColumn<Timecode>("out");
    const FrameRate r25(25, 1, false), r100(100, 1, false);
    // Half a second at 25 fps is 12.5 frames, which rounds up to 13 instead of being cut to 12. At
    // 100 fps it is exactly 50.
    QTest::newRow("25") << r25 << Timecode(0, 0, 12, 13, r25) << Timecode(0, 0, 20, 0, r25);
    QTest::newRow("100") << r100 << Timecode(0, 0, 12, 50, r100) << Timecode(0, 0, 20, 0, r100);
}

void TestSportsCode::times()
{
    QFETCH(FrameRate, rate);
    QFETCH(Timecode, in);
    QFETCH(Timecode, out);
    AssetIO::SportsCodeInstance instance;
    instance.start = 12.5;
    instance.end = 20;
    const QList<Kelm::LogEntryData> entries = AssetIO::logEntriesFromSportsCodeInstances({instance}, rate);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().inTime(), in);
    QCOMPARE(entries.first().outTime(), out);
}

QTEST_GUILESS_MAIN(TestSportsCode)
#include "tst_sportscode.moc"
