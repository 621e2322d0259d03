/*
 * Turns clips, images and files into lines of one table with shared columns. Each kind has a
 * function that fills an AssetCSVRow with unformatted values, and assetCSVLine() alone turns such
 * a row into text, so a change of format is made in one place. clipsToCSV() ties this together:
 * headings first, then clips, images and files. Headings and lines must be given the same
 * ExportOptions, since the custom columns depend on them.
 */
#include "assetio/assetcsv.h"

#include "assetio/assetxml.h"
#include "assetio/logentryexport.h"

#include <QSet>

namespace {

// Times are written in UTC whatever zone they carry: 14:00 at two hours ahead of UTC becomes 12:00
// with a trailing Z. An invalid time gives an empty field.
QString dateText(const QDateTime &when)
{
    return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QString();
}

// An invalid time gives an empty field rather than a text that looks like a timecode.
QString validTimeText(const Media::Timecode &time, bool withRate)
{
    if (!time.isValid())
        return QString();
    return time.toString(withRate ? Media::Timecode::FormatWithRate : Media::Timecode::FormatColons);
}

//! The name and status texts the browser shows for an image or a file.
void displayTexts(const QVariant &json, AssetIO::AssetCSVRow &row)
{
    // A key missing from the map gives an empty text, not an error.
    const QVariantMap map = json.toMap();
    row.clipName = map.value(QStringLiteral("display_name")).toString();
    row.status = map.value(QStringLiteral("status_text")).toString();
}

// Fills the columns that images and files have in common. "Captured" is the file's creation time
// here, while a clip takes it from its metadata.
void fileFields(const Kelm::FileLocationData &file, AssetIO::AssetCSVRow &row)
{
    row.captured = file.fileData().created();
    row.modified = file.fileData().modified();
    row.mediaSpaces = AssetIO::mediaSpaceNames(file);
    row.fileType = file.fileData().type().name();
}

} // namespace

namespace AssetIO {

QStringList mediaSpaceNames(const Kelm::FileLocationData &file)
{
    // A file often has several locations in one media space; the set keeps each name once. A set
    // has no dependable order, so the names are sorted below to give the same text on every
    // export.
    QSet<QString> names;
    for (const auto *list : {&file.locations(), &file.goneLocations(), &file.archiveLocations()}) {
        for (const Kelm::LocationData &location : *list)
            names.insert(location.mediaSpaceName());
    }
    QStringList sorted = names.values();
    sorted.sort();
    return sorted;
}

void clipsCSVHeadings(TextTable &table, const ExportOptions &options)
{
    if (options.comments) {
        table.addComment(QString());
        table.addComment(QStringLiteral("KELM Export of Assets"));
        table.addComment(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        table.addComment(QString());
    }
    // The order must match the field list in assetCSVLine() one for one, 24 fixed columns in both.
    // A column added here alone would shift the values after it under the wrong headings.
    QStringList headings{
        QStringLiteral("Clipname"),     QStringLiteral("Project"),         QStringLiteral("Tape"),
        QStringLiteral("Scene"),        QStringLiteral("Take"),            QStringLiteral("Captured"),
        QStringLiteral("Modified"),     QStringLiteral("Media Space"),     QStringLiteral("Status"),
        QStringLiteral("File Type"),    QStringLiteral("Video Codec"),     QStringLiteral("Width"),
        QStringLiteral("Height"),       QStringLiteral("Aspect Ratio"),    QStringLiteral("Frame Rate"),
        QStringLiteral("Audio File Type"), QStringLiteral("Audio Bit Depth"), QStringLiteral("Audio Sample Rate"),
        QStringLiteral("Start"),        QStringLiteral("End"),             QStringLiteral("Duration"),
        QStringLiteral("In"),           QStringLiteral("Out"),             QStringLiteral("Comment")};
    // Custom columns come last, in the order of clipFieldNames; assetCSVLine() walks the same
    // container, which keeps headings and values together.
    if (options.customMetadata)
        headings += options.clipFieldNames.values();
    table.addFields(headings);
}

AssetCSVRow clipCSVRow(const Kelm::ClipData &clip)
{
    AssetCSVRow row;
    row.clipName = clip.metadata().clipName();
    row.scene = clip.metadata().scene();
    row.take = clip.metadata().take();
    row.captured = clip.metadata().captured();
    row.project = clip.capture().project();
    row.tape = clip.capture().tape();
    // The first video track's file gives the time, the first audio track's file only when there is
    // no video. A clip with neither keeps an invalid time and so an empty field.
    if (!clip.video().isEmpty())
        row.modified = clip.video().first().fileData().modified();
    else if (!clip.audio().isEmpty())
        row.modified = clip.audio().first().fileData().modified();
    row.mediaSpaces = mediaSpaceNames(clip.firstFile());
    row.status = Kelm::ClipData::statusText(clip.statusFlags());
    row.fileType = clip.firstFile().fileData().type().name();
    if (!clip.video().isEmpty()) {
        const Kelm::VideoEssenceData &video = clip.video().first();
        const Media::Encoding encoding = video.encoding();
        // The encoding's display name is preferred; the stored codec text is used when there is no
        // encoding or it has no display name.
        row.videoCodec = encoding.isNull() || encoding.displayName().isEmpty() ? video.videoCodec()
                                                                                : encoding.displayName();
        // A default QSize is -1 x -1, which is written as 0 x 0.
        row.width = qMax(0, video.size().width());
        row.height = qMax(0, video.size().height());
        row.aspectRatio = video.aspectRatio().toString();
        // The same text as the asset XML's "framerate", so a list and a
        // document of one clip agree.
        if (video.frameRate().isValid())
            row.frameRate = video.frameRate().toRationalString();
    }
    if (!clip.audio().isEmpty()) {
        // Only the first track is described, even when later ones differ. The compression is put
        // in lower case here, while clipToXML() writes it in upper case or as the encoding's
        // display name.
        const Kelm::AudioEssenceData &audio = clip.audio().first();
        row.audioFileType = audio.compression().toLower();
        row.audioBitDepth = audio.bitDepth();
        row.audioSampleRate = audio.sampleRate();
    }
    row.start = clip.timecodeStart();
    row.end = clip.timecodeEnd();
    row.in = clip.metadata().timecodeIn();
    row.out = clip.metadata().timecodeOut();
    return row;
}

// Leaves project, tape, codec, audio and timecodes at their defaults, since an image fills only
// some of the columns.
AssetCSVRow imageCSVRow(const Kelm::ImageEssenceData &image)
{
    AssetCSVRow row;
    displayTexts(image.toJSON(Kelm::SystemData::DisplayValues), row);
    fileFields(image.file(), row);
    row.width = qMax(0, image.size().width());
    row.height = qMax(0, image.size().height());
    return row;
}

AssetCSVRow fileCSVRow(const Kelm::FileLocationData &file)
{
    AssetCSVRow row;
    displayTexts(file.toJSON(Kelm::SystemData::DisplayValues), row);
    fileFields(file, row);
    return row;
}

void assetCSVLine(TextTable &table, const AssetCSVRow &row, const Kelm::AssetData &asset, const ExportOptions &options)
{
    const bool rates = options.frameRates;
    // Duration is not stored in the row but worked out from start and end, through the same
    // function the XML export uses. If either end is invalid it stays empty.
    const Media::Timecode duration = row.start.isValid() && row.end.isValid()
                                         ? inclusiveDuration(Media::TimecodePeriod(row.start, row.end))
                                         : Media::Timecode();
    // Same order as in clipsCSVHeadings(). The numbers are written even when unset, so a plain
    // file shows 0 for width, height, bit depth and sample rate.
    QStringList fields{row.clipName,
                       row.project,
                       row.tape,
                       row.scene,
                       row.take,
                       dateText(row.captured),
                       dateText(row.modified),
                       row.mediaSpaces.join(QLatin1Char(',')),
                       row.status,
                       row.fileType,
                       row.videoCodec,
                       QString::number(row.width),
                       QString::number(row.height),
                       row.aspectRatio,
                       row.frameRate,
                       row.audioFileType,
                       QString::number(row.audioBitDepth),
                       QString::number(row.audioSampleRate),
                       validTimeText(row.start, rates),
                       validTimeText(row.end, rates),
                       validTimeText(duration, rates),
                       validTimeText(row.in, rates),
                       validTimeText(row.out, rates),
                       asset.comment()};
    if (options.customMetadata) {
        // Every custom field gets a column, whether or not the asset has a value for it; leaving
        // one out would shift those after it.
        for (auto it = options.clipFieldNames.constBegin(); it != options.clipFieldNames.constEnd(); ++it)
            fields.append(customValueText(asset, it.key(), QStringLiteral(",")));
    }
    table.addFields(fields);
}

void clipCSVLine(TextTable &table, const Kelm::ClipData &clip, const ExportOptions &options)
{
    assetCSVLine(table, clipCSVRow(clip), clip.asset(), options);
}

void imageCSVLine(TextTable &table, const Kelm::ImageEssenceData &image, const ExportOptions &options)
{
    assetCSVLine(table, imageCSVRow(image), image.asset(), options);
}

void fileCSVLine(TextTable &table, const Kelm::FileLocationData &file, const ExportOptions &options)
{
    assetCSVLine(table, fileCSVRow(file), file.fileData().asset(), options);
}

// Only the clip part of a ClipLogData is written; its log entries and markers have no place in
// this list.
QByteArray clipsToCSV(const QList<ClipLogData> &clips, const QList<Kelm::ImageEssenceData> &images,
                      const QList<Kelm::FileLocationData> &files, const ExportOptions &options)
{
    TextTable table;
    // Set before the headings are added. The media space names within one field are joined by a
    // comma as well.
    table.setSeparator(QLatin1Char(','));
    clipsCSVHeadings(table, options);
    for (const ClipLogData &clip : clips)
        clipCSVLine(table, clip.clip, options);
    for (const Kelm::ImageEssenceData &image : images)
        imageCSVLine(table, image, options);
    for (const Kelm::FileLocationData &file : files)
        fileCSVLine(table, file, options);
    return table.write(options.byteOrderMark);
}

} // namespace AssetIO
