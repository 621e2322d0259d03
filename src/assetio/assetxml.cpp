/*
 * Writes clips, images and files as one XML document and reads part of it back. assetsToXML() puts
 * everything under one root; the clip and image writers call fileToXML() for their files, with the
 * asset header switched off for those. ExportOptions decide which parts appear. The readers find
 * elements by tag name, so a tag renamed in a writer has to change in its reader too. Less is read
 * than written: clipsFromXML() takes back no clip timecodes, dates or status, and images and files
 * come back only as comment and custom values.
 */
#include "assetio/assetxml.h"

#include "assetio/colournames.h"
#include "assetio/kelmxml.h"
#include "assetio/logentryexport.h"
#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "assetio/thumbnailurl.h"
#include "data/resourcelocation.h"
#include "media/audioencoding.h"
#include "util/dom.h"
#include "util/utilities.h"
#include "util/secretmask.h"

#include <QDebug>
#include <QFileInfo>
#include <QSet>

namespace {

using namespace Util::Dom;

// There is no validity check here, unlike in the CSV export's validTimeText(), so the text of an
// unset time is whatever toString() gives for it.
QString timeText(const Media::Timecode &time) { return time.toString(Media::Timecode::FormatWithRate); }

void appendInt64(QDomDocument &document, QDomElement &parent, const QString &tag, qint64 value)
{
    // A file of 3221225472 bytes is beyond a 32-bit int, whose limit is 2147483647; as qint64 it
    // keeps its value.
    appendTextElement(document, parent, tag, QString::number(value));
}

//! The direct children of an element with this tag name.
QList<QDomElement> children(const QDomElement &element, const QString &tag)
{
    // elementsByTagName() would also return deeper descendants, so the siblings are walked
    // instead.
    QList<QDomElement> result;
    for (QDomElement child = element.firstChildElement(tag); !child.isNull(); child = child.nextSiblingElement(tag))
        result.append(child);
    return result;
}

//! The text of the first descendant of this name when it has a text child.
bool presentText(const QDomElement &element, const QString &tag, QString *text)
{
    // Searches all levels below the element and looks at the first match only. An empty first
    // match therefore gives false even if a later one has text. On false, text is left as it was,
    // so callers must test the result before using it.
    const QDomNodeList list = element.elementsByTagName(tag);
    if (list.isEmpty())
        return false;
    const QDomNode first = list.at(0).firstChild();
    if (first.isNull() || !first.isText())
        return false;
    *text = first.toText().data();
    return true;
}

//! A "markers" block in the timecode form of capture markers.
bool isCaptureMarkerBlock(const QDomElement &block)
{
    // One marker with a "timecode" element is enough to decide for the whole block. A block
    // without markers counts as log entries.
    const QDomNodeList markers = block.elementsByTagName(QStringLiteral("marker"));
    for (int i = 0; i < markers.size(); ++i) {
        if (!markers.at(i).toElement().elementsByTagName(QStringLiteral("timecode")).isEmpty())
            return true;
    }
    return false;
}

// Gives one asset for each element with this tag at any depth, in document order. An element with
// neither comment nor custom values still adds an empty asset, so positions in the list match
// positions in the document.
QList<Kelm::AssetData> assetHeadersFromXML(const QDomDocument &document, const QString &tag, bool debugComments)
{
    QList<Kelm::AssetData> assets;
    const QDomNodeList elements = document.elementsByTagName(tag);
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        Kelm::AssetData asset;
        QString comment;
        if (presentText(element, QStringLiteral("comments"), &comment)) {
            asset.setComment(comment);
            // Only a masked excerpt of the comment goes to the log, not the comment itself.
            if (debugComments)
                qDebug() << "comments" << Util::maskedExcerpt(comment);
        }
        const QDomElement custom = childElement(element, QStringLiteral("custom"));
        if (!custom.isNull())
            asset.setCustom(AssetIO::customFromXML(custom));
        assets.append(asset);
    }
    return assets;
}

// Shared by the three readers that take bytes. The return type is that of the reader, so
// unreadable bytes give an empty list, which looks the same as a document without matching
// elements. The reader is passed by name, so overloading one of those functions would leave the
// template unable to choose.
template<typename Reader>
auto fromBytes(const QByteArray &bytes, Reader reader) -> decltype(reader(QDomDocument()))
{
    QDomDocument document;
    if (!readXMLFile(document, bytes))
        return {};
    return reader(document);
}

} // namespace

namespace AssetIO {

// For files nested in a clip or an image, whose own element already carries the header. Custom
// values are part of the header, so they go too; the other switches stay as they are.
ExportOptions withoutAssetHeader(const ExportOptions &options)
{
    ExportOptions copy = options;
    copy.assetHeader = false;
    return copy;
}

// Turns the period's frame count into a timecode at the rate of its start. An invalid period, or
// one with an invalid end, gives an invalid timecode, so callers need not check first.
Media::Timecode inclusiveDuration(const Media::TimecodePeriod &period)
{
    if (!period.isValid() || !period.start().isValid() || !period.end().isValid())
        return Media::Timecode();
    return Media::Timecode::fromFrames(period.frameCount(), period.start().frameRate());
}

Media::Timecode clipDuration(const Kelm::ClipData &clip) { return inclusiveDuration(clip.timecodePeriod()); }

void assetHeaderToXML(QDomDocument &document, QDomElement &parent, const Kelm::AssetData &asset,
                      const ExportOptions &options, int statusFlags)
{
    // This switch covers the custom values as well: they appear only when both assetHeader and
    // customMetadata are on.
    if (!options.assetHeader)
        return;
    appendTextElement(document, parent, QStringLiteral("status"), Kelm::AssetData::statusText(statusFlags));
    appendTextElement(document, parent, QStringLiteral("comments"), asset.comment());
    appendTextElement(document, parent, QStringLiteral("thumbnail"), thumbnailUrl(asset.thumbnail()));
    if (options.customMetadata)
        customToXML(document, parent, asset, options.clipFieldNames);
}

void locationsToXML(QDomDocument &document, QDomElement &parent, const QList<Kelm::LocationData> &locations,
                    const QString &elementName)
{
    // Used for present and for gone locations, which differ only in the element name. An empty
    // list writes nothing, not even an empty element.
    for (const Kelm::LocationData &location : locations) {
        QDomElement element = appendElement(document, parent, elementName);
        QDomElement space = appendElement(document, element, QStringLiteral("mediaspace"));
        appendTextElement(document, space, QStringLiteral("name"), location.mediaSpaceName());
        appendTextElement(document, space, QStringLiteral("id"), Util::uuidString(location.mediaSpaceUuid()));
        // The last part of the path: "/a/b.mov" gives "b.mov". clipsFromXML() looks for this
        // element to get the name of a clip's video file.
        appendTextElement(document, element, QStringLiteral("filename"), QFileInfo(location.userpath()).fileName());
        appendTextElement(document, element, QStringLiteral("path"), location.userpath());
        appendTextElement(document, element, QStringLiteral("user"), location.username());
    }
}

void fileToXML(QDomDocument &document, QDomElement &parent, const Kelm::FileLocationData &file,
               const ExportOptions &options)
{
    // With files switched off nothing is written at all, so locations and backups disappear too,
    // whatever their own switches say.
    if (!options.files)
        return;
    const Kelm::FileData &data = file.fileData();
    QDomElement element = appendElement(document, parent, QStringLiteral("file"));
    // The proxy bit is added to the file's flags before they become text, so the status is worded
    // as if that bit were set even when it is not.
    assetHeaderToXML(document, element, data.asset(), options, file.statusFlags() | Kelm::FileData::StatusProxy);
    appendTextElement(document, element, QStringLiteral("type"), data.type().name());
    appendTextElement(document, element, QStringLiteral("hash"), QString::fromLatin1(data.hash()));
    appendDateTimeElement(document, element, QStringLiteral("created"), data.created());
    appendDateTimeElement(document, element, QStringLiteral("modified"), data.modified());
    appendInt64(document, element, QStringLiteral("size"), data.filesize());
    if (options.locations)
        locationsToXML(document, element, file.locations(), QStringLiteral("location"));
    if (options.goneLocations)
        locationsToXML(document, element, file.goneLocations(), QStringLiteral("gone_location"));
    if (options.backups) {
        for (const Kelm::BackupLocationData &backup : file.backupLocations()) {
            QDomElement b = appendElement(document, element, QStringLiteral("backup"));
            // Every type other than Tape is written as "disk". The list of tapes follows only for
            // a tape backup.
            const bool tape = backup.backupType() == Kelm::BackupLocationData::Tape;
            appendTextElement(document, b, QStringLiteral("type"), tape ? QStringLiteral("tape") : QStringLiteral("disk"));
            appendTextElement(document, b, QStringLiteral("tag"), backup.tag());
            appendTextElement(document, b, QStringLiteral("path"), backup.path());
            appendDateTimeElement(document, b, QStringLiteral("date"), backup.when());
            if (tape)
                appendTextElement(document, b, QStringLiteral("tapes"), backup.tapes().join(QLatin1Char(',')));
        }
    }
}

void markersXMLBlock(QDomDocument &document, QDomElement &parent, const QList<Kelm::OldCaptureMarker> &markers,
                     const ExportOptions &options)
{
    // No block is written for an empty list, and the first() calls below rely on that. The markers
    // follow the log entry switch; they have none of their own.
    if (markers.isEmpty() || !options.logEntries)
        return;
    QDomElement block = appendElement(document, parent, QStringLiteral("markers"));
    // One capture number stands for the whole block and is taken from the first marker, so the
    // markers passed in should belong to one capture. Without a positive number the element is
    // left out.
    if (markers.first().captureID() > 0)
        appendNumberElement(document, block, QStringLiteral("capture"), markers.first().captureID());
    for (const Kelm::OldCaptureMarker &marker : markers) {
        QDomElement element = appendElement(document, block, QStringLiteral("marker"));
        // This element is what tells the reader that the block holds capture markers. Without it,
        // isCaptureMarkerBlock() would send the block to the log entries.
        appendTextElement(document, element, QStringLiteral("timecode"), timeText(marker.time()));
        appendTextElement(document, element, QStringLiteral("comment"), marker.comment());
        // A marker without a colour gets an empty element instead of the name of some default.
        appendTextElement(document, element, QStringLiteral("color"),
                          marker.color().isValid() ? markerColourName(marker.color()) : QString());
        if (options.customMetadata)
            customToXML(document, element, marker, options.markerFieldNames);
    }
}

// Writes the clip's own values first, then video, audio and data with their files, then log
// entries and markers. Video is described by its first track only. Blocks for tracks the clip does
// not have are left out.
void clipToXML(QDomDocument &document, QDomElement &parent, const Kelm::ClipData &clip,
               const QList<Kelm::LogEntryData> &logEntries, const QList<Kelm::OldCaptureMarker> &markers,
               const ExportOptions &options)
{
    QDomElement element = appendElement(document, parent, QStringLiteral("clip"));
    appendTextElement(document, element, QStringLiteral("clipname"), clip.metadata().clipName());
    const QString proxy = clip.proxy(Kelm::ClipData::Proxy);
    // Without a proxy the element stays empty; otherwise a bare server address would look like a
    // usable link.
    appendTextElement(document, element, QStringLiteral("proxy"),
                      proxy.isEmpty() ? QString() : proxyServerUrl() + ResourceLocation::pathFor(ResourceLocation::Proxy, proxy));
    assetHeaderToXML(document, element, clip.asset(), options, clip.statusFlags());
    appendTextElement(document, element, QStringLiteral("scene"), clip.metadata().scene());
    appendTextElement(document, element, QStringLiteral("take"), clip.metadata().take());
    appendTextElement(document, element, QStringLiteral("project"), clip.capture().project());
    appendTextElement(document, element, QStringLiteral("tape"), clip.capture().tape());
    appendDateTimeElement(document, element, QStringLiteral("captured"), clip.metadata().captured());
    appendTextElement(document, element, QStringLiteral("timecode_start"), timeText(clip.timecodeStart()));
    appendTextElement(document, element, QStringLiteral("timecode_in"), timeText(clip.metadata().timecodeIn()));
    appendTextElement(document, element, QStringLiteral("timecode_out"), timeText(clip.metadata().timecodeOut()));
    appendTextElement(document, element, QStringLiteral("timecode_end"), timeText(clip.timecodeEnd()));
    appendTextElement(document, element, QStringLiteral("duration"), timeText(clipDuration(clip)));

    const ExportOptions nested = withoutAssetHeader(options);
    // Ids of the files already written for this clip. With video in file 7 and audio tracks in
    // files 7, 8 and 8, the audio block holds file 8 once and file 7 appears only under video.
    QSet<int> written;
    if (!clip.video().isEmpty()) {
        const Kelm::VideoEssenceData &video = clip.video().first();
        QDomElement v = appendElement(document, element, QStringLiteral("video"));
        appendNumberElement(document, v, QStringLiteral("width"), video.size().width());
        appendNumberElement(document, v, QStringLiteral("height"), video.size().height());
        appendTextElement(document, v, QStringLiteral("framerate"), video.frameRate().toRationalString());
        appendTextElement(document, v, QStringLiteral("display_aspect_ratio"), video.aspectRatio().toString());
        const Media::Encoding encoding = video.encoding();
        appendTextElement(document, v, QStringLiteral("codec"),
                          encoding.isNull() || encoding.displayName().isEmpty() ? video.videoCodec()
                                                                                : encoding.displayName());
        fileToXML(document, v, video.file(), nested);
        written.insert(video.fileID());
    }
    if (!clip.audio().isEmpty()) {
        const Kelm::AudioEssenceData &first = clip.audio().first();
        QDomElement a = appendElement(document, element, QStringLiteral("audio"));
        // Counts every track, including those whose file is skipped below, so this number can be
        // higher than the number of file elements. Bit depth and sample rate are those of the
        // first track.
        appendNumberElement(document, a, QStringLiteral("tracks"), clip.audio().size());
        appendNumberElement(document, a, QStringLiteral("bits"), first.bitDepth());
        appendNumberElement(document, a, QStringLiteral("samplerate"), first.sampleRate());
        const auto encoding = first.audioEncoding();
        appendTextElement(document, a, QStringLiteral("compression"),
                          encoding.isNull() ? first.compression().toUpper() : encoding.displayName());
        for (const Kelm::AudioEssenceData &track : clip.audio()) {
            // The set is shared with the video block above and the data block below, so a file
            // goes to the first block that needs it.
            if (written.contains(track.fileID()))
                continue;
            fileToXML(document, a, track.file(), nested);
            written.insert(track.fileID());
        }
    }
    if (!clip.data().isEmpty()) {
        QDomElement d = appendElement(document, element, QStringLiteral("data"));
        appendNumberElement(document, d, QStringLiteral("tracks"), clip.data().size());
        for (const Kelm::DataEssenceData &track : clip.data()) {
            if (written.contains(track.fileID()))
                continue;
            fileToXML(document, d, track.file(), nested);
            written.insert(track.fileID());
        }
    }
    // Log entries and markers go into blocks of their own, which clipsFromXML() tells apart again
    // by their form.
    logEntriesXMLBlock(document, element, logEntries, options);
    markersXMLBlock(document, element, markers, options);
}

void imageToXML(QDomDocument &document, QDomElement &parent, const Kelm::ImageEssenceData &image,
                const ExportOptions &options)
{
    QDomElement element = appendElement(document, parent, QStringLiteral("image"));
    // The header belongs to the image, so the file below is written without one. The status,
    // though, comes from the file's flags, again with the proxy bit added.
    assetHeaderToXML(document, element, image.asset(), options, image.file().statusFlags() | Kelm::FileData::StatusProxy);
    appendNumberElement(document, element, QStringLiteral("width"), image.size().width());
    appendNumberElement(document, element, QStringLiteral("height"), image.size().height());
    appendTextElement(document, element, QStringLiteral("preview"), thumbnailUrl(image.thumbnail()));
    fileToXML(document, element, image.file(), withoutAssetHeader(options));
}

QByteArray assetsToXML(const QList<ClipLogData> &clips, const QList<Kelm::ImageEssenceData> &images,
                       const QList<Kelm::FileLocationData> &files, const ExportOptions &options)
{
    QDomDocument document(QStringLiteral("kelm"));
    QDomElement root = createRootElement(document);
    for (const ClipLogData &clip : clips)
        clipToXML(document, root, clip.clip, clip.logEntries, clip.markers, options);
    for (const Kelm::ImageEssenceData &image : images)
        imageToXML(document, root, image, options);
    // These files stand directly under the root and get the unchanged options, so they carry their
    // own header, unlike files inside a clip or an image. If options.files is off, none of them is
    // written.
    for (const Kelm::FileLocationData &file : files)
        fileToXML(document, root, file, options);
    return xmlDocumentBytes(document);
}

// Gives one result per "clip" element in document order. Each value is set only when its element
// has text, so a missing or empty element leaves the clip's default. An element with nothing
// usable in it still gives a clip.
QList<ClipLogData> clipsFromXML(const QDomDocument &document)
{
    const int version = xmlVersion(document);
    QList<ClipLogData> clips;
    const QDomNodeList elements = document.elementsByTagName(QStringLiteral("clip"));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        ClipLogData result;
        Kelm::ClipData &clip = result.clip;
        // Reused for every lookup. It may still hold the previous value after a failed one, so it
        // is read only when presentText() returned true.
        QString text;
        if (presentText(element, QStringLiteral("clipname"), &text))
            clip.metadata().setClipName(text);
        if (presentText(element, QStringLiteral("comments"), &text))
            clip.asset().setComment(text);
        const QDomElement custom = childElement(element, QStringLiteral("custom"));
        if (!custom.isNull())
            clip.asset().setCustom(customFromXML(custom));
        if (presentText(element, QStringLiteral("scene"), &text))
            clip.metadata().setScene(text);
        if (presentText(element, QStringLiteral("take"), &text))
            clip.metadata().setTake(text);
        if (presentText(element, QStringLiteral("project"), &text))
            clip.capture().setProject(text);
        if (presentText(element, QStringLiteral("tape"), &text))
            clip.capture().setTape(text);
        const QDomNodeList videos = element.elementsByTagName(QStringLiteral("video"));
        // A video is made only for exactly one video block with a file name in it. An export
        // without locations has no such name, so its clips come back without video.
        if (videos.size() == 1 && presentText(videos.at(0).toElement(), QStringLiteral("filename"), &text)
            && !text.isEmpty()) {
            Kelm::FileLocationData file;
            // The name is all that is taken from the file, so the location holds that and
            // otherwise empty or -1 arguments. Size, codec and frame rate are not read back.
            file.addLocation(Kelm::LocationData(-1, -1, QString(), QUuid(), QString(), text, false, QDateTime(),
                                                QVariant()));
            Kelm::VideoEssenceData video;
            video.setFile(file);
            clip.setVideo({video});
        }
        const QDomNodeList logEntryBlocks = element.elementsByTagName(QStringLiteral("logentries"));
        // The document's version goes along, because the entries are read according to it. Entries
        // found in "markers" blocks below are added to the same list.
        if (logEntryBlocks.size() == 1)
            result.logEntries += logEntriesFromXML(logEntryBlocks.at(0).toElement(), version);
        // The writer puts log entries and markers in two blocks of their own;
        // each block's form says which it is.
        for (const QDomElement &block : children(element, QStringLiteral("markers"))) {
            if (isCaptureMarkerBlock(block)) {
                // Capture markers are read as version 1 whatever the document's version is. The
                // list arrives as log entries, of which the in time, comment, colour and custom
                // values are carried over into the marker.
                for (const Kelm::LogEntryData &entry : markerListFromXML(block, 1)) {
                    Kelm::OldCaptureMarker marker(entry.inTime(), entry.comment(), entry.color());
                    marker.setCustom(entry.custom());
                    result.markers.append(marker);
                }
            } else {
                // Version 1 is kept for the capture form above, so a version 1 document has its
                // other blocks read as 2. A document of version 3 passes 3 on unchanged.
                result.logEntries += markerListFromXML(block, version == 1 ? 2 : version);
            }
        }
        clips.append(result);
    }
    return clips;
}

// Bytes that can't be read as XML give an empty list, not an error.
QList<ClipLogData> clipsFromXMLData(const QByteArray &bytes) { return fromBytes(bytes, clipsFromXML); }

// Returns the images' comments and custom values only; width, height and files are not read. The
// last argument turns on the masked log of comments.
QList<Kelm::AssetData> imagesFromXML(const QDomDocument &document)
{
    return assetHeadersFromXML(document, QStringLiteral("image"), true);
}

QList<Kelm::AssetData> imagesFromXMLData(const QByteArray &bytes) { return fromBytes(bytes, imagesFromXML); }

// Also finds the files nested in clips and images. Those were written without a header, so they
// normally give empty assets between the filled ones, and the list is longer than the number of
// files under the root.
QList<Kelm::AssetData> filesFromXML(const QDomDocument &document)
{
    return assetHeadersFromXML(document, QStringLiteral("file"), false);
}

QList<Kelm::AssetData> filesFromXMLData(const QByteArray &bytes) { return fromBytes(bytes, filesFromXML); }

} // namespace AssetIO
