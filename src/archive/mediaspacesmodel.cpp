/*
 * Turns the server's media spaces into a tree, either group rows with space rows below or space
 * rows alone, and answers a view's questions about it. Data enters through update(): mounts and
 * server list go into the store, and the merged spaces come back, are filtered and are written
 * into MediaSpaceItem rows. Model indexes carry raw pointers to those rows. If the ids are
 * unchanged and no regrouping was asked for, existing rows are refreshed in place; otherwise the
 * tree is rebuilt inside a model reset. The public name lists are read during update(), so they
 * have to be filled before it.
 */
#include "archive/mediaspacesmodel.h"

#include "archive/mediaspaceitem.h"
#include "archive/mediaspacestore.h"
#include "archive/storageserver.h"
#include "data/awscredentials.h"
#include "util/utilities.h"

#include <QColor>
#include <QLocale>
#include <QSize>

// A null server or store, or an empty mount source, is replaced by the shared default. The model
// starts with a bare root, and rows appear with the first update().
MediaSpacesModel::MediaSpacesModel(QObject *parent, Storage::Server *server, Storage::MediaSpaceStore *store,
                                   MountSource mounts)
    : QAbstractItemModel(parent), m_server(server ? server : Storage::Server::instance()),
      m_store(store ? store : Storage::MediaSpaceStore::instance()),
      m_mounts(mounts ? std::move(mounts) : MountSource(&Storage::MediaSpaceStore::localMounts)),
      m_root(new MediaSpaceItem)
{
}

MediaSpacesModel::~MediaSpacesModel()
{
    delete m_root;
}

int MediaSpacesModel::columnCount(const QModelIndex &) const
{
    return 2;
}

const MediaSpaceItem *MediaSpacesModel::itemAt(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, so the callers that walk the tree need no
    // special case for the top level.
    return index.isValid() ? static_cast<const MediaSpaceItem *>(index.internalPointer()) : m_root;
}

int MediaSpacesModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention children hang under column 0, so an index in column 1 has none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return itemAt(parent)->childCount();
}

bool MediaSpacesModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QModelIndex MediaSpacesModel::index(int row, int column, const QModelIndex &parent) const
{
    if ((parent.isValid() && parent.column() != 0) || column < 0 || column >= 2)
        return {};
    MediaSpaceItem *child = itemAt(parent)->child(row);
    // child() gives null for a row out of range, which becomes an invalid index here.
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex MediaSpacesModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    MediaSpaceItem *parentItem = itemAt(index)->parent();
    // Top-level rows have m_root as parent, but views know the root as the invalid index.
    if (!parentItem || parentItem == m_root)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

Qt::ItemFlags MediaSpacesModel::flags(const QModelIndex &index) const
{
    // While disabled, rows lose every flag, so they can be neither selected nor used. The model
    // starts out disabled.
    return m_enabled ? QAbstractItemModel::flags(index) : Qt::NoItemFlags;
}

QVariant MediaSpacesModel::headerData(int section, Qt::Orientation, int role) const
{
    if (section != 0)
        return {};
    if (role == Qt::DisplayRole)
        return m_header;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter);
    return {};
}

bool MediaSpacesModel::setHeaderData(int, Qt::Orientation, const QVariant &value, int)
{
    // Section, orientation and role are ignored: the single stored text is the one headerData()
    // shows over column 0.
    m_header = value.toString();
    emit headerDataChanged(Qt::Horizontal, 0, 0);
    return true;
}

bool MediaSpacesModel::fetchFailed() const
{
    return m_server->fetchFailed();
}

QString MediaSpacesModel::fetchError() const
{
    return m_server->lastError();
}

void MediaSpacesModel::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    m_grouped = grouped;
    // Regrouping leaves the ids as they were, so comparing them in update() would not notice it;
    // the flag forces the rebuild.
    m_rebuild = true;
    update();
}

MediaSpaceItem *MediaSpacesModel::groupFor(const Storage::MediaSpaceWithState &space)
{
    if (!m_grouped)
        return m_root;
    // A group is identified by mount type and project type together, so two spaces that differ in
    // either land in different groups.
    for (int i = 0; i < m_root->childCount(); ++i) {
        MediaSpaceItem *item = m_root->child(i);
        if (item->group && item->space.mountType() == space.mountType()
            && item->space.projectType() == space.projectType())
            return item;
    }
    auto *group = new MediaSpaceItem(m_root, true);
    // The group's own space holds just these two types, which is what typeName() and the search
    // above read.
    Kelm::MediaSpaceData placeholder;
    placeholder.setMountType(space.mountType());
    placeholder.setProjectType(space.projectType());
    group->space = Storage::MediaSpaceWithState(placeholder);
    return group;
}

MediaSpacesModel::StatusNames::StatusNames(const MediaSpacesModel &model)
    : queuedForScan(model.queuedForScan.begin(), model.queuedForScan.end()),
      scanning(model.scanning.begin(), model.scanning.end()),
      queuedForProxies(model.queuedForProxies.begin(), model.queuedForProxies.end()),
      creatingProxies(model.creatingProxies.begin(), model.creatingProxies.end())
{
}

int MediaSpacesModel::statusOf(const Storage::MediaSpaceWithState &space, const StatusNames &names) const
{
    if (space.isRemoved())
        return 0;
    int status = 0;
    // Scanning outranks queued for scan, and one scan bit and one proxy bit at most are set. A
    // name in scanning and queuedForProxies gives 2 + 4 = 6.
    if (names.scanning.contains(space.name()))
        status = MediaSpaceItem::Scanning;
    else if (names.queuedForScan.contains(space.name()))
        status = MediaSpaceItem::QueuedForScan;
    if (names.creatingProxies.contains(space.name()))
        status += MediaSpaceItem::CreatingProxies;
    else if (names.queuedForProxies.contains(space.name()))
        status += MediaSpaceItem::QueuedForProxies;
    return status;
}

void MediaSpacesModel::update()
{
    m_store->setMountPoints(m_mounts());
    m_store->setMediaSpaces(m_server->mediaSpaces());
    QList<Storage::MediaSpaceWithState> kept;
    QList<int> ids;
    for (const Storage::MediaSpaceWithState &space : m_store->mediaSpaces()) {
        // Left out are the valid spaces that have browsing turned off; an invalid one stays in the
        // list.
        if (!space.isValid() || space.browse()) {
            kept << space;
            ids << space.mediaSpaceID();
        }
    }
    // Sorted so that a mere change of order does not count: 3, 1, 2 and 1, 2, 3 are the same set
    // and cause no reset.
    std::sort(ids.begin(), ids.end());
    const bool rebuild = ids != m_ids || m_rebuild;
    if (rebuild) {
        m_rebuild = false;
        // Has to come before the rows are deleted, because the indexes held by views point
        // straight at them.
        beginResetModel();
        m_root->deleteChildren();
        // Its pointers refer to the rows just deleted.
        m_byUuid.clear();
    }
    m_ids = ids;
    // The servers' lists may name very many spaces: each is looked up, not searched, per space.
    const StatusNames names(*this);
    for (const Storage::MediaSpaceWithState &space : kept) {
        // In a refresh this finds the existing row. After a rebuild the map is empty, so rows are
        // created in the order of the store's list.
        MediaSpaceItem *item = m_byUuid.value(space.uuid());
        if (!item) {
            item = new MediaSpaceItem(groupFor(space));
            m_byUuid.insert(space.uuid(), item);
        }
        // The store's online flag follows the mount-type rule for the share name.
        item->setMediaSpace(space);
        item->status = statusOf(space, names);
    }
    if (rebuild)
        endResetModel();
    else if (m_root->childCount() > 0)
        emit dataChanged(index(0, 0), index(m_root->childCount() - 1, 1));
    emit updateSelection();
}

QModelIndex MediaSpacesModel::indexOf(const MediaSpaceItem *start, const QUuid &uuid) const
{
    // Searches depth first. Group rows are never a match themselves, since their space is a
    // placeholder, but their children are searched. The result is in column 0.
    for (int i = 0; i < start->childCount(); ++i) {
        const MediaSpaceItem *child = start->child(i);
        if (!child->group && child->space.uuid() == uuid)
            return createIndex(i, 0, const_cast<MediaSpaceItem *>(child));
        const QModelIndex found = indexOf(child, uuid);
        if (found.isValid())
            return found;
    }
    return {};
}

QString MediaSpacesModel::toolTip(const MediaSpaceItem &item) const
{
    // Every server text is escaped: a name or description is never markup.
    const auto esc = [](const QString &text) { return text.toHtmlEscaped(); };
    const Storage::MediaSpaceWithState &s = item.space;
    QString lines;
    if (s.mountType() == 2) {
        const QString share = s.credentials().smb.share;
        // The two-argument arg() fills both places in one pass, so a percent sign in the host is
        // not taken for a marker.
        lines += share.isEmpty() ? tr("<qt>Share: not configured</qt>")
                                 : tr("<qt>Share: //%1/%2</qt>").arg(esc(s.credentials().smb.host.toString()), esc(share));
        if (s.mountLastState() == QLatin1String("fail"))
            lines += tr("<qt>Error: Unavailable - not mounting, check mount configuration</qt>");
    }
    if (s.mountType() == 6 && !s.s3Credentials().bucketName.isEmpty())
        lines += tr("<qt>Bucket: %1 (%2)</qt>")
                     .arg(esc(s.s3Credentials().bucketName), esc(Aws::Region::toString(s.s3Credentials().credentials.region, true)));
    if (s.mountType() == 12 && !s.genericS3Credentials().bucket.isEmpty())
        lines += tr("<qt>Bucket: %1 (%2)</qt>").arg(esc(s.genericS3Credentials().bucket), esc(s.genericS3Credentials().region));
    // Times are shown in local time and the system's format; a removal date appears only along
    // with a creation date.
    if (s.created().isValid()) {
        const QString created = QLocale::system().toString(s.created().toLocalTime(), QLocale::LongFormat);
        lines += s.removed().isValid()
                     ? tr("<qt>Created: %1, Removed: %2</qt>")
                           .arg(esc(created), esc(QLocale::system().toString(s.removed().toLocalTime(), QLocale::LongFormat)))
                     : tr("<qt>Created: %1</qt>").arg(esc(created));
    }
    if (!s.description().isEmpty())
        lines += QStringLiteral("<qt>%1</qt>").arg(esc(s.description()));
    if (item.disk.isValid())
        lines += tr("<qt>Used %1 of %2</qt>").arg(Util::fileSizeText(item.disk.used, 1, 2), Util::fileSizeText(item.disk.total, 1, 2));
    // With nothing to tell, a null string is returned instead of an empty pair of tags.
    return lines.isEmpty() ? QString() : QStringLiteral("<qt>%1</qt>").arg(lines);
}

QVariant MediaSpacesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const MediaSpaceItem &item = *itemAt(index);
    // Answered before the column is looked at, so both columns of a row give its type name.
    if (role == Qt::UserRole)
        return item.typeName();
    if (role == Qt::ToolTipRole)
        return item.group ? QVariant() : QVariant(toolTip(item));
    // Strictly above 95, so exactly 95 percent does not count as full.
    const bool full = item.disk.isValid() && item.disk.percentUsed > 95;
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            // The delegate renders this text as HTML, so the name is escaped to show markup
            // characters literally.
            return item.group ? item.typeName() : item.space.name().toHtmlEscaped();
        case Qt::SizeHintRole:
            return QSize(100, 20);
        case Qt::DecorationRole:
            return item.group ? QVariant() : QVariant(m_store->icon(item.space.uuid()));
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole: {
        // Status 6 on a disk 97 percent full reads "scanning, queued for proxy creation, 97%
        // full", in italics.
        QStringList texts;
        if (item.status & MediaSpaceItem::Scanning)
            texts << tr("scanning");
        else if (item.status & MediaSpaceItem::QueuedForScan)
            texts << tr("queued for scan");
        if (item.status & MediaSpaceItem::CreatingProxies)
            texts << tr("creating proxies");
        else if (item.status & MediaSpaceItem::QueuedForProxies)
            texts << tr("queued for proxy creation");
        if (item.notMounting)
            texts << tr("not mounting");
        if (full)
            texts << tr("%1% full").arg(item.disk.percentUsed);
        // arg() replaces the lowest-numbered marker present, so %2 works on its own.
        return texts.isEmpty() ? QVariant() : QVariant(QStringLiteral("<i>%2</i>").arg(texts.join(QStringLiteral(", "))));
    }
    case Qt::ForegroundRole:
        return full || item.notMounting ? QVariant(QColor(255, 128, 20)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}
