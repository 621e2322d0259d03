// What the project tree hands out when rows are dragged from it, and what it
// makes of what is dropped on it.

#include "projects/projectmodel.h"
#include "projects/projectmodel_p.h"

#include "browser/assetdatastore.h"
#include "browser/mediadragexport.h"
#include "browser/mediametadatamodel.h"
#include "clients/json/kelmapi.h"
#include "database/databaseutil.h"
#include "projects/projectlevel.h"
#include "projects/sequencemodel.h"
#include "widgets/mimeidlist.h"
#include "widgets/projecthandovers.h"
#include "widgets/promiseddragfiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace ProjectTree;

namespace {

const QString UriList = QStringLiteral("text/uri-list");
const QString ClipIds = QStringLiteral("application/clip.id.list");
const QString ImageIds = QStringLiteral("application/image.id.list");
const QString FileIds = QStringLiteral("application/file.id.list");
const QString ClipMark = QStringLiteral("application/clip.mark.in.out");
const QString SequenceEntries = QStringLiteral("application/sequence.entry.list");
const QString LogEntries = QStringLiteral("application/log.entry.list");
// Serials name rows of the tree itself, and moveDropped looks each one up again in this model. The
// other id lists name clips, images and files.
const QString ItemIds = QStringLiteral("application/internal/item.id");

//! A project's or folder's marked ranges as the editing-system export takes them.
DragFolder dragFolder(const ClipMarkFolder &tree)
{
    // Recurses through the sub-folders, so the copy keeps the nesting of the tree. The fourth
    // field of each DragItem stays at its default, because a marked range brings no value for it.
    DragFolder folder;
    folder.name = tree.name;
    for (const ClipMarkFolder &sub : tree.folders)
        folder.folders.append(dragFolder(sub));
    for (const ClipMarkInOut &mark : tree.marks)
        folder.items.append(DragItem{ mark.name, mark.sequence, mark.clip, {}, mark.in, mark.out, mark.text });
    return folder;
}

//! Whether an entry's asset is media an editing system or a media list can take.
bool holdsMedia(const AssetEntry &entry)
{
    // A sequence without entries does not count, so a drag of nothing but an empty sequence hands
    // no media to the export, though its row serial still travels.
    return entry.clip() || entry.image() || entry.file() || (entry.sequence() && entry.sequence()->entryCount() > 0);
}

} // namespace

// A dropped range together with its live clip. The clip may be null; range.clipId is set all the
// same, and filing into a project or folder relies on that id alone.
struct ProjectModel::DroppedEntry
{
    Kelm::ClipPtr clip;
    DroppedRange range;
};

// One dropped item filed into a project or folder. A clip's range is made a
// project clip entry first, which the project entry then stands for.
struct ProjectModel::Filing
{
    Kelm::ProjectEntryData entry;
    bool clipRange = false;
    Kelm::ProjectClipEntryData clip;
    // An image or a file goes to addEntry whether or not its level is read.
    bool asset = false;
    QString name;
    // Written by the worker and read in endFilings. It starts out false, so a filing the worker
    // gave up on halfway counts as refused.
    bool filed = false;
    // What the row shows, read with the answer.
    EntryRecords records;
};

// One row on its way to a new place. It holds the serial and not the item, because the row may be
// gone by the time the service has answered; the name is kept for the warning.
struct ProjectModel::Move
{
    quint32 serial = 0;
    QString name;
    std::function<bool()> write;
    bool stored = false;
};

QStringList ProjectModel::mimeTypes() const
{
    // Qt's default canDropMimeData turns away data that has none of these formats, so a format
    // that dropMimeData reads has to be listed here too.
    return { UriList, ClipIds, ImageIds, FileIds, ClipMark, SequenceEntries, LogEntries, ItemIds };
}

QMimeData *ProjectModel::mimeData(const QModelIndexList &indexes) const
{
    auto *data = new PromisedDragFiles;
    QList<quint32> serials;
    QList<qint32> clipIds, imageIds, fileIds;
    QList<DroppedRange> ranges, logRanges;
    QList<AssetEntry> media;
    DragFolder folders;
    for (const QModelIndex &index : indexes) {
        // A selected row can arrive as one index per column. Taking column 0 alone keeps a row
        // from being dragged several times over.
        if (!index.isValid() || index.column() != 0)
            continue;
        TreeItem *item = itemFor(index);
        // Recorded before the kind is tested, so that projects and folders, which carry no range
        // of their own, still travel as rows.
        serials.append(item->itemID());
        if (item->kind() == TreeItem::ProjectKind || item->kind() == TreeItem::FolderKind)
            folders.folders.append(dragFolder(item->clipMarkTree()));
        if (item->kind() != TreeItem::EntryKind)
            continue;
        auto *entry = static_cast<EntryItemBase *>(item);
        const AssetEntry asset = entry->assetEntry();
        if (holdsMedia(asset))
            media.append(asset);
        const int id = entry->entry().itemID();
        switch (entry->entry().itemType()) {
        case Kelm::ProjectEntryData::Image:
            imageIds.append(id);
            break;
        case Kelm::ProjectEntryData::File:
            fileIds.append(id);
            break;
        default: {
            DroppedRange range;
            // A row without a range to give adds nothing here, but its serial, and its media if
            // any, are already recorded. Two ranges of clip 7 give two ranges but the clip id 7
            // once, and a log entry's clip is listed among the clip ids as well.
            if (!entry->dragRange(&range))
                break;
            (range.logEntryId > 0 ? logRanges : ranges).append(range);
            if (range.clipId > 0 && !clipIds.contains(range.clipId))
                clipIds.append(range.clipId);
        }
        }
    }
    // The editing systems' interchange files and the media lists' formats...
    QList<AssetEntry *> pointers;
    // The pointers lead into the list's own storage, so media must not be changed between here and
    // the end of handleDrag.
    for (AssetEntry &asset : media)
        pointers.append(&asset);
    MediaMetaDataModel::handleDrag(data, pointers, folders.folders.isEmpty() ? nullptr : &folders);
    // ...while the tree's own formats carry the ranges as the rows hold them.
    for (const QString &format : { ClipIds, ImageIds, FileIds, SequenceEntries, LogEntries })
        data->removeFormat(format);
    // The ids and ranges have to be written after handleDrag and the removal above. Set earlier,
    // the removal would throw them away; without the removal, a format left empty here could keep
    // what handleDrag put there.
    setIdListMimeData(data, ClipIds, clipIds);
    setIdListMimeData(data, ImageIds, imageIds);
    setIdListMimeData(data, FileIds, fileIds);
    if (!ranges.isEmpty())
        data->setData(SequenceEntries, ProjectDropPayload::writeSequenceEntries(ranges));
    if (!logRanges.isEmpty())
        data->setData(LogEntries, ProjectDropPayload::writeLogEntries(logRanges));
    if (!serials.isEmpty())
        data->setData(ItemIds, ProjectDropPayload::writeItemIds(serials));
    return data;
}

bool ProjectModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    Q_UNUSED(action);
    Q_UNUSED(column);
    qDebug() << "ProjectModel::dropMimeData";
    TreeItem *target = itemFor(parent);
    if (!data || !target || target->isReadOnly())
        return false;

    QList<DroppedEntry> entries;
    QList<Kelm::ProjectEntryData> assets;
    // The id is passed apart from the range because a plain clip id comes with an empty range. It
    // is written into the range even when no live clip was found.
    auto clipEntry = [](qint32 clipId, const DroppedRange &range) {
        DroppedEntry entry{ Kelm::Clip::get(clipId, 0), range };
        entry.range.clipId = clipId;
        return entry;
    };
    if (data->hasFormat(ClipMark)) {
        DroppedRange mark;
        if (ProjectDropPayload::clipMark(data->data(ClipMark), &mark)) {
            qDebug() << "Timecodes:" << mark.in.toString() << mark.out.toString();
            DroppedEntry entry = clipEntry(mark.clipId, mark);
            entry.range.name = entry.clip ? entry.clip->displayName(1) : QString();
            entries.append(entry);
        } else {
            qWarning() << "ProjectModel::dropMimeData: unreadable marked range";
        }
    }
    if (data->hasFormat(ClipIds)) {
        const QList<qint32> ids = idListFromMimeData(data, ClipIds);
        qDebug() << "Clip ids:" << ids;
        for (qint32 id : ids) {
            // A bare clip id stands for the whole clip, from its start to its end timecode.
            // Without a live clip the timecodes and the name stay at their defaults, and the entry
            // is still kept for its clip id.
            DroppedEntry entry = clipEntry(id, DroppedRange());
            if (entry.clip) {
                entry.range.in = entry.clip->startTimecode();
                entry.range.out = entry.clip->endTimecode();
                entry.range.name = entry.clip->displayName(1);
            }
            entries.append(entry);
        }
    }
    for (const auto &format : { qMakePair(ImageIds, int(Kelm::ProjectEntryData::Image)),
                                qMakePair(FileIds, int(Kelm::ProjectEntryData::File)) }) {
        if (!data->hasFormat(format.first))
            continue;
        const QList<qint32> ids = idListFromMimeData(data, format.first);
        qDebug() << (format.second == Kelm::ProjectEntryData::Image ? "Image ids:" : "File ids:") << ids;
        for (qint32 id : ids) {
            Kelm::ProjectEntryData asset;
            if (format.second == Kelm::ProjectEntryData::Image)
                asset.setImageID(id);
            else
                asset.setFileID(id);
            assets.append(asset);
        }
    }
    if (data->hasFormat(SequenceEntries)) {
        for (const DroppedRange &range : ProjectDropPayload::sequenceEntries(data->data(SequenceEntries))) {
            qDebug() << "Sequence entry:" << range.name;
            entries.append(clipEntry(range.clipId, range));
        }
    }
    if (data->hasFormat(LogEntries)) {
        // A log entry 12 that spans three clips arrives as three ranges. Dropped on a folder it
        // makes one filing; dropped on a sequence all three are kept, since each covers a
        // different clip.
        const bool intoTree = target->kind() == TreeItem::ProjectKind || target->kind() == TreeItem::FolderKind;
        QList<qint32> seen;
        for (const DroppedRange &range : ProjectDropPayload::logEntries(data->data(LogEntries))) {
            qDebug() << "Log entry:" << range.name;
            // One log entry is filed once however many clip ranges it spans.
            if (intoTree && seen.contains(range.logEntryId))
                continue;
            seen.append(range.logEntryId);
            entries.append(clipEntry(range.clipId, range));
        }
    }
    QList<quint32> serials;
    if (data->hasFormat(ItemIds)) {
        serials = ProjectDropPayload::itemIds(data->data(ItemIds));
        qDebug() << "Item ids:" << serials;
    }

    // Moves come first because a drag from this tree carries serials and ranges together: once a
    // move is under way, the ranges must not be filed as new entries too. A sequence as target
    // takes no moves, so there the ranges are used.
    if (moveDropped(serials, target))
        return true;

    // URLs count only when no entry or asset was found, so file links that accompany dragged ids
    // start no import.
    if (entries.isEmpty() && assets.isEmpty()) {
        if (!data->hasUrls())
            return false;
        qDebug() << "urls ";
        bool handled = false;
        for (const QUrl &url : data->urls()) {
            const QString path = url.toLocalFile();
            qDebug() << "url " << path;
            // The comparison ignores case, so "cut.AAF" passes. A URL that is not a local file
            // gives an empty path, hence an empty suffix, and is skipped.
            if (QFileInfo(path).suffix().compare(QLatin1String("aaf"), Qt::CaseInsensitive) != 0)
                continue;
            handled = true;
            if (target->kind() == TreeItem::ProjectKind) {
                // Each file is imported with its own path and project, however
                // many are dropped at once.
                const Kelm::ProjectData project = static_cast<ProjectItem *>(target)->project();
                // The zero timer lets the drop return to the event loop before the import runs.
                // With the model as its context, the call is dropped if the model is destroyed
                // first.
                QTimer::singleShot(0, this, [path, project] { importAAF(path, project); });
            }
        }
        return handled;
    }

    qDebug() << "Dropped" << entries.size() << "entries on:" << target->name() << "row:" << row;
    bool done = false;
    QList<Filing> filings;
    // The call stands before "|| done" on purpose: the other way round, short-circuiting would
    // skip every entry after the first success.
    for (const DroppedEntry &entry : qAsConst(entries))
        done = dropSequenceEntry(parent, entry, row, &filings) || done;
    for (const Kelm::ProjectEntryData &asset : qAsConst(assets))
        done = dropAssetEntry(parent, asset, &filings) || done;
    // Does nothing for a drop on a sequence, whose entries were inserted directly and left no
    // filings.
    fileDropped(filings, target);
    return done;
}

void ProjectModel::importAAF(const QString &path, const Kelm::ProjectData &project)
{
    if (!project.isValid() || path.isEmpty())
        return;
    ProjectHandOvers::runAafImport(path, project);
}

// Each move is written by the service first, off the window's thread and in the
// order of the drag; a row goes to its new place once the service stored it.
bool ProjectModel::moveDropped(const QList<quint32> &serials, TreeItem *target)
{
    if (target->kind() != TreeItem::ProjectKind && target->kind() != TreeItem::FolderKind)
        return false;
    // Shared by both closures: the worker sets the stored flags, and endMoves reads them once the
    // work is done.
    auto moves = std::make_shared<QList<Move>>();
    for (quint32 serial : serials) {
        TreeItem *item = d->findItem(serial);
        // Unknown serials, read-only rows, rows already under the target and folders dropped into
        // themselves are passed over, while the rest of the drag still moves.
        if (!item || item->isReadOnly() || !canMove(item, target))
            continue;
        Move move;
        move.serial = serial;
        move.name = item->name();
        move.write = item->placement(target);
        moves->append(move);
    }
    if (moves->isEmpty())
        return false;
    const quint32 targetID = target->itemID();
    d->runOffThread(
        [moves] {
            // A refused move does not stop the ones after it. An empty write function counts as
            // refused, since stored then stays false.
            for (Move &move : *moves)
                move.stored = move.write && move.write();
        },
        [this, moves, targetID] { endMoves(*moves, targetID); });
    return true;
}

void ProjectModel::endMoves(const QList<Move> &moves, quint32 targetID)
{
    for (const Move &move : moves) {
        if (!move.stored) {
            // The server keeps the old place; so does the tree.
            qWarning().noquote() << "ProjectModel::dropMimeData: the server did not move" << move.name;
            continue;
        }
        // A row or a place that has gone meanwhile takes nothing.
        TreeItem *target = d->findItem(targetID);
        TreeItem *item = d->findItem(move.serial);
        // Tested again although moveDropped did so, because the tree may have changed while the
        // service was writing, for instance by another client's move.
        if (!canMove(item, target))
            continue;
        if (!target->isFetched())
            fetchAfterChange(indexFor(target));
        if (!moveItem(move.serial, targetID))
            continue;
        item->updateProjectID();
        item->placeStored();
    }
}

bool ProjectModel::dropDestination(TreeItem *target, Kelm::FolderData *destination) const
{
    if (target->kind() == TreeItem::FolderKind) {
        *destination = static_cast<FolderItem *>(target)->folderData();
        qDebug() << "Dropped on a folder:" << destination->name();
        return true;
    }
    if (target->kind() != TreeItem::ProjectKind)
        return false;
    const Kelm::ProjectData &project = static_cast<ProjectItem *>(target)->project();
    if (!project.isValid())
        return false;
    qDebug() << "Dropped on a project:" << project.name();
    *destination = Kelm::FolderData();
    // The entry's parent folder is taken from projectFolderID, so -1 places it directly under the
    // project. A drop on folder 9 files with parent 9, one on project 5 with parent -1 and project
    // 5.
    destination->setParentFolderID(-1);
    destination->setProjectFolderID(-1);
    destination->setProjectID(project.projectID());
    return true;
}

bool ProjectModel::dropSequenceEntry(const QModelIndex &parent, const DroppedEntry &dropped, int row,
                                     QList<Filing> *filings)
{
    TreeItem *target = itemFor(parent);
    if (auto *sequenceItem = qobject_cast<SequenceItem *>(target)) {
        const Kelm::SequencePtr sequence = sequenceItem->sequence();
        if (!sequence)
            return false;
        qDebug() << "Dropped on a sequence:" << sequence->sequenceName();
        // Qt gives row -1 when the drop lands on the sequence itself and not between its rows.
        const int position = row == -1 ? sequence->entryCount() : row + 1;
        return SequenceModel::insertRange(sequence, dropped.clip, dropped.range, position, nullptr);
    }
    Kelm::FolderData destination;
    if (!dropDestination(target, &destination))
        return false;
    Filing filing;
    filing.entry.setParentFolderID(destination.projectFolderID());
    filing.entry.setProjectID(destination.projectID());
    const DroppedRange &range = dropped.range;
    filing.name = range.name;
    // The log entry wins when a range has both ids: with log entry 12 and clip 7, log entry 12 is
    // filed and no project clip entry is made. A range with neither id is refused.
    if (DatabaseUtil::isValidId(range.logEntryId)) {
        filing.entry.setLogEntryID(range.logEntryId);
    } else if (DatabaseUtil::isValidId(range.clipId)) {
        // The payload's clip id is enough for the service: the live clip may
        // still be loading.
        filing.clipRange = true;
        filing.clip = Kelm::ProjectClipEntryData(range.clipId, range.in, range.out, range.name, QString(), range.comment);
    } else {
        return false;
    }
    filings->append(filing);
    return true;
}

bool ProjectModel::dropAssetEntry(const QModelIndex &parent, const Kelm::ProjectEntryData &asset,
                                  QList<Filing> *filings)
{
    TreeItem *target = itemFor(parent);
    Kelm::FolderData destination;
    if (!dropDestination(target, &destination) || !DatabaseUtil::isValidId(asset.itemID()))
        return false;
    Filing filing;
    filing.entry = asset;
    filing.entry.setParentFolderID(destination.projectFolderID());
    filing.entry.setProjectID(destination.projectID());
    filing.asset = true;
    // Only the id is known here, so the warning about a refused filing names the item by kind and
    // id, such as "image 41".
    filing.name = QStringLiteral("%1 %2")
                      .arg(asset.itemType() == Kelm::ProjectEntryData::Image ? QStringLiteral("image")
                                                                              : QStringLiteral("file"))
                      .arg(asset.itemID());
    filings->append(filing);
    return true;
}

// The service makes the entries of one drop off the window's thread, one after the
// other in the order they were dropped; their rows appear in that order once it
// answered.
void ProjectModel::fileDropped(const QList<Filing> &filings, TreeItem *target)
{
    if (filings.isEmpty())
        return;
    // The worker fills in ids, results and records on this copy, and the caller's list may go as
    // soon as this returns. No lock is needed, as endFilings runs only after the work has ended.
    auto made = std::make_shared<QList<Filing>>(filings);
    const quint32 targetID = target->itemID();
    d->runOffThread(
        [made] {
            for (Filing &filing : *made) {
                if (filing.clipRange) {
                    // The clip entry has to exist first, because its new id goes into the project
                    // entry. If it cannot be made, the filing is left unfiled and the next one is
                    // tried.
                    if (!KelmAPI::createProjectClipEntry(filing.clip))
                        continue;
                    filing.entry.setClipID(filing.clip.sequenceEntryID());
                }
                filing.filed = KelmAPI::createProjectEntry(filing.entry);
                // Reading the records here, on the worker, spares addEntry a request to the
                // service on the window's thread.
                if (filing.filed)
                    filing.records = readEntryRecords(filing.entry);
            }
        },
        [this, made, targetID] { endFilings(*made, targetID); });
}

void ProjectModel::endFilings(const QList<Filing> &filings, quint32 targetID)
{
    TreeItem *target = d->findItem(targetID);
    // One read brings all the new rows, so ten clips dropped on an unread folder start a single
    // read and not ten.
    bool read = false;
    for (const Filing &filing : filings) {
        // Checked before the target, so a refusal is still warned of when the place dropped on has
        // gone.
        if (!filing.filed) {
            qWarning().noquote() << "ProjectModel::dropMimeData: the service did not file" << filing.name;
            continue;
        }
        // The place dropped on has gone meanwhile: there is no row to show.
        if (!target)
            continue;
        if (filing.asset || target->isFetched()) {
            addEntry(filing.entry, true, &filing.records);
        } else if (!read) {
            // The level is read with the new entries among its rows.
            fetchAfterChange(indexFor(target));
            read = true;
        }
    }
}
