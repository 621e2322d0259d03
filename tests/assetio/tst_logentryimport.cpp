/*
 * Feeds small literal texts to the log entry readers and compares the entries that come back, for
 * Avid log exchange, subtitles, transcripts, CSV and XML. Some inputs are written by Python's csv
 * module or by the matching exporter instead, so that a reader is also tried on text the test did
 * not spell out by hand. Where a text names no frame rate, the expected times are built at a fixed
 * rate of 100. Tests that expect a warning or debug line create a MessageLog before the call and
 * search it afterwards. The last data-driven test measures memory: a row carries the text, the
 * reader as a function pointer and the number of records.
 */
#include "assetio/logentryexport.h"
#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "pythonoracle.h"
#include "support/messagelog.h"
#include "support/peakmemory.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>
#include <QtTest>

using Kelm::LogEntryData;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

// The rate expected on a time whose text names none, such as 10:00:00:00. An XML time written as
// 10:00:00:00:25/1 brings its own rate and is compared at 25 instead.
const FrameRate placeholder(100, 1, false);
// At 1000 frames a second the frame part counts milliseconds, so the SubRip time 00:00:05,500 is
// Timecode(0, 0, 5, 500, ms).
const FrameRate ms(1000, 1, false);

// The frame number is taken over as written, not converted: frame 12 of a 25 fps list is expected
// as frame 12 at 100.
Timecode at100(int h, int m, int s, int f) { return Timecode(h, m, s, f, placeholder); }

//! Writes rows with Python's csv module (the dialect a spreadsheet or script would use).
QByteArray pythonCsv(const QList<QStringList> &rows, const QString &dialectCode)
{
    // The rows travel as JSON in one command argument, so commas, quotes and line breaks inside a
    // field reach Python unchanged.
    QVariantList list;
    for (const QStringList &row : rows)
        list.append(row);
    QByteArray out;
    // dialectCode is pasted into the call of csv.writer and must be valid Python keyword
    // arguments. The result goes to stdout.buffer as bytes, which keeps Python's text layer from
    // translating the line ends the dialect asked for.
    const bool ok = runPythonOracle("import csv, io, json, sys\n"
                                    "rows = json.loads(sys.argv[1])\n"
                                    "s = io.StringIO()\n"
                                    "w = csv.writer(s, " + dialectCode + ")\n"
                                    "w.writerows(rows)\n"
                                    "sys.stdout.buffer.write(s.getvalue().encode('utf-8'))\n",
                                    {QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(list)).toJson())}, &out);
    // A failed Python run gives an empty array, so the calling test fails on its count of entries
    // and not here.
    return ok ? out : QByteArray();
}

using ListReader = QList<LogEntryData> (*)(const QByteArray &);

//! A list of \a count records in one of the formats, a line or two each.
QByteArray largeList(const QByteArray &head, const QByteArray &pattern, int count, const QByteArray &tail = {})
{
    QByteArray text = head;
    // An estimate that spares regrowth: a %n replaced by 119999 adds four bytes to its record. A
    // list that outgrows the estimate still comes out right, since += enlarges the array.
    text.reserve(head.size() + count * (pattern.size() + 6) + tail.size());
    // replace() changes the array it is called on, so every record starts from a fresh copy of the
    // pattern. All %n in that copy get the same number.
    for (int i = 0; i < count; ++i)
        text += QByteArray(pattern).replace("%n", QByteArray::number(i));
    return text + tail;
}

} // namespace

// Lets a test row hold the reader in a QVariant, which addColumn and QFETCH need. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ListReader)

class TestLogEntryImport : public QObject
{
    Q_OBJECT

private slots:
    void avidLogExchange();
    // QtTest pairs a slot with its rows by the _data suffix; renaming one without the other leaves
    // the test with no rows to fetch.
    void largeListsAreReadALineAtATime_data();
    void largeListsAreReadALineAtATime();
    void avidLogExchangeWithoutHeadings();
    void subtitleRoundTrip();
    void subtitleSegmentsWithOneTime();
    void transcriptOfSpeakers();
    void subRip();
    void transcriptUtf16();
    void transcriptRoundTrip();
    void csvRoundTrip();
    void csvLayouts_data();
    void csvLayouts();
    void csvDefaultPositionsAndRatings();
    void xmlVersionOne();
};

// Three records go in and two entries come out, because "Short" stops after its start time and has
// fewer values than the heading line. The heading's FPS of 25 does not show in the times:
// 10:01:05:12 is expected at 100.
void TestLogEntryImport::avidLogExchange()
{
    // The published layout: a Heading block, a Column line, then the Data records.
    const QByteArray heading = "Heading\nFIELD_DELIM\tTABS\nVIDEO_FORMAT\t1080\nFPS\t25\n\n";
    // With tabs as the delimiter, csv.writer leaves the comma in "first, with comma" unquoted, so
    // the reader must not split there.
    const QByteArray records = pythonCsv({{"Column"},
                                          {"Name", "Tracks", "Start", "End", "Comments"},
                                          {"Data"},
                                          {"Clip A", "VA1A2", "10:00:00:00", "10:00:10:00", "first, with comma"},
                                          {"Clip B", "VA1", "10:01:00:00", "10:01:05:12", ""},
                                          {"Short", "V", "10:02:00:00"}},
                                         "dialect='excel-tab', lineterminator='\\n'");
    MessageLog log;
    const QList<LogEntryData> entries = AssetIO::logEntriesFromAvidSubtitle(heading + records);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).name(), QString("Clip A"));
    QCOMPARE(entries.at(0).comment(), QString("first, with comma"));
    QCOMPARE(entries.at(0).inTime(), at100(10, 0, 0, 0));
    QCOMPARE(entries.at(1).outTime(), at100(10, 1, 5, 12));
    // This list has no rating column, and 3 is the rating an entry then gets.
    QCOMPARE(entries.at(1).rating(), 3);
}

void TestLogEntryImport::avidLogExchangeWithoutHeadings()
{
    // A heading record without Name, Start or End: the entries have empty
    // fields, and no field is read from a position the record lacks.
    const QByteArray text = "Column\nTracks\tFoo\tBar\tBaz\nData\nV\t1\t2\t3\nA\t4\t5\t6\n";
    MessageLog log;
    const QList<LogEntryData> entries = AssetIO::logEntriesFromAvidSubtitle(text);
    QCOMPARE(entries.size(), 2);
    for (const LogEntryData &entry : entries) {
        QVERIFY(entry.name().isEmpty());
        QVERIFY(entry.comment().isEmpty());
        QVERIFY(entry.inTime().isNull());
        QVERIFY(entry.outTime().isNull());
    }
    // Three columns and no Data line: the record yields no entry but a warning. The four-value
    // records above did give entries, though with empty fields.
    const QList<LogEntryData> few = AssetIO::logEntriesFromAvidSubtitle("Column\nName\tStart\tEnd\nx\ty\tz\n");
    QVERIFY(few.isEmpty());
    QVERIFY(log.contains(QtWarningMsg, "logEntriesFromAvidSubtitle: not enough values at line"));
}

// Four entries go out and two come back: the one with an empty comment and the one with a null out
// time are missing. "last" therefore moves from index 3 to index 1.
void TestLogEntryImport::subtitleRoundTrip()
{
    const FrameRate r25(25, 1, false);
    QList<LogEntryData> entries{
        LogEntryData(QImage(), "n", Timecode(10, 0, 0, 5, r25), Timecode(10, 0, 2, 0, r25), "line one\nline two", 4),
        LogEntryData(QImage(), "no comment", Timecode(10, 0, 3, 0, r25), Timecode(10, 0, 4, 0, r25), "", 3),
        LogEntryData(QImage(), "no out", Timecode(10, 0, 5, 0, r25), Timecode(), "dropped", 3),
        LogEntryData(QImage(), "", Timecode(10, 0, 6, 0, r25), Timecode(10, 0, 7, 24, r25), "last", 3)};
    const QByteArray text = AssetIO::logEntriesToAvidSubtitle(entries);
    // The start of the text is pinned exactly: after the begin marker and a blank line come both
    // times on one line, then the comment's own lines, then a blank line. The name "n" has no
    // place in it.
    QVERIFY(text.startsWith("<begin subtitles>\n\n10:00:00:05 10:00:02:00\nline one\nline two\n\n"));
    QVERIFY(text.endsWith("\n<end subtitles>"));
    const QList<LogEntryData> back = AssetIO::logEntriesFromSubtitleBody(text);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).comment(), QString("line one\nline two"));
    // Written from 25 fps and read at 100, frame 5 stays frame 5, because the text holds the
    // number without a rate.
    QCOMPARE(back.at(0).inTime(), at100(10, 0, 0, 5));
    QCOMPARE(back.at(0).outTime(), at100(10, 0, 2, 0));
    QCOMPARE(back.at(1).comment(), QString("last"));
    QCOMPARE(back.at(1).outTime(), at100(10, 0, 7, 24));
    QVERIFY(back.at(1).name().isEmpty());
}

void TestLogEntryImport::subtitleSegmentsWithOneTime()
{
    const QByteArray text = "<begin subtitles>\r\n\r\n10:00:00:00\r\nonly one time\r\n10:00:05:00 10:00:06:00\r\nnext\r\n";
    const QList<LogEntryData> entries = AssetIO::logEntriesFromSubtitleBody(text);
    QCOMPARE(entries.size(), 2);
    // The lone 10:00:00:00 opens a segment of its own but is not taken as its in time.
    QVERIFY(entries.at(0).inTime().isNull());
    // A null out time takes the next segment's in time; a null in time stays null.
    QCOMPARE(entries.at(0).outTime(), at100(10, 0, 5, 0));
    QCOMPARE(entries.at(1).inTime(), at100(10, 0, 5, 0));
}

// A speaker may stand in brackets or without them, and the brackets are not part of the name. The
// times have no frames, so 00:01:02 is read as 0:01:02 with frame 0.
void TestLogEntryImport::transcriptOfSpeakers()
{
    const QByteArray text = "00:01:02 [Anna]\nfirst line\nsecond line\n00:01:10 Bob\nreply\n";
    const QList<LogEntryData> entries = AssetIO::logEntriesFromTranscript(text);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).name(), QString("Anna"));
    QCOMPARE(entries.at(0).comment(), QString("first line\nsecond line"));
    QCOMPARE(entries.at(0).inTime(), at100(0, 1, 2, 0));
    // Anna's line gives no end, so her entry runs until Bob starts at 00:01:10. Bob has no
    // successor and keeps a null out time.
    QCOMPARE(entries.at(0).outTime(), at100(0, 1, 10, 0));
    QCOMPARE(entries.at(1).name(), QString("Bob"));
    QVERIFY(entries.at(1).outTime().isNull());
}

// A number on its own line is dropped when a time line follows it: the first comment ends at
// "world", without the 2. The 12 near the end has no time line after it, so it stays in the second
// comment together with the blank line before it.
void TestLogEntryImport::subRip()
{
    const QByteArray text = "1\n00:00:01,000 --> 00:00:04,000\nHello\nworld\n\n2\n00:00:05,500 --> 00:00:06,250\nBye\n\n"
                            "12\nlast line kept";
    const QList<LogEntryData> entries = AssetIO::logEntriesFromTranscript(text);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).inTime(), Timecode(0, 0, 1, 0, ms));
    QCOMPARE(entries.at(0).outTime(), Timecode(0, 0, 4, 0, ms));
    QCOMPARE(entries.at(0).comment(), QString("Hello\nworld"));
    QVERIFY(entries.at(0).name().isEmpty());
    QCOMPARE(entries.at(1).inTime(), Timecode(0, 0, 5, 500, ms));
    QCOMPARE(entries.at(1).comment(), QString("Bye\n\n12\nlast line kept"));
}

void TestLogEntryImport::transcriptUtf16()
{
    // The escapes are UTF-8 bytes. A hex escape runs on for as long as hex digits follow, so a
    // letter from a to f must not be put directly after one.
    const QString text = QString::fromUtf8("00:00:10 [Ren\xC3\xA9]\n\xE6\x97\xA5\xE6\x9C\xAC\n");
    const QList<LogEntryData> utf8 = AssetIO::logEntriesFromTranscript(text.toUtf8());
    for (const char *codec : {"UTF-16BE", "UTF-16LE"}) {
        QByteArray bytes = QTextCodec::codecForName(codec)->fromUnicode(text);
        // The reader gets nothing but bytes, so the mark has to agree with the codec: FE FF for
        // big endian, FF FE for little endian. Neither mark contains a zero byte, which is why a C
        // string can carry it.
        bytes.prepend(QByteArray(codec).endsWith("BE") ? "\xFE\xFF" : "\xFF\xFE");
        const QList<LogEntryData> read = AssetIO::logEntriesFromTranscript(bytes);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.at(0).name(), utf8.at(0).name());
        QCOMPARE(read.at(0).comment(), utf8.at(0).comment());
    }
    // The loop compares the readings only with each other; this line ties them to the real name,
    // so that a mistake common to all encodings does not pass.
    QCOMPARE(utf8.at(0).name(), QString::fromUtf8("Ren\xC3\xA9"));
}

// Transcripts carry whole seconds, so 10:00:01:12 returns with frame 0. Anna's end of 10:00:04:00
// is kept although Bob starts later, while Bob, who has none, gets Cleo's start. Cleo's comment is
// empty, yet her entry is not dropped as it would be from subtitles.
void TestLogEntryImport::transcriptRoundTrip()
{
    const FrameRate r25(25, 1, false);
    const QList<LogEntryData> entries{
        LogEntryData(QImage(), "Anna", Timecode(10, 0, 1, 12, r25), Timecode(10, 0, 4, 0, r25), "hello", 3),
        LogEntryData(QImage(), "Bob", Timecode(10, 0, 9, 0, r25), Timecode(), "reply\nmore", 3),
        LogEntryData(QImage(), "Cleo", Timecode(10, 0, 20, 0, r25), Timecode(), "", 3)};
    const QList<LogEntryData> back =
        AssetIO::logEntriesFromTranscript(AssetIO::logEntriesToTranscript(entries, AssetIO::ExportOptions()));
    QCOMPARE(back.size(), 3);
    QCOMPARE(back.at(0).name(), QString("Anna"));
    QCOMPARE(back.at(0).inTime(), at100(10, 0, 1, 0));
    QCOMPARE(back.at(0).outTime(), at100(10, 0, 4, 0));
    QCOMPARE(back.at(1).comment(), QString("reply\nmore"));
    QCOMPARE(back.at(1).outTime(), at100(10, 0, 20, 0));
    QCOMPARE(back.at(2).name(), QString("Cleo"));
}

// The name and comment hold a semicolon, quotes, a comma and a line break, which must neither
// split a field nor end a record. Times are compared with the originals at 25 fps, so here the
// rate survives the trip.
void TestLogEntryImport::csvRoundTrip()
{
    const FrameRate r25(25, 1, false);
    LogEntryData entry(QImage(), "Goal; header", Timecode(10, 0, 1, 5, r25), Timecode(10, 0, 3, 0, r25),
                       "quoted \"word\", comma\nnext line", 5);
    entry.setColor(Qt::darkMagenta);
    entry.setCustomValue("shot", QStringList{"a", "b"});
    LogEntryData plain(QImage(), "Plain", Timecode(10, 0, 5, 0, r25), Timecode(), "", 1);
    plain.setColor(QColor("orange"));
    AssetIO::ExportOptions options;
    // Gives the field "shot" the heading "Shot". The reader knows only the heading, so the value
    // is found under "Shot" afterwards, and the list a, b has become the single text "a,b".
    options.logEntryFieldNames = {{"shot", "Shot"}};
    // The byte order mark stands directly before the first heading; both runs must give the same
    // entries, so it may not be taken as part of that heading.
    for (bool bom : {false, true}) {
        options.byteOrderMark = bom;
        const QList<LogEntryData> back = AssetIO::logEntriesFromCSV(AssetIO::logEntriesToCSV({entry, plain}, options));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).name(), entry.name());
        QCOMPARE(back.at(0).comment(), entry.comment());
        QCOMPARE(back.at(0).inTime(), entry.inTime());
        QCOMPARE(back.at(0).outTime(), entry.outTime());
        QCOMPARE(back.at(0).rating(), 5);
        QCOMPARE(back.at(0).color(), QColor(Qt::darkMagenta));
        QCOMPARE(back.at(0).customValue("Shot").toString(), QString("a,b"));
        QVERIFY(back.at(1).outTime().isNull());
        QCOMPARE(back.at(1).color(), QColor("orange"));
        QCOMPARE(back.at(1).rating(), 1);
    }
}

void TestLogEntryImport::csvLayouts_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("debugLine");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QVariantMap>("custom");
    // Semicolons separate the fields here. The Name column ends up among the custom values, while
    // Comments supplies the comment.
    QTest::newRow("forscene") << QByteArray("Name;Start;End;Comments\nShot 1;10:00:00:00;10:00:01:00;nice\n")
                              << "- looks like forscene csv" << "nice" << QVariantMap{{"Name", "Shot 1"}};
    // In this layout the Comment column is kept twice, as the entry's comment and as a custom
    // value. The comma in "12, b" is inside quotes and must not start a new field.
    QTest::newRow("filemaker") << pythonCsv({{"TCDIN", "TCDOUT", "Scene", "Comment"},
                                             {"10:00:00:00", "10:00:01:00", "12, b", "well \"done\""}},
                                            "lineterminator='\\r\\n'")
                               << "- looks like filemaker csv" << "well \"done\""
                               << QVariantMap{{"Scene", "12, b"}, {"Comment", "well \"done\""}};
    // Headings are matched without regard to case, as "in" and "OUT" show. Color is a known column
    // and so is absent from the custom values; the empty debug line skips the log check.
    QTest::newRow("own with extra") << pythonCsv({{"in", "OUT", "Take", "Comments", "Color"},
                                                  {"10:00:00:00", "", "3", "from comments", "green"}},
                                                 "quoting=csv.QUOTE_ALL")
                                    << "" << "from comments" << QVariantMap{{"Take", "3"}};
}

void TestLogEntryImport::csvLayouts()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, debugLine);
    QFETCH(QString, comment);
    QFETCH(QVariantMap, custom);
    MessageLog log;
    const QList<LogEntryData> entries = AssetIO::logEntriesFromCSV(csv);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).inTime(), at100(10, 0, 0, 0));
    QCOMPARE(entries.at(0).comment(), comment);
    // Compares the whole map, so a known column that slips in among the custom values fails as
    // much as a missing one.
    QCOMPARE(entries.at(0).custom(), custom);
    if (!debugLine.isEmpty())
        QVERIFY(log.contains(QtDebugMsg, debugLine));
}

// Without a heading line the columns count by position: in, out, name, comment, rating. Ratings
// are brought into the range 1 to 5, so 9 gives 5 and 0 gives 1, and the text "great" gives 3. The
// fourth line has no readable time and makes no entry.
void TestLogEntryImport::csvDefaultPositionsAndRatings()
{
    const QByteArray csv = "10:00:00:00,10:00:01:00,a,c1,9\n"
                           "10:00:02:00,,b,c2,0\n"
                           "10:00:03:00,,c,c3,great\n"
                           "nothing,nothing,d,c4,2\n";
    MessageLog log;
    const QList<LogEntryData> entries = AssetIO::logEntriesFromCSV(csv);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).rating(), 5);
    QCOMPARE(entries.at(1).rating(), 1);
    QCOMPARE(entries.at(2).rating(), 3);
    QCOMPARE(entries.at(1).name(), QString("b"));
    QCOMPARE(entries.at(2).comment(), QString("c3"));
}

// One time is enough for an entry: "out only" is kept, "no times" is not. The marker beside the
// list adds nothing to the count.
void TestLogEntryImport::xmlVersionOne()
{
    const QByteArray xml = "<kelm version='1'><logentries>"
                           "<logentry><in>10:00:00:00:25/1</in><name>full</name><rating>4</rating><color>RED</color>"
                           "<custom><customfield id='f' username='Field'>v</customfield></custom></logentry>"
                           "<logentry><out>10:00:05:00</out><name>out only</name></logentry>"
                           "<logentry><name>no times</name></logentry>"
                           "</logentries><markers><marker><timecode>01:00:00:00</timecode></marker></markers></kelm>";
    const QList<LogEntryData> entries = AssetIO::logEntriesFromXMLData(xml);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).inTime(), Timecode(10, 0, 0, 0, FrameRate(25, 1, false)));
    QCOMPARE(entries.at(0).rating(), 4);
    QCOMPARE(entries.at(0).color(), QColor(Qt::red));
    // The custom value is filed under the username "Field", not under the id "f".
    QCOMPARE(entries.at(0).customValue("Field").toString(), QString("v"));
    QCOMPARE(entries.at(1).name(), QString("out only"));
    QVERIFY(entries.at(1).inTime().isNull());

    // Created after the first read, so it can hold only messages of the second. There the version
    // passed is 2 although the document says 1: the reader warns and still returns both entries.
    MessageLog log;
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QCOMPARE(AssetIO::logEntriesFromXML(document.documentElement(), 2).size(), 2);
    QVERIFY(log.contains(QtWarningMsg, "logEntriesFromXML: unexpected XML version: 2"));
}

void TestLogEntryImport::largeListsAreReadALineAtATime_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ListReader>("reader");
    QTest::addColumn<int>("records");
    // At roughly 70 bytes a record this makes more than 8 MB of text, so a second copy of it
    // stands out clearly from the noise of a memory measurement.
    const int count = 120000;
    QTest::newRow("ALE") << largeList("Heading\nFIELD_DELIM\tTABS\nFPS\t25\n\nColumn\n"
                                      "Name\tStart\tEnd\tComments\tTracks\tTape\n\nData\n",
                                      "clip %n\t10:00:01:00\t10:00:02:00\tthe comment of take %n\tVA1A2\tTAPE 1\n",
                                      count)
                         << ListReader(&AssetIO::logEntriesFromAvidSubtitle) << count;
    QTest::newRow("CSV") << largeList("In,Out,Name,Comment,Rating,Camera\n",
                                      "10:00:01:00,10:00:02:00,shot %n,\"a comment, of take %n\",3,B\n", count)
                         << ListReader(&AssetIO::logEntriesFromCSV) << count;
    QTest::newRow("transcript") << largeList({}, "10:00:01:00 [Ann]\nwords spoken in take %n\n\n", count)
                                << ListReader(&AssetIO::logEntriesFromTranscript) << count;
    // The one list with a tail: the end marker must not be counted as a further record.
    QTest::newRow("subtitles") << largeList("<begin subtitles>\n\n", "10:00:01:00 10:00:02:00\nsubtitle %n\n\n",
                                            count, "<end subtitles>")
                               << ListReader(&AssetIO::logEntriesFromSubtitleBody) << count;
    QTest::newRow("Avid markers") << largeList({}, "marker %n\t10:00:01:00\tV1\tred\tthe comment %n\t1\n", count)
                                  << ListReader(&AssetIO::markerListFromAvidMarkers) << count;
}

// The text exists before the measurement starts and is not counted. With a start of 50 MB, a peak
// of 110 and 105 resident at the end, 55 MB are kept and 5 MB were passing. Held as a QString, 8
// MB of ASCII text would alone take 16 MB.
void TestLogEntryImport::largeListsAreReadALineAtATime()
{
    QFETCH(QByteArray, text);
    QFETCH(ListReader, reader);
    QFETCH(int, records);
    const qint64 start = TestSupport::PeakMemory::restart();
    const QList<LogEntryData> entries = reader(text);
    // entries must still be alive here, or the records would count as passing memory. Both figures
    // are taken before the first comparison, so that nothing QtTest allocates gets into them.
    const qint64 kept = TestSupport::PeakMemory::resident() - start;
    const qint64 passing = TestSupport::PeakMemory::peak() - start - kept;
    // Also keeps a reader that returns early with little memory used from passing the check below.
    QCOMPARE(entries.size(), records);
    // Beyond the records it keeps, a reader needs less than the text itself:
    // it never holds the whole text as characters, nor a table of it.
    QVERIFY2(passing < text.size(), qPrintable(QStringLiteral("%1 MB passing for %2 MB of text, %3 MB kept")
                                                   .arg(passing >> 20)
                                                   .arg(text.size() >> 20)
                                                   .arg(kept >> 20)));
}

// Starts a QCoreApplication, so the tests need no display. The moc file is included after it
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestLogEntryImport)
#include "tst_logentryimport.moc"
