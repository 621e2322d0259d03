/*
 * Reads one folder level of a project from the metadata service, together with the records its
 * rows need. readLevel fetches the listing, collectRows picks the entries that belong directly to
 * the folder, and readEntryRecords makes the further requests for each of them. Errors travel
 * through the JSON client's static last error and status, so they are examined right after the
 * request they belong to. Reading a single entry's name and working out which clips a log entry
 * spans stand apart from that path.
 */
#include "projects/projectlevel.h"

#include "clients/json/kelmapi.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "widgets/itempainting.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>

namespace ProjectTree {

namespace {

// A positive HTTP status is reported first; the error text is consulted only without one. It
// describes the latest request, so it has to be called before another is made.
QString listingError()
{
    const int status = Util::JSONClient::lastStatusCode();
    if (status > 0)
        return QCoreApplication::translate("ProjectModel", "The metadata service answered with HTTP status %1.")
            .arg(status);
    if (Util::JSONClient::lastError() == QLatin1String("Invalid reply"))
        return QCoreApplication::translate("ProjectModel", "The metadata service sent an unreadable listing.");
    return QCoreApplication::translate("ProjectModel", "The metadata service did not answer.");
}

// The entries a fetch adds under the level, in the order it adds them: the
// listing's entries and their embedded children, depth first. Entries that go
// below a folder of the level wait for that folder's own fetch.
void collectRows(const QList<Kelm::ProjectEntryData> &entries, int folderId, QList<Kelm::ProjectEntryData> &rows)
{
    // Children are searched even when their parent is not taken. For folder 5, a clip with parent
    // 5 is added, while a subfolder 7 and a clip inside it with parent 7 are not.
    for (const Kelm::ProjectEntryData &entry : entries) {
        const int type = entry.itemType();
        if (type != Kelm::ProjectEntryData::Folder && type != Kelm::ProjectEntryData::Unset
            && type != Kelm::ProjectEntryData::NoItem && entry.parentFolderID() == folderId)
            rows.append(entry);
        collectRows(entry.children(), folderId, rows);
    }
}

} // namespace

// Fills only the records that fit the entry's type; for other types they stay as constructed. It
// blocks for up to two requests and reports no failure of its own.
EntryRecords readEntryRecords(const Kelm::ProjectEntryData &entry)
{
    EntryRecords records;
    switch (entry.itemType()) {
    case Kelm::ProjectEntryData::LogEntry:
        records.logEntry = KelmAPI::getLogEntry(entry.itemID(), false);
        if (records.logEntry.captureID() != -1)
            records.captureClips = KelmAPI::getCaptureClips(records.logEntry.captureID());
        break;
    case Kelm::ProjectEntryData::Clip:
        records.clipEntry = KelmAPI::getProjectClipEntry(entry.itemID());
        if (!records.clipEntry.thumbnail().isEmpty()) {
            records.clipEntry.setThumbnailImage(KelmAPI::getThumbnail(records.clipEntry.thumbnail()));
            // Attaching the fetched picture is not an edit, so the field must not stay marked as
            // modified.
            records.clipEntry.unmarkModified(Kelm::SequenceEntryData::ThumbnailField);
        }
        break;
    case Kelm::ProjectEntryData::SharedResource: {
        Metadata::JSONClient client(Kelm::UserData::current().credentials());
        records.resource = client.getSharedResource(entry.sharedResourceID());
        const QString picture = records.resource.thumbnail();
        if (!picture.isEmpty()) {
            QImage image = KelmAPI::client()->getThumbnail(picture);
            // The service no longer has it: the blank picture, as the row drew it.
            if (image.isNull() && Util::JSONClient::lastStatusCode() == 404)
                image = ItemPainting::blankThumbnail();
            records.resource.setThumbnailImage(image);
            // Set even when the image is still null after a failure other than 404: it tells that
            // the picture was asked for, not that it arrived.
            records.resourcePictureRead = true;
        }
        break;
    }
    default:
        break;
    }
    return records;
}

// No value means the name could not be read, which differs from an empty name. The record must
// carry the requested id and that id must be valid, so an empty record is not taken for an answer.
std::optional<QString> readEntryName(const Kelm::ProjectEntryData &entry)
{
    const int id = entry.itemID();
    switch (entry.itemType()) {
    case Kelm::ProjectEntryData::LogEntry: {
        const Kelm::LogEntryData log = KelmAPI::getLogEntry(id, false);
        if (log.logEntryID() == id && DatabaseUtil::isValidId(id))
            return log.name();
        break;
    }
    case Kelm::ProjectEntryData::Clip: {
        const Kelm::ProjectClipEntryData clip = KelmAPI::getProjectClipEntry(id);
        if (clip.sequenceEntryID() == id && DatabaseUtil::isValidId(id))
            return clip.name();
        break;
    }
    case Kelm::ProjectEntryData::Sequence: {
        const Kelm::SequenceData sequence = KelmAPI::getSequence(id);
        if (sequence.sequenceID() == id && DatabaseUtil::isValidId(id))
            return sequence.name();
        break;
    }
    case Kelm::ProjectEntryData::SharedResource: {
        Metadata::JSONClient client(Kelm::UserData::current().credentials());
        const Kelm::SharedResourceData resource = client.getSharedResource(entry.sharedResourceID());
        if (resource.id() == entry.sharedResourceID() && DatabaseUtil::isValidId(resource.id()))
            return resource.name();
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

QList<LogEntryCoverage> logEntryCoverage(const Kelm::LogEntryData &entry, const QList<Kelm::ClipData> &clips)
{
    // A range without both ends falls on no clip.
    if (!entry.inTime().isValid() || !entry.outTime().isValid())
        return {};
    // The map sorts the clips by chunk index, whatever order they came in; of two clips with the
    // same index the later one replaces the earlier.
    QMap<int, Kelm::ClipData> ordered;
    for (const Kelm::ClipData &clip : clips)
        ordered.insert(clip.capture().chunkGroupIndex(), clip);
    const Media::TimecodePeriod range(entry.inTime(), entry.outTime());
    QList<LogEntryCoverage> covered;
    Media::TimecodePeriod running;
    for (const Kelm::ClipData &clip : qAsConst(ordered)) {
        const Media::TimecodePeriod own = clip.timecodePeriod();
        if (running.isNull()) {
            running = own;
        } else {
            // The next chunk follows on the frame after the previous one ends.
            const Media::FrameRate rate = running.end().frameRate();
            // Later clips contribute only their duration, not their own timecodes. If the running
            // period ends at frame 99 and duration() is 50, the next one runs from 100 to 150 and
            // the one after starts at 151. This happens before the overlap test, so clips outside
            // the range still move those behind them.
            const Media::Timecode start = Media::Timecode::fromFrames(running.end().frames() + 1, rate);
            running = Media::TimecodePeriod(start, Media::Timecode::fromFrames(start.frames() + own.duration(), rate));
        }
        const Media::TimecodePeriod part = running.intersected(range);
        if (part.isNull())
            continue;
        qDebug() << "LogEntryItem - Asset" << entry.name() << part.start().toString() << part.end().toString();
        covered.append({ clip, part });
    }
    return covered;
}

LevelContents readLevel(int projectId, int folderId)
{
    LevelContents level;
    // The last error is shared between calls; one left from an earlier request would make this
    // listing look failed.
    Util::JSONClient::clearLastError();
    level.entries = KelmAPI::client()->getProjectContents(projectId, folderId);
    if (Util::JSONClient::hasError()) {
        level.error = listingError();
        qWarning().noquote() << "ProjectTree::readLevel: the listing of project" << projectId << "folder" << folderId
                             << "could not be read:" << Util::JSONClient::lastError();
        return level;
    }
    QList<Kelm::ProjectEntryData> rows;
    collectRows(level.entries, folderId, rows);
    for (const Kelm::ProjectEntryData &row : qAsConst(rows)) {
        // Asked before each row, so a stop waits for at most one row's requests. What was read so
        // far stays in the result, without ok being set.
        if (Util::stopRequested()) {
            level.error = QCoreApplication::translate("ProjectModel", "Reading was stopped.");
            return level;
        }
        // An entry listed twice is requested once.
        if (!level.records.contains(row.projectEntryID()))
            level.records.insert(row.projectEntryID(), readEntryRecords(row));
    }
    // Reached when the listing was read and no stop came; failures in the rows' own requests do
    // not prevent it.
    level.ok = true;
    return level;
}

} // namespace ProjectTree
