/*
 * Builds clips, sequences, multiclips and projects in memory, writes them with both xmeml writers
 * and compares the XML read back with expected frame counts and element layouts. A test fills the
 * FCP data structures, gets a writer from writerFor() and passes the document to check(), which
 * runs the Python checker on it and returns its findings as JSON. Expected positions are not taken
 * from the Timecode class: the same timecode texts go to the checker, which counts them in frames
 * on its own and returns the counts as "oracle". The tests share a temporary directory and the
 * version number that init() resets.
 */
#include "assetio/fcpclipdata.h"
#include "nle/fcpfolderdata.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpmulticlipsequencedata.h"
#include "nle/interchangeformat5to7.h"
#include "nle/interchangeformatpremiere.h"
#include "nle/interchangeformatx.h"

#include "support/xmlreadback.h"

#include <QtTest>

#include <memory>

using NLE::FCP::FCPClipData;
using NLE::FCP::FCPFolderData;
using NLE::FCP::FCPFolderItemData;
using NLE::FCP::FCPMarkerData;
using NLE::FCP::FCPMultiClipData;
using NLE::FCP::FCPMultiClipSequenceData;
using NLE::FCP::FCPSequenceData;
using NLE::FCP::IInterchangeFormat;
using NLE::FCP::InterchangeFormat5to7;
using NLE::FCP::InterchangeFormatPremiere;

using Media::FrameRate;
using Media::Timecode;

// The xmeml rules every document of either flavour must keep, checked with
// lxml (independent of Qt's DOM) after xmllint has found it well-formed:
// - a media file is described once, at its first occurrence, and every empty
//   `file` (and empty `multiclip`) refers to one described before it;
// - clip, clip item and multiclip ids are unique; every link names a clip item
//   of its media type and that item covers the same span of the timeline;
// - every time is a whole frame count; a timeline item lies inside its media,
//   its in/out span equals its start/end span, an item without in/out uses its
//   whole media, video tracks have no gaps and end at the sequence duration;
// - every rate has a positive timebase and ntsc TRUE or FALSE.
// TIMECODES (filled by the test) are turned into frame counts here from their
// text, as an oracle the tests compare the documents' frame counts with.
static const char checker[] = R"PY(
import json, re, sys
from lxml import etree
tree = etree.parse(sys.argv[1], etree.XMLParser(resolve_entities=False, no_network=True))
root = tree.getroot()
errors = []
err = errors.append
if tree.docinfo.doctype != '<!DOCTYPE xmeml>': err('doctype %r' % tree.docinfo.doctype)
if root.tag != 'xmeml': err('root ' + root.tag)
WHOLE = re.compile(r'^-?[0-9]+$')
TIMES = ('in', 'out', 'start', 'end', 'duration', 'startoffset', 'endoffset',
         'pproSoftStartOffset', 'pproSoftEndOffset')
for e in root.iter(*TIMES):
    if not WHOLE.match(e.text or ''): err('%s under %s is no whole frame count: %r' % (e.tag, e.getparent().tag, e.text))
def num(e, tag):
    c = None if e is None else e.find(tag)
    return int(c.text) if c is not None and WHOLE.match(c.text or '') else None
def unique(tag):
    ids = [e.get('id') for e in root.iter(tag) if e.get('id') is not None]
    for i in sorted(set(ids)):
        if ids.count(i) > 1: err('%s id twice: %s' % (tag, i))
for tag in ('clip', 'clipitem'):
    unique(tag)
def defined_before_use(tag):
    known = {}
    for e in root.iter(tag):
        i = e.get('id')
        if not i: err(tag + ' without id'); continue
        if len(e):
            if i in known: err('%s described twice: %s' % (tag, i))
            known[i] = e
        elif i not in known: err('%s used before it is described: %s' % (tag, i))
    return known
files = defined_before_use('file')
defined_before_use('multiclip')
rates = set()
for r in root.iter('rate'):
    tb = r.findtext('timebase')
    if not WHOLE.match(tb or '') or int(tb) <= 0: err('timebase %r' % tb)
    if r.findtext('ntsc') not in ('TRUE', 'FALSE'): err('ntsc %r' % r.findtext('ntsc'))
    rates.add(','.join(c.tag for c in r))
items = {c.get('id'): c for c in root.iter('clipitem')}
def kind(item):
    p = item.getparent()
    return p.getparent().tag if p is not None and p.tag == 'track' else None
for link in root.iter('link'):
    ref = link.findtext('linkclipref')
    target = items.get(ref)
    owner = link.getparent()
    if target is None: err('dangling link ' + str(ref)); continue
    if kind(target) != link.findtext('mediatype'): err('link %s is no %s item' % (ref, link.findtext('mediatype')))
    if link.find('groupindex') is not None and link.findtext('mediatype') != 'audio': err('grouped video link ' + ref)
    if [num(owner, 'start'), num(owner, 'end')] != [num(target, 'start'), num(target, 'end')]:
        err('%s is linked to %s at another place' % (owner.get('id'), ref))
def media_frames(item):
    f = item.find('file')
    return num(files.get(f.get('id')) if f is not None else None, 'duration')
sequences = []
for s in root.iter('sequence'):
    out = {'name': s.findtext('name'), 'duration': num(s, 'duration'), 'video': [], 'audio': [],
           'markers': [[num(m, 'in'), num(m, 'out')] for m in s.findall('marker')]}
    for k in ('video', 'audio'):
        for t in s.findall('media/%s/track' % k):
            rows, pos = [], 0
            for c in t.findall('clipitem'):
                i, o, st, en, whole = num(c, 'in'), num(c, 'out'), num(c, 'start'), num(c, 'end'), media_frames(c)
                cid = c.get('id')
                if whole is None: err('no described file for ' + cid)
                elif (i is None) != (o is None): err('in without out in ' + cid)
                elif i is not None:
                    if not 0 <= i <= o <= whole: err('%s uses %s..%s of %s frames' % (cid, i, o, whole))
                    if o - i != en - st: err('%s: in/out %s..%s against start/end %s..%s' % (cid, i, o, st, en))
                elif en - st != whole: err('%s has no in/out but uses %s of its %s frames' % (cid, en - st, whole))
                if k == 'video' and st != pos: err('gap before %s' % cid)
                pos = en
                rows.append([i, o, st, en])
            if k == 'video' and pos != out['duration']: err('%s: duration %s, last end %s' % (out['name'], out['duration'], pos))
            out[k].append(rows)
    for m in s.findall('marker'):
        i, o = num(m, 'in'), num(m, 'out')
        if i is None or i < 0 or (o != -1 and (o is None or o < i)): err('marker %s..%s' % (i, o))
    sequences.append(out)
def audio_form(f):
    return [[num(a, 'channelcount'), a.findtext('audiochannel/sourcechannel')] for a in f.findall('media/audio')]
described = [{'id': i, 'frames': num(f, 'duration'), 'children': [c.tag for c in f],
              'video': [c.tag for c in f.find('media/video')] if f.find('media/video') is not None else None,
              'characteristics': [c.tag for c in f.find('media/video/samplecharacteristics')]
                                 if f.find('media/video/samplecharacteristics') is not None else None,
              'audio': audio_form(f)} for i, f in files.items()]
clips = [{'attributes': dict(c.attrib), 'children': [e.tag for e in c],
          'audioItems': [[e.tag for e in i] for i in c.findall('media/audio/track/clipitem')]}
         for c in root.iter('clip')]
audioItems = [{'id': i.get('id'), 'children': [e.tag for e in i],
               'groups': [l.findtext('groupindex') for l in i.findall('link') if l.findtext('mediatype') == 'audio']}
              for s in root.iter('sequence') for i in s.findall('media/audio/track/clipitem')]
def tc_frames(text, num_, den, drop):
    h, m, s, f = [int(x) for x in re.split('[:;.]', text)]
    nominal = -(-num_ // den)
    frames = ((h * 60 + m) * 60 + s) * nominal + f
    if drop:
        minutes = h * 60 + m
        frames -= (nominal // 15) * (minutes - minutes // 10)
    return frames
oracle = {k: tc_frames(*v) for k, v in TIMECODES.items()}
print(json.dumps({'errors': errors, 'sequences': sequences, 'files': described, 'clips': clips,
                  'audioItems': audioItems, 'rates': sorted(rates), 'oracle': oracle}))
)PY";

// QtTest runs the private slots as tests and pairs a slot X with X_data, which supplies its rows;
// init() is a reserved name and is no test itself. A new test therefore has to be declared among
// the slots, and its data function must carry the same name plus "_data", or it runs without rows
// and its QFETCH calls fail.
class tst_InterchangeFormatPremiere : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writerChoice_data();
    void writerChoice();
    void sequenceTimesOnFrames_data();
    void sequenceTimesOnFrames();
    void multiAngleSequence_data();
    void multiAngleSequence();
    void clipDocuments_data();
    void clipDocuments();
    void projectOfDraggedSequence_data();
    void projectOfDraggedSequence();
    // Has no _data partner, so it runs once and loops over the writers and styles itself.
    void flavourOfTheElements();

private:
    // Kept out of the slots, since QtTest would otherwise treat it as a test. The timecodes may be
    // left out by tests that need no frame counts; "oracle" is then an empty object.
    QJsonObject check(const QByteArray &document, const QJsonObject &timecodes = QJsonObject());
    // Lives as long as the test object, so the tests share one directory, which Qt removes when
    // the object is destroyed.
    QTemporaryDir m_dir;
};

// Gives the writer under test as an owning pointer to the common interface, so that a test body is
// the same for both flavours and only its expected values may differ.
static std::unique_ptr<IInterchangeFormat> writerFor(bool premiereWriter)
{
    if (premiereWriter)
        return std::make_unique<InterchangeFormatPremiere>();
    // create() hands back a raw pointer, which the unique_ptr takes over at once; nothing else
    // here deletes it.
    return std::unique_ptr<IInterchangeFormat>(InterchangeFormat5to7::create(7));
}

// Adds a row for each writer under one name, such as "25, plain, fcp7" and "25, plain, premiere".
// The bool goes in first, so "premiereWriter" must be the first column a data function adds. The
// callback then streams the remaining values in the order of the other columns; a wrong order or
// type makes QtTest stop on the mismatch.
static void addWriterRows(const char *name, const std::function<void(QTestData &)> &more = {})
{
    for (bool premiereWriter : {false, true}) {
        QTestData &data = QTest::addRow("%s, %s", name, premiereWriter ? "premiere" : "fcp7") << premiereWriter;
        if (more)
            more(data);
    }
}

// Reads a text of four fields, hours to frames, split at a colon or a semicolon; fewer than four
// would read past the end of the list. The separator does not decide about drop frame, only the
// rate does, so "01:00:10:00" can be used with drop and non-drop rates alike.
static Timecode tc(const QString &text, const FrameRate &rate)
{
    const QStringList parts = text.split(QRegularExpression("[:;]"));
    return Timecode(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt(), rate);
}

// Timecode texts by name, for the checker to count in frames at the rate.
static QJsonObject timecodesAt(const FrameRate &rate, std::initializer_list<std::pair<const char *, const char *>> texts)
{
    // The four array elements are the arguments of the checker's tc_frames() in their order: text,
    // numerator, denominator, drop flag. It rounds 30000/1001 up to a nominal 30 and, for drop
    // frame, takes off 2 frames per minute except in every tenth. So 01:02:00:02 gives 3720 * 30 +
    // 2 - 2 * (62 - 6) = 111490, one more than 01:01:59:29 with 111489.
    QJsonObject timecodes;
    for (const auto &text : texts)
        timecodes.insert(QLatin1String(text.first),
                         QJsonArray{text.second, rate.numerator(), rate.denominator(), rate.isDropFrame()});
    return timecodes;
}

// Makes a clip whose used range is its whole media; tests that need a part set in and out
// afterwards. The end is the last frame, not the one after it, so 01:00:00:00 to 01:00:09:29 at a
// nominal 30 is 300 frames. The flag wholeClip is not set here, while premiereStyle is switched
// on, so tests of the plain style must switch it off.
static FCPClipData clipAt(const QString &name, qint32 id, const FrameRate &rate, const QString &start,
                          const QString &end, int channels)
{
    FCPClipData clip;
    clip.name = name;
    clip.fileName = name + QStringLiteral(" file");
    // Clips copied from one another keep this id and the path, and the tests expect them to share
    // one file description. Clips with different media need different ids.
    clip.id = id;
    // The space and the '#' can stand in a file URL only when escaped, so the path is not one that
    // could be copied into it unchanged.
    clip.path = QStringLiteral("/srv/media/%1 #1.mov").arg(name);
    clip.format = Media::FrameFormat(Media::DominanceTopFieldFirst, 0, rate, 1920, 1080, Media::AspectRatio(),
                                     Media::PackingInvalid);
    clip.fourCC = Media::FourCC("apch");
    clip.audio = Media::AudioInfo(channels, 0, 48000, 24);
    clip.start = tc(start, rate);
    clip.end = tc(end, rate);
    clip.in = clip.start;
    clip.out = clip.end;
    clip.premiereStyle = true;
    return clip;
}

// QtTest calls this before each data row, not just once per test, so a version set while one row
// runs does not carry over into the next.
void tst_InterchangeFormatPremiere::init()
{
    NLE::FCP::setVersion(7);
}

// Runs the checker on a document and returns its JSON report. QVERIFY leaves its function with a
// plain return and cannot stand in one that returns a value, so the callers have to test the
// result for being empty before they read from it.
QJsonObject tst_InterchangeFormatPremiere::check(const QByteArray &document, const QJsonObject &timecodes)
{
    // Works on a copy of the script and replaces its one use of TIMECODES by a json.loads() of the
    // texts, so the placeholder must stay spelled alike in both places. The compact JSON sits in a
    // raw triple-quoted Python string, which keeps backslashes as they are; a text with three
    // single quotes in a row would end it early. An empty object becomes "{}" and gives an empty
    // oracle.
    const QByteArray script = QByteArray(checker).replace(
        "TIMECODES.items()",
        "json.loads(r'''" + QJsonDocument(timecodes).toJson(QJsonDocument::Compact) + "''').items()");
    return TestSupport::readBackXml(m_dir.path(), document, script.constData());
}

// Builds a short array in the form the checker prints: in, out, start, end for an item, in and out
// for a marker, or channel count and source channel for file audio. A default QJsonValue is JSON
// null, which is what the checker's None turns into for an element that is absent.
static QJsonArray row(std::initializer_list<QJsonValue> values)
{
    return QJsonArray(values);
}

void tst_InterchangeFormatPremiere::writerChoice_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("nleType");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("7") << 7 << 0 << "fcp7" << "xml";
    QTest::newRow("10") << 10 << 0 << "x" << "fcpxml";
    // No writer is made for this pair, so the test expects a null pointer, no kind and no suffix.
    // The same holds for no row of type 8, where the version plays no part in the choice.
    QTest::newRow("unknown version") << 8 << 0 << "none" << "";
    QTest::newRow("premiere type, 7") << 7 << 8 << "premiere" << "xml";
    // The Premiere type takes xmeml whatever the version, so its files are ".xml".
    QTest::newRow("premiere type, 10") << 10 << 8 << "premiere" << "xml";
    QTest::newRow("premiere type, unknown version") << 3 << 8 << "premiere" << "xml";
}

// Compares the concrete class behind the interface as well as the suffix, because the "fcp7" and
// "premiere" rows have the same suffix and could not be told apart by it.
void tst_InterchangeFormatPremiere::writerChoice()
{
    QFETCH(int, version);
    QFETCH(int, nleType);
    QFETCH(QString, writer);
    QFETCH(QString, suffix);
    const std::unique_ptr<IInterchangeFormat> made(NLE::FCP::createInterchangeFormat(version, nleType));
    QString kind = QStringLiteral("none");
    // A dynamic_cast of a null pointer gives null, so without a writer the kind stays "none". The
    // Premiere class is asked for first: were it a kind of the FCP 7 writer, the other cast would
    // match it too and hide the difference.
    if (dynamic_cast<InterchangeFormatPremiere *>(made.get()))
        kind = QStringLiteral("premiere");
    else if (dynamic_cast<InterchangeFormat5to7 *>(made.get()))
        kind = QStringLiteral("fcp7");
    else if (dynamic_cast<NLE::FCP::InterchangeFormatX *>(made.get()))
        kind = QStringLiteral("x");
    QCOMPARE(kind, writer);
    // A null QString compares equal to an empty one, so the row without a writer matches its ""
    // here.
    QCOMPARE(made ? made->fileSuffix() : QString(), suffix);
}

// Two styles, four rates and two writers give 16 rows. The style is part of the name, which keeps
// the names distinct.
void tst_InterchangeFormatPremiere::sequenceTimesOnFrames_data()
{
    QTest::addColumn<bool>("premiereWriter");
    QTest::addColumn<FrameRate>("rate");
    QTest::addColumn<bool>("premiereStyle");
    for (bool premiereStyle : {true, false}) {
        const char *style = premiereStyle ? "premiere style" : "plain";
        // Returns the callback for addWriterRows(). It streams the rate before the style, as the
        // columns are declared, and captures both by value, so it does not depend on the temporary
        // FrameRate passed in.
        const auto rate = [premiereStyle](const FrameRate &r) {
            return [r, premiereStyle](QTestData &data) { data << r << premiereStyle; };
        };
        addWriterRows(qPrintable(QStringLiteral("25, %1").arg(style)), rate(FrameRate(25, 1, false)));
        addWriterRows(qPrintable(QStringLiteral("29.97 NDF, %1").arg(style)), rate(FrameRate(30000, 1001, false)));
        addWriterRows(qPrintable(QStringLiteral("29.97 DF, %1").arg(style)), rate(FrameRate(30000, 1001, true)));
        addWriterRows(qPrintable(QStringLiteral("23.976, %1").arg(style)), rate(FrameRate(24000, 1001, false)));
    }
}

// A sequence of a subclip (its media from 00:59:58:00, used from 01:00:10:00
// to 01:01:00:00, across a drop-frame minute), a whole clip and a second use
// of the subclip's media: every item lands on the frames the timecodes name.
void tst_InterchangeFormatPremiere::sequenceTimesOnFrames()
{
    QFETCH(bool, premiereWriter);
    QFETCH(FrameRate, rate);
    QFETCH(bool, premiereStyle);
    FCPClipData sub = clipAt("interview", 7, rate, "00:59:58:00", "01:03:00:00", 2);
    sub.in = tc("01:00:10:00", rate);
    sub.out = tc("01:01:00:00", rate);
    sub.premiereStyle = premiereStyle;
    FCPClipData whole = clipAt("broll", 8, rate, "10:00:00:00", "10:00:20:00", 4);
    whole.wholeClip = true;
    whole.premiereStyle = premiereStyle;
    FCPClipData again = sub;
    // Minute 62 has no frames 00 and 01 in drop frame, so :02 is its first label there. At the
    // other rates it is simply the third frame of the minute.
    again.in = tc("01:02:00:02", rate);
    again.out = tc("01:02:01:00", rate);
    FCPSequenceData sequence;
    sequence.name = QStringLiteral("cut & <rough>");
    sequence.premiereStyle = premiereStyle;
    sequence.clips << sub << whole << again;
    // Serves as the origin of the sequence's markers only; the items are expected to start at 0
    // whatever this is.
    sequence.start = tc("01:00:00:00", rate);
    FCPMarkerData marker;
    marker.name = QStringLiteral("m");
    marker.in = tc("01:00:30:00", rate);
    marker.colour = Qt::red;
    sequence.markers << marker;
    const QJsonObject timecodes = timecodesAt(rate, {{"start", "00:59:58:00"},
                                                     {"in", "01:00:10:00"},
                                                     {"out", "01:01:00:00"},
                                                     {"end", "01:03:00:00"},
                                                     {"wholeStart", "10:00:00:00"},
                                                     {"wholeEnd", "10:00:20:00"},
                                                     {"againIn", "01:02:00:02"},
                                                     {"againOut", "01:02:01:00"},
                                                     {"sequenceStart", "01:00:00:00"},
                                                     {"marker", "01:00:30:00"}});

    const std::unique_ptr<IInterchangeFormat> xmeml = writerFor(premiereWriter);
    const QJsonObject result = check(xmeml->sequenceDocument(sequence), timecodes);
    // Lookups in an empty object give 0 or empty strings instead of failing, so without this check
    // the comparisons below would fail far from the cause.
    QVERIFY(!result.isEmpty());
    const QJsonObject o = result.value("oracle").toObject();
    // A key that is not in the oracle reads as 0 without a message, so the names used here must
    // match those given to timecodesAt().
    const auto f = [&o](const char *key) { return o.value(key).toInt(); };
    // The out and end timecodes name the last frame used, hence the + 1. At 25 fps the subclip
    // runs from frame 90250 to 91500, which is 1251 frames; the whole clip has 501 and the second
    // use 24, so the sequence lasts 1776.
    const int usedSub = f("out") - f("in") + 1;
    const int usedWhole = f("wholeEnd") - f("wholeStart") + 1;
    const int usedAgain = f("againOut") - f("againIn") + 1;
    // Positions in the media count from the media's first timecode, not from zero hours: at 25 fps
    // 90250 - 89950 = 300 for the first use and 93002 - 89950 = 3052 for the second.
    const int inSub = f("in") - f("start");
    const int inAgain = f("againIn") - f("start");
    const QJsonObject s = result.value("sequences").toArray().first().toObject();
    QCOMPARE(s.value("name").toString(), sequence.name);
    QCOMPARE(s.value("duration").toInt(), usedSub + usedWhole + usedAgain);
    const QJsonArray video = s.value("video").toArray().first().toArray();
    // In the document the out and end values are the frame after the last, so neighbours share a
    // number. At 25 fps the rows are 300, 1551, 0, 1251, then 0, 501, 1251, 1752, then 3052, 3076,
    // 1752, 1776. The whole clip has its in and out written in both styles here, unlike in the
    // multi-angle sequence.
    QCOMPARE(video, QJsonArray({row({inSub, inSub + usedSub, 0, usedSub}),
                                row({0, usedWhole, usedSub, usedSub + usedWhole}),
                                row({inAgain, inAgain + usedAgain, usedSub + usedWhole, s.value("duration")})}));
    // Four audio tracks: the whole clip's four channels; the two-channel
    // clips have items on the first two only, at their video item's place.
    const QJsonArray audio = s.value("audio").toArray();
    QCOMPARE(audio.size(), 4);
    QCOMPARE(audio.at(0).toArray(), video);
    QCOMPARE(audio.at(3).toArray(), QJsonArray({video.at(1)}));
    // Marker times count from the sequence start, 90750 - 90000 = 750 at 25 fps. The marker has no
    // out set: the Premiere style then repeats the in, the plain one writes -1.
    QCOMPARE(s.value("markers").toArray(),
             QJsonArray({row({f("marker") - f("sequenceStart"), premiereStyle ? f("marker") - f("sequenceStart") : -1})}));
    // The checker lists files in the order they are described, so the first belongs to the
    // subclip. Its length is that of the whole media, not of the part used: 4551 frames at 25 fps.
    QCOMPARE(result.value("files").toArray().first().toObject().value("frames").toInt(), f("end") - f("start") + 1);
    // The audio items of a plain sequence carry no links, and a Premiere-style
    // one has no pan filter.
    for (const QJsonValue &item : result.value("audioItems").toArray()) {
        const QJsonArray children = item.toObject().value("children").toArray();
        QVERIFY(!children.contains("link"));
        QCOMPARE(children.contains("filter"), !premiereStyle);
    }
}

void tst_InterchangeFormatPremiere::multiAngleSequence_data()
{
    QTest::addColumn<bool>("premiereWriter");
    QTest::addColumn<bool>("premiereStyle");
    addWriterRows("premiere style", [](QTestData &data) { data << true; });
    addWriterRows("plain", [](QTestData &data) { data << false; });
}

// Two positions of three cameras: the first uses a part of camera A's media
// (so its items must say which frames), the second camera C's whole media;
// one camera's file is an angle of both positions.
void tst_InterchangeFormatPremiere::multiAngleSequence()
{
    // The first clip of an entry is the angle shown: the expected video rows follow camera A in
    // the first position and camera C in the second, while the rest are written as angles only.
    QFETCH(bool, premiereWriter);
    QFETCH(bool, premiereStyle);
    const FrameRate rate(30000, 1001, false);
    FCPClipData a = clipAt("camA", 7, rate, "01:00:00:00", "01:00:09:29", 2);
    a.in = tc("01:00:02:00", rate);
    a.out = tc("01:00:03:29", rate);
    FCPClipData b = clipAt("camB", 3, rate, "01:00:00:00", "01:00:09:29", 8);
    FCPClipData c = clipAt("camC", 5, rate, "01:00:10:00", "01:00:14:29", 2);
    for (FCPClipData *clip : {&a, &b, &c})
        clip->premiereStyle = premiereStyle;
    FCPMultiClipData first;
    first.name = QStringLiteral("position 1");
    first.clips << a << b << c;
    FCPMultiClipData second;
    second.name = QStringLiteral("position 2");
    second.clips << c << a;
    FCPMultiClipSequenceData sequence;
    sequence.name = QStringLiteral("multi");
    sequence.premiereStyle = premiereStyle;
    // The entry without clips in the middle must leave no trace: neither the duration, the
    // positions nor the count of angles below allows for it.
    sequence.entries << first << FCPMultiClipData() << second;
    FCPMarkerData marker;
    marker.in = Timecode::fromFrames(12, rate);
    marker.colour = Qt::green;
    sequence.markers << marker;

    const std::unique_ptr<IInterchangeFormat> xmeml = writerFor(premiereWriter);
    const QByteArray document = xmeml->multiclipSequenceDocument(sequence);
    const QJsonObject result =
        check(document, timecodesAt(rate, {{"in", "01:00:02:00"}, {"out", "01:00:03:29"}, {"start", "01:00:00:00"}}));
    QVERIFY(!result.isEmpty());
    const QJsonObject o = result.value("oracle").toObject();
    const int in = o.value("in").toInt() - o.value("start").toInt();
    const int used = o.value("out").toInt() - o.value("in").toInt() + 1;
    const QJsonObject s = result.value("sequences").toArray().first().toObject();
    // Camera A is used from frame 60 to 119 of its media, 60 frames, and camera C gives 5 seconds
    // of 30, so the sequence lasts 60 + 150 = 210.
    QCOMPARE(s.value("duration").toInt(), used + 150);
    const QJsonArray video = s.value("video").toArray().first().toArray();
    // The part of camera A keeps its frames in every flavour; camera C's whole
    // media needs no in/out in the Premiere style.
    const QJsonValue none;
    // With the numbers put in, the first row is 60, 120, 0, 60. The second is null, null, 60, 210
    // in the Premiere style, where a missing in and out stands for the whole media, and 0, 150,
    // 60, 210 in the plain one.
    QCOMPARE(video, QJsonArray({row({in, in + used, 0, used}),
                                premiereStyle ? row({none, none, used, used + 150}) : row({0, 150, used, used + 150})}));
    // Audio tracks follow the widest active angle; camera B's eight channels
    // are no active angle.
    QCOMPARE(s.value("audio").toArray().size(), 2);
    QCOMPARE(s.value("audio").toArray().at(1).toArray(), video);
    // The audio items of a multiclip timeline are linked, grouped.
    const QJsonArray audioItems = result.value("audioItems").toArray();
    // Two tracks with one item per position. Each item must link to both channels of its position,
    // itself included, which gives the two group indexes checked below.
    QCOMPARE(audioItems.size(), 4);
    for (const QJsonValue &item : audioItems)
        QCOMPARE(item.toObject().value("groups").toArray(), QJsonArray({"1", "1"}));
    // Every angle is written; camera A's and C's files are described once.
    QCOMPARE(document.count("<angle>"), 5);
    QCOMPARE(result.value("files").toArray().size(), 3);
}

void tst_InterchangeFormatPremiere::clipDocuments_data()
{
    QTest::addColumn<bool>("premiereWriter");
    QTest::addColumn<bool>("wholeClip");
    QTest::addColumn<bool>("premiereStyle");
    addWriterRows("master, premiere style", [](QTestData &data) { data << true << true; });
    addWriterRows("subclip, premiere style", [](QTestData &data) { data << false << true; });
    addWriterRows("subclip, plain", [](QTestData &data) { data << false << false; });
}

// One clip and a multiclip of two angles of one file at 29.97 NDF: the clip
// documents keep every reference and give the offsets the timecodes name.
void tst_InterchangeFormatPremiere::clipDocuments()
{
    QFETCH(bool, premiereWriter);
    QFETCH(bool, wholeClip);
    QFETCH(bool, premiereStyle);
    const FrameRate rate(30000, 1001, false);
    // At a nominal 30 the media starts at frame 107970 and ends at 109799, so the file has 1830
    // frames. The in point lies 108015 - 107970 = 45 frames into it and the marker 60.
    FCPClipData clip = clipAt("take 1", 9, rate, "00:59:59:00", "01:00:59:29", 4);
    clip.in = tc("01:00:00:15", rate);
    clip.out = tc("01:00:10:00", rate);
    clip.wholeClip = wholeClip;
    clip.premiereStyle = premiereStyle;
    clip.scene = QStringLiteral("12");
    FCPMarkerData marker;
    marker.in = tc("01:00:01:00", rate);
    marker.colour = Qt::red;
    clip.markers << marker;
    const std::unique_ptr<IInterchangeFormat> xmeml = writerFor(premiereWriter);
    const QByteArray document = xmeml->clipDocument(clip);
    const QJsonObject result = check(document, timecodesAt(rate, {{"start", "00:59:59:00"},
                                                                  {"in", "01:00:00:15"},
                                                                  {"out", "01:00:10:00"},
                                                                  {"end", "01:00:59:29"},
                                                                  {"marker", "01:00:01:00"}}));
    QVERIFY(!result.isEmpty());
    const QJsonObject o = result.value("oracle").toObject();
    const auto f = [&o](const char *key) { return o.value(key).toInt(); };
    QCOMPARE(result.value("files").toArray().first().toObject().value("frames").toInt(), f("end") - f("start") + 1);
    const QString offsets = premiereStyle ? QStringLiteral("<pproSoftStartOffset>%1</pproSoftStartOffset>")
                                          : QStringLiteral("<startoffset>%1</startoffset>");
    // The in and out are set in the whole-clip rows too, but wholeClip overrules them: the offset
    // of 45 has to appear for a subclip and must be absent for a master clip. The style decides
    // which element carries it.
    QCOMPARE(document.contains(offsets.arg(f("in") - f("start")).toUtf8()), !wholeClip);
    // A clip's marker counts from the start of the media, 60, and not from the clip's in point,
    // which would give 15.
    QVERIFY(document.contains(QStringLiteral("<in>%1</in>").arg(f("marker") - f("start")).toUtf8()));
    const QJsonObject c = result.value("clips").toArray().first().toObject();
    QCOMPARE(c.value("audioItems").toArray().size(), 4);

    FCPMultiClipData multiclip;
    multiclip.name = QStringLiteral("both");
    // A copy under another name keeps the id and the path, so both angles must refer to a single
    // file description.
    FCPClipData other = clip;
    other.name = QStringLiteral("take 1 wide");
    multiclip.clips << clip << other;
    const QJsonObject angles = check(xmeml->multiclipDocument(multiclip));
    QVERIFY(!angles.isEmpty());
    QCOMPARE(angles.value("files").toArray().size(), 1);
}

void tst_InterchangeFormatPremiere::projectOfDraggedSequence_data()
{
    QTest::addColumn<bool>("premiereWriter");
    addWriterRows("dragged sequence");
}

// A dragged sequence travels as a project: the sequence, then one master clip
// per clip it uses. Two entries named alike give two master clips of one name,
// which must stay two clips; two multiclips in the project keep theirs apart.
void tst_InterchangeFormatPremiere::projectOfDraggedSequence()
{
    QFETCH(bool, premiereWriter);
    const FrameRate rate(25, 1, false);
    FCPClipData one = clipAt("shot", 1, rate, "10:00:00:00", "10:00:39:24", 2);
    // Ten seconds at 25 fps, 250 frames, from the middle of a longer media. The other clip uses
    // its whole media of the same length, so the three entries add up to 750.
    one.in = tc("10:00:10:00", rate);
    one.out = tc("10:00:19:24", rate);
    FCPClipData two = clipAt("shot", 2, rate, "11:00:00:00", "11:00:09:24", 2);
    FCPFolderData folder;
    folder.name = QStringLiteral("edit");
    // An item has room for a sequence, a clip and a multiclip; just one of them is filled in for
    // each item in this test.
    FCPFolderItemData sequenceItem;
    sequenceItem.sequence.name = QStringLiteral("edit");
    sequenceItem.sequence.premiereStyle = true;
    sequenceItem.sequence.clips << one << two << one;
    folder.items << sequenceItem;
    // The loop variable is a copy, so marking it as a whole clip makes the master without changing
    // the clips already in the sequence or those put into the multiclips below.
    for (FCPClipData clip : {one, two}) {
        clip.wholeClip = true;
        FCPFolderItemData item;
        item.clip = clip;
        folder.items << item;
    }
    FCPFolderData bin;
    bin.name = QStringLiteral("angles");
    for (const QString &name : {QStringLiteral("mc one"), QStringLiteral("mc two")}) {
        FCPFolderItemData item;
        item.multiclip.name = name;
        item.multiclip.clips << one << two;
        bin.items << item;
    }
    folder.folders << bin;
    const std::unique_ptr<IInterchangeFormat> xmeml = writerFor(premiereWriter);
    // The sequence comes first in the folder, so that is where the files are described. The master
    // clips and the angles of both multiclips must refer back to them, which leaves two
    // descriptions. The checker reports a clip id that occurs twice, and with two masters named
    // "shot" an id made from the name alone would be one.
    const QByteArray document = xmeml->projectDocument(folder);
    const QJsonObject result = check(document);
    QVERIFY(!result.isEmpty());
    QCOMPARE(result.value("sequences").toArray().size(), 1);
    QCOMPARE(result.value("files").toArray().size(), 2);
    QCOMPARE(result.value("sequences").toArray().first().toObject().value("duration").toInt(), 250 + 250 + 250);
}

// What tells the Premiere writer's documents from the FCP 7 writer's.
void tst_InterchangeFormatPremiere::flavourOfTheElements()
{
    const FrameRate rate(30000, 1001, false);
    FCPClipData clip = clipAt("cam", 4, rate, "01:00:00:00", "01:00:09:29", 3);
    clip.wholeClip = true;
    FCPSequenceData sequence;
    sequence.name = QStringLiteral("s");
    sequence.premiereStyle = true;
    sequence.clips << clip;
    for (bool premiere : {false, true}) {
        const std::unique_ptr<IInterchangeFormat> xmeml = writerFor(premiere);
        for (bool premiereStyle : {true, false}) {
            clip.premiereStyle = premiereStyle;
            // The list holds its own copy of the clip, so a changed style reaches the sequence
            // only when the clip is put in again. The sequence's own style stays on throughout;
            // only the clip's varies.
            sequence.clips = {clip};
            const QJsonObject result = check(xmeml->sequenceDocument(sequence));
            QVERIFY(!result.isEmpty());
            // The checker gathers the different child orders of the rates in the document, so a
            // single entry also shows that no rate was written the other way round.
            QCOMPARE(result.value("rates").toArray(),
                     QJsonArray({premiere ? "timebase,ntsc" : "ntsc,timebase"}));
            const QJsonObject file = result.value("files").toArray().first().toObject();
            QCOMPARE(file.value("video").toArray(),
                     premiere ? QJsonArray({"samplecharacteristics"}) : QJsonArray({"duration", "samplecharacteristics"}));
            QCOMPARE(file.value("characteristics").toArray().first().toString(),
                     premiere ? QStringLiteral("rate") : QStringLiteral("width"));
            // The media file's audio: one element per channel in the Premiere
            // style, each the whole file's count for the Premiere writer and a
            // discrete channel for the FCP 7 writer; one element otherwise.
            QJsonArray audio;
            // The count of 3 with a null source channel means that the audio element names no
            // channel.
            if (!premiereStyle)
                audio.append(row({3, QJsonValue()}));
            else
                for (int n = 1; n <= 3; ++n)
                    audio.append(premiere ? row({3, QJsonValue()}) : row({1, QString::number(n)}));
            QCOMPARE(file.value("audio").toArray(), audio);

            const QJsonObject clipResult = check(xmeml->clipDocument(clip));
            QVERIFY(!clipResult.isEmpty());
            const QJsonObject c = clipResult.value("clips").toArray().first().toObject();
            const QJsonObject attributes = c.value("attributes").toObject();
            // An attribute that is absent reads as an empty string, so the expected QString()
            // covers a clip without it. Both attributes need the Premiere writer and the Premiere
            // style together; either alone is not enough.
            QCOMPARE(attributes.value("explodedTracks").toString(),
                     premiere && premiereStyle ? QStringLiteral("true") : QString());
            QCOMPARE(attributes.value("id").toString(), premiere && premiereStyle ? clip.name : QString());
            QCOMPARE(c.value("children").toArray().first().toString(),
                     premiere ? QStringLiteral("masterclipid") : QStringLiteral("name"));
            // Compares the full list of children in their order, so an element added to the clip's
            // audio items by either writer has to be entered here too.
            QCOMPARE(c.value("audioItems").toArray().first().toArray(),
                     premiere ? QJsonArray({"rate", "file", "sourcetrack"}) : QJsonArray({"file"}));
        }
    }
}

// Starts the tests with a QCoreApplication, so they run without a display. As the class with
// Q_OBJECT is defined in a source file, its moc output has to be included after it.
QTEST_GUILESS_MAIN(tst_InterchangeFormatPremiere)
#include "tst_interchangeformatpremiere.moc"
