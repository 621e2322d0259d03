/*
 * Turns the JSON answer of a search into results and pages, and results back into JSON. A table
 * pairs JSON keys with identifier members and both directions walk it, which keeps them in step.
 * The identifiers are read first, because those that are set decide which records the "data"
 * object is read into or written from. A page checks its counters before it touches its list, then
 * keeps the entries that read and have a valid identifier.
 */
#include "search/searchresult.h"

#include "data/resourcelocation.h"

#include <QDebug>

namespace Search {

namespace {

// Pairs a JSON key with a pointer to the member it fills, so that one loop can read or write the
// identifiers through this->*id. A new identifier needs a row in kIds to be read and written.
struct IdKey {
    const char *key;
    int Result::*id;
};

const IdKey kIds[] = {
    {"clip_id", &Result::clipId},
    {"capture_id", &Result::captureId},
    {"log_entry_id", &Result::logEntryId},
    {"marker_id", &Result::markerId},
    {"sequence_id", &Result::sequenceId},
    {"project_id", &Result::projectId},
    {"image_id", &Result::imageId},
    {"file_id", &Result::fileId},
    {"project_entry_id", &Result::projectEntryId},
    {"project_clip_id", &Result::projectClipId},
    {"media_space_id", &Result::mediaSpaceId},
    {"sequence_marker_id", &Result::sequenceMarkerId},
};

QVariant timecodeText(const Media::Timecode &timecode)
{
    return timecode.toString(Media::Timecode::FormatWithRate);
}

} // namespace

Result::~Result() = default;

// One positive identifier from this list is enough. 0, which a JSON null leaves behind, and -1 do
// not count, nor does an identifier outside the list on its own.
bool Result::isValid() const
{
    for (int id : {clipId, captureId, logEntryId, markerId, sequenceId, imageId, fileId, projectEntryId, mediaSpaceId}) {
        if (id > 0)
            return true;
    }
    return false;
}

QVariant Result::toJSON() const
{
    QVariantMap json;
    for (const IdKey &k : kIds) {
        // -1 marks an identifier as unset. 0 is written, so one that came in as null goes out as 0
        // rather than disappearing.
        if (this->*k.id != -1)
            json.insert(QLatin1String(k.key), this->*k.id);
    }
    return json;
}

bool Result::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!Kelm::SystemData::bodyToMap(body, json, "Result"))
        return false;
    for (const IdKey &k : kIds) {
        const QString key = QLatin1String(k.key);
        const auto it = json.constFind(key);
        if (it == json.constEnd())
            continue;
        // A null says the key was sent without a value, which is kept apart from a missing key:
        // the first gives 0, the second leaves the member alone.
        if (it->isNull()) {
            this->*k.id = 0;
            continue;
        }
        // An identifier the 32 bits cannot hold names nothing here: it stays unset.
        if (!Kelm::SystemData::readInt(json, key, this->*k.id))
            qWarning() << "Search::Result::fromJSON - ignoring unreadable" << key << ":" << json.value(key);
    }
    return true;
}

QVariant ResultWithData::toJSON() const
{
    QVariantMap json = Result::toJSON().toMap();
    // There is one "data" object, so the last matching test wins. With a clip and a file
    // identifier both set, the file's record is written; a project entry would override both.
    QVariant data;
    if (clipId != -1)
        data = clip.toJSON(0);
    if (sequenceId != -1)
        data = sequence.toJSON(0);
    if (imageId != -1)
        data = image.toJSON(0);
    if (fileId != -1)
        data = file.toJSON(0);
    if (projectEntryId != -1)
        data = projectEntry.toJSON(0);
    if (data.isValid())
        json.insert(QStringLiteral("data"), data);
    if (!name.isEmpty())
        json.insert(QStringLiteral("name"), name);
    if (!comment.isEmpty())
        json.insert(QStringLiteral("comment"), comment);
    if (color.isValid())
        json.insert(QStringLiteral("color"), color.name());
    if (rating >= 0)
        json.insert(QStringLiteral("rating"), rating);
    // A null frame rate stands for a timecode that was not set. A log entry gets its points twice,
    // as "in" and "in_time", "out" and "out_time"; a marker repeats its in point as "time".
    if (!in.frameRate().isNull()) {
        json.insert(QStringLiteral("in"), timecodeText(in));
        if (markerId > 0)
            json.insert(QStringLiteral("time"), timecodeText(in));
        if (logEntryId > 0)
            json.insert(QStringLiteral("in_time"), timecodeText(in));
    }
    if (!out.frameRate().isNull()) {
        json.insert(QStringLiteral("out"), timecodeText(out));
        if (logEntryId > 0)
            json.insert(QStringLiteral("out_time"), timecodeText(out));
    }
    if (!thumbnail.isEmpty()) {
        json.insert(QStringLiteral("thumbnail"), thumbnail);
        json.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, thumbnail));
    }
    return json;
}

bool ResultWithData::fromJSON(const QVariant &body)
{
    if (!Result::fromJSON(body))
        return false;
    const QVariantMap json = body.toMap();
    const QVariant data = json.value(QStringLiteral("data"));
    // clearModified() comes after the read, so filling the record from an answer does not leave it
    // marked as edited. It runs without data too.
    auto read = [&data](Kelm::SystemData &record) {
        if (data.isValid())
            record.fromJSON(data);
        record.clearModified();
    };
    if (clipId != -1)
        read(clip);
    if (sequenceId != -1)
        read(sequence);
    if (imageId != -1)
        read(image);
    if (fileId != -1)
        read(file);
    if (projectEntryId != -1)
        read(projectEntry);
    name = json.value(QStringLiteral("name")).toString();
    comment = json.value(QStringLiteral("comment")).toString();
    // The older key is still accepted, and wins if both are present.
    if (json.contains(QStringLiteral("comments"))) {
        qWarning() << "SearchResult::fromJSON: use 'comment' rather than 'comments'";
        comment = json.value(QStringLiteral("comments")).toString();
    }
    Kelm::SystemData::readColor(json, QStringLiteral("color"), color);
    Kelm::SystemData::readInt(json, QStringLiteral("rating"), rating);
    Kelm::SystemData::readTimecode(json, QStringLiteral("in"), in);
    Kelm::SystemData::readTimecode(json, QStringLiteral("out"), out);
    // Without the key the thumbnail keeps its value, whereas name and comment above become empty
    // when theirs are missing.
    if (json.contains(QStringLiteral("thumbnail")))
        thumbnail = json.value(QStringLiteral("thumbnail")).toString();
    return true;
}

// A body that is no map returns before anything has changed. A page refused for its counters is
// reset completely, including the cache id and the complete flag read just before.
bool ResultPage::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!Kelm::SystemData::bodyToMap(body, json, "ResultPage"))
        return false;
    if (json.contains(QStringLiteral("cache_id")))
        cacheId = QUuid(json.value(QStringLiteral("cache_id")).toString());
    if (json.contains(QStringLiteral("complete")))
        complete = json.value(QStringLiteral("complete")).toBool();
    // The page's place is shown and counted with: a negative count or index, or
    // one the 32 bits cannot hold, is no page.
    const auto count = [&json](const char *key, int &out) {
        // A missing or null counter is read as 0 and accepted; a value that readInt() refuses
        // makes the page fail.
        out = 0;
        return json.value(QLatin1String(key)).isNull() || Kelm::SystemData::readInt(json, QLatin1String(key), out);
    };
    // A single & evaluates all three calls, where && would stop at the first failure. The warning
    // below then shows numbers from this body and not some left from an earlier page.
    const bool read = count("total", total) & count("start", start) & count("range", range);
    if (!read || total < 0 || start < 0 || range < 0) {
        qWarning() << "ResultPage::fromJSON - refused page: total" << total << "start" << start << "range"
                   << range;
        *this = ResultPage();
        return false;
    }
    results.clear();
    const QVariantList items = json.value(QStringLiteral("results")).toList();
    // An entry that cannot be used is dropped without failing the page, so results may hold fewer
    // items than the body listed.
    for (const QVariant &item : items) {
        ResultWithData result;
        if (result.fromJSON(item) && result.isValid())
            results.append(result);
    }
    return true;
}

} // namespace Search
