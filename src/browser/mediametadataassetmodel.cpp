/*
 * Presents the entries of an AssetDataStore as a flat table, taking the row number as the entry's
 * position in the store. No rows are copied: data() and the typed getters look the entry up
 * through validEntry() at each call. Changes come in as store signals, which the slots turn into
 * Qt's begin and end calls, so the store has to send each pair around its own change. setStore()
 * moves these connections from one store to the next inside a model reset. Drops and edits leave
 * the store as it is, while removeRows() passes the removal on to it.
 */
#include "browser/mediametadataassetmodel.h"

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "data/searchfield.h"

#include "widgets/kelmsignals.h"

#include <QDebug>
#include <QMimeData>

MediaMetaDataAssetModel::MediaMetaDataAssetModel(QObject *parent) : MediaMetaDataModel(parent)
{
    connect(KelmSignals::instance(), &KelmSignals::signalTemplateChanged, this,
            &MediaMetaDataAssetModel::onTemplateChanged);
    // The signal reports later template changes alone, so the custom columns are filled once here.
    updateCustomColumns();
}

QModelIndex MediaMetaDataAssetModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks the position against rowCount() and columnCount(), so without a store, or
    // under a valid parent, the result is an invalid index. The index carries no pointer; its row
    // number is all that leads back to an entry.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex MediaMetaDataAssetModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int MediaMetaDataAssetModel::rowCount(const QModelIndex &parent) const
{
    return !m_store || parent.isValid() ? 0 : m_store->count();
}

int MediaMetaDataAssetModel::columnCount(const QModelIndex &parent) const
{
    // A flat model: items have no children, so no columns under them either.
    return parent.isValid() ? 0 : int(FixedColumns) + customColumnCount();
}

// The gate for data() and the getters: null without a store, for a position outside the table and
// for an entry that is not listed. Callers answer null with an empty value, so an unlisted entry
// keeps its row but shows nothing there.
const AssetEntry *MediaMetaDataAssetModel::validEntry(const QModelIndex &index) const
{
    if (!m_store || !index.isValid() || index.row() < 0 || index.row() >= m_store->count()
        || index.column() >= columnCount())
        return nullptr;
    const AssetEntry *entry = m_store->entryAt(index.row());
    return entry->isListed() ? entry : nullptr;
}

QVariant MediaMetaDataAssetModel::data(const QModelIndex &index, int role) const
{
    const AssetEntry *entry = validEntry(index);
    if (!entry)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(*entry, index.column());
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            return QVariant();
        // The picture comes from the service on a worker; the row is announced when it is there.
        if (entry->thumbnailPending())
            m_store->requestThumbnail(const_cast<AssetEntry *>(entry));
        // View mode 0, the one that also gets column titles from headerData(), has the status
        // drawn into the picture; the other modes take the plain picture.
        return m_viewMode == 0 ? entry->thumbnailWithStatus() : entry->thumbnail();
    case Qt::ToolTipRole:
        return toolTip(*entry);
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case NameColumn:
        case DirectoryColumn:
        case FileNameColumn:
        case CommentColumn:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case SizeColumn:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignCenter);
        }
    case LocalPathRole:
        return entry->clip() ? entry->clip()->localVideoFilePath() : QString();
    case StatusFlagsRole:
        return uint(entry->statusFlags());
    case ColorRole:
        return entry->color();
    case HasLogEntryRole:
        return entry->logEntryId() != -1;
    case FileTypeRole:
        return entry->fileTypeName();
    case HasSequenceRole:
        return entry->hasValidSequence();
    case LockStateRole:
        return entry->hasValidSequence() ? entry->sequence()->lockState() : 0;
    default:
        return QVariant();
    }
}

bool MediaMetaDataAssetModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

QVariant MediaMetaDataAssetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (m_viewMode != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return columnTitle(section);
}

bool MediaMetaDataAssetModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // The end is tested by subtraction, so that a large count cannot overflow row + count. With 10
    // entries, row 8 and count 3 are refused (8 > 7), while row 8 and count 2 pass (8 > 8 is
    // false).
    if (!m_store || parent.isValid() || count < 1 || row < 0 || row > m_store->count() - count) {
        qWarning() << "can't remove row - no entry at that index" << row;
        return false;
    }
    // The same row is removed each time because the later entries move up: row 4 with count 3
    // takes the former rows 4, 5 and 6. The row signals come through onBeginRemove() and
    // onEndRemove(); sending them here too would announce each removal twice.
    for (int i = 0; i < count; ++i)
        m_store->removeEntryAt(row);
    return true;
}

Qt::ItemFlags MediaMetaDataAssetModel::flags(const QModelIndex &index) const
{
    // The root takes drops but is no item to drag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void MediaMetaDataAssetModel::setStore(AssetDataStore *store)
{
    beginResetModel();
    // Drops all connections from the old store, the destroyed handler included. If that one
    // stayed, deleting the old store later would clear m_store although it already names the new
    // one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store, &AssetDataStore::beginInsert, this, &MediaMetaDataAssetModel::onBeginInsert);
        connect(store, &AssetDataStore::endInsert, this, &MediaMetaDataAssetModel::onEndInsert);
        connect(store, &AssetDataStore::beginRemove, this, &MediaMetaDataAssetModel::onBeginRemove);
        connect(store, &AssetDataStore::endRemove, this, &MediaMetaDataAssetModel::onEndRemove);
        connect(store, &AssetDataStore::beginClear, this, &MediaMetaDataAssetModel::onBeginClear);
        connect(store, &AssetDataStore::endClear, this, &MediaMetaDataAssetModel::onEndClear);
        connect(store, &AssetDataStore::dataChanged, this, &MediaMetaDataAssetModel::onDataChanged);
        connect(store, &AssetDataStore::excludeVirtualSubclipsChanged, this, &MediaMetaDataModel::excludeVirtualSubclipsChanged);
        // A store deleted under the model takes its rows with it.
        connect(store, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_store = nullptr;
            endResetModel();
        });
    }
    endResetModel();
}

AssetEntry MediaMetaDataAssetModel::entry(const QModelIndex &index) const
{
    // Unlike validEntry(), this tests neither the column nor isListed(), so an unlisted entry is
    // returned as well. An invalid index has row -1 and gives a default entry.
    if (!m_store || index.row() < 0 || index.row() >= m_store->count())
        return AssetEntry();
    AssetEntry copy = *m_store->entryAt(index.row());
    // The store's media space is written into the copy alone; the entry in the store keeps its
    // own. A null space leaves the copy's value as it was.
    const QUuid space = m_store->mediaSpaceUuid();
    if (!space.isNull())
        copy.setMediaSpaceUuid(space);
    return copy;
}

QString MediaMetaDataAssetModel::name(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->name() : QString();
}

qint64 MediaMetaDataAssetModel::fileSize(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->fileSize() : 0;
}

QDateTime MediaMetaDataAssetModel::captured(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->captured().toLocalTime() : QDateTime();
}

QDateTime MediaMetaDataAssetModel::modified(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->modified().toLocalTime() : QDateTime();
}

Media::Timecode MediaMetaDataAssetModel::startTimecode(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->startTimecode() : Media::Timecode();
}

Media::Timecode MediaMetaDataAssetModel::endTimecode(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->endTimecode() : Media::Timecode();
}

unsigned MediaMetaDataAssetModel::statusFlags(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? unsigned(entry->statusFlags()) : 0;
}

QString MediaMetaDataAssetModel::scene(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->scene() : QString();
}

QString MediaMetaDataAssetModel::take(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->take() : QString();
}

QString MediaMetaDataAssetModel::tape(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->tape() : QString();
}

QString MediaMetaDataAssetModel::project(const QModelIndex &index) const
{
    const AssetEntry *entry = validEntry(index);
    return entry ? entry->project() : QString();
}

void MediaMetaDataAssetModel::onBeginInsert(int i)
{
    // Qt must hear of the new row while rowCount() still gives the old number, so this has to run
    // before the store grows. First and last are equal because the store reports one row at a
    // time.
    beginInsertRows(QModelIndex(), i, i);
}

void MediaMetaDataAssetModel::onEndInsert()
{
    endInsertRows();
}

void MediaMetaDataAssetModel::onBeginRemove(int i)
{
    beginRemoveRows(QModelIndex(), i, i);
}

void MediaMetaDataAssetModel::onEndRemove()
{
    endRemoveRows();
}

void MediaMetaDataAssetModel::onDataChanged(int i)
{
    // index() returns an invalid index for a row that is not in the table, so a change reported
    // for such a row is dropped by the test below.
    const QModelIndex first = index(i, 0);
    const QModelIndex last = index(i, columnCount() - 1);
    if (first.isValid() && last.isValid())
        emit dataChanged(first, last);
}

void MediaMetaDataAssetModel::onTemplateChanged()
{
    updateCustomColumns();
}

bool MediaMetaDataAssetModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    return acceptsDrop(data);
}

QString MediaMetaDataAssetModel::readProblemLine(const AssetEntry &entry)
{
    const Kelm::ClipPtr clip = entry.clip();
    const QString problem = clip ? clip->readProblem() : QString();
    if (problem.isEmpty())
        return QString();
    // The reader's text goes into rich text and is escaped, so that a "<" in it shows as a
    // character. A refused entry gets the longer wording; otherwise the problem stands alone on
    // its line.
    return (entry.isRefused() ? tr("<br>Cannot be played or logged: %1") : tr("<br>%1")).arg(problem.toHtmlEscaped());
}

QString MediaMetaDataAssetModel::toolTip(const AssetEntry &entry) const
{
    // Each line is escaped before the lines are joined with line breaks; escaping the joined text
    // would turn the breaks into visible characters. A directory named "a<b" thus becomes "a&lt;b"
    // and still starts on its own line.
    const QStringList lines = locationLines(entry, QStringLiteral("[archive]"));
    QStringList escaped;
    for (const QString &line : lines)
        escaped.append(line.toHtmlEscaped());
    const Kelm::AssetPtr asset = entry.asset();
    // An entry without an asset, or an asset without its data, leaves this null, and both ids then
    // show as -1.
    const Kelm::AssetData *header = asset ? asset->assetData() : nullptr;
    return QStringLiteral("<qt><p style='white-space:pre'>")
           + tr("Path: %1").arg(escaped.join(QStringLiteral("<br>")))
           + tr("<br>Last modified: %1").arg(entry.modified().toLocalTime().toString(Qt::TextDate))
           + tr("<br>Asset ID: %1").arg(header ? header->assetID() : -1)
           + tr("<br>Item Database ID: %1").arg(header ? header->assetTypeID() : -1) + readProblemLine(entry)
           + QStringLiteral("</p></qt>");
}

void MediaMetaDataAssetModel::onBeginClear()
{
    // The reset stays open until onEndClear(), so views drop their indexes before the entries go
    // and read the model again afterwards.
    beginResetModel();
}

void MediaMetaDataAssetModel::onEndClear()
{
    endResetModel();
}
