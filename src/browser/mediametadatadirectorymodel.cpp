/*
 * Shows a store's entries as a tree of folders, media spaces, cards and projects. Store signals
 * drive it: onEntryAdded decides where an entry belongs, the place functions find or create the
 * parent rows, and appendEntryRow adds the entry's row and records it in a hash that the change
 * and removal slots look up. Model indexes carry the DirectoryNode pointer, from which the view
 * calls and the typed getters read. Nodes keep raw pointers to the store's entries, so rows must
 * go before their entries do. Sequences may wait for a project list fetched on a worker thread.
 */
#include "browser/mediametadatadirectorymodel.h"

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "clients/json/kelmapi.h"
#include "data/mediaspacewithstate.h"
#include "data/userdata.h"
#include "devices/device.h"
#include "devices/devicesmonitor.h"
#include "widgets/kelmsignals.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QMultiHash>
#include <QSet>
#include <QSize>
#include <QtConcurrent>

namespace {

//! One row of the folders tree.
struct DirectoryNode
{
    // Creating a node already puts it last among its parent's children. For a node in the live
    // tree this must therefore happen between beginInsertRows and endInsertRows, as appendRow
    // does.
    explicit DirectoryNode(DirectoryNode *parent) : parent(parent)
    {
        if (parent)
            parent->children.append(this);
    }
    ~DirectoryNode()
    {
        beingDestroyed = true;
        // The node takes itself out of its parent's list, so deleting a node is enough to unlink
        // it and no caller edits children by hand.
        if (parent)
            parent->children.removeOne(this);
        parent = nullptr;
        // Each child's destructor removes that child from this node's children list. Deleting from
        // a copy keeps the loop off a list that shrinks under it.
        const QList<DirectoryNode *> rows = children;
        qDeleteAll(rows);
    }
    DirectoryNode(const DirectoryNode &) = delete;
    DirectoryNode &operator=(const DirectoryNode &) = delete;

    // A linear search among the siblings, so the number is right after earlier rows go, at a cost
    // that grows with the folder's size. The root, having no parent, answers 0.
    int row() const { return parent ? parent->children.indexOf(const_cast<DirectoryNode *>(this)) : 0; }
    // These tests sort a node into one kind by precedence: entry, media space, project, card,
    // folder. Each later test rules out the earlier ones, so at most one holds. A media space
    // counts as one only with a name, which is why lookups by uuid use spaceRow instead.
    bool isMediaSpace() const { return !entry && !mediaSpace.name().isEmpty(); }
    bool isProject() const { return !entry && !isMediaSpace() && project.projectID() >= 1 && project.isValid(); }
    bool isDevice() const { return !entry && !isMediaSpace() && !isProject() && deviceRow; }
    bool isFolder() const { return !entry && !isMediaSpace() && !isProject() && !isDevice() && !folderPath.isEmpty(); }

    Storage::MediaSpaceWithState mediaSpace;
    Kelm::ProjectData project;
    QStringList folderPath;
    AssetEntry *entry = nullptr;
    QList<DirectoryNode *> children;
    DirectoryNode *parent = nullptr;
    bool beingDestroyed = false;
    bool root = false;
    bool spaceRow = false;
    //! The card the row stands for; cleared when the monitor drops the card,
    //! while the row keeps the texts taken from it.
    Device *device = nullptr;
    bool deviceRow = false;
    QString deviceText;
    QString deviceTip;
    // Set on rows placed by a media space location, so that an entry with several locations shows
    // the right one on each row. Rows placed by local path or project keep a default value.
    Kelm::LocationData location;
};

// The internal pointer is the node that createIndex was given, so only indexes made by this model
// may be passed, not those of a proxy on top of it. An invalid index gives null, which the
// structural calls read as the root.
DirectoryNode *directoryNodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<DirectoryNode *>(index.internalPointer()) : nullptr;
}

// Joins format and name, so a card of format "X" without a name reads "X - [unknown]".
QString directoryDeviceName(const Device *device)
{
    const QString name = device->name().isEmpty() ? QStringLiteral("[unknown]") : device->name();
    return device->description().format + QStringLiteral(" - ") + name;
}

// Empty parts are skipped, so leading, doubled and trailing slashes add no level: "/a//b/" gives
// "a" and "b".
QStringList directoryPathParts(const QString &path)
{
    return QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

//! Folders a location may lie below. The tree's rows are walked by recursion
//! and each keeps its whole path: a server's path of many thousand folders
//! would overflow the stack and take gigabytes. Real media lie a few dozen deep.
constexpr int MaxFolderDepth = 256;

// Exactly 256 parts still pass and 257 are refused. Both callers ask before they add a row, so a
// refused path leaves no half-built branch behind.
bool refusedAsTooDeep(const QStringList &parts, const QString &path)
{
    if (parts.size() <= MaxFolderDepth)
        return false;
    // The path is cut to 200 characters because a path refused here can be very long and would
    // flood the log.
    qWarning() << "MediaMetaDataDirectoryModel: refused a location" << parts.size() << "folders deep:"
               << path.left(200);
    return true;
}

// The default project source. placeByProject runs it on a worker thread, so it must not touch the
// model or its nodes.
QList<Kelm::ProjectData> directoryServiceProjects()
{
    return KelmAPI::getProjects(Kelm::UserData::current().username());
}

// One provider shared by the models of this class. It is empty until setMediaSpaceIcons is called,
// so it has to be tested before it is called.
MediaMetaDataDirectoryModel::MediaSpaceIcons &directorySpaceIcons()
{
    static MediaMetaDataDirectoryModel::MediaSpaceIcons icons;
    return icons;
}

MediaMetaDataDirectoryModel::ProjectSource &directoryProjectSource()
{
    static MediaMetaDataDirectoryModel::ProjectSource source = directoryServiceProjects;
    return source;
}

} // namespace

class MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModelPrivate : public QObject
{
public:
    // Being a QObject child of the model, this object can serve as the context of the lambda
    // connections and as parent of the future watchers, which end with it.
    explicit MediaMetaDataDirectoryModelPrivate(MediaMetaDataDirectoryModel *q) : QObject(q), q(q), root(new DirectoryNode(nullptr))
    {
        root->root = true;
    }
    ~MediaMetaDataDirectoryModelPrivate() override { delete root; }

    QModelIndex indexOf(const DirectoryNode *node) const
    {
        // The root has no index of its own: Qt expects the invalid index as the parent of
        // top-level rows.
        if (!node || node == root)
            return QModelIndex();
        return q->createIndex(node->row(), 0, const_cast<DirectoryNode *>(node));
    }
    // Adds one row at the end of parent. The node links itself into the children in its
    // constructor, and setup fills it before endInsertRows, because views may read the new row as
    // soon as that signal arrives.
    template<typename Setup>
    DirectoryNode *appendRow(DirectoryNode *parent, Setup setup)
    {
        const int n = parent->children.size();
        q->beginInsertRows(indexOf(parent), n, n);
        auto *node = new DirectoryNode(parent);
        setup(node);
        q->endInsertRows();
        return node;
    }
    void appendEntryRow(DirectoryNode *parent, AssetEntry *entry, const Kelm::LocationData &location)
    {
        DirectoryNode *node = appendRow(parent, [entry, &location](DirectoryNode *n) {
            n->entry = entry;
            n->location = location;
        });
        // From here on onDataChanged and onEntryRemoved can find the row. An entry row created
        // without this step would stay behind with a dangling pointer once its entry is gone.
        rows.insert(entry, node);
        emit q->dataChanged(q->createIndex(node->row(), 0, node), q->createIndex(node->row(), q->columnCount() - 1, node));
    }
    void announceFirst()
    {
        // The signal goes out once in the model's life, since neither a clear nor a new store
        // resets the flag.
        if (firstEntryAnnounced)
            return;
        firstEntryAnnounced = true;
        emit q->firstEntryAdded();
    }
    // A null uuid means that there is no store or that the store is not bound to one media space.
    // Callers use this both to filter locations and to decide whether the first entry is
    // announced.
    QUuid storeMediaSpace() const { return q->m_store ? q->m_store->mediaSpaceUuid() : QUuid(); }

    void placeByLocation(AssetEntry *entry, const Kelm::LocationData &location);
    void placeByLocalPath(AssetEntry *entry, const QString &path);
    void placeByProject(AssetEntry *entry);
    void placePendingProjects(const QList<Kelm::ProjectData> &projects);
    void onDeviceRemoved(Device *device);

    //! The top-level row \a match picks: media spaces, cards and projects are all top-level.
    template<typename Match>
    DirectoryNode *topRow(Match match) const
    {
        for (DirectoryNode *child : qAsConst(root->children)) {
            if (match(child))
                return child;
        }
        return nullptr;
    }
    // Takes the node and its whole subtree out of the hash. It must run before the node is
    // deleted, as it reads the children and the entry pointers. Key and value are both given, so
    // other rows of the same entry stay registered.
    void forget(const DirectoryNode *node)
    {
        for (const DirectoryNode *child : node->children)
            forget(child);
        if (node->entry)
            rows.remove(node->entry, const_cast<DirectoryNode *>(node));
    }

    MediaMetaDataDirectoryModel *q;
    DirectoryNode *root;
    // An entry has a row per location: changes find them here, not by walking the tree.
    QMultiHash<const AssetEntry *, DirectoryNode *> rows;
    // True between onBeginClear and onEndClear, while the reset is open; the entry slots then do
    // nothing.
    bool clearing = false;
    bool firstEntryAnnounced = false;
    //! Known projects by id, from the last answer of the project source.
    QMap<int, Kelm::ProjectData> projects;
    // True while a query is running, so that many sequences arriving together share one question.
    bool projectsAsked = false;
    bool watchingDevices = false;
    //! Sequence entries waiting for the project list, in arrival order.
    QList<AssetEntry *> waitingForProjects;
};

void MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModelPrivate::placeByLocation(AssetEntry *entry,
                                                                                      const Kelm::LocationData &location)
{
    const QString directory = location.relativeMediaDirectory(Kelm::UserData::current().username());
    const QStringList components = directoryPathParts(directory);
    if (refusedAsTooDeep(components, directory))
        return;
    const QUuid uuid = location.mediaSpaceUuid();
    // A location without a media space uuid has its folders put straight below the root. Otherwise
    // the space row is looked up by uuid, so two spaces of the same name stay apart.
    DirectoryNode *space = uuid.isNull() ? root : topRow([&uuid](const DirectoryNode *n) {
        return n->spaceRow && n->mediaSpace.uuid() == uuid;
    });
    if (!space) {
        space = appendRow(root, [&location](DirectoryNode *n) {
            n->spaceRow = true;
            n->mediaSpace.setUuid(location.mediaSpaceUuid());
            n->mediaSpace.setName(location.mediaSpaceName());
            n->mediaSpace.clearModified();
        });
    }
    DirectoryNode *folder = space;
    // Walks down one folder at a time, reusing rows that exist. For the components A, B, C it
    // looks for the paths A, then A/B, then A/B/C, and adds whichever is missing. Entry rows among
    // the children are passed over, as they are no folders.
    for (int i = 1; i <= components.size(); ++i) {
        const QStringList prefix = components.mid(0, i);
        DirectoryNode *found = nullptr;
        for (DirectoryNode *child : qAsConst(folder->children)) {
            if (!child->entry && child->folderPath == prefix) {
                found = child;
                break;
            }
        }
        folder = found ? found : appendRow(folder, [&prefix](DirectoryNode *n) { n->folderPath = prefix; });
    }
    appendEntryRow(folder, entry, location);
    // Only a store bound to a media space announces from here; for an unbound one the announcement
    // comes from a local file outside a card.
    if (!storeMediaSpace().isNull())
        announceFirst();
}

// Files on a card go directly below the card's row, without rows for the folders between. Other
// local files get a row per folder of their path.
void MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModelPrivate::placeByLocalPath(AssetEntry *entry,
                                                                                       const QString &path)
{
    DevicesMonitor *monitor = DevicesMonitor::instance();
    Device *device = monitor->deviceFor(path);
    DirectoryNode *parent = nullptr;
    if (device) {
        if (!watchingDevices) {
            // A card's rows outlive the card: they must not reach it once it is gone.
            watchingDevices = true;
            connect(monitor, &DevicesMonitor::deviceRemoved, this, [this](Device *gone) { onDeviceRemoved(gone); });
        }
        // Matched by pointer, which onDeviceRemoved clears. A card that comes back therefore gets
        // a new row, even if the new Device lies at the old address.
        parent = topRow([device](const DirectoryNode *n) { return n->deviceRow && n->device == device; });
        if (!parent) {
            parent = appendRow(root, [device](DirectoryNode *n) {
                n->device = device;
                n->deviceRow = true;
                // The texts are copied now, so data() can go on showing them without the Device.
                n->deviceText = directoryDeviceName(device);
                n->deviceTip = MediaMetaDataDirectoryModel::deviceDetails(device->description()).join(QStringLiteral(". "));
            });
        }
    } else {
        QStringList parts = directoryPathParts(path);
        // The last part is the file name, so at least two parts are needed to have a folder to
        // show. The name counts towards the depth limit too.
        if (parts.size() < 2 || refusedAsTooDeep(parts, path))
            return;
        parts.removeLast();
        parent = root;
        for (const QString &part : qAsConst(parts)) {
            DirectoryNode *found = nullptr;
            for (DirectoryNode *child : qAsConst(parent->children)) {
                // Rows made here hold just their own folder name, not the path from the top as in
                // placeByLocation. For "/a/b/c.mov" the rows hold "a" and "b", and the comparison
                // is with a list of one part.
                if (child->isFolder() && child->folderPath == QStringList{part}) {
                    found = child;
                    break;
                }
            }
            parent = found ? found : appendRow(parent, [&part](DirectoryNode *n) { n->folderPath = QStringList{part}; });
        }
    }
    appendEntryRow(parent, entry, Kelm::LocationData());
    if (!storeMediaSpace().isNull() || !device)
        announceFirst();
}

// Puts a sequence below its project's row. The row is found in the tree, or made from the known
// projects, or left until the service has answered. Ids below 1 give no row, in line with
// isProject().
void MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModelPrivate::placeByProject(AssetEntry *entry)
{
    const int id = entry->projectId();
    if (id < 1)
        return;
    DirectoryNode *row = topRow([id](const DirectoryNode *n) { return n->isProject() && n->project.projectID() == id; });
    if (!row && projects.contains(id)) {
        const Kelm::ProjectData project = projects.value(id);
        row = appendRow(root, [&project](DirectoryNode *n) { n->project = project; });
    }
    if (row) {
        appendEntryRow(row, entry, Kelm::LocationData());
        return;
    }
    // The project list comes from the metadata service: asked on a worker, and
    // the entries wait for the answer (the window never waits on the network).
    waitingForProjects.append(entry);
    if (projectsAsked)
        return;
    projectsAsked = true;
    auto *watcher = new QFutureWatcher<QList<Kelm::ProjectData>>(this);
    // Connected before setFuture, so that a query that ends at once is still noticed. The handler
    // runs with this object as context, so the tree is changed on its thread and not on the
    // worker.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Reset before the entries are placed, so that a sequence arriving later with an unknown
        // project can ask again.
        projectsAsked = false;
        placePendingProjects(watcher->result());
    });
    // The worker gets its own copy of the source, so setProjectSource can replace the shared one
    // while a query runs.
    const ProjectSource source = directoryProjectSource();
    watcher->setFuture(QtConcurrent::run([source] { return source ? source() : QList<Kelm::ProjectData>(); }));
}

void MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModelPrivate::placePendingProjects(
    const QList<Kelm::ProjectData> &answer)
{
    for (const Kelm::ProjectData &project : answer) {
        // The same conditions as in isProject(). A project that failed them would make a row that
        // topRow could not find again, and each of its sequences would add another.
        if (project.projectID() >= 1 && project.isValid())
            projects.insert(project.projectID(), project);
    }
    // The list is copied and emptied first because placeByProject can append to it. The check on
    // projects below makes sure that it finds or creates a row here and does not queue the entry
    // again.
    const QList<AssetEntry *> waiting = waitingForProjects;
    waitingForProjects.clear();
    for (AssetEntry *entry : waiting) {
        // A project the service does not list gives no row, and no new question.
        if (projects.contains(entry->projectId()))
            placeByProject(entry);
    }
}

void MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModelPrivate::onDeviceRemoved(Device *device)
{
    // Cards are always top-level rows, so the root's children are enough. deviceRow stays set,
    // which keeps the row a card row, and nothing has to be repainted because its texts are
    // copies.
    for (DirectoryNode *row : qAsConst(root->children)) {
        if (row->device == device)
            row->device = nullptr;
    }
}

MediaMetaDataDirectoryModel::MediaMetaDataDirectoryModel(QObject *parent)
    : MediaMetaDataModel(parent), d(new MediaMetaDataDirectoryModelPrivate(this))
{
    // A changed template can change the custom columns. The call below picks up those of the
    // template already in force.
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this,
            &MediaMetaDataDirectoryModel::onTemplateChanged);
    updateCustomColumns();
}

MediaMetaDataDirectoryModel::~MediaMetaDataDirectoryModel() = default;

// Applies to the models of this class together. data() asks the provider at each decoration query,
// and no change is signalled here.
void MediaMetaDataDirectoryModel::setMediaSpaceIcons(MediaSpaceIcons icons)
{
    directorySpaceIcons() = std::move(icons);
}

// Fields without a value give no line. A card with model "M1", no serial and disc "7" gives two
// lines, which the card's tooltip joins to "Model: M1. Disc: 7".
QStringList MediaMetaDataDirectoryModel::deviceDetails(const Structure::Description &description)
{
    QStringList lines;
    if (!description.model.isEmpty())
        lines << tr("Model: %1").arg(description.model);
    if (!description.serial.isEmpty())
        lines << tr("Serial: %1").arg(description.serial);
    if (!description.disc.isEmpty())
        lines << tr("Disc: %1").arg(description.disc);
    return lines;
}

// An empty function brings the service query back, so passing one undoes an earlier replacement.
void MediaMetaDataDirectoryModel::setProjectSource(ProjectSource source)
{
    directoryProjectSource() = source ? std::move(source) : ProjectSource(directoryServiceProjects);
}

// Only column 0 has children, the usual convention for Qt trees, and rowCount() follows the same
// rule. The index carries the child's own node, not its parent's, which is what parent() relies
// on.
QModelIndex MediaMetaDataDirectoryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    if (column < 0 || column >= columnCount())
        return QModelIndex();
    const DirectoryNode *above = directoryNodeOf(parent) ? directoryNodeOf(parent) : d->root;
    if (row < 0 || row >= above->children.size())
        return QModelIndex();
    return createIndex(row, column, above->children.at(row));
}

// Top-level rows answer with an invalid index, since the root is hidden. Other parents are given
// in column 0, the only column that index() accepts as a parent.
QModelIndex MediaMetaDataDirectoryModel::parent(const QModelIndex &child) const
{
    const DirectoryNode *node = directoryNodeOf(child);
    if (!node || !node->parent || node->parent == d->root)
        return QModelIndex();
    return createIndex(node->parent->row(), 0, node->parent);
}

int MediaMetaDataDirectoryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const DirectoryNode *node = directoryNodeOf(parent) ? directoryNodeOf(parent) : d->root;
    return node->children.size();
}

int MediaMetaDataDirectoryModel::columnCount(const QModelIndex &) const
{
    // View modes 0 and 5 have the fixed columns plus the custom ones, and other modes have a
    // single column. headerData() tests for the same two modes, so the two must be changed
    // together.
    return m_viewMode == 0 || m_viewMode == 5 ? FixedColumns + customColumnCount() : 1;
}

bool MediaMetaDataDirectoryModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags MediaMetaDataDirectoryModel::flags(const QModelIndex &index) const
{
    // The root takes drops but is no item to drag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QVariant MediaMetaDataDirectoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if ((m_viewMode != 0 && m_viewMode != 5) || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return columnTitle(section);
}

// Edits, inserts and removals from a view are refused, here and in the next two methods: the tree
// changes only through the store's signals and the answers they lead to.
bool MediaMetaDataDirectoryModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

bool MediaMetaDataDirectoryModel::insertRows(int, int, const QModelIndex &)
{
    return false;
}

bool MediaMetaDataDirectoryModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}

// The drop position and target row are ignored and no row is added here; the result depends on the
// dropped data alone.
bool MediaMetaDataDirectoryModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    return acceptsDrop(data);
}

namespace {

QString directoryRowName(const DirectoryNode *node)
{
    if (node->entry)
        return node->entry->name();
    if (node->isMediaSpace())
        return node->mediaSpace.name();
    if (node->isProject())
        return node->project.name();
    if (node->isDevice())
        return node->deviceText;
    // isFolder() has made sure that the path is not empty, which last() needs. It gives the
    // folder's own name for both ways of storing paths: A/B and a lone B both read "B".
    if (node->isFolder())
        return node->folderPath.last();
    return QString();
}

} // namespace

QVariant MediaMetaDataDirectoryModel::data(const QModelIndex &index, int role) const
{
    const DirectoryNode *node = directoryNodeOf(index);
    if (!m_store || !node || index.row() < 0 || index.column() >= columnCount())
        return QVariant();
    const int column = index.column();
    AssetEntry *entry = node->entry;
    switch (role) {
    case Qt::DisplayRole:
        if (entry) {
            // An entry can have a row per location and the file may be named differently in each,
            // so the row's own location comes before the entry's general text.
            if (column == FileNameColumn && node->location.isValid())
                return node->location.fileName();
            return displayData(*entry, column);
        }
        if (column != 0)
            return QString();
        return node->root ? QStringLiteral("ROOT") : directoryRowName(node);
    case Qt::DecorationRole:
        if (column != 0)
            return QVariant();
        if (entry) {
            // Asked for only when a view wants the picture, so entries that are not shown cost no
            // request. The entry's present picture is returned meanwhile.
            if (entry->thumbnailPending())
                m_store->requestThumbnail(entry);
            return m_viewMode == 0 || m_viewMode == 5 ? entry->thumbnailWithStatus() : entry->thumbnail();
        }
        if (node->isMediaSpace())
            return directorySpaceIcons() ? QVariant(directorySpaceIcons()(node->mediaSpace.uuid())) : QVariant();
        if (node->isDevice())
            return QPixmap(QStringLiteral(":/icons/device"));
        if (node->isProject())
            return QPixmap(QStringLiteral(":/sequences/sequences"));
        if (node->isFolder() && m_viewMode == 5)
            return QPixmap(QStringLiteral(":/dir/empty_folder"));
        return QVariant();
    case Qt::ToolTipRole: {
        if (node->isDevice())
            return node->deviceTip;
        if (!entry)
            return QString();
        QStringList lines;
        // The tooltip is rich text, so a "<" in a folder name would be read as markup. The lines
        // are escaped one by one, before the real breaks are joined in.
        for (const QString &line : locationLines(*entry, QStringLiteral("[archive]")))
            lines << line.toHtmlEscaped();
        // Both values go into one arg() call, which replaces the markers in a single pass. With
        // two chained calls, a path containing "%2" would have the date put into it.
        return tr("<qt><p style='white-space:pre'>Path: %1<br>Last modified: %2</p></qt>")
            .arg(lines.join(QStringLiteral("<br>")), entry->modified().toLocalTime().toString(Qt::TextDate));
    }
    case Qt::TextAlignmentRole:
        if (column == 0 || column == DirectoryColumn || column == FileNameColumn || column == CommentColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::SizeHintRole:
        // Rows with children are 24 high and those without are 32. As emptied folders are removed,
        // the higher rows are in practice the entries.
        return node->children.isEmpty() ? QSize(100, 32) : QSize(100, 24);
    case LocalPathRole:
        return entry && entry->clip() ? entry->clip()->localVideoFilePath() : QString();
    case StatusFlagsRole:
        return statusFlags(index);
    case ColorRole:
        return entry ? QVariant(entry->color()) : QVariant();
    case HasLogEntryRole:
        return entry && entry->logEntryId() != -1;
    case FileTypeRole:
        return entry ? entry->fileTypeName() : QString();
    default:
        return QVariant();
    }
}

void MediaMetaDataDirectoryModel::setStore(AssetDataStore *store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // Rows of an earlier store point at its entries, which die with it.
    beginResetModel();
    // Copied for the same reason as in the node's destructor. The root itself stays and is used
    // again for the next store.
    const QList<DirectoryNode *> rows = d->root->children;
    qDeleteAll(rows);
    d->waitingForProjects.clear();
    d->rows.clear();
    // A store replaced between beginClear and endClear can no longer send the second signal here.
    // With the flag left set, the new store's entries would be ignored.
    d->clearing = false;
    m_store = store;
    endResetModel();
    if (!store)
        return;
    connect(store, &AssetDataStore::dataChanged, this, &MediaMetaDataDirectoryModel::onDataChanged);
    connect(store, &AssetDataStore::excludeVirtualSubclipsChanged, this, &MediaMetaDataModel::excludeVirtualSubclipsChanged);
    connect(store, &AssetDataStore::entryAdded, this, &MediaMetaDataDirectoryModel::onEntryAdded);
    connect(store, &AssetDataStore::entryRemoved, this, &MediaMetaDataDirectoryModel::onEntryRemoved);
    connect(store, &AssetDataStore::beginClear, this, &MediaMetaDataDirectoryModel::onBeginClear);
    connect(store, &AssetDataStore::endClear, this, &MediaMetaDataDirectoryModel::onEndClear);
    // When the store dies first, this empties the tree before a view can follow a row to a dead
    // entry. The old store is then used for nothing but the disconnect.
    connect(store, &QObject::destroyed, this, [this] { setStore(nullptr); });
    // Entries already in the store take the same path as later ones. This has to follow
    // endResetModel, because rows are inserted one by one and an insert must not run inside a
    // reset.
    for (int i = 0; i < store->count(); ++i)
        onEntryAdded(store->entryAt(i));
}

// The copy carries the location of this row, so two rows of one entry give copies that differ in
// it. Rows without an entry give a default AssetEntry.
AssetEntry MediaMetaDataDirectoryModel::entry(const QModelIndex &index) const
{
    const DirectoryNode *node = directoryNodeOf(index);
    if (!node || !node->entry)
        return AssetEntry();
    AssetEntry copy = *node->entry;
    copy.setMediaSpaceLocation(node->location);
    return copy;
}

namespace {

// The typed getters below go through this, so rows without an entry and entries that are not
// listed give default values. name() and entry() do not use it and still answer for unlisted
// entries.
const AssetEntry *directoryEntryOf(const QModelIndex &index)
{
    const DirectoryNode *node = directoryNodeOf(index);
    return node && node->entry && node->entry->isListed() ? node->entry : nullptr;
}

} // namespace

QString MediaMetaDataDirectoryModel::name(const QModelIndex &index) const
{
    const DirectoryNode *node = directoryNodeOf(index);
    return node ? directoryRowName(node) : QString();
}

// Folder, card, project and media space rows give 0; the sizes of the clips below them are not
// added up.
qint64 MediaMetaDataDirectoryModel::fileSize(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->fileSize() : 0;
}

// Converted to local time here, so callers must not convert again.
QDateTime MediaMetaDataDirectoryModel::captured(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->captured().toLocalTime() : QDateTime();
}

QDateTime MediaMetaDataDirectoryModel::modified(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->modified().toLocalTime() : QDateTime();
}

Media::Timecode MediaMetaDataDirectoryModel::startTimecode(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->startTimecode() : Media::Timecode();
}

Media::Timecode MediaMetaDataDirectoryModel::endTimecode(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->endTimecode() : Media::Timecode();
}

unsigned MediaMetaDataDirectoryModel::statusFlags(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? unsigned(e->statusFlags()) : 0;
}

QString MediaMetaDataDirectoryModel::scene(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->scene() : QString();
}

QString MediaMetaDataDirectoryModel::take(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->take() : QString();
}

QString MediaMetaDataDirectoryModel::tape(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->tape() : QString();
}

QString MediaMetaDataDirectoryModel::project(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->project() : QString();
}

// The folder names belong to the entry as a whole, so its rows in different places give the same
// text.
QString MediaMetaDataDirectoryModel::directories(const QModelIndex &index) const
{
    const AssetEntry *e = directoryEntryOf(index);
    return e ? e->folderNames().join(QStringLiteral(", ")) : QString();
}

// The number is the entry's position in the store. The entry's rows are repainted across their
// columns where they stand; an entry without a row finds an empty list and nothing is emitted.
void MediaMetaDataDirectoryModel::onDataChanged(int i)
{
    if (d->clearing || !m_store || i < 0 || i >= m_store->count())
        return;
    for (DirectoryNode *node : d->rows.values(m_store->entryAt(i)))
        emit dataChanged(createIndex(node->row(), 0, node), createIndex(node->row(), columnCount() - 1, node));
}

void MediaMetaDataDirectoryModel::onEntryAdded(AssetEntry *entry)
{
    if (d->clearing || !entry)
        return;
    // Sequences are placed by project, other entries by their locations.
    if (entry->sequence()) {
        d->placeByProject(entry);
    } else {
        // Kept in a local because the loop below takes the addresses of lists that it returns by
        // reference.
        const Kelm::FileLocationData main = entry->mainFileLocation();
        const QUuid space = d->storeMediaSpace();
        QSet<int> placed;
        for (const QList<Kelm::LocationData> *list : {&main.locations(), &main.goneLocations(), &main.archiveLocations()}) {
            for (const Kelm::LocationData &location : *list) {
                if (!space.isNull() && space != location.mediaSpaceUuid())
                    continue;
                // Each location id is placed once, and the first list that has it wins. With ids 5
                // and 6 in the first list, 6 in the second and 7 in the third, the entry is placed
                // for 5, 6 and 7.
                if (placed.contains(location.mediaSpaceLocationID()))
                    continue;
                placed.insert(location.mediaSpaceLocationID());
                d->placeByLocation(entry, location);
            }
        }
    }
    // This comes on top of the rows above, so an entry can stand both in a media space and below a
    // local folder or card.
    if (entry->clip() && (entry->clip()->statusFlags() & 4))
        d->placeByLocalPath(entry, entry->clip()->localVideoFilePath());
}

void MediaMetaDataDirectoryModel::onEntryRemoved(AssetEntry *entry)
{
    if (d->clearing || !entry)
        return;
    // A sequence may go before the project list arrives. Left in the queue, it would be read after
    // its deletion.
    d->waitingForProjects.removeAll(entry);
    // values() returns a copy, which the loop needs because forget() changes the hash. The
    // remaining pointers stay valid, as only parents without other children are deleted along the
    // way.
    for (DirectoryNode *node : d->rows.values(entry)) {
        // Folders left empty go too.
        while (node) {
            DirectoryNode *parent = node->parent;
            // Worked out before the node is deleted, so a count below 2 means that the node is the
            // parent's only child. With one clip in A/B, the clip goes first, then B, then A if it
            // holds nothing else. The root is never removed.
            DirectoryNode *next = parent != d->root && parent->children.size() < 2 ? parent : nullptr;
            const int row = node->row();
            beginRemoveRows(d->indexOf(parent), row, row);
            d->forget(node);
            delete node;
            endRemoveRows();
            node = next;
        }
    }
}

// Opens a reset that only onEndClear closes, so the store has to send the two signals as a pair.
// The rows are dropped here, ahead of the entries, while the known projects are kept for later
// use.
void MediaMetaDataDirectoryModel::onBeginClear()
{
    beginResetModel();
    const QList<DirectoryNode *> rows = d->root->children;
    qDeleteAll(rows);
    d->waitingForProjects.clear();
    d->rows.clear();
    d->clearing = true;
}

void MediaMetaDataDirectoryModel::onEndClear()
{
    // Lowered before the reset ends, so that an entry added in response to it is already placed.
    d->clearing = false;
    endResetModel();
}

// customColumnCount() is part of columnCount(), so the number of columns can change with the
// template.
void MediaMetaDataDirectoryModel::onTemplateChanged()
{
    updateCustomColumns();
}
