/*
 * Reads P2 cards: it finds a clip's files in the sibling folders of CONTENTS, reads its XML into
 * clip information, and follows the links between clips to put a recording back together. The
 * clip's name ties the files together, and from a video path the other folders are reached by
 * going up to CONTENTS and down again. The IDs and names found in the clip XML files are gathered
 * on first need and then shared by the link lookup, the card count and merge. Merge uses them to
 * join cards whose clips refer to each other.
 */
#include "devices/p2structure.h"

#include "devices/devicexml.h"
#include "devices/pcmbits.h"
#include "devices/p2spannedstructure.h"
#include "devices/structureasset.h"
#include "devices/structurelocation.h"
#include "media/encodings.h"
#include "media/timecode.h"
#include "util/imageutils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString p2Contents = QStringLiteral("CONTENTS");

//! A card path prefix ends in "/" so that CARD never claims CARD2.
QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// One row ties a codec string, matched exactly, to the function that makes its encoding. The
// second function is null where the string alone settles the encoding.
struct P2Codec
{
    const char *codec;
    Media::Encoding (*encoding)();
    //! DV50 is PAL at a nominal 25 frames a second.
    Media::Encoding (*pal)();
};

using namespace Media::Encodings;

const P2Codec p2Codecs[] = {
    {"DV25_411", &dv25_ntsc, nullptr},
    {"DV25_420", &dv25_pal_consumer, nullptr},
    {"DV50_422", &dv50_ntsc, &dv50_pal},
    {"DV100_1080/59.94i", &dv100_ntsc_1080i, nullptr},
    {"DV100_1080/50i", &dv100_pal_1080i, nullptr},
    {"DV100_720/59.94p", &dv100_ntsc_720p, nullptr},
    {"DV100_720/50p", &dv100_pal_720p, nullptr},
};

Media::Encoding p2Encoding(const QString &codec, const QString &codecClass, const Media::FrameRate &rate,
                           bool progressive)
{
    for (const P2Codec &row : p2Codecs) {
        // "DV50_422" does not tell PAL from NTSC, so a nominal rate of 25 picks dv50_pal and
        // another rate picks dv50_ntsc.
        if (codec == QLatin1String(row.codec))
            return row.pal && rate.nominalFps() == 25 ? row.pal() : row.encoding();
    }
    // Codecs outside the table are told apart by their class, 50 or 100, and by "720" in the
    // string. The progressive flag counts only for 1080: class 100 with "720" gives avc100_720p
    // either way.
    const bool is720 = codec.contains(QLatin1String("720"));
    if (codecClass == QLatin1String("50"))
        return is720 ? avc50_720p() : progressive ? avc50_1080p() : avc50_1080i();
    if (codecClass == QLatin1String("100"))
        return is720 ? avc100_720p() : progressive ? avc100_1080p() : avc100_1080i();
    qWarning() << "P2: unsupported codec string:" << codec << codecClass;
    return Media::Encoding();
}

QString shownName(const QDomDocument &document)
{
    const QString clipName = DeviceXML::elementText(document, QStringLiteral("ClipName"));
    const QString userName = DeviceXML::elementText(document, QStringLiteral("UserClipName"));
    const QString globalId = DeviceXML::elementText(document, QStringLiteral("GlobalClipID"));
    // A user name that merely repeats the global ID is no name for people, so the clip name stands
    // in. Two empty texts are equal as well and also lead to the clip name.
    return userName == globalId ? clipName : userName;
}

// Lookups that start here and go down step by step meet the clip's own ClipName, and not the
// ClipName of a linked clip deeper in the same document.
QDomElement clipContent(const QDomDocument &document)
{
    return DeviceXML::singleElement(DeviceXML::rootElement(document, QStringLiteral("P2Main")),
                                    QStringLiteral("ClipContent"));
}

} // namespace

// The root path is kept with a closing slash, so "CONTENTS/..." can be appended directly. An empty
// path stays empty, since a slash alone would name the file system's root.
P2Structure::Clip::Clip(const QString &name, const QString &rootPath, const StructurePtr &structure)
    : name(name), rootPath(rootPath.isEmpty() ? rootPath : withSlash(rootPath)), structure(structure)
{
}

P2Structure::P2Structure(const QDir &root) : LeafStructure(root) {}

P2Structure::P2Structure() = default;

P2Structure::~P2Structure() = default;

bool P2Structure::isValid() const
{
    return hasVideoFiles();
}

QDir P2Structure::videoFolder() const
{
    return enterExisting(rootDirectory(), {p2Contents, QStringLiteral("VIDEO")});
}

Structure::Description P2Structure::description() const
{
    Description description = simpleDescription(QCoreApplication::translate("Device", "P2"));
    QDir clips = rootDirectory();
    if (enterInside(clips, {p2Contents, QStringLiteral("CLIP")}, rootDirectory())) {
        // The model is taken from the first clip XML in name order and stays unset when there is
        // none to read.
        const QStringList names = fileNames(clips, {QStringLiteral("*.XML")});
        if (!names.isEmpty()) {
            const QDomDocument document = DeviceXML::readClipData(clips.absoluteFilePath(names.first()));
            if (!document.isNull())
                description.model = DeviceXML::elementText(document, QStringLiteral("ModelName"));
        }
    }
    const QList<StructurePtr> leaves = leafStructures();
    QStringList roots;
    for (const StructurePtr &leaf : leaves)
        roots.append(leaf->rootDirectory().absolutePath());
    const QString first = roots.value(0);
    // The card number is the place of the first leaf's root among all roots sorted by path. With
    // leaves /media/B and /media/A, B sorts second and the number is 2. Without leaves, qMax turns
    // the -1 of indexOf into 0 and the number is 1.
    std::sort(roots.begin(), roots.end());
    description.cardNumber = 1 + qMax(0, roots.indexOf(first));
    // IDs still external mean that linked clips lie on cards that are not here, so the total is
    // not known and 0 is given.
    description.cardCount = getExternalClipIds().isEmpty() ? leaves.size() : 0;
    return description;
}

// Leads from a file directly in CONTENTS/VIDEO to a folder beside VIDEO: for
// /card/CONTENTS/VIDEO/0001AB.MXF and "AUDIO" that is /card/CONTENTS/AUDIO. It starts from the
// file's path and not from rootDirectory(), so it also works for a clip on another card of a span.
// The folder is changed on failure too, so use it only after a true result.
bool P2Structure::siblingFolder(const QString &videoPath, const QString &sibling, QDir *folder)
{
    *folder = QFileInfo(videoPath).absoluteDir();
    if (folder->dirName() != QLatin1String("VIDEO") || !folder->cdUp() || folder->dirName() != p2Contents)
        return false;
    return enterInside(*folder, {sibling}, QDir(folder->absoluteFilePath(QStringLiteral(".."))));
}

QString P2Structure::metaDataFile(const QString &clipName) const
{
    QDir clips;
    if (!siblingFolder(clipName, QStringLiteral("CLIP"), &clips)) {
        qWarning() << "P2Structure: didn't find clips dir";
        return QString();
    }
    // The path is built from the name alone; whether the XML exists is for the reader to find out.
    return clips.absoluteFilePath(QFileInfo(clipName).completeBaseName() + QStringLiteral(".XML"));
}

QString P2Structure::proxyFile(const QString &clipName) const
{
    QDir proxy;
    if (!siblingFolder(clipName, QStringLiteral("PROXY"), &proxy))
        qWarning() << "P2Structure: didn't find proxy dir";
    return QString();
}

// The channel, counted from 0, is appended to the clip name with two digits: channel 3 of
// 0001AB.MXF is 0001AB03.MXF. The result is empty for a channel out of range or a file that does
// not exist.
QString P2Structure::audioFile(const QString &videoPath, int channel) const
{
    QDir audio;
    if (channel < 0 || channel >= MaxChannels || !siblingFolder(videoPath, QStringLiteral("AUDIO"), &audio))
        return QString();
    const QString name = QStringLiteral("%1%2.MXF").arg(QFileInfo(videoPath).completeBaseName()).arg(channel, 2, 10, QLatin1Char('0'));
    return QFileInfo(audio.filePath(name)).isFile() ? audio.absoluteFilePath(name) : QString();
}

QStringList P2Structure::audioFiles(const QString &videoPath) const
{
    QDir audio;
    if (!siblingFolder(videoPath, QStringLiteral("AUDIO"), &audio)) {
        qWarning() << "P2Structure: didn't find audio dir";
        return {};
    }
    // A missing channel file does not hide the channels after it.
    QStringList result;
    // With gaps, a position in the list is not the channel number: if only 00 and 02 exist, the
    // second entry is channel 2.
    for (int channel = 0; channel < MaxChannels; ++channel) {
        const QString file = audioFile(videoPath, channel);
        if (!file.isEmpty())
            result.append(file);
    }
    return result;
}

QString P2Structure::iconFile(const QString &videoPath, const QString &format) const
{
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    QDir icons;
    if (!siblingFolder(videoPath, QStringLiteral("ICON"), &icons))
        return QString();
    // The format is text from the clip's XML and becomes part of a file name, so it must be a
    // plain suffix. "BMP" passes; an empty text or one with a slash or a dot does not. The log
    // shows 16 characters at most.
    if (!plainSuffix.match(format).hasMatch()) {
        qWarning() << "P2Structure: ignoring thumbnail format" << format.left(16);
        return QString();
    }
    return icons.absoluteFilePath(QFileInfo(videoPath).completeBaseName() + QLatin1Char('.') + format);
}

// Works from the path alone, without touching the disk. A file outside this card's VIDEO and AUDIO
// folders gives an empty clip.
P2Structure::Clip P2Structure::clipForLocation(const StructureLocation &location) const
{
    const QString base = location.fileInfo().completeBaseName();
    const QString root = withSlash(rootDirectory().absolutePath());
    QString name;
    if (location.path().startsWith(root + QStringLiteral("CONTENTS/VIDEO/")))
        name = base;
    else if (location.path().startsWith(root + QStringLiteral("CONTENTS/AUDIO/")))
        name = base.chopped(qMin(2, base.size()));
    if (name.isEmpty())
        return Clip();
    return Clip(name, rootDirectory().absolutePath(), StructurePtr(const_cast<P2Structure *>(this)));
}

QDomDocument P2Structure::clipXml(const Clip &clip) const
{
    // A clip of another card gets a null document. P2SpannedStructure relies on this to find the
    // side that holds the clip.
    if (!clip.isValid() || !clip.rootPath.startsWith(withSlash(rootDirectory().absolutePath())))
        return QDomDocument();
    QDir clips(clip.rootPath);
    if (!enterInside(clips, {p2Contents, QStringLiteral("CLIP")}, rootDirectory()))
        return QDomDocument();
    const QString path = clips.absoluteFilePath(clip.name + QStringLiteral(".XML"));
    const QFileInfo info(path);
    // A clip XML rewritten on the card (a camera appending a shot) is read again.
    auto cached = m_clipXmlCache.find(clip.name);
    if (cached != m_clipXmlCache.end() && cached->modified == info.lastModified() && cached->size == info.size())
        return cached->document;
    CachedXml entry;
    entry.document = DeviceXML::readClipData(path);
    entry.modified = info.lastModified();
    // A missing file is stored with size -1, while QFileInfo reports 0 for it, so the entry never
    // matches and the file is looked for again on the next call. An XML that exists but cannot be
    // read stays cached as null until its time or size changes.
    entry.size = info.exists() ? info.size() : -1;
    m_clipXmlCache.insert(clip.name, entry);
    return entry.document;
}

// Names the audio files from the channel count without checking the disk: a count of 2 for clip
// 0001AB gives 0001AB00.MXF and 0001AB01.MXF. The count is held between 0 and MaxChannels.
StructureAssetPtr P2Structure::clipAsset(const Clip &clip, int audioChannelCount) const
{
    if (!clip.isValid())
        return StructureAssetPtr();
    const StructureLocation main(clip.structure, clip.rootPath + QStringLiteral("CONTENTS/VIDEO/") + clip.name
                                                     + QStringLiteral(".MXF"));
    QList<StructureLocation> audio;
    for (int i = 0; i < qBound(0, audioChannelCount, MaxChannels); ++i)
        audio.append(StructureLocation(
            clip.structure, clip.rootPath + QStringLiteral("CONTENTS/AUDIO/%1%2.MXF").arg(clip.name).arg(i, 2, 10, QLatin1Char('0'))));
    return StructureAssetPtr(new SingleClipStructureAsset(main, audio, fileType()));
}

// Fills the two ID sets and the map from ClipName to file name, in a single pass over the clip XML
// files. Once an ID is known, later calls return at once; a card without IDs is scanned again each
// time.
void P2Structure::getClipIds() const
{
    if (!m_internalClipIds.isEmpty() || !m_externalClipIds.isEmpty())
        return;
    QDir clips = rootDirectory();
    if (enterInside(clips, {p2Contents, QStringLiteral("CLIP")}, rootDirectory())) {
        QDir listing(clips);
        listing.setNameFilters({QStringLiteral("*.XML")});
        const StructurePtr self(const_cast<P2Structure *>(this));
        for (const QString &entry : listing.entryList()) {
            // The qualified call keeps to this card's own reader, whatever a subclass overrides.
            const QDomDocument document =
                P2Structure::clipXml(Clip(entry.section(QLatin1Char('.'), 0, 0), rootDirectory().absolutePath(), self));
            if (document.isNull())
                continue;
            const QDomNodeList ids = document.elementsByTagName(QStringLiteral("GlobalClipID"));
            for (int i = 0; i < ids.count(); ++i) {
                const QString id = ids.at(i).toElement().text();
                if (id.isEmpty())
                    continue;
                // The first GlobalClipID in the document counts as the clip's own and the later
                // ones as links. For a clip A with Top T and Next B, A goes to the internal set, T
                // and B to the external one. An empty first ID is skipped without moving the next
                // one into its place.
                if (i == 0)
                    m_internalClipIds.insert(id);
                else
                    m_externalClipIds.insert(id);
            }
            const DeviceXML::OptionalString clipName = DeviceXML::optionalText(
                DeviceXML::childElement(clipContent(document), QStringLiteral("ClipName")));
            // The clip's IDs are already recorded at this point, but without a ClipName getClip
            // cannot find its file.
            if (!clipName) {
                qWarning() << "P2Structure::getClipIds: no ClipName element in " << clips.absoluteFilePath(entry);
                continue;
            }
            const QString file = QFileInfo(entry).completeBaseName();
            if (m_clipFiles.contains(*clipName))
                qWarning() << "P2Structure::getClipIds: already have a ClipName mapping for " << *clipName
                           << "  current:" << m_clipFiles.value(*clipName) << "  new:    " << file;
            // When two files carry the same ClipName, the later one replaces the earlier.
            m_clipFiles.insert(*clipName, file);
        }
    }
    // Done after the loop, because a link to a clip on this same card can be recognised only when
    // all files have been read.
    m_externalClipIds.subtract(m_internalClipIds);
    qDebug() << "P2Structure::getClipIds():" << "\n internalClipIds:" << m_internalClipIds
             << "\n externalClipIds:" << m_externalClipIds;
}

QSet<QString> P2Structure::getInternalClipIds() const
{
    getClipIds();
    return m_internalClipIds;
}

QSet<QString> P2Structure::getExternalClipIds() const
{
    getClipIds();
    return m_externalClipIds;
}

// Turns the name and ID from a link into a clip on this card. The name alone is not enough, since
// another card can use the same one, so the ID must also be among the internal IDs here. An empty
// clip means that the link leads elsewhere.
P2Structure::Clip P2Structure::getClip(const QString &clipName, const QString &globalClipId) const
{
    // Fills m_clipFiles, which the next line reads.
    getClipIds();
    const QString file = m_clipFiles.value(clipName);
    if (file.isEmpty()) {
        qWarning() << "P2Structure::getClip: no file name for clip" << clipName;
        return Clip();
    }
    if (!getInternalClipIds().contains(globalClipId))
        return Clip();
    return Clip(file, rootDirectory().absolutePath(), StructurePtr(const_cast<P2Structure *>(this)));
}

// Follows one link, such as Top, Previous or Next, from the clip's Connection element. clipXml and
// getClip are virtual, so in a span the link may end on the other card. A missing link, an
// incomplete one, or one to a card that is not present gives an empty clip, which ends the walks
// in assetForLocation.
P2Structure::Clip P2Structure::relatedClip(const Clip &clip, const QString &relation) const
{
    const QDomDocument document = clipXml(clip);
    if (document.isNull())
        return Clip();
    const QDomElement connection = DeviceXML::singleElement(
        DeviceXML::singleElement(clipContent(document), QStringLiteral("Relation")), QStringLiteral("Connection"));
    const QDomElement related = DeviceXML::singleElement(connection, relation);
    const DeviceXML::OptionalString name =
        DeviceXML::optionalText(DeviceXML::singleElement(related, QStringLiteral("ClipName")));
    const DeviceXML::OptionalString id =
        DeviceXML::optionalText(DeviceXML::singleElement(related, QStringLiteral("GlobalClipID")));
    if (!name || !id)
        return Clip();
    return getClip(*name, *id);
}

// Counts the Audio elements of the essence list, not the files on the card, and limits the count
// to MaxChannels.
int P2Structure::audioChannelCount(const QDomDocument &clipXml)
{
    const QDomElement essence = DeviceXML::singleElement(clipContent(clipXml), QStringLiteral("EssenceList"));
    return qMin(DeviceXML::count(DeviceXML::childElements(essence, QStringLiteral("Audio"))), int(MaxChannels));
}

// Builds the asset of the whole recording from any one of its clips: first go to the earliest clip
// that can be reached, then collect the parts along the Next links. Files other than MXF, and MXF
// files outside the card's layout, stay single files.
StructureAssetPtr P2Structure::assetForLocation(const StructureLocation &location) const
{
    const QFileInfo info = location.fileInfo();
    const QString base = info.completeBaseName();
    if (info.suffix().toLower() != QLatin1String("mxf"))
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    const Clip clip = clipForLocation(location);
    if (!clip.isValid())
        return StructureAssetPtr(new SingleFileStructureAsset(location));

    // The root is part of the key because two cards of a span may hold clips with the same file
    // name.
    const auto key = [](const Clip &c) { return c.rootPath + c.name; };
    Clip first = relatedClip(clip, QStringLiteral("Top"));
    if (!first.isValid()) {
        qWarning() << "P2Structure: no Top metadata file for" << clip.name << "Rewinding to start";
        // The first clip may lie on a card that is not present. For a recording A, B, C with A
        // missing, a start at C steps back to B and stops there, and the asset holds B and C.
        first = clip;
        QSet<QString> passed{key(first)};
        for (Clip previous = relatedClip(first, QStringLiteral("Previous")); previous.isValid();
             previous = relatedClip(first, QStringLiteral("Previous"))) {
            // Links come from the card and may run in a circle; without the set of passed clips
            // the walk would not end.
            if (passed.contains(key(previous))) {
                qWarning() << "P2Structure: Previous links of" << clip.name << "form a loop";
                break;
            }
            passed.insert(key(previous));
            first = previous;
        }
    }
    QList<StructureAssetPtr> parts;
    bool found = false;
    QSet<QString> walked;
    for (Clip current = first; current.isValid(); current = relatedClip(current, QStringLiteral("Next"))) {
        if (walked.contains(key(current))) {
            qWarning() << "P2Structure: Next links of" << clip.name << "form a loop";
            break;
        }
        walked.insert(key(current));
        const QDomDocument document = clipXml(current);
        if (document.isNull()) {
            qWarning() << "P2Structure: no metadata xml for" << clip.name;
            // If the XML is missing before the walk has met the location's clip, the parts so far
            // are dropped and the location becomes a single file. After that point the parts
            // already collected are kept.
            if (!found)
                parts.clear();
            break;
        }
        found = found || current.name == base;
        parts.append(clipAsset(current, audioChannelCount(document)));
    }
    if (parts.isEmpty()) {
        qWarning() << "P2Structure: no clips for" << location.path();
        return StructureAssetPtr(new SingleFileStructureAsset(location));
    }
    // A recording with one part keeps its single-clip asset; two or more are wrapped in a spanned
    // one.
    if (parts.size() == 1)
        return parts.first();
    return StructureAssetPtr(new SpannedClipStructureAsset(parts, {}, fileType()));
}

// Joins two cards into a span when one refers to a clip on the other, and otherwise gives this
// structure back. With A internal and B external here, and B internal there, they join; a link in
// one direction is enough. On a span the ID lookups cover both sides, so a further card can be
// added.
StructurePtr P2Structure::merge(const StructurePtr &other)
{
    const StructurePtr self(this);
    const auto *p2 = dynamic_cast<const P2Structure *>(other.data());
    if (!p2 || p2 == this)
        return self;
    const QSet<QString> mineInternal = getInternalClipIds();
    const QSet<QString> theirsInternal = p2->getInternalClipIds();
    // A shared internal ID means that both hold the same clip, so they are not two parts of a
    // recording.
    if (mineInternal.intersects(theirsInternal))
        return self;
    if (mineInternal.intersects(p2->getExternalClipIds()) || getExternalClipIds().intersects(theirsInternal))
        return StructurePtr(new P2SpannedStructure(self, other));
    return self;
}

Media::ClipInfo P2Structure::readClipMetaData(const QString &clipName) const
{
    const QDomDocument document = sidecarDocument(clipName, "P2");
    if (document.isNull())
        return Media::ClipInfo();
    const QString rateText = DeviceXML::elementText(document, QStringLiteral("FrameRate"));
    // Anything but "false" counts as drop frame, an empty flag included. The choice enters the
    // rate, and with it the frame number of the start timecode.
    const bool drop = DeviceXML::elementAttribute(document, QStringLiteral("FrameRate"), QStringLiteral("DropFrameFlag"),
                                                  true)
                          .toLower()
                      != QLatin1String("false");
    const Media::FrameRate rate = DeviceXML::frameRate(rateText, drop);
    // "59.94p" is progressive and "59.94i" is not; "23.98" carries no letter and is named
    // separately.
    const bool progressive = rateText.endsWith(QLatin1Char('p')) || rateText == QLatin1String("23.98");
    const QString codec = DeviceXML::elementText(document, QStringLiteral("Codec"));
    const QString codecClass = DeviceXML::elementAttribute(document, QStringLiteral("Codec"), QStringLiteral("Class"), true);
    const Media::Encoding encoding = p2Encoding(codec, codecClass, rate, progressive);
    const Media::Timecode start =
        Media::Timecode::fromColonString(DeviceXML::elementText(document, QStringLiteral("StartTimecode")), rate);
    const int duration = DeviceXML::elementText(document, QStringLiteral("Duration")).toInt();

    // The clip's channels are those its essence list names, the same count
    // that makes the clip's audio files.
    const int channels = audioChannelCount(document);
    AudioEncoding audioEncoding = AudioEncoding::unknown();
    int sampleRate = 0;
    if (channels >= 1) {
        sampleRate = DeviceXML::elementText(document, QStringLiteral("SamplingRate")).toInt();
        audioEncoding = pcmEncodingForBits(DeviceXML::elementText(document, QStringLiteral("BitsPerSample")), "P2");
    }
    const QString name = shownName(document);
    Media::ClipInfo info;
    const QString icon = iconFile(clipName, DeviceXML::elementText(document, QStringLiteral("ThumbnailFormat")));
    // iconFile only builds a path, so the file is checked here before the picture is loaded.
    if (!icon.isEmpty() && QFileInfo(icon).isFile())
        info.thumbnail = Util::pictureFromFile(icon, Util::shownPictureBox());
    QDateTime captured;
    const QString created = DeviceXML::elementText(document, QStringLiteral("CreationDate"));
    if (!created.isEmpty())
        captured = DeviceXML::captureDateTime(created);

    qDebug() << "  clipname:       " << name;
    qDebug() << "  encoding:       " << encoding.internalName();
    qDebug() << "  start:          " << start.toString(0);
    qDebug() << "  frame rate:     " << rate.toRationalString();
    qDebug() << "  duration:       " << duration;
    qDebug() << "  audio channels: " << channels;
    qDebug() << "  audio codec:    " << audioEncoding.displayName();
    qDebug() << "  audio sampling: " << sampleRate;
    qDebug() << "  thumbnail:      " << info.thumbnail.size();
    qDebug() << "  captured:       " << (captured.isNull() ? QStringLiteral("not set") : captured.toString(Qt::ISODate));

    info.clipName = name;
    const QUrl videoUrl = QUrl::fromLocalFile(clipName);
    info.videoTracks.append(Media::VideoTrackInfo(Media::TrackLocation(videoUrl, 0), encoding));
    info.rate = rate;
    // A start of -1 marks a timecode that could not be read, as 0 is a valid first frame.
    info.start = start.isValid() ? start.frames() : -1;
    info.duration = duration;
    for (int i = 0; i < channels; ++i) {
        const QString audio = audioFile(clipName, i);
        // A channel without its own file points to the video file but keeps its index, so the
        // number of tracks still matches the XML. With four channels and file 02 missing, the
        // third track uses the video's URL with index 2.
        const QUrl url = audio.isEmpty() ? videoUrl : QUrl::fromLocalFile(audio);
        info.audioTracks.append(Media::AudioTrackInfo(Media::TrackLocation(url, i), 1, sampleRate, std::nullopt,
                                                      audioEncoding, Media::AudioDescriptor()));
    }
    if (!captured.isNull())
        info.created = captured;
    return info;
}

QString P2Structure::userClipName(const QString &clipName) const
{
    // Reads the XML directly, past the cache of clipXml, because it starts from a video path and
    // not from a Clip.
    const QDomDocument document = DeviceXML::readClipData(metaDataFile(clipName));
    return document.isNull() ? QString() : shownName(document);
}

Structure *P2DeviceType::match(const QDir &folder) const
{
    QDir video(folder);
    // The folders alone decide the match, even when VIDEO is empty; isValid is the one that asks
    // for video files.
    if (!Structure::enterInside(video, {p2Contents, QStringLiteral("VIDEO")}, folder))
        return nullptr;
    return new P2Structure(folder);
}

Structure *P2DeviceType::fromJson(const QVariant &json) const
{
    // A single card is tried first and a span second, so this one device type restores both.
    if (Structure *structure = structureFromJsonAs<P2Structure>(json))
        return structure;
    return structureFromJsonAs<P2SpannedStructure>(json);
}
