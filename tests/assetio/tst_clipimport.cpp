/*
 * Feeds hand-written XML to the readers that turn Final Cut, CatDV and EVS documents into clips,
 * markers and log entries, and compares the results field by field. The Final Cut cases share one
 * document builder, so a test picks a rate, start frame, duration or marker list and derives the
 * expected timecodes from them. Drop-frame labels are checked against libavutil as an independent
 * reference. One table-driven test sends heavily nested XML through six readers and expects an
 * empty result plus a warning. Where warnings matter, a message log has to exist before the reader
 * is called.
 */
#include "assetio/assetxml.h"
#include "assetio/clipimport.h"
#include "assetio/markerimport.h"
#include "assetio/sportscode.h"
#include "support/deepnesting.h"
#include "support/messagelog.h"

#include <functional>

#include <QtTest>

extern "C" {
#include <libavutil/timecode.h>
}

using AssetIO::FCPClipData;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

const FrameRate r25(25, 1, false);

// Gives the reference label for a frame count without using the Timecode class under test. Frames
// count from label zero, and the drop-frame flag follows the rate.
QString avLabel(const FrameRate &rate, int frames)
{
    AVTimecode tc;
    av_timecode_init(&tc, AVRational{rate.numerator(), rate.denominator()},
                     rate.isDropFrame() ? AV_TIMECODE_FLAG_DROPFRAME : 0, 0, nullptr);
    char buffer[AV_TIMECODE_STR_SIZE];
    // libavutil puts a semicolon before the frames of a drop-frame label, so it is turned into a
    // colon to match the text the tests compare with.
    return QString::fromLatin1(av_timecode_make_string(&tc, buffer, frames)).replace(';', ':');
}

// Arguments are pasted in unescaped, so they must already be valid XML. extraItem lands inside the
// clipitem, next to its file, and markers land in the clip after its media. The repeated label2
// and the %20 in the path are deliberate input for fcpMediaSubclipAndMarkers.
QByteArray fcpClip(int timebase, const char *ntsc, const char *displayFormat, int frame, int duration,
                   const QByteArray &extraItem = QByteArray(), const QByteArray &markers = QByteArray())
{
    return QByteArray("<xmeml version='5'><clip id='c'><name>Shot</name><rate><timebase>") + QByteArray::number(timebase)
           + "</timebase><ntsc>" + ntsc + "</ntsc></rate>"
           + "<logginginfo><description>desc</description><scene>4</scene><shottake>2</shottake><good>TRUE</good>"
             "</logginginfo><labels><label2>first</label2><label2>second</label2></labels>"
             "<media><video><track><clipitem><start>0</start><end>250</end>"
             "<file id='f'><pathurl>file://localhost/Media/My%20Shot.mov</pathurl><duration>"
           + QByteArray::number(duration) + "</duration><timecode><frame>" + QByteArray::number(frame)
           + "</frame><displayformat>" + displayFormat + "</displayformat><reel><name>REEL7</name></reel>"
           + "</timecode></file>" + extraItem + "</clipitem></track></video></media>" + markers
           + "</clip></xmeml>";
}

} // namespace

// Qt Test runs the private slots in order; a slot ending in _data fills the table for its
// namesake, which then runs once per row. As the class sits in a .cpp file, its moc output must be
// included at the end.
class TestClipImport : public QObject
{
    Q_OBJECT

private slots:
    void fcpRates_data();
    void fcpRates();
    void fcpDropFrameFromDisplayFormat();
    void fcpMediaSubclipAndMarkers();
    void fcpWithoutDuration();
    void catDV();
    void evs();
    void deepDocumentsAreRefused_data();
    void deepDocumentsAreRefused();
    void hasElement();
    void colours();
};

void TestClipImport::fcpRates_data()
{
    QTest::addColumn<int>("timebase");
    QTest::addColumn<QString>("ntsc");
    QTest::addColumn<FrameRate>("expected");
    QTest::newRow("30 ntsc") << 30 << "TRUE" << FrameRate(30000, 1001, false);
    QTest::newRow("30 integer") << 30 << "FALSE" << FrameRate(30, 1, false);
    QTest::newRow("24 ntsc") << 24 << "true" << FrameRate(24000, 1001, false);
    QTest::newRow("24 integer") << 24 << "FALSE" << FrameRate(24, 1, false);
    QTest::newRow("25") << 25 << "FALSE" << FrameRate(25, 1, false);
    // The ntsc flag turns 24, 30 and 60 into their 1000/1001 rates, but 50 stays 50/1 even with
    // the flag set.
    QTest::newRow("50 ntsc flag ignored") << 50 << "TRUE" << FrameRate(50, 1, false);
    QTest::newRow("60 ntsc") << 60 << "TRUE" << FrameRate(60000, 1001, false);
    // A timebase the reader doesn't know gives a null rate, which fcpRates also uses to decide
    // whether a warning is due.
    QTest::newRow("23 unhandled") << 23 << "FALSE" << FrameRate();
}

void TestClipImport::fcpRates()
{
    QFETCH(int, timebase);
    QFETCH(QString, ntsc);
    QFETCH(FrameRate, expected);
    MessageLog log;
    QDomDocument document;
    QVERIFY(document.setContent(QStringLiteral("<rate><timebase>%1</timebase><ntsc>%2</ntsc></rate>").arg(timebase).arg(ntsc)));
    QCOMPARE(AssetIO::fcpFrameRate(document.documentElement()), expected);
    // Checks both directions: a null rate must be logged, and a known rate must not log this
    // warning.
    QCOMPARE(log.contains(QtWarningMsg, "FCP XML Import: unhandled framerate:"), expected.isNull());
}

void TestClipImport::fcpDropFrameFromDisplayFormat()
{
    // A 29.97 clip whose timecode is shown drop frame: labels as libavutil gives them.
    for (const char *format : {"DF", "NDF"}) {
        // 107892 is 30 * 3600 - 108, the frames in one hour of drop-frame labels, so DF reads
        // 01:00:00:00. Without dropping, 107892 / 30 is 3596 seconds and 12 frames, hence
        // 00:59:56:12.
        const QList<FCPClipData> clips = AssetIO::fcpClipsFromXMLData(fcpClip(30, "TRUE", format, 107892, 1800));
        QCOMPARE(clips.size(), 1);
        const FCPClipData &clip = clips.first();
        const bool drop = QByteArray(format) == "DF";
        QCOMPARE(clip.format.rate(), FrameRate(30000, 1001, drop));
        QCOMPARE(clip.start.toString(), avLabel(clip.format.rate(), 107892));
        // The end is the clip's last frame, not the one after it: 1800 frames reach from start to
        // start + 1799.
        QCOMPARE(clip.end.toString(), avLabel(clip.format.rate(), 107892 + 1799));
        QCOMPARE(clip.start.toString(), drop ? QString("01:00:00:00") : QString("00:59:56:12"));
    }
}

void TestClipImport::fcpMediaSubclipAndMarkers()
{
    MessageLog log;
    // The offsets are trims in frames: 25 is taken off the front and 50 off the back of the media.
    const QByteArray subclip = "<subclipinfo><startoffset>25</startoffset><endoffset>50</endoffset></subclipinfo>";
    const QByteArray markers = "<marker><name>m1</name><comment>note</comment><in>100</in><out>-1</out>"
                               "<color><red>48</red><green>191</green><blue>72</blue></color></marker>"
                               "<marker><name>m2</name><in>0</in><out>10</out>"
                               "<color><red>10</red><green>20</green><blue>30</blue></color></marker>";
    const QList<FCPClipData> clips = AssetIO::fcpClipsFromXMLData(fcpClip(25, "FALSE", "NDF", 90000, 250, subclip, markers));
    QCOMPARE(clips.size(), 1);
    const FCPClipData &clip = clips.first();
    QCOMPARE(clip.name, QString("Shot"));
    QCOMPARE(clip.description, QString("desc"));
    QVERIFY(clip.goodSet && clip.good);
    // When label2 is repeated, the last one wins.
    QCOMPARE(clip.label2, QString("second"));
    QCOMPARE(clip.reel, QString("REEL7"));
    QCOMPARE(clip.path, QString("file://localhost/Media/My Shot.mov"));
    // Frame 90000 at 25 fps is one hour. The 250 frames end at 90249, which is 01:00:09:24.
    QCOMPARE(clip.start, Timecode(1, 0, 0, 0, r25));
    QCOMPARE(clip.end, Timecode(1, 0, 9, 24, r25));
    // In is 90000 + 25, one second after the start. Out is 90249 - 50 = 90199, which is
    // 01:00:07:24.
    QCOMPARE(clip.in, Timecode(1, 0, 1, 0, r25));
    QCOMPARE(clip.out, Timecode(1, 0, 7, 24, r25));
    QCOMPARE(clip.markers.size(), 2);
    // Marker positions count from the subclip's in point, not from the media start: 90000 + 25 +
    // 100 = 90125, which is 01:00:05:00.
    QCOMPARE(clip.markers.at(0).in, Timecode(1, 0, 5, 0, r25));
    // An out of -1 means the marker has no end, so it stays null instead of becoming a frame
    // before the start.
    QVERIFY(clip.markers.at(0).out.isNull());
    QCOMPARE(clip.markers.at(0).colour, QColor(Qt::green));
    // A colour with no near match is kept as it came and logged, while 48, 191, 72 in the first
    // marker snaps to plain green.
    QCOMPARE(clip.markers.at(1).colour, QColor(10, 20, 30));
    QVERIFY(log.contains(QtWarningMsg, "convertToKelmColor: unknown color: \"#0a141e\""));

    const AssetIO::ClipLogData record = AssetIO::clipLogDataFromFCPClip(clip);
    QCOMPARE(record.clip.metadata().clipName(), QString("Shot"));
    QCOMPARE(record.clip.metadata().scene(), QString("4"));
    QCOMPARE(record.clip.capture().tape(), QString("REEL7"));
    QCOMPARE(record.clip.asset().comment(), QString("desc"));
    QCOMPARE(record.clip.video().first().frameRate(), r25);
    // Both Final Cut markers become log entries, including the one without an out point, so the
    // record's own marker list stays empty.
    QCOMPARE(record.logEntries.size(), 2);
    QCOMPARE(record.logEntries.at(0).comment(), QString("note"));
    QCOMPARE(record.logEntries.at(0).inTime(), Timecode(1, 0, 5, 0, r25));
    QVERIFY(record.markers.isEmpty());
}

void TestClipImport::fcpWithoutDuration()
{
    QByteArray xml = fcpClip(25, "FALSE", "NDF", 90000, 0);
    xml.replace("<duration>0</duration>", "");
    const QList<FCPClipData> clips = AssetIO::fcpClipsFromXMLData(xml);
    // A missing duration counts as zero, and the end is start + duration - 1, so it falls on frame
    // 89999, one before the start.
    QCOMPARE(clips.first().end, Timecode(0, 59, 59, 24, r25));
    QVERIFY(AssetIO::fcpClipsFromXMLData("<xmeml><clip>").isEmpty());
}

void TestClipImport::catDV()
{
    // The event lines are tab-separated, with an optional name after the first timecode, then a
    // type, an out timecode and a comment. They cover both known types, mixed case, an unknown
    // type and a line with no comment column.
    const QByteArray xml = "<CATALOG><CLIP INDEX=\"1 or 1=1\"><NAME>/Vol/cards/A001.take.mov</NAME><NOTES></NOTES>"
                           "<SCENE>5</SCENE><TAKE>2</TAKE><PROJECT>P</PROJECT><TAPE>T</TAPE>"
                           "<USER1 name=\"Camera\">A cam</USER1><USER2>no name</USER2>"
                           "<META><USER3 name=\"Deep\">x</USER3></META><MEDIAPATH>/Vol/cards/A001.take.mov</MEDIAPATH>"
                           "<EVENTS>10:00:00:00 Goal\tRange\t10:00:05:00\tnice\n"
                           "10:00:06:00\tEVENT\t\tjust comment\n"
                           "10:00:07:00 Foul\tevent\t\tcard\n"
                           "10:00:08:00\tnote\t\tx\n"
                           "10:00:09:00\trange\t10:00:10:00\n</EVENTS></CLIP>"
                           "<CLIP><NAME>second</NAME></CLIP></CATALOG>";
    MessageLog log;
    const QList<AssetIO::ClipLogData> clips = AssetIO::catDVClipsFromXMLData(xml);
    QCOMPARE(clips.size(), 2);
    const AssetIO::ClipLogData &first = clips.first();
    // The clip name is the file name without its folder and last suffix; the earlier dot in
    // A001.take survives.
    QCOMPARE(first.clip.metadata().clipName(), QString("A001.take"));
    QCOMPARE(first.clip.asset().comment(), QString());
    // Only USER fields with a name attribute that sit directly in the clip become custom values:
    // USER2 has no name and USER3 is nested in META. The INDEX text is kept verbatim.
    QCOMPARE(first.clip.asset().custom(),
             (QVariantMap{{"CLIPINDEX", "1 or 1=1"}, {"Camera", "A cam"}}));
    QCOMPARE(first.clip.capture().project(), QString("P"));
    QCOMPARE(first.clip.video().first().file().locations().first().userpath(), QString("/Vol/cards/A001.take.mov"));
    // Of the two range lines only the first gives a log entry; the last one, with three columns,
    // adds nothing.
    QCOMPARE(first.logEntries.size(), 1);
    QCOMPARE(first.logEntries.first().name(), QString("Goal"));
    QCOMPARE(first.logEntries.first().comment(), QString("nice"));
    QCOMPARE(first.markers.size(), 2);
    QCOMPARE(first.markers.at(0).comment(), QString("just comment"));
    // A named event joins name and comment with a dash, while an unnamed one keeps the comment
    // alone.
    QCOMPARE(first.markers.at(1).comment(), QString("Foul - card"));
    QCOMPARE(first.markers.at(1).color(), QColor(Qt::green));
    QVERIFY(log.contains(QtWarningMsg, "CatDV Import: unsupported marker type: \"note\""));
    QCOMPARE(clips.at(1).clip.metadata().clipName(), QString("second"));
}

void TestClipImport::evs()
{
    // The first XT_ClipName in document order wins, even though it is nested deeper than the
    // second.
    const AssetIO::ClipLogData clip =
        AssetIO::evsClipFromXMLData("<XT><a><XT_ClipName>First</XT_ClipName></a><XT_ClipName>Second</XT_ClipName></XT>");
    QCOMPARE(clip.clip.metadata().clipName(), QString("First"));
    QVERIFY(AssetIO::evsClipFromXMLData("not xml").clip.metadata().clipName().isEmpty());
}

using CountOf = std::function<int(const QByteArray &)>;
// Test table columns hold their values as meta-types, so this must stand at global scope and
// before the first addColumn or QFETCH of CountOf.
Q_DECLARE_METATYPE(CountOf)

void TestClipImport::deepDocumentsAreRefused_data()
{
    QTest::addColumn<CountOf>("countOf");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("warning");

    QTest::newRow("final cut")
        << CountOf([](const QByteArray &b) { return int(AssetIO::fcpClipsFromXMLData(b).size()); })
        << fcpClip(25, "FALSE", "NDF", 0, 250, TestSupport::nestedXml(50000)) << "readXMLFile: refused";
    QTest::newRow("catdv")
        << CountOf([](const QByteArray &b) { return int(AssetIO::catDVClipsFromXMLData(b).size()); })
        << "<xmeml><clip><name>A</name>" + TestSupport::nestedXml(50000) + "</clip></xmeml>" << "readXMLFile: refused";
    QTest::newRow("evs")
        << CountOf([](const QByteArray &b) {
               // This reader returns a single clip, not a list, so a filled name counts as one.
               // The name comes before the nesting, so a reader that kept what it had found so far
               // would give 1.
               return int(!AssetIO::evsClipFromXMLData(b).clip.metadata().clipName().isEmpty());
           })
        << "<XT><XT_ClipName>First</XT_ClipName>" + TestSupport::nestedXml(50000) + "</XT>" << "evsClipFromXMLData:";
    QTest::newRow("sportscode")
        << CountOf([](const QByteArray &b) { return int(AssetIO::sportsCodeInstancesFromXML(b).size()); })
        << "<file><ALL_INSTANCES><instance><ID>1</ID><code>A</code>" + TestSupport::nestedXml(50000)
               + "</instance></ALL_INSTANCES></file>"
        << "readXMLFile: refused";
    QTest::newRow("kelm assets")
        << CountOf([](const QByteArray &b) { return int(AssetIO::clipsFromXMLData(b).size()); })
        << "<assets><asset><name>A</name>" + TestSupport::nestedXml(50000) + "</asset></assets>"
        << "readXMLFile: refused";
    QTest::newRow("kelm log entries")
        << CountOf([](const QByteArray &b) { return int(AssetIO::logEntriesFromXMLData(b).size()); })
        << "<logentries><logentry><name>A</name>" + TestSupport::nestedXml(50000) + "</logentry></logentries>"
        << "readXMLFile: refused";
}

// Each reader of an imported document refuses one nested deeper than any real
// file with a warning, on the smallest stack an import runs on.
void TestClipImport::deepDocumentsAreRefused()
{
    QFETCH(CountOf, countOf);
    QFETCH(QByteArray, document);
    QFETCH(QString, warning);
    MessageLog log;
    // The reader runs on the limited stack, so recursing through the nesting would overflow there.
    // The references captured by the lambda hold because the call returns only with the result.
    const int count = TestSupport::onThreadStack([&] { return countOf(document); });
    QCOMPARE(count, 0);
    QVERIFY2(log.contains(QtWarningMsg, QStringList({warning, "nested deeper than 256"})),
             qPrintable(log.warningText()));
}

void TestClipImport::hasElement()
{
    const QByteArray xml = "<xmeml><project><children><clip/></children></project></xmeml>";
    QVERIFY(AssetIO::xmlHasElement(xml, "xmeml"));
    // Elements are found at any depth, and the name must match in case.
    QVERIFY(AssetIO::xmlHasElement(xml, "clip"));
    QVERIFY(!AssetIO::xmlHasElement(xml, "Clip"));
    QVERIFY(!AssetIO::xmlHasElement("", "xmeml"));
    // A match counts even if the document is never closed, but an unfinished tag with no match
    // before it gives false.
    QVERIFY(AssetIO::xmlHasElement("<kelm><CLIP>", "CLIP"));
    QVERIFY(!AssetIO::xmlHasElement("<kelm><oops", "CLIP"));
}

void TestClipImport::colours()
{
    // In-between hues go to the nearest marker colour, so these values are not expected back
    // unchanged.
    QCOMPARE(convertToKelmColor(QColor(255, 127, 0)), QColor("orange"));
    QCOMPARE(convertToKelmColor(QColor(127, 0, 255)), QColor(Qt::darkMagenta));
    QCOMPARE(convertToKelmColor(QColor(255, 0, 127)), QColor(Qt::magenta));
}

QTEST_GUILESS_MAIN(TestClipImport)
#include "tst_clipimport.moc"
