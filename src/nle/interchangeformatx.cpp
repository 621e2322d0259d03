/*
 * Builds fcpxml 1.5 documents for clips, multiclips, sequences and folder trees. A document method
 * gets an empty frame from newDocument, appends to its event and hands the result to
 * documentBytes, which strips the helper ids and serialises. On the way, formats, assets and
 * multicam media go into the shared `resources` element and are referred to by id. The member
 * m_index remembers what `resources` holds, so code that appends there must update it too. Order
 * matters across items: a sequence clip becomes a multicam reference only if its angle has been
 * written before.
 */
#include "nle/interchangeformatx.h"

#include "assetio/fcpclipdata.h"
#include "nle/fcpfolderdata.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpmulticlipdata.h"
#include "nle/fcpsequencedata.h"
#include "media/timecodeperiod.h"
#include "util/dom.h"

#include <QDebug>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <limits>
#include <numeric>

namespace NLE::FCP {

namespace {

using Util::Dom::appendElement;

// The names formatElement may write; it leaves the attribute out for others. Each row crosses its
// sizes with its rates: 1280x1080 and 1440x1080 with ten rates give twenty names. A bare "1080" or
// "720" stands for 1920x1080 and 1280x720, which formatName shortens to their height, so both
// functions must spell names alike.
const QSet<QString> &knownFormatNames()
{
    static const QSet<QString> names = [] {
        const QStringList all8{"p2398", "p24", "p25", "p2997", "p30", "p50", "p5994", "p60"};
        const QStringList interlacedAndAll = QStringList{"i50", "i5994"} + all8;
        const QStringList five{"p2398", "p24", "p25", "p2997", "p30"};
        const QList<QPair<QStringList, QStringList>> rows{
            {{"1080"}, interlacedAndAll},
            {{"720"}, all8},
            {{"1280x1080", "1440x1080"}, interlacedAndAll},
            {{"2048x1024", "2048x1080", "2048x1152", "2048x1536", "2048x1556", "3840x2160", "4096x2048", "4096x2160",
              "4096x2304", "4096x3112", "5120x2160", "5120x2560", "5120x2700"},
             all8},
            {{"960x720"}, all8},
            {{"960x540"}, five},
            {{"640x480"}, five},
            {{"640x360"}, {"p2997"}},
            {{"720x576"}, {"i50", "i50_16x9", "p25", "p25_16x9"}},
            {{"720x486"}, {"i5994", "i5994_16x9", "p2398", "p2398_16x9", "p2997", "p2997_16x9"}},
            {{"DV720x576"}, {"i50", "i50_16x9"}},
            {{"DV720x480"}, {"i5994", "i5994_16x9", "p2398", "p2398_16x9", "p2997", "p2997_16x9"}},
        };
        QSet<QString> set{QStringLiteral("FFVideoFormatRateUndefined")};
        for (const auto &row : rows) {
            for (const QString &size : row.first) {
                for (const QString &rate : row.second)
                    set.insert(QStringLiteral("FFVideoFormat") + size + rate);
            }
        }
        return set;
    }();
    return names;
}

// The id by which a later subclip finds its clip while the document grows; a clip.id of 7 gives
// "id-clip-7". The prefixes here and in the two functions below keep the clip, angle and asset ids
// of one record apart.
QString clipId(const FCPClipData &clip)
{
    return QStringLiteral("%1-clip-%2").arg(QStringLiteral("id")).arg(clip.id);
}

QString angleId(const FCPClipData &clip)
{
    return QStringLiteral("%1-clip-%2").arg(QStringLiteral("angle")).arg(clip.id);
}

// Written both to the asset and to the `ref` attributes that point at it, so both must come from
// this function. Clips with the same clip.id share one asset.
QString assetId(const FCPClipData &clip)
{
    return QStringLiteral("%1-clip-%2").arg(QStringLiteral("asset")).arg(clip.id);
}

// One frame at the clip's own rate.
QString frameDuration(const Media::FrameRate &rate)
{
    // The rate turned upside down, not reduced: 24000/1001 gives "1001/24000s" and 25/1 gives
    // "1/25s".
    return rate.isValid() ? QStringLiteral("%1/%2s").arg(rate.denominator()).arg(rate.numerator())
                          : QStringLiteral("0s");
}

// The fcpxml metadata type of a custom value; empty for a type it cannot hold.
QString customType(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Bool:
        return QStringLiteral("boolean");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("integer");
    case QMetaType::Double:
        return QStringLiteral("float");
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QStringLiteral("string");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("date");
    default:
        return QString();
    }
}

} // namespace

// Turns a timecode into seconds as a fraction in lowest terms: frames times denominator over
// numerator. 48 frames at 24000/1001 make 48048/24000, whose common divisor 48 leaves "1001/500s";
// 50 frames at 25/1 divide evenly and give "2s". A null rate and a product too large for 64 bits
// both give "0s".
QString InterchangeFormatX::timeText(const Media::Timecode &time)
{
    const Media::FrameRate &rate = time.frameRate();
    if (rate.isNull())
        return QStringLiteral("0s");
    // A broken record may hold fields far past a day; its product must not overflow.
    const qint64 frames = time.frames();
    // Tested by division, because the multiplication below would itself overflow; negative times
    // have a limit of their own.
    if (frames > std::numeric_limits<qint64>::max() / rate.denominator()
        || frames < std::numeric_limits<qint64>::min() / rate.denominator()) {
        qWarning() << "InterchangeFormatX::timeText: time out of range" << frames;
        return QStringLiteral("0s");
    }
    const qint64 n = frames * rate.denominator();
    const qint64 d = rate.numerator();
    const qint64 g = std::gcd(n, d);
    if (n == 0 || g == d)
        return QStringLiteral("%1s").arg(n / (g == 0 ? 1 : g));
    return QStringLiteral("%1/%2s").arg(n / g).arg(d / g);
}

// Lays out `import-options`, `resources` and `library` in this order and returns the event through
// the parameter. Other methods find `resources` and the event by walking down from the root, so
// moving either one breaks them.
QDomDocument InterchangeFormatX::newDocument(QDomElement &event)
{
    QDomDocument document(QDomImplementation().createDocumentType(QStringLiteral("fcpxml"), QString(), QString()));
    QDomElement root = document.createElement(QStringLiteral("fcpxml"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.5"));
    document.appendChild(root);
    QDomElement options = appendElement(document, root, QStringLiteral("import-options"));
    QDomElement option = appendElement(document, options, QStringLiteral("option"));
    option.setAttribute(QStringLiteral("value"), QStringLiteral("1"));
    option.setAttribute(QStringLiteral("key"), QStringLiteral("suppress warnings"));
    appendElement(document, root, QStringLiteral("resources"));
    QDomElement library = appendElement(document, root, QStringLiteral("library"));
    event = appendElement(document, library, QStringLiteral("event"));
    return document;
}

// Gives the lookup tables of a `resources` element. The same node gets the kept tables back
// without a scan; a different or null one drops them and has its children read anew, the first
// element of a name or id winning. The reference is to the member itself: callers add what they
// append, or the next lookup would miss it.
InterchangeFormatX::ResourceIndex &InterchangeFormatX::indexFor(const QDomElement &resources) const
{
    if (m_index.resources == resources && !resources.isNull())
        return m_index;
    m_index = ResourceIndex();
    m_index.resources = resources;
    for (QDomElement e = resources.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("format")) {
            ++m_index.formatCount;
            if (e.hasAttribute(QStringLiteral("name")) && !m_index.formats.contains(e.attribute(QStringLiteral("name"))))
                m_index.formats.insert(e.attribute(QStringLiteral("name")), e);
        } else if (tag == QLatin1String("asset")) {
            if (!m_index.assets.contains(e.attribute(QStringLiteral("id"))))
                m_index.assets.insert(e.attribute(QStringLiteral("id")), e);
        } else if (tag == QLatin1String("media")) {
            m_index.mediaIds.insert(e.attribute(QStringLiteral("id")));
            const QDomElement multicam = e.firstChildElement(QStringLiteral("multicam"));
            for (QDomElement a = multicam.firstChildElement(QStringLiteral("mc-angle")); !a.isNull();
                 a = a.nextSiblingElement(QStringLiteral("mc-angle"))) {
                if (!m_index.angles.contains(a.attribute(QStringLiteral("angleID"))))
                    m_index.angles.insert(a.attribute(QStringLiteral("angleID")), a);
            }
        }
    }
    return m_index;
}

// Angles live only in the resources' multicam media.
QDomElement InterchangeFormatX::angleElement(const QDomDocument &document, const QString &angleId) const
{
    // Null when no multiclip written so far holds this angle.
    return indexFor(document.documentElement().firstChildElement(QStringLiteral("resources"))).angles.value(angleId);
}

QByteArray InterchangeFormatX::documentBytes(QDomDocument &document) const
{
    // The finished document is not held on to by the index.
    m_index = ResourceIndex();
    // The clip ids only find elements again while the document is built.
    // Collected first: a change to the document may make the live list rebuild
    // itself on every access.
    const QDomNodeList clips = document.elementsByTagName(QStringLiteral("clip"));
    QList<QDomElement> elements;
    elements.reserve(clips.size());
    for (int i = 0; i < clips.size(); ++i)
        elements.append(clips.at(i).toElement());
    // Format, asset and media ids stay, since `format` and `ref` attributes point to them.
    for (QDomElement &clip : elements)
        clip.removeAttribute(QStringLiteral("id"));
    const QByteArray bytes = Util::Dom::toXmlBytes(document);
    qDebug() << "data:" << bytes.size();
    return bytes;
}

QByteArray InterchangeFormatX::clipDocument(const FCPClipData &clip) const
{
    QDomElement event;
    QDomDocument document = newDocument(event);
    // A document with an empty event would import as nothing: refuse it.
    if (clipElement(document, event, clip, QString()).isNull()) {
        qWarning() << "InterchangeFormatX::clipDocument: no usable timecodes for" << clip.displayName();
        return QByteArray();
    }
    return documentBytes(document);
}

QByteArray InterchangeFormatX::multiclipDocument(const FCPMultiClipData &multiclip) const
{
    if (multiclip.clips.isEmpty())
        return QByteArray();
    QDomElement event;
    QDomDocument document = newDocument(event);
    multiclipElement(document, event, multiclip);
    return documentBytes(document);
}

QByteArray InterchangeFormatX::sequenceDocument(const FCPSequenceData &sequence) const
{
    QDomElement event;
    QDomDocument document = newDocument(event);
    projectElement(document, event, sequence);
    return documentBytes(document);
}

QByteArray InterchangeFormatX::projectDocument(const FCPFolderData &folder) const
{
    QDomElement event;
    QDomDocument document = newDocument(event);
    // The empty path marks the top folder, whose name goes to the event instead of a keyword.
    folderElements(document, event, folder, QString());
    return documentBytes(document);
}

QDomElement InterchangeFormatX::projectElement(QDomDocument &document, QDomElement &parent,
                                               const FCPSequenceData &sequence) const
{
    QDomElement project = appendElement(document, parent, QStringLiteral("project"));
    if (!sequence.name.isEmpty())
        project.setAttribute(QStringLiteral("name"), sequence.name);
    sequenceElement(document, project, sequence);
    return project;
}

// Appends an `mc-clip` that refers to a multicam media. The media is found or made first, because
// `ref` and `name` are read back from it: the multiclip that sequenceElement passes has no name,
// and the name of the media found takes its place.
QDomElement InterchangeFormatX::multiclipElement(QDomDocument &document, QDomElement &parent,
                                                 const FCPMultiClipData &multiclip) const
{
    QDomElement resources = document.documentElement().firstChildElement(QStringLiteral("resources"));
    const QDomElement media = multiclipMedia(document, resources, multiclip);
    QDomElement mcClip = appendElement(document, parent, QStringLiteral("mc-clip"));
    mcClip.setAttribute(QStringLiteral("start"), timeText(multiclip.inPoint()));
    mcClip.setAttribute(QStringLiteral("duration"), timeText(multiclip.duration()));
    mcClip.setAttribute(QStringLiteral("ref"), media.attribute(QStringLiteral("id")));
    mcClip.setAttribute(QStringLiteral("name"), media.attribute(QStringLiteral("name")));
    QDomElement source = appendElement(document, mcClip, QStringLiteral("mc-source"));
    source.setAttribute(QStringLiteral("srcEnable"), QStringLiteral("all"));
    if (!multiclip.clips.isEmpty())
        source.setAttribute(QStringLiteral("angleID"), angleId(multiclip.clips.first()));
    // A multiclip of one clip is how sequenceElement passes a sequence clip, its markers already
    // moved to source time. With more angles, the markers are left to the clips inside the angles.
    if (multiclip.clips.size() == 1) {
        // A marker lasts one frame of the clip's own rate, as on plain clips.
        for (const FCPMarkerData &marker : multiclip.clips.first().markers) {
            QDomElement m = appendElement(document, mcClip, QStringLiteral("marker"));
            m.setAttribute(QStringLiteral("start"), timeText(marker.in));
            m.setAttribute(QStringLiteral("value"), marker.name);
            m.setAttribute(QStringLiteral("duration"), frameDuration(marker.in.frameRate()));
        }
    }
    return mcClip;
}

// Finds or makes the `media` of a multiclip. It is recognised by its first clip alone: if that
// clip's angle is known, the media two levels above the angle is returned and the other clips are
// not compared.
QDomElement InterchangeFormatX::multiclipMedia(QDomDocument &document, QDomElement &resources,
                                               const FCPMultiClipData &multiclip) const
{
    if (!multiclip.clips.isEmpty()) {
        const QDomElement angle = angleElement(document, angleId(multiclip.clips.first()));
        if (!angle.isNull())
            return angle.parentNode().parentNode().toElement();
    }
    ResourceIndex &index = indexFor(resources);
    // One number per multiclip media of the document.
    int number = 1;
    // With media-1 and media-2 taken, the new one is media-3. Its id is added to the index below
    // so that the next multiclip sees it.
    while (index.mediaIds.contains(QStringLiteral("media-%1").arg(number)))
        ++number;
    QDomElement media = appendElement(document, resources, QStringLiteral("media"));
    media.setAttribute(QStringLiteral("id"), QStringLiteral("media-%1").arg(number));
    index.mediaIds.insert(media.attribute(QStringLiteral("id")));
    if (!multiclip.name.isEmpty())
        media.setAttribute(QStringLiteral("name"), multiclip.name);
    multicamElement(document, media, multiclip);
    return media;
}

// Writes one angle per clip, each clip covering its whole source because the parent is not a
// spine. A clip without usable timecodes leaves its angle empty.
QDomElement InterchangeFormatX::multicamElement(QDomDocument &document, QDomElement &media,
                                                const FCPMultiClipData &multiclip) const
{
    QDomElement multicam = appendElement(document, media, QStringLiteral("multicam"));
    for (const FCPClipData &clip : multiclip.clips) {
        QDomElement angle = appendElement(document, multicam, QStringLiteral("mc-angle"));
        angle.setAttribute(QStringLiteral("name"), clip.name);
        angle.setAttribute(QStringLiteral("angleID"), angleId(clip));
        // The index may be extended only while it describes the `resources` this media hangs in;
        // the first angle of an id stays.
        if (media.parentNode() == m_index.resources && !m_index.angles.contains(angleId(clip)))
            m_index.angles.insert(angleId(clip), angle);
        clipElement(document, angle, clip, QString());
    }
    const QDomElement first =
        multicam.firstChildElement(QStringLiteral("mc-angle")).firstChildElement(QStringLiteral("clip"));
    // The multicam takes its format and timecode from the clip in the first angle. When that angle
    // is empty, the three attributes are left out.
    if (!first.isNull()) {
        multicam.setAttribute(QStringLiteral("format"), first.attribute(QStringLiteral("format")));
        multicam.setAttribute(QStringLiteral("tcStart"), first.attribute(QStringLiteral("start")));
        multicam.setAttribute(QStringLiteral("tcFormat"), first.attribute(QStringLiteral("tcFormat")));
    }
    return multicam;
}

// Lays the clips end to end on one spine, each starting where the one before ended, so the last
// end is also the sequence's duration. Sequence markers are handed to the clip that plays at their
// time, in place of the clip's own.
QDomElement InterchangeFormatX::sequenceElement(QDomDocument &document, QDomElement &parent,
                                                const FCPSequenceData &sequence) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("sequence"));
    QDomElement spine = appendElement(document, element, QStringLiteral("spine"));
    Media::Timecode position(0, 0, 0, 0, Media::FrameRate(1, 1, false));
    QDomElement firstClip; // of the sequence's first clip, found without searching the document
    for (const FCPClipData &clip : sequence.clips) {
        FCPClipData c = clip;
        const Media::Timecode in = c.inPoint();
        // Keeps the fields and changes only the rate, so that position and clip duration are added
        // at one rate: 00:00:10:00 reached at 25 fps stays 00:00:10:00 for a next clip at 24 fps.
        position = Media::Timecode(position.hours(), position.minutes(), position.seconds(), position.frame(),
                                   in.frameRate());
        const Media::Timecode start = position;
        const Media::Timecode end = start + c.duration();
        const Media::TimecodePeriod period(start, end);
        c.markers.clear();
        for (const FCPMarkerData &marker : sequence.markers) {
            // Markers are sequence times; with a start set they count from it.
            const Media::Timecode at = sequence.start.isNull() ? marker.in : marker.in - sequence.start;
            if (!period.contains(at))
                continue;
            FCPMarkerData moved = marker;
            // From sequence time to source time. With a sequence start of 01:00:00:00, a marker at
            // 01:00:12:00 counts as 00:00:12:00; in a clip placed at 00:00:10:00 with its in point
            // at 05:00:00:00 it lands on 05:00:02:00.
            moved.in = in + (at - start);
            c.markers.append(moved);
        }
        QDomElement written;
        // A clip already written as an angle becomes a reference to that multicam. Only earlier
        // output is known here, so the multiclip has to be written before the sequence for this to
        // apply.
        if (!angleElement(document, angleId(c)).isNull()) {
            FCPMultiClipData single;
            single.clips.append(c);
            written = multiclipElement(document, spine, single);
        } else {
            written = clipElement(document, spine, c, QString());
        }
        // A clip without usable timecodes is left out and takes no room: `position` stays where it
        // was.
        if (written.isNull())
            continue;
        // An `mc-clip` carries neither `format` nor `tcFormat`, so for a multicam reference they
        // come from the clip inside its angle.
        if (firstClip.isNull() && clip.id == sequence.clips.first().id)
            firstClip = written.tagName() == QLatin1String("clip")
                            ? written
                            : angleElement(document, angleId(c)).firstChildElement(QStringLiteral("clip"));
        written.setAttribute(QStringLiteral("offset"), timeText(start));
        position = end;
    }
    element.setAttribute(QStringLiteral("duration"), timeText(position));
    element.setAttribute(QStringLiteral("tcStart"), QStringLiteral("0s"));
    if (!sequence.clips.isEmpty()) {
        QDomElement first = firstClip;
        if (first.isNull())
            first = findElement(document, QStringLiteral("clip"), QStringLiteral("id"), clipId(sequence.clips.first()));
        if (!first.isNull()) {
            element.setAttribute(QStringLiteral("format"), first.attribute(QStringLiteral("format")));
            element.setAttribute(QStringLiteral("tcFormat"), first.attribute(QStringLiteral("tcFormat")));
        }
    }
    return element;
}

// Flattens the folder tree into the one event: a folder's items first, then its subfolders, depth
// first. A subfolder survives as a keyword path and a keyword collection. From the path "Day 1", a
// subfolder "Scene 2" passes on "Day 1, Scene 2".
void InterchangeFormatX::folderElements(QDomDocument &document, QDomElement &event, const FCPFolderData &folder,
                                        const QString &keywordPath) const
{
    for (const FCPFolderItemData &item : folder.items) {
        // The first part that is filled decides: sequence, then multiclip, then clip. An item with
        // none of them is skipped.
        if (!item.sequence.clips.isEmpty()) {
            const QDomElement project = projectElement(document, event, item.sequence);
            if (!keywordPath.isEmpty())
                project.firstChildElement(QStringLiteral("sequence"))
                    .setAttribute(QStringLiteral("keywords"), keywordPath);
        } else if (!item.multiclip.clips.isEmpty()) {
            multiclipElement(document, event, item.multiclip);
        } else if (item.clip.hasUsableTimecodes()) {
            clipElement(document, event, item.clip, keywordPath);
        }
    }
    if (keywordPath.isEmpty()) {
        event.setAttribute(QStringLiteral("name"), folder.name);
    } else {
        QDomElement collection = appendElement(document, event, QStringLiteral("keyword-collection"));
        collection.setAttribute(QStringLiteral("name"), folder.name);
    }
    for (const FCPFolderData &sub : folder.folders)
        folderElements(document, event, sub,
                       keywordPath.isEmpty() ? sub.name : keywordPath + QStringLiteral(", ") + sub.name);
}

QByteArray InterchangeFormatX::multiclipSequenceDocument(const FCPMultiClipSequenceData &) const
{
    return QByteArray();
}

// Looks at direct children only and gives the first match, or a null element. A missing attribute
// reads as an empty string, so an empty value would match an element without it.
QDomElement InterchangeFormatX::findChildElement(const QDomElement &parent, const QString &tag,
                                                 const QString &attribute, const QString &value)
{
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag)) {
        if (e.attribute(attribute) == value)
            return e;
    }
    return QDomElement();
}

QDomElement InterchangeFormatX::findElement(const QDomDocument &document, const QString &tag,
                                            const QString &attribute, const QString &value)
{
    const QDomNodeList list = document.elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement e = list.at(i).toElement();
        if (e.attribute(attribute) == value)
            return e;
    }
    return QDomElement();
}

// Must yield the spelling of knownFormatNames. Without its dot, a scan string such as "p23.98"
// turns into "p2398". Sizes other than the two tested below are written as width and height, and
// an anamorphic clip adds a suffix: 720x576 with "i50" gives "FFVideoFormat720x576i50_16x9".
QString InterchangeFormatX::formatName(const FCPClipData &clip)
{
    const Media::FrameFormat &format = clip.format;
    QString rate = format.rate().toScanString(format.dominance() == 1 || format.dominance() == 2);
    rate.remove(QLatin1Char('.'));
    const QString suffix = clip.anamorphic ? QStringLiteral("_16x9") : QString();
    const Media::FrameSize size = format.displaySize();
    if ((size.width() == 1920 && size.height() == 1080) || (size.width() == 1280 && size.height() == 720))
        return QStringLiteral("FFVideoFormat%1%2%3").arg(size.height()).arg(rate, suffix);
    return QStringLiteral("FFVideoFormat%1x%2%3%4").arg(size.width()).arg(size.height()).arg(rate, suffix);
}

// Finds the format by name or appends a new one. Only names from the known set are written and
// indexed; other formats are described by size, field order and frame duration alone.
QDomElement InterchangeFormatX::formatElement(QDomDocument &document, QDomElement &resources,
                                              const FCPClipData &clip) const
{
    const QString name = formatName(clip);
    // Formats and assets are children of the resources: looking there, not
    // through the whole document, keeps a large project's writing fast.
    ResourceIndex &index = indexFor(resources);
    const QDomElement existing = index.formats.value(name);
    if (!existing.isNull())
        return existing;
    // Raised before use, so ids begin at format1. Formats without a name count as well, which
    // keeps the ids distinct: after two formats of either kind comes format3.
    const int number = ++index.formatCount;
    QDomElement format = appendElement(document, resources, QStringLiteral("format"));
    if (knownFormatNames().contains(name)) {
        format.setAttribute(QStringLiteral("name"), name);
        index.formats.insert(name, format);
    }
    format.setAttribute(QStringLiteral("id"), QStringLiteral("format%1").arg(number));
    const Media::FrameSize size = clip.format.displaySize();
    format.setAttribute(QStringLiteral("width"), size.width());
    format.setAttribute(QStringLiteral("height"), size.height());
    switch (clip.format.dominance()) {
    case 1:
    case 2:
        format.setAttribute(QStringLiteral("fieldOrder"), QStringLiteral("progressive"));
        break;
    case 3:
        format.setAttribute(QStringLiteral("fieldOrder"), QStringLiteral("upper first"));
        break;
    case 4:
        format.setAttribute(QStringLiteral("fieldOrder"), QStringLiteral("lower first"));
        break;
    default:
        break;
    }
    format.setAttribute(QStringLiteral("frameDuration"), frameDuration(clip.format.rate()));
    return format;
}

// Keeps one asset per clip.id. When there is one already, the format passed in is ignored and the
// earlier attributes stand.
QDomElement InterchangeFormatX::assetElement(QDomDocument &document, QDomElement &resources,
                                             const QDomElement &format, const FCPClipData &clip) const
{
    ResourceIndex &index = indexFor(resources);
    const QDomElement existing = index.assets.value(assetId(clip));
    if (!existing.isNull())
        return existing;
    QDomElement asset = appendElement(document, resources, QStringLiteral("asset"));
    index.assets.insert(assetId(clip), asset);
    const Media::FrameSize size = clip.format.displaySize();
    asset.setAttribute(QStringLiteral("hasVideo"), size.width() >= 1 && size.height() >= 1 ? "1" : "0");
    // The asset spans the whole source rather than the in and out points, so that different uses
    // of the media can share it.
    asset.setAttribute(QStringLiteral("start"), timeText(clip.start));
    asset.setAttribute(QStringLiteral("duration"), timeText(clip.sourceDuration()));
    asset.setAttribute(QStringLiteral("src"), pathUrl(clip));
    asset.setAttribute(QStringLiteral("name"), clip.sourceName);
    const int channels = clip.audio.channelCount();
    asset.setAttribute(QStringLiteral("hasAudio"), channels != 0 ? "1" : "0");
    if (channels != 0) {
        // Counts channels by source, sorted by source number: sources 1, 1, 2 give an audioSources
        // of 2, and audioChannels is also 2, the count of the first source.
        QMap<quint32, int> perSource;
        for (quint32 source : clip.audioChannelSources)
            ++perSource[source];
        asset.setAttribute(QStringLiteral("audioSources"), perSource.size());
        asset.setAttribute(QStringLiteral("audioRate"), clip.audio.sampleRate());
        asset.setAttribute(QStringLiteral("audioChannels"), perSource.isEmpty() ? 0 : perSource.first());
    }
    asset.setAttribute(QStringLiteral("format"), format.attribute(QStringLiteral("id")));
    asset.setAttribute(QStringLiteral("uid"), QUuid::createUuid().toString(QUuid::Id128));
    asset.setAttribute(QStringLiteral("id"), assetId(clip));
    return asset;
}

// Picks a keyword that no attached element has yet: the clip's name, or "keyword" if it has none,
// then numbered from 2 until one is free. insertKeyword calls it before attaching its own element,
// which is therefore not counted.
QString InterchangeFormatX::uniqueKeyword(const QDomElement &clip)
{
    QSet<QString> used;
    const QDomNodeList keywords = clip.ownerDocument().elementsByTagName(QStringLiteral("keyword"));
    for (int i = 0; i < keywords.size(); ++i)
        used.insert(keywords.at(i).toElement().attribute(QStringLiteral("value")));
    const QString base = clip.hasAttribute(QStringLiteral("name")) ? clip.attribute(QStringLiteral("name"))
                                                                   : QStringLiteral("keyword");
    QString candidate = base.toLower();
    for (int n = 2; used.contains(candidate); ++n)
        candidate = QStringLiteral("%1%2").arg(base).arg(n);
    return candidate;
}

// Marks the range the clip uses, from its in point, inside the longer source. An empty value asks
// uniqueKeyword for one.
void InterchangeFormatX::insertKeyword(QDomDocument &document, QDomElement &clipElement, const FCPClipData &clip,
                                       const QString &value) const
{
    QDomElement keyword = document.createElement(QStringLiteral("keyword"));
    keyword.setAttribute(QStringLiteral("start"), timeText(clip.inPoint()));
    keyword.setAttribute(QStringLiteral("duration"), timeText(clip.duration()));
    keyword.setAttribute(QStringLiteral("value"), value.isEmpty() ? uniqueKeyword(clipElement) : value);
    if (!clip.logNote.isEmpty())
        keyword.setAttribute(QStringLiteral("note"), clip.logNote);
    // Keywords go in front of `metadata`, which stays last; several keywords keep the order of
    // their calls.
    const QDomElement metadata = clipElement.firstChildElement(QStringLiteral("metadata"));
    if (metadata.isNull())
        clipElement.appendChild(keyword);
    else
        clipElement.insertBefore(keyword, metadata);
}

// Writes a clip with its format and asset and returns the element, or writes nothing and returns
// null when the timecodes are unusable. In a spine the element covers the used range. Elsewhere it
// covers the whole source and a subclip is a keyword on its range, so several subclips of one
// clip.id can share one `clip` under the same parent.
QDomElement InterchangeFormatX::clipElement(QDomDocument &document, QDomElement &parent, const FCPClipData &clip,
                                            const QString &keyword) const
{
    if (!clip.hasUsableTimecodes())
        return QDomElement();
    const bool spine = parent.tagName() == QLatin1String("spine");
    const bool subclip = clip.isSubclip();
    // Only a subclip outside a spine joins a clip written before it.
    QDomElement element;
    if (!spine && subclip)
        element = findChildElement(parent, QStringLiteral("clip"), QStringLiteral("id"), clipId(clip));
    // A joined clip keeps the attributes, markers and metadata of the subclip that wrote it; the
    // later one adds only keywords and a collection.
    if (element.isNull() || spine || !subclip) {
        element = appendElement(document, parent, QStringLiteral("clip"));
        // For a 25 fps source beginning at 01:00:00:00 with an in point of 01:00:10:00, a spine
        // clip starts at "3610s" and an event clip at "3600s".
        element.setAttribute(QStringLiteral("start"), timeText(spine ? clip.inPoint() : clip.start));
        element.setAttribute(QStringLiteral("duration"), timeText(spine ? clip.duration() : clip.sourceDuration()));
        element.setAttribute(QStringLiteral("tcFormat"), clip.format.rate().isDropFrame() ? "DF" : "NDF");
        QString name = spine ? clip.displayName() : clip.sourceName;
        // A whole clip goes by its own name when it has one. Outside a spine, a subclip's element
        // keeps the source name, since further subclips may join it; their names go to the
        // keywords.
        if (!subclip && !clip.name.isEmpty())
            name = clip.name;
        element.setAttribute(QStringLiteral("name"), name);
        element.setAttribute(QStringLiteral("id"), clipId(clip));
        QDomElement resources = document.documentElement().firstChildElement(QStringLiteral("resources"));
        const QDomElement format = formatElement(document, resources, clip);
        const QDomElement asset = assetElement(document, resources, format, clip);
        // Read from the asset and not from `format`, because an asset found again keeps the format
        // it was first written with.
        element.setAttribute(QStringLiteral("format"), asset.attribute(QStringLiteral("format")));
        if (!clip.description.isEmpty())
            Util::Dom::appendTextElement(document, element, QStringLiteral("note"), clip.description);

        QDomElement video = appendElement(document, element, QStringLiteral("video"));
        video.setAttribute(QStringLiteral("start"), timeText(clip.start));
        video.setAttribute(QStringLiteral("duration"), timeText(clip.sourceDuration()));
        // An offset equal to the start puts the source at its own time inside the clip, so the
        // clip's start, its markers and its keywords can all use source time unchanged.
        video.setAttribute(QStringLiteral("offset"), timeText(clip.start));
        video.setAttribute(QStringLiteral("ref"), assetId(clip));
        QMap<quint32, int> perSource;
        for (quint32 source : clip.audioChannelSources)
            ++perSource[source];
        const QList<int> counts = perSource.values();
        // One `audio` per source, last to first, in lanes below the video. Sources 1, 1, 2 give
        // counts of 2 and 1: first lane -2 with srcID 2 and srcCh "1", then lane -1 with srcCh "1,
        // 2" and no srcID. The srcID is the place in the sorted order, not the source number.
        for (int k = counts.size(); k >= 1; --k) {
            QDomElement audio = appendElement(document, video, QStringLiteral("audio"));
            for (const char *copied : {"offset", "start", "duration", "ref"})
                audio.setAttribute(QLatin1String(copied), video.attribute(QLatin1String(copied)));
            audio.setAttribute(QStringLiteral("lane"), -k);
            if (k > 1)
                audio.setAttribute(QStringLiteral("srcID"), k);
            QStringList channels;
            for (int c = 1; c <= counts.at(k - 1); ++c)
                channels << QString::number(c);
            audio.setAttribute(QStringLiteral("srcCh"), channels.join(QLatin1String(", ")));
        }

        // A marker lasts one frame of the clip's own rate.
        for (const FCPMarkerData &marker : clip.markers) {
            QDomElement m = appendElement(document, element, QStringLiteral("marker"));
            m.setAttribute(QStringLiteral("start"), timeText(marker.in));
            m.setAttribute(QStringLiteral("value"), marker.name);
            m.setAttribute(QStringLiteral("duration"), frameDuration(marker.in.frameRate()));
        }

        // Written even when it stays empty; insertKeyword uses it as the point to insert before.
        QDomElement metadata = appendElement(document, element, QStringLiteral("metadata"));
        const QPair<const char *, QString> fields[] = {
            {"scene", clip.scene}, {"shot", clip.shotTake}, {"angle", clip.angle}, {"reel", clip.reel}};
        for (const auto &field : fields) {
            if (field.second.isEmpty())
                continue;
            QDomElement md = appendElement(document, metadata, QStringLiteral("md"));
            md.setAttribute(QStringLiteral("key"), QStringLiteral("com.apple.proapps.studio.") + field.first);
            md.setAttribute(QStringLiteral("value"), field.second);
        }
        for (const auto &custom : clip.customValues) {
            const QString type = customType(custom.second);
            // A value without a name would have no key of its own, and one without a type cannot
            // be declared, so such pairs are dropped.
            if (custom.first.isEmpty() || type.isEmpty())
                continue;
            QDomElement md = appendElement(document, metadata, QStringLiteral("md"));
            md.setAttribute(QStringLiteral("key"), QStringLiteral("com.quillmere.kelm.custom.") + custom.first);
            md.setAttribute(QStringLiteral("editable"), QStringLiteral("1"));
            md.setAttribute(QStringLiteral("displayName"), custom.first);
            md.setAttribute(QStringLiteral("value"), custom.second.toString());
            md.setAttribute(QStringLiteral("type"), type);
        }
    }
    if (subclip) {
        insertKeyword(document, element, clip, clip.name);
        // The event is where newDocument puts it; a whole-document search per
        // subclip would make a folder of subclips quadratic.
        QDomElement event = document.documentElement()
                                .firstChildElement(QStringLiteral("library"))
                                .firstChildElement(QStringLiteral("event"));
        if (event.isNull())
            event = document.elementsByTagName(QStringLiteral("event")).at(0).toElement();
        QDomElement collection = appendElement(document, event, QStringLiteral("keyword-collection"));
        collection.setAttribute(QStringLiteral("name"), clip.name);
    }
    // The folder path comes on top of the subclip's own keyword: a subclip in a subfolder carries
    // both over the same range.
    if (!keyword.isEmpty())
        insertKeyword(document, element, clip, keyword);
    return element;
}

} // namespace NLE::FCP
