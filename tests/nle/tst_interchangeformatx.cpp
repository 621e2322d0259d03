/*
 * Qt Test cases that let InterchangeFormatX turn hand-built clips, multiclips, sequences and
 * folder trees into FCPXML and compare what comes back. Document bytes go through
 * TestSupport::readBackXml to one of two embedded Python scripts, which parse them without Qt's
 * XML classes and print one JSON object for the test to inspect. The checker script looks at
 * clips, formats and assets; the structure script looks at spines, multicam media and the event
 * tree. Other tests call clipElement, formatElement and assetElement directly on a QDomDocument,
 * where reuse of elements can be seen. The input comes from clipAt, numbered and markerAt, which
 * count a clip's end frame as part of the clip.
 */
#include "assetio/fcpclipdata.h"
#include "nle/fcpinterchange.h"
#include "nle/interchangeformatx.h"

#include "support/xmlreadback.h"

#include <QtTest>

using NLE::FCP::FCPClipData;
using NLE::FCP::FCPFolderData;
using NLE::FCP::FCPFolderItemData;
using NLE::FCP::FCPMarkerData;
using NLE::FCP::FCPMultiClipData;
using NLE::FCP::FCPMultiClipSequenceData;
using NLE::FCP::FCPSequenceData;

using Media::FrameRate;
using Media::Timecode;
using NLE::FCP::InterchangeFormatX;

// Read back with Python's xml.etree and fractions: every reference resolves,
// no clip keeps its build-time id, and every time of a clip and its children is
// a whole number of frames of the clip's format.
static const char checker[] = R"PY(
import json, sys
from fractions import Fraction
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
errors = []
def t(text):
    assert text.endswith('s'), text
    return Fraction(text[:-1])
formats = {f.get('id'): f for f in root.iter('format')}
assets = {a.get('id'): a for a in root.iter('asset')}
for a in assets.values():
    if a.get('format') not in formats: errors.append('asset format ' + str(a.get('format')))
clips = []
for c in root.iter('clip'):
    if 'id' in c.attrib: errors.append('clip keeps its id')
    f = formats.get(c.get('format'))
    if f is None:
        errors.append('clip format ' + str(c.get('format')))
        continue
    fd = t(f.get('frameDuration'))
    for e in c.iter():
        if e.tag in ('video', 'audio') and e.get('ref') not in assets: errors.append('dangling ref ' + str(e.get('ref')))
        for key in ('start', 'duration', 'offset'):
            if key in e.attrib and (t(e.get(key)) / fd).denominator != 1:
                errors.append('%s %s=%s is no whole frame of %s' % (e.tag, key, e.get(key), fd))
    clips.append({'name': c.get('name'), 'start': str(t(c.get('start'))), 'duration': str(t(c.get('duration'))),
                  'tcFormat': c.get('tcFormat'),
                  'markers': [[m.get('start'), m.get('duration'), m.get('value')] for m in c.findall('marker')],
                  'keywords': [k.get('value') for k in c.findall('keyword')],
                  'children': [e.tag for e in c]})
print(json.dumps({'errors': errors, 'clips': clips, 'version': root.get('version'),
                  'formats': [dict(f.attrib) for f in formats.values()],
                  'assets': [dict(a.attrib) for a in assets.values()],
                  'audio': [dict(a.attrib) for a in root.iter('audio')],
                  'collections': [k.get('name') for k in root.iter('keyword-collection')]}))
)PY";

// The structures around the clips: the spine's offsets and every clip's
// place in the timeline, multicam media and their users, the event tree.
static const char structure[] = R"PY(
import json, sys
from fractions import Fraction
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
errors = []
def t(text):
    assert text.endswith('s'), text
    return Fraction(text[:-1])
media = {m.get('id'): m for m in root.iter('media')}
formats = {f.get('id') for f in root.iter('format')}
for mc in root.iter('mc-clip'):
    m = media.get(mc.get('ref'))
    if m is None:
        errors.append('dangling mc-clip ref ' + str(mc.get('ref')))
        continue
    angles = {a.get('angleID') for a in m.iter('mc-angle')}
    for src in mc.findall('mc-source'):
        if src.get('angleID') not in angles: errors.append('dangling angle ' + str(src.get('angleID')))
for m in root.iter('multicam'):
    if m.get('format') not in formats: errors.append('multicam format')
sequences = []
for seq in root.iter('sequence'):
    position = Fraction(0)
    items = []
    for e in seq.find('spine'):
        offset = t(e.get('offset'))
        if offset != position: errors.append('gap or overlap at %s' % offset)
        position = offset + t(e.get('duration'))
        items.append({'tag': e.tag, 'offset': e.get('offset'), 'name': e.get('name'),
                      'markers': [m.get('start') for m in e.findall('marker')]})
    if t(seq.get('duration')) != position: errors.append('sequence duration %s, items end at %s' % (seq.get('duration'), position))
    sequences.append({'duration': seq.get('duration'), 'format': seq.get('format'), 'keywords': seq.get('keywords'),
                      'items': items})
event = root.find('library/event')
print(json.dumps({'errors': errors, 'sequences': sequences, 'media': len(media),
                  'mcclips': [[mc.get('name'), len(mc.findall('marker'))] for mc in root.iter('mc-clip')],
                  'event': event.get('name'),
                  'eventChildren': [c.tag for c in event],
                  'projects': [p.get('name') for p in event.findall('project')],
                  'clipKeywords': {c.get('name'): [k.get('value') for k in c.findall('keyword')] for c in event.findall('clip')},
                  'collections': [k.get('name') for k in event.findall('keyword-collection')]}))
)PY";

// Qt Test finds the private slots through the meta-object: init() and cleanup() run around each
// test function and each of its data rows, and a slot ending in _data supplies the rows for the
// test of the same name. A new test therefore has to be declared under private slots, or it is
// never run.
class tst_InterchangeFormatX : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formats_data();
    void formats();
    void unknownFormatsAreNotShared();
    void clipDocumentTimes_data();
    void clipDocumentTimes();
    void audioSources();
    void subclipsOfOneMedia();
    void unusableClipIsRefused();
    void textIsEscaped();
    void onlyXmlCharactersAreWritten();
    void customValues();
    void sequenceSpine();
    void multiclips();
    void folderTree();
    void oneWriterManyDocuments();

private:
    // Returns the checker script's JSON object. Broken references and times off the frame grid are
    // listed in its "errors" array and not asserted here, so a test that cares about them has to
    // compare that array with an empty one.
    QJsonObject check(const QByteArray &document);
    // Scratch directory handed to readBackXml, shared by the tests of this object. QTemporaryDir
    // deletes it when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Builds a clip whose media runs from frame start to frame end, both included: 0 to 99 is 100
// frames, or 4 s at 25 fps. Callers that need a part of the media, an anamorphic picture or
// another id change the returned value.
static FCPClipData clipAt(const QString &name, const FrameRate &rate, qint64 start, qint64 end, int width = 1920,
                          int height = 1080, Media::FieldDominance dominance = Media::DominanceProgressive)
{
    FCPClipData clip;
    clip.name = name;
    clip.sourceName = name;
    clip.fileName = name;
    clip.anamorphic = false;
    // One fixed id for clips built here. subclipsOfOneMedia relies on it to make two clips count
    // as the same media, and oneWriterManyDocuments relies on it for the asset id "asset-clip-7".
    // Tests with several different media go through numbered(), which replaces it.
    clip.id = 7;
    clip.path = QStringLiteral("/srv/media/%1.mov").arg(name);
    clip.format = Media::FrameFormat(dominance, 0, rate, width, height, Media::AspectRatio(), Media::PackingInvalid);
    clip.start = Timecode::fromFrames(start, rate);
    clip.end = Timecode::fromFrames(end, rate);
    // in and out start as the whole media, in step with wholeClip below. A test that narrows them
    // also has to clear wholeClip, as subclipsOfOneMedia does.
    clip.in = clip.start;
    clip.out = clip.end;
    clip.wholeClip = true;
    return clip;
}

void tst_InterchangeFormatX::init()
{
    // The version is set through a free function and does not belong to a writer object, so it is
    // set again before each test and no test depends on what an earlier one left behind.
    NLE::FCP::setVersion(10);
}

void tst_InterchangeFormatX::cleanup()
{
    // Runs after a failed test too, so a file from writeClipFile does not depend on the test
    // reaching its end to be cleared away.
    NLE::FCP::removeTemporaryFiles();
}

QJsonObject tst_InterchangeFormatX::check(const QByteArray &document)
{
    return TestSupport::readBackXml(m_dir.path(), document, checker);
}

void tst_InterchangeFormatX::formats_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<FrameRate>("rate");
    // Held as int and cast to Media::FieldDominance in formats(). In the rows, 1 is expected to
    // read back as progressive, 3 as upper first and 4 as lower first, so renumbering that enum
    // would break these rows.
    QTest::addColumn<int>("dominance");
    QTest::addColumn<bool>("anamorphic");
    QTest::addColumn<QString>("name");
    // Whether the format element is expected to carry a name attribute. formatName() returns a
    // name in both cases.
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("fieldOrder");
    QTest::addColumn<QString>("frameDuration");
    // The name counts fields and the duration counts frames: 25 interlaced frames per second give
    // "i50" in the name but still 1/25s as frameDuration.
    QTest::newRow("1080i50") << 1920 << 1080 << FrameRate(25, 1, false) << 3 << false << "FFVideoFormat1080i50" << true
                             << "upper first" << "1/25s";
    // Rates over 1001 must stay exact fractions. One frame at 24000/1001 fps lasts 1001/24000s,
    // while the name only has the shortened 2398.
    QTest::newRow("1080p2398") << 1920 << 1080 << FrameRate(24000, 1001, false) << 1 << false
                               << "FFVideoFormat1080p2398" << true << "progressive" << "1001/24000s";
    QTest::newRow("720p5994") << 1280 << 720 << FrameRate(60000, 1001, false) << 1 << false
                              << "FFVideoFormat720p5994" << true << "progressive" << "1001/60000s";
    // 720x576 does not tell the picture shape by itself; the anamorphic flag is what adds "_16x9"
    // to the expected name.
    QTest::newRow("pal 16x9") << 720 << 576 << FrameRate(25, 1, false) << 4 << true << "FFVideoFormat720x576i50_16x9"
                              << true << "lower first" << "1/25s";
    // formatName() can compose a name from any size and rate, here "1024x576p25", but the document
    // must not claim it as a predefined format. The format is then described by its other
    // attributes alone.
    QTest::newRow("unknown") << 1024 << 576 << FrameRate(25, 1, false) << 1 << false << "FFVideoFormat1024x576p25"
                             << false << "progressive" << "1/25s";
}

void tst_InterchangeFormatX::formats()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(FrameRate, rate);
    QFETCH(int, dominance);
    QFETCH(bool, anamorphic);
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QString, fieldOrder);
    QFETCH(QString, frameDuration);
    FCPClipData clip = clipAt("c", rate, 0, 99, width, height, Media::FieldDominance(dominance));
    clip.anamorphic = anamorphic;
    // Checked apart from the document, because for the unknown row the name appears nowhere in the
    // XML that is read back.
    QCOMPARE(InterchangeFormatX::formatName(clip), name);
    const QJsonObject result = check(InterchangeFormatX().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    const QJsonObject format = result.value("formats").toArray().first().toObject();
    // The attribute has to be absent for an unknown format. Comparing only its value would let an
    // empty name attribute pass.
    QCOMPARE(format.contains("name"), known);
    if (known)
        QCOMPARE(format.value("name").toString(), name);
    QCOMPARE(format.value("fieldOrder").toString(), fieldOrder);
    QCOMPARE(format.value("frameDuration").toString(), frameDuration);
    QCOMPARE(format.value("id").toString(), QStringLiteral("format1"));
}

// A format with a predefined name can be found again by that name, one without has nothing to be
// matched by. The same 1024x576 clip therefore gets format1 and then format2, while the 1080p clip
// gets format3 both times.
void tst_InterchangeFormatX::unknownFormatsAreNotShared()
{
    InterchangeFormatX writer;
    QDomDocument document;
    QDomElement resources = document.createElement("resources");
    document.appendChild(resources);
    const FCPClipData clip = clipAt("c", FrameRate(25, 1, false), 0, 9, 1024, 576);
    QCOMPARE(writer.formatElement(document, resources, clip).attribute("id"), QStringLiteral("format1"));
    QCOMPARE(writer.formatElement(document, resources, clip).attribute("id"), QStringLiteral("format2"));
    const FCPClipData hd = clipAt("h", FrameRate(25, 1, false), 0, 9);
    QCOMPARE(writer.formatElement(document, resources, hd).attribute("id"), QStringLiteral("format3"));
    QCOMPARE(writer.formatElement(document, resources, hd).attribute("id"), QStringLiteral("format3"));
}

void tst_InterchangeFormatX::clipDocumentTimes_data()
{
    QTest::addColumn<FrameRate>("rate");
    // start and duration are compared after Python's Fraction has reduced them and without the
    // trailing "s", so the writer may choose another spelling of the same time. The two marker
    // columns hold the raw attribute text and also pin its reduced form and suffix.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("tcFormat");
    QTest::addColumn<QString>("markerStart");
    // Expected to be one frame of the row's rate, since the test gives the marker an in point but
    // no length.
    QTest::addColumn<QString>("markerDuration");
    // Media from 01:00:00:00 for 100 frames; a marker 10 frames in.
    QTest::newRow("25") << FrameRate(25, 1, false) << "3600" << "4" << "NDF" << "18002/5s" << "1/25s";
    // 01:00:00;00 drop frame is frame 107892: its real time, not its label.
    QTest::newRow("29.97 DF") << FrameRate(30000, 1001, true) << "8999991/2500" << "1001/300" << "DF"
                              << "54004951/15000s" << "1001/30000s";
    // Non-drop 01:00:00:00 at this rate is frame 86400, and 86400 * 1001/24000 = 3603.6 s =
    // 18018/5, so the hour on the label lasts longer than a real hour. The marker is at 86410 *
    // 1001/24000 = 8649641/2400 s.
    QTest::newRow("23.976") << FrameRate(24000, 1001, false) << "18018/5" << "1001/240" << "NDF"
                            << "8649641/2400s" << "1001/24000s";
}

void tst_InterchangeFormatX::clipDocumentTimes()
{
    QFETCH(FrameRate, rate);
    QFETCH(QString, start);
    QFETCH(QString, duration);
    QFETCH(QString, tcFormat);
    QFETCH(QString, markerStart);
    QFETCH(QString, markerDuration);
    // The frame number behind the label 01:00:00:00 depends on the rate and on drop frame: 90000
    // at 25 fps, 107892 at 29.97 drop frame and 86400 at 23.976. Taking it from Timecode keeps the
    // rest of the test the same for each row.
    const qint64 hour = Timecode(1, 0, 0, 0, rate).frames();
    FCPClipData clip = clipAt("c", rate, hour, hour + 99);
    FCPMarkerData marker;
    // The marker is given in media time, not as a distance from the clip's start. At 25 fps it
    // sits on frame 90010, which is 90010/25 = 18002/5 s.
    marker.in = Timecode::fromFrames(hour + 10, rate);
    marker.name = QStringLiteral("m");
    clip.markers << marker;
    // Scene and description are filled in so that the clip has optional children as well, which
    // gives the order check at the end something to order.
    clip.scene = QStringLiteral("12");
    clip.description = QStringLiteral("d");
    const QJsonObject result = check(InterchangeFormatX().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("version").toString(), QStringLiteral("1.5"));
    const QJsonObject c = result.value("clips").toArray().first().toObject();
    QCOMPARE(c.value("tcFormat").toString(), tcFormat);
    QCOMPARE(c.value("duration").toString(), duration);
    QCOMPARE(c.value("start").toString(), start);
    const QJsonArray markers = c.value("markers").toArray();
    QCOMPARE(markers.size(), 1);
    QCOMPARE(markers.at(0).toArray().at(0).toString(), markerStart);
    QCOMPARE(markers.at(0).toArray().at(1).toString(), markerDuration);
    // The order counts as well as the presence: FCPXML's DTD fixes the sequence of a clip's
    // children, so a new kind of child has to be put in its proper place and not simply appended.
    QCOMPARE(c.value("children").toArray(), QJsonArray({"note", "video", "marker", "metadata"}));
}

// Five channels are split over two sources. The test fixes how they are grouped, how channels are
// numbered inside a source and which lane each source gets.
void tst_InterchangeFormatX::audioSources()
{
    FCPClipData clip = clipAt("a", FrameRate(25, 1, false), 0, 99);
    clip.audio = Media::AudioInfo(5, 0, 48000, 24);
    // One entry per channel, naming the source it belongs to: channels 1 and 2 come from source 1,
    // channels 3 to 5 from source 2.
    clip.audioChannelSources = {1, 1, 2, 2, 2};
    const QJsonObject result = check(InterchangeFormatX().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    const QJsonObject asset = result.value("assets").toArray().first().toObject();
    QCOMPARE(asset.value("audioSources").toString(), QStringLiteral("2"));
    // Not the total of five: the expected value is 2, while the three channels of source 2 show up
    // only in its own audio element.
    QCOMPARE(asset.value("audioChannels").toString(), QStringLiteral("2"));
    QCOMPARE(asset.value("audioRate").toString(), QStringLiteral("48000"));
    const QJsonArray audio = result.value("audio").toArray();
    QCOMPARE(audio.size(), 2);
    // The higher source is written first and on the lower lane: source 2 on lane -2, then source 1
    // on lane -1.
    QCOMPARE(audio.at(0).toObject().value("lane").toString(), QStringLiteral("-2"));
    QCOMPARE(audio.at(0).toObject().value("srcID").toString(), QStringLiteral("2"));
    // Channel numbers start again at 1 for each source, so clip channels 3, 4 and 5 become 1, 2, 3
    // of source 2.
    QCOMPARE(audio.at(0).toObject().value("srcCh").toString(), QStringLiteral("1, 2, 3"));
    QCOMPARE(audio.at(1).toObject().value("lane").toString(), QStringLiteral("-1"));
    // Source 1 is written without srcID; only the further source names itself.
    QVERIFY(!audio.at(1).toObject().contains("srcID"));
    QCOMPARE(audio.at(1).toObject().value("srcCh").toString(), QStringLiteral("1, 2"));
}

// Two used ranges of one media must end up in one clip element, each as a keyword with its own
// range and its own keyword-collection. The same writer, document and event serve both calls,
// because the second call has to find the clip made by the first.
void tst_InterchangeFormatX::subclipsOfOneMedia()
{
    InterchangeFormatX writer;
    QDomDocument document(QDomImplementation().createDocumentType("fcpxml", QString(), QString()));
    QDomElement root = document.createElement("fcpxml");
    document.appendChild(root);
    // clipElement is not handed a resources element, so the document has to hold one. Here it lies
    // beside the event; customValues puts it inside the event.
    root.appendChild(document.createElement("resources"));
    QDomElement event = document.createElement("event");
    root.appendChild(event);
    const FrameRate rate(25, 1, false);
    // The name is left empty on purpose, so that the clip element has to take its name from
    // sourceName.
    FCPClipData first = clipAt("", rate, 0, 499);
    first.sourceName = QStringLiteral("Take");
    first.wholeClip = false;
    first.in = Timecode::fromFrames(100, rate);
    first.out = Timecode::fromFrames(199, rate);
    // Copied so that id, path and format stay equal and only the range differs.
    FCPClipData second = first;
    second.in = Timecode::fromFrames(300, rate);
    second.out = Timecode::fromFrames(349, rate);
    writer.clipElement(document, event, first, QString());
    writer.clipElement(document, event, second, QString());
    QCOMPARE(event.elementsByTagName("clip").size(), 1);
    const QDomElement clip = event.firstChildElement("clip");
    QCOMPARE(clip.attribute("name"), QStringLiteral("Take"));
    const QDomNodeList keywords = clip.elementsByTagName("keyword");
    QCOMPARE(keywords.size(), 2);
    QCOMPARE(keywords.at(0).toElement().attribute("value"), QStringLiteral("take"));
    // The first range is named "take", the second "Take2". The comparison is case-sensitive, so
    // the different capitals are part of what is expected.
    QCOMPARE(keywords.at(1).toElement().attribute("value"), QStringLiteral("Take2"));
    // The used parts, out frames counted: 100 and 50 frames.
    QCOMPARE(keywords.at(0).toElement().attribute("start"), QStringLiteral("4s"));
    QCOMPARE(keywords.at(0).toElement().attribute("duration"), QStringLiteral("4s"));
    QCOMPARE(keywords.at(1).toElement().attribute("duration"), QStringLiteral("2s"));
    QCOMPARE(event.elementsByTagName("keyword-collection").size(), 2);
    // metadata must still be the last child after the second call, so the second keyword has to
    // land in front of it and not at the end of the clip.
    QCOMPARE(clip.lastChildElement().tagName(), QStringLiteral("metadata"));
}

// A clip without a valid end has no duration to write. clipDocument then returns no bytes and
// writeClipFile an empty path, so callers can recognise the refusal without parsing anything.
void tst_InterchangeFormatX::unusableClipIsRefused()
{
    FCPClipData clip = clipAt("broken", FrameRate(25, 1, false), 0, 99);
    clip.end = Timecode();
    QTest::ignoreMessage(QtWarningMsg, "InterchangeFormatX::clipDocument: no usable timecodes for \"broken\"");
    QVERIFY(InterchangeFormatX().clipDocument(clip).isEmpty());
    // Each ignoreMessage covers a single message, and the test fails if that message never comes.
    // Registering it again shows that writeClipFile warns as well, with the very text of
    // clipDocument.
    QTest::ignoreMessage(QtWarningMsg, "InterchangeFormatX::clipDocument: no usable timecodes for \"broken\"");
    QCOMPARE(NLE::FCP::writeClipFile(clip), QString());

    // A usable clip right after the refused one shows that the refusal leaves nothing behind that
    // blocks the next file, and that the file is named after the clip.
    FCPClipData good = clipAt("good", FrameRate(25, 1, false), 0, 99);
    const QString path = NLE::FCP::writeClipFile(good);
    QVERIFY(path.endsWith(QLatin1String("/good.fcpxml")));
}

// One character that XML 1.0 forbids makes a parser reject the whole document, even when it is
// written as a character reference. Escaping is therefore not enough and such characters have to
// be replaced or removed before they are written.
void tst_InterchangeFormatX::onlyXmlCharactersAreWritten()
{
    // A comment pasted from a word processor breaks its lines with U+000B.
    const QString unfit = QStringLiteral("soft") + QChar(0x0B) + QStringLiteral("break") + QChar(0x00) + QChar(0x1F)
        + QChar(0xFFFF) + QChar(0xDC00) + QStringLiteral("end");
    // clipAt also puts the text into sourceName, fileName and path, so several attributes carry
    // the forbidden characters at once.
    FCPClipData clip = clipAt(unfit, FrameRate(25, 1, false), 0, 24);
    clip.description = unfit;
    clip.path = QStringLiteral("/srv/") + unfit + QStringLiteral(".mov");
    const QJsonObject result = check(InterchangeFormatX().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    // U+000B turns into a space, so the words on either side stay apart. U+0000, U+001F, U+FFFF
    // and the lone surrogate U+DC00 vanish, which joins "break" and "end".
    QCOMPARE(result.value("clips").toArray().first().toObject().value("name").toString(), QStringLiteral("soft breakend"));
}

void tst_InterchangeFormatX::textIsEscaped()
{
    const QString name = QStringLiteral("a <b> & \"c\" 'd'");
    FCPClipData clip = clipAt(name, FrameRate(25, 1, false), 0, 24);
    clip.path = QStringLiteral("/srv/a <b> & \"c\".mov");
    // Holds the sequences that would end a CDATA section or open and close a comment. The value is
    // not compared; it counts because the document must still parse.
    clip.description = QStringLiteral("]]> <!-- & -->");
    const QJsonObject result = check(InterchangeFormatX().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("clips").toArray().first().toObject().value("name").toString(), name);
    QCOMPARE(result.value("assets").toArray().first().toObject().value("name").toString(), name);
}

// Checks the type written for each kind of QVariant and that the order of customValues is kept.
// The elements are read straight from the DOM and never serialised, so "<&>" is expected as it
// stands.
void tst_InterchangeFormatX::customValues()
{
    FCPClipData clip = clipAt("c", FrameRate(25, 1, false), 0, 24);
    clip.reel = QStringLiteral("A001");
    // The count of 1 << 40 = 1099511627776 does not fit in 32 bits and would show a narrowing
    // conversion. The entry with an empty key and the colour are expected to be left out without
    // spoiling the entries around them.
    clip.customValues = {{"Flag", true},           {"Count", qlonglong(1) << 40}, {"Ratio", 0.5},
                         {"Text", QString("<&>")}, {"Day", QDate(2026, 12, 14)},  {"", 1},
                         {"Colour", QColor(Qt::red)}};
    QDomDocument document;
    QDomElement event = document.createElement("event");
    document.appendChild(event);
    QDomElement resources = document.createElement("resources");
    event.appendChild(resources);
    const QDomElement element = InterchangeFormatX().clipElement(document, event, clip, QString());
    const QDomNodeList md = element.firstChildElement("metadata").elementsByTagName("md");
    QStringList seen;
    for (int i = 0; i < md.size(); ++i) {
        const QDomElement e = md.at(i).toElement();
        // attribute() gives an empty string for a missing attribute, so the reel entry, which has
        // no type, reads "A001:" with nothing after the colon.
        seen << e.attribute("key") + "=" + e.attribute("value") + ":" + e.attribute("type");
    }
    QCOMPARE(seen, QStringList({"com.apple.proapps.studio.reel=A001:",
                                "com.quillmere.kelm.custom.Flag=true:boolean",
                                "com.quillmere.kelm.custom.Count=1099511627776:integer",
                                "com.quillmere.kelm.custom.Ratio=0.5:float",
                                "com.quillmere.kelm.custom.Text=<&>:string",
                                "com.quillmere.kelm.custom.Day=2026-12-14:date"}));
}

// A clip with its own id, so that it counts as separate media. Its media starts at frame 250,
// which is 10 s at 25 fps, so a sequence position cannot be mistaken for a clip's own time. frames
// is a length: 50 gives the range 250 to 299.
static FCPClipData numbered(const QString &name, int id, qint64 frames, const FrameRate &rate = FrameRate(25, 1, false))
{
    FCPClipData clip = clipAt(name, rate, 250, 250 + frames - 1);
    clip.id = quint32(id);
    return clip;
}

static FCPMarkerData markerAt(const QString &name, const Timecode &in)
{
    FCPMarkerData marker;
    marker.name = name;
    marker.in = in;
    return marker;
}

// Lays three clips end to end and checks their offsets, the total duration and the conversion of
// sequence markers into clip time.
void tst_InterchangeFormatX::sequenceSpine()
{
    const FrameRate r25(25, 1, false);
    FCPSequenceData sequence;
    sequence.name = "Cut";
    // At 25 fps the lengths are 2 s, 1 s and 3 s, so the clips start at 0, 2 and 3 s and the
    // sequence ends at 6 s.
    sequence.clips = {numbered("a", 1, 50), numbered("b", 2, 25), numbered("c", 3, 75)};
    // On the cut between a and b, and inside c.
    sequence.markers = {markerAt("cut", Timecode(0, 0, 2, 0, r25)), markerAt("late", Timecode(0, 0, 4, 0, r25))};
    const QByteArray bytes = InterchangeFormatX().sequenceDocument(sequence);
    const QJsonObject clips = check(bytes);
    QCOMPARE(clips.value("errors").toArray(), QJsonArray());
    // The same bytes go through both scripts: the checker covers references and whole frames
    // inside the clips, the structure script adds up the spine and reports a gap, an overlap or a
    // total that does not match.
    const QJsonObject json = TestSupport::readBackXml(m_dir.path(), bytes, structure);
    QCOMPARE(json.value("errors").toArray(), QJsonArray());
    QCOMPARE(json.value("projects").toArray(), QJsonArray({"Cut"}));
    const QJsonObject seq = json.value("sequences").toArray().first().toObject();
    QCOMPARE(seq.value("duration").toString(), QString("6s"));
    QVERIFY(!seq.value("format").toString().isEmpty());
    const QJsonArray items = seq.value("items").toArray();
    QCOMPARE(items.size(), 3);
    QStringList offsets;
    for (const QJsonValue &item : items)
        offsets << item.toObject().value("offset").toString();
    QCOMPARE(offsets, QStringList({"0s", "2s", "3s"}));
    // Markers move to the clips' own times: 10 s is the clips' first frame.
    QCOMPARE(items.at(0).toObject().value("markers").toArray(), QJsonArray({"12s"}));
    // The marker at 2 s touches both clips at the cut: it is written on a at 10 + 2 = 12 s, just
    // past its last frame, and on b at 10 s, its first. The marker at 4 s lies 1 s into c and
    // becomes 11 s.
    QCOMPARE(items.at(1).toObject().value("markers").toArray(), QJsonArray({"10s"}));
    QCOMPARE(items.at(2).toObject().value("markers").toArray(), QJsonArray({"11s"}));

    // With a start set, markers count from it.
    sequence.start = Timecode(1, 0, 0, 0, r25);
    // 01:00:02:00 less the start of 01:00:00:00 is again 2 s, so the marker meets b's first frame
    // as before. Without the subtraction it would lie an hour past the last clip.
    sequence.markers = {markerAt("cut", Timecode(1, 0, 2, 0, r25))};
    const QJsonObject started =
        TestSupport::readBackXml(m_dir.path(), InterchangeFormatX().sequenceDocument(sequence), structure);
    QCOMPARE(started.value("sequences").toArray().first().toObject().value("items").toArray().at(1).toObject().value(
                 "markers").toArray(),
             QJsonArray({"10s"}));

    // An empty sequence: no time, no format.
    const QJsonObject empty =
        TestSupport::readBackXml(m_dir.path(), InterchangeFormatX().sequenceDocument(FCPSequenceData()), structure);
    // The spine element must exist even without clips, since the script iterates over it. A
    // project without a name has no name attribute, which reaches the next check as a JSON null.
    QCOMPARE(empty.value("sequences").toArray().first().toObject().value("duration").toString(), QString("0s"));
    QCOMPARE(empty.value("projects").toArray(), QJsonArray({QJsonValue()}));
}

// Covers multiclips on their own first, with one angle, two angles and none, and then several
// users of one multiclip inside a project.
void tst_InterchangeFormatX::multiclips()
{
    const FrameRate r2997(30000, 1001, false);
    FCPMultiClipData one;
    one.name = "Single";
    one.clips = {numbered("a", 1, 30, r2997)};
    // Frame 260 is 10 frames into the clip, which starts at frame 250. With a single angle this
    // marker is expected on the mc-clip itself.
    one.clips[0].markers = {markerAt("m", Timecode::fromFrames(260, r2997))};
    QJsonObject json = TestSupport::readBackXml(m_dir.path(), InterchangeFormatX().multiclipDocument(one), structure);
    QCOMPARE(json.value("errors").toArray(), QJsonArray());
    QCOMPARE(json.value("mcclips").toArray(), QJsonArray({QJsonArray({"Single", 1})}));

    FCPMultiClipData two;
    two.name = "Two cams";
    two.clips = {numbered("a", 1, 30, r2997), numbered("b", 2, 40, r2997)};
    two.clips[0].markers = one.clips[0].markers;
    const QByteArray bytes = InterchangeFormatX().multiclipDocument(two);
    QCOMPARE(check(bytes).value("errors").toArray(), QJsonArray());
    json = TestSupport::readBackXml(m_dir.path(), bytes, structure);
    QCOMPARE(json.value("errors").toArray(), QJsonArray());
    // The same marker on the first of two angles is not lifted to the mc-clip, hence the count of
    // 0.
    QCOMPARE(json.value("mcclips").toArray(), QJsonArray({QJsonArray({"Two cams", 0})}));
    // A multiclip without clips yields no document at all, unlike an empty sequence, which still
    // gives a project.
    QVERIFY(InterchangeFormatX().multiclipDocument(FCPMultiClipData()).isEmpty());

    // The same multiclip twice and a sequence clip of one of its angles share
    // one media.
    FCPFolderData folder;
    folder.name = "Root";
    FCPFolderItemData item;
    item.multiclip = two;
    folder.items = {item, item};
    FCPFolderItemData sequenceItem;
    sequenceItem.sequence.name = "Uses angle";
    // An ordinary clip to look at, but it is an angle of the multiclip above. The writer has to
    // recognise it and refer to the shared media instead of writing a plain clip.
    sequenceItem.sequence.clips = {two.clips.first()};
    folder.items.append(sequenceItem);
    json = TestSupport::readBackXml(m_dir.path(), InterchangeFormatX().projectDocument(folder), structure);
    QCOMPARE(json.value("errors").toArray(), QJsonArray());
    QCOMPARE(json.value("media").toInt(), 1);
    // Two mc-clips come from the repeated folder item and one from the spine, and the three refer
    // to a single media element.
    QCOMPARE(json.value("mcclips").toArray().size(), 3);
    const QJsonArray items = json.value("sequences").toArray().first().toObject().value("items").toArray();
    QCOMPARE(items.first().toObject().value("tag").toString(), QString("mc-clip"));
    // The item in the spine bears the multiclip's name, not "a", the name of the clip it was made
    // from.
    QCOMPARE(items.first().toObject().value("name").toString(), QString("Two cams"));
}

// FCPXML events do not nest folders the way this tree does, so the tree is flattened: the root
// names the event, clips from deeper folders become direct children of it, and their folder path
// survives as a keyword.
void tst_InterchangeFormatX::folderTree()
{
    FCPFolderData root;
    root.name = "Root";
    FCPFolderData day;
    day.name = "Day 1";
    FCPFolderData cam;
    cam.name = "Cam B";
    FCPFolderItemData a, b, c;
    a.clip = numbered("rootclip", 1, 25);
    b.clip = numbered("dayclip", 2, 25);
    c.clip = numbered("camclip", 3, 25);
    root.items = {a};
    day.items = {b};
    cam.items = {c};
    FCPFolderItemData sequence;
    sequence.sequence.name = "In cam";
    sequence.sequence.clips = {numbered("s", 4, 10)};
    cam.items.append(sequence);
    // An item with neither clip, multiclip nor sequence adds nothing and must not disturb its
    // neighbours.
    cam.items.append(FCPFolderItemData()); // skipped
    day.folders = {cam};
    root.folders = {day};
    const QByteArray bytes = InterchangeFormatX().projectDocument(root);
    QCOMPARE(check(bytes).value("errors").toArray(), QJsonArray());
    const QJsonObject json = TestSupport::readBackXml(m_dir.path(), bytes, structure);
    QCOMPARE(json.value("errors").toArray(), QJsonArray());
    QCOMPARE(json.value("event").toString(), QString("Root"));
    const QJsonObject keywords = json.value("clipKeywords").toObject();
    // The root folder is the event itself and does not count as part of the path, so a clip lying
    // directly in it has no keyword.
    QCOMPARE(keywords.value("rootclip").toArray(), QJsonArray());
    QCOMPARE(keywords.value("dayclip").toArray(), QJsonArray({"Day 1"}));
    QCOMPARE(keywords.value("camclip").toArray(), QJsonArray({"Day 1, Cam B"}));
    // One collection for each folder below the root, parent before child, named after the folder
    // alone and not after its path.
    QCOMPARE(json.value("collections").toArray(), QJsonArray({"Day 1", "Cam B"}));
    QCOMPARE(json.value("sequences").toArray().first().toObject().value("keywords").toString(),
             QString("Day 1, Cam B"));
    const QJsonArray children = json.value("eventChildren").toArray();
    // Collections have to come after the clips and projects, although the folders are met while
    // those are still being written.
    QCOMPARE(children.last().toString(), QString("keyword-collection"));
}

// The writer keeps an index of the resources it writes into: each document
// gets its own, and resources a document already holds are found in it.
void tst_InterchangeFormatX::oneWriterManyDocuments()
{
    InterchangeFormatX writer;
    FCPFolderData folder;
    folder.name = "Root";
    FCPMultiClipData cams;
    cams.name = "Cams";
    cams.clips = {numbered("a", 1, 30), numbered("b", 2, 40)};
    FCPFolderItemData multiclip;
    multiclip.multiclip = cams;
    FCPFolderItemData sequence;
    sequence.sequence.name = "Cut";
    // The first clip is an angle of the multiclip and must become an mc-clip; the second has media
    // of its own and stays a clip. The pair shows whether the writer still tells them apart on its
    // second run.
    sequence.sequence.clips = {cams.clips.last(), numbered("c", 3, 20)};
    folder.items = {multiclip, sequence};
    const QByteArray first = writer.projectDocument(folder);
    // If entries from the first document stayed in the index, the second would refer to resources
    // that it does not contain, and the scripts would list the dangling references.
    const QByteArray second = writer.projectDocument(folder);
    for (const QByteArray &bytes : {first, second}) {
        QCOMPARE(check(bytes).value("errors").toArray(), QJsonArray());
        const QJsonObject json = TestSupport::readBackXml(m_dir.path(), bytes, structure);
        QCOMPARE(json.value("errors").toArray(), QJsonArray());
        QCOMPARE(json.value("media").toInt(), 1);
        const QJsonArray items = json.value("sequences").toArray().first().toObject().value("items").toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toObject().value("tag").toString(), QString("mc-clip"));
        QCOMPARE(items.at(1).toObject().value("tag").toString(), QString("clip"));
    }
    // Ids and uids aside, the second document is the first again.
    QCOMPARE(second.size(), first.size());

    // A document that already holds an asset and a format: both are reused.
    QDomDocument document;
    QDomElement resources = document.createElement("resources");
    document.appendChild(resources);
    QDomElement format = document.createElement("format");
    format.setAttribute("id", "format1");
    // The element has no size or frame duration, so the writer can only recognise it by its
    // predefined name.
    format.setAttribute("name", "FFVideoFormat1080p25");
    resources.appendChild(format);
    QDomElement asset = document.createElement("asset");
    // Matches the id 7 that clipAt gives its clips. A different default there would make
    // assetElement add a second asset.
    asset.setAttribute("id", "asset-clip-7");
    asset.setAttribute("format", "format1");
    resources.appendChild(asset);
    const FCPClipData clip = clipAt("c", FrameRate(25, 1, false), 0, 9);
    const QDomElement found = writer.formatElement(document, resources, clip);
    QCOMPARE(found.attribute("id"), QStringLiteral("format1"));
    // QDomElement's comparison asks whether both handles refer to the same node, so an equal copy
    // of the asset would not pass.
    QCOMPARE(writer.assetElement(document, resources, found, clip), asset);
    const FCPClipData sd = clipAt("s", FrameRate(25, 1, false), 0, 9, 1024, 576);
    // The unknown format gets a new element, and its number has to go on from the format1 already
    // in the document, since a second format1 would make references ambiguous.
    QCOMPARE(writer.formatElement(document, resources, sd).attribute("id"), QStringLiteral("format2"));
    QCOMPARE(resources.elementsByTagName("asset").size(), 1);
}

QTEST_GUILESS_MAIN(tst_InterchangeFormatX)
#include "tst_interchangeformatx.moc"
