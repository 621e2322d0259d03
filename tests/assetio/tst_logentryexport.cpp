/*
 * Exports log entries as CSV, HTML, transcript and XML and reads the results back with parsers
 * that share no code with the exporter: Python's csv, html.parser and ElementTree, QDomDocument
 * and xmllint. The same two sample entries, chosen for awkward content, pass through each format,
 * so the tests also show where the formats differ. ExportOptions decides which parts are written
 * and under which names custom fields appear. The proxy server source must be set before
 * thumbnails are exported, which initTestCase takes care of.
 */
#include "assetio/kelmxml.h"
#include "assetio/logentryexport.h"
#include "assetio/thumbnailurl.h"
#include "pythonoracle.h"
#include "support/messagelog.h"
#include "support/xmlreadback.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Kelm::LogEntryData;
using Media::FrameRate;
using Media::Timecode;
using TestSupport::MessageLog;

namespace {

const FrameRate r25(25, 1, false);

// Two contrasting entries. The first has both times, a colour, a thumbnail and two custom fields,
// with quotes, a comma and a line break in its comment. The second lacks out time, colour and
// thumbnail, and its texts look like markup and like a formula. Expected cells, tags and warning
// counts below depend on these details.
QList<LogEntryData> sampleEntries()
{
    LogEntryData first(QImage(), "Goal", Timecode(10, 0, 1, 5, r25), Timecode(10, 0, 3, 0, r25),
                       "a comment, with \"quotes\"\nand a second line", 5);
    // Exported by name: CSV and XML both show this colour as "purple".
    first.setColor(Qt::darkMagenta);
    first.setThumbnailName("thumb-1.jpg");
    // A list value looks different per format: "a,b" in CSV, "a, b" in HTML and one value element
    // per item in XML.
    first.setCustomValue("shot", QStringList{"a", "b"});
    first.setCustomValue("camera", "A cam");
    LogEntryData second(QImage(), QString::fromUtf8("Caf\xC3\xA9 <script>alert(1)</script> & co"),
                        Timecode(10, 0, 5, 0, r25), Timecode(), "=SUM(A1:A2)", 1);
    second.setCustomValue("shot", QStringList{"single"});
    return {first, second};
}

// Maps custom field ids to the names users see. These become the column headings in CSV and HTML
// and the username attribute in XML.
AssetIO::ExportOptions optionsWithFields()
{
    AssetIO::ExportOptions options;
    options.logEntryFieldNames = {{"camera", "Camera"}, {"shot", "Shot"}};
    return options;
}

} // namespace

class TestLogEntryExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void csvReadByPython_data();
    void csvReadByPython();
    void emptyAndSwitchedOff();
    void htmlParsedBack();
    void transcript();
    void xmlDocument();
    void customXml();
    void xmlCarriesOnlyXmlCharacters();
};

// QtTest runs this once before the other tests. The function set here supplies the server address
// that htmlParsedBack expects at the front of the image source.
void TestLogEntryExport::initTestCase()
{
    AssetIO::setProxyServerUrlSource([] { return QStringLiteral("http://proxy.example:8080/"); });
}

void TestLogEntryExport::csvReadByPython_data()
{
    QTest::addColumn<bool>("bom");
    QTest::addColumn<bool>("comments");
    QTest::addColumn<bool>("frameRates");
    QTest::newRow("plain") << false << false << true;
    QTest::newRow("bom and comments") << true << true << true;
    QTest::newRow("no rates") << false << true << false;
}

void TestLogEntryExport::csvReadByPython()
{
    QFETCH(bool, bom);
    QFETCH(bool, comments);
    QFETCH(bool, frameRates);
    AssetIO::ExportOptions options = optionsWithFields();
    options.name = "Match";
    options.byteOrderMark = bom;
    options.comments = comments;
    options.frameRates = frameRates;
    const QByteArray csv = AssetIO::logEntriesToCSV(sampleEntries(), options);
    // Compared with the flag instead of just verified, so a mark written without being asked for
    // fails as well.
    QCOMPARE(csv.startsWith("\xEF\xBB\xBF"), bom);

    // Python's csv module is the reader spreadsheets are judged against.
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(csv);
    // Closing flushes the buffered bytes; Python opens the file by path and could otherwise find
    // it incomplete.
    file.close();
    QByteArray out;
    // utf-8-sig swallows a byte order mark if there is one, so the first heading reads "In" in
    // every row of the table. newline='' leaves line breaks inside quoted cells to the csv module.
    // Lines starting with '#' are removed here, because csv itself knows no comments.
    QVERIFY(runPythonOracle("import csv, json, sys\n"
                            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                            "    rows = [r for r in csv.reader(f) if not (r and r[0].startswith('#'))]\n"
                            "print(json.dumps(rows))\n",
                            {path}, &out));
    const QVariantList rows = QJsonDocument::fromJson(out).array().toVariantList();
    // One heading and two entries. The line break in the first comment must stay inside its quoted
    // cell, or there would be more rows.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).toStringList(), (QStringList{"In", "Out", "Name", "Comment", "Rating", "Color", "Camera", "Shot"}));
    const QStringList first = rows.at(1).toStringList();
    QCOMPARE(first.at(0), frameRates ? QString("10:00:01:05:25/1") : QString("10:00:01:05"));
    QCOMPARE(first.at(3), QString("a comment, with \"quotes\"\nand a second line"));
    QCOMPARE(first.at(4), QString("5"));
    QCOMPARE(first.at(5), QString("purple"));
    QCOMPARE(first.at(6), QString("A cam"));
    QCOMPARE(first.at(7), QString("a,b"));
    const QStringList second = rows.at(2).toStringList();
    // A null time is written as dashes, with one group more when rates are exported, so its shape
    // follows that of real times.
    QCOMPARE(second.at(1), frameRates ? QString("--:--:--:--:--") : QString("--:--:--:--"));
    QCOMPARE(second.at(2), QString::fromUtf8("Caf\xC3\xA9 <script>alert(1)</script> & co"));
    // An entry without a colour still gets its cell, left empty, so the later columns do not
    // shift.
    QCOMPARE(second.at(5), QString());
    QCOMPARE(second.at(7), QString("single"));
    // A formula-like cell is written as the user typed it (see the report on
    // formula cells): the text is data for the import that reads it back.
    QCOMPARE(second.at(3), QString("=SUM(A1:A2)"));
    if (comments) {
        // The name from the options ends the title line; without one the title stops after
        // "Markers", as the transcript in emptyAndSwitchedOff shows.
        QVERIFY(csv.contains("# KELM Export of Markers from Match\n"));
        // The second comment line is the time of export, matched by shape only since its value
        // changes with each run. The Z requires it to be in UTC.
        QVERIFY(QRegularExpression("# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\n").match(QString::fromUtf8(csv)).hasMatch());
    }
}

void TestLogEntryExport::emptyAndSwitchedOff()
{
    AssetIO::ExportOptions options;
    // Set on purpose: with no entries not even the mark may be written, since the result has to be
    // empty. writeExportFile answers such input with "Nothing to export".
    options.byteOrderMark = true;
    QCOMPARE(AssetIO::logEntriesToCSV({}, options), QByteArray());
    options.logEntries = false;
    QCOMPARE(AssetIO::logEntriesToCSV(sampleEntries(), options), QByteArray());
    QDomDocument document;
    // XML differs from CSV here: it stays a well-formed document whose root has no children, both
    // when entries are switched off and when there are none.
    QVERIFY(document.setContent(AssetIO::logEntriesToXML(sampleEntries(), options)));
    QCOMPARE(document.documentElement().tagName(), QString("kelm"));
    QVERIFY(document.documentElement().firstChild().isNull());
    QVERIFY(document.setContent(AssetIO::logEntriesToXML({}, AssetIO::ExportOptions())));
    QVERIFY(document.documentElement().firstChild().isNull());
    const QByteArray transcript = AssetIO::logEntriesToTranscript({}, AssetIO::ExportOptions());
    QVERIFY(transcript.startsWith("KELM Export of Markers\nGenerated "));
    // These three line ends are the whole header; transcript() relies on that number to skip it.
    QCOMPARE(transcript.count('\n'), 3);
    QVERIFY(AssetIO::logEntriesToHtml({}, AssetIO::ExportOptions()).contains("<table"));
}

void TestLogEntryExport::htmlParsedBack()
{
    const QByteArray html = AssetIO::logEntriesToHtml(sampleEntries(), optionsWithFields());
    // Python's own HTML parser: the "<script>" of a comment must stay text.
    QByteArray out;
    // The parser gathers text only between the start and end of a td or th and resolves entities,
    // so escaped markup comes back as the original text. A script element that was really opened
    // would appear in the tag list instead. The page is passed as an argument, not through a file.
    QVERIFY(runPythonOracle("import html.parser, json, sys\n"
                            "class P(html.parser.HTMLParser):\n"
                            "    def __init__(self):\n"
                            "        super().__init__(); self.cells=[]; self.imgs=[]; self.tags=[]; self.cur=None\n"
                            "    def handle_starttag(self, t, a):\n"
                            "        self.tags.append(t)\n"
                            "        if t in ('td','th'): self.cur=''\n"
                            "        if t=='img': self.imgs.append(dict(a)['src'])\n"
                            "    def handle_endtag(self, t):\n"
                            "        if t in ('td','th'): self.cells.append(self.cur); self.cur=None\n"
                            "    def handle_data(self, d):\n"
                            "        if self.cur is not None: self.cur+=d\n"
                            "p=P(); p.feed(sys.stdin.read() if len(sys.argv)<2 else sys.argv[1]); p.close()\n"
                            "print(json.dumps({'cells':p.cells,'imgs':p.imgs,'script':'script' in p.tags}))\n",
                            {QString::fromUtf8(html)}, &out));
    const QVariantMap parsed = QJsonDocument::fromJson(out).object().toVariantMap();
    QVERIFY(!parsed.value("script").toBool());
    const QStringList cells = parsed.value("cells").toStringList();
    // Headings are gathered like other cells and come first. HTML has a Thumbnail column ahead of
    // those the CSV has.
    QCOMPARE(cells.mid(0, 9), (QStringList{"Thumbnail", "In", "Out", "Name", "Comment", "Rating", "Color", "Camera", "Shot"}));
    QVERIFY(cells.contains(QString::fromUtf8("Caf\xC3\xA9 <script>alert(1)</script> & co")));
    QVERIFY(cells.contains("a, b"));
    QVERIFY(cells.contains("--:--:--:--:--"));
    const QStringList images = parsed.value("imgs").toStringList();
    // The second entry has no thumbnail name and must not produce an img element at all.
    QCOMPARE(images.size(), 1);
    QVERIFY(images.first().startsWith("http://proxy.example:8080/"));
    QVERIFY(images.first().endsWith("/thumb-1.jpg"));
}

void TestLogEntryExport::transcript()
{
    QList<LogEntryData> entries = sampleEntries();
    // Neither extra entry shows up in the expected body: this one has no name and no comment, the
    // next has text but no in time to print.
    entries.append(LogEntryData(QImage(), "", Timecode(11, 0, 0, 0, r25), Timecode(), "", 3));
    entries.append(LogEntryData(QImage(), "No rate", Timecode(), Timecode(), "text", 3));
    const QString text = QString::fromUtf8(AssetIO::logEntriesToTranscript(entries, AssetIO::ExportOptions()));
    // Drops the title, the line with the time of export and the line after it, so the comparison
    // does not depend on the clock.
    const QString body = text.section('\n', 3);
    // Times are cut to whole seconds, 10:00:01:05 becoming 10:00:01. The first entry closes with
    // its out time; the second has none, so its block ends after the comment.
    QCOMPARE(body, QString("10:00:01 [Goal]\n\na comment, with \"quotes\"\nand a second line\n\n10:00:03\n\n"
                           "10:00:05 [" + QString::fromUtf8("Caf\xC3\xA9 <script>alert(1)</script> & co") + "]\n\n=SUM(A1:A2)\n\n"));
}

void TestLogEntryExport::xmlDocument()
{
    QList<LogEntryData> entries = sampleEntries();
    // Set on the first entry only. The id is read back below from a capture element beside the
    // markers, not from within one.
    entries[0].setCaptureID(42);
    const QByteArray xml = AssetIO::logEntriesToXML(entries, optionsWithFields());
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(!xml.contains("<!DOCTYPE"));
    // Python's ElementTree as the independent reader.
    QByteArray out;
    // The text is encoded as UTF-8 again so that the bytes agree with the XML declaration.
    // findtext and findall look at direct children only, while iter also finds customfield
    // elements deeper down, inside custom.
    QVERIFY(runPythonOracle("import json, sys, xml.etree.ElementTree as ET\n"
                            "root = ET.fromstring(sys.argv[1].encode('utf-8'))\n"
                            "ms = root.find('markers')\n"
                            "res = {'version': root.get('version'), 'capture': ms.findtext('capture'), 'markers': []}\n"
                            "for m in ms.findall('marker'):\n"
                            "    res['markers'].append({'tags': [c.tag for c in m], 'in': m.findtext('in'),\n"
                            "        'out': m.findtext('out'), 'comment': m.findtext('comment'), 'color': m.findtext('color'),\n"
                            "        'custom': [(f.get('id'), f.get('username'), f.text, [v.text for v in f.findall('value')])\n"
                            "                   for f in m.iter('customfield')]})\n"
                            "print(json.dumps(res))\n",
                            {QString::fromUtf8(xml)}, &out));
    const QVariantMap parsed = QJsonDocument::fromJson(out).object().toVariantMap();
    QCOMPARE(parsed.value("version").toString(), QString("2"));
    QCOMPARE(parsed.value("capture").toString(), QString("42"));
    const QVariantList markers = parsed.value("markers").toList();
    QCOMPARE(markers.size(), 2);
    const QVariantMap first = markers.at(0).toMap();
    // The order of the child elements is part of what is checked, not just their presence.
    QCOMPARE(first.value("tags").toStringList(),
             (QStringList{"thumbnail", "in", "out", "name", "comment", "rating", "color", "custom"}));
    QCOMPARE(first.value("in").toString(), QString("10:00:01:05:25/1"));
    QCOMPARE(first.value("comment").toString(), QString("a comment, with \"quotes\"\nand a second line"));
    QCOMPARE(first.value("color").toString(), QString("purple"));
    const QVariantList custom = first.value("custom").toList();
    QCOMPARE(custom.size(), 2);
    // A plain value is the text of its customfield. The fourth item, left out here, lists the
    // value children, which the next check reads for the list field.
    QCOMPARE(custom.at(0).toList().mid(0, 3), (QVariantList{"camera", "Camera", "A cam"}));
    QCOMPARE(custom.at(1).toList().at(3).toStringList(), (QStringList{"a", "b"}));
    const QVariantMap second = markers.at(1).toMap();
    // Without a colour the element is left out altogether, where CSV keeps an empty cell.
    QVERIFY(!second.value("tags").toStringList().contains("color"));
    QCOMPARE(second.value("out").toString(), QString("--:--:--:--:--"));
}

void TestLogEntryExport::customXml()
{
    // Without user-visible names every field is written with its id and a warning.
    MessageLog log;
    const QByteArray xml = AssetIO::logEntriesToXML(sampleEntries(), AssetIO::ExportOptions());
    // One warning per field written, not per field name: two from the first entry and one from the
    // second, although "shot" occurs in both.
    QCOMPARE(log.warnings().filter("AssetIO::customToXML: no custom field name supplied for").size(), 3);
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    // With no username to go by, the values come back under their ids, and a list returns as a
    // list, not as joined text.
    const QVariantMap values = AssetIO::customFromXML(document.documentElement().firstChildElement("markers")
                                                          .firstChildElement("marker"));
    QCOMPARE(values.value("shot").toStringList(), (QStringList{"a", "b"}));
    QCOMPARE(values.value("camera").toString(), QString("A cam"));

    // The username is preferred as key and the id is the fallback, so the first element is stored
    // under "U" only. That leaves "i" free for the last one. An element with neither attribute is
    // skipped together with its value.
    QVERIFY(document.setContent(QByteArray("<c><customfield username='U' id='i'>x</customfield>"
                                           "<customfield id='only'>y</customfield>"
                                           "<customfield><value>lost</value></customfield>"
                                           "<customfield id='i'>later</customfield></c>")));
    const QVariantMap read = AssetIO::customFromXML(document.documentElement());
    QCOMPARE(read, (QVariantMap{{"U", "x"}, {"only", "y"}, {"i", "later"}}));
}

void TestLogEntryExport::xmlCarriesOnlyXmlCharacters()
{
    // Pasted word-processor text breaks lines with U+000B; CSV imports bring
    // any control character in.
    const QString unfit = QStringLiteral("soft") + QChar(0x0B) + QStringLiteral("break") + QChar(0x00) + QChar(0x01)
        + QChar(0x1F) + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("end");
    LogEntryData entry(QImage(), unfit, Timecode(10, 0, 1, 5, r25), Timecode(10, 0, 3, 0, r25), unfit, 5);
    // A plain value and a list value are written in different ways, so the text goes through both.
    entry.setCustomValue("camera", unfit);
    entry.setCustomValue("shot", QStringList{unfit});
    AssetIO::ExportOptions options = optionsWithFields();
    // The visible name ends up in an attribute, which takes the same characters by another route
    // than element text.
    options.logEntryFieldNames.insert("camera", unfit);
    const QByteArray xml = AssetIO::logEntriesToXML({entry}, options);
    // xmllint judges the whole document, so name, comment, both custom values and the attribute
    // are covered by this one check.
    const QByteArray lintErrors = TestSupport::xmllintErrors(xml);
    QVERIFY2(lintErrors.isEmpty(), lintErrors.constData());
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    const QDomElement marker = document.documentElement().firstChildElement("markers").firstChildElement("marker");
    // U+000B turns into a line break, which keeps the two words apart; the other unfit characters
    // vanish without a substitute, joining "break" and "end".
    QCOMPARE(marker.firstChildElement("comment").text(), QStringLiteral("soft\nbreakend"));
    QCOMPARE(marker.firstChildElement("name").text(), QStringLiteral("soft\nbreakend"));
}

// A core application is enough: the entries hold null QImage objects and plain colours, and
// nothing here opens a window.
QTEST_GUILESS_MAIN(TestLogEntryExport)
#include "tst_logentryexport.moc"
