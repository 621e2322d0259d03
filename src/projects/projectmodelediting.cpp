// The edits the project tree makes on the server and in itself.

#include "projects/projectmodel.h"
#include "projects/projectmodel_p.h"

#include "clients/json/kelmapi.h"
#include "data/sequencedata.h"
#include "data/userdata.h"
#include "database/databaseutil.h"

#include <QDebug>

#include <algorithm>
#include <memory>

using namespace ProjectTree;


// The item decides whether it takes the value, so a refused column, lock or name leaves the view
// untouched. For names and locks dataChanged goes out before the server has answered; what the
// answer changes later is announced by the item's own changed signal.
bool ProjectModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    TreeItem *item = itemFor(index);
    if (!item || !item->setData(index.column(), value))
        return false;
    emit dataChanged(index, index);
    return true;
}

bool ProjectModel::removeRow(const QModelIndex &index)
{
    return removeRows(index.row(), 1, index.parent());
}

// The row leaves the tree at once and the server is asked off the window's
// thread; a deletion it refuses brings the row back where it was, so that the
// tree shows what the server still holds.
bool ProjectModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // endRemoval can put back one child at one row, so a request for several rows is refused whole
    // instead of being done in part.
    if (count != 1) {
        qDebug() << "ProjectModel::removeRows: multi row removal not currently supported";
        return false;
    }
    TreeItem *node = itemFor(parent);
    if (!node || row < 0 || row >= node->childCount())
        return false;
    TreeItem *child = node->child(row);
    // A folder whose contents were not read (never opened, still being read, or
    // its listing failed) is never removed: the server would delete what it holds
    // unseen. Its reading starts, and the removal can be asked again once its
    // contents show.
    if (child->kind() == TreeItem::FolderKind && !child->isFetched()) {
        qWarning().noquote() << "ProjectModel::removeRows: the contents of" << child->name()
                             << "have not been read; it is not removed";
        // Asking to remove an unread folder therefore starts its reading and answers false; the
        // same call can succeed later, once the folder is read and turns out to be empty.
        readAgain(index(row, 0, parent));
        return false;
    }
    // Rows under it are still being deleted, or are folders waiting for theirs:
    // it goes once they are gone, and stays with one the server keeps.
    if (child->kind() == TreeItem::FolderKind && !child->isReadOnly() && (removalsUnder(child) || isBeingEmptied(child))) {
        // An id is queued once, however often the removal is asked for. The true below means
        // "accepted": the row is still in the tree, and endRemoval calls removeRows again for it
        // when the rows under it have been dealt with.
        if (!d->waitingFolders.contains(child->itemID()))
            d->waitingFolders.append(child->itemID());
        return true;
    }
    if (!child->canRemove())
        return false;
    // The deletion is made while the child still hangs in the tree, because the records it copies
    // take their project and folder ids from the parents above. An empty function means that the
    // item has nothing it could ask the server, and the row stays.
    const std::function<bool()> deletion = child->removal();
    if (!deletion) {
        qWarning() << "ProjectModel::removeRows: the server did not remove" << child->name();
        return false;
    }
    // The views must hear of the row's going before and after takeChild. The child is only
    // detached here, not deleted, since a refusal has to bring the same object back.
    beginRemoveRows(parent, row, row);
    node->takeChild(row);
    endRemoveRows();
    const quint32 parentID = node->itemID();
    // From here until endRemoval the child is outside the tree and lives on through this list and
    // the callback below. Its parent is kept by id and not by pointer, as the parent may be
    // deleted before the server answers.
    d->removing.append({ child, parentID });
    // The worker writes this flag and the callback reads it after the work is done; sharing it
    // keeps it alive after this function has returned.
    auto deleted = std::make_shared<bool>(false);
    d->runOffThread([deletion, deleted] { *deleted = deletion(); },
                    [this, child, parentID, row, deleted] { endRemoval(child, parentID, row, *deleted); });
    return true;
}

// True when the folder has children and each of them is itself a folder waiting to go. With
// sub-folders B and C both waiting, A may wait too; with one clip beside them the answer is false,
// and canRemove then refuses A because it is not empty. An empty folder gives false as well, so
// that it is removed directly instead of waiting for nothing.
bool ProjectModel::isBeingEmptied(const TreeItem *folder) const
{
    const QList<TreeItem *> &children = folder->children();
    return !children.isEmpty() && std::all_of(children.begin(), children.end(), [this](const TreeItem *child) {
        return d->waitingFolders.contains(child->itemID());
    });
}

bool ProjectModel::isBeingEmptied(const QModelIndex &folder) const
{
    const TreeItem *item = folder.isValid() ? itemFor(folder) : nullptr;
    return item && item->kind() == TreeItem::FolderKind && isBeingEmptied(item);
}

// A row being deleted has already left the tree, so the climb starts at the parent it was taken
// from. If an entry was taken from C, which lies in B, which lies in A, the walk passes C, B and
// A, and the answer is true for all three. A parent that has gone from the tree ends the walk at
// once.
bool ProjectModel::removalsUnder(const TreeItem *folder) const
{
    for (const ProjectModelPrivate::Removal &removal : qAsConst(d->removing)) {
        for (const TreeItem *node = d->findItem(removal.parentID); node; node = node->parentItem()) {
            if (node == folder)
                return true;
        }
    }
    return false;
}

// Runs when the server has answered a deletion. The child either goes back into the tree or is
// deleted here; either way it leaves the list of running removals first, or removalsUnder would
// keep the folders above it waiting.
void ProjectModel::endRemoval(TreeItem *child, quint32 parentID, int row, bool deleted)
{
    for (int i = 0; i < d->removing.size(); ++i) {
        if (d->removing.at(i).child == child)
            d->removing.removeAt(i--);
    }
    // The name is copied now because the messages below are written after the child may have been
    // deleted.
    const QString name = child->name();
    // The node is null when the deletion succeeded and also when the parent has gone meanwhile; in
    // both cases there is no place to put the child back.
    TreeItem *node = deleted ? nullptr : d->findItem(parentID);
    // A level read again meanwhile shows the row already.
    const bool shown = node
                       && (child->kind() == TreeItem::FolderKind
                               ? d->findFolder(node, static_cast<FolderItem *>(child)->projectFolderID()) != nullptr
                               : d->findEntry(node, static_cast<EntryItemBase *>(child)->entryData().projectEntryID())
                                     != nullptr);
    if (node && !shown) {
        // The old row is only a wish, since the level may have changed. With folders in rows 0 to
        // 2 and five rows in all, a folder from row 4 comes back at row 3 and an entry from row 1
        // also at row 3, so folders stay in front of entries.
        const int folders = node->rowAfterFolders();
        const int at = child->kind() == TreeItem::FolderKind ? qBound(0, row, folders)
                                                            : qBound(folders, row, node->childCount());
        beginInsertRows(indexFor(node), at, at);
        child->setParentItem(node);
        node->insertChild(at, child);
        endInsertRows();
    } else {
        // Reached when the server deleted the record, when the parent is gone, or when a fresh
        // reading of the level already shows a new item for the same record; keeping this one
        // would then give two rows.
        delete child;
    }
    if (!deleted) {
        qWarning() << "ProjectModel::removeRows: the server did not remove" << name;
        emit removalFailed(tr("'%1' could not be removed: the server kept it.").arg(name));
    }
    // Folders whose rows have all been dealt with go now, when nothing came back.
    const QList<quint32> waiting = d->waitingFolders;
    // The loop runs over a copy, because its body takes ids out of the list and removeRows may put
    // some in.
    for (quint32 id : waiting) {
        TreeItem *folder = d->findItem(id);
        if (folder && (removalsUnder(folder) || isBeingEmptied(folder)))
            continue;
        // The id is dropped whatever comes next, so a folder that is gone or that got a row back
        // stops waiting and is not removed by some later answer.
        d->waitingFolders.removeOne(id);
        if (!folder || !folder->parentItem())
            continue;
        if (folder->childCount() > 0) {
            qDebug() << "folder still has children:" << folder->name();
            continue;
        }
        // Nested folders go from the inside out. With B inside A and both waiting, A is passed
        // over while B waits or is being deleted; the answer for B brings control back here, and A
        // goes then.
        removeRows(folder->row(), 1, indexFor(folder->parentItem()));
    }
}

// Hands back two things: target is the item at the index, set even when the result is null, and
// the result is the project it belongs to, which is target itself when the index names a project.
TreeItem *ProjectModel::projectAt(const QModelIndex &index, TreeItem *&target) const
{
    target = itemFor(index);
    return target ? target->nearest(TreeItem::ProjectKind) : nullptr;
}

// True means that the request is on its way, not that the folder exists. A failure on the server
// is only logged, and the tree is left as it was.
bool ProjectModel::newFolder(const QModelIndex &parent)
{
    TreeItem *target = nullptr;
    TreeItem *project = projectAt(parent, target);
    if (!project)
        return false;
    Kelm::FolderData folder;
    folder.setName(tr("Untitled"));
    folder.setParentFolderID(target->kind() == TreeItem::FolderKind ? static_cast<FolderItem *>(target)->projectFolderID()
                                                                    : -1);
    folder.setProjectID(static_cast<ProjectItem *>(project)->project().projectID());
    // The row appears once the service gave the folder its id; the place it was
    // made for may have gone meanwhile.
    auto made = std::make_shared<Kelm::FolderData>(folder);
    auto created = std::make_shared<bool>(false);
    const quint32 targetID = target->itemID();
    d->runOffThread([made, created] { *created = KelmAPI::createProjectFolder(*made); },
                    [this, made, created, targetID] {
                        if (!*created) {
                            qWarning() << "Failed to create new folder";
                            return;
                        }
                        TreeItem *place = d->findItem(targetID);
                        if (!place)
                            return;
                        // A row is added by hand only to a level that has been read. An unread one
                        // is fetched instead, and the new folder comes with the rest of its
                        // contents.
                        if (place->isFetched())
                            addFolder(*made, true, true);
                        else
                            fetchAfterChange(indexFor(place));
                    });
    return true;
}

// When this returns true, made is called later in every case: with the new row, or with an invalid
// index when no row came of it. When it returns false, made is not called.
bool ProjectModel::newSequence(const QModelIndex &parent, const std::function<void(const QModelIndex &)> &made)
{
    TreeItem *target = nullptr;
    TreeItem *project = projectAt(parent, target);
    if (!project)
        return false;
    const int projectId = static_cast<ProjectItem *>(project)->project().projectID();
    auto record = std::make_shared<Kelm::SequenceData>();
    record->setName(QStringLiteral("New Sequence"));
    record->setProjectID(projectId);
    const int folderId =
        target->kind() == TreeItem::FolderKind ? static_cast<FolderItem *>(target)->projectFolderID() : -1;
    auto created = std::make_shared<bool>(false);
    const quint32 targetID = target->itemID();
    // Both functions share the record: the request works on it, and endNewSequence then reads the
    // new sequence's id from it.
    d->runOffThread([record, created, folderId] { *created = KelmAPI::createSequence(*record, folderId); },
                    [this, record, created, targetID, projectId, made] {
                        const QModelIndex row = endNewSequence(*record, *created, targetID, projectId);
                        if (made)
                            made(row);
                    });
    return true;
}

// A sequence the server did not make gets no row, nor one whose place has gone.
QModelIndex ProjectModel::endNewSequence(const Kelm::SequenceData &record, bool created, quint32 targetID,
                                         int projectId)
{
    if (!created) {
        qWarning() << "Failed to create new sequence";
        return {};
    }
    TreeItem *place = d->findItem(targetID);
    ProjectItem *project = d->findProject(projectId);
    if (!place || !project)
        return {};
    if (place->isFetched())
        return insertSequence(indexFor(place), Kelm::Sequence::get(record.sequenceID(), 0));
    // Its row comes with the level, which is read now.
    fetchAfterChange(indexFor(place));
    return indexFor(d->findSequence(project, record.sequenceID()));
}

QModelIndex ProjectModel::insertSequence(const QModelIndex &parent, const Kelm::SequencePtr &sequence)
{
    TreeItem *target = nullptr;
    TreeItem *project = projectAt(parent, target);
    if (!project)
        return {};
    // The new row goes to the end, so its number is the child count before the append;
    // beginInsertRows needs it before the item is in place.
    const int row = target->childCount();
    beginInsertRows(parent, row, row);
    // A new sequence is not locked by anyone until a lock is acquired for it.
    auto *item = new SequenceItem(sequence, Kelm::EntryOwner(), target);
    // The item gets answers from the server after this call has returned, and this connection is
    // how they reach the views.
    connect(item, &TreeItem::changed, this, &ProjectModel::onItemChanged);
    if (sequence)
        sequence->setProjectName(project->name());
    target->appendChild(item);
    endInsertRows();
    announceRow(item);
    return indexFor(item);
}

// As with newSequence, made gets an invalid index when no row was added. A resource whose id is
// below 1 is not sent to the service, yet it still gets a row, with -1 as its project entry id.
bool ProjectModel::insertSharedResource(const QModelIndex &parent, const Kelm::SharedResourceData &resource,
                                        const std::function<void(const QModelIndex &)> &made)
{
    TreeItem *target = nullptr;
    TreeItem *project = projectAt(parent, target);
    if (!project)
        return false;
    // The project entry that lists it is made off the window's thread (the owner's
    // id, a database read, with it); the row appears once the service made it.
    auto record = std::make_shared<Kelm::ProjectEntryData>();
    record->setSharedResourceID(resource.id());
    record->clearModified();
    record->setParentFolderID(target->kind() == TreeItem::FolderKind
                                  ? static_cast<FolderItem *>(target)->projectFolderID()
                                  : -1);
    record->setProjectID(static_cast<ProjectItem *>(project)->project().projectID());
    const QString user = Kelm::UserData::current().username();
    auto created = std::make_shared<bool>(false);
    const bool listed = record->sharedResourceID() >= 1;
    const quint32 targetID = target->itemID();
    d->runOffThread(
        [record, created, user, listed] {
            record->setOwner(Kelm::EntryOwner(user, ProjectTree::userIdFor(user)));
            *created = listed && KelmAPI::createProjectEntry(*record);
        },
        [this, record, created, listed, targetID, resource, made] {
            QModelIndex row;
            TreeItem *place = d->findItem(targetID);
            if (listed && !*created)
                qWarning().noquote() << "ProjectModel: the service did not add the shared resource" << resource.name()
                                     << "to the project";
            else if (place)
                row = addSharedResource(place, resource, *created ? record->projectEntryID() : -1);
            if (made)
                made(row);
        });
    return true;
}

QModelIndex ProjectModel::addSharedResource(TreeItem *target, const Kelm::SharedResourceData &resource,
                                            int projectEntryId)
{
    TreeItem *project = target->nearest(TreeItem::ProjectKind);
    if (!project)
        return {};
    const int row = target->childCount();
    beginInsertRows(indexFor(target), row, row);
    auto *item = new SharedResouceItem(Kelm::ProjectEntryData(), target);
    item->setResource(resource);
    Kelm::ProjectEntryData entry;
    entry.setSharedResourceID(resource.id());
    // Only an entry the service made has an id and a project to record; for -1 the entry names
    // just the resource.
    if (projectEntryId >= 1) {
        entry.setProjectEntryID(projectEntryId);
        entry.setProjectID(static_cast<ProjectItem *>(project)->project().projectID());
    }
    entry.clearModified();
    item->setEntry(entry);
    connect(item, &TreeItem::changed, this, &ProjectModel::onItemChanged);
    target->appendChild(item);
    endInsertRows();
    announceRow(item);
    return indexFor(item);
}

// Null items are refused here, so moveItem can pass on what its look-ups gave. A move to the
// present parent is refused too, since it would change nothing.
bool ProjectModel::canMove(const TreeItem *item, const TreeItem *newParent) const
{
    if (!item || !newParent || item == newParent || item->parentItem() == newParent || item == d->root)
        return false;
    // A folder hung under itself or one of its own descendants would leave the tree
    // (and the server's folder chain) in a loop.
    if (item->isAncestorOf(newParent))
        return false;
    // Only folders and projects hold children; projects stay at the top.
    return item->kind() != TreeItem::ProjectKind
           && (newParent->kind() == TreeItem::FolderKind || newParent->kind() == TreeItem::ProjectKind);
}

// Moves the row within the tree only; no request to the server is made here.
bool ProjectModel::moveItem(quint32 itemID, quint32 newParentID)
{
    TreeItem *item = d->findItem(itemID);
    TreeItem *newParent = d->findItem(newParentID);
    if (!canMove(item, newParent))
        return false;
    TreeItem *oldParent = item->parentItem();
    const int oldRow = item->row();
    beginRemoveRows(indexFor(oldParent), oldRow, oldRow);
    oldParent->takeChild(oldRow);
    endRemoveRows();
    // The place is worked out after the item was taken out. If the new parent stood below it in
    // the same level, say at row 3 with the item at row 1, it has moved up to row 2, and an index
    // made earlier would be stale. The item lands behind the last folder: with two folders in
    // front, at row 2.
    const int newRow = newParent->rowAfterFolders();
    beginInsertRows(indexFor(newParent), newRow, newRow);
    item->setParentItem(newParent);
    newParent->insertChild(newRow, item);
    endInsertRows();
    return true;
}

void ProjectModel::updateProject(const Kelm::ProjectData &project)
{
    if (ProjectItem *item = d->findProject(project.projectID())) {
        item->setProject(project);
        announceRow(item);
    }
}

// Another client's addition: its record (and the row's records) are read off the
// GUI thread, and the row is added when they arrive, unless it was removed or
// added meanwhile.
void ProjectModel::onEntryAdded(int projectId, int projectEntryId)
{
    // A project the tree does not show is ignored, and so is an entry already shown or already
    // being read; the set of ids keeps a repeated message from starting a second reading.
    ProjectItem *project = d->findProject(projectId);
    if (!project || d->findEntry(d->root, projectEntryId) || d->addingEntries.contains(projectEntryId))
        return;
    d->addingEntries.insert(projectEntryId);
    auto entry = std::make_shared<Kelm::ProjectEntryData>();
    auto records = std::make_shared<EntryRecords>();
    d->runOffThread(
        [entry, records, projectEntryId] {
            *entry = KelmAPI::getProjectEntry(projectEntryId);
            if (entry->projectEntryID() == projectEntryId)
                *records = readEntryRecords(*entry);
        },
        [this, entry, records, projectEntryId] {
            // remove() answers false when removeEntryItem took the id out while the reading ran,
            // which cancels the addition. It is called first, so that a failed reading also clears
            // the id and a later message can try again.
            if (!d->addingEntries.remove(projectEntryId) || entry->projectEntryID() != projectEntryId)
                return;
            addEntry(*entry, true, records.get());
        });
}

void ProjectModel::onFolderAdded(int projectId, int projectFolderId)
{
    ProjectItem *project = d->findProject(projectId);
    if (!project || d->findFolder(project, projectFolderId) || d->addingFolders.contains(projectFolderId))
        return;
    d->addingFolders.insert(projectFolderId);
    auto folder = std::make_shared<Kelm::FolderData>();
    d->runOffThread([folder, projectFolderId] { *folder = KelmAPI::getProjectFolder(projectFolderId); },
                    [this, folder, projectFolderId] {
                        // The same test as for entries: the id must still be expected, and the
                        // record must really be the one that was asked for.
                        if (!d->addingFolders.remove(projectFolderId) || folder->projectFolderID() != projectFolderId)
                            return;
                        addFolder(*folder, true, true);
                    });
}

void ProjectModel::setEntryOwner(int projectEntryId, const QString &ownerName)
{
    // The newest message wins, so a look-up still running for an earlier holder is given up first.
    // If the row shows Ann, a look-up for Ben is running and Ann is reported again, the row is
    // already right and Ben's answer finds nothing to do.
    d->owning.remove(projectEntryId);
    EntryItemBase *item = d->findEntry(d->root, projectEntryId);
    if (!item || item->entry().owner().ownerName() == ownerName)
        return;
    if (ownerName.isEmpty()) {
        item->setOwner(Kelm::EntryOwner());
        announceRow(item);
        return;
    }
    // The holder's id is a database read: the row shows the new holder once it is known.
    d->owning.insert(projectEntryId, ownerName);
    auto id = std::make_shared<int>(-1);
    d->runOffThread([id, ownerName] { *id = userIdFor(ownerName); },
                    [this, id, ownerName, projectEntryId] {
                        // An answer counts only for the name expected last: with Ben and then Cleo
                        // reported, Ben's answer finds Cleo here and is dropped.
                        if (!d->owning.contains(projectEntryId) || d->owning.value(projectEntryId) != ownerName)
                            return;
                        d->owning.remove(projectEntryId);
                        if (EntryItemBase *entry = d->findEntry(d->root, projectEntryId)) {
                            entry->setOwner(Kelm::EntryOwner(ownerName, *id));
                            announceRow(entry);
                        }
                    });
}

// Removes a row without asking the server. A null item is accepted, so callers can pass a failed
// search straight in, and the root is left alone because it has no parent.
void ProjectModel::takeOut(TreeItem *item)
{
    if (!item || !item->parentItem())
        return;
    TreeItem *parentNode = item->parentItem();
    const int row = item->row();
    beginRemoveRows(indexFor(parentNode), row, row);
    parentNode->takeChild(row);
    endRemoveRows();
    // Deleted only after endRemoveRows, when the views have let go of the row. Its children go
    // with it.
    delete item;
}

void ProjectModel::removeEntryItem(int projectEntryId)
{
    // Taking the id out first stops a reading that is still under way from adding the row after
    // its removal.
    d->addingEntries.remove(projectEntryId);
    takeOut(d->findEntry(d->root, projectEntryId));
}

void ProjectModel::removeFolderItem(int projectFolderId)
{
    d->addingFolders.remove(projectFolderId);
    takeOut(d->findFolder(d->root, projectFolderId));
}
