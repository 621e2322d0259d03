/*
 * Turns clip descriptions in CatDV, EVS and FCP 7 XML into clip records, and lists or looks up
 * element names in raw XML. For CatDV and FCP, bytes become a DOM document, the document a list,
 * and one element reader fills one record per clip. The FCP readers share a single FCPClipData
 * which they fill in document order, so a later reader uses the rate and timecodes an earlier one
 * stored. A separate step then turns that record into a ClipLogData. Parse failures give empty
 * results, not exceptions.
 */
#include "assetio/clipimport.h"

#include "assetio/timecodetext.h"
#include "util/dom.h"
#include "util/secretmask.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSet>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

using Util::Dom::elementText;

// The whole trimmed text must be a decimal integer: " 25 " gives 25, while "25.0", an empty text
// or a number too large for int gives 0. Callers cannot tell a failed read from a real 0.
int integerOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// Searches all descendants, not just direct children, and takes the first in document order. The
// element itself is not among them. The result is a null element when nothing matches.
QDomElement firstBelow(const QDomElement &element, const QString &tag)
{
    const QDomNodeList list = element.elementsByTagName(tag);
    return list.isEmpty() ? QDomElement() : list.at(0).toElement();
}

// Rebuilds the format around a new rate and keeps the rest, except that a negative width or height
// becomes 0.
Media::FrameFormat withRate(const Media::FrameFormat &format, const Media::FrameRate &rate)
{
    return Media::FrameFormat(format.dominance(), format.physicalDominance(), rate, qMax(0, format.width()),
                              qMax(0, format.height()), format.aspectRatio(), format.packing());
}

// An invalid rate gives a default timecode instead of a conversion, which is why callers test
// isNull() before they ask a timecode for its frames.
Media::Timecode timeOf(qint64 frames, const Media::FrameRate &rate)
{
    return rate.isValid() ? Media::Timecode::fromFrames(frames, rate) : Media::Timecode();
}

Kelm::LocationData pathLocation(const QString &path)
{
    return Kelm::LocationData(-1, -1, QString(), QUuid(), QString(), path, false, QDateTime(), QVariant());
}

} // namespace

namespace AssetIO {

// Bytes that cannot be read give the same empty list as a catalogue without clips.
QList<ClipLogData> catDVClipsFromXMLData(const QByteArray &bytes)
{
    QDomDocument document;
    if (!Util::Dom::readXMLFile(document, bytes))
        return {};
    return catDVClipsFromDocument(document);
}

// Finds CLIP elements at any depth, in document order; the tag match is case-sensitive.
QList<ClipLogData> catDVClipsFromDocument(const QDomDocument &document)
{
    QList<ClipLogData> clips;
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("CLIP"));
    for (int i = 0; i < elements.size(); ++i)
        clips.append(catDVClipFromElement(elements.at(i).toElement()));
    return clips;
}

// Fills one clip from its CLIP element. A null text leaves the matching field untouched, while a
// text that is empty but not null is still stored, so the tests below use isNull() and not
// isEmpty().
ClipLogData catDVClipFromElement(const QDomElement &element)
{
    ClipLogData result;
    Kelm::ClipData &clip = result.clip;
    // The index is kept as the text it is; it names the clip, it is never a query.
    if (element.hasAttribute(QStringLiteral("INDEX")))
        clip.asset().setCustomValue(QStringLiteral("CLIPINDEX"), element.attribute(QStringLiteral("INDEX")));
    // The name may be a file name or a path: completeBaseName() drops the folder and the last
    // suffix only, so "A001.take.mov" gives "A001.take".
    QString text = elementText(element, QStringLiteral("NAME"));
    if (!text.isNull())
        clip.metadata().setClipName(QFileInfo(text).completeBaseName());
    if (!(text = elementText(element, QStringLiteral("NOTES"))).isNull())
        clip.asset().setComment(text);
    if (!(text = elementText(element, QStringLiteral("SCENE"))).isNull())
        clip.metadata().setScene(text);
    if (!(text = elementText(element, QStringLiteral("TAKE"))).isNull())
        clip.metadata().setTake(text);
    if (!(text = elementText(element, QStringLiteral("PROJECT"))).isNull())
        clip.capture().setProject(text);
    if (!(text = elementText(element, QStringLiteral("TAPE"))).isNull())
        clip.capture().setTape(text);
    // User fields are stored under their name attribute, not their tag, so USER1 with name "Reel"
    // becomes the custom value "Reel". One without a name has no key to go under and is skipped.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (!child.tagName().startsWith(QLatin1String("USER")))
            continue;
        const QString name = child.attribute(QStringLiteral("name"));
        if (name.isEmpty())
            continue;
        // The log gets a masked excerpt; the full text goes only into the custom value.
        qDebug() << "CatDV Import: user field" << name << Util::maskedExcerpt(child.text(), name);
        clip.asset().setCustomValue(name, child.text());
    }
    if (!(text = elementText(element, QStringLiteral("MEDIAPATH"))).isNull()) {
        Kelm::FileLocationData file;
        file.addLocation(pathLocation(text));
        Kelm::VideoEssenceData video;
        video.setFile(file);
        clip.setVideo({video});
    }
    // Each line of EVENTS is one marker with tab-separated fields: time and name, type, out time,
    // comment. A range becomes a log entry and an event becomes a marker. Lines with fewer than
    // four fields are dropped without a warning, and fields after the fourth are ignored.
    const QString events = elementText(element, QStringLiteral("EVENTS"));
    for (const QString &line : events.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            continue;
        const QString type = fields.at(1).toLower().trimmed();
        if (type != QLatin1String("event") && type != QLatin1String("range")) {
            qWarning() << "CatDV Import: unsupported marker type:" << type;
            continue;
        }
        // Only the first space separates time from name, so "10:00:00:00 Big goal" gives the name
        // "Big goal". Without a space the whole field is the time.
        const QString &first = fields.at(0);
        const int space = first.indexOf(QLatin1Char(' '));
        const QString timeText = space < 0 ? first : first.left(space);
        // The name after the time is kept whatever its length: a short name
        // after a full timecode is a name all the same.
        const QString name = space >= 0 ? first.mid(space + 1) : QString();
        const Media::Timecode in = timecodeFromString(timeText);
        const Media::Timecode out = timecodeFromString(fields.at(2));
        const QString &comment = fields.at(3);
        if (type == QLatin1String("range")) {
            result.logEntries.append(Kelm::LogEntryData(QImage(), name, in, out, comment, 3));
        } else {
            // A marker has one text for both name and comment: "Goal" and "left foot" give "Goal -
            // left foot". The dash is left out when either one is empty.
            QString markerText = name;
            if (!comment.isEmpty())
                markerText += (name.isEmpty() ? QString() : QStringLiteral(" - ")) + comment;
            result.markers.append(Kelm::OldCaptureMarker(in, markerText, QColor(Qt::green)));
        }
    }
    return result;
}

// A parse error is logged and gives a default clip, so a caller sees no difference from a document
// that has no XT_ClipName.
ClipLogData evsClipFromXMLData(const QByteArray &bytes)
{
    ClipLogData result;
    QDomDocument document;
    Util::Dom::ParseError error;
    if (!Util::Dom::parse(document, bytes, false, &error)) {
        qWarning() << "evsClipFromXMLData:" << error.message << "(" << error.line << "," << error.column << ")";
    } else {
        // The search below the root never returns the root itself, so a document whose root is
        // XT_ClipName needs the test of its own that follows.
        const QDomElement name = firstBelow(document.documentElement(), QStringLiteral("XT_ClipName"));
        if (document.documentElement().tagName() == QLatin1String("XT_ClipName"))
            result.clip.metadata().setClipName(document.documentElement().text());
        else if (!name.isNull())
            result.clip.metadata().setClipName(name.text());
    }
    return result;
}

// With timebase 30, ntsc true gives 30000/1001 and anything else gives 30/1. Timebases 25 and 50
// have no 1001 form, so the flag is ignored there. Any other value, including the 0 of a missing
// or unreadable timebase, logs a warning and gives a default rate.
Media::FrameRate fcpFrameRate(const QDomElement &rate)
{
    const bool ntsc = elementText(rate, QStringLiteral("ntsc")).toLower() == QLatin1String("true");
    const int timebase = integerOf(elementText(rate, QStringLiteral("timebase")));
    switch (timebase) {
    case 24:
    case 30:
    case 60:
        return ntsc ? Media::FrameRate(timebase * 1000, 1001, false) : Media::FrameRate(timebase, 1, false);
    case 25:
    case 50:
        return Media::FrameRate(timebase, 1, false);
    default:
        qWarning() << "FCP XML Import: unhandled framerate:" << timebase << "drop:" << ntsc;
        return Media::FrameRate();
    }
}

void readFCPLoggingInfo(FCPClipData &clip, const QDomElement &element)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("description"))
            clip.description = child.text();
        else if (tag == QLatin1String("scene"))
            clip.scene = child.text();
        else if (tag == QLatin1String("shottake"))
            clip.shotTake = child.text();
        else if (tag == QLatin1String("lognote"))
            clip.logNote = child.text();
        else if (tag == QLatin1String("good")) {
            // goodSet records that the element was there, which keeps an explicit "false" apart
            // from a clip that says nothing.
            clip.goodSet = true;
            clip.good = child.text().toLower() == QLatin1String("true");
        }
    }
}

void readFCPComments(FCPClipData &clip, const QDomElement &element)
{
    // The two arrays are paired by position, and the loop bound below is their length. A new
    // comment field needs an entry at the same place in both and a higher bound. When a tag occurs
    // twice, the last one wins.
    QString *const fields[] = {&clip.masterComment1, &clip.masterComment2, &clip.masterComment3,
                               &clip.masterComment4, &clip.clipCommentA,   &clip.clipCommentB};
    const char *const tags[] = {"mastercomment1", "mastercomment2", "mastercomment3",
                                "mastercomment4", "clipcommenta",   "clipcommentb"};
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        for (int i = 0; i < 6; ++i) {
            if (child.tagName() == QLatin1String(tags[i]))
                *fields[i] = child.text();
        }
    }
}

// Takes the timecodes, path and reel from the first item of the first track. It needs the clip's
// rate to be set already. It returns early, leaving the clip as it was, when the nesting is not
// deep enough.
void readFCPMedia(FCPClipData &clip, const QDomElement &media)
{
    if (!media.hasChildNodes())
        return;
    // Three first-child steps lead from media to, for example, video, track and clipitem. A first
    // child that is not an element becomes a null element, which ends the walk.
    QDomElement item = media;
    for (int level = 0; level < 3; ++level) {
        if (!item.hasChildNodes())
            return;
        item = item.firstChild().toElement();
    }
    if (item.isNull())
        return;
    Media::FrameRate rate = clip.format.rate();
    clip.start = timeOf(integerOf(elementText(item, QStringLiteral("start"))), rate);
    // The file's end lies one past the last frame, while FCPClipData::end is the last frame
    // itself: start 0 and end 250 give 0 and 249.
    qint64 endFrames = qint64(integerOf(elementText(item, QStringLiteral("end")))) - 1;
    clip.end = timeOf(endFrames, rate);
    const QDomElement file = firstBelow(item, QStringLiteral("file"));
    if (!file.isNull()) {
        clip.path = QUrl::fromPercentEncoding(elementText(file, QStringLiteral("pathurl")).toUtf8());
        const QDomElement timecode = firstBelow(item, QStringLiteral("timecode"));
        if (!timecode.isNull()) {
            // Only the timecode's display format says whether its labels drop frames.
            if (elementText(timecode, QStringLiteral("displayformat")).trimmed().toUpper() == QLatin1String("DF")
                && rate.isValid() && (rate.nominalFps() == 30 || rate.nominalFps() == 60)) {
                // The drop-frame rate is also written back to the clip's format, because markers
                // read after this take their rate from there. The local copy serves the timecodes
                // that follow.
                rate = Media::FrameRate(rate.numerator(), rate.denominator(), true);
                clip.format = withRate(clip.format, rate);
            }
            // The item's start and end count from the media's beginning, whereas frame is the
            // timecode of its first frame. Both ends therefore move by the same amount: 0 to 249
            // with frame 90000 becomes 90000 to 90249.
            const qint64 frame = integerOf(elementText(timecode, QStringLiteral("frame")));
            const qint64 startFrames = clip.start.isNull() ? 0 : clip.start.frames();
            const qint64 span = endFrames - startFrames;
            clip.start = timeOf(frame, rate);
            clip.end = timeOf(frame + span, rate);
            clip.reel = elementText(timecode, QStringLiteral("name"));
        }
        // The duration is a count of frames, so the last frame is start - 1 + duration: 90000 and
        // 250 give 90249. This end replaces the one worked out above.
        const qint64 duration = integerOf(elementText(file, QStringLiteral("duration")));
        clip.end = timeOf((clip.start.isNull() ? 0 : clip.start.frames()) - 1 + duration, rate);
    }
    const QDomElement subclip = firstBelow(item, QStringLiteral("subclipinfo"));
    // Offsets are measured inwards from both ends of the media. With media 90000 to 90249, a
    // startoffset of 25 and an endoffset of 50 give in 90025 and out 90199. Without subclipinfo,
    // in and out are not set here.
    if (!subclip.isNull()) {
        clip.in = timeOf((clip.start.isNull() ? 0 : clip.start.frames())
                             + integerOf(elementText(subclip, QStringLiteral("startoffset"))),
                         rate);
        clip.out = timeOf((clip.end.isNull() ? 0 : clip.end.frames())
                              - integerOf(elementText(subclip, QStringLiteral("endoffset"))),
                          rate);
    }
}

// Marker times are relative to the clip, so they are added to its in point, or to its start when
// there is no in point, or to 0. With an in point at 90025, a marker at 10 lands on 90035. A
// negative out, such as -1, means no out point.
void readFCPMarker(FCPClipData &clip, const QDomElement &marker)
{
    if (!marker.hasChildNodes())
        return;
    const Media::FrameRate rate = clip.format.rate();
    const qint64 in = integerOf(elementText(marker, QStringLiteral("in")));
    const qint64 out = integerOf(elementText(marker, QStringLiteral("out")));
    const qint64 base = !clip.in.isNull() ? clip.in.frames() : !clip.start.isNull() ? clip.start.frames() : 0;
    FCPMarkerData data;
    data.in = timeOf(base + in, rate);
    data.out = out >= 0 ? timeOf(base + out, rate) : Media::Timecode();
    data.name = elementText(marker, QStringLiteral("name"));
    data.comment = elementText(marker, QStringLiteral("comment"));
    // The parts are clamped because QColor gives an invalid colour for values outside 0 to 255.
    const QColor colour(qBound(0, integerOf(elementText(marker, QStringLiteral("red"))), 255),
                        qBound(0, integerOf(elementText(marker, QStringLiteral("green"))), 255),
                        qBound(0, integerOf(elementText(marker, QStringLiteral("blue"))), 255), 255);
    data.colour = convertToKelmColor(colour);
    clip.markers.append(data);
}

// Children are handled in the order they stand in the file. The media and marker readers use the
// rate from clip.format, and markers also use the in or start point that media sets, so rate has
// to come before media, and media before the markers.
FCPClipData fcpClipFromElement(const QDomElement &element)
{
    FCPClipData clip;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("name"))
            clip.name = child.text();
        else if (tag == QLatin1String("ismasterclip"))
            clip.isMasterClip = child.text().toLower() == QLatin1String("true");
        else if (tag == QLatin1String("rate"))
            clip.format = withRate(clip.format, fcpFrameRate(child));
        else if (tag == QLatin1String("logginginfo"))
            readFCPLoggingInfo(clip, child);
        else if (tag == QLatin1String("labels")) {
            // With several label2 elements the last one is kept.
            for (QDomElement label = child.firstChildElement(QStringLiteral("label2")); !label.isNull();
                 label = label.nextSiblingElement(QStringLiteral("label2")))
                clip.label2 = label.text();
        } else if (tag == QLatin1String("comments"))
            readFCPComments(clip, child);
        else if (tag == QLatin1String("media"))
            readFCPMedia(clip, child);
        else if (tag == QLatin1String("marker"))
            readFCPMarker(clip, child);
    }
    return clip;
}

// Matches the whole tag name at any depth, so clipitem elements are not taken for clips.
QList<FCPClipData> fcpClipsFromDocument(const QDomDocument &document)
{
    QList<FCPClipData> clips;
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("clip"));
    for (int i = 0; i < elements.size(); ++i)
        clips.append(fcpClipFromElement(elements.at(i).toElement()));
    return clips;
}

QList<FCPClipData> fcpClipsFromXMLData(const QByteArray &bytes)
{
    QDomDocument document;
    if (!Util::Dom::readXMLFile(document, bytes))
        return {};
    return fcpClipsFromDocument(document);
}

// Carries over the description, rate, name, scene, take, reel and markers; the path, the in and
// out points and the numbered comments stay behind. FCP markers become log entries, not markers,
// so result.markers stays empty.
ClipLogData clipLogDataFromFCPClip(const FCPClipData &fcp)
{
    ClipLogData result;
    Kelm::AssetData asset;
    asset.setComment(fcp.description);
    Kelm::VideoEssenceData video;
    video.setFrameRate(fcp.format.rate());
    result.clip.metadata().setClipName(fcp.name);
    result.clip.metadata().setScene(fcp.scene);
    result.clip.metadata().setTake(fcp.shotTake);
    result.clip.capture().setTape(fcp.reel);
    result.clip.setAsset(asset);
    result.clip.setVideo({video});
    for (const FCPMarkerData &marker : fcp.markers) {
        Kelm::LogEntryData entry(QImage(), marker.name, marker.in, marker.out, marker.comment, 3);
        // An invalid colour is not passed on, so the entry keeps the colour it was constructed
        // with.
        if (marker.colour.isValid())
            entry.setColor(marker.colour);
        result.logEntries.append(entry);
    }
    return result;
}

namespace {

// The threshold is info, so the debug lines of this category stay silent until logging rules
// switch them on.
Q_LOGGING_CATEGORY(lcXmlScan, "assetio.xmlscan", QtInfoMsg)

} // namespace

// The attribute bound is checked before the stream reader sees the bytes. A refused text gives
// false, as does one whose XML error comes before the element, so false does not prove that the
// element is absent. Reading stops at the first match.
bool xmlHasElement(const QByteArray &bytes, const QString &elementName)
{
    qCDebug(lcXmlScan) << "looking for an element in" << bytes.size() << "bytes";
    QString refusal;
    if (!Util::Dom::attributesWithinBound(bytes, &refusal)) {
        qWarning() << "xmlHasElement: refused:" << refusal;
        return false;
    }
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if ((reader.isStartElement() || reader.isEndElement()) && reader.name() == elementName)
            return true;
    }
    return false;
}

QStringList xmlElementNames(const QByteArray &bytes)
{
    qCDebug(lcXmlScan) << "reading the element names of" << bytes.size() << "bytes";
    QStringList names;
    // The set answers quickly whether a name was met, and the list keeps the order: a, b, a, c
    // gives a, b, c.
    QSet<QString> seen;
    QString refusal;
    if (!Util::Dom::attributesWithinBound(bytes, &refusal)) {
        qWarning() << "xmlElementNames: refused:" << refusal;
        return names;
    }
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

} // namespace AssetIO

// Matches exact 8-bit parts with full opacity: 48, 191, 72 becomes Qt::green, but 48, 191, 73
// stays as it is and logs a warning.
QColor convertToKelmColor(const QColor &colour)
{
    static const struct
    {
        int red, green, blue;
        QColor colour;
    } table[] = {
        {255, 0, 0, QColor(Qt::red)},       {255, 127, 0, QColor(QStringLiteral("orange"))},
        {255, 255, 0, QColor(Qt::yellow)},  {48, 191, 72, QColor(Qt::green)},
        {48, 191, 191, QColor(Qt::cyan)},   {0, 128, 255, QColor(Qt::blue)},
        {127, 0, 255, QColor(Qt::darkMagenta)}, {255, 0, 127, QColor(Qt::magenta)},
    };
    for (const auto &row : table) {
        if (colour.red() == row.red && colour.green() == row.green && colour.blue() == row.blue
            && colour.alpha() == 255)
            return row.colour;
    }
    qWarning() << "convertToKelmColor: unknown color:" << colour.name();
    return colour;
}
