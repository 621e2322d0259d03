/*
 * Gives the nodes of the project tree their behaviour: what they show, what can be edited, and how
 * they are renamed, locked, moved and deleted. Slow work is packed into functions holding copies
 * of the records and run off the window's thread; the answer then updates the item, which emits
 * changed. A rename goes from setData through storeName to the subclass's setNameFromServer, and a
 * picture from pixmap through thumbnailFetch to drawThumbnail. Records take their project and
 * folder ids from the parents, so they must be made while the item hangs in the tree.
 */
#include "projects/projecttreeitems_p.h"

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "clients/json/kelmapi.h"
#include "data/sequencedata.h"
#include "data/userdata.h"
#include "database/databaseutil.h"
#include "database/smallqueries.h"
#include "media/timecode.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "session/adminserver.h"
#include "util/offguithread.h"
#include "util/settings.h"
#include "util/utilities.h"
#include "widgets/itempainting.h"
#include "widgets/widgetresources.h"
#include "util/wrappertype.h"
#include "util/usernotices.h"
#include "util/writefate.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <QImage>
#include <QPainter>

namespace ProjectTree {

namespace {

// The resources are registered before the path is used, because a pixmap made from a path Qt does
// not know is null.
QPixmap shippedPixmap(const char *path)
{
    Kelm::initWidgetResources();
    return QPixmap(QString::fromLatin1(path));
}

// Asset fields after which a thumbnail or validity may look different.
constexpr int ThumbnailField = 40;
constexpr int ValidityField = 46;
constexpr int RefreshField = 48;

bool changesPicture(int field)
{
    return field == ThumbnailField || field == ValidityField || field == RefreshField;
}

//! The project and parent folder the server gives a row under \a parent; false
//! when there is no project at or above it.
bool placeUnder(const TreeItem *parent, int *projectId, int *folderId)
{
    // enclosing() starts above the item, so a parent that is itself a project is tested first. The
    // results are written only when a project was found; a folder id of -1 stands for the
    // project's top level.
    const TreeItem *project =
        parent->kind() == TreeItem::ProjectKind ? parent : parent->enclosing(TreeItem::ProjectKind);
    if (!project)
        return false;
    *projectId = static_cast<const ProjectItem *>(project)->project().projectID();
    *folderId =
        parent->kind() == TreeItem::FolderKind ? static_cast<const FolderItem *>(parent)->projectFolderID() : -1;
    return true;
}

// Read from the settings at each call, so a changed setting counts the next time a sequence is
// drawn or its warnings are asked for. Without a setting, mixed containers are not allowed.
bool mixedContainersAllowed()
{
    return Settings::instance()
        ->value(Settings::Key("mediabrowser/sequence-allow-mixed-containers"), false)
        .toBool();
}

// Ids start at 1 and tell items apart for as long as the program runs, which lets the model
// remember an item by number across a request. The counter has no lock, so items have to be made
// on one thread.
quint32 nextItemID()
{
    static quint32 counter = 0;
    return ++counter;
}

QPixmap padlock(int state)
{
    // Loaded at the first call, when the application exists, as a QPixmap needs it. The order must
    // match the values of LockState; a value outside 0 to 2 is brought to the nearest end, so 5
    // gives the red one.
    static const QPixmap locks[3] = { QPixmap(QStringLiteral(":/padlock/yellow")),
                                      QPixmap(QStringLiteral(":/padlock/green")),
                                      QPixmap(QStringLiteral(":/padlock/red")) };
    return locks[qBound(0, state, 2)];
}

bool isAdministrator()
{
    return Admin::Server::instance()->isAdministrator();
}

QPixmap tintedRed(const QPixmap &source)
{
    return Util::tintPixmap(source, Qt::red, 0.8);
}

//! Fetches the thumbnail the metadata service keeps under \a name: the blank
//! thumbnail when the service no longer has it, null when the fetch failed.
Util::PictureFetch serviceThumbnail(const QString &name)
{
    return [name] {
        QImage image = KelmAPI::client()->getThumbnail(name);
        // The status belongs to the client's latest request, so it is read directly after the
        // call. A 404 is a final answer and gets a real picture; other failures stay null, and the
        // caller can choose a substitute.
        if (image.isNull() && Util::JSONClient::lastStatusCode() == 404)
            image = ItemPainting::blankThumbnail();
        return image;
    };
}

//! The picture fetched, fitted; the grey "not yet" field while it is on its way.
QPixmap fittedOrPending(const QImage &picture, bool fetched)
{
    if (!picture.isNull())
        return ItemPainting::fitToThumbnailSize(picture);
    // A null result means "fetched, but there is none", which the draw methods of clips and media
    // use as the sign to show the picture for the file type.
    return fetched ? QPixmap() : ItemPainting::fitToThumbnailSize(ItemPainting::pendingThumbnail());
}

QPixmap framed(QPixmap pixmap)
{
    Util::drawFrame(&pixmap, QPen(QColor(135, 135, 135)));
    return pixmap;
}

} // namespace

namespace {

// User ids by name, as the admin database gave them. The window's thread only
// reads here; the look-ups run elsewhere and fill it.
QMutex userIdsLock;
// Holds found ids only. A failed look-up leaves no entry, so that it can be tried again.
QHash<QString, int> userIds;
// Names whose look-up is on its way from the window's thread. Both this set and the ids are
// guarded by userIdsLock.
QSet<QString> userIdsAsked;

int cachedUserId(const QString &userName)
{
    QMutexLocker locker(&userIdsLock);
    return userIds.value(userName, -1);
}

} // namespace

// May wait for the database, so it is meant for worker threads; the window's thread goes through
// knownUserId. The lock is not held during the query: two threads may look up the same name at
// once, and both then store the result. The answer is -1 for an empty name and for one that was
// not found.
int userIdFor(const QString &userName)
{
    if (userName.isEmpty())
        return -1;
    const int known = cachedUserId(userName);
    if (known != -1)
        return known;
    const int id = SQL::Admin::userIdForName(userName);
    if (id != -1) {
        QMutexLocker locker(&userIdsLock);
        userIds.insert(userName, id);
    }
    return id;
}

// On the window's thread this does not wait: an unknown name gives -1 and starts a look-up, whose
// result a later call finds in the cache. On another thread it looks the id up directly.
int knownUserId(const QString &userName)
{
    if (userName.isEmpty())
        return -1;
    const int known = cachedUserId(userName);
    if (known != -1 || !Util::onGuiThread())
        return known != -1 ? known : userIdFor(userName);
    {
        QMutexLocker locker(&userIdsLock);
        // Drawing the rows asks for the user's id again and again; without this test each request
        // would start another query until the first one was answered.
        if (userIdsAsked.contains(userName))
            return -1;
        userIdsAsked.insert(userName);
    }
    // A failed look-up is asked again the next time the id is wanted.
    Util::offGuiThread<int>([userName] { return userIdFor(userName); }, [userName](const int &) {
        QMutexLocker locker(&userIdsLock);
        userIdsAsked.remove(userName);
    });
    return -1;
}

// The id in the result may be -1 until the first look-up is done, even though the name is set.
// lockState allows for that.
Kelm::EntryOwner currentOwner()
{
    const QString user = Kelm::UserData::current().username();
    return Kelm::EntryOwner(user, knownUserId(user));
}

// --- TreeItem ---

TreeItem::TreeItem(int kind, bool fetched, TreeItem *parent)
    : m_parent(parent), m_kind(kind), m_fetched(fetched), m_itemID(nextItemID())
{
}

TreeItem::~TreeItem()
{
    // An item owns its children. One that is to outlive its parent, or is to be deleted on its
    // own, must be taken out of the list first, or it would be deleted twice.
    qDeleteAll(m_children);
}

Qt::ItemFlags TreeItem::flags(int) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant TreeItem::data(int column, int role) const
{
    if (column == 0) {
        switch (role) {
        case Qt::DisplayRole:
            // Loading is tested before the error, so a folder being read again after a failure
            // shows that it is being read.
            if (m_loading)
                return QCoreApplication::translate("ProjectModel", "%1 (reading...)").arg(name());
            if (!m_loadError.isEmpty())
                return QCoreApplication::translate("ProjectModel", "%1 (could not be read)").arg(name());
            return name();
        // The editor gets the bare name; with the display text, a note such as "(reading...)"
        // would become part of the new name.
        case Qt::EditRole:
            return name();
        case Qt::ToolTipRole:
            if (!m_loadError.isEmpty())
                return QCoreApplication::translate("ProjectModel",
                                                   "The contents could not be read: %1\nExpand it again to try again.")
                    .arg(m_loadError);
            return {};
        case Qt::ForegroundRole:
            if (!m_loadError.isEmpty())
                return QColor(230, 90, 80);
            return {};
        case Qt::DecorationRole:
            return pixmap();
        // The size comes from the picture itself, so for an entry merely asking for the size can
        // start the fetch of its thumbnail.
        case Qt::SizeHintRole:
            return pixmap().size();
        default:
            return {};
        }
    }
    if (column == 2 && role == Qt::SizeHintRole)
        return QSize(24, 24);
    if (column == 4 && role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

bool TreeItem::setData(int, const QVariant &)
{
    return false;
}

// One read-only level makes everything below it read-only. The call on the parent is virtual, so a
// project's check of the user's rights also reaches the items deep inside it.
bool TreeItem::isReadOnly() const
{
    return m_readOnly || (m_parent && m_parent->isReadOnly());
}

bool TreeItem::canRemove() const
{
    return !isReadOnly();
}

// An empty function tells removeRows that there is nothing to ask the server for, and the row then
// stays.
std::function<bool()> TreeItem::removal() const
{
    return {};
}

// The server holds no place for the item itself: the tree's is all there is.
std::function<bool()> TreeItem::placement(const TreeItem *) const
{
    return [] { return true; };
}

// Passes the call down. The overrides set their own project id first and then call this for what
// lies beneath them.
void TreeItem::updateProjectID()
{
    for (TreeItem *child : qAsConst(m_children))
        child->updateProjectID();
}

// Searches from the end for the last folder: folder, folder, clip gives 2. Without a folder the
// answer is 0, and the row goes to the front.
int TreeItem::rowAfterFolders() const
{
    for (int row = m_children.size() - 1; row >= 0; --row) {
        if (m_children.at(row)->kind() == FolderKind)
            return row + 1;
    }
    return 0;
}

// Counts the item itself, while enclosing() begins with its parent.
TreeItem *TreeItem::nearest(int kind)
{
    return m_kind == kind ? this : enclosing(kind);
}

TreeItem *TreeItem::enclosing(int kind) const
{
    for (TreeItem *item = m_parent; item; item = item->m_parent) {
        if (item->m_kind == kind)
            return item;
    }
    return nullptr;
}

// An item is not its own ancestor, which is why canMove compares the two separately. A null item
// gives false.
bool TreeItem::isAncestorOf(const TreeItem *item) const
{
    for (const TreeItem *up = item ? item->m_parent : nullptr; up; up = up->m_parent) {
        if (up == this)
            return true;
    }
    return false;
}

// The shared path of renames: show the new name, ask the server, and go back to the old name if it
// was not stored. store runs on the worker thread, so it must hold copies and not touch the item;
// stored runs afterwards, and only on success.
void TreeItem::storeName(const QString &oldName, const QString &newName, std::function<bool()> store,
                         std::function<void()> stored)
{
    setNameFromServer(newName);
    // Read back instead of taken from newName, because the two can differ: a clip entry given an
    // empty name shows its clip's name. The test on the way back compares with what was really
    // shown.
    const QString shown = name();
    // The user learns why the old name comes back: a refusal (final) or no answer.
    auto told = [store = std::move(store), newName] {
        const bool kept = store();
        if (kept)
            return true;
        // The fate and the reason describe the latest write, so they are read here, in the same
        // function and straight after the store, before another request can replace them.
        if (Util::lastWriteFate(false) == Util::WriteFate::Refused)
            Util::UserNotices::reportRefusal(
                QCoreApplication::translate("ProjectModel", "The new name \"%1\"").arg(newName),
                Util::lastRefusalReason());
        else
            Util::UserNotices::tell(QCoreApplication::translate("ProjectModel", "Not renamed"),
                                    QCoreApplication::translate("ProjectModel",
                                                                "The metadata service did not answer: \"%1\" is "
                                                                "not stored, and the old name is shown again.")
                                        .arg(newName));
        return false;
    };
    Util::runOffThread<bool>(this, std::move(told),
                             [this, oldName, newName, shown, stored = std::move(stored)](const bool &kept) {
                                 if (kept) {
                                     if (stored)
                                         stored();
                                     return;
                                 }
                                 qWarning().noquote() << "ProjectModel: the service did not store the new name"
                                                      << newName << "- it keeps the name" << oldName;
                                 // If the name is no longer the one shown then, it was changed
                                 // again meanwhile and stays. With A renamed to B and then to C, a
                                 // refusal of B finds C here and leaves it.
                                 if (name() != shown)
                                     return;
                                 setNameFromServer(oldName);
                                 // Only the way back is announced here; the new name was announced
                                 // by the model's setData when it was entered.
                                 emit changed();
                             });
}

// --- root, project, folder ---

ProjectsRootItem::ProjectsRootItem() : TreeItem(RootKind, true, nullptr), m_pixmap(shippedPixmap(":/sequences/sequences"))
{
}

QString ProjectsRootItem::name() const
{
    return QStringLiteral("Projects");
}

// A project starts as not fetched, so its empty list of children does not mean that it has none.
ProjectItem::ProjectItem(const Kelm::ProjectData &project, TreeItem *parent)
    : TreeItem(ProjectKind, false, parent), m_project(project), m_pixmap(shippedPixmap(":/sequences/sequences"))
{
}

// A project can be dragged and takes drops, but it is not editable, so it cannot be renamed in the
// tree.
Qt::ItemFlags ProjectItem::flags(int) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}

bool ProjectItem::isReadOnly() const
{
    // An item outside the tree answers with its own flag alone. Within the tree the user's rights
    // are asked for at each call, so a change in them counts at once.
    if (!parentItem())
        return ownReadOnly();
    if (m_project.isReadonlyForUser(Kelm::UserData::current().username()))
        return true;
    return TreeItem::isReadOnly();
}

FolderItem::FolderItem(const Kelm::FolderData &folder, bool fetched, TreeItem *parent)
    : TreeItem(FolderKind, fetched, parent), m_folder(folder), m_pixmap(shippedPixmap(":/sequences/folder"))
{
}

Qt::ItemFlags FolderItem::flags(int column) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    // Dragging and renaming need a folder the user may change, and only column 0 holds a name to
    // edit. Dropping does not depend on this test.
    if (!isReadOnly()) {
        f |= Qt::ItemIsDragEnabled;
        if (column == 0)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool FolderItem::setData(int column, const QVariant &value)
{
    if (column != 0)
        return false;
    // folderData() returns a copy with its change marks cleared, so the name set next is the only
    // change in the record that is sent.
    Kelm::FolderData record = folderData();
    record.setName(value.toString());
    storeName(m_folder.name(), value.toString(), [record]() mutable { return KelmAPI::updateFolderEntry(record); });
    return true;
}

// A folder whose contents were never loaded may hold entries the tree does not show:
// only a loaded, empty folder can go, and never one the user may not change (the
// server would take its unseen contents with it).
bool FolderItem::canRemove() const
{
    return isFetched() && childCount() == 0 && !isReadOnly();
}

std::function<bool()> FolderItem::removal() const
{
    if (childCount() > 0)
        return {};
    // Without an id there is no record to name in a request, so no deletion is offered.
    if (m_folder.projectFolderID() == -1) {
        qWarning() << "ProjectModel::removeRows: can't remove folder row - invalid folder id";
        return {};
    }
    // The function holds a copy of the record, so the worker thread does not read the item.
    const Kelm::FolderData folder = folderData();
    return [folder] { return KelmAPI::deleteProjectFolder(folder); };
}

// Prepares the request for a place under the given parent without changing the item, so the server
// can be asked before the tree is touched. The result is empty when there is no project at or
// above that parent.
std::function<bool()> FolderItem::placement(const TreeItem *parent) const
{
    int projectId = -1;
    int parentId = -1;
    if (!placeUnder(parent, &projectId, &parentId))
        return {};
    Kelm::FolderData record = folderData();
    record.setProjectID(projectId);
    record.setParentFolderID(parentId);
    record.clearModified();
    // Set twice so that the parent is sent even when it stays the same (from one
    // project's top level to another's).
    record.setParentFolderID(-2);
    // Between two top levels the parent would go from -1 to -1, which is no change; by way of -2
    // the last call does change it.
    record.setParentFolderID(parentId);
    return [record]() mutable { return KelmAPI::updateFolderEntry(record); };
}

// To be called once the item hangs in its new place, because the parent is read from the tree. The
// marks are cleared since the server already holds this place.
void FolderItem::placeStored()
{
    m_folder.setParentFolderID(folderData().parentFolderID());
    m_folder.clearModified();
}

void FolderItem::updateProjectID()
{
    if (TreeItem *project = enclosing(ProjectKind))
        m_folder.setProjectID(static_cast<ProjectItem *>(project)->project().projectID());
    TreeItem::updateProjectID();
}

// The server's name is not a change to be sent, so the marks are cleared after it is set.
void FolderItem::setNameFromServer(const QString &name)
{
    m_folder.setName(name);
    m_folder.clearModified();
}

// The place is read from the tree and not from the stored record, which can still name the old
// parent after a move. Without a folder above, the parent is -1; without a project, so is the
// project id. The item itself is not changed.
Kelm::FolderData FolderItem::folderData() const
{
    Kelm::FolderData record = m_folder;
    const TreeItem *folder = enclosing(FolderKind);
    record.setParentFolderID(folder ? static_cast<const FolderItem *>(folder)->projectFolderID() : -1);
    const TreeItem *project = enclosing(ProjectKind);
    record.setProjectID(project ? static_cast<const ProjectItem *>(project)->project().projectID() : -1);
    record.clearModified();
    return record;
}

// --- entries ---

EntryItemBase::EntryItemBase(const Kelm::ProjectEntryData &entry, TreeItem *parent)
    : TreeItem(EntryKind, true, parent), m_entry(entry)
{
}

Qt::ItemFlags EntryItemBase::flags(int) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

Qt::ItemFlags EntryItemBase::editableFlags(int column, bool lockColumn) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    // Column 0 holds the name and column 3 the lock, which only some kinds of entry offer.
    const bool editableColumn = column == 0 || (lockColumn && column == 3);
    if (editableColumn && !isReadOnly())
        f |= Qt::ItemIsEditable;
    // An administrator gets the lock column even when the row is read-only, as it is while another
    // user holds the sequence.
    if (lockColumn && column == 3 && isAdministrator())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant EntryItemBase::data(int column, int role) const
{
    if (isSequence()) {
        if (column == 3 && role == Qt::DecorationRole)
            return padlock(lockState());
        if (column == 3 && role == Qt::SizeHintRole)
            return QSize(20, 20);
        // The holder is named only when it is someone else; for a free sequence, or one the user
        // holds, the padlock alone tells.
        if (column == 4 && (role == Qt::DisplayRole || role == Qt::EditRole))
            return lockState() == LockedByOther ? QVariant(m_entry.owner().ownerName()) : QVariant();
    }
    return TreeItem::data(column, role);
}

EntryItemBase::LockState EntryItemBase::lockState() const
{
    const Kelm::EntryOwner owner = m_entry.owner();
    if (!owner.isValid())
        return Unlocked;
    // Until the signed-in user's id is known, the lock is theirs when it names them.
    const Kelm::EntryOwner me = currentOwner();
    // An empty own name matches nobody, so with no user signed in a held lock counts as someone
    // else's.
    if (me.ownerID() == -1)
        return !me.ownerName().isEmpty() && owner.ownerName() == me.ownerName() ? LockedByMe : LockedByOther;
    return owner.ownerID() == me.ownerID() ? LockedByMe : LockedByOther;
}

bool EntryItemBase::isReadOnly() const
{
    // A sequence nobody has locked is read-only too. As canRemove and the name's editing rest on
    // this, the user has to take the lock before renaming or removing it.
    if (isSequence() && lockState() != LockedByMe)
        return true;
    return TreeItem::isReadOnly();
}

// Column 3 toggles a sequence's edit lock. The server is asked off the window's
// thread and the tree mirrors what it granted once it answers; a refusal leaves
// the lock as it was. A toggle while one is on its way is not taken.
bool EntryItemBase::setData(int column, const QVariant &)
{
    if (column != 3 || !isSequence() || m_lockAsked)
        return false;
    Kelm::SequenceData sequence;
    sequence.setDatabaseEntryID(m_entry.itemID());
    // The toggle takes a free lock and gives back a held one. Only an administrator can give back
    // a lock that another user holds.
    const bool acquire = lockState() == Unlocked;
    if (lockState() == LockedByOther && !isAdministrator())
        return false;
    const QString user = acquire ? Kelm::UserData::current().username() : QString();
    // The new holder's id is a database read: it is made with the request.
    auto owner = std::make_shared<Kelm::EntryOwner>();
    std::function<bool()> ask = [sequence, acquire, user, owner] {
        // On a release the shared owner stays as it was built, without a name, and setOwner in the
        // answer then shows the sequence as unlocked.
        if (!acquire)
            return KelmAPI::releaseSequence(sequence);
        *owner = Kelm::EntryOwner(user, userIdFor(user));
        return KelmAPI::acquireSequence(sequence, user);
    };
    // Set before the request starts and cleared with its answer, both on the window's thread, so a
    // second click in between is turned away.
    m_lockAsked = true;
    Util::runOffThread<bool>(this, std::move(ask), [this, acquire, owner](const bool &granted) {
        m_lockAsked = false;
        if (granted)
            setOwner(*owner);
        else
            qWarning().noquote() << "ProjectModel: the service refused to" << (acquire ? "lock" : "unlock")
                                 << "the sequence" << name() << "- its lock stays as it was";
        // Sent after a refusal as well, so that the row is drawn again with the lock it really
        // has.
        emit changed();
    });
    return true;
}

// Deletes the project's entry and not the clip or file it stands for. Sequences and shared
// resources extend this. The record is copied now, while the parents can still be read.
std::function<bool()> EntryItemBase::removal() const
{
    const Kelm::ProjectEntryData entry = entryData();
    return [entry] { return KelmAPI::deleteProjectEntry(entry); };
}

std::function<bool()> EntryItemBase::placement(const TreeItem *parent) const
{
    int projectId = -1;
    int parentId = -1;
    if (!enclosing(ProjectKind) || !placeUnder(parent, &projectId, &parentId))
        return {};
    Kelm::ProjectEntryData record = entryData();
    // An entry without an id cannot be named in a request. A new sequence is in this state until
    // its look-up has been answered, and it cannot be moved on the server before then.
    if (!DatabaseUtil::isValidId(record.projectEntryID()))
        return {};
    record.setProjectID(projectId);
    record.setParentFolderID(-2);
    // The same detour by way of -2 as for folders, so that an unchanged parent id is sent too.
    record.setParentFolderID(parentId);
    return [record]() mutable { return KelmAPI::updateProjectEntry(record); };
}

void EntryItemBase::placeStored()
{
    const Kelm::ProjectEntryData record = entryData();
    // Only the place is taken over. entryData() puts the signed-in user in as the owner, so
    // copying the whole record would lose who really holds the lock.
    m_entry.setParentFolderID(record.parentFolderID());
    m_entry.setProjectID(record.projectID());
    m_entry.clearModified();
}

void EntryItemBase::updateProjectID()
{
    if (TreeItem *project = enclosing(ProjectKind))
        m_entry.setProjectID(static_cast<ProjectItem *>(project)->project().projectID());
    TreeItem::updateProjectID();
}

// Raising the serial makes the answer of a fetch already under way count as old. The picture
// itself is kept, so the item can go on showing it until the new one arrives.
void EntryItemBase::dropThumbnail()
{
    m_thumbnailDrawn = false;
    m_pictureAsked = false;
    ++m_pictureSerial;
}

void EntryItemBase::askForPicture() const
{
    m_pictureAsked = true;
    Util::PictureFetch fetch = thumbnailFetch();
    // With nothing to fetch, the picture counts as fetched and empty. Otherwise the item would
    // show the "not yet" field for good.
    if (!fetch) {
        m_picture = QImage();
        m_pictureFetched = true;
        return;
    }
    m_pictureFetched = false;
    // Each fetch has its own number. If fetch 4 is running and the thumbnail is dropped, the
    // serial becomes 5 and the next fetch gets 6; when answer 4 arrives it no longer matches and
    // is ignored.
    const quint64 serial = ++m_pictureSerial;
    // Drawing goes through const methods, but the picture is a cache that the answer has to fill,
    // so the const is cast away for the callback.
    auto *self = const_cast<EntryItemBase *>(this);
    Util::fetchPicture(self, std::move(fetch), [self, serial](const QImage &image) {
        if (serial != self->m_pictureSerial)
            return;
        self->m_picture = image;
        self->m_pictureFetched = true;
        // Only the drawing is out of date now. m_pictureAsked stays set, so drawing again does not
        // start another fetch.
        self->m_thumbnailDrawn = false;
        emit self->changed();
    });
}

// The drawn thumbnail is kept until dropThumbnail or an arriving picture clears its flag. A failed
// fetch is not repeated at each repaint, because the picture still counts as asked for.
QPixmap EntryItemBase::pixmap() const
{
    if (!m_thumbnailDrawn) {
        // The picture may wait for a service: the item is drawn now with what it
        // has and again when the picture arrives.
        if (!m_pictureAsked)
            askForPicture();
        m_thumbnail = drawThumbnail();
        m_thumbnailDrawn = true;
    }
    return m_thumbnail;
}

// A copy for requests: the owner is the signed-in user, and the place comes from the nearest
// folder, or from the project when there is none. An item with neither above it keeps the ids it
// has stored.
Kelm::ProjectEntryData EntryItemBase::entryData() const
{
    Kelm::ProjectEntryData record = m_entry;
    record.setOwner(currentOwner());
    if (const TreeItem *folder = enclosing(FolderKind)) {
        const Kelm::FolderData f = static_cast<const FolderItem *>(folder)->folderData();
        record.setParentFolderID(f.projectFolderID());
        record.setProjectID(f.projectID());
    } else if (const TreeItem *project = enclosing(ProjectKind)) {
        record.setParentFolderID(-1);
        record.setProjectID(static_cast<const ProjectItem *>(project)->project().projectID());
    }
    return record;
}

void EntryItemBase::setOwner(const Kelm::EntryOwner &owner)
{
    m_entry.setOwner(owner);
}

// The ids come from the item's present place in the tree. Sequences, clips and log entries call
// this only after the service stored the name, so other clients do not hear of one that is taken
// back.
void EntryItemBase::announceRename(const QString &name) const
{
    const Kelm::ProjectEntryData record = entryData();
    const QVariantMap value{ { QStringLiteral("project_id"), record.projectID() },
                             { QStringLiteral("project_entry_id"), record.projectEntryID() },
                             { QStringLiteral("name"), name } };
    SystemMessageHandler::systemMessages()->sendMessage(
        SystemMessage(QStringLiteral("project:entry:renamed"), value));
}

// --- sequence ---

SequenceItem::SequenceItem(const Kelm::ProjectEntryData &entry, TreeItem *parent)
    : EntryItemBase(entry, parent), m_sequence(Kelm::Sequence::get(entry.itemID(), 0)),
      m_pixmap(shippedPixmap(":/sequences/sequence_empty"))
{
    connectSequence(true);
}

// For a sequence just made, where no project entry has been read. The entry is put together from
// the sequence, and its own id stays -1 until the look-up finds it; removing and moving the item
// need that id.
SequenceItem::SequenceItem(const Kelm::SequencePtr &sequence, const Kelm::EntryOwner &owner, TreeItem *parent)
    : EntryItemBase(Kelm::ProjectEntryData(), parent), m_sequence(sequence),
      m_pixmap(shippedPixmap(":/sequences/sequence_empty"))
{
    const int sequenceId = m_sequence ? m_sequence->id() : -1;
    m_entry.setProjectEntryID(-1);
    m_entry.setSequenceID(sequenceId);
    if (m_sequence)
        m_entry.setProjectID(m_sequence->projectID());
    m_entry.clearModified();
    m_entry.setOwner(owner);
    if (m_sequence)
        m_sequence->setLockedBy(owner.ownerName());
    connectSequence(false);
    if (sequenceId != -1)
        lookUpProjectEntryID();
}

// An item made from a project entry also follows the sequence's name and its list of entries; one
// made for a new sequence follows only the two signals connected first.
void SequenceItem::connectSequence(bool all)
{
    if (!m_sequence)
        return;
    connect(m_sequence.data(), &Kelm::Sequence::validChanged, this, &SequenceItem::onSequenceValidChanged);
    connect(m_sequence.data(), &Kelm::Sequence::entryChanged, this, &SequenceItem::onSequenceChanged);
    if (all) {
        connect(m_sequence.data(), &Kelm::Sequence::nameChanged, this, &SequenceItem::onSequenceNameChanged);
        connect(m_sequence.data(), &Kelm::Sequence::entriesChanged, this, &SequenceItem::onSequenceChanged);
    }
}

Qt::ItemFlags SequenceItem::flags(int column) const
{
    return editableFlags(column, true);
}

// The tree shows the new name at once while the service is asked off the window's
// thread; other clients hear of it only once the service stored it, and a rename
// it refused gives the old name back (unless the user renamed it again meanwhile).
bool SequenceItem::setData(int column, const QVariant &value)
{
    // The lock in column 3 is the base class's matter; only the name is dealt with here.
    if (column != 0)
        return EntryItemBase::setData(column, value);
    if (!m_sequence)
        return false;
    const QString newName = value.toString();
    // The record carries just the id and the new name, so the request does not speak about
    // anything else in the sequence.
    Kelm::SequenceData record;
    record.setSequenceID(m_sequence->id());
    record.setName(newName);
    storeName(
        m_sequence->sequenceName(), newName, [record]() mutable { return KelmAPI::client()->updateSequence(record); },
        [this, newName] { announceRename(newName); });
    return true;
}

std::function<bool()> SequenceItem::removal() const
{
    if (!m_sequence)
        return {};
    const Kelm::ProjectEntryData entry = entryData();
    // This pointer keeps the sequence alive for the worker thread, even if the item is deleted
    // first.
    const Kelm::SequencePtr sequence = m_sequence;
    return [entry, sequence] {
        if (!KelmAPI::deleteProjectEntry(entry))
            return false;
        // The sequence itself goes only when no other project entry still refers to it.
        const QList<Kelm::ProjectEntryData> users = KelmAPI::getSequenceProjectEntries(sequence->id());
        // The entry just deleted is left out, in case the service still lists it. With entries 7
        // and 9 on record and 7 deleted, 9 keeps the sequence; with only 7, or none, it may go.
        const bool usedElsewhere = std::any_of(users.begin(), users.end(), [&entry](const Kelm::ProjectEntryData &e) {
            return e.projectEntryID() != entry.projectEntryID();
        });
        // The error test matters because a failed reading also gives an empty list, which would
        // look as if nobody used the sequence.
        if (sequence->isValid() && !usedElsewhere && !Util::JSONClient::hasError())
            sequence->removeFromDatabase();
        // The answer is about the row, whose project entry is gone by now, even when the sequence
        // itself is kept.
        return true;
    };
}

QVariant SequenceItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::ToolTipRole) {
        const QStringList warnings = validityWarnings();
        if (!warnings.isEmpty())
            return warnings.join(tr("\n"));
    }
    return EntryItemBase::data(column, role);
}

QStringList SequenceItem::validityWarnings() const
{
    QStringList warnings;
    if (!m_sequence)
        return warnings;
    const int count = m_sequence->entryCount();
    QStringList offline;
    // A single entry can be offline, but mixing takes at least two, hence the different counts in
    // these tests. Each problem adds its own line to the tool tip.
    if (count >= 1 && !m_sequence->allFilesOnline(&offline))
        warnings << tr("One or more files are Offline (%1).").arg(offline.join(QStringLiteral(", ")));
    QList<Media::FrameRate> rates;
    if (count >= 2 && !m_sequence->hasAAF() && !m_sequence->hasSingleFrameRate(&rates)) {
        QStringList texts;
        // Different rates can have the same display text; it is listed once.
        for (const Media::FrameRate &rate : qAsConst(rates)) {
            const QString text = rate.toDisplayString();
            if (!texts.contains(text))
                texts << text;
        }
        warnings << tr("Mixed frame rates in sequence (%1).").arg(texts.join(QStringLiteral(", ")));
    }
    QSet<int> wrappers;
    if (count >= 2 && !mixedContainersAllowed() && !m_sequence->hasSingleWrapper(&wrappers)) {
        QSet<Util::WrapperType::Value> values;
        for (int wrapper : qAsConst(wrappers))
            values.insert(Util::WrapperType::Value(wrapper));
        warnings << tr("Mixed file types in sequence (%1).")
                        .arg(Util::WrapperType::suffixes(values).join(QStringLiteral(", ")));
    }
    return warnings;
}

// Worked out at each call instead of being kept like other thumbnails, since it depends on files
// and settings that change outside this item. The first problem found gives the red icon; a
// sequence with fewer than two entries can only be red for offline files.
QPixmap SequenceItem::pixmap() const
{
    if (!m_sequence)
        return m_pixmap;
    if (!m_sequence->allFilesOnline(nullptr))
        return tintedRed(m_pixmap);
    if (m_sequence->entryCount() < 2)
        return m_pixmap;
    // An AAF file does not excuse mixed rates in the icon.
    if (!m_sequence->hasSingleFrameRate(nullptr))
        return tintedRed(m_pixmap);
    if (mixedContainersAllowed() || m_sequence->hasSingleWrapper(nullptr))
        return m_pixmap;
    return tintedRed(m_pixmap);
}

QString SequenceItem::name() const
{
    return m_sequence ? m_sequence->sequenceName() : QString();
}

void SequenceItem::setOwner(const Kelm::EntryOwner &owner)
{
    EntryItemBase::setOwner(owner);
    // The holder is kept in the entry and in the sequence; both are set here so that they agree.
    if (m_sequence)
        m_sequence->setLockedBy(owner.ownerName());
}

void SequenceItem::setNameFromServer(const QString &name)
{
    if (m_sequence)
        m_sequence->setName(name, false);
}

void SequenceItem::onSequenceNameChanged(QString)
{
    emit changed();
}

// The project entry's id is looked up off the window's thread; an answer for a
// sequence the item no longer shows, or once the id is known, is dropped.
void SequenceItem::onSequenceValidChanged(bool)
{
    if (m_sequence) {
        // A sequence may get its id after the item was made. The entry's -1 is then replaced,
        // while an id that is already set stays.
        if (m_entry.itemID() == -1 && m_sequence->id() != -1)
            m_entry.setSequenceID(m_sequence->id());
        lookUpProjectEntryID();
    }
    emit changed();
}

void SequenceItem::lookUpProjectEntryID()
{
    // Nothing is asked once the id is known, so each change of validity can call this without
    // making needless requests.
    if (!m_sequence || DatabaseUtil::isValidId(m_entry.projectEntryID()))
        return;
    const int sequenceId = m_sequence->id();
    Util::runOffThread<int>(
        this,
        [sequenceId] {
            const QList<Kelm::ProjectEntryData> entries = KelmAPI::getSequenceProjectEntries(sequenceId);
            // When the sequence is listed more than once, the first entry is taken; -1 says that
            // there was none.
            return entries.isEmpty() ? -1 : entries.first().projectEntryID();
        },
        [this, sequenceId](const int &projectEntryId) {
            if (projectEntryId == -1 || !m_sequence || m_sequence->id() != sequenceId
                || DatabaseUtil::isValidId(m_entry.projectEntryID()))
                return;
            m_entry.setProjectEntryID(projectEntryId);
            emit changed();
        });
}

void SequenceItem::onSequenceChanged()
{
    qDebug() << "ProjectModel::onSequenceChanged" << name();
    emit changed();
}

// --- clip entry ---

ClipEntryItem::ClipEntryItem(const Kelm::ProjectEntryData &entry, const EntryRecords &records, TreeItem *parent)
    : EntryItemBase(entry, parent), m_clipEntry(records.clipEntry)
{
    m_clip = Kelm::Clip::get(m_clipEntry.clipID(), 0);
    if (m_clip) {
        m_clip->requestGenerate(false);
        // The slot is given as text, so a changed signature of onClipChanged would show only at
        // run time, as a failed connection.
        m_clip->connectValueChanged(this, SLOT(onClipChanged(Kelm::Field)));
    }
}

Qt::ItemFlags ClipEntryItem::flags(int column) const
{
    return editableFlags(column, false);
}

QVariant ClipEntryItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::ToolTipRole)
        return QStringLiteral("%1 - %2").arg(m_clipEntry.start().toString(4), m_clipEntry.end().toString(4));
    return EntryItemBase::data(column, role);
}

// A rename the server refused gives the old name back, so the tree shows what it holds.
bool ClipEntryItem::setData(int column, const QVariant &value)
{
    if (column != 0)
        return EntryItemBase::setData(column, value);
    const QString newName = value.toString();
    // Compared with the entry's own name and not with the one shown. An entry without a name that
    // shows its clip's name "Beach" stores "Beach" when the user confirms it, because it differs
    // from the empty name.
    if (newName == m_clipEntry.name())
        return true;
    Kelm::ProjectClipEntryData record = m_clipEntry;
    record.setName(newName);
    storeName(
        m_clipEntry.name(), newName, [record]() mutable { return KelmAPI::updateProjectClipEntry(record); },
        [this, newName] { announceRename(newName); });
    return true;
}

QString ClipEntryItem::name() const
{
    if (!m_clipEntry.name().isEmpty())
        return m_clipEntry.name();
    // An entry without a name of its own borrows its clip's, as long as that clip is valid.
    return m_clip && m_clip->isValid() ? m_clip->displayName(1) : QString();
}

bool ClipEntryItem::dragRange(DroppedRange *range) const
{
    // Without a clip there is nothing to drop; the caller's range is left as it was.
    if (!DatabaseUtil::isValidId(m_clipEntry.clipID()))
        return false;
    range->clipId = m_clipEntry.clipID();
    range->in = m_clipEntry.start();
    range->out = m_clipEntry.end();
    range->name = name();
    range->comment = m_clipEntry.comment();
    range->thumbnail = m_clipEntry.thumbnailImage();
    return true;
}

void ClipEntryItem::setNameFromServer(const QString &name)
{
    m_clipEntry.setName(name);
    // Only the name's mark is taken back; other changes stay marked.
    m_clipEntry.unmarkModified(Kelm::SequenceEntryData::NameField);
}

void ClipEntryItem::onClipChanged(Kelm::Field field)
{
    if (m_clip && m_clip->isValid() && changesPicture(field)) {
        // Dropped before changed is sent, because whoever hears the signal may ask for the picture
        // at once and would get the old one.
        dropThumbnail();
        emit changed();
    }
}

Util::PictureFetch ClipEntryItem::thumbnailFetch() const
{
    // A thumbnail stored with the entry is used as it is, so nothing has to be fetched.
    if (!m_clipEntry.thumbnailImage().isNull() || !m_clip)
        return {};
    // The copied pointer keeps the clip alive while the worker thread loads its picture.
    const Kelm::ClipPtr clip = m_clip;
    return [clip] { return clip->loadThumbnail(); };
}

QPixmap ClipEntryItem::drawThumbnail() const
{
    QPixmap pixmap;
    // The entry's own picture comes first, then the clip's, with the "not yet" field while that is
    // on its way, and last the picture for the clip's file type when the fetch gave nothing.
    if (!m_clipEntry.thumbnailImage().isNull())
        pixmap = ItemPainting::fitToThumbnailSize(m_clipEntry.thumbnailImage());
    else if (m_clip)
        pixmap = fittedOrPending(fetchedPicture(), isPictureFetched());
    if (pixmap.isNull() && m_clip)
        pixmap = ItemPainting::entryThumbnail(m_clip->fileType());
    return ItemPainting::decoratedThumbnail(framed(pixmap), statusFlags(), QColor(), false, false, 0);
}

int ClipEntryItem::statusFlags() const
{
    // The state is asked for the marked range only, not for the whole clip.
    return m_clip ? m_clip->statusFlagsFor(Media::TimecodePeriod(m_clipEntry.start(), m_clipEntry.end())) : 0;
}

// --- log entry ---

LogEntryItem::LogEntryItem(const Kelm::ProjectEntryData &entry, const EntryRecords &records, TreeItem *parent)
    : EntryItemBase(entry, parent), m_logEntry(records.logEntry),
      m_coverage(logEntryCoverage(records.logEntry, records.captureClips))
{
}

Qt::ItemFlags LogEntryItem::flags(int column) const
{
    return editableFlags(column, false);
}

QVariant LogEntryItem::data(int column, int role) const
{
    if (column == 1 && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::UserRole))
        return m_logEntry.rating();
    return EntryItemBase::data(column, role);
}

// A rename the server refused gives the old name back; other clients hear of one
// only once the server stored it.
bool LogEntryItem::setData(int column, const QVariant &value)
{
    if (column != 0)
        return EntryItemBase::setData(column, value);
    const QString newName = value.toString();
    Kelm::LogEntryData record = m_logEntry;
    record.setName(newName);
    storeName(
        m_logEntry.name(), newName, [record]() mutable { return KelmAPI::updateLogEntry(record); },
        [this, newName] { announceRename(newName); });
    return true;
}

Util::PictureFetch LogEntryItem::thumbnailFetch() const
{
    // An empty function means that there is no picture, and drawThumbnail returns nothing for the
    // same case.
    return m_logEntry.thumbnailName().isEmpty() ? Util::PictureFetch() : serviceThumbnail(m_logEntry.thumbnailName());
}

QPixmap LogEntryItem::drawThumbnail() const
{
    if (m_logEntry.thumbnailName().isEmpty())
        return {};
    QPixmap pixmap = framed(fittedOrPending(fetchedPicture(), isPictureFetched()));
    ItemPainting::handlePixmaps(pixmap, 1.0);
    return pixmap;
}

void LogEntryItem::setNameFromServer(const QString &name)
{
    m_logEntry.setName(name, false);
}

bool LogEntryItem::dragRange(DroppedRange *range) const
{
    if (!DatabaseUtil::isValidId(m_entry.itemID()))
        return false;
    range->clipId = m_entry.clipID();
    range->in = m_logEntry.inTime();
    range->out = m_logEntry.outTime();
    // When the log entry falls on known clips, the first of them and the period on it replace the
    // entry's own clip and times. The name, comment and log entry id stay those of the log entry.
    if (!m_coverage.isEmpty()) {
        const LogEntryCoverage &first = m_coverage.first();
        range->clipId = first.clip.clipID();
        range->in = first.period.start();
        range->out = first.period.end();
    }
    range->name = m_logEntry.name();
    range->comment = m_logEntry.comment();
    range->logEntryId = m_entry.itemID();
    return true;
}

// --- file and image ---

MediaEntryItem::MediaEntryItem(const Kelm::ProjectEntryData &entry,
                               const QExplicitlySharedDataPointer<Kelm::Asset> &asset, TreeItem *parent)
    : EntryItemBase(entry, parent), m_asset(asset)
{
    if (m_asset)
        m_asset->connectValueChanged(this, SLOT(onAssetChanged(Kelm::Field)));
}

Qt::ItemFlags MediaEntryItem::flags(int column) const
{
    return editableFlags(column, false);
}

QString MediaEntryItem::name() const
{
    return m_asset ? m_asset->name() : QString();
}

void MediaEntryItem::onAssetChanged(Kelm::Field field)
{
    if (m_asset && m_asset->isValid() && changesPicture(field)) {
        // As for clips, the old drawing must be gone before changed makes the views ask again.
        dropThumbnail();
        emit changed();
    }
}

Util::PictureFetch MediaEntryItem::thumbnailFetch() const
{
    if (!m_asset)
        return {};
    // Captured as a shared pointer, so the asset outlives the item if need be until the picture is
    // loaded.
    const QExplicitlySharedDataPointer<Kelm::Asset> asset = m_asset;
    return [asset] { return asset->loadThumbnail(); };
}

QPixmap MediaEntryItem::drawThumbnail() const
{
    QPixmap pixmap;
    if (m_asset)
        pixmap = fittedOrPending(fetchedPicture(), isPictureFetched());
    // Also reached without an asset: the row then gets the picture for an unknown file type.
    if (pixmap.isNull())
        pixmap = ItemPainting::entryThumbnail(Util::FileType());
    const int status = m_asset ? m_asset->statusFlags() : 0;
    return ItemPainting::decoratedThumbnail(framed(pixmap), status, QColor(), false, false, 0);
}

FileEntryItem::FileEntryItem(const Kelm::ProjectEntryData &entry, TreeItem *parent)
    : MediaEntryItem(entry, Kelm::File::get(entry.itemID(), 0), parent)
{
}

QPixmap FileEntryItem::drawThumbnail() const
{
    // The cast holds because the constructor passes a Kelm::File to the base class. A file is
    // drawn by its type and not by a picture of its contents.
    auto *file = static_cast<Kelm::File *>(asset());
    const Util::FileType type = file ? file->locationData().fileData().type() : Util::FileType();
    const int status = file ? file->statusFlags() : 0;
    return ItemPainting::decoratedThumbnail(framed(ItemPainting::entryThumbnail(type)), status, QColor(), false,
                                            false, 0);
}

ImageEntryItem::ImageEntryItem(const Kelm::ProjectEntryData &entry, TreeItem *parent)
    : MediaEntryItem(entry, Kelm::Image::get(entry.itemID(), 0), parent)
{
}

// --- shared resource ---

SharedResouceItem::SharedResouceItem(const Kelm::ProjectEntryData &entry, TreeItem *parent)
    : EntryItemBase(entry, parent)
{
}

Qt::ItemFlags SharedResouceItem::flags(int column) const
{
    return editableFlags(column, true);
}

bool SharedResouceItem::setData(int column, const QVariant &value)
{
    if (column != 0)
        return EntryItemBase::setData(column, value);
    Kelm::SharedResourceData record = m_resource;
    record.setName(value.toString());
    // An unchanged name leaves the record unmodified, so the service is not asked.
    if (!record.isModified()) {
        setNameFromServer(value.toString());
        return true;
    }
    // The credentials are read here and copied, so that the worker thread builds its client from
    // those of the user who made the change.
    const auto credentials = Kelm::UserData::current().credentials();
    storeName(m_resource.name(), value.toString(), [record, credentials]() mutable {
        Metadata::JSONClient client(credentials);
        return client.updateSharedResource(record);
    });
    return true;
}

std::function<bool()> SharedResouceItem::removal() const
{
    // The base class's function is built now, while the item is in the tree, and runs first: if
    // the project entry stays, the resource is not touched.
    const std::function<bool()> entry = EntryItemBase::removal();
    const Kelm::SharedResourceData resource = m_resource;
    return [entry, resource] {
        if (!entry())
            return false;
        if (resource.id() <= 0)
            return false;
        Metadata::JSONClient client(Kelm::UserData::current().credentials());
        // The result of this call does not alter the answer, because the project entry, and with
        // it the row, is already gone.
        client.deleteSharedResource(resource);
        return true;
    };
}

Util::PictureFetch SharedResouceItem::thumbnailFetch() const
{
    // m_pictureRead says that the picture is already in the resource, and then drawThumbnail takes
    // it from there without a fetch.
    if (m_resource.thumbnail().isEmpty() || m_pictureRead)
        return {};
    return serviceThumbnail(m_resource.thumbnail());
}

QPixmap SharedResouceItem::drawThumbnail() const
{
    if (m_resource.thumbnail().isEmpty())
        return {};
    if (m_pictureRead)
        return framed(ItemPainting::fitToThumbnailSize(m_resource.thumbnailImage()));
    return framed(fittedOrPending(fetchedPicture(), isPictureFetched()));
}

void SharedResouceItem::setNameFromServer(const QString &name)
{
    m_resource.setName(name);
    m_resource.clearModified();
}

} // namespace ProjectTree

// --- what the entries stand for ---

namespace ProjectTree {

AssetEntry SequenceItem::assetEntry() const
{
    return m_sequence ? AssetEntry(m_sequence, m_entry.projectID()) : AssetEntry();
}

AssetEntry ClipEntryItem::assetEntry() const
{
    if (!m_clip)
        return AssetEntry();
    // The -1 stands where a log entry passes its id. The name is the shown one, so a clip's own
    // name is used when the entry has none.
    return AssetEntry(m_clip, -1, name(), m_clipEntry.start(), m_clipEntry.end(), m_clipEntry.comment(), QString());
}

AssetEntry LogEntryItem::assetEntry() const
{
    // The log entry plays on the first clip of its capture that it falls on.
    if (!m_coverage.isEmpty()) {
        const LogEntryCoverage &first = m_coverage.first();
        return AssetEntry(Kelm::Clip::fromData(first.clip), m_entry.itemID(), m_logEntry.name(), first.period.start(),
                          first.period.end(), m_logEntry.comment(), m_logEntry.thumbnailName());
    }
    // Without a covered clip the one named by the entry is used with the log entry's own times.
    // The clip may be null here; clipMarks tests for that before it makes a mark.
    const Kelm::ClipPtr clip = DatabaseUtil::isValidId(m_entry.clipID()) ? Kelm::Clip::get(m_entry.clipID(), 0)
                                                                         : Kelm::ClipPtr();
    return AssetEntry(clip, m_entry.itemID(), m_logEntry.name(), m_logEntry.inTime(), m_logEntry.outTime(),
                      m_logEntry.comment(), m_logEntry.thumbnailName());
}

AssetEntry FileEntryItem::assetEntry() const
{
    return AssetEntry(Kelm::File::get(m_entry.itemID(), 0));
}

AssetEntry ImageEntryItem::assetEntry() const
{
    return AssetEntry(Kelm::Image::get(m_entry.itemID(), 0));
}

// --- marked ranges ---

namespace {

//! Projects and folders alike: sub-folders become sub-trees, entries give their marks.
ClipMarkFolder containerClipMarkTree(const TreeItem *container)
{
    ClipMarkFolder tree;
    tree.name = container->name();
    // Only children already in the tree are walked, so nothing is read from the server here. For a
    // sub-folder, clipMarkTree leads back to this function, one level deeper.
    for (const TreeItem *child : container->children()) {
        if (child->kind() == TreeItem::FolderKind)
            tree.folders.append(child->clipMarkTree());
        else if (child->kind() == TreeItem::EntryKind)
            tree.marks.append(child->clipMarks());
    }
    return tree;
}

} // namespace

ClipMarkFolder ProjectItem::clipMarkTree() const
{
    return containerClipMarkTree(this);
}

ClipMarkFolder FolderItem::clipMarkTree() const
{
    return containerClipMarkTree(this);
}

ClipMarkInOut ClipEntryItem::clipMark() const
{
    ClipMarkInOut mark;
    mark.clip = m_clip;
    // The entry's own name is taken, not the borrowed one, so a mark without a name can be told
    // from one the user named.
    mark.name = m_clipEntry.name();
    mark.in = m_clipEntry.start();
    mark.out = m_clipEntry.end();
    return mark;
}

// Gives the times only, with no clip; the marks that name a clip come from clipMarks.
ClipMarkInOut LogEntryItem::clipMark() const
{
    ClipMarkInOut mark;
    mark.in = m_logEntry.inTime();
    mark.out = m_logEntry.outTime();
    return mark;
}

// Gives one mark for each clip the log entry falls on, each with its own period: an entry that
// runs across three clips gives three marks.
QList<ClipMarkInOut> LogEntryItem::clipMarks() const
{
    QList<ClipMarkInOut> marks;
    for (const LogEntryCoverage &part : m_coverage) {
        ClipMarkInOut mark;
        mark.clip = Kelm::Clip::fromData(part.clip);
        mark.in = part.period.start();
        mark.out = part.period.end();
        marks.append(mark);
    }
    if (!marks.isEmpty())
        return marks;
    // The coverage is empty at this point, so assetEntry() takes its second way: the clip named by
    // the entry and the log entry's own times. Without such a clip there are no marks.
    const AssetEntry entry = assetEntry();
    if (!entry.clip())
        return {};
    ClipMarkInOut mark;
    mark.clip = entry.clip();
    mark.in = entry.startTimecode();
    mark.out = entry.endTimecode();
    return { mark };
}

ClipMarkInOut SequenceItem::clipMark() const
{
    // A sequence is marked as a whole, so in and out stay as the mark was built.
    ClipMarkInOut mark;
    mark.sequence = m_sequence;
    return mark;
}

} // namespace ProjectTree
