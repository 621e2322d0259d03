// What the project tree hands out when rows are dragged from it, and what it
// makes of what is dropped on it.

#include "projects/projectmodel.h"
#include "projects/projectmodel_p.h"

#include "clients/json/kelmapi.h"
#include "database/databaseutil.h"
#include "projects/sequencemodel.h"
#include "widgets/projecthandovers.h"

#include <QDebug>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using namespace ProjectTree;

namespace {

const QString UriList = QStringLiteral("text/uri-list");
const QString ClipIds = QStringLiteral("application/clip.id.list");
const QString ImageIds = QStringLiteral("application/image.id.list");
const QString FileIds = QStringLiteral("application/file.id.list");
const QString ClipMark = QStringLiteral("application/clip.mark.in.out");
const QString SequenceEntries = QStringLiteral("application/sequence.entry.list");
const QString LogEntries = QStringLiteral("application/log.entry.list");
const QString ItemIds = QStringLiteral("application/internal/item.id");

} // namespace

struct ProjectModel::DroppedEntry
{
    Kelm::ClipPtr clip;
    DroppedRange range;
};

QStringList ProjectModel::mimeTypes() const
{
    return { UriList, ClipIds, ImageIds, FileIds, ClipMark, SequenceEntries, LogEntries, ItemIds };
}

QMimeData *ProjectModel::mimeData(const QModelIndexList &indexes) const
{
    auto *data = new QMimeData;
    QList<quint32> serials;
    QList<qint32> clipIds, imageIds, fileIds;
    QList<DroppedRange> ranges, logRanges;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid() || index.column() != 0)
            continue;
        TreeItem *item = itemFor(index);
        serials.append(item->itemID());
        if (item->kind() != TreeItem::EntryKind)
            continue;
        auto *entry = static_cast<EntryItemBase *>(item);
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
            if (!entry->dragRange(&range))
                break;
            (range.logEntryId > 0 ? logRanges : ranges).append(range);
            if (range.clipId > 0 && !clipIds.contains(range.clipId))
                clipIds.append(range.clipId);
        }
        }
    }
    if (!clipIds.isEmpty())
        data->setData(ClipIds, ProjectDropPayload::writeIdList(clipIds));
    if (!imageIds.isEmpty())
        data->setData(ImageIds, ProjectDropPayload::writeIdList(imageIds));
    if (!fileIds.isEmpty())
        data->setData(FileIds, ProjectDropPayload::writeIdList(fileIds));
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
        const QList<qint32> ids = ProjectDropPayload::idList(data->data(ClipIds));
        qDebug() << "Clip ids:" << ids;
        for (qint32 id : ids) {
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
        const QList<qint32> ids = ProjectDropPayload::idList(data->data(format.first));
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

    if (moveDropped(serials, target, parent))
        return true;

    if (entries.isEmpty() && assets.isEmpty()) {
        if (!data->hasUrls())
            return false;
        qDebug() << "urls ";
        bool handled = false;
        for (const QUrl &url : data->urls()) {
            const QString path = url.toLocalFile();
            qDebug() << "url " << path;
            if (QFileInfo(path).suffix().compare(QLatin1String("aaf"), Qt::CaseInsensitive) != 0)
                continue;
            handled = true;
            if (target->kind() == TreeItem::ProjectKind) {
                // Each file is imported with its own path and project, however
                // many are dropped at once.
                const Kelm::ProjectData project = static_cast<ProjectItem *>(target)->project();
                QTimer::singleShot(0, this, [path, project] { importAAF(path, project); });
            }
        }
        return handled;
    }

    qDebug() << "Dropped" << entries.size() << "entries on:" << target->name() << "row:" << row;
    bool done = false;
    for (const DroppedEntry &entry : qAsConst(entries))
        done = dropSequenceEntry(parent, entry, row) || done;
    for (const Kelm::ProjectEntryData &asset : qAsConst(assets))
        done = dropAssetEntry(parent, asset) || done;
    return done;
}

void ProjectModel::importAAF(const QString &path, const Kelm::ProjectData &project)
{
    if (!project.isValid() || path.isEmpty())
        return;
    ProjectHandOvers::runAafImport(path, project);
}

bool ProjectModel::moveDropped(const QList<quint32> &serials, TreeItem *target, const QModelIndex &parent)
{
    if (target->kind() != TreeItem::ProjectKind && target->kind() != TreeItem::FolderKind)
        return false;
    bool moved = false;
    for (quint32 serial : serials) {
        TreeItem *item = d->findItem(serial);
        if (!item || item->isReadOnly() || item->parentItem() == target)
            continue;
        if (!target->isFetched())
            fetchAfterChange(parent);
        TreeItem *oldParent = item->parentItem();
        if (!moveItem(serial, target->itemID()))
            continue;
        item->updateProjectID();
        if (!item->saveParent()) {
            // The server keeps the old place; so does the tree.
            qWarning() << "ProjectModel::dropMimeData: the server did not move" << item->name();
            moveItem(serial, oldParent->itemID());
            item->updateProjectID();
            continue;
        }
        moved = true;
    }
    return moved;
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
    destination->setParentFolderID(-1);
    destination->setProjectFolderID(-1);
    destination->setProjectID(project.projectID());
    return true;
}

bool ProjectModel::dropSequenceEntry(const QModelIndex &parent, const DroppedEntry &dropped, int row)
{
    TreeItem *target = itemFor(parent);
    if (auto *sequenceItem = qobject_cast<SequenceItem *>(target)) {
        const Kelm::SequencePtr sequence = sequenceItem->sequence();
        if (!sequence)
            return false;
        qDebug() << "Dropped on a sequence:" << sequence->sequenceName();
        const int position = row == -1 ? sequence->entryCount() : row + 1;
        return SequenceModel::insertRange(sequence, dropped.clip, dropped.range, position, nullptr);
    }
    Kelm::FolderData destination;
    if (!dropDestination(target, &destination))
        return false;
    Kelm::ProjectEntryData entry;
    entry.setParentFolderID(destination.projectFolderID());
    entry.setProjectID(destination.projectID());
    const DroppedRange &range = dropped.range;
    if (DatabaseUtil::isValidId(range.logEntryId)) {
        entry.setLogEntryID(range.logEntryId);
    } else if (DatabaseUtil::isValidId(range.clipId)) {
        // The payload's clip id is enough for the service: the live clip may
        // still be loading.
        Kelm::ProjectClipEntryData clipEntry(range.clipId, range.in, range.out, range.name, QString(), range.comment);
        if (!KelmAPI::createProjectClipEntry(clipEntry))
            return false;
        entry.setClipID(clipEntry.sequenceEntryID());
    } else {
        return false;
    }
    return storeDropped(entry, target, parent);
}

bool ProjectModel::dropAssetEntry(const QModelIndex &parent, const Kelm::ProjectEntryData &asset)
{
    TreeItem *target = itemFor(parent);
    Kelm::FolderData destination;
    if (!dropDestination(target, &destination) || !DatabaseUtil::isValidId(asset.itemID()))
        return false;
    Kelm::ProjectEntryData entry = asset;
    entry.setParentFolderID(destination.projectFolderID());
    entry.setProjectID(destination.projectID());
    if (!KelmAPI::createProjectEntry(entry))
        return false;
    addEntry(entry, true);
    return true;
}

bool ProjectModel::storeDropped(Kelm::ProjectEntryData &entry, TreeItem *target, const QModelIndex &parent)
{
    if (!KelmAPI::createProjectEntry(entry))
        return false;
    if (target->isFetched())
        addEntry(entry, true);
    else
        fetchAfterChange(parent);
    return true;
}
