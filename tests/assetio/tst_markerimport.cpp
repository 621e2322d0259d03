/*
 * Checks that markers and log entries survive being read from Avid marker text, CSV and the
 * program's own XML. The two round-trip tests export entries with the matching writer, read the
 * bytes back and compare them field by field, including where a format loses something. The
 * table-driven tests feed hand-written input to the readers and check which rows are kept and
 * which are dropped. A MessageLog created before a call catches its warnings, so a test can tell a
 * silent drop from a reported one.
 */
#include "assetio/logentryexport.h"
#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "support/messagelog.h"

#include <QtTest>

using Kelm::LogEntryData;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

const FrameRate r25(25, 1, false);
// Expected in times for the Avid and CSV readers are built with this rate, because neither
// format's text names a frame rate.
const FrameRate placeholder(100, 1, false);

} // namespace

// Qt Test runs these slots in order and calls a slot ending in _data first, to supply the rows for
// the slot of the same name.
class TestMarkerImport : public QObject
{
    Q_OBJECT

private slots:
    void avidMarkersRoundTrip();
    void avidMarkersShortLines();
    void markerCsv_data();
    void markerCsv();
    void xmlDocuments_data();
    void xmlDocuments();
    void ownXmlRoundTrip();
    void brokenXml();
};

void TestMarkerImport::avidMarkersRoundTrip()
{
    // Each marker covers one hard case: a tab inside the comment and no name, a colour that will
    // not come back, and a null time.
    QList<LogEntryData> markers{LogEntryData(Timecode(10, 0, 0, 5, r25), "first\tcomment", Qt::darkMagenta),
                                LogEntryData(Timecode(10, 0, 1, 0, r25), "orange one", QColor("orange")),
                                LogEntryData(Timecode(), "no time", Qt::red)};
    markers[1].setName("Named");
    AssetIO::ExportOptions options;
    MessageLog log;
    const QByteArray text = AssetIO::markerListToAvidMarkers(markers, options);
    // A marker without a name is numbered, darkMagenta is written as plain magenta, and the
    // comment is quoted so that its tab does not split the field.
    QVERIFY(text.startsWith("Marker 1\t10:00:00:05\tV1\tmagenta\t\"first\tcomment\"\t1\n"));
    QVERIFY(text.contains("\t--:--:--:--\t"));
    const QList<LogEntryData> back = AssetIO::markerListFromAvidMarkers(text);
    // The line with the dashed time is dropped on reading, so three markers written give two back.
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).name(), QString("Marker 1"));
    QCOMPARE(back.at(0).inTime(), Timecode(10, 0, 0, 5, placeholder));
    QVERIFY(back.at(0).outTime().isNull());
    QCOMPARE(back.at(0).comment(), QString("first\tcomment"));
    // The colour is not restored exactly: darkMagenta went out as the word magenta and returns as
    // the bright one.
    QCOMPARE(back.at(0).color(), QColor(Qt::magenta));
    QCOMPARE(back.at(1).name(), QString("Named"));
    QVERIFY(!back.at(1).color().isValid());

    options.logEntries = false;
    QVERIFY(AssetIO::markerListToAvidMarkers(markers, options).isEmpty());
    options.logEntries = true;
    // A byte order mark in front of the text must not change how many markers are read.
    options.byteOrderMark = true;
    QCOMPARE(AssetIO::markerListFromAvidMarkers(AssetIO::markerListToAvidMarkers(markers, options)).size(), 2);
}

void TestMarkerImport::avidMarkersShortLines()
{
    MessageLog log;
    QVERIFY(AssetIO::markerListFromAvidMarkers("a\tb\tc\td\ne\tf\tg\th\n").isEmpty());
    // Four fields are too few, and each of the two lines gets its own warning.
    QCOMPARE(log.warnings().filter("markerListFromAvidMarkers: not enough values at line").size(), 2);
    // Clearing keeps the two warnings above out of the next check, where a full line with an empty
    // time must be dropped without a warning.
    log.clear();
    QVERIFY(AssetIO::markerListFromAvidMarkers("m\t\tV1\tred\tc\t1\n").isEmpty());
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestMarkerImport::markerCsv_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstComment");
    QTest::addColumn<QColor>("firstColour");
    // Columns are found by heading, pink is read as magenta, and the row whose time cannot be
    // parsed is left out, so one marker remains.
    QTest::newRow("headings any order and case")
        << QByteArray("COMMENT,timecode,Color\nhello,10:00:00:00,pink\nbad,notatime,red\n") << 1 << "hello"
        << QColor(Qt::magenta);
    // The first line is already data, so the columns count as time, colour and comment. The word
    // Timecode on line two must not be taken for a heading; it is just a row without a valid time.
    QTest::newRow("timecode on a later line")
        << QByteArray("10:00:00:00,blue,first\nTimecode,x,y\n") << 1 << "first" << QColor(Qt::blue);
    // An empty Out does not cost the row, and without a colour column the colour stays invalid.
    QTest::newRow("log list") << QByteArray("In,Out,Name,Comment\n10:00:00:00,,n,log\n") << 1 << "log" << QColor();
}

void TestMarkerImport::markerCsv()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, count);
    QFETCH(QString, firstComment);
    QFETCH(QColor, firstColour);
    MessageLog log;
    const QList<LogEntryData> markers = AssetIO::logEntriesFromCSV(csv);
    QCOMPARE(markers.size(), count);
    QCOMPARE(markers.at(0).comment(), firstComment);
    QCOMPARE(markers.at(0).color(), firstColour);
    QCOMPARE(markers.at(0).inTime(), Timecode(10, 0, 0, 0, placeholder));
}

void TestMarkerImport::xmlDocuments_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("comments");
    // The fifth part of the time is the frame rate. An unknown colour name does not lose the
    // marker, but a missing timecode does.
    QTest::newRow("version 1 markers")
        << QByteArray("<kelm version='1'><markers><marker><timecode>10:00:00:00:25/1</timecode><comment>m1</comment>"
                      "<color>nonsense</color></marker><marker><comment>no time</comment></marker></markers></kelm>")
        << QStringList{"m1"};
    QTest::newRow("version 2 log-entry form")
        << QByteArray("<kelm version='2'><markers><marker><in>10:00:00:00:25/1</in><out>--:--:--:--:--</out>"
                      "<comment>e1</comment></marker></markers></kelm>")
        << QStringList{"e1"};
    // Two markers blocks give no entries at all. Had any been read, its empty comment would still
    // add an item to the list and fail the comparison.
    QTest::newRow("two blocks") << QByteArray("<kelm version='2'><markers><marker><in>10:00:00:00</in></marker></markers>"
                                              "<markers><marker><in>10:00:00:00</in></marker></markers></kelm>")
                                << QStringList{};
    QTest::newRow("no version") << QByteArray("<kelm><markers><marker><in>10:00:00:00</in><comment>v0</comment>"
                                              "</marker></markers></kelm>")
                                << QStringList{"v0"};
}

void TestMarkerImport::xmlDocuments()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, comments);
    MessageLog log;
    const QList<LogEntryData> entries = AssetIO::logEntriesFromXMLData(xml);
    QStringList read;
    for (const LogEntryData &entry : entries) {
        read.append(entry.comment());
        QCOMPARE(entry.inTime().hours(), 10);
    }
    QCOMPARE(read, comments);
    // Only the rows that write 25/1 in their times can be held to that rate.
    if (!entries.isEmpty() && xml.contains("25/1"))
        QCOMPARE(entries.first().inTime().frameRate(), r25);
}

void TestMarkerImport::ownXmlRoundTrip()
{
    // Markup characters, an accented letter and a line break in the comment show that text is
    // escaped and encoded on writing and restored on reading.
    LogEntryData entry(QImage(), "Goal", Timecode(10, 0, 1, 5, r25), Timecode(10, 0, 3, 0, r25),
                       QString::fromUtf8("<b>& caf\xC3\xA9</b>\nline"), 2);
    entry.setColor(Qt::cyan);
    entry.setCustomValue("shot", QStringList{"a", "b"});
    entry.setCustomValue("cam", "A");
    LogEntryData marker(Timecode(10, 0, 9, 0, r25), "just a marker", QColor());
    AssetIO::ExportOptions options;
    // Custom values are set by key but written under these field names, so "shot" comes back as
    // "Shot", still as a list.
    options.logEntryFieldNames = {{"shot", "Shot"}, {"cam", "Camera"}};
    const QList<LogEntryData> back = AssetIO::logEntriesFromXMLData(AssetIO::logEntriesToXML({entry, marker}, options));
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).name(), entry.name());
    QCOMPARE(back.at(0).comment(), entry.comment());
    QCOMPARE(back.at(0).inTime(), entry.inTime());
    QCOMPARE(back.at(0).outTime(), entry.outTime());
    QCOMPARE(back.at(0).rating(), 2);
    QCOMPARE(back.at(0).color(), QColor(Qt::cyan));
    QCOMPARE(back.at(0).custom(), (QVariantMap{{"Shot", QStringList{"a", "b"}}, {"Camera", "A"}}));
    QCOMPARE(back.at(1).inTime(), marker.inTime());
    QVERIFY(back.at(1).outTime().isNull());
    QVERIFY(!back.at(1).color().isValid());
}

void TestMarkerImport::brokenXml()
{
    MessageLog log;
    QVERIFY(AssetIO::logEntriesFromXMLData("<kelm version='2'><markers><marker>").isEmpty());
    QVERIFY(AssetIO::logEntriesFromXMLData("").isEmpty());
    // An entity that would pull in a file is not expanded into the entries.
    const QByteArray external = "<!DOCTYPE kelm [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<kelm version='2'><markers><marker><in>10:00:00:00</in><comment>&x;</comment>"
                                "</marker></markers></kelm>";
    // Both outcomes pass: no entries, or entries whose comment lacks the file's text.
    const QList<LogEntryData> entries = AssetIO::logEntriesFromXMLData(external);
    for (const LogEntryData &entry : entries)
        QVERIFY(!entry.comment().contains("root:"));
}

// No GUI application is needed, as the tests use only colours and a null image.
QTEST_GUILESS_MAIN(TestMarkerImport)
#include "tst_markerimport.moc"
