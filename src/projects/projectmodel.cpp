/*
 * Presents projects, folders and entries as a Qt tree model that is filled one level at a time and
 * kept in step with other clients through system messages. Expanding a node starts a worker thread
 * that reads its level; the result comes back by item id and is inserted as announced rows. The
 * node's fetched, loading, outdated and error states decide whether a read may start and whether
 * its result still counts. Messages act on the loaded part of the tree, and additions under an
 * unfetched node are refused. The invisible root holds the projects and stands for the invalid
 * index.
 */
#include "projects/projectmodel.h"
#include "projects/projectmodel_p.h"

#include "clients/json/kelmapi.h"
#include "data/sequencedata.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "database/smallqueries.h"
#include "services/messages/systemmessagehandler.h"

#include <QDebug>
#include <QThread>

#include <memory>

using namespace ProjectTree;

namespace {

// Used both to bound indexes and to span whole-row change signals, which therefore run from column
// 0 to column 4.
constexpr int ColumnCount = 5;
//! The most of a name the rows show; the name itself is kept whole.
constexpr int MaxShownChars = 1000;

} // namespace

// --- private part ---

ProjectModel::ProjectModelPrivate::ProjectModelPrivate(ProjectModel *model)
    : QObject(model), root(new ProjectsRootItem), q(model)
{
    // Matched by the unregistering in the destructor; between the two, messages may arrive at any
    // point in the tree's filling, even while a level is being read.
    SystemMessageHandler::systemMessages()->registerHandler(this);
}

// The order matters: the workers are told to stop, then messages are cut off, and only then is the
// tree deleted, so that no message handler looks through freed items.
ProjectModel::ProjectModelPrivate::~ProjectModelPrivate()
{
    // A level still being read is given up: its worker's waits end at once and
    // its thread goes on its own; what it read is dropped.
    for (QThread *thread : qAsConst(readers))
        thread->requestInterruption();
    SystemMessageHandler::systemMessages()->unregisterHandler(this);
    // Rows whose deletion is still travelling have been taken out of the tree, so deleting the
    // root would not reach them.
    for (const Removal &removal : qAsConst(removing))
        delete removal.child;
    delete root;
}

// The model takes no part in raw messages; its work is in the overload that gets a key and a
// value.
bool ProjectModel::ProjectModelPrivate::handleMessage(const QByteArray &)
{
    return false;
}

// Other clients' changes to the projects this model lists. Only the local tree
// changes here: nothing is written back and nothing is published.
bool ProjectModel::ProjectModelPrivate::handleMessage(const QString &key, const QVariant &value)
{
    const QVariantMap map = value.toMap();
    // A field that is absent reads as 0, not as -1. A move without a parent folder id is therefore
    // not taken for a move to the project's top level, which is written as -1.
    auto id = [&map](const char *name) { return map.value(QLatin1String(name)).toInt(); };
    if (key == QLatin1String("sequence:lock") || key == QLatin1String("sequence:release")) {
        const int sequenceId = id("sequence_id");
        const int projectId = id("project_id");
        if (!DatabaseUtil::isValidId(sequenceId) || !DatabaseUtil::isValidId(projectId)) {
            qWarning() << "ProjectModel::handleMessage: lock/release - unexpected arguments"
                       << SystemMessage::excerpt(value);
            return false;
        }
        // An empty owner means unlocked. A release leaves it empty whatever the message carries,
        // and so does a lock that names no owner.
        const QString owner = key == QLatin1String("sequence:lock") && map.contains(QStringLiteral("owner_name"))
            ? map.value(QStringLiteral("owner_name")).toString()
            : QString();
        // These messages name the sequence, while owners are set by project entry id, so the row
        // is looked up first to translate one into the other. A sequence that is not in the loaded
        // tree changes nothing, and the message still counts as handled.
        if (ProjectItem *project = findProject(projectId)) {
            if (SequenceItem *item = findSequence(project, sequenceId))
                q->setEntryOwner(item->entry().projectEntryID(), owner);
        }
        return true;
    }
    if (!key.startsWith(QLatin1String("project:")))
        return false;
    // Checked once for all the project keys below, including those that then find their item by
    // folder or entry id alone.
    const int projectId = id("project_id");
    if (!DatabaseUtil::isValidId(projectId)) {
        qWarning() << "ProjectModel::handleMessage: add entry - unexpected message values - no 'project_id'"
                   << SystemMessage::excerpt(value);
        return false;
    }
    const int entryId = id("project_entry_id");
    const int folderId = id("project_folder_id");
    const QString name = map.value(QStringLiteral("name")).toString();
    // An entry lock must name its owner, because an empty owner passed on to setEntryOwner would
    // mean a release.
    if (key == QLatin1String("project:entry:lock")) {
        const QString owner = map.value(QStringLiteral("owner_name")).toString();
        if (!DatabaseUtil::isValidId(entryId) || owner.isEmpty()) {
            qWarning() << "ProjectModel::handleMessage: lock/release - unexpected arguments"
                       << SystemMessage::excerpt(value);
            return false;
        }
        q->setEntryOwner(entryId, owner);
        return true;
    }
    if (key == QLatin1String("project:entry:release")) {
        q->setEntryOwner(entryId, QString());
        return true;
    }
    if (key == QLatin1String("project:folder:removed")) {
        if (!DatabaseUtil::isValidId(folderId)) {
            qWarning() << "ProjectModel::handleMessage: remove folder - bad folder id"
                       << SystemMessage::excerpt(value);
            return false;
        }
        q->removeFolderItem(folderId);
        return true;
    }
    if (key == QLatin1String("project:folder:added")) {
        if (!DatabaseUtil::isValidId(folderId))
            qWarning() << "ProjectModel::handleMessage: add folder - bad folder id"
                       << SystemMessage::excerpt(value);
        else
            q->onFolderAdded(projectId, folderId);
        return false;
    }
    if (key == QLatin1String("project:folder:moved")) {
        moveFromMessage(true, folderId, projectId, id("parent_folder_id"));
        return false;
    }
    if (key == QLatin1String("project:folder:renamed")) {
        // Searched from the root, so the folder is found under whichever listed project holds it.
        // A name that is already the same is not announced again, which spares the views a
        // repaint.
        FolderItem *folder = findFolder(root, folderId);
        if (folder && folder->name() != name) {
            folder->setNameFromServer(name);
            q->announceRow(folder);
        }
        return false;
    }
    if (key == QLatin1String("project:entry:removed")) {
        if (!map.contains(QStringLiteral("project_entry_id"))) {
            qWarning() << "ProjectModel::handleMessage: remove entry - 'project_entry_id' not found";
            return false;
        }
        if (!DatabaseUtil::isValidId(entryId)) {
            qWarning() << "ProjectModel::handleMessage: remove entry - bad folder id" << entryId;
            return false;
        }
        q->removeEntryItem(entryId);
        return true;
    }
    if (key == QLatin1String("project:entry:added")) {
        if (!DatabaseUtil::isValidId(entryId)) {
            qWarning() << "ProjectModel::handleMessage: add entry - unexpected message values"
                       << SystemMessage::excerpt(value);
            return false;
        }
        q->onEntryAdded(projectId, entryId);
        return true;
    }
    if (key == QLatin1String("project:entry:moved")) {
        if (!DatabaseUtil::isValidId(entryId)) {
            qWarning() << "ProjectModel::handleMessage: move entry - unexpected message values"
                       << SystemMessage::excerpt(value);
            return false;
        }
        moveFromMessage(false, entryId, projectId, id("parent_folder_id"));
        return true;
    }
    if (key == QLatin1String("project:entry:renamed")) {
        // Any signed-in client may announce a rename, so the message only says
        // that the name may have changed: the row shows the name the service
        // holds, read again, never the one the message carries.
        ProjectItem *project = findProject(projectId);
        // An entry whose level is not loaded has no row to correct, so no request is sent for it.
        EntryItemBase *entry = project ? findEntry(project, entryId) : nullptr;
        if (entry)
            readNameAgain(entryId, entry->entry());
        return false;
    }
    return false;
}

// Reads the name on a worker thread and applies it back in the model's thread. The record is
// copied into the worker, which therefore never touches the tree, and the item is found again by
// id afterwards because it may have been removed or deleted meanwhile.
void ProjectModel::ProjectModelPrivate::readNameAgain(int entryId, const Kelm::ProjectEntryData &record)
{
    // Shared by the worker, which fills it, and the completion step, which reads it after the
    // worker has finished, so no lock is needed. It stays alive for the worker even if the model
    // goes first.
    auto name = std::make_shared<std::optional<QString>>();
    runOffThread([record, name] { *name = readEntryName(record); },
                 [this, entryId, name] {
                     EntryItemBase *entry = findEntry(root, entryId);
                     // Not read (no answer, the entry gone): the row keeps its name.
                     if (!entry || !*name || entry->name() == **name)
                         return;
                     entry->setNameFromServer(**name);
                     q->announceRow(entry);
                 });
}

// Turns a move into whatever it means for this tree. An item not loaded here is treated as an
// addition, an item going to a project this model does not list is removed, and the rest are real
// moves. With only project 3 listed, an entry moved from 3 to 7 disappears, and one moved from 7
// to 3 is added.
void ProjectModel::ProjectModelPrivate::moveFromMessage(bool isFolder, int itemId, int projectId, int parentFolderId)
{
    qDebug() << (isFolder ? "moving folder:" : "moving entry:") << itemId << "to" << parentFolderId;
    TreeItem *moved = isFolder ? static_cast<TreeItem *>(findFolder(root, itemId))
                               : static_cast<TreeItem *>(findEntry(root, itemId));
    ProjectItem *project = findProject(projectId);
    // The item may come from an unlisted project or from a level not read yet; the adding methods
    // sort out whether a row is due. If the target project is not listed either, there is nothing
    // to do.
    if (!moved) {
        if (project && isFolder)
            q->onFolderAdded(projectId, itemId);
        else if (project)
            q->onEntryAdded(projectId, itemId);
        return;
    }
    if (!project) {
        if (isFolder)
            q->removeFolderItem(itemId);
        else
            q->removeEntryItem(itemId);
        return;
    }
    // The id -1 stands for the project's own level, which has no folder item to find.
    TreeItem *target = parentFolderId == -1 ? static_cast<TreeItem *>(project)
                                            : static_cast<TreeItem *>(findFolder(root, parentFolderId));
    if (!target)
        return;
    // A move the tree cannot make (a folder under its own descendant) leaves it as it is.
    if (q->moveItem(moved->itemID(), target->itemID()))
        moved->updateProjectID();
}

// Searches depth first, testing the starting item before its children, and returns the first
// match. It sees only what is loaded and never starts a read, so a null result means not in the
// tree, not that the service lacks the item.
TreeItem *ProjectModel::ProjectModelPrivate::find(TreeItem *from, const std::function<bool(TreeItem *)> &match) const
{
    if (!from)
        return nullptr;
    if (match(from))
        return from;
    for (TreeItem *child : from->children()) {
        if (TreeItem *found = find(child, match))
            return found;
    }
    return nullptr;
}

ProjectItem *ProjectModel::ProjectModelPrivate::findProject(int projectId) const
{
    // Projects are the root's children only.
    for (TreeItem *child : root->children()) {
        if (child->kind() == TreeItem::ProjectKind && static_cast<ProjectItem *>(child)->project().projectID() == projectId)
            return static_cast<ProjectItem *>(child);
    }
    return nullptr;
}

// Folder and entry ids are separate numberings that may share a value, so the kind is tested
// before the id. That test also makes the cast valid; a null result stays null through it.
FolderItem *ProjectModel::ProjectModelPrivate::findFolder(TreeItem *from, int folderId) const
{
    return static_cast<FolderItem *>(find(from, [folderId](TreeItem *item) {
        return item->kind() == TreeItem::FolderKind && static_cast<FolderItem *>(item)->projectFolderID() == folderId;
    }));
}

EntryItemBase *ProjectModel::ProjectModelPrivate::findEntry(TreeItem *from, int entryId) const
{
    return static_cast<EntryItemBase *>(find(from, [entryId](TreeItem *item) {
        return item->kind() == TreeItem::EntryKind
            && static_cast<EntryItemBase *>(item)->entry().projectEntryID() == entryId;
    }));
}

// Entries of several classes share one kind, hence the checked cast. A sequence matches either by
// the sequence it holds or, when that is not there, by the item id of its entry.
SequenceItem *ProjectModel::ProjectModelPrivate::findSequence(TreeItem *from, int sequenceId) const
{
    return static_cast<SequenceItem *>(find(from, [sequenceId](TreeItem *item) {
        if (item->kind() != TreeItem::EntryKind)
            return false;
        auto *seq = qobject_cast<SequenceItem *>(item);
        return seq && ((seq->sequence() && seq->sequence()->id() == sequenceId)
                       || (seq->entry().itemID() == sequenceId && seq->isSequence()));
    }));
}

// This id is the tree item's own and is unrelated to the entry's item id, which names a record of
// the service. Work that finishes later keeps this id rather than a pointer, since the item may be
// deleted in between.
TreeItem *ProjectModel::ProjectModelPrivate::findItem(quint32 itemID) const
{
    return find(root, [itemID](TreeItem *item) { return item->itemID() == itemID; });
}

// --- model ---

ProjectModel::ProjectModel(const QList<Kelm::ProjectData> &projects, QObject *parent)
    : QAbstractItemModel(parent), d(new ProjectModelPrivate(this))
{
    for (const Kelm::ProjectData &project : projects) {
        // Taken before the item is appended, so it is the row the new project will get: 0 for the
        // first, 1 for the second.
        const int row = d->root->childCount();
        beginInsertRows(QModelIndex(), row, row);
        auto *item = new ProjectItem(project, d->root);
        d->root->appendChild(item);
        connect(item, &TreeItem::changed, this, &ProjectModel::onItemChanged);
        endInsertRows();
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    // The signed-in user's id tells their locks from others': it is looked up now,
    // while the tree fills.
    knownUserId(Kelm::UserData::current().username());
}

ProjectModel::~ProjectModel() = default;

// Never returns null: an invalid index means the root, as Qt's models expect for top-level rows.
// Callers that want nothing for an invalid index have to test it themselves first, as assetEntry
// and clipMarkTree do.
TreeItem *ProjectModel::itemFor(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalPointer())
        return d->root;
    return static_cast<TreeItem *>(index.internalPointer());
}

// The root and any item without a parent give an invalid index. As itemFor reads such an index as
// the root, a detached item does not survive the trip there and back, so callers must check the
// result before using it.
QModelIndex ProjectModel::indexFor(TreeItem *item, int column) const
{
    if (!item || item == d->root || !item->parentItem())
        return {};
    return createIndex(item->row(), column, item);
}

QModelIndex ProjectModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, a rule that rowCount, hasChildren and canFetchMore keep as well;
    // they must agree or views would see rows they cannot reach.
    if (parent.isValid() && parent.column() != 0)
        return {};
    if (column < 0 || column >= ColumnCount)
        return {};
    TreeItem *node = itemFor(parent);
    if (!node || row < 0 || row >= node->childCount())
        return {};
    // The item pointer travels inside the index and itemFor takes it back out, so an item must not
    // be deleted while indexes to it are in use without the views being told of the removal.
    return createIndex(row, column, node->child(row));
}

QModelIndex ProjectModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    TreeItem *item = itemFor(index);
    TreeItem *up = item ? item->parentItem() : nullptr;
    if (!up || up == d->root)
        return {};
    // Parent indexes are given in column 0, matching the rule that children hang under that column
    // alone.
    return createIndex(up->row(), 0, up);
}

int ProjectModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    TreeItem *node = itemFor(parent);
    return node ? node->childCount() : 0;
}

int ProjectModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool ProjectModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    TreeItem *node = itemFor(parent);
    // A level not read yet claims to have children so that the view offers to expand it, which is
    // what starts the read. Once it has been read and found empty, the claim goes.
    return node && (node->childCount() > 0 || !node->isFetched());
}

bool ProjectModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    TreeItem *node = itemFor(parent);
    // A level that could not be read is read again only when asked (readAgain): a
    // view asks for an expanded level again whenever its row changes, and would
    // send the failing request over and over.
    return node && !node->isFetched() && node->loadError().isEmpty();
}

// Retries a level that failed. The error has to be cleared before fetchMore is called, because
// canFetchMore refuses a node that still carries one. A level already read or still being read is
// left alone.
void ProjectModel::readAgain(const QModelIndex &index)
{
    TreeItem *node = itemFor(index);
    if (!node || node->isFetched() || node->isLoading())
        return;
    node->setLoadError(QString());
    fetchMore(index);
}

// The level is read on a worker thread (the listing, then the records of its rows,
// each with the client's retries) and built here when it arrives, so that the
// window never waits for the metadata service. A level that could not be read
// stays unfetched and shows why; the next expand asks again.
void ProjectModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent) || itemFor(parent)->isLoading())
        return;
    TreeItem *node = itemFor(parent);
    int projectId = -1;
    int folderId = -1;
    if (node->kind() == TreeItem::ProjectKind) {
        qDebug() << "FETCH MORE: PROJECT";
        projectId = static_cast<ProjectItem *>(node)->project().projectID();
    } else if (node->kind() == TreeItem::FolderKind) {
        folderId = static_cast<FolderItem *>(node)->projectFolderID();
        qDebug() << "Fetch more:" << folderId;
        // The listing needs the project id as well as the folder id, so a folder at any depth
        // climbs to the project that encloses it.
        if (TreeItem *project = node->enclosing(TreeItem::ProjectKind))
            projectId = static_cast<ProjectItem *>(project)->project().projectID();
    } else {
        return;
    }
    // The state is set before the row is announced, so that a view repainting at once sees the
    // loading state and no old error. The loading flag also stops a second read of the same level.
    node->setLoading(true);
    node->setLoadOutdated(false);
    node->setLoadError(QString());
    if (node != d->root)
        announceRow(node);
    // The node is passed by id, not by pointer, because a message may remove it before the answer
    // arrives.
    d->readLevel(node->itemID(), projectId, folderId);
}

// For changes that may have come too late for a listing already under way: that read is marked
// outdated, and applyLevel discards it and reads again. Otherwise this is a plain fetchMore, which
// does nothing for a level already fetched.
void ProjectModel::fetchAfterChange(const QModelIndex &parent)
{
    TreeItem *node = itemFor(parent);
    if (node && node->isLoading())
        node->setLoadOutdated(true);
    else
        fetchMore(parent);
}

bool ProjectModel::isLoading(const QModelIndex &index) const
{
    TreeItem *node = itemFor(index);
    return node && node->isLoading();
}

bool ProjectModel::isReadingLevels() const
{
    // Every thread started by runOffThread is in this list, so rereading a single name counts here
    // too.
    return !d->readers.isEmpty();
}

QString ProjectModel::loadError(const QModelIndex &index) const
{
    TreeItem *node = itemFor(index);
    return node ? node->loadError() : QString();
}

// Runs the work on a new thread, then the completion step in the thread this object lives in. The
// work must not touch the tree; it hands its result over through shared data that the completion
// step reads.
void ProjectModel::ProjectModelPrivate::runOffThread(std::function<void()> work, std::function<void()> done)
{
    QThread *thread = QThread::create(std::move(work));
    thread->setObjectName(QStringLiteral("project tree"));
    // The thread object goes when its work ends, whether the model is still there or not.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // This object is the connection's context, so if the model is gone when the thread finishes,
    // the completion step is never called and cannot reach a deleted tree. The thread leaves the
    // list first, so that the step already sees it as finished.
    connect(thread, &QThread::finished, this, [this, thread, done = std::move(done)] {
        readers.removeOne(thread);
        done();
    });
    readers.append(thread);
    thread->start();
}

void ProjectModel::ProjectModelPrivate::readLevel(quint32 itemID, int projectId, int folderId)
{
    // Owned jointly by the worker and the completion step, so whichever ends last frees it, even
    // when the model is deleted during the read.
    auto level = std::make_shared<LevelContents>();
    runOffThread([level, projectId, folderId] { *level = ProjectTree::readLevel(projectId, folderId); },
                 [this, itemID, level] { q->applyLevel(itemID, *level); });
}

// Puts a finished read into the tree, unless its node has gone or is no longer waiting. Each
// accepted read ends in one of three ways: it is repeated because it was outdated, it leaves an
// error on the node, or it is inserted as rows.
void ProjectModel::applyLevel(quint32 itemID, const LevelContents &level)
{
    TreeItem *node = d->findItem(itemID);
    // The node went while its level was read (removed by another client's message).
    if (!node || !node->isLoading())
        return;
    // Has to come before the outdated check, since fetchMore refuses a node that is still loading.
    node->setLoading(false);
    const QModelIndex parent = indexFor(node);
    if (node->isLoadOutdated()) {
        fetchMore(parent);
        return;
    }
    if (!level.ok) {
        qWarning().noquote() << "ProjectModel::fetchMore: the contents of" << node->name()
                             << "could not be read:" << level.error;
        node->setLoadError(level.error);
        if (node != d->root)
            announceRow(node);
        emit levelRead(parent, false);
        return;
    }
    qDebug() << (node->kind() == TreeItem::ProjectKind ? "  root items:" : "  folder items:") << level.entries.size();
    // The level is built first and then announced as two blocks (its folders after
    // the folders already there, its entries at the end), so views and proxies see
    // every row that arrives.
    const QList<TreeItem *> before = node->children();
    // While these two are set, addEntry and addFolder accept silent additions to this node alone
    // and take the records from the level instead of asking the service. Both must be cleared
    // before returning, as the records belong to the caller's level.
    d->fetchTarget = node;
    d->fetchRecords = &level.records;
    // Set before the rows are added, because the adding methods refuse a parent that is not
    // fetched.
    node->setFetched();
    for (const Kelm::ProjectEntryData &entry : level.entries)
        addLoaded(entry);
    d->fetchTarget = nullptr;
    d->fetchRecords = nullptr;
    QList<TreeItem *> folders;
    QList<TreeItem *> entries;
    for (TreeItem *item : node->children()) {
        if (!before.contains(item))
            (item->kind() == TreeItem::FolderKind ? folders : entries).append(item);
    }
    // The new items were added without any announcement, so the old list is put back and they are
    // inserted again within proper begin and end calls. With one folder already there, a level of
    // two folders and three entries is announced as rows 1 to 2 and then rows 3 to 5.
    node->setChildList(before);
    if (!folders.isEmpty()) {
        const int row = node->rowAfterFolders();
        beginInsertRows(parent, row, row + folders.size() - 1);
        for (int i = 0; i < folders.size(); ++i)
            node->insertChild(row + i, folders.at(i));
        endInsertRows();
    }
    if (!entries.isEmpty()) {
        // Counted after the folders went in, so the entries start behind them.
        const int row = node->childCount();
        beginInsertRows(parent, row, row + entries.size() - 1);
        for (TreeItem *item : qAsConst(entries))
            node->appendChild(item);
        endInsertRows();
    }
    if (node != d->root)
        announceRow(node);
    emit levelRead(parent, true);
}

// Walks the listing with its nested children. Folders are added as not fetched, and whatever
// belongs under a deeper folder is turned away by the parent checks in addFolder and addEntry, so
// that only the level being built gets rows.
void ProjectModel::addLoaded(const Kelm::ProjectEntryData &entry)
{
    const int type = entry.itemType();
    if (type == Kelm::ProjectEntryData::Folder)
        addFolder(entry.folder(), false, false);
    else if (type != Kelm::ProjectEntryData::Unset && type != Kelm::ProjectEntryData::NoItem)
        addEntry(entry, false);
    for (const Kelm::ProjectEntryData &child : entry.children())
        addLoaded(child);
}

void ProjectModel::addEntry(const Kelm::ProjectEntryData &entry, bool notify)
{
    addEntry(entry, notify, nullptr);
}

// Adds one row if its project and parent are in the tree, the parent is fetched and the entry is
// not there yet; otherwise it returns without a change. Records are taken from the argument first,
// then from the level being built, and are read from the service only as a last resort, which
// blocks the caller.
void ProjectModel::addEntry(const Kelm::ProjectEntryData &entry, bool notify, const EntryRecords *read)
{
    qDebug() << "addEntry:" << entry.itemType() << entry.projectEntryID() << "parent:" << entry.parentFolderID();
    ProjectItem *project = d->findProject(entry.projectID());
    if (!project)
        return;
    // The same entry may arrive twice, once in a listing and once by message; the second arrival
    // adds nothing.
    if (d->findEntry(project, entry.projectEntryID()))
        return;
    const int type = entry.itemType();
    if (type == Kelm::ProjectEntryData::Sequence) {
        if (SequenceItem *made = d->findSequence(project, entry.itemID())) {
            // A sequence can already have a row whose entry has no valid id yet. That row takes
            // over the arriving entry, so the sequence does not appear a second time.
            if (!DatabaseUtil::isValidId(made->entry().projectEntryID())) {
                made->setEntry(entry);
                return;
            }
        }
    }
    // Unsupported types are turned away here, before any record is read or row announced. The
    // second switch can therefore treat its default case as a shared resource; a new type has to
    // be added to both.
    switch (type) {
    case Kelm::ProjectEntryData::Sequence:
    case Kelm::ProjectEntryData::Clip:
    case Kelm::ProjectEntryData::LogEntry:
    case Kelm::ProjectEntryData::File:
    case Kelm::ProjectEntryData::Image:
    case Kelm::ProjectEntryData::SharedResource:
        break;
    default:
        qWarning() << "project entry type not supported";
        return;
    }
    TreeItem *parentNode = project;
    if (entry.parentFolderID() != -1) {
        parentNode = d->findFolder(project, entry.parentFolderID());
        if (!parentNode)
            return;
    }
    // An unfetched parent gets no row, since its own read lists the entry later. While a level is
    // being built, silent additions meant for another parent are refused as well.
    if (!parentNode->isFetched() || (d->fetchTarget && !notify && parentNode != d->fetchTarget))
        return;
    // A level being built brings its rows' records; an entry added on its own
    // (another client's addition) reads them here.
    const bool loaded = d->fetchRecords && d->fetchRecords->contains(entry.projectEntryID());
    const EntryRecords records = read ? *read
                                 : loaded ? d->fetchRecords->value(entry.projectEntryID())
                                          : readEntryRecords(entry);
    // Every early return lies above this point, so a begun insertion is always ended. The row
    // number must match where appendChild puts the item, which is the end.
    const int row = parentNode->childCount();
    if (notify)
        beginInsertRows(indexFor(parentNode), row, row);
    EntryItemBase *item = nullptr;
    switch (type) {
    case Kelm::ProjectEntryData::Sequence:
        item = new SequenceItem(entry, parentNode);
        break;
    case Kelm::ProjectEntryData::Clip:
        item = new ClipEntryItem(entry, records, parentNode);
        break;
    case Kelm::ProjectEntryData::LogEntry:
        item = new LogEntryItem(entry, records, parentNode);
        break;
    case Kelm::ProjectEntryData::File:
        item = new FileEntryItem(entry, parentNode);
        break;
    case Kelm::ProjectEntryData::Image:
        item = new ImageEntryItem(entry, parentNode);
        break;
    default: {
        auto *resource = new SharedResouceItem(entry, parentNode);
        resource->setResource(records.resource, records.resourcePictureRead);
        item = resource;
        break;
    }
    }
    parentNode->appendChild(item);
    connect(item, &TreeItem::changed, this, &ProjectModel::onItemChanged);
    if (notify) {
        endInsertRows();
        emit dataChanged(index(row, 0, indexFor(parentNode)), index(row, ColumnCount - 1, indexFor(parentNode)));
    }
}

void ProjectModel::addFolder(const Kelm::FolderData &folder, bool notify, bool fetched)
{
    qDebug() << "addFolder:" << folder.name() << folder.projectFolderID() << "parent:" << folder.parentFolderID();
    ProjectItem *project = d->findProject(folder.projectID());
    if (!project || d->findFolder(project, folder.projectFolderID()))
        return;
    TreeItem *parentNode = project;
    if (folder.parentFolderID() != -1) {
        parentNode = d->findFolder(project, folder.parentFolderID());
        if (!parentNode)
            return;
    }
    if (!parentNode->isFetched() || (d->fetchTarget && !notify && parentNode != d->fetchTarget))
        return;
    // Folders are kept ahead of entries: a new one goes behind the last folder, while entries are
    // appended at the end of the level.
    const int row = parentNode->rowAfterFolders();
    if (notify)
        beginInsertRows(indexFor(parentNode), row, row);
    auto *item = new FolderItem(folder, fetched, parentNode);
    parentNode->insertChild(row, item);
    connect(item, &TreeItem::changed, this, &ProjectModel::onItemChanged);
    if (notify) {
        endInsertRows();
        emit dataChanged(index(row, 0, indexFor(parentNode)), index(row, ColumnCount - 1, indexFor(parentNode)));
    }
}

QVariant ProjectModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() >= columnCount(index.parent()))
        return {};
    TreeItem *item = itemFor(index);
    if (!item)
        return {};
    // Answered here for every column, without asking the item.
    if (role == IsFolderRole)
        return item->kind() == TreeItem::FolderKind;
    QVariant value = item->data(index.column(), role);
    // A view lays out all the text it is given, at every paint: a name of
    // megabytes, pushed by a message or stored, held the window seconds.
    if (role == Qt::DisplayRole && value.userType() == QMetaType::QString) {
        // Only the displayed text is cut; other roles, such as editing, get the value whole. A
        // name of 1500 characters shows its first 1000 and an ellipsis, 1001 in all, while one of
        // exactly 1000 is left as it is.
        const QString text = value.toString();
        if (text.size() > MaxShownChars)
            value = QString(text.left(MaxShownChars) + QChar(0x2026));
    }
    return value;
}

Qt::ItemFlags ProjectModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractItemModel::flags(index);
    TreeItem *item = itemFor(index);
    return item ? item->flags(index.column()) : Qt::NoItemFlags;
}

QVariant ProjectModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

Qt::DropActions ProjectModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

// A row stands for a record of the service, so views cannot create blank ones through the generic
// interface.
bool ProjectModel::insertRows(int, int, const QModelIndex &)
{
    return false;
}

// Works only as a slot, because it learns the item from the signal's sender. Each adding path
// connects its item to it; an item without a parent has no row and is passed over.
void ProjectModel::onItemChanged()
{
    auto *item = qobject_cast<TreeItem *>(sender());
    if (!item || !item->parentItem())
        return;
    qDebug() << "ProjectModel::onItemChanged";
    announceRow(item);
}

// Signals the whole row, as a change of state or name may show in more than one column.
void ProjectModel::announceRow(TreeItem *item)
{
    const QModelIndex first = indexFor(item, 0);
    // A row taken out while its deletion travels has no place to announce.
    if (!first.isValid())
        return;
    emit dataChanged(first, indexFor(item, ColumnCount - 1));
}

bool ProjectModel::isReadOnly(const QModelIndex &index) const
{
    TreeItem *item = itemFor(index);
    return item ? item->isReadOnly() : true;
}

int ProjectModel::itemKind(const QModelIndex &index) const
{
    TreeItem *item = itemFor(index);
    return item ? item->kind() : 0;
}

// Compares names, not ids; if two projects share a name, the first row is returned.
QModelIndex ProjectModel::indexOfProject(const Kelm::ProjectData &project) const
{
    for (TreeItem *child : d->root->children()) {
        if (child->kind() == TreeItem::ProjectKind && static_cast<ProjectItem *>(child)->project().name() == project.name())
            return indexFor(child);
    }
    return {};
}

QModelIndex ProjectModel::indexOfSequence(int sequenceId)
{
    // Breadth by level: a level is loaded only when the rows above did not hold it.
    QList<TreeItem *> level = d->root->children();
    while (!level.isEmpty()) {
        QList<TreeItem *> next;
        for (TreeItem *item : qAsConst(level)) {
            if (auto *sequence = qobject_cast<SequenceItem *>(item)) {
                // An item that does not hold its sequence is skipped, unlike in findSequence,
                // which also accepts the entry's item id.
                if (sequence->sequence() && sequence->sequence()->id() == sequenceId)
                    return indexFor(item);
            }
            // Projects and folders are the only kinds with a level below them; entries end the
            // search on their branch.
            if (item->kind() == TreeItem::ProjectKind || item->kind() == TreeItem::FolderKind)
                next.append(item);
        }
        QList<TreeItem *> children;
        for (TreeItem *node : qAsConst(next)) {
            fetchIfNeeded(indexFor(node));
            children += node->children();
        }
        level = children;
    }
    return {};
}

AssetEntry ProjectModel::assetEntry(const QModelIndex &index) const
{
    // The validity test is needed because itemFor would turn an invalid index into the root.
    TreeItem *item = index.isValid() ? itemFor(index) : nullptr;
    if (!item || item->kind() != TreeItem::EntryKind)
        return AssetEntry();
    return static_cast<EntryItemBase *>(item)->assetEntry();
}

ClipMarkFolder ProjectModel::clipMarkTree(const QModelIndex &index) const
{
    TreeItem *item = index.isValid() ? itemFor(index) : nullptr;
    if (!item)
        return {};
    // An entry has no tree of its own, so its marks are wrapped in a single folder without
    // subfolders; other items build theirs themselves.
    if (item->kind() == TreeItem::EntryKind) {
        ClipMarkFolder tree;
        tree.marks = item->clipMarks();
        return tree;
    }
    return item->clipMarkTree();
}

QList<Kelm::ProjectData> ProjectModel::projects() const
{
    QList<Kelm::ProjectData> list;
    for (TreeItem *child : d->root->children()) {
        if (child->kind() == TreeItem::ProjectKind)
            list.append(static_cast<ProjectItem *>(child)->project());
    }
    return list;
}

void ProjectModel::fetchIfNeeded(const QModelIndex &index)
{
    if (canFetchMore(index))
        fetchMore(index);
}

// Decides whether a row passes the filter, looking only at loaded children and starting no reads.
// A project or folder passes by an empty text, by its own name or through any descendant that
// passes.
bool ProjectModel::matchesFilter(const QModelIndex &index, const QString &text, bool sequences, bool clips,
                                 bool media) const
{
    TreeItem *item = itemFor(index);
    if (!item)
        return false;
    auto contains = [&text](const QString &name) { return name.contains(text, Qt::CaseInsensitive); };
    auto anyChild = [&]() {
        for (int row = 0; row < item->childCount(); ++row) {
            if (matchesFilter(this->index(row, 0, indexFor(item)), text, sequences, clips, media))
                return true;
        }
        return false;
    };
    switch (item->kind()) {
    case TreeItem::ProjectKind:
        return text.isEmpty() || contains(item->name()) || anyChild();
    case TreeItem::FolderKind:
        // Without a text every folder shows: one not loaded yet, or still empty
        // (a new "Untitled"), would otherwise never show to be opened or filled.
        return text.isEmpty() || contains(item->name()) || anyChild();
    case TreeItem::EntryKind: {
        auto *entry = static_cast<EntryItemBase *>(item);
        const int type = entry->entry().itemType();
        // An entry needs both a matching name and the switch for its type. With only clips on, a
        // log entry whose name contains the text passes and a sequence of the same name does not.
        if (contains(item->name())) {
            if (sequences && type == Kelm::ProjectEntryData::Sequence)
                return true;
            if (clips && (type == Kelm::ProjectEntryData::Clip || type == Kelm::ProjectEntryData::LogEntry))
                return true;
            if (media && (type == Kelm::ProjectEntryData::File || type == Kelm::ProjectEntryData::Image))
                return true;
        }
        // Shared resources pass whatever the text and the switches say, so a folder with one
        // loaded beneath it passes every filter too.
        return item->isSharedResource();
    }
    default:
        return false;
    }
}

// Touches the item itself before its loaded descendants; null is accepted and does nothing.
void ProjectModel::touchSubtree(TreeItem *item)
{
    if (!item)
        return;
    item->touch();
    for (TreeItem *child : item->children())
        touchSubtree(child);
}

// Gives 0 for the root and for an invalid index, so 0 can be read as no item. Unlike an index, the
// id can be kept while rows move and turned back through indexForItemID.
quint32 ProjectModel::itemID(const QModelIndex &index) const
{
    TreeItem *item = itemFor(index);
    return item && item != d->root ? item->itemID() : 0;
}

// An id whose item has gone gives an invalid index, because findItem returns null and indexFor
// accepts that.
QModelIndex ProjectModel::indexForItemID(quint32 itemID) const
{
    return indexFor(d->findItem(itemID));
}
