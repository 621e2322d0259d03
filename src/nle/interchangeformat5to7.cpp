/*
 * Writes FCP records as xmeml documents for versions 5 to 7. The document methods hand a body to
 * document(), which makes the root, runs the body on it and serialises the result. Clips go
 * through createClipElement(), multiclips through writeClip() and timelines through
 * createXMLSequenceData(); all of them describe media with appendFileElement(). One
 * DocumentContext travels through these calls: it numbers clip items, keeps ids unique and
 * remembers the files already described, so the order in which elements are built matters. Both
 * the writer's flavour and the premiereStyle flag of a record change which elements appear and in
 * what order.
 */
#include "nle/interchangeformat5to7.h"

#include "media/audioinfo.h"
#include "media/frameformat.h"
#include "media/timecodeperiod.h"
#include "nle/fcpfolderdata.h"
#include "nle/fcpinterchange.h"
#include "nle/fcpmulticlipsequencedata.h"
#include "nle/interchangeformat5to7_p.h"
#include "util/dom.h"
#include "util/filetype.h"
#include "widgets/markercolours.h"

#include <QDebug>
#include <QMap>

#include <algorithm>
#include <limits>

namespace NLE::FCP {

namespace {

using Util::Dom::appendElement;
using Util::Dom::appendNumberElement;
using Util::Dom::appendTextElement;
using Xmeml::appendNumber;
using Xmeml::distance;
using Xmeml::flag;

// A marker's frame relative to the clip's first frame; before it, the count
// wraps round the day as the clip's timecodes do.
qint64 relativeFrames(const Media::Timecode &time, const Media::Timecode &start)
{
    // A negative difference is brought into the day: 25 fps has 2160000 frames a day, so a marker
    // 10 frames before the start gives 2159990.
    return Media::Timecode::fromFrames(time.frames() - start.frames(), time.frameRate()).frames();
}

QDomDocument newDocument()
{
    // The null public and system ids give a bare document type that holds just the name xmeml.
    return QDomDocument(QDomImplementation().createDocumentType(QStringLiteral("xmeml"), QString(), QString()));
}

// Tries the wanted id, then adds numbers from 2 until one is free, and records the result: three
// claims of "Shot" give "Shot", "Shot-2" and "Shot-3". Each candidate is checked against the set,
// so a clip really named "Shot-2" that came earlier is not hit by the numbering.
QString claimId(QSet<QString> &taken, const QString &wanted)
{
    QString id = wanted;
    for (int n = 2; taken.contains(id); ++n)
        id = QStringLiteral("%1-%2").arg(wanted).arg(n);
    taken.insert(id);
    return id;
}

} // namespace

// The counter holds the last number given out for a name, and the call returns the first of a run
// of count numbers. For a new name and a count of 3 it returns 1 and stores 3, so the next call
// for that name returns 4. A count of zero or less reserves nothing and leaves the counter where
// it was.
qint32 DocumentContext::reserveClipItems(const QString &name, int count)
{
    const qint32 first = clipItemCounters.value(name, 0) + 1;
    clipItemCounters.insert(name, first + qMax(0, count) - 1);
    return first;
}

QString DocumentContext::claimClipId(const QString &wanted)
{
    return claimId(clipIds, wanted);
}

// Multiclip ids have a set of their own, so a clip and a multiclip may carry the same text without
// either being renumbered.
QString DocumentContext::claimMulticlipId(const QString &wanted)
{
    return claimId(multiclipIds, wanted);
}

// One class serves versions 5, 6 and 7, and the number is not kept in the writer. The caller owns
// the new object; any other version gives null.
InterchangeFormat5to7 *InterchangeFormat5to7::create(int version)
{
    if (version < 5 || version > 7)
        return nullptr;
    return new InterchangeFormat5to7;
}

QDomElement InterchangeFormat5to7::createDocumentRoot(QDomDocument &document) const
{
    QDomElement root = document.createElement(QStringLiteral("xmeml"));
    // The version is asked for when the document is written, not when the writer is made, so a
    // temporary version switch has to stay in force until the bytes exist.
    root.setAttribute(QStringLiteral("version"), xmemlVersion());
    document.appendChild(root);
    // The import options go in before the body runs, which makes them the first child of the root.
    createImportOptionsElement(document, root);
    return root;
}

QByteArray InterchangeFormat5to7::documentBytes(const QDomDocument &document)
{
    const QByteArray bytes = Util::Dom::toXmlBytes(document);
    qDebug() << "data:" << bytes.size();
    return bytes;
}

// Runs the body on a fresh document and serialises what it added to the root. The context lives
// for this one call, so item numbers, claimed ids and described files never carry over into the
// next document. The writer itself keeps no state between documents.
template <typename Body>
QByteArray InterchangeFormat5to7::document(Body body) const
{
    QDomDocument document = newDocument();
    QDomElement root = createDocumentRoot(document);
    DocumentContext context;
    body(document, root, context);
    return documentBytes(document);
}

QByteArray InterchangeFormat5to7::clipDocument(const FCPClipData &clip) const
{
    return document([&](QDomDocument &document, QDomElement &root, DocumentContext &context) {
        createClipElement(document, root, clip, context);
    });
}

QByteArray InterchangeFormat5to7::multiclipDocument(const FCPMultiClipData &multiclip) const
{
    // An empty array tells the caller that nothing can be written. The check also guards the
    // first() call below, which needs at least one angle.
    if (multiclip.clips.isEmpty())
        return QByteArray();
    return document([&](QDomDocument &document, QDomElement &root, DocumentContext &context) {
        WriteClipContext clipContext;
        clipContext.multiclipName = multiclip.name;
        // An index of 0 or more makes writeClip() add source tracks, links and pan filters. The
        // links then carry the clip index 0 + 1 = 1.
        clipContext.linkClipIndex = 0;
        // The first angle is passed twice on purpose: as the outer clip that holds the multiclip
        // and, in the list, as the first angle inside it.
        writeClip(document, root, multiclip.clips.first(), multiclip.clips, clipContext, context);
    });
}

QByteArray InterchangeFormat5to7::sequenceDocument(const FCPSequenceData &sequence) const
{
    if (sequence.clips.isEmpty())
        return QByteArray();
    return document([&](QDomDocument &document, QDomElement &root, DocumentContext &context) {
        createXMLSequenceData(document, root, sequence, context);
    });
}

QByteArray InterchangeFormat5to7::multiclipSequenceDocument(const FCPMultiClipSequenceData &sequence) const
{
    if (sequence.entries.isEmpty())
        return QByteArray();
    return document([&](QDomDocument &document, QDomElement &root, DocumentContext &context) {
        createXMLSequenceData(document, root, sequence, context);
    });
}

QByteArray InterchangeFormat5to7::projectDocument(const FCPFolderData &folder) const
{
    // Unlike the sequence and multiclip documents, an empty folder is still written, as a project
    // with nothing but its name. The top folder takes the same path as the nested bins; only its
    // element name differs.
    return document([&](QDomDocument &document, QDomElement &root, DocumentContext &context) {
        createBinElement(document, root, folder, QStringLiteral("project"), context);
    });
}

QString InterchangeFormat5to7::fileSuffix() const
{
    return QStringLiteral("xml");
}

QDomElement InterchangeFormat5to7::createImportOptionsElement(QDomDocument &document, QDomElement &parent) const
{
    static const char *const options[][2] = {
        {"createnewproject", "FALSE"},
        {"filterreconnectmediafiles", "TRUE"},
        {"defsequencepresetname", "useFirstClipSettings"},
        {"filterincludemarkers", "TRUE"},
        {"filterincludeeffects", "TRUE"},
        {"filterincludesequencesettings", "TRUE"},
        {"displaynonfatalerrors", "FALSE"},
    };
    // The pairs are written in table order, whatever the record or its style.
    QDomElement element = appendElement(document, parent, QStringLiteral("importoptions"));
    for (const auto &option : options)
        appendTextElement(document, element, QLatin1String(option[0]), QLatin1String(option[1]));
    return element;
}

QDomElement InterchangeFormat5to7::createRateElement(QDomDocument &document, QDomElement &parent,
                                                     const Media::FrameFormat &format) const
{
    return appendRateElement(document, parent, format, false);
}

// The flag changes just the order of the two children, not their values. createRateElement() here
// asks for ntsc first.
QDomElement InterchangeFormat5to7::appendRateElement(QDomDocument &document, QDomElement &parent,
                                                     const Media::FrameFormat &format, bool timebaseFirst)
{
    QDomElement element = appendElement(document, parent, QStringLiteral("rate"));
    if (timebaseFirst)
        appendNumberElement(document, element, QStringLiteral("timebase"), Xmeml::timebase(format.rate()));
    appendTextElement(document, element, QStringLiteral("ntsc"), Xmeml::ntscText(format.rate()));
    if (!timebaseFirst)
        appendNumberElement(document, element, QStringLiteral("timebase"), Xmeml::timebase(format.rate()));
    return element;
}

QDomElement InterchangeFormat5to7::createTimecodeElement(QDomDocument &document, QDomElement &parent,
                                                         const QString &reel) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("timecode"));
    QDomElement reelElement = appendElement(document, element, QStringLiteral("reel"));
    appendTextElement(document, reelElement, QStringLiteral("name"), reel);
    return element;
}

// Picks the aspect name from the display size and, for pictures 720 wide, from the rate as well:
// 720x576 at 25 fps is "PAL-601", but the same size at 24 fps falls through to "square". The NTSC
// test looks at numerator and denominator alone, so drop-frame counting plays no part in it. The
// result is never empty.
QString InterchangeFormat5to7::pixelAspectRatioName(const Media::FrameFormat &format)
{
    const Media::FrameSize size = format.displaySize();
    const int w = size.width();
    const int h = size.height();
    const Media::FrameRate &rate = format.rate();
    if ((w == 1920 && h == 1080) || (w == 1280 && h == 720))
        return QStringLiteral("square");
    if (w == 960 && h == 720)
        return QStringLiteral("HD-(960x720)");
    if (w == 1280 && h == 1080)
        return QStringLiteral("HD-(1280x1080)");
    if (w == 1440 && h == 1080)
        return QStringLiteral("HD-(1440x1080)");
    if (w == 720 && (h == 576 || h == 608) && rate == Media::FrameRate(25, 1, false))
        return QStringLiteral("PAL-601");
    if (w == 720 && (h == 480 || h == 486 || h == 512) && rate.numerator() == 30000 && rate.denominator() == 1001)
        return QStringLiteral("NTSC-601");
    return QStringLiteral("square");
}

QDomElement InterchangeFormat5to7::createSampleCharacteristicsElement(QDomDocument &document, QDomElement &parent,
                                                                      const Media::FrameFormat &format,
                                                                      const FCPClipData &clip) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("samplecharacteristics"));
    appendPictureCharacteristics(document, element, format, clip, false);
    return element;
}

void InterchangeFormat5to7::appendPictureCharacteristics(QDomDocument &document, QDomElement &characteristics,
                                                         const Media::FrameFormat &format, const FCPClipData &clip,
                                                         bool anamorphicFirst)
{
    const Media::FrameSize size = format.displaySize();
    // A format without a size is written as -1 by -1 instead of leaving the elements out.
    appendNumberElement(document, characteristics, QStringLiteral("width"), size.isNull() ? -1 : size.width());
    appendNumberElement(document, characteristics, QStringLiteral("height"), size.isNull() ? -1 : size.height());
    const QString aspect = pixelAspectRatioName(format);
    // The anamorphic flag goes with the two standard-definition names only. A 720x576 picture at
    // 25 fps gets it, as TRUE or FALSE; a 1920x1080 one does not. The anamorphicFirst argument
    // decides whether it stands before or after the aspect name, and at most one of the two
    // branches writes it.
    const bool withAnamorphic = aspect == QLatin1String("PAL-601") || aspect == QLatin1String("NTSC-601");
    if (withAnamorphic && anamorphicFirst)
        appendTextElement(document, characteristics, QStringLiteral("anamorphic"), flag(clip.anamorphic));
    if (!aspect.isEmpty())
        appendTextElement(document, characteristics, QStringLiteral("pixelaspectratio"), aspect);
    if (withAnamorphic && !anamorphicFirst)
        appendTextElement(document, characteristics, QStringLiteral("anamorphic"), flag(clip.anamorphic));
}

void InterchangeFormat5to7::createAudioElement(QDomDocument &document, QDomElement &parent,
                                               const FCPClipData &clip) const
{
    // Media without sound gets no audio element at all. Otherwise the clip's style decides the
    // layout: for four channels, Premiere style gives four mono audio elements with source
    // channels 1 to 4, and the plain style gives one element with a channel count of 4.
    const int channels = clip.audio.channelCount();
    if (channels <= 0)
        return;
    if (clip.premiereStyle) {
        for (int n = 1; n <= channels; ++n)
            createDiscreteAudioElement(document, parent, clip.audio, n);
        return;
    }
    QDomElement audio = appendElement(document, parent, QStringLiteral("audio"));
    QDomElement characteristics = appendElement(document, audio, QStringLiteral("samplecharacteristics"));
    // The sample rate comes before the depth here, the other way round than in
    // appendAudioSampleCharacteristics(), so using that helper would change the order in the
    // output.
    appendNumberElement(document, characteristics, QStringLiteral("samplerate"), clip.audio.sampleRate());
    appendNumberElement(document, characteristics, QStringLiteral("depth"), clip.audio.bitsPerSample());
    appendNumberElement(document, audio, QStringLiteral("channelcount"), channels);
}

QDomElement InterchangeFormat5to7::createDiscreteAudioElement(QDomDocument &document, QDomElement &parent,
                                                              const Media::AudioInfo &info, int channel) const
{
    QDomElement audio = appendElement(document, parent, QStringLiteral("audio"));
    appendAudioSampleCharacteristics(document, audio, info);
    // The count is 1 because the element describes a single channel; which one of the file it is
    // stands in sourcechannel, counted from 1.
    appendNumberElement(document, audio, QStringLiteral("channelcount"), 1);
    appendTextElement(document, audio, QStringLiteral("layout"), QStringLiteral("mono"));
    QDomElement channelElement = appendElement(document, audio, QStringLiteral("audiochannel"));
    appendNumberElement(document, channelElement, QStringLiteral("sourcechannel"), channel);
    appendTextElement(document, channelElement, QStringLiteral("channellabel"), QStringLiteral("discrete"));
    return audio;
}

QDomElement InterchangeFormat5to7::createAudioFormatElement(QDomDocument &document, QDomElement &parent,
                                                            const Media::AudioInfo &info) const
{
    QDomElement format = appendElement(document, parent, QStringLiteral("format"));
    appendAudioSampleCharacteristics(document, format, info);
    return format;
}

QDomElement InterchangeFormat5to7::appendAudioSampleCharacteristics(QDomDocument &document, QDomElement &parent,
                                                                    const Media::AudioInfo &audio)
{
    QDomElement characteristics = appendElement(document, parent, QStringLiteral("samplecharacteristics"));
    appendNumberElement(document, characteristics, QStringLiteral("depth"), audio.bitsPerSample());
    appendNumberElement(document, characteristics, QStringLiteral("samplerate"), audio.sampleRate());
    return characteristics;
}

// The filter is the same for each audio item that gets one: a pan parameter with the range -1 to
// 1, set to its lower end. It does not look at the clip or its channel.
QDomElement InterchangeFormat5to7::createAudioPanFilterElement(QDomDocument &document, QDomElement &parent) const
{
    QDomElement filter = appendElement(document, parent, QStringLiteral("filter"));
    QDomElement effect = appendElement(document, filter, QStringLiteral("effect"));
    appendTextElement(document, effect, QStringLiteral("name"), QStringLiteral("Audio Pan"));
    appendTextElement(document, effect, QStringLiteral("effectid"), QStringLiteral("audiopan"));
    appendTextElement(document, effect, QStringLiteral("effectcategory"), QStringLiteral("audiopan"));
    appendTextElement(document, effect, QStringLiteral("effecttype"), QStringLiteral("audiopan"));
    appendTextElement(document, effect, QStringLiteral("mediatype"), QStringLiteral("audio"));
    QDomElement parameter = appendElement(document, effect, QStringLiteral("parameter"));
    appendTextElement(document, parameter, QStringLiteral("name"), QStringLiteral("Pan"));
    appendTextElement(document, parameter, QStringLiteral("parameterid"), QStringLiteral("pan"));
    appendTextElement(document, parameter, QStringLiteral("valuemin"), QStringLiteral("-1"));
    appendTextElement(document, parameter, QStringLiteral("valuemax"), QStringLiteral("1"));
    appendTextElement(document, parameter, QStringLiteral("value"), QStringLiteral("-1"));
    return filter;
}

// Makes the id that links refer to. A negative track index leaves the track out: base "Shot", item
// 3 gives "Shot c3", while item 0 on track 1 gives "Shot c0 t1". createClipItemLinks() and
// writeClip() spell these ids out again for their links, so a change of the pattern has to be made
// in all three places.
QDomElement InterchangeFormat5to7::createClipItemElement(QDomDocument &document, QDomElement &parent,
                                                         const QString &baseId, int clipIndex, int trackIndex) const
{
    QDomElement item = document.createElement(QStringLiteral("clipitem"));
    item.setAttribute(QStringLiteral("id"), trackIndex < 0
                                                ? QStringLiteral("%1 c%2").arg(baseId).arg(clipIndex)
                                                : QStringLiteral("%1 c%2 t%3").arg(baseId).arg(clipIndex).arg(trackIndex));
    parent.appendChild(item);
    return item;
}

// The reference must be the exact id of a clip item. Track and clip index are written as given, so
// callers pass them counted from 1. A group index of -1 means that the item has no group, and the
// element is left out.
QDomElement InterchangeFormat5to7::createLinkElement(QDomDocument &document, QDomElement &parent,
                                                     const QString &clipItemRef, const QString &mediaType,
                                                     int trackIndex, int clipIndex, int groupIndex) const
{
    QDomElement link = appendElement(document, parent, QStringLiteral("link"));
    appendTextElement(document, link, QStringLiteral("linkclipref"), clipItemRef);
    appendTextElement(document, link, QStringLiteral("mediatype"), mediaType);
    appendNumberElement(document, link, QStringLiteral("trackindex"), trackIndex);
    appendNumberElement(document, link, QStringLiteral("clipindex"), clipIndex);
    if (groupIndex != -1)
        appendNumberElement(document, link, QStringLiteral("groupindex"), groupIndex);
    return link;
}

void InterchangeFormat5to7::createClipItemLinks(QDomDocument &document, QDomElement &clipItem,
                                                const FCPClipData &clip, int clipIndex, bool grouped) const
{
    // The plain clip name is the base id only in the first sequence of a document. Items of later
    // sequences carry a sequence number in their base id and need the overload that takes it.
    createClipItemLinks(document, clipItem, clip, clip.name, clipIndex, grouped);
}

void InterchangeFormat5to7::createClipItemLinks(QDomDocument &document, QDomElement &clipItem,
                                                const FCPClipData &clip, const QString &baseId, int clipIndex,
                                                bool grouped) const
{
    // Track 0 is the video item and tracks 1 up are the audio channels. For base "Shot", index 2
    // and two channels, the links name "Shot c2 t0", "Shot c2 t1" and "Shot c2 t2", with track
    // indexes 1, 1 and 2 and the clip index 3.
    const QString ref = QStringLiteral("%1 c%2 t%3");
    createLinkElement(document, clipItem, ref.arg(baseId).arg(clipIndex).arg(0), QStringLiteral("video"), 1,
                      clipIndex + 1, -1);
    const int channels = clip.audio.channelCount();
    // Grouping concerns the audio links alone: they get group index 1, while the video link above
    // is written without one.
    for (int n = 1; n <= channels; ++n)
        createLinkElement(document, clipItem, ref.arg(baseId).arg(clipIndex).arg(n), QStringLiteral("audio"), n,
                          clipIndex + 1, grouped ? 1 : -1);
}

// Maps a marker colour to the shade used in the document, such as Qt::green to 48, 191, 72. The
// match has to be exact; a colour outside the table is passed on unchanged with a warning, so a
// near shade is not pulled to its neighbour.
QColor InterchangeFormat5to7::convertToFCPColor(const QColor &colour)
{
    static const struct
    {
        QColor from;
        QColor to;
    } table[] = {
        {QColor(Qt::red), QColor(255, 0, 0)},
        {QColor("orange"), QColor(255, 127, 0)},
        {QColor(Qt::yellow), QColor(255, 255, 0)},
        {QColor(Qt::green), QColor(48, 191, 72)},
        {QColor(Qt::cyan), QColor(48, 191, 191)},
        {QColor(Qt::blue), QColor(0, 128, 255)},
        {QColor(Qt::darkMagenta), QColor(127, 0, 255)},
        {QColor(Qt::magenta), QColor(255, 0, 127)},
    };
    for (const auto &entry : table) {
        if (entry.from == colour)
            return entry.to;
    }
    qWarning() << "convertToFCPColor: unknown color:" << colour.name();
    return colour;
}

QDomElement InterchangeFormat5to7::createColorElement(QDomDocument &document, QDomElement &parent,
                                                      const QColor &colour) const
{
    const QColor fcp = convertToFCPColor(colour);
    QDomElement element = appendElement(document, parent, QStringLiteral("color"));
    // Alpha is written as 0 whatever the alpha of the colour; only red, green and blue come from
    // the conversion.
    appendNumberElement(document, element, QStringLiteral("alpha"), 0);
    appendNumberElement(document, element, QStringLiteral("red"), fcp.red());
    appendNumberElement(document, element, QStringLiteral("green"), fcp.green());
    appendNumberElement(document, element, QStringLiteral("blue"), fcp.blue());
    return element;
}

QDomElement InterchangeFormat5to7::createLoggingInfoElements(QDomDocument &document, QDomElement &parent,
                                                             const FCPClipData &clip) const
{
    const auto appendIfSet = [&document](QDomElement &element, const char *tag, const QString &text) {
        if (!text.isEmpty())
            appendTextElement(document, element, QLatin1String(tag), text);
    };
    // The goodSet flag tells an unset mark from one set to false. A clip whose only entry is a
    // mark set to false therefore still gets the element, with good written as FALSE.
    if (!clip.description.isEmpty() || !clip.scene.isEmpty() || !clip.shotTake.isEmpty() || !clip.logNote.isEmpty()
        || clip.goodSet) {
        QDomElement info = appendElement(document, parent, QStringLiteral("logginginfo"));
        appendIfSet(info, "description", clip.description);
        appendIfSet(info, "scene", clip.scene);
        appendIfSet(info, "shottake", clip.shotTake);
        appendIfSet(info, "lognote", clip.logNote);
        if (clip.goodSet)
            appendTextElement(document, info, QStringLiteral("good"), flag(clip.good));
    }
    if (!clip.label2.isEmpty()) {
        QDomElement labels = appendElement(document, parent, QStringLiteral("labels"));
        appendTextElement(document, labels, QStringLiteral("label2"), clip.label2);
    }
    const QString comments[][2] = {
        {QStringLiteral("mastercomment1"), clip.masterComment1}, {QStringLiteral("mastercomment2"), clip.masterComment2},
        {QStringLiteral("mastercomment3"), clip.masterComment3}, {QStringLiteral("mastercomment4"), clip.masterComment4},
        {QStringLiteral("clipcommenta"), clip.clipCommentA},     {QStringLiteral("clipcommentb"), clip.clipCommentB},
    };
    // The comments element is opened only if at least one of the six texts is filled, so no empty
    // element is written. Inside it, empty texts are skipped again one by one.
    const bool anyComment =
        std::any_of(std::begin(comments), std::end(comments), [](const QString(&c)[2]) { return !c[1].isEmpty(); });
    if (anyComment) {
        QDomElement element = appendElement(document, parent, QStringLiteral("comments"));
        for (const auto &comment : comments) {
            if (!comment[1].isEmpty())
                appendTextElement(document, element, comment[0], comment[1]);
        }
    }
    // Up to three sibling elements may have been added, so there is no single one to return;
    // callers get a null element.
    return QDomElement();
}

QDomElement InterchangeFormat5to7::createMarkerElement(QDomDocument &document, QDomElement &parent,
                                                       const FCPMarkerData &marker, bool premiereStyle) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("marker"));
    appendTextElement(document, element, QStringLiteral("name"), marker.name);
    appendTextElement(document, element, QStringLiteral("comment"), marker.comment);
    // The two styles store a colour in different ways: the plain one as a color element, from
    // xmeml version 5 on, and the Premiere one as a number at the end of the marker.
    if (!premiereStyle && xmemlVersion() >= 5)
        createColorElement(document, element, marker.colour);
    appendNumber(document, element, QStringLiteral("in"), marker.in.frames());
    // A valid frame rate on the out time is the sign that the marker has a range. For a marker at
    // frame 120 without one, Premiere style repeats the in frame, 120, and the plain style writes
    // -1.
    if (marker.out.frameRate().isValid())
        appendNumber(document, element, QStringLiteral("out"), marker.out.frames());
    else
        appendNumber(document, element, QStringLiteral("out"), premiereStyle ? marker.in.frames() : -1);
    if (premiereStyle && marker.colour.isValid()) {
        const quint32 number = NLE::markerColourNumber(marker.colour);
        // A colour number of 0 is not written, so such a marker carries no colour element.
        if (number != 0)
            appendTextElement(document, element, QStringLiteral("pproColor"), QString::number(number));
    }
    return element;
}

// Gives an element with nothing but its id. The caller fills it where the multiclip is described;
// on audio items it stays empty and points back to that description by the id.
QDomElement InterchangeFormat5to7::createMultiClipElement(QDomDocument &document, QDomElement &parent,
                                                          const QString &id) const
{
    return Util::Dom::appendAttributeElement(document, parent, QStringLiteral("multiclip"), QStringLiteral("id"), id);
}

QDomElement InterchangeFormat5to7::createSourceTrackElement(QDomDocument &document, QDomElement &parent) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("sourcetrack"));
    appendTextElement(document, element, QStringLiteral("mediatype"), QStringLiteral("video"));
    return element;
}

// Unlike its video counterpart, the audio source track names a track. Callers pass the channel
// number of the file, counted from 1.
QDomElement InterchangeFormat5to7::createAudioSourceTrackElement(QDomDocument &document, QDomElement &parent,
                                                                 int track)
{
    QDomElement element = appendElement(document, parent, QStringLiteral("sourcetrack"));
    appendTextElement(document, element, QStringLiteral("mediatype"), QStringLiteral("audio"));
    appendNumberElement(document, element, QStringLiteral("trackindex"), track);
    return element;
}

void InterchangeFormat5to7::setDiscreteStreamsAttribute(QDomElement &element, const FCPClipData &clip)
{
    // Both conditions are needed: the clip is in Premiere style and its path has the R3D file
    // type. Any other clip keeps a media element without the attribute.
    if (clip.premiereStyle && Util::FileType::fromFileName(clip.path) == Util::FileType::r3d())
        element.setAttribute(QStringLiteral("hasDiscreteStreams"), QStringLiteral("true"));
}

QDomElement InterchangeFormat5to7::createSequenceFormatElement(QDomDocument &document, QDomElement &parent,
                                                               const FCPSequenceData &sequence) const
{
    if (sequence.clips.isEmpty())
        return QDomElement();
    const FCPClipData &first = sequence.clips.first();
    // The loop does not stop at the first difference, so the log names each clip that departs from
    // the first one.
    bool mismatch = false;
    for (const FCPClipData &clip : sequence.clips) {
        if (clip.format != first.format) {
            const Media::FrameSize size = clip.format.displaySize();
            qWarning() << "clip" << clip.name << "has different frame format" << size.width() << size.height();
            mismatch = true;
        }
    }
    // One format element has to describe the whole timeline. If the clips disagree, it is left out
    // and a null element returned, rather than the first clip's format being claimed for all.
    if (mismatch) {
        qWarning() << "createSequenceFormatElement - mismatch of formats, skipping sequence format entry";
        return QDomElement();
    }
    QDomElement format = appendElement(document, parent, QStringLiteral("format"));
    QDomElement characteristics = appendElement(document, format, QStringLiteral("samplecharacteristics"));
    // The formats are equal by now, so the first clip stands for them all. The anamorphic flag and
    // the codec are also taken from it, without being compared with the other clips.
    appendPictureCharacteristics(document, characteristics, first.format, first, false);
    if (sequence.premiereStyle) {
        // Only the two interlaced orders are named. With any other dominance the element is left
        // out.
        if (first.format.dominance() == Media::DominanceTopFieldFirst)
            appendTextElement(document, characteristics, QStringLiteral("fielddominance"), QStringLiteral("upper"));
        else if (first.format.dominance() == Media::DominanceBottomFieldFirst)
            appendTextElement(document, characteristics, QStringLiteral("fielddominance"), QStringLiteral("lower"));
    }
    createRateElement(document, characteristics, first.format);
    // Without a codec code the element is still returned with picture size, aspect and rate; only
    // the codec part is missing.
    if (first.fourCC.isNull()) {
        qDebug() << "createSequenceFormatElement - missing fourcc, skipping sequence format entry";
        return format;
    }
    QString code = first.fourCC.toString();
    // Outside Premiere style "dvpn" is written as "dvc ". The trailing space belongs to the code,
    // which has four characters.
    if (!sequence.premiereStyle && code == QLatin1String("dvpn"))
        code = QStringLiteral("dvc ");
    QDomElement codec = appendElement(document, characteristics, QStringLiteral("codec"));
    QDomElement appData = appendElement(document, codec, QStringLiteral("appspecificdata"));
    appendTextElement(document, appData, QStringLiteral("appname"), QStringLiteral("Final Cut Pro"));
    appendTextElement(document, appData, QStringLiteral("appmanufacturer"), QStringLiteral("Apple Inc."));
    appendTextElement(document, appData, QStringLiteral("appversion"), QStringLiteral("7.0"));
    QDomElement data = appendElement(document, appData, QStringLiteral("data"));
    QDomElement qtCodec = appendElement(document, data, QStringLiteral("qtcodec"));
    appendTextElement(document, qtCodec, QStringLiteral("codectypecode"), code);
    return format;
}

QDomElement InterchangeFormat5to7::createBinElement(QDomDocument &document, QDomElement &parent,
                                                    const FCPFolderData &folder, const QString &elementName,
                                                    DocumentContext &context) const
{
    QDomElement bin = appendElement(document, parent, elementName);
    appendTextElement(document, bin, QStringLiteral("name"), folder.name);
    // An empty folder ends here, with its name and no children element.
    if (folder.folders.isEmpty() && folder.items.isEmpty())
        return bin;
    QDomElement children = appendElement(document, bin, QStringLiteral("children"));
    // Child folders come before the items, and every level below the top is named bin. The context
    // is handed down, so ids stay unique and a file is described once across the whole tree.
    for (const FCPFolderData &child : folder.folders)
        createBinElement(document, children, child, QStringLiteral("bin"), context);
    for (const FCPFolderItemData &item : folder.items) {
        // An item is recognised by what is filled in, in this order: a named sequence, a named
        // clip, then a multiclip with at least one angle. An item with nothing filled in, such as
        // a sequence that could not be prepared, adds no element.
        if (!item.sequence.name.isEmpty())
            createXMLSequenceData(document, children, item.sequence, context);
        else if (!item.clip.name.isEmpty())
            createClipElement(document, children, item.clip, context);
        else if (!item.multiclip.clips.isEmpty()) {
            // A project keeps its multiclips, written as a multiclip document writes them.
            WriteClipContext clipContext;
            clipContext.multiclipName = item.multiclip.name;
            clipContext.linkClipIndex = 0;
            writeClip(document, children, item.multiclip.clips.first(), item.multiclip.clips, clipContext, context);
        }
    }
    return bin;
}

// Describes a media file at its first use in the document; later uses of the same id get an
// element with the id alone. The first caller therefore decides for all of them whether name and
// rate are present and which suffix the name has. If a project holds a sequence and then a master
// clip of the same file, the description stands in the sequence.
QDomElement InterchangeFormat5to7::appendFileElement(QDomDocument &document, QDomElement &parent,
                                                     const FCPClipData &clip, bool withNameAndRate,
                                                     DocumentContext &context, const QString &nameSuffix) const
{
    const QString id = fileId(clip);
    QDomElement file = Util::Dom::appendAttributeElement(document, parent, QStringLiteral("file"),
                                                          QStringLiteral("id"), id);
    if (context.writtenFileIds.contains(id))
        return file;
    context.writtenFileIds.insert(id);
    // The length is that of the whole media, not of the part in use, since several clips may share
    // this one description.
    const qint64 mediaFrames = clip.mediaFrameCount();
    if (withNameAndRate)
        appendTextElement(document, file, QStringLiteral("name"), clip.fileName + nameSuffix);
    appendTextElement(document, file, QStringLiteral("pathurl"), pathUrl(clip));
    if (withNameAndRate)
        createRateElement(document, file, clip.format);
    appendNumber(document, file, QStringLiteral("duration"), mediaFrames);
    // A clip without a reel name gets no timecode element, as the reel is the only thing it would
    // hold.
    if (!clip.reel.isEmpty())
        createTimecodeElement(document, file, clip.reel);
    QDomElement media = appendElement(document, file, QStringLiteral("media"));
    setDiscreteStreamsAttribute(media, clip);
    createFileVideoElement(document, media, clip, mediaFrames);
    createAudioElement(document, media, clip);
    return file;
}

QDomElement InterchangeFormat5to7::createFileVideoElement(QDomDocument &document, QDomElement &media,
                                                          const FCPClipData &clip, qint64 mediaFrames) const
{
    QDomElement video = appendElement(document, media, QStringLiteral("video"));
    appendNumber(document, video, QStringLiteral("duration"), mediaFrames);
    createSampleCharacteristicsElement(document, video, clip.format, clip);
    return video;
}

void InterchangeFormat5to7::appendClipMarkers(QDomDocument &document, QDomElement &parent,
                                              const FCPClipData &clip) const
{
    appendSequenceMarkers(document, parent, clip.markers, clip.start, clip.premiereStyle);
}

void InterchangeFormat5to7::appendSequenceMarkers(QDomDocument &document, QDomElement &parent,
                                                  const QList<FCPMarkerData> &markers, const Media::Timecode &origin,
                                                  bool premiereStyle) const
{
    // Marker frames count from the first frame of what holds them: the clip's
    // media start, or the sequence's first frame.
    for (FCPMarkerData marker : markers) {
        // Without a valid origin the marker times are written as they are, which fits a sequence
        // that starts at zero. With an origin of 01:00:00:00 at 25 fps, or 90000 frames, a marker
        // at 01:00:04:00 moves from frame 90100 to 100. The loop works on a copy, so the record
        // keeps its own times.
        if (origin.frameRate().isValid()) {
            marker.in = Media::Timecode::fromFrames(relativeFrames(marker.in, origin), marker.in.frameRate());
            // An out time without a valid rate must stay that way, because createMarkerElement()
            // reads it as a marker without a range.
            if (marker.out.frameRate().isValid())
                marker.out = Media::Timecode::fromFrames(relativeFrames(marker.out, origin), marker.out.frameRate());
        }
        createMarkerElement(document, parent, marker, premiereStyle);
    }
}

QDomElement InterchangeFormat5to7::createClipElement(QDomDocument &document, QDomElement &parent,
                                                     const FCPClipData &clip, DocumentContext &context) const
{
    // Two separate switches are at work in this method: the flavour of the writer, held here, and
    // the premiereStyle flag of the clip. The flavour sets the element order and the extra item
    // fields; the flag also decides about the id, the markers and the subclip offsets.
    const bool premiere = isPremiereFlavour();
    QDomElement element = appendElement(document, parent, QStringLiteral("clip"));
    if (premiere && clip.premiereStyle) {
        // Clips of one name in the same project would share an id, so it is claimed through the
        // context, which numbers the later ones.
        element.setAttribute(QStringLiteral("id"), context.claimClipId(clip.name));
        element.setAttribute(QStringLiteral("explodedTracks"), QStringLiteral("true"));
    }
    createLoggingInfoElements(document, element, clip);
    const qint64 used = clip.usedFrameCount();
    // Both flavours write the same fields around duration and rate, but swap their places: the
    // Premiere one starts with the master clip fields and puts the name after the rate, the other
    // starts with the name and puts the master clip fields last.
    const auto appendMasterClip = [&] {
        appendTextElement(document, element, QStringLiteral("masterclipid"), masterClipId(clip));
        appendTextElement(document, element, QStringLiteral("ismasterclip"), flag(clip.wholeClip));
    };
    if (premiere)
        appendMasterClip();
    else
        appendTextElement(document, element, QStringLiteral("name"), clip.name);
    appendNumber(document, element, QStringLiteral("duration"), used);
    createRateElement(document, element, clip.format);
    if (premiere)
        appendTextElement(document, element, QStringLiteral("name"), clip.name);
    else
        appendMasterClip();
    // A clip that stands for its whole media has no in or out set, which is written as -1.
    if (clip.wholeClip) {
        appendTextElement(document, element, QStringLiteral("in"), QStringLiteral("-1"));
        appendTextElement(document, element, QStringLiteral("out"), QStringLiteral("-1"));
    }
    QDomElement media = appendElement(document, element, QStringLiteral("media"));
    QDomElement video = appendElement(document, media, QStringLiteral("video"));
    QDomElement track = appendElement(document, video, QStringLiteral("track"));
    const int channels = qMax(0, clip.audio.channelCount());
    // One number is taken for the video item and one for each audio channel, in a single run. The
    // first clip named "Shot" with two channels gets "Shot c1" for video and "Shot c2" and "Shot
    // c3" for audio; the next clip of that name goes on at 4.
    const qint32 firstNumber = context.reserveClipItems(clip.name, 1 + channels);
    QDomElement item = createClipItemElement(document, track, clip.name, firstNumber, -1);
    if (premiere) {
        appendTextElement(document, item, QStringLiteral("masterclipid"), masterClipId(clip));
        appendTextElement(document, item, QStringLiteral("name"), clip.name);
    }
    appendNumber(document, item, QStringLiteral("duration"), used);
    // The Premiere flavour states rate, aspect and anamorphic in each case, with TRUE or FALSE.
    // The other one mentions anamorphic only when it is set.
    if (premiere) {
        createRateElement(document, item, clip.format);
        appendTextElement(document, item, QStringLiteral("pixelaspectratio"), pixelAspectRatioName(clip.format));
        appendTextElement(document, item, QStringLiteral("anamorphic"), flag(clip.anamorphic));
    } else if (clip.anamorphic) {
        appendTextElement(document, item, QStringLiteral("anamorphic"), QStringLiteral("TRUE"));
    }
    appendSubclipOffsets(document, item, clip);
    appendFileElement(document, item, clip, premiere, context);
    if (channels > 0) {
        QDomElement audio = appendElement(document, media, QStringLiteral("audio"));
        for (int n = 1; n <= channels; ++n) {
            QDomElement audioTrack = appendElement(document, audio, QStringLiteral("track"));
            QDomElement audioItem = createClipItemElement(document, audioTrack, clip.name, firstNumber + n, -1);
            if (premiere)
                createRateElement(document, audioItem, clip.format);
            // The video item above has already referred to this file, so the audio items add no
            // more than a reference to its id.
            appendFileElement(document, audioItem, clip, premiere, context);
            if (premiere)
                createAudioSourceTrackElement(document, audioItem, n);
        }
    }
    appendClipMarkers(document, element, clip);
    return element;
}

void InterchangeFormat5to7::appendSubclipOffsets(QDomDocument &document, QDomElement &item,
                                                 const FCPClipData &clip) const
{
    // A whole clip has nothing cut off at either end, so it gets no offsets.
    if (clip.wholeClip)
        return;
    // The offsets and the used part add up to the whole media: the end offset
    // counts the frames after the out frame, up to and with `end`.
    const qint64 startOffset = distance(clip.start, clip.in);
    // For media with frames 0 to 99, in at 10 and out at 59, the start offset is 10 and the end
    // offset 40; with the 50 used frames they make 100.
    const qint64 endOffset = distance(clip.out, clip.end);
    // The style of the clip, not the flavour of the writer, picks between the two ways to store
    // the offsets.
    if (clip.premiereStyle) {
        appendNumber(document, item, QStringLiteral("pproSoftStartOffset"), startOffset);
        appendNumber(document, item, QStringLiteral("pproSoftEndOffset"), endOffset);
    } else {
        QDomElement info = appendElement(document, item, QStringLiteral("subclipinfo"));
        appendNumber(document, info, QStringLiteral("startoffset"), startOffset);
        appendNumber(document, info, QStringLiteral("endoffset"), endOffset);
    }
}

// Writes one clip with linked video and audio items. With angles it also describes the multiclip
// inside the video item and calls itself for each angle with an empty list, so the recursion is
// one level deep. The other builders it shares with createClipElement(), but the clip here always
// has an id and its items carry a sync offset.
QDomElement InterchangeFormat5to7::writeClip(QDomDocument &document, QDomElement &parent, const FCPClipData &clip,
                                             const QList<FCPClipData> &angles, WriteClipContext &clipContext,
                                             DocumentContext &context) const
{
    // The clip items of one name are numbered on across the angles. The
    // numbers of this clip's own items are taken before any angle of the same
    // name numbers on, so the links below name the items really written.
    const int channels = qMax(0, clip.audio.channelCount());
    const qint32 firstNumber = context.reserveClipItems(clip.name, 1 + channels);
    // A clip's id carries the number of its first clip item, so that angles of
    // one name (or an angle and its multiclip) never share an id.
    QDomElement element = Util::Dom::appendAttributeElement(
        document, parent, QStringLiteral("clip"), QStringLiteral("id"),
        context.claimClipId(angles.isEmpty() ? clip.name + QString::number(firstNumber) : clip.name));
    createLoggingInfoElements(document, element, clip);
    // The duration is that of the whole media, where createClipElement() writes the used length.
    const qint64 mediaFrames = clip.mediaFrameCount();
    appendTextElement(document, element, QStringLiteral("name"), clip.name);
    appendNumber(document, element, QStringLiteral("duration"), mediaFrames);
    createRateElement(document, element, clip.format);
    appendTextElement(document, element, QStringLiteral("masterclipid"), masterClipId(clip));
    appendTextElement(document, element, QStringLiteral("ismasterclip"), flag(clip.wholeClip));

    // Entry 0 is the video item and entry k the audio item of channel k. The text has to equal
    // what createClipItemElement() makes for a negative track index, or the links would point
    // nowhere.
    QStringList itemIds;
    for (int k = 0; k <= channels; ++k)
        itemIds << QStringLiteral("%1 c%2").arg(clip.name).arg(firstNumber + k);
    // Each item links to all items of the clip, itself included. With two channels that makes
    // three links: video on track 1, and audio on tracks 1 and 2.
    const auto appendLinks = [&](QDomElement &item) {
        for (int k = 0; k <= channels; ++k)
            createLinkElement(document, item, itemIds.at(k), k == 0 ? QStringLiteral("video") : QStringLiteral("audio"),
                              k == 0 ? 1 : k, clipContext.linkClipIndex + 1, -1);
    };
    // Writes the item for entry k of itemIds, using the number reserved for it above. The file is
    // passed without name and rate, so a file first described here has only its path, length, reel
    // and media.
    const auto nextItem = [&](QDomElement &track, int k) {
        const qint32 number = firstNumber + k;
        QDomElement item = createClipItemElement(document, track, clip.name, number, -1);
        if (clip.anamorphic)
            appendTextElement(document, item, QStringLiteral("anamorphic"), QStringLiteral("TRUE"));
        appendTextElement(document, item, QStringLiteral("masterclipid"), masterClipId(clip));
        appendNumberElement(document, item, QStringLiteral("syncoffset"), 0);
        appendFileElement(document, item, clip, false, context);
        return item;
    };

    QDomElement media = appendElement(document, element, QStringLiteral("media"));
    QDomElement video = appendElement(document, media, QStringLiteral("video"));
    QDomElement track = appendElement(document, video, QStringLiteral("track"));
    QDomElement item = nextItem(track, 0);
    // A negative link index switches off the source tracks and links here, and the pan filters of
    // the audio items below.
    if (clipContext.linkClipIndex >= 0) {
        createSourceTrackElement(document, item);
        appendLinks(item);
    }
    // A project may hold several multiclips: each is described under an id
    // of its own, which its audio items then name.
    const QString multiclipId = angles.isEmpty() ? QString() : context.claimMulticlipId(QStringLiteral("multiclip1"));
    // The multiclip is described inside the video item, before any audio item is built, so the id
    // that the audio items refer to is already explained.
    if (!angles.isEmpty()) {
        QDomElement multiclip = createMultiClipElement(document, item, multiclipId);
        appendTextElement(document, multiclip, QStringLiteral("name"), clipContext.multiclipName);
        appendTextElement(document, multiclip, QStringLiteral("collapsed"), QStringLiteral("FALSE"));
        appendTextElement(document, multiclip, QStringLiteral("synctype"), QStringLiteral("1"));
        bool first = true;
        for (const FCPClipData &angleClip : angles) {
            QDomElement angle = appendElement(document, multiclip, QStringLiteral("angle"));
            // The order of the list decides: the first angle is marked active for picture and
            // sound, and the others get no mark.
            if (first) {
                appendTextElement(document, angle, QStringLiteral("activevideoangle"), QStringLiteral("TRUE"));
                appendTextElement(document, angle, QStringLiteral("activeaudioangle"), QStringLiteral("TRUE"));
                first = false;
            }
            // The empty list makes this a plain clip and ends the recursion. If the outer clip "A"
            // has two channels, it holds the numbers 1 to 3 and the id "A"; the first angle, the
            // same clip again, gets the items 4 to 6 and the id "A4".
            writeClip(document, angle, angleClip, {}, clipContext, context);
        }
        appendTextElement(document, multiclip, QStringLiteral("masterclipid"), clip.fileName);
    }
    if (channels > 0) {
        QDomElement audio = appendElement(document, media, QStringLiteral("audio"));
        for (int i = 1; i <= channels; ++i) {
            QDomElement audioTrack = appendElement(document, audio, QStringLiteral("track"));
            QDomElement audioItem = nextItem(audioTrack, i);
            if (clipContext.linkClipIndex >= 0) {
                createAudioPanFilterElement(document, audioItem);
                createAudioSourceTrackElement(document, audioItem, i);
                appendLinks(audioItem);
            }
            // Here the multiclip element stays empty, as a reference to the description in the
            // video item.
            if (!angles.isEmpty())
                createMultiClipElement(document, audioItem, multiclipId);
        }
    }
    appendClipMarkers(document, element, clip);
    return element;
}

QDomElement InterchangeFormat5to7::createXMLSequenceData(QDomDocument &document, QDomElement &parent,
                                                         const FCPSequenceData &sequence,
                                                         DocumentContext &context) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("sequence"));
    if (sequence.premiereStyle)
        element.setAttribute(QStringLiteral("MZ.Sequence.EditingModeGUID"), QString());
    appendTextElement(document, element, QStringLiteral("name"), sequence.name);
    // A named sequence without clips can still come from a project; it ends here with its name
    // alone. The check also guards the first() call below.
    if (sequence.clips.isEmpty()) {
        qWarning() << "createXMLSequenceData - sequence is empty";
        return element;
    }
    // The clips lie end to end on the timeline, so the sum of their used lengths is the length of
    // the sequence.
    qint64 duration = 0;
    for (const FCPClipData &clip : sequence.clips)
        duration += clip.usedFrameCount();
    appendNumber(document, element, QStringLiteral("duration"), duration);
    const FCPClipData &first = sequence.clips.first();
    // The sequence takes its rate and its drop-frame display from the first clip, even if later
    // clips have another format.
    createRateElement(document, element, first.format);
    QDomElement timecode = appendElement(document, element, QStringLiteral("timecode"));
    createRateElement(document, timecode, first.format);
    appendTextElement(document, timecode, QStringLiteral("displayformat"),
                      first.format.rate().isDropFrame() ? QStringLiteral("DF") : QStringLiteral("NDF"));
    QDomElement media = appendElement(document, element, QStringLiteral("media"));
    // In a plain sequence the index of an item is simply its position. The list exists for
    // multiclip sequences, where entries may be skipped.
    QList<int> indexes;
    for (int i = 0; i < sequence.clips.size(); ++i)
        indexes << i;
    appendSequenceClipItems(document, media, sequence.clips, indexes, nullptr, sequence.premiereStyle, context);
    appendSequenceMarkers(document, element, sequence.markers, sequence.start, sequence.premiereStyle);
    appendTextElement(document, element, QStringLiteral("ismasterclip"), QStringLiteral("FALSE"));
    return element;
}

QDomElement InterchangeFormat5to7::createXMLSequenceData(QDomDocument &document, QDomElement &parent,
                                                         const FCPMultiClipSequenceData &sequence,
                                                         DocumentContext &context) const
{
    QDomElement element = appendElement(document, parent, QStringLiteral("sequence"));
    if (sequence.premiereStyle)
        element.setAttribute(QStringLiteral("MZ.Sequence.EditingModeGUID"), QString());
    appendTextElement(document, element, QStringLiteral("name"), sequence.name);
    if (sequence.entries.isEmpty()) {
        qWarning() << "createXMLSequenceData - sequence is empty";
        return element;
    }
    // A first entry without angles ends the sequence here. Past this check the clip list built
    // below has at least one element, which first() needs. Later entries without angles are
    // skipped one by one.
    if (sequence.entries.first().clips.isEmpty()) {
        qWarning() << "createXMLSequenceData - empty clip in sequence";
        return element;
    }
    // The active angle of each entry stands for the entry on the timeline; a
    // whole-media angle that is no subclip is used from start to end.
    QList<FCPClipData> clips;
    QList<int> indexes;
    for (int i = 0; i < sequence.entries.size(); ++i) {
        const FCPMultiClipData &entry = sequence.entries.at(i);
        if (entry.clips.isEmpty())
            continue;
        FCPClipData clip = entry.clips.first();
        // The times are set on a copy, so the used length and the offsets come out for the whole
        // media while the record stays as it was.
        if (!clip.isSubclip()) {
            clip.in = clip.start;
            clip.out = clip.end;
        }
        clips << clip;
        // The index of the entry is kept, not that of the clip. If the second of three entries has
        // no angles, the indexes are 0 and 2, and item 2 still finds its own multiclip.
        indexes << i;
    }
    qint64 duration = 0;
    for (const FCPClipData &clip : qAsConst(clips))
        duration += clip.usedFrameCount();
    appendNumber(document, element, QStringLiteral("duration"), duration);
    const FCPClipData &first = clips.first();
    createRateElement(document, element, first.format);
    QDomElement timecode = appendElement(document, element, QStringLiteral("timecode"));
    createRateElement(document, timecode, first.format);
    appendTextElement(document, timecode, QStringLiteral("displayformat"),
                      first.format.rate().isDropFrame() ? QStringLiteral("DF") : QStringLiteral("NDF"));
    QDomElement media = appendElement(document, element, QStringLiteral("media"));
    appendSequenceClipItems(document, media, clips, indexes, &sequence, sequence.premiereStyle, context);
    appendSequenceMarkers(document, element, sequence.markers, sequence.start, sequence.premiereStyle);
    appendTextElement(document, element, QStringLiteral("ismasterclip"), QStringLiteral("FALSE"));
    return element;
}

// Lays the clips out back to back, first on one video track, then on as many audio tracks as the
// clip with the most channels needs. The indexes list runs parallel to clips and gives the number
// used in ids and links. A null multiclips pointer means a plain sequence; otherwise the indexes
// also lead to the entries whose angles are described. Video has to come first: it describes the
// files and claims the multiclip ids that the audio items refer to.
void InterchangeFormat5to7::appendSequenceClipItems(QDomDocument &document, QDomElement &media,
                                                    const QList<FCPClipData> &clips, const QList<int> &indexes,
                                                    const FCPMultiClipSequenceData *multiclips, bool premiereStyle,
                                                    DocumentContext &context) const
{
    // A Premiere-style multiclip timeline leaves in and out to the media,
    // which names the right frames only where an item uses its whole media;
    // an item that uses a part keeps them, or the editing system would play
    // the first frames of the media instead.
    const auto withInOut = [&](const FCPClipData &clip) { return !multiclips || !premiereStyle || clip.isSubclip(); };
    // Holds the claimed multiclip id by entry index. The id cannot be worked out again for the
    // audio items, because the claim may have added a number to it.
    QHash<int, QString> multiclipIds;
    // Item indexes start again in each sequence, so from the second one on the sequence number
    // joins the base id. The first item of a clip "Shot" is "Shot c0 t0" in the first sequence and
    // "Shot s2 c0 t0" in the second.
    const qint32 sequenceNumber = ++context.sequenceCount;
    const auto baseId = [sequenceNumber](const FCPClipData &clip) {
        return sequenceNumber > 1 ? QStringLiteral("%1 s%2").arg(clip.name).arg(sequenceNumber) : clip.name;
    };
    const auto appendTimes = [&](QDomElement &item, const FCPClipData &clip, qint64 position) {
        appendTextElement(document, item, QStringLiteral("name"), clip.name);
        appendNumber(document, item, QStringLiteral("duration"), clip.mediaFrameCount());
        createRateElement(document, item, clip.format);
        // One convention for every item: in is the first used frame counted
        // from the media start, out one past the last used frame.
        const qint64 inOffset = distance(clip.start, clip.inPoint());
        // In and out count in the media, start and end on the timeline. Media starting at frame
        // 1000, used for 50 frames from 1010 and placed at position 200, gives in 10, out 60,
        // start 200 and end 250.
        const qint64 used = clip.usedFrameCount();
        if (withInOut(clip)) {
            appendNumber(document, item, QStringLiteral("in"), inOffset);
            appendNumber(document, item, QStringLiteral("out"), inOffset + used);
        }
        appendNumber(document, item, QStringLiteral("start"), position);
        appendNumber(document, item, QStringLiteral("end"), position + used);
        if (clip.anamorphic)
            appendTextElement(document, item, QStringLiteral("anamorphic"), QStringLiteral("TRUE"));
        appendTextElement(document, item, QStringLiteral("masterclipid"), masterClipId(clip));
    };

    // A plain sequence lists its media as QuickTime movies; a multiclip
    // sequence names them by the clip's own file name.
    const QString fileNameSuffix = multiclips ? QString() : QStringLiteral(".mov");

    QDomElement video = appendElement(document, media, QStringLiteral("video"));
    // createSequenceFormatElement() reads only the clips and the style, so a record with just
    // these two serves plain and multiclip sequences alike.
    FCPSequenceData formatSource;
    formatSource.clips = clips;
    formatSource.premiereStyle = premiereStyle;
    createSequenceFormatElement(document, video, formatSource);
    QDomElement videoTrack = appendElement(document, video, QStringLiteral("track"));
    qint64 position = 0;
    for (int k = 0; k < clips.size(); ++k) {
        const FCPClipData &clip = clips.at(k);
        // Two counters are in play: k walks the clip list, while i is the index that ids, links
        // and multiclip entries go by.
        const int i = indexes.at(k);
        // Video items use track 0 in their ids and audio items use 1 and up, as the references of
        // createClipItemLinks() expect.
        QDomElement item = createClipItemElement(document, videoTrack, baseId(clip), i, 0);
        appendTimes(item, clip, position);
        // A file is described in full where the document first refers to it,
        // whatever the flavour, so no reference is left without its file.
        appendFileElement(document, item, clip, true, context, fileNameSuffix);
        createSourceTrackElement(document, item);
        createClipItemLinks(document, item, clip, baseId(clip), i, true);
        if (multiclips) {
            const FCPMultiClipData &entry = multiclips->entries.at(i);
            // A second multiclip sequence in a project asks for the same names again and gets
            // "multiclip0-2" instead of "multiclip0". The claimed id is stored before use, so the
            // video and audio items agree.
            multiclipIds.insert(i, context.claimMulticlipId(QStringLiteral("multiclip%1").arg(i)));
            QDomElement multiclip = createMultiClipElement(document, item, multiclipIds.value(i));
            appendTextElement(document, multiclip, QStringLiteral("name"), entry.name);
            appendTextElement(document, multiclip, QStringLiteral("collapsed"), QStringLiteral("FALSE"));
            appendTextElement(document, multiclip, QStringLiteral("synctype"), QStringLiteral("3"));
            // Angles in ascending id; of two angles with one id the later wins.
            QMap<qint32, FCPClipData> byId;
            for (const FCPClipData &angleClip : entry.clips)
                byId.insert(angleClip.id, angleClip);
            for (const FCPClipData &angleClip : qAsConst(byId)) {
                QDomElement angle = appendElement(document, multiclip, QStringLiteral("angle"));
                // The map has put the angles in a new order, so the active one is found by its id
                // and need not come first.
                if (angleClip.id == entry.clips.first().id) {
                    appendTextElement(document, angle, QStringLiteral("activevideoangle"), QStringLiteral("TRUE"));
                    appendTextElement(document, angle, QStringLiteral("activeaudioangle"), QStringLiteral("TRUE"));
                }
                WriteClipContext angleContext;
                angleContext.multiclipName = entry.name;
                angleContext.linkClipIndex = 0;
                // The angle is written without angles of its own. The link index 0 gives it source
                // tracks, links and, for its audio items, pan filters.
                writeClip(document, angle, angleClip, {}, angleContext, context);
            }
            appendTextElement(document, multiclip, QStringLiteral("masterclipid"), masterClipId(clip));
        }
        position += clip.usedFrameCount();
    }

    // Every clip of the timeline counts towards the number of audio tracks.
    int tracks = 0;
    for (const FCPClipData &clip : clips)
        tracks = qMax(tracks, clip.audio.channelCount());
    // A timeline without any sound gets no audio element.
    if (tracks <= 0)
        return;
    QDomElement audio = appendElement(document, media, QStringLiteral("audio"));
    // One format is written for all tracks, taken from the first clip's audio.
    createAudioFormatElement(document, audio, clips.first().audio);
    for (int t = 1; t <= tracks; ++t) {
        QDomElement track = appendElement(document, audio, QStringLiteral("track"));
        appendTextElement(document, track, QStringLiteral("enabled"), QStringLiteral("TRUE"));
        // Each track starts counting from zero, as it lays out the same timeline again.
        qint64 audioPosition = 0;
        for (int k = 0; k < clips.size(); ++k) {
            const FCPClipData &clip = clips.at(k);
            const int i = indexes.at(k);
            // A clip with fewer channels is left out of this track but still takes up its time.
            // With clips of 100, 50 and 80 frames and 2, 1 and 2 channels, track 2 has the first
            // clip at 0 and the third at 150, with a gap between them.
            if (clip.audio.channelCount() >= t) {
                QDomElement item = createClipItemElement(document, track, baseId(clip), i, t);
                appendTimes(item, clip, audioPosition);
                appendFileElement(document, item, clip, true, context, fileNameSuffix);
                // Premiere-style timelines carry no pan filter on their audio items.
                if (!premiereStyle)
                    createAudioPanFilterElement(document, item);
                createAudioSourceTrackElement(document, item, t);
                // In a plain sequence the links stand on the video item alone; in a multiclip
                // sequence each audio item repeats them and also refers to its multiclip.
                if (multiclips) {
                    createClipItemLinks(document, item, clip, baseId(clip), i, true);
                    createMultiClipElement(document, item, multiclipIds.value(i));
                }
            }
            // This has to run for skipped clips too, or the later audio would slide out of step
            // with the picture.
            audioPosition += clip.usedFrameCount();
        }
    }
}

} // namespace NLE::FCP
