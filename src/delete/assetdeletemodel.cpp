/*
 * Shows assets and their parts as a tree with check boxes and turns the ticks back into delete
 * records. prepare() first gathers the copies into DeleteEntries, which the dialog does on a
 * worker; DeleteModel then builds the TreeItem tree of one view from them, and the Qt model
 * functions pass each index on to its item. A click changes one item's tick and doesn't spread: an
 * unticked item disables what lies below it and keeps it out of the records. deleteRecords() walks
 * the ticked branches, where items of one asset meet in one record.
 */
#include "delete/assetdeletemodel.h"

#include "delete/deleteentries.h"
#include "delete/deleterules.h"
#include "util/utilities.h"
#include "widgets/itempainting.h"

#include <QDebug>
#include <QPen>
#include <QSize>

#include <algorithm>

namespace {

// RootKind and GroupKind rows only hold others; the remaining kinds stand for an asset or a part
// of it and are what clipCount() counts.
enum Kind { RootKind = 0, ClipKind = 1, ProxyKind = 3, MetaDataKind = 5, FileKind = 7, DiskBackupKind = 9,
            TapeBackupKind = 10, GroupKind = 14 };

// A node that owns its children and knows its parent, so destroying the root frees the whole tree.
// Copying is off because two nodes would then delete the same children. The base class itself
// serves for the root and the groups, whose collect() adds nothing.
class TreeItem
{
public:
    TreeItem(TreeItem *parent, const QString &name, int kind) : m_parent(parent), m_name(name), m_kind(kind) {}
    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;
    virtual ~TreeItem() { qDeleteAll(m_children); }

    //! Adds what the item stands for to the record of its asset.
    virtual void collect(AssetDeleteRecordList &) const {}

    void setIcon(const QImage &image)
    {
        // An asset without a thumbnail keeps a null icon instead of an empty frame.
        if (image.isNull())
            return;
        m_icon = ItemPainting::fitToThumbnailSize(image);
        Util::drawFrame(&m_icon, QPen(QColor(135, 135, 135), 1, Qt::SolidLine));
    }
    // Takes ownership. The child must have been created with this item as its parent, since the
    // pointer isn't set here and row() looks the child up in its parent's list.
    TreeItem *append(TreeItem *child)
    {
        m_children << child;
        return child;
    }
    // Searches the direct children only, with the shown name as the key: equal texts under one
    // parent mean one and the same group.
    TreeItem *findChild(const QString &name) const
    {
        for (TreeItem *child : m_children) {
            if (child->m_name == name)
                return child;
        }
        return nullptr;
    }
    // A row out of range gives null, which index() turns into an invalid index.
    TreeItem *child(int row) const { return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr; }
    int childCount() const { return m_children.size(); }
    TreeItem *parent() const { return m_parent; }
    QString name() const { return m_name; }
    int kind() const { return m_kind; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    // A linear search through the parent's children. The cast is needed because the list holds
    // pointers to non-const items; the root, having no parent, gives 0.
    int row() const { return m_parent ? m_parent->m_children.indexOf(const_cast<TreeItem *>(this)) : 0; }

    // Counts the item itself and everything below it. In the type view a metadata group with three
    // assets gives 0 + 1 + 1 + 1 = 3. In the clip view an offline clip with a proxy and metadata
    // but no backups gives 3 as well, one for each item.
    int clipCount() const
    {
        static const QList<int> counted = {ClipKind, ProxyKind, MetaDataKind, FileKind, DiskBackupKind, TapeBackupKind};
        int count = counted.contains(m_kind) ? 1 : 0;
        for (const TreeItem *child : m_children)
            count += child->clipCount();
        return count;
    }
    // A group answers through its first child, down to a leaf. A clip's first child is its proxy
    // or metadata, neither of which has a size, so the clip's row shows "-".
    bool hasSize() const
    {
        if (m_children.isEmpty())
            return m_kind == FileKind || m_kind == DiskBackupKind || m_kind == TapeBackupKind;
        return m_children.first()->hasSize();
    }
    // An item with an asset answers with that asset's file size and doesn't ask its children; a
    // group adds up what lies below it. Three files of 2 GB in two subgroups give 6 GB at the top.
    qint64 size() const
    {
        if (entry.isValid())
            return entry.fileSize();
        qint64 total = 0;
        for (const TreeItem *child : m_children)
            total += child->size();
        return total;
    }
    // True as soon as one item at any depth below is unticked. A leaf is never partial.
    bool isPartiallyChecked() const
    {
        for (const TreeItem *child : m_children) {
            if (child->m_state != Qt::Checked || child->isPartiallyChecked())
                return true;
        }
        return false;
    }
    // The root counts too, but its state stays Checked, as setCheckedRecursive() changes only what
    // lies below the item it is called on.
    bool hasUncheckedAncestor() const
    {
        for (const TreeItem *item = m_parent; item; item = item->m_parent) {
            if (item->m_state != Qt::Checked)
                return true;
        }
        return false;
    }
    // Leaves the item's own state alone. setAllChecked() relies on this: an unticked root would
    // disable the top rows.
    void setCheckedRecursive(bool checked)
    {
        for (TreeItem *child : m_children) {
            child->m_state = checked ? Qt::Checked : Qt::Unchecked;
            child->setCheckedRecursive(checked);
        }
    }
    Qt::ItemFlags flags(int column) const
    {
        Qt::ItemFlags f = Qt::ItemIsSelectable;
        // A row can be used only while the items above it are all ticked. Its own tick doesn't
        // matter here, so an unticked row can be ticked again.
        if (!m_parent || (m_parent->m_state == Qt::Checked && !m_parent->hasUncheckedAncestor()))
            f |= Qt::ItemIsEnabled;
        if (column == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(int column, int role) const
    {
        switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return m_name;
            // A leaf shows no count, since it would always be its own 1.
            if (column == 1)
                return m_children.isEmpty() ? QVariant() : QVariant(clipCount());
            if (column == 2)
                return hasSize() ? Util::fileSizeText(quint64(size()), 0, 2) : QStringLiteral("-");
            return {};
        case Qt::DecorationRole:
        case Qt::EditRole:
            return column == 0 ? QVariant(m_icon) : QVariant();
        case Qt::TextAlignmentRole:
            return column == 0 ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter)) : QVariant();
        case Qt::CheckStateRole:
            if (column != 0)
                return {};
            // Partial is shown only on an item that is itself ticked. An unticked group with
            // ticked children shows as unticked, in line with collectRecursive(), which passes it
            // over.
            return m_state == Qt::Checked && isPartiallyChecked() ? int(Qt::PartiallyChecked) : m_state;
        case Qt::SizeHintRole:
            return QSize(24, 24);
        default:
            return {};
        }
    }
    // Changes this item alone. The children keep their ticks, so ticking a group again brings back
    // the choice made below it.
    bool setData(const QVariant &value, int role)
    {
        if (role != Qt::CheckStateRole)
            return false;
        // A click on a partially checked box unchecks it; the tree view offers "checked" next.
        if (m_state == Qt::Checked && isPartiallyChecked() && value.toInt() == Qt::Checked)
            m_state = Qt::Unchecked;
        else
            m_state = value.toInt() == Qt::Checked ? Qt::Checked : Qt::Unchecked;
        return true;
    }

    // The asset this row belongs to. Only assetItem() sets it; groups and the root keep the
    // default, by which size() tells them apart.
    DeletableAsset entry;

protected:
    // Finds the asset's record or appends one, so that proxy, metadata, files and backups from
    // different branches end up together. The reference points into the list and must not be kept
    // past the next append.
    AssetDeleteRecord &recordOf(AssetDeleteRecordList &records) const
    {
        for (AssetDeleteRecord &record : records) {
            if (record.entry == entry)
                return record;
        }
        AssetDeleteRecord record;
        record.entry = entry;
        records << record;
        return records.last();
    }

private:
    TreeItem *m_parent;
    QString m_name;
    QPixmap m_icon;
    QList<TreeItem *> m_children;
    int m_kind;
    // The item's own tick, Checked or Unchecked; the partial state is worked out in data() and
    // never stored.
    int m_state = Qt::Checked;
};

// Adds a record without marking a part in it, so a ticked clip is listed even if everything below
// it is unticked.
class ClipItem : public TreeItem
{
public:
    using TreeItem::TreeItem;
    void collect(AssetDeleteRecordList &records) const override { recordOf(records); }
};

class ProxyItem : public TreeItem
{
public:
    using TreeItem::TreeItem;
    void collect(AssetDeleteRecordList &records) const override { recordOf(records).deleteProxy = true; }
};

class MetaDataItem : public TreeItem
{
public:
    using TreeItem::TreeItem;
    void collect(AssetDeleteRecordList &records) const override { recordOf(records).deleteMetadata = true; }
};

class FileItem : public TreeItem
{
public:
    using TreeItem::TreeItem;
    void collect(AssetDeleteRecordList &records) const override
    {
        AssetDeleteRecord &record = recordOf(records);
        for (const Kelm::LocationData &location : locations)
            record.addOnlineLocation(location);
    }
    // The locations that the prepared entry puts under this row; they are ticked and collected
    // together.
    QList<Kelm::LocationData> locations;
};

class BackupItem : public TreeItem
{
public:
    using TreeItem::TreeItem;
    void collect(AssetDeleteRecordList &records) const override
    {
        AssetDeleteRecord &record = recordOf(records);
        // The list may hold disk and tape backups alike. Only those of the row's own kind are
        // collected, so ticking a disk row doesn't select the tape copies.
        const int wanted = kind() == DiskBackupKind ? Kelm::BackupLocationData::Disk : Kelm::BackupLocationData::Tape;
        for (const Kelm::BackupLocationData &backup : backups) {
            if (backup.backupType() == wanted)
                record.addBackup(backup);
        }
    }
    QList<Kelm::BackupLocationData> backups;
};

// Stops at an unticked item. The items below may still have their ticks, but a group that is
// unticked over three ticked files adds nothing.
void collectRecursive(const TreeItem *item, AssetDeleteRecordList &records)
{
    if (item->state() == Qt::Unchecked)
        return;
    item->collect(records);
    for (int i = 0; i < item->childCount(); ++i)
        collectRecursive(item->child(i), records);
}

} // namespace

//! The grouping part: the prepared entries and the tree of one view.
class AssetDeleteModel::DeleteModel
{
    // This class is no QObject; the macro gives it tr() with the texts of AssetDeleteModel.
    Q_DECLARE_TR_FUNCTIONS(AssetDeleteModel)

public:
    // The parameter hides the member of the same name and has been moved from, hence
    // this->prepared. Since entries refers to the object that prepared keeps alive, prepared must
    // not be null and has to stay declared ahead of entries.
    DeleteModel(std::shared_ptr<const DeleteEntries> prepared, int viewType, int parts)
        : root(nullptr, QStringLiteral("Projects"), RootKind), prepared(std::move(prepared)),
          entries(*this->prepared), m_view(viewType), m_parts(parts)
    {
    }

    //! Asks nothing of the database: the entries are prepared.
    void build(const QList<DeletableAsset> &assets)
    {
        switch (m_view) {
        case TypeView:
            buildByType(assets);
            break;
        case LocationView:
            buildByLocation(assets);
            break;
        case NLEView:
            buildByNle(assets);
            break;
        default:
            buildByClip(assets);
            break;
        }
    }

    TreeItem root;
    std::shared_ptr<const DeleteEntries> prepared;
    const DeleteEntries &entries;

private:
    // The tick with which items of a part start: Checked if the part's bit is in m_parts.
    int state(int part) const { return (m_parts & part) ? Qt::Checked : Qt::Unchecked; }
    // The status flags are bits: 1 for online, 2 for archived, 8 for a proxy. A value of 9 is an
    // online asset with a proxy and no backups.
    static bool hasProxy(const DeletableAsset &a) { return a.statusFlags() & 8; }
    static bool isOnline(const DeletableAsset &a) { return a.statusFlags() & 1; }
    static bool isArchived(const DeletableAsset &a) { return a.statusFlags() & 2; }

    // Finds or creates, so entries with the same path share its groups. A new group starts out
    // ticked.
    static TreeItem *group(TreeItem *parent, const QString &text)
    {
        if (TreeItem *found = parent->findChild(text))
            return found;
        return parent->append(new TreeItem(parent, text, GroupKind));
    }
    //! The end of the entry's path below \a start; \a pathState, when not -1, is given to every item on it.
    static TreeItem *path(TreeItem *start, const QStringList &texts, int pathState = -1)
    {
        // With the texts A and B the entry goes below start, A, B; an empty list gives start
        // itself.
        TreeItem *item = start;
        for (const QString &text : texts) {
            item = group(item, text);
            if (pathState >= 0)
                item->setState(pathState);
        }
        return item;
    }
    // Creates an item of the wanted class, ties it to the asset and hands it to the parent, which
    // owns it from then on. The typed result lets fileItem() and backupItem() fill in their lists
    // afterwards.
    template<typename Item>
    static Item *assetItem(TreeItem *parent, const DeletableAsset &asset, int kind, const QString &name, int itemState)
    {
        auto *item = new Item(parent, name, kind);
        item->entry = asset;
        item->setIcon(asset.values().thumbnail);
        item->setState(itemState);
        parent->append(item);
        return item;
    }
    void fileItem(TreeItem *parent, const OnlineEntry &entry)
    {
        assetItem<FileItem>(parent, entry.entry, FileKind, entry.entry.name(), state(OnlineFiles))->locations =
            entry.locations;
    }
    void backupItem(TreeItem *parent, const BackupEntry &entry)
    {
        // Kind 1 becomes a disk row and any other value a tape row, which later decides the
        // backups that BackupItem collects.
        assetItem<BackupItem>(parent, entry.entry, entry.kind == 1 ? DiskBackupKind : TapeBackupKind,
                              entry.entry.name(), state(Backups))
            ->backups = entry.backups;
    }
    // Sets the part's starting tick even on a group that exists already. That would overwrite a
    // user's choice, so it is fit for building the tree only.
    TreeItem *stateGroup(TreeItem *parent, const QString &text, int part)
    {
        TreeItem *item = group(parent, text);
        item->setState(state(part));
        return item;
    }

    // Puts each asset at the top with its parts below it. The metadata row is there for each
    // asset, the others depend on the status bits. The prepared entries span all assets and are
    // searched again for each one: 100 online assets with 200 online entries take 20,000
    // comparisons.
    void buildByClip(const QList<DeletableAsset> &assets)
    {
        for (const DeletableAsset &asset : assets) {
            TreeItem *clip = assetItem<ClipItem>(&root, asset, ClipKind, asset.name(), Qt::Checked);
            if (hasProxy(asset))
                assetItem<ProxyItem>(clip, asset, ProxyKind, tr("Kelm Proxy Files"), state(ProxyFiles));
            assetItem<MetaDataItem>(clip, asset, MetaDataKind, tr("Kelm Metadata"), state(MetaData));
            if (isOnline(asset)) {
                TreeItem *online = clip->append(new TreeItem(clip, tr("Online Storage"), GroupKind));
                online->setState(state(OnlineFiles));
                for (const OnlineEntry &entry : entries.onlineEntries()) {
                    if (entry.entry == asset)
                        fileItem(path(online, entry.groupPath(), state(OnlineFiles)), entry);
                }
            }
            if (isArchived(asset)) {
                TreeItem *backups = clip->append(new TreeItem(clip, tr("Backups"), GroupKind));
                backups->setState(state(Backups));
                for (const BackupEntry &entry : entries.backupEntries()) {
                    if (entry.entry == asset)
                        backupItem(path(backups, entry.groupPath(), state(Backups)), entry);
                }
            }
        }
    }

    // The top groups are made when first needed, with metadata in front because each asset has it.
    // Files and backups then come straight from the prepared entries, which cover all assets, so
    // they need no loop over the assets.
    void buildByType(const QList<DeletableAsset> &assets)
    {
        TreeItem *metadata = nullptr, *proxies = nullptr, *online = nullptr, *backups = nullptr;
        for (const DeletableAsset &asset : assets) {
            if (!metadata)
                metadata = stateGroup(&root, tr("Kelm Metadata"), MetaData);
            if (!proxies && hasProxy(asset))
                proxies = stateGroup(&root, tr("Kelm Proxy Files"), ProxyFiles);
            if (!online && isOnline(asset))
                online = stateGroup(&root, tr("Online Storage"), OnlineFiles);
            if (!backups && isArchived(asset))
                backups = stateGroup(&root, tr("Backups"), Backups);
            if (hasProxy(asset))
                assetItem<ProxyItem>(proxies, asset, ProxyKind, asset.name(), state(ProxyFiles));
            assetItem<MetaDataItem>(metadata, asset, MetaDataKind, asset.name(), state(MetaData));
        }
        // Copies of an asset without the online status still need a place.
        if (!online && !entries.onlineEntries().isEmpty())
            online = stateGroup(&root, tr("Online Storage"), OnlineFiles);
        // No path state is passed: the groups in between start out ticked, while the top group and
        // the file rows carry the tick of the part.
        for (const OnlineEntry &entry : entries.onlineEntries())
            fileItem(path(online, entry.groupPath()), entry);
        if (!backups && !entries.backupEntries().isEmpty())
            backups = stateGroup(&root, tr("Backups"), Backups);
        for (const BackupEntry &entry : entries.backupEntries())
            backupItem(path(backups, entry.groupPath()), entry);
    }

    // Files and backups hang from the root by their own path. Metadata and proxies have no
    // location in the entries, so they follow in groups of their own.
    void buildByLocation(const QList<DeletableAsset> &assets)
    {
        for (const OnlineEntry &entry : entries.onlineEntries())
            fileItem(path(&root, entry.groupPath()), entry);
        for (const BackupEntry &entry : entries.backupEntries())
            backupItem(path(&root, entry.groupPath()), entry);
        TreeItem *metadata = nullptr, *proxies = nullptr;
        for (const DeletableAsset &asset : assets) {
            if (!metadata)
                metadata = stateGroup(&root, tr("Kelm Metadata"), MetaData);
            if (!proxies && hasProxy(asset))
                proxies = stateGroup(&root, tr("Kelm Proxy Files"), ProxyFiles);
            if (hasProxy(asset))
                assetItem<ProxyItem>(proxies, asset, ProxyKind, asset.name(), state(ProxyFiles));
            assetItem<MetaDataItem>(metadata, asset, MetaDataKind, asset.name(), state(MetaData));
        }
    }

    // Works in two passes. The first lays out the type groups and the spaces below them from the
    // entries; the second puts each asset under the spaces whose type and name both match. An
    // asset that matches two spaces has rows under both, yet recordOf() still gives it one record.
    void buildByNle(const QList<DeletableAsset> &assets)
    {
        for (const OnlineEntry &entry : entries.onlineEntries())
            group(group(&root, entry.type), entry.name);
        for (const BackupEntry &entry : entries.backupEntries())
            group(group(&root, entry.type), entry.name);
        const DeleteRules &rules = entries.rules();
        for (const DeletableAsset &asset : assets) {
            const QStringList types = rules.nleTypes(asset);
            const QSet<QString> names = entries.spaceNames(asset);
            // In this view the root holds only type groups. The loops add rows only below a space,
            // so the child counts they run on don't change.
            for (int t = 0; t < root.childCount(); ++t) {
                TreeItem *type = root.child(t);
                if (!types.contains(type->name()))
                    continue;
                for (int s = 0; s < type->childCount(); ++s) {
                    TreeItem *space = type->child(s);
                    if (!names.contains(space->name()))
                        continue;
                    if (hasProxy(asset)) {
                        TreeItem *proxies = stateGroup(space, tr("Kelm Proxy Files"), ProxyFiles);
                        assetItem<ProxyItem>(proxies, asset, ProxyKind, asset.name(), state(ProxyFiles));
                    }
                    TreeItem *metadata = stateGroup(space, tr("Kelm Metadata"), MetaData);
                    assetItem<MetaDataItem>(metadata, asset, MetaDataKind, asset.name(), state(MetaData));
                    if (!isOnline(asset))
                        continue;
                    TreeItem *online = stateGroup(space, tr("Online Storage"), OnlineFiles);
                    for (const OnlineEntry &entry : entries.onlineEntries()) {
                        if (entry.entry != asset)
                            continue;
                        TreeItem *server = group(online, entry.group);
                        if (!server->findChild(asset.name()))
                            fileItem(server, entry);
                        if (!isArchived(asset))
                            continue;
                        TreeItem *backups = stateGroup(space, tr("Backups"), Backups);
                        for (const BackupEntry &backup : entries.backupEntries()) {
                            TreeItem *archive = group(backups, backup.group);
                            if (!archive->findChild(backup.entry.name()))
                                backupItem(archive, backup);
                        }
                    }
                }
            }
        }
    }

    int m_view;
    int m_parts;
};

// Prepares the entries on the calling thread, so the constructor returns only after the reads. The
// dialog uses the other constructor, with entries made on a worker.
AssetDeleteModel::AssetDeleteModel(const QList<DeletableAsset> &assets, int viewType, int parts,
                                   const DeleteRules &rules, QObject *parent)
    : AssetDeleteModel(assets, prepare(assets, rules), viewType, parts, parent)
{
}

AssetDeleteModel::AssetDeleteModel(const QList<DeletableAsset> &assets, std::shared_ptr<const DeleteEntries> prepared,
                                   int viewType, int parts, QObject *parent)
    : QAbstractItemModel(parent)
{
    if (viewType != ClipView && viewType != TypeView && viewType != LocationView && viewType != NLEView) {
        qWarning() << "AssetDeleteModel: unsupported view type";
        viewType = ClipView;
    }
    // DeleteModel keeps a reference into the entries and can't work with null. Entries that had no
    // asset prepared stand in.
    if (!prepared)
        prepared = std::make_shared<DeleteEntries>(DeleteRules(DeleteContext(), nullptr));
    d = new DeleteModel(std::move(prepared), viewType, parts);
    // The tree is complete before a view can see the model, so no reset or insert signals are
    // needed.
    d->build(assets);
}

// Uses no model object, which is why the dialog can run it on a worker. The result is handed over
// as a pointer to const and is only read from then on.
std::shared_ptr<const DeleteEntries> AssetDeleteModel::prepare(const QList<DeletableAsset> &assets,
                                                               const DeleteRules &rules)
{
    auto entries = std::make_shared<DeleteEntries>(rules);
    for (const DeletableAsset &asset : assets)
        entries->prepare(asset);
    return entries;
}

AssetDeleteModel::~AssetDeleteModel()
{
    delete d;
}

// Works for indexes made by index() and parent(), which store the item's address. An invalid index
// holds null, so callers check for that first.
static TreeItem *itemOf(const QModelIndex &index)
{
    return static_cast<TreeItem *>(index.internalPointer());
}

// The three columns of a row share one item, and only column 0 has children. A row out of range
// ends in an invalid index.
QModelIndex AssetDeleteModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return {};
    if (column < 0 || column >= 3)
        return {};
    TreeItem *item = parent.isValid() ? itemOf(parent) : &d->root;
    TreeItem *child = item ? item->child(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

// The root has no index of its own, so an item at the top level reports an invalid parent. Other
// parents are given in column 0, the only column index() accepts as a parent.
QModelIndex AssetDeleteModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    TreeItem *parentItem = itemOf(index)->parent();
    if (!parentItem || parentItem == &d->root)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int AssetDeleteModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TreeItem *item = parent.isValid() ? itemOf(parent) : &d->root;
    return item->childCount();
}

int AssetDeleteModel::columnCount(const QModelIndex &) const
{
    return 3;
}

bool AssetDeleteModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant AssetDeleteModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() >= 3)
        return {};
    return itemOf(index)->data(index.column(), role);
}

// Takes ticks only; a change that the item refuses emits no signal.
bool AssetDeleteModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    TreeItem *item = itemOf(index);
    if (!item->setData(value, role))
        return false;
    if (item->childCount() > 0) {
        const QModelIndex last = this->index(item->childCount() - 1, 2, index.sibling(index.row(), 0));
        emit dataChanged(index, last);
    } else {
        const TreeItem *parentItem = item->parent();
        const int lastRow = parentItem ? parentItem->childCount() - 1 : 0;
        emit dataChanged(index.sibling(0, 0), index.sibling(lastRow, 2));
    }
    return true;
}

QVariant AssetDeleteModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            // The first column has no title; the dialog places its select-all box on this header.
            return QString();
        case 1:
            return tr("# Clips");
        case 2:
            return tr("Size");
        default:
            return {};
        }
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags AssetDeleteModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractItemModel::flags(index);
    return itemOf(index)->flags(index.column());
}

// Sets the items at every depth, so choices made below a group are lost, unlike with a click on
// the group itself.
void AssetDeleteModel::setAllChecked(bool checked)
{
    d->root.setCheckedRecursive(checked);
    // Without rows there would be no valid last index to signal.
    if (d->root.childCount() > 0)
        emit dataChanged(index(0, 0), index(d->root.childCount() - 1, 0));
}

// Builds a new list from the current ticks on each call, empty if nothing ticked is found. The
// records follow the tree: an asset stands where its first collected item was met, and later items
// only add to that record.
AssetDeleteRecordList AssetDeleteModel::deleteRecords() const
{
    AssetDeleteRecordList records;
    for (int i = 0; i < d->root.childCount(); ++i)
        collectRecursive(d->root.child(i), records);
    return records;
}
