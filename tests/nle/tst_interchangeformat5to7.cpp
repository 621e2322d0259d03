/*
 * Checks the xmeml documents of the version 5 to 7 writer by building clip, sequence, multiclip
 * and folder records and reading the result back. check() passes the bytes to a Python script that
 * reports names, ranges, markers and files as JSON; some tests also search the raw bytes for text
 * the script does not report. Records use inclusive out frames and the documents exclusive ones,
 * so an expected out of 60 belongs to a last used frame of 59. The last test instead sends a
 * document through the clip import and compares records.
 */
#include "assetio/fcpclipdata.h"
#include "assetio/clipimport.h"
#include "nle/fcpfolderdata.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpmulticlipsequencedata.h"
#include "nle/interchangeformat5to7.h"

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
using NLE::FCP::InterchangeFormat5to7;

// Read back with Python's xml.etree, an XML reader independent of Qt's DOM: it
// checks what every xmeml document must hold (file and multiclip ids defined
// once and before any reference, unique clip and clip item ids, resolving
// links, gap-free timelines whose last end is the sequence duration) and
// reports the values the tests compare.
static const char checker[] = R"PY(
import json, sys, urllib.parse
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
errors = []
defined = set()
for f in root.iter('file'):
    fid = f.get('id')
    if len(f):
        if fid in defined: errors.append('file defined twice: ' + fid)
        defined.add(fid)
    elif fid not in defined:
        errors.append('file referenced before or without definition: ' + fid)
clipIds = [c.get('id') for c in root.iter('clip') if c.get('id') is not None]
for i in set(clipIds):
    if clipIds.count(i) > 1: errors.append('clip id twice: ' + i)
multiclips = set()
for m in root.iter('multiclip'):
    mid = m.get('id')
    if len(m):
        if mid in multiclips: errors.append('multiclip defined twice: ' + mid)
        multiclips.add(mid)
    elif mid not in multiclips:
        errors.append('multiclip referenced before or without definition: ' + str(mid))
items = [c.get('id') for c in root.iter('clipitem')]
for i in set(items):
    if items.count(i) > 1: errors.append('clipitem id twice: ' + i)
for ref in root.iter('linkclipref'):
    if ref.text not in items: errors.append('dangling link: ' + str(ref.text))
def num(e, tag):
    c = e.find(tag)
    return None if c is None else int(c.text)
def rate(e):
    r = e.find('rate')
    return None if r is None else [r.find('ntsc').text, int(r.find('timebase').text)]
sequences = []
for s in root.iter('sequence'):
    out = {'name': s.find('name').text, 'duration': num(s, 'duration'), 'rate': rate(s), 'tracks': []}
    tc = s.find('timecode')
    if tc is not None:
        out['displayformat'] = tc.find('displayformat').text
        out['timecodeRate'] = rate(tc)
    for kind in ('video', 'audio'):
        for t in s.findall('media/%s/track' % kind):
            rows = []
            for c in t.findall('clipitem'):
                rows.append([num(c, 'in'), num(c, 'out'), num(c, 'start'), num(c, 'end')])
            pos = 0
            for r in rows:
                if kind == 'video' and r[2] != pos: errors.append('gap before %s' % r)
                if r[0] is not None and r[1] - r[0] != r[3] - r[2]: errors.append('in/out against start/end %s' % r)
                pos = r[3]
            if kind == 'video' and pos != out['duration']: errors.append('duration %s, last end %s' % (out['duration'], pos))
            out['tracks'].append(rows)
    out['markers'] = [[num(m, 'in'), num(m, 'out')] for m in s.findall('marker')]
    sequences.append(out)
clips = []
for c in root.iter('clip'):
    item = c.find('media/video/track/clipitem')
    sub = item.find('subclipinfo') if item is not None else None
    clips.append({'name': c.find('name').text, 'duration': num(c, 'duration'), 'rate': rate(c),
                  'itemDuration': num(item, 'duration') if item is not None else None,
                  'offsets': [num(sub, 'startoffset'), num(sub, 'endoffset')] if sub is not None else None,
                  'markers': [[num(m, 'in'), num(m, 'out')] for m in c.findall('marker')]})
files = []
for f in root.iter('file'):
    if len(f):
        url = f.find('pathurl').text
        name = f.find('name')
        files.append({'path': urllib.parse.unquote(url[len('file://localhost'):]), 'duration': num(f, 'duration'),
                      'name': None if name is None else name.text})
print(json.dumps({'errors': errors, 'sequences': sequences, 'clips': clips, 'files': files,
                  'root': root.tag, 'version': root.get('version')}))
)PY";

// Records are built afresh in each test. What lasts from one test to the next is the shared writer
// behind xmeml(), the global version and the scratch folder.
class tst_InterchangeFormat5to7 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ratesAndTimelines_data();
    void ratesAndTimelines();
    void subclipOffsetsAddUpToTheMedia();
    void textIsEscaped();
    void onlyXmlCharactersAreWritten();
    void audioTracksCountEveryClip();
    void multiclipSequenceResolvesEveryFile();
    void multiclipDocumentDescribesSharedFileOnce();
    void sequenceFileNames_data();
    void sequenceFileNames();
    void projectOfDraggedSequence();
    void projectKeepsMulticlipsApart();
    void emptyInputs();
    void pixelAspectRatios_data();
    void pixelAspectRatios();
    void markerForms();
    void clipMarkerBeforeStartWraps();
    void readBackThroughImport_data();
    void readBackThroughImport();

private:
    QJsonObject check(const QByteArray &document);
    // Scratch folder for the read-back. It lives as long as the test object and is deleted
    // together with it.
    QTemporaryDir m_dir;
};

// Created on first use and kept until the program ends. The reference is const, so tests that
// share the writer can call only its const methods; two tests create a writer of their own.
static const InterchangeFormat5to7 &xmeml()
{
    static const std::unique_ptr<InterchangeFormat5to7> writer(InterchangeFormat5to7::create(7));
    return *writer;
}

static Media::FrameFormat formatAt(const FrameRate &rate, int width = 1920, int height = 1080)
{
    return Media::FrameFormat(Media::DominanceProgressive, 0, rate, width, height, Media::AspectRatio(),
                              Media::PackingInvalid);
}

// Builds a clip that uses its whole media range, with both ends inclusive: 0 to 99 is 100 frames.
// The channel count decides how many audio tracks the clip needs, and 0 makes it silent. Tests
// narrow in and out afterwards to get a partly used clip.
static FCPClipData clipAt(const QString &name, const FrameRate &rate, qint64 start, qint64 end, int channels = 2)
{
    FCPClipData clip;
    clip.name = name;
    clip.fileName = name;
    // Clips share this id unless a test sets another. Clips of different names and paths still get
    // separate files: ratesAndTimelines() reads back three files from three clips with id 7.
    clip.id = 7;
    clip.path = QStringLiteral("/srv/media/%1 file.mov").arg(name);
    clip.format = formatAt(rate);
    clip.audio = Media::AudioInfo(channels, 0, 48000, 24);
    clip.start = Timecode::fromFrames(start, rate);
    clip.end = Timecode::fromFrames(end, rate);
    clip.in = clip.start;
    clip.out = clip.end;
    return clip;
}

void tst_InterchangeFormat5to7::init()
{
    // Keeps the global version in step with the writer, which is created for version 7 as well.
    NLE::FCP::setVersion(7);
}

// In the script an element with children counts as a definition and an empty one as a reference,
// and a number that is absent becomes JSON null. Gaps are reported for video tracks only, since a
// clip with few channels leaves a hole in the higher audio tracks. The script prints a filled
// object whenever it runs to its end, so tests check for an empty result before they compare
// values.
QJsonObject tst_InterchangeFormat5to7::check(const QByteArray &document)
{
    return TestSupport::readBackXml(m_dir.path(), document, checker);
}

// Expected values in the shape the script prints: in, out, start, end for a clip item, or in, out
// for a marker. It takes numbers only, so rows with an absent value are spelled out with
// QJsonValue() where they occur.
static QJsonArray row(std::initializer_list<qint64> values)
{
    QJsonArray array;
    for (qint64 v : values)
        array.append(v);
    return array;
}

// Rates over 1001 are written as a rounded timebase with ntsc TRUE: 30000/1001 (about 29.97)
// becomes 30 and 24000/1001 becomes 24. Drop frame changes neither of the two; it shows only in
// the display format. readBackThroughImport_data() uses this table too.
void tst_InterchangeFormat5to7::ratesAndTimelines_data()
{
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<QString>("ntsc");
    QTest::addColumn<int>("timebase");
    QTest::addColumn<QString>("displayFormat");
    QTest::newRow("25") << FrameRate(25, 1, false) << "FALSE" << 25 << "NDF";
    QTest::newRow("29.97 DF") << FrameRate(30000, 1001, true) << "TRUE" << 30 << "DF";
    QTest::newRow("29.97 NDF") << FrameRate(30000, 1001, false) << "TRUE" << 30 << "NDF";
    QTest::newRow("23.976") << FrameRate(24000, 1001, false) << "TRUE" << 24 << "NDF";
    QTest::newRow("59.94") << FrameRate(60000, 1001, false) << "TRUE" << 60 << "NDF";
}

void tst_InterchangeFormat5to7::ratesAndTimelines()
{
    QFETCH(FrameRate, rate);
    QFETCH(QString, ntsc);
    QFETCH(int, timebase);
    QFETCH(QString, displayFormat);
    // The first clip is used from frame 10 to frame 59 of media starting at
    // 10:00:00:00; the second whole (100 frames), the third from 5 to 14.
    const qint64 ten = Timecode(10, 0, 0, 0, rate).frames();
    FCPSequenceData sequence;
    sequence.name = QStringLiteral("cut");
    // The media covers 200 frames from 10:00:00:00, which is frame 900000 at 25 frames a second.
    // The count is derived from the rate under test, because the same timecode is a different
    // frame at another rate.
    FCPClipData first = clipAt("first", rate, ten, ten + 199);
    first.in = Timecode::fromFrames(ten + 10, rate);
    first.out = Timecode::fromFrames(ten + 59, rate);
    FCPClipData second = clipAt("second", rate, 0, 99);
    FCPClipData third = clipAt("third", rate, 0, 99);
    third.in = Timecode::fromFrames(5, rate);
    third.out = Timecode::fromFrames(14, rate);
    sequence.clips << first << second << third;
    // The marker gets no out point, which the document expresses as -1.
    FCPMarkerData marker;
    marker.in = Timecode::fromFrames(30, rate);
    marker.colour = Qt::red;
    sequence.markers << marker;

    const QJsonObject result = check(xmeml().sequenceDocument(sequence));
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("version").toString(), QStringLiteral("5"));
    const QJsonObject s = result.value("sequences").toArray().first().toObject();
    QCOMPARE(s.value("rate").toArray(), QJsonArray({ntsc, timebase}));
    QCOMPARE(s.value("timecodeRate").toArray(), QJsonArray({ntsc, timebase}));
    QCOMPARE(s.value("displayformat").toString(), displayFormat);
    // Lengths count both ends: 10 to 59 is 50 frames, 0 to 99 is 100 and 5 to 14 is 10, so 160 in
    // all.
    QCOMPARE(s.value("duration").toInt(), 50 + 100 + 10);
    const QJsonArray tracks = s.value("tracks").toArray();
    // One video track and two audio tracks, one for each of the clips' two channels.
    QCOMPARE(tracks.size(), 3);
    // In and out count from the media's first frame, not from midnight, and out is exclusive: 10
    // to 59 becomes 10 to 60. Each start is the previous end, so the clips sit at 0 to 50, 50 to
    // 150 and 150 to 160.
    QCOMPARE(tracks.at(0).toArray(),
             QJsonArray({row({10, 60, 0, 50}), row({0, 100, 50, 150}), row({5, 15, 150, 160})}));
    // Audio items must carry the same ranges as the video items, or sound and picture would drift
    // apart on the timeline.
    QCOMPARE(tracks.at(2).toArray(), tracks.at(0).toArray());
    QCOMPARE(s.value("markers").toArray(), QJsonArray({row({30, -1})}));

    // A sequence that starts at 01:00:00:00 has its markers as offsets from there.
    const qint64 hour = Timecode(1, 0, 0, 0, rate).frames();
    sequence.start = Timecode::fromFrames(hour, rate);
    // At 25 frames a second the hour is frame 90000, so this marker is set at 90030 and has to
    // come back as 30. Its out point comes back as 40: unlike a clip's out, it is not raised by
    // one.
    sequence.markers.first().in = Timecode::fromFrames(hour + 30, rate);
    sequence.markers.first().out = Timecode::fromFrames(hour + 40, rate);
    const QJsonObject offset = check(xmeml().sequenceDocument(sequence));
    QCOMPARE(offset.value("sequences").toArray().first().toObject().value("markers").toArray(),
             QJsonArray({row({30, 40})}));
    const QJsonArray files = result.value("files").toArray();
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.at(0).toObject().value("path").toString(), first.path);
    // The file entry states the length of the media, 200 frames, although the sequence uses only
    // 50 of them.
    QCOMPARE(files.at(0).toObject().value("duration").toInt(), 200);
}

void tst_InterchangeFormat5to7::subclipOffsetsAddUpToTheMedia()
{
    FCPClipData clip = clipAt("sub", FrameRate(25, 1, false), 0, 499);
    clip.in = Timecode::fromFrames(100, clip.format.rate());
    clip.out = Timecode::fromFrames(199, clip.format.rate());
    const QJsonObject result = check(xmeml().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    const QJsonObject c = result.value("clips").toArray().first().toObject();
    // 100 to 199 is 100 frames. The clip and its item both state the used length, while the file
    // entry states the 500 frames of the media.
    QCOMPARE(c.value("duration").toInt(), 100);
    QCOMPARE(c.value("itemDuration").toInt(), 100);
    // 100 before, 100 used, 300 after: the whole 500 frames of the media.
    QCOMPARE(c.value("offsets").toArray(), row({100, 300}));
    QCOMPARE(result.value("files").toArray().first().toObject().value("duration").toInt(), 500);

    clip.premiereStyle = true;
    const QByteArray premiere = xmeml().clipDocument(clip);
    // With the flag set the same two numbers must also appear under these element names: 100
    // frames before the used part and 499 - 199 = 300 after it.
    QVERIFY(premiere.contains("<pproSoftStartOffset>100</pproSoftStartOffset>"));
    QVERIFY(premiere.contains("<pproSoftEndOffset>300</pproSoftEndOffset>"));

    FCPClipData master = clipAt("master", FrameRate(24000, 1001, false), 0, 239);
    master.wholeClip = true;
    const QByteArray whole = xmeml().clipDocument(master);
    const QJsonObject m = check(whole).value("clips").toArray().first().toObject();
    QCOMPARE(m.value("duration").toInt(), 240);
    QCOMPARE(m.value("rate").toArray(), QJsonArray({"TRUE", 24}));
    // The script reports None for a clip without subclip offsets, which arrives as JSON null.
    // isNull() is false for a key that is absent altogether, so an empty read-back does not pass
    // here.
    QVERIFY(m.value("offsets").isNull());
    QVERIFY(whole.contains("<ismasterclip>TRUE</ismasterclip>"));
}

// XML 1.0 has no way to write most control characters, U+FFFF or half a surrogate pair, not even
// as an escape. One of them left in a name would make the whole document unreadable.
void tst_InterchangeFormat5to7::onlyXmlCharactersAreWritten()
{
    // A comment pasted from a word processor breaks its lines with U+000B.
    const QString unfit = QStringLiteral("soft") + QChar(0x0B) + QStringLiteral("break") + QChar(0x00) + QChar(0x1F)
        + QChar(0xFFFF) + QChar(0xDC00) + QStringLiteral("end");
    // The same text goes into name, note and path, so each of these places has to be filtered.
    FCPClipData clip = clipAt(unfit, FrameRate(25, 1, false), 0, 24);
    clip.logNote = unfit;
    clip.path = QStringLiteral("/srv/") + unfit + QStringLiteral(".mov");
    const QJsonObject result = check(xmeml().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    // The vertical tab becomes a line feed and keeps the line break. The four characters between
    // "break" and "end" are dropped without a replacement.
    QCOMPARE(result.value("clips").toArray().first().toObject().value("name").toString(), QStringLiteral("soft\nbreakend"));
}

// Names and paths with markup characters have to come back unchanged from an independent parser.
// Escaping too little breaks the document, and escaping twice would show up as a literal "&amp;"
// in the name.
void tst_InterchangeFormat5to7::textIsEscaped()
{
    const QString name = QStringLiteral("a <b> & \"c\" 'd'");
    FCPClipData clip = clipAt(name, FrameRate(25, 1, false), 0, 24);
    clip.fileName = name;
    clip.path = QStringLiteral("/srv/a <b> & \"c\".mov");
    // These sequences end a CDATA section or delimit a comment in XML. In a log note they have to
    // remain plain text.
    clip.logNote = QStringLiteral("]]> <!-- & -->");
    FCPSequenceData sequence;
    sequence.name = name;
    sequence.clips << clip;
    const QJsonObject result = check(xmeml().sequenceDocument(sequence));
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("sequences").toArray().first().toObject().value("name").toString(), name);
    // The script undoes the percent-encoding of the URL, so this holds only if URL encoding and
    // XML escaping both reverse exactly.
    QCOMPARE(result.value("files").toArray().first().toObject().value("path").toString(), clip.path);
    const QJsonObject clipResult = check(xmeml().clipDocument(clip));
    QCOMPARE(clipResult.value("clips").toArray().first().toObject().value("name").toString(), name);
}

// The clip with the most channels sets the number of audio tracks, and clips with fewer are left
// out of the higher ones.
void tst_InterchangeFormat5to7::audioTracksCountEveryClip()
{
    const FrameRate rate(25, 1, false);
    FCPSequenceData sequence;
    sequence.name = QStringLiteral("s");
    FCPClipData silent = clipAt("silent", rate, 0, 9, 0);
    sequence.clips << clipAt("two", rate, 0, 19, 2) << clipAt("four", rate, 0, 29, 4) << silent;
    const QByteArray document = xmeml().sequenceDocument(sequence);
    const QJsonObject result = check(document);
    QVERIFY(!result.isEmpty());
    const QJsonArray tracks = result.value("sequences").toArray().first().toObject().value("tracks").toArray();
    // One video track plus four audio tracks, since the clip "four" has the most channels.
    QCOMPARE(tracks.size(), 5);
    // The first audio track holds "two" and "four" but nothing for the silent clip.
    QCOMPARE(tracks.at(1).toArray().size(), 2);
    // On the third audio track "four" still starts at 20, after the 20 frames of "two", although
    // nothing comes before it on that track. Closing the gap would shift the sound against the
    // picture.
    QCOMPARE(tracks.at(3).toArray(), QJsonArray({row({0, 30, 20, 50})}));
    QCOMPARE(tracks.at(4).toArray(), QJsonArray({row({0, 30, 20, 50})}));
    // The silent clip's video item links only to itself.
    QVERIFY(document.contains("<linkclipref>silent c2 t0</linkclipref>"));
    QVERIFY(!document.contains("<linkclipref>silent c2 t1</linkclipref>"));
}

// Camera A appears in both entries, so its file must be described once and only referred to
// afterwards. The angles are listed in an order that differs from their ids, which lets the test
// tell list order from id order.
void tst_InterchangeFormat5to7::multiclipSequenceResolvesEveryFile()
{
    const FrameRate rate(30000, 1001, true);
    FCPMultiClipSequenceData sequence;
    sequence.name = QStringLiteral("multi");
    sequence.premiereStyle = true;
    FCPMultiClipData first;
    first.name = QStringLiteral("e1");
    FCPClipData a = clipAt("camA", rate, 0, 99, 2);
    a.id = 7;
    a.in = Timecode::fromFrames(10, rate);
    a.out = Timecode::fromFrames(19, rate);
    a.wholeClip = false;
    FCPClipData b = clipAt("camB", rate, 0, 149, 8);
    b.id = 3;
    first.clips << a << b;
    FCPMultiClipData second;
    second.name = QStringLiteral("e2");
    FCPClipData c = clipAt("camC", rate, 0, 49, 8);
    c.id = 5;
    second.clips << c << a;
    sequence.entries << first << second;
    const QByteArray document = xmeml().multiclipSequenceDocument(sequence);
    const QJsonObject result = check(document);
    QVERIFY(!result.isEmpty());
    const QJsonObject s = result.value("sequences").toArray().first().toObject();
    // An entry lasts as long as the used part of its first angle: 10 to 19 of camera A is 10
    // frames, and 0 to 49 of camera C is 50. Camera B's 150 frames do not count.
    QCOMPARE(s.value("duration").toInt(), 10 + 50);
    QCOMPARE(s.value("rate").toArray(), QJsonArray({"TRUE", 30}));
    QCOMPARE(s.value("displayformat").toString(), QStringLiteral("DF"));
    // Video plus eight audio tracks: the second entry's eight channels count.
    const QJsonArray tracks = s.value("tracks").toArray();
    QCOMPARE(tracks.size(), 9);
    // No in or out in this flavour where an entry uses its whole media; the
    // first entry uses frames 10 to 19 of camera A and says so. The second
    // entry starts after the first's ten frames.
    QCOMPARE(tracks.at(0).toArray(), QJsonArray({QJsonArray({10, 20, 0, 10}),
                                                 QJsonArray({QJsonValue(), QJsonValue(), 10, 60})}));
    // The first audio track has an item from each entry, since both first angles have sound.
    QCOMPARE(tracks.at(1).toArray().size(), 2);
    // The last audio track holds the second entry alone. Camera B also has eight channels, but it
    // is not the first angle of its entry, so the first entry stops at camera A's two channels.
    QCOMPARE(tracks.at(8).toArray(), QJsonArray({QJsonArray({QJsonValue(), QJsonValue(), 10, 60})}));
    // Angles by ascending id, the active one marked.
    QVERIFY(document.indexOf("<clip id=\"camB1\">") < document.indexOf("<activevideoangle>"));
    // The first multiclip is number 1. In a project a further one of the same angles needs another
    // id, which projectKeepsMulticlipsApart() covers.
    QVERIFY(document.contains("<multiclip id=\"multiclip1\">"));
}

void tst_InterchangeFormat5to7::multiclipDocumentDescribesSharedFileOnce()
{
    const FrameRate rate(25, 1, false);
    FCPMultiClipData multiclip;
    multiclip.name = QStringLiteral("mc");
    FCPClipData a = clipAt("angle", rate, 0, 99, 2);
    FCPClipData b = clipAt("angle", rate, 0, 99, 2);
    // Both angles agree in name, id and path, so they stand for one media file. A second full
    // description of it would break the rule that a file is defined once.
    multiclip.clips << a << b;
    const QByteArray document = xmeml().multiclipDocument(multiclip);
    const QJsonObject result = check(document);
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("files").toArray().size(), 1);
    // One numbering per name across the angles: 1-3 the multiclip, 4-6 and 7-9 the angles.
    QVERIFY(document.contains("clipitem id=\"angle c9\""));
    QVERIFY(!document.contains("clipitem id=\"angle c10\""));
}

void tst_InterchangeFormat5to7::sequenceFileNames_data()
{
    QTest::addColumn<bool>("multiclip");
    QTest::addColumn<bool>("premiereStyle");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << false << false << "cam.mov";
    QTest::newRow("plain, premiere-style") << false << true << "cam.mov";
    QTest::newRow("multiclip") << true << false << "cam";
    QTest::newRow("multiclip, premiere-style") << true << true << "cam";
}

// The file a sequence describes is named as the editing system lists it: a
// plain sequence's media as QuickTime movies, a multiclip sequence's by the
// clip's own file name.
void tst_InterchangeFormat5to7::sequenceFileNames()
{
    QFETCH(bool, multiclip);
    QFETCH(bool, premiereStyle);
    QFETCH(QString, name);
    const FrameRate rate(25, 1, false);
    // The clip's file name is "cam" and its path ends in "cam file.mov". The expected "cam.mov" is
    // thus the file name with a suffix added, not the last part of the path.
    const FCPClipData cam = clipAt("cam", rate, 0, 99);
    QByteArray document;
    if (multiclip) {
        FCPMultiClipSequenceData sequence;
        sequence.name = QStringLiteral("s");
        sequence.premiereStyle = premiereStyle;
        FCPMultiClipData entry;
        entry.name = QStringLiteral("e");
        entry.clips << cam;
        sequence.entries << entry;
        document = xmeml().multiclipSequenceDocument(sequence);
    } else {
        FCPSequenceData sequence;
        sequence.name = QStringLiteral("s");
        sequence.premiereStyle = premiereStyle;
        sequence.clips << cam;
        document = xmeml().sequenceDocument(sequence);
    }
    const QJsonObject result = check(document);
    QVERIFY(!result.isEmpty());
    const QJsonArray files = result.value("files").toArray();
    // The clip has video and audio items that refer to the same file, but only the entry with
    // content is counted, and it is the one that carries the name.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().toObject().value("name").toString(), name);
}

// Models a project that holds a sequence together with the clips it uses. Each clip is thus
// reachable through the sequence and as an item of its own, but its file may be defined only once.
void tst_InterchangeFormat5to7::projectOfDraggedSequence()
{
    const FrameRate rate(24000, 1001, false);
    FCPFolderData folder;
    folder.name = QStringLiteral("seq");
    FCPFolderItemData sequenceItem;
    sequenceItem.sequence.name = QStringLiteral("seq");
    sequenceItem.sequence.premiereStyle = true;
    FCPClipData one = clipAt("one", rate, 0, 99);
    FCPClipData two = clipAt("two", rate, 0, 99);
    two.id = 8;
    // "one" is used twice, so its second use has to refer to the file already described and still
    // get clip item ids of its own.
    sequenceItem.sequence.clips << one << two << one;
    folder.items << sequenceItem;
    // The loop works on copies: setting wholeClip here does not touch the clips already placed in
    // the sequence.
    for (FCPClipData clip : {one, two}) {
        FCPFolderItemData item;
        clip.wholeClip = true;
        item.clip = clip;
        folder.items << item;
    }
    // A multiclip with a name but no angles has nothing to show and must leave no trace in the
    // document.
    FCPFolderItemData onlyMulticlip;
    onlyMulticlip.multiclip.name = QStringLiteral("ghost");
    folder.items << onlyMulticlip;
    FCPFolderData sub;
    sub.name = QStringLiteral("empty bin");
    folder.folders << sub;
    const QByteArray document = xmeml().projectDocument(folder);
    const QJsonObject result = check(document);
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("sequences").toArray().size(), 1);
    // Two clip elements for the two single items; the three uses inside the sequence are clip
    // items and do not count here.
    QCOMPARE(result.value("clips").toArray().size(), 2);
    QCOMPARE(result.value("files").toArray().size(), 2);
    QVERIFY(!document.contains("ghost"));
    // Subfolders come before the folder's own items, even though the sequence was added to the
    // folder first.
    QVERIFY(document.indexOf("<bin>") < document.indexOf("<sequence"));

    // A second sequence of the same clips keeps every clip item id unique.
    FCPFolderItemData again = sequenceItem;
    again.sequence.name = QStringLiteral("again");
    folder.items << again;
    const QByteArray twice = xmeml().projectDocument(folder);
    QCOMPARE(check(twice).value("sequences").toArray().size(), 2);
    // The id carries the sequence number: clip "one", second sequence, clip 0, track 0. Without
    // "s2" the same clip in the same place of both sequences would get the same id.
    QVERIFY(twice.contains("clipitem id=\"one s2 c0 t0\""));
}

// Two multiclips of the same angles in one project: an editing system takes
// an element whose id it knows for a reference to the first, so each keeps
// its own clip and multiclip ids.
void tst_InterchangeFormat5to7::projectKeepsMulticlipsApart()
{
    const FrameRate rate(25, 1, false);
    FCPFolderData folder;
    folder.name = QStringLiteral("angles");
    // The angles need different ids within a multiclip, and clipAt() gives 7 to each clip. This
    // one takes 8 so that it differs from "cam".
    FCPClipData wide = clipAt("wide", rate, 0, 99);
    wide.id = 8;
    for (const QString &name : {QStringLiteral("one"), QStringLiteral("two")}) {
        FCPFolderItemData item;
        item.multiclip.name = name;
        item.multiclip.clips << clipAt("cam", rate, 0, 99) << wide;
        folder.items << item;
    }
    const QByteArray document = xmeml().projectDocument(folder);
    QVERIFY(!check(document).isEmpty());
    // The closing quote is part of the search text, so "multiclip1-2" is not counted as
    // "multiclip1".
    QCOMPARE(document.count("<multiclip id=\"multiclip1\">"), 1);
    QCOMPARE(document.count("<multiclip id=\"multiclip1-2\">"), 1);
}

void tst_InterchangeFormat5to7::emptyInputs()
{
    std::unique_ptr<InterchangeFormat5to7> writer(InterchangeFormat5to7::create(7));
    // create() gives a null pointer for a version this writer does not serve, so callers have to
    // test the result before using it.
    QVERIFY(!InterchangeFormat5to7::create(10));
    FCPSequenceData empty;
    empty.name = QStringLiteral("nothing");
    // A sequence without clips yields no bytes at all instead of an empty timeline, which lets a
    // caller recognise that there is nothing to write.
    QVERIFY(writer->sequenceDocument(empty).isEmpty());
    QVERIFY(writer->multiclipSequenceDocument(FCPMultiClipSequenceData()).isEmpty());
    FCPFolderData folder;
    folder.name = QStringLiteral("p");
    FCPFolderItemData item;
    item.sequence = empty;
    folder.items << item;
    const QByteArray project = writer->projectDocument(folder);
    QVERIFY(!check(project).isEmpty());
    // Inside a project the same empty sequence does keep its element, written without attributes,
    // so it is not lost from the folder.
    QVERIFY(project.contains("<sequence>\n"));
    FCPFolderData bare;
    bare.name = QStringLiteral("bare");
    // A folder without items or subfolders leaves out the children element altogether, yet the
    // document still has its document type line.
    QVERIFY(!writer->projectDocument(bare).contains("<children"));
    QVERIFY(writer->projectDocument(bare).contains("<!DOCTYPE xmeml>"));
}

void tst_InterchangeFormat5to7::pixelAspectRatios_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<QString>("name");
    QTest::newRow("pal") << 720 << 576 << FrameRate(25, 1, false) << "PAL-601";
    // Size alone does not decide: 720 x 576 counts as PAL only at 25 frames a second, and the same
    // size at 50 falls back to square.
    QTest::newRow("pal at 50") << 720 << 576 << FrameRate(50, 1, false) << "square";
    QTest::newRow("ntsc") << 720 << 486 << FrameRate(30000, 1001, false) << "NTSC-601";
    // Both NTSC heights, 486 and 480, give the same name, and so do drop frame and non-drop frame
    // rates.
    QTest::newRow("ntsc df") << 720 << 480 << FrameRate(30000, 1001, true) << "NTSC-601";
    QTest::newRow("1440") << 1440 << 1080 << FrameRate(25, 1, false) << "HD-(1440x1080)";
    QTest::newRow("960") << 960 << 720 << FrameRate(50, 1, false) << "HD-(960x720)";
    // An unset size and rate must give the fallback name too.
    QTest::newRow("none") << 0 << 0 << FrameRate() << "square";
}

void tst_InterchangeFormat5to7::pixelAspectRatios()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(FrameRate, rate);
    QFETCH(QString, name);
    QCOMPARE(InterchangeFormat5to7::pixelAspectRatioName(formatAt(rate, width, height)), name);
}

// Compares the two shapes of a marker element. The last argument of createMarkerElement() selects
// the premiereStyle form, which treats a missing out point and the colour differently.
void tst_InterchangeFormat5to7::markerForms()
{
    std::unique_ptr<InterchangeFormat5to7> writer(InterchangeFormat5to7::create(7));
    QDomDocument document;
    QDomElement root = document.createElement("r");
    document.appendChild(root);
    FCPMarkerData marker;
    marker.in = Timecode::fromFrames(12, FrameRate(25, 1, false));
    marker.colour = Qt::green;
    marker.name = QStringLiteral("n");
    QDomElement plain = writer->createMarkerElement(document, root, marker, false);
    // Without an out point the plain form writes -1, while the other form below repeats the in
    // point, 12.
    QCOMPARE(plain.firstChildElement("out").text(), QStringLiteral("-1"));
    // Qt::green has a green part of 255, so 191 shows that the colour is mapped to a fixed shade
    // and not copied.
    QCOMPARE(plain.firstChildElement("color").firstChildElement("green").text(), QStringLiteral("191"));
    QDomElement premiere = writer->createMarkerElement(document, root, marker, true);
    QCOMPARE(premiere.firstChildElement("out").text(), QStringLiteral("12"));
    // Green gets no colour element at all in this form, neither its own nor the plain one, whereas
    // red below does get a pproColor.
    QVERIFY(premiere.firstChildElement("pproColor").isNull());
    QVERIFY(premiere.firstChildElement("color").isNull());
    marker.colour = Qt::red;
    QCOMPARE(writer->createMarkerElement(document, root, marker, true).firstChildElement("pproColor").text(),
             QStringLiteral("4281740498"));
    // The expected warning has to be registered before the call that causes it. Qt Test then also
    // fails the test if the warning does not appear. The unknown colour itself is returned
    // unchanged.
    QTest::ignoreMessage(QtWarningMsg, "convertToFCPColor: unknown color: \"#010203\"");
    QCOMPARE(InterchangeFormat5to7::convertToFCPColor(QColor(1, 2, 3)), QColor(1, 2, 3));
}

void tst_InterchangeFormat5to7::clipMarkerBeforeStartWraps()
{
    const FrameRate rate(25, 1, false);
    FCPClipData clip = clipAt("m", rate, 100, 199);
    clip.wholeClip = true;
    FCPMarkerData inside;
    // Clip markers are offsets from the clip's start at frame 100, so 110 to 120 becomes 10 to 20.
    inside.in = Timecode::fromFrames(110, rate);
    inside.out = Timecode::fromFrames(120, rate);
    inside.colour = Qt::red;
    FCPMarkerData before;
    // One frame before the start gives 99 - 100 = -1, the same value that marks a missing out
    // point. Counting round the clock avoids it.
    before.in = Timecode::fromFrames(99, rate);
    before.colour = Qt::blue;
    clip.markers << inside << before;
    const QJsonObject result = check(xmeml().clipDocument(clip));
    QVERIFY(!result.isEmpty());
    // A day at 25 frames a second has 24 x 3600 x 25 = 2160000 frames, so the offset -1 is written
    // as 2159999.
    const qint64 day = 24 * 3600 * 25;
    QCOMPARE(result.value("clips").toArray().first().toObject().value("markers").toArray(),
             QJsonArray({row({10, 20}), row({day - 1, -1})}));
}

void tst_InterchangeFormat5to7::readBackThroughImport_data()
{
    // Takes over all five rates. The other columns come along, but the test fetches only the rate.
    ratesAndTimelines_data();
}

// The clip import reads the same record the writer was given. A clip
// document carries no start timecode (the editor takes it from the media), so
// times come back counted from the media's first frame; the rate comes back
// without drop frame, which only a timecode's display format would carry.
void tst_InterchangeFormat5to7::readBackThroughImport()
{
    QFETCH(FrameRate, rate);
    const qint64 ten = Timecode(10, 0, 0, 0, rate).frames();
    FCPClipData clip = clipAt("shot & <take>", rate, ten, ten + 299);
    clip.description = "desc";
    clip.scene = "12";
    clip.shotTake = "3";
    clip.logNote = "note";
    FCPMarkerData marker;
    marker.name = "point";
    marker.comment = "comment";
    marker.in = Timecode::fromFrames(ten + 20, rate);
    clip.markers = {marker};
    // One clip document has to give exactly one record; the size check comes first because first()
    // on an empty list is not allowed.
    QList<FCPClipData> read = AssetIO::fcpClipsFromXMLData(xmeml().clipDocument(clip));
    QCOMPARE(read.size(), 1);
    FCPClipData back = read.first();
    QCOMPARE(back.name, clip.name);
    // Numerator and denominator are compared one by one, because comparing whole rates would also
    // involve the drop frame setting, which a clip document does not carry.
    QCOMPARE(back.format.rate().numerator(), rate.numerator());
    QCOMPARE(back.format.rate().denominator(), rate.denominator());
    QCOMPARE(back.mediaFrameCount(), clip.mediaFrameCount());
    QCOMPARE(back.description, clip.description);
    QCOMPARE(back.scene, clip.scene);
    QCOMPARE(back.shotTake, clip.shotTake);
    QCOMPARE(back.logNote, clip.logNote);
    QCOMPARE(back.markers.size(), 1);
    QCOMPARE(back.markers.first().name, marker.name);
    // Only the distance from the record's own start can be compared, since the import does not
    // know that the media began at 10:00:00:00.
    QCOMPARE(back.markers.first().in.frames() - back.start.frames(), qint64(20));

    // A subclip keeps its used frames.
    clip.markers.clear();
    // 12 to 250 is 239 used frames out of 300. This narrows the same clip into a subclip, so the
    // range has to survive the trip through offsets and exclusive ends.
    clip.in = Timecode::fromFrames(ten + 12, rate);
    clip.out = Timecode::fromFrames(ten + 250, rate);
    read = AssetIO::fcpClipsFromXMLData(xmeml().clipDocument(clip));
    QCOMPARE(read.size(), 1);
    back = read.first();
    QCOMPARE(back.in.frames() - back.start.frames(), qint64(12));
    QCOMPARE(back.usedFrameCount(), clip.usedFrameCount());
}

QTEST_GUILESS_MAIN(tst_InterchangeFormat5to7)
#include "tst_interchangeformat5to7.moc"
