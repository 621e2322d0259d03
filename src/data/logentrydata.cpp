/*
 * Holds a log entry's JSON form, its change marks and the moving of its times between frame rates.
 * Setters and the JSON reader mark the fields they change, and those marks decide what a partial
 * write contains; the constructors fill members without marking them. placedOnRate() moves a
 * single timecode label to another rate and convertTimes() applies it to a list, while
 * offsetTimes() shifts a list by a fixed amount. Source names go through one table in both
 * directions.
 */
#include "data/logentrydata.h"

#include "data/enumtext_p.h"
#include "data/resourcelocation.h"

#include <QDebug>

namespace Kelm {

namespace {

// The row order is also the order in which allSources() and sourceNames() return their results.
const EnumText kSources[] = {
    {LogEntryData::User, "user"},
    {LogEntryData::QC, "qc"},
    {LogEntryData::Ingest, "ingest"},
    {LogEntryData::Import, "import"},
    {LogEntryData::AudioMetadata, "audio_metadata"},
    {LogEntryData::VideoMetadata, "video_metadata"},
    {LogEntryData::ReviewApprove, "review_approve"},
};

const QString kID = QStringLiteral("log_entry_id");
const QString kUuid = QStringLiteral("log_entry_uuid");
const QString kCaptureID = QStringLiteral("capture_id");
const QString kThumbnail = QStringLiteral("thumbnail");
const QString kInTime = QStringLiteral("in_time");
const QString kMarkTime = QStringLiteral("mark_time");
const QString kOutTime = QStringLiteral("out_time");
const QString kCreated = QStringLiteral("created_date");
const QString kComment = QStringLiteral("comment");
const QString kRating = QStringLiteral("rating");
const QString kName = QStringLiteral("name");
const QString kUser = QStringLiteral("user");
const QString kApproved = QStringLiteral("approved");
const QString kEvent = QStringLiteral("event");
const QString kColor = QStringLiteral("color");
const QString kSource = QStringLiteral("source");
const QString kSourceMetadata = QStringLiteral("source_metadata");

// An id key that is present: its number, or none when it holds no number.
void readID(const QVariantMap &json, const QString &key, int &id)
{
    // A missing key leaves the id as it was, so an entry can be updated from a partial reply.
    if (json.contains(key))
        id = SystemData::intFromJSON(json, key);
}

} // namespace

const QString &LogEntryData::pendingThumbnailName()
{
    static const QString name = QStringLiteral("_pending_");
    return name;
}

LogEntryData::LogEntryData(const QImage &thumbnailImage, const QString &name, const Media::Timecode &in,
                           const Media::Timecode &out, const QString &comment, int rating)
    : m_thumbnail(thumbnailImage), m_inTime(in), m_outTime(out), m_comment(comment), m_rating(rating),
      m_name(name)
{
}

void LogEntryData::setThumbnailImage(const QImage &image)
{
    // Setting an equal image returns before the mark is touched, so it does not make the thumbnail
    // part of the next partial write.
    if (m_thumbnail.image() == image)
        return;
    m_thumbnail = Util::PackedImage(image);
    markModified(ThumbnailField);
}

LogEntryData::LogEntryData(const Media::Timecode &in, const Media::Timecode &out, const QString &name,
                           const QString &comment, const QColor &colour)
    : m_inTime(in), m_outTime(out), m_comment(comment), m_name(name), m_color(colour)
{
}

LogEntryData::LogEntryData(const Media::Timecode &in, const QString &comment, const QColor &colour)
    : m_inTime(in), m_comment(comment), m_color(colour)
{
}

void LogEntryData::setRating(int rating)
{
    // Out-of-range ratings are pulled to the nearest end: 0 becomes 1 and 9 becomes 5. The
    // constructor and fromJSON() store the rating without this bound.
    setField(m_rating, qBound(1, rating, 5), RatingField);
}

void LogEntryData::setName(const QString &name, bool markChange)
{
    if (name == m_name)
        return;
    m_name = name;
    // With markChange false the name changes silently, and a ModifiedOnly write leaves it out
    // unless the field was marked before.
    if (markChange)
        markModified(NameField);
}

bool LogEntryData::isValid() const
{
    // All three identifiers are needed: an entry with both numbers but a null uuid is not valid.
    return m_logEntryID >= 1 && m_captureID >= 1 && !m_uuid.isNull();
}

QString LogEntryData::sourceToString(int source)
{
    // A value without a row in the table has no text, and is written as "unknown" instead.
    const char *text = enumToText(kSources, source);
    return QString::fromLatin1(text ? text : "unknown");
}

int LogEntryData::sourceFromString(const QString &text)
{
    return enumFromText(kSources, text, 0);
}

QList<int> LogEntryData::allSources()
{
    QList<int> sources;
    for (const EnumText &row : kSources)
        sources.append(row.value);
    return sources;
}

QStringList LogEntryData::sourceNames(int sources)
{
    QStringList names;
    for (const EnumText &row : kSources) {
        // The argument is a mask of sources. A row is named when all bits of its value are set, so
        // a partial overlap is not enough.
        if ((sources & row.value) == row.value)
            names.append(QString::fromLatin1(row.text));
    }
    return names;
}

QVariant LogEntryData::toJSON(int flags) const
{
    const bool full = !(flags & ModifiedOnly);
    // A full write asks whether the field has content, a ModifiedOnly write asks just for its
    // mark. A comment that was cleared and marked is therefore left out of a full write but sent
    // as an empty text in a partial one, which tells the receiver about the clearing.
    auto wanted = [&](bool fullCondition, int field) { return full ? fullCondition : isFieldModified(field); };
    QVariantMap json;
    // The identifiers ignore the marks and are written in both modes, so a partial write still
    // says which entry it belongs to.
    if (m_logEntryID != -1)
        json.insert(kID, m_logEntryID);
    if (!m_uuid.isNull())
        json.insert(kUuid, uuidText(m_uuid));
    if (m_captureID != -1)
        json.insert(kCaptureID, m_captureID);
    if (wanted(true, ThumbnailField)) {
        json.insert(kThumbnail, m_thumbnailName);
        // The path is derived from the name at writing time; fromJSON() takes the name alone into
        // the thumbnail field.
        if (!m_thumbnailName.isEmpty())
            json.insert(QStringLiteral("thumbnail_path"),
                        ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnailName));
    }
    // The test is on the rate, not on the time, so 00:00:00:00 with a real rate is still written.
    // The other two times follow the same rule.
    if (wanted(!m_inTime.frameRate().isNull(), InTimeField))
        json.insert(kInTime, timecodeToVariant(m_inTime));
    if (wanted(!m_markTime.frameRate().isNull(), MarkTimeField))
        json.insert(kMarkTime, timecodeToVariant(m_markTime));
    if (wanted(!m_outTime.frameRate().isNull(), OutTimeField))
        json.insert(kOutTime, timecodeToVariant(m_outTime));
    if (wanted(!m_createdDate.isNull(), CreatedDateField))
        json.insert(kCreated, dateTimeToJSON(m_createdDate));
    if (wanted(!m_comment.isEmpty(), CommentField))
        json.insert(kComment, m_comment);
    if (wanted(true, RatingField))
        json.insert(kRating, m_rating);
    if (wanted(!m_name.isEmpty(), NameField))
        json.insert(kName, m_name);
    if (wanted(!m_user.isEmpty(), UserField))
        json.insert(kUser, m_user);
    if (wanted(true, ApprovedField))
        json.insert(kApproved, m_approved);
    if (wanted(!m_event.isEmpty(), EventField))
        json.insert(kEvent, m_event);
    if (wanted(m_color.isValid(), ColorField))
        json.insert(kColor, m_color.name());
    if (wanted(true, SourceField))
        json.insert(kSource, sourceToString(m_source));
    if (wanted(!m_sourceMetadata.isNull(), SourceMetadataField))
        json.insert(kSourceMetadata, m_sourceMetadata);
    customToJSON(json, flags);
    return json;
}

bool LogEntryData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    // A body that cannot be turned into a map ends the call before the fields below are read.
    if (!bodyToMap(body, json, "LogEntryData"))
        return false;
    readID(json, kID, m_logEntryID);
    readID(json, kCaptureID, m_captureID);
    readField(json, kThumbnail, m_thumbnailName, ThumbnailField);
    // A time is marked when the helper reports that it read one; otherwise the mark stays as it
    // was.
    if (readTimecode(json, kInTime, m_inTime))
        markModified(InTimeField);
    if (readTimecode(json, kMarkTime, m_markTime))
        markModified(MarkTimeField);
    if (readTimecode(json, kOutTime, m_outTime))
        markModified(OutTimeField);
    if (readDateTime(json, kCreated, m_createdDate))
        markModified(CreatedDateField);
    readField(json, kComment, m_comment, CommentField);
    if (readInt(json, kRating, m_rating))
        markModified(RatingField);
    readField(json, kName, m_name, NameField);
    readField(json, kUser, m_user, UserField);
    // A null counts as absent and keeps the present approval. Other values go through a number:
    // true and 2 approve, 0 and a text such as "yes" do not.
    if (json.contains(kApproved) && !json.value(kApproved).isNull()) {
        m_approved = json.value(kApproved).toInt() != 0;
        markModified(ApprovedField);
    }
    readField(json, kEvent, m_event, EventField);
    if (readColor(json, kColor, m_color))
        markModified(ColorField);
    if (json.contains(kSource)) {
        m_source = sourceFromString(json.value(kSource).toString());
        markModified(SourceField);
    }
    readField(json, kSourceMetadata, m_sourceMetadata, SourceMetadataField);
    // Unlike the numeric ids, the uuid does not survive a missing key: it is reset, and the entry
    // is then not valid until it gets a new one.
    if (!json.contains(kUuid))
        m_uuid = QUuid();
    readUuid(json, kUuid, m_uuid);
    return customFromJSON(json);
}

Media::FrameRate LogEntryData::placeholderRate()
{
    // At 100 frames a second any two-digit frame number fits, so a label can be held before its
    // real rate is known. placedOnRate() recognises this rate and keeps the frame number instead
    // of scaling it.
    return Media::FrameRate(100, 1, false);
}

// Hours, minutes and seconds are kept and just the frame number is adapted. It is carried over as
// it is when either rate is invalid, when the read rate is the placeholder or when both have the
// same nominal fps; otherwise it is scaled.
Media::Timecode LogEntryData::placedOnRate(const Media::Timecode &time, const Media::FrameRate &target)
{
    // A label drop-frame counting skips becomes the label that follows: the
    // frame after the minute's last, where the list's writer counted without
    // skips.
    const Media::FrameRate &read = time.frameRate();
    if (!target.isValid() || !read.isValid() || read == placeholderRate() || read.nominalFps() == target.nominalFps()) {
        // A frame number has to lie below the target's nominal fps. At 25 fps, frame 24 is kept,
        // while frame 25 from a placeholder label is logged and becomes 24. An invalid target
        // skips the test.
        if (!target.isValid() || time.frame() < target.nominalFps())
            return time.withFrameRate(target).existingLabel();
        qWarning().noquote() << "LogEntryData::placedOnRate: frame" << time.frame() << "of" << time.toString()
                             << "lies past the last frame at" << target.nominalFps() << "fps; taking the last";
        return Media::Timecode(time.hours(), time.minutes(), time.seconds(), target.nominalFps() - 1, target);
    }
    // Frames counted in the read rate's seconds, moved to the target's.
    const qint64 frame = qMax(0, time.frame());
    // Multiplying before dividing keeps the fraction: frame 12 at 25 fps becomes 12 * 50 / 25 = 24
    // at 50 fps, where dividing first would give 0. The result is rounded down, so frame 59 at 60
    // fps becomes 24 at 25 fps.
    const qint64 scaled = frame * target.nominalFps() / read.nominalFps();
    // The cap matters when the frame number was already too high for its own rate: frame 30 at 25
    // fps scales to 60 at 50 fps and is held at 49.
    const int bounded = int(qMin<qint64>(scaled, target.nominalFps() - 1));
    return Media::Timecode(time.hours(), time.minutes(), time.seconds(), bounded, target).existingLabel();
}

void LogEntryData::convertTimes(QList<LogEntryData> &entries, const Media::FrameRate &rate)
{
    for (LogEntryData &entry : entries) {
        entry.forEachTime([&](Media::Timecode &time, int field) {
            // Times that were never set stay invalid instead of turning into a real label at the
            // new rate.
            if (!time.isValid())
                return;
            entry.setField(time, placedOnRate(time, rate), field);
        });
    }
}

void LogEntryData::offsetTimes(QList<LogEntryData> &entries, const Media::Timecode &offset)
{
    // A zero offset returns before any entry is visited, so no field is marked for a shift that
    // changes nothing.
    if (offset.frames() == 0)
        return;
    for (LogEntryData &entry : entries) {
        entry.forEachTime([&](Media::Timecode &time, int field) {
            if (!time.isValid())
                return;
            // The sum goes through setField() together with the field's number, which ties the
            // change to the mark of that one time.
            entry.setField(time, offset + time, field);
        });
    }
}

} // namespace Kelm
