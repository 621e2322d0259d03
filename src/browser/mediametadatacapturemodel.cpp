/*
 * Builds a tree of captured clips from the flat entries of an AssetDataStore. A clip with a
 * capture id is placed under its capture, source and chunk group; one without goes under the
 * sequence it spans. Groups are made when their first clip arrives and removed with their last.
 * They store no totals: sizes, dates, status and names are worked out from the clips below when
 * asked for, which is why a changed clip also announces the groups above it. Three hash indexes
 * lead from an entry, capture id or sequence to its row and must be kept in step with the tree.
 */
#include "browser/mediametadatacapturemodel.h"

#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "data/clipdata.h"
#include "data/searchfield.h"
#include "util/utilities.h"

#include <QDebug>
#include <QMultiHash>
#include <QRegularExpression>
#include <QSet>
#include <QSize>

#include <algorithm>

namespace {



// Indexed by column number in sortingForColumn(), so the order must match the column enumeration
// and the titles in headerData(): column 1 is titled "Size" and sorts by FILE_SIZE.
const Search::Field captureColumnFields[MediaMetaDataCaptureModel::CaptureColumns] = {
    Search::CLIPNAME,  Search::FILE_SIZE,   Search::FRAME_SIZE,      Search::MODIFIED,      Search::FILE_TYPE,
    Search::VIDEO_CODEC, Search::CLIP_START_TIME, Search::CLIP_END_TIME, Search::STATUS,
};

//! One row of the captures tree.
struct CaptureNode
{
    // Two shapes hang below the root: Capture, Source, ChunkGroup, ClipRow, and Spanned, ClipRow.
    // The kind tells forget() which index holds the row and entry() how to build the group's
    // asset.
    enum Kind { Root = 1, Capture, Source, ChunkGroup, ClipRow, Spanned };

    // Records the parent but does not add the node to the parent's children; appendRow() does that
    // between the model's begin and end insert calls.
    CaptureNode(Kind kind, CaptureNode *parent) : kind(kind), parent(parent) {}
    ~CaptureNode()
    {
        beingDestroyed = true;
        // The node takes itself out of its parent's list, so deleting one is enough to detach it
        // and all below it.
        if (parent)
            parent->children.removeOne(this);
        parent = nullptr;
        // A copy is walked because each child's destructor removes that child from the original
        // list, which would otherwise change during the loop.
        const QList<CaptureNode *> rows = children;
        qDeleteAll(rows);
        sequence.reset();
    }
    CaptureNode(const CaptureNode &) = delete;
    CaptureNode &operator=(const CaptureNode &) = delete;

    // Found by searching the parent's list, so the cost grows with the number of siblings, but no
    // stored row numbers need correcting after a removal. The root answers 0.
    int row() const { return parent ? parent->children.indexOf(const_cast<CaptureNode *>(this)) : 0; }
    Kelm::ClipPtr validClip() const { return entry && entry->hasValidClip() ? entry->clip() : Kelm::ClipPtr(); }
    const CaptureNode *first() const { return children.isEmpty() ? nullptr : children.first(); }

    Kind kind;
    int captureId = -1;
    QString label;
    // Tells a group whose chunk group id really is -1 from a node that is no chunk group, as
    // chunkGroupId starts at -1 too.
    bool hasChunkGroup = false;
    int chunkGroupId = -1;
    QString codecLabel;
    Kelm::SequencePtr sequence;
    // Set on clip rows alone and owned by the store; the row must go before the entry does.
    AssetEntry *entry = nullptr;
    QList<CaptureNode *> children;
    CaptureNode *parent = nullptr;
    bool beingDestroyed = false;
    // Filled by nameOf() on a const node, hence mutable. It has to be cleared whenever a clip
    // below is changed or removed.
    mutable QString cachedName;
};

template<typename Match>
CaptureNode *childOf(const CaptureNode *node, Match match)
{
    for (CaptureNode *child : node->children) {
        if (match(child))
            return child;
    }
    return nullptr;
}

// A clip row's value, else the first child's, down to the first clip.
template<typename T, typename Read>
T firstValue(const CaptureNode *node, Read read, const T &none = T())
{
    // Follows first children alone: if the first clip at the bottom is not valid, the result is
    // none even when a sibling has a valid one. A null node is accepted and gives none as well.
    for (; node; node = node->first()) {
        if (const Kelm::ClipPtr clip = node->validClip())
            return read(node, clip);
    }
    return none;
}

// Gathers the rows depth first, in the order they are shown. It asks for a clip but not for a
// valid one, so the list may hold rows that validClip() would pass over.
void collectClips(const CaptureNode *node, QList<const CaptureNode *> &rows)
{
    if (node->entry) {
        if (node->entry->clip())
            rows.append(node);
        return;
    }
    for (const CaptureNode *child : node->children)
        collectClips(child, rows);
}

// A group's size is the sum of its clips: with clips of 3 GB and 2 GB in one chunk group and 1 GB
// in another, their source shows 6 GB. Rows without a valid clip add 0.
qint64 sizeOf(const CaptureNode *node)
{
    if (const Kelm::ClipPtr clip = node->validClip())
        return clip->totalFilesize();
    qint64 total = 0;
    for (const CaptureNode *child : node->children)
        total += sizeOf(child);
    return total;
}

// A clip row gives its own date; a group gives the latest valid date among its children. Invalid
// dates are skipped, so the result is invalid only when no clip below has a date.
template<typename Read>
QDateTime latestOf(const CaptureNode *node, Read read)
{
    if (const Kelm::ClipPtr clip = node->validClip())
        return read(clip);
    QDateTime latest;
    for (const CaptureNode *child : node->children) {
        const QDateTime when = latestOf(child, read);
        if (when.isValid() && (!latest.isValid() || when > latest))
            latest = when;
    }
    return latest;
}

QDateTime capturedOf(const Kelm::ClipPtr &clip)
{
    return clip->metaData().captured().toLocalTime();
}

QDateTime modifiedOf(const Kelm::ClipPtr &clip)
{
    const Kelm::ClipData record = clip->clipData();
    // The first video file stands for the whole clip; without video there is no date, and first()
    // must not be called on the empty list.
    return record.video().isEmpty() ? QDateTime() : record.video().first().file().fileData().modified().toLocalTime();
}

// Bits are combined with AND over the children, starting from all ones so that the first child's
// flags pass unchanged. The recording bit is added with OR. Children with flags 0110 and 0011
// share 0010; if 0100 were the recording bit, the group would report 0110. A childless group
// returns early, as all ones would otherwise come out as its status.
unsigned statusOf(const CaptureNode *node)
{
    if (const Kelm::ClipPtr clip = node->validClip())
        return unsigned(clip->statusFlags());
    if (node->children.isEmpty())
        return 0;
    // The bits every clip shares; recording when any clip still records.
    unsigned shared = ~0u;
    unsigned recording = 0;
    for (const CaptureNode *child : node->children) {
        const unsigned flags = statusOf(child);
        shared &= flags;
        recording |= flags & unsigned(MediaMetaDataModel::recordingFlag);
    }
    return shared | recording;
}

QString firstLeafName(const CaptureNode *node)
{
    for (; node; node = node->first()) {
        if (node->entry)
            return node->entry->name();
    }
    return QString();
}

// The order of the tests decides by node type: a source has a label, a chunk group its codec, a
// capture a name derived from its clips. Clip rows, spanned groups and chunk groups with an empty
// codec end at the name of the first entry below.
QString nameOf(const CaptureNode *node)
{
    if (!node->label.isEmpty())
        return node->label;
    if (!node->codecLabel.isEmpty())
        return node->codecLabel;
    if (node->captureId != -1 && !node->children.isEmpty()) {
        // An empty cache means "not worked out yet", so a name that really is empty is derived
        // again at each call.
        if (node->cachedName.isEmpty()) {
            const QString leaf = firstLeafName(node);
            // The first part is greedy, so just the last hyphen and the digits after it are cut:
            // "Cam-A-0012" gives "Cam-A". "Cam-12b" does not match and is used whole. Being
            // static, the expression is built once.
            static const QRegularExpression numbered(QStringLiteral("\\A(.*)-[0-9]*\\z"));
            const QRegularExpressionMatch match = numbered.match(leaf);
            node->cachedName = match.hasMatch() ? match.captured(1) : leaf;
        }
        return node->cachedName;
    }
    return firstLeafName(node);
}

int chunkIndexOf(const CaptureNode *node)
{
    return node->entry && node->entry->clip() ? node->entry->clip()->captureData().chunkGroupIndex() : -1;
}

QPixmap iconOf(const CaptureNode *node, AssetDataStore *store)
{
    // A row with its own valid clip, or with nothing below it, shows its own entry's picture; a
    // childless group has no entry and gets an empty one. The thumbnail is requested from the
    // store, and for now the entry's present picture is returned.
    if (node->validClip() || node->children.isEmpty()) {
        if (!node->entry)
            return QPixmap();
        if (store && node->entry->thumbnailPending())
            store->requestThumbnail(node->entry);
        return node->entry->thumbnailWithStatus();
    }
    // Above the chunk group level the picture is that of the first child, reached by recursion.
    // Where the children are clip rows, the one to show is chosen below.
    if (node->children.first()->kind != CaptureNode::ClipRow)
        return iconOf(node->children.first(), store);
    const CaptureNode *chosen = nullptr;
    // Starting at -1 lets the first clip be taken whatever its index. For the indexes 3, 1, 2 the
    // choice goes to 3, then to 1, and stays there because 2 is not lower. Of two equal indexes
    // from 0 up, the earlier row is kept.
    int lowest = -1;
    for (const CaptureNode *child : node->children) {
        const int index = chunkIndexOf(child);
        if (lowest == -1 || index < lowest) {
            chosen = child;
            lowest = index;
        }
    }
    return chosen ? iconOf(chosen, store) : QPixmap();
}

} // namespace

class MediaMetaDataCaptureModel::MediaMetaDataCaptureModelPrivate : public QObject
{
public:
    explicit MediaMetaDataCaptureModelPrivate(QObject *parent)
        : QObject(parent), root(new CaptureNode(CaptureNode::Root, nullptr))
    {
    }
    // Deleting the root takes the whole tree with it; the entries stay, as they belong to the
    // store.
    ~MediaMetaDataCaptureModelPrivate() override { delete root; }

    //! Drops \a node and every row below it from the indexes.
    void forget(const CaptureNode *node)
    {
        // Must run before the node is deleted, as it reads the children, the capture id and the
        // sequence to find the index keys.
        for (const CaptureNode *child : node->children)
            forget(child);
        switch (node->kind) {
        case CaptureNode::Capture:
            captures.remove(node->captureId);
            break;
        case CaptureNode::Spanned:
            spanned.remove(node->sequence.data());
            break;
        case CaptureNode::ClipRow:
            // Entry and node are given together, so other rows of the same entry stay in the
            // index.
            rows.remove(node->entry, const_cast<CaptureNode *>(node));
            break;
        default:
            break;
        }
    }
    // Empties the indexes without looking at the nodes, for callers that have just deleted all
    // rows. No lookup may come between the two steps, as the indexes then still hold deleted
    // nodes.
    void forgetAll()
    {
        captures.clear();
        spanned.clear();
        rows.clear();
    }

    // Has no index of its own: an invalid QModelIndex stands for it, and its children are the
    // top-level rows.
    CaptureNode *root;
    // True between the store's beginClear and endClear. The model has dropped its rows by then, so
    // single changes reported in that time are ignored.
    bool clearing = false;
    // Changes come one entry at a time: finding its rows must not walk the tree.
    QMultiHash<const AssetEntry *, CaptureNode *> rows;
    QHash<int, CaptureNode *> captures;
    // Keyed by address. The group's node shares ownership of its sequence, so the address cannot
    // be given to another sequence while the node lives.
    QHash<const Kelm::Sequence *, CaptureNode *> spanned;
};

MediaMetaDataCaptureModel::MediaMetaDataCaptureModel(QObject *parent)
    : MediaMetaDataModel(parent), d(new MediaMetaDataCaptureModelPrivate(this))
{
}

MediaMetaDataCaptureModel::~MediaMetaDataCaptureModel() = default;

namespace {

// The index carries the node's bare pointer. Nodes may therefore be deleted only inside a row
// removal or a reset, which tells views to give up their indexes.
CaptureNode *nodeOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<CaptureNode *>(index.internalPointer()) : nullptr;
}

} // namespace

QModelIndex MediaMetaDataCaptureModel::index(int row, int column, const QModelIndex &parent) const
{
    // Children hang under column 0 alone, as Qt's views expect; entry() relies on this when it
    // asks for a child.
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    if (column < 0 || column >= CaptureColumns)
        return QModelIndex();
    const CaptureNode *above = parent.isValid() && nodeOf(parent) ? nodeOf(parent) : d->root;
    if (row < 0 || row >= above->children.size())
        return QModelIndex();
    return createIndex(row, column, above->children.at(row));
}

QModelIndex MediaMetaDataCaptureModel::parent(const QModelIndex &child) const
{
    const CaptureNode *node = nodeOf(child);
    if (!node || !node->parent || node->parent == d->root)
        return QModelIndex();
    // The parent's index is in column 0 whatever the child's column. Top-level rows have returned
    // above, since the root has no index.
    return createIndex(node->parent->row(), 0, node->parent);
}

int MediaMetaDataCaptureModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const CaptureNode *node = parent.isValid() && nodeOf(parent) ? nodeOf(parent) : d->root;
    return node->children.size();
}

int MediaMetaDataCaptureModel::columnCount(const QModelIndex &) const
{
    return CaptureColumns;
}

bool MediaMetaDataCaptureModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags MediaMetaDataCaptureModel::flags(const QModelIndex &index) const
{
    // For an invalid index Qt's base class gives no flags, so the empty area of the view takes no
    // drops here, unlike in the flat asset model.
    if (!index.isValid())
        return QAbstractItemModel::flags(index);
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QVariant MediaMetaDataCaptureModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= CaptureColumns)
        return QVariant();
    // The titles are marked for translation here but translated on each call, so they follow the
    // language in use at that time.
    static const char *const titles[CaptureColumns] = {
        QT_TR_NOOP("Name"),  QT_TR_NOOP("Size"),           QT_TR_NOOP("Res."),         QT_TR_NOOP("Modified"),
        QT_TR_NOOP("File type"), QT_TR_NOOP("Codec"),      QT_TR_NOOP("Timecode Start"), QT_TR_NOOP("Timecode End"),
        QT_TR_NOOP("Status"),
    };
    return tr(titles[section]);
}

bool MediaMetaDataCaptureModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

bool MediaMetaDataCaptureModel::insertRows(int, int, const QModelIndex &)
{
    // Rows come from the store's signals alone; a view cannot insert or remove them.
    return false;
}

bool MediaMetaDataCaptureModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}

QVariant MediaMetaDataCaptureModel::data(const QModelIndex &index, int role) const
{
    const CaptureNode *node = nodeOf(index);
    if (!m_store || !node || index.row() < 0 || index.column() >= columnCount())
        return QVariant();
    const int column = index.column();
    const Kelm::ClipPtr clip = node->validClip();
    // True for clip rows alone, as a group has no clip of its own. A group with a recording clip
    // therefore still shows a summed size, and its recording state appears in the status column.
    const bool recording = clip && clip->isCapturing();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case CaptureName:
            return nameOf(node);
        case CaptureSize:
            // A negative size is raised to 0 before the cast, since -1 as an unsigned 64-bit
            // number would read as 18446744073709551615 bytes.
            return recording ? QStringLiteral("Recording")
                             : Util::fileSizeText(quint64(qMax<qint64>(0, fileSize(index))), 0, 2);
        case CaptureResolution:
            // A group shows the frame size of its first clip; without a valid clip below, the text
            // is "0 x 0".
            return QStringLiteral("%1 x %2").arg(frameWidth(index)).arg(frameHeight(index));
        case CaptureModified:
            return modified(index);
        case CaptureFileType:
            return fileType(index).toUpper();
        case CaptureCodec:
            return videoCodecName(index);
        case CaptureStart:
            return startTimecode(index).toString(4);
        case CaptureEnd:
            // A clip still recording has no final end, so unless the entry has an out point of its
            // own the no-time text is shown. The entry is not null here, as recording implies a
            // valid clip.
            if (recording && !AssetEntry::isTimeSet(node->entry->out()))
                return MediaMetaDataModel::noTimeText();
            return endTimecode(index).toString(4);
        case CaptureStatus:
            return Kelm::ClipData::statusText(int(statusFlags(index)));
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        return column == CaptureName ? QVariant(iconOf(node, m_store)) : QVariant();
    case Qt::ToolTipRole:
        return nameOf(node);
    case Qt::TextAlignmentRole:
        if (column == CaptureName)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == CaptureSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::SizeHintRole:
        return QSize(100, 32);
    case StatusFlagsRole:
        return column == CaptureName ? QVariant(int(statusFlags(index))) : QVariant();
    case ColorRole:
        return column == CaptureName ? QVariant(node->entry ? node->entry->color() : QColor()) : QVariant();
    case HasLogEntryRole:
        return column == CaptureName ? QVariant(node->entry && node->entry->logEntryId() != -1) : QVariant();
    default:
        return QVariant();
    }
}

void MediaMetaDataCaptureModel::setStore(AssetDataStore *store)
{
    // This also drops the handler for the old store's destruction, which would otherwise empty the
    // model after the new store has been set.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    // The rows of an earlier store point at its entries, which die with it.
    beginResetModel();
    const QList<CaptureNode *> rows = d->root->children;
    qDeleteAll(rows);
    d->forgetAll();
    // The old store may have been between beginClear and endClear. Its endClear no longer arrives,
    // so the flag would stay set and the new store's entries would be ignored.
    d->clearing = false;
    m_store = store;
    endResetModel();
    if (!store)
        return;
    connect(store, &AssetDataStore::dataChanged, this, &MediaMetaDataCaptureModel::onDataChanged);
    connect(store, &AssetDataStore::excludeVirtualSubclipsChanged, this, &MediaMetaDataModel::excludeVirtualSubclipsChanged);
    connect(store, &AssetDataStore::entryAdded, this, &MediaMetaDataCaptureModel::onEntryAdded);
    connect(store, &AssetDataStore::entryRemoved, this, &MediaMetaDataCaptureModel::onEntryRemoved);
    connect(store, &AssetDataStore::beginClear, this, &MediaMetaDataCaptureModel::onBeginClear);
    connect(store, &AssetDataStore::endClear, this, &MediaMetaDataCaptureModel::onEndClear);
    // The rows hold bare pointers to the store's entries, so they are dropped together with the
    // store.
    connect(store, &QObject::destroyed, this, [this] { setStore(nullptr); });
    // Entries already in the store sent their signals before the connection was made, so they are
    // added here by the same path as later ones. This runs after the reset has ended because each
    // row sends its own insert signals.
    for (int i = 0; i < store->count(); ++i)
        onEntryAdded(store->entryAt(i));
}

namespace {

const CaptureNode *validNode(const QModelIndex &index)
{
    return nodeOf(index);
}

} // namespace

AssetEntry MediaMetaDataCaptureModel::entry(const QModelIndex &index) const
{
    const CaptureNode *node = validNode(index);
    if (!node)
        return AssetEntry();
    // A clip row answers with a copy of its entry; the cases below build an entry for a group.
    if (node->entry)
        return *node->entry;
    auto chainOf = [](const CaptureNode *group) {
        QList<const CaptureNode *> rows;
        collectClips(group, rows);
        QList<Kelm::AssetPtr> clips;
        for (const CaptureNode *row : qAsConst(rows))
            clips.append(Kelm::AssetPtr(row->entry->clip().data()));
        return clips;
    };
    switch (node->kind) {
    case CaptureNode::Capture:
    case CaptureNode::Source: {
        if (node->children.isEmpty())
            return AssetEntry();
        // With a single child the group stands for that child, and the recursion goes on down, so
        // a capture with one source, one chunk group and one clip gives that clip's entry. The
        // sibling in column 0 is taken first because index() gives no children to other columns.
        if (node->children.size() == 1)
            return entry(this->index(0, 0, index.sibling(index.row(), 0)));
        // Several children are joined into one chain of clips, in the order of the rows and across
        // all groups below.
        const QList<Kelm::AssetPtr> clips = chainOf(node);
        return clips.isEmpty() ? AssetEntry() : AssetEntry(clips);
    }
    case CaptureNode::ChunkGroup: {
        if (node->children.isEmpty())
            return AssetEntry();
        if (node->children.size() == 1)
            return node->children.first()->entry ? *node->children.first()->entry : AssetEntry();
        QList<const CaptureNode *> rows;
        collectClips(node, rows);
        // Rows stand in order of arrival, while the chain must run in chunk order: the indexes 2,
        // 0, 1 become 0, 1, 2. A stable sort keeps equal indexes in row order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const CaptureNode *a, const CaptureNode *b) { return chunkIndexOf(a) < chunkIndexOf(b); });
        Kelm::ClipPtrList clips;
        for (const CaptureNode *row : qAsConst(rows))
            clips.append(row->entry->clip());
        return AssetEntry(Kelm::SequencePtr(new Kelm::Sequence(clips, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN)), -1);
    }
    case CaptureNode::Spanned:
        return AssetEntry(node->sequence, -1);
    default:
        return AssetEntry();
    }
}

QString MediaMetaDataCaptureModel::name(const QModelIndex &index) const
{
    const CaptureNode *node = validNode(index);
    return node ? nameOf(node) : QString();
}

qint64 MediaMetaDataCaptureModel::fileSize(const QModelIndex &index) const
{
    const CaptureNode *node = validNode(index);
    return node ? sizeOf(node) : 0;
}

QDateTime MediaMetaDataCaptureModel::captured(const QModelIndex &index) const
{
    const CaptureNode *node = validNode(index);
    return node ? latestOf(node, capturedOf) : QDateTime();
}

QDateTime MediaMetaDataCaptureModel::modified(const QModelIndex &index) const
{
    const CaptureNode *node = validNode(index);
    return node ? latestOf(node, modifiedOf) : QDateTime();
}

Media::Timecode MediaMetaDataCaptureModel::startTimecode(const QModelIndex &index) const
{
    return firstValue<Media::Timecode>(validNode(index), [](const CaptureNode *node, const Kelm::ClipPtr &clip) {
        // An in point set on the entry goes before the clip's own start, so a sub-clip shows its
        // own range. A group answers with its first clip.
        return AssetEntry::isTimeSet(node->entry->in()) ? node->entry->in() : clip->startTimecode();
    });
}

Media::Timecode MediaMetaDataCaptureModel::endTimecode(const QModelIndex &index) const
{
    return firstValue<Media::Timecode>(validNode(index), [](const CaptureNode *node, const Kelm::ClipPtr &clip) {
        // As with the start, an out point on the entry goes first, and a group gives the end of
        // its first clip rather than that of its last.
        return AssetEntry::isTimeSet(node->entry->out()) ? node->entry->out() : clip->endTimecode();
    });
}

unsigned MediaMetaDataCaptureModel::statusFlags(const QModelIndex &index) const
{
    const CaptureNode *node = validNode(index);
    return node ? statusOf(node) : 0;
}

QString MediaMetaDataCaptureModel::scene(const QModelIndex &index) const
{
    return firstValue<QString>(validNode(index),
                               [](const CaptureNode *, const Kelm::ClipPtr &clip) { return clip->metaData().scene(); });
}

QString MediaMetaDataCaptureModel::take(const QModelIndex &index) const
{
    return firstValue<QString>(validNode(index),
                               [](const CaptureNode *, const Kelm::ClipPtr &clip) { return clip->metaData().take(); });
}

QString MediaMetaDataCaptureModel::tape(const QModelIndex &index) const
{
    return firstValue<QString>(validNode(index), [](const CaptureNode *, const Kelm::ClipPtr &clip) {
        return clip->captureData().tape();
    });
}

QString MediaMetaDataCaptureModel::project(const QModelIndex &index) const
{
    return firstValue<QString>(validNode(index), [](const CaptureNode *, const Kelm::ClipPtr &clip) {
        return clip->captureData().project();
    });
}

QString MediaMetaDataCaptureModel::videoCodecName(const QModelIndex &index) const
{
    return firstValue<QString>(validNode(index),
                               [](const CaptureNode *, const Kelm::ClipPtr &clip) { return clip->videoCodecName(); });
}

QString MediaMetaDataCaptureModel::mediaSpaceNames(const QModelIndex &) const
{
    // Like directories, fileName, duration and comment, this gives an empty value; data() does not
    // ask for any of them.
    return QString();
}

QString MediaMetaDataCaptureModel::directories(const QModelIndex &) const
{
    return QString();
}

QString MediaMetaDataCaptureModel::fileName(const QModelIndex &) const
{
    return QString();
}

int MediaMetaDataCaptureModel::frameWidth(const QModelIndex &index) const
{
    // Two cases of missing size are kept apart: -1 for an index without a node, 0 for a node with
    // no valid clip below it.
    if (!validNode(index))
        return -1;
    return firstValue<int>(validNode(index), [](const CaptureNode *, const Kelm::ClipPtr &clip) {
        return clip->videoEssenceData().size().width();
    });
}

int MediaMetaDataCaptureModel::frameHeight(const QModelIndex &index) const
{
    if (!validNode(index))
        return -1;
    return firstValue<int>(validNode(index), [](const CaptureNode *, const Kelm::ClipPtr &clip) {
        return clip->videoEssenceData().size().height();
    });
}

Media::AspectRatio MediaMetaDataCaptureModel::aspectRatio(const QModelIndex &index) const
{
    return firstValue<Media::AspectRatio>(validNode(index), [](const CaptureNode *, const Kelm::ClipPtr &clip) {
        return clip->videoEssenceData().aspectRatio();
    });
}

Media::Timecode MediaMetaDataCaptureModel::duration(const QModelIndex &) const
{
    return Media::Timecode();
}

QString MediaMetaDataCaptureModel::fileType(const QModelIndex &index) const
{
    return firstValue<QString>(validNode(index), [](const CaptureNode *, const Kelm::ClipPtr &clip) {
        return clip->fileExtension().toLower();
    });
}

QString MediaMetaDataCaptureModel::comment(const QModelIndex &) const
{
    return QString();
}

QStringList MediaMetaDataCaptureModel::storageNames(const QModelIndex &index) const
{
    return firstValue<QStringList>(validNode(index),
                                   [](const CaptureNode *node, const Kelm::ClipPtr &) { return node->entry->storageNames(); });
}

Search::Sorting MediaMetaDataCaptureModel::sortingForColumn(int column) const
{
    // Tested before the table is indexed; a column outside it gives a default Sorting.
    if (column < 0 || column >= CaptureColumns)
        return Search::Sorting();
    return Search::Sorting(int(captureColumnFields[column]), QString(), 0);
}

void MediaMetaDataCaptureModel::onDataChanged(int i)
{
    // The row number is the store's, so it is checked against the store's count. In the tree the
    // entry may stand anywhere, and its rows are found through the index.
    if (d->clearing || !m_store || i < 0 || i >= m_store->count())
        return;
    // Every row of the entry, and the groups above, whose sizes, dates and status
    // take the entry's values in.
    QSet<const CaptureNode *> announced;
    for (CaptureNode *node : d->rows.values(m_store->entryAt(i))) {
        // The climb stops at the first ancestor already announced, since all above it were
        // announced with it. If an entry has two rows in one chunk group, the first announces the
        // whole path and the second just itself.
        for (CaptureNode *at = node; at && at != d->root && !announced.contains(at); at = at->parent) {
            announced.insert(at);
            // A group is named after its first clip, which may be the one renamed.
            at->cachedName.clear();
            emit dataChanged(createIndex(at->row(), 0, at), createIndex(at->row(), columnCount() - 1, at));
        }
    }
}

void MediaMetaDataCaptureModel::onEntryAdded(AssetEntry *entry)
{
    if (!entry)
        return;
    qDebug() << "MediaMetaDataCaptureModel::onEntryAdded new_entry:" << entry->name();
    // An entry without a clip gets no row. While the store is clearing, the reset is open and no
    // row may be inserted.
    if (d->clearing || !entry->clip())
        return;
    // A capture id of -1 means the clip belongs to no capture and is grouped by its spanned
    // sequence instead.
    if (entry->clip()->captureData().captureID() == -1) {
        if (!entry->spannedSequence()) {
            // The one-clip sequence is stored in the entry before the call below, which reads it
            // back from there as the group's key.
            entry->setSpannedSequence(Kelm::SequencePtr(
                new Kelm::Sequence(Kelm::ClipPtrList{entry->clip()}, Kelm::Sequence::SEQUENCE_CAPTURE_CHAIN)));
            onSpannedClipEntryAdded(entry);
            qWarning() << "No capture ID and no spanned clip sequence - created dummy sequence";
        } else {
            onSpannedClipEntryAdded(entry);
        }
        return;
    }
    onCaptureClipEntryAdded(entry);
}

namespace {

// Appends a row under \a parent with the model's insert and change signals;
// \a announcePath also announces every row above it (their group values change).
template<typename Model, typename Setup>
CaptureNode *appendRow(Model *model, CaptureNode *root, CaptureNode *parent, CaptureNode::Kind kind, Setup setup,
                       const std::function<QModelIndex(const CaptureNode *, int)> &indexOf,
                       const std::function<void(const QModelIndex &)> &beginInsert,
                       const std::function<void()> &endInsert,
                       const std::function<void(const QModelIndex &, const QModelIndex &)> &changed,
                       bool announcePath)
{
    // Has to come before the parent's list grows, as it reports the list's present size as the new
    // row's number.
    beginInsert(parent == root ? QModelIndex() : indexOf(parent, 0));
    auto *node = new CaptureNode(kind, parent);
    // The node is filled in before it is linked, so a view that reads the row as soon as the
    // insert ends finds its label or entry in place.
    setup(node);
    parent->children.append(node);
    endInsert();
    const int last = model->columnCount() - 1;
    if (!announcePath) {
        changed(indexOf(node, 0), indexOf(node, last));
        return node;
    }
    QList<const CaptureNode *> path;
    // Prepending puts the topmost group first, so the changes are announced from the top down to
    // the new row.
    for (const CaptureNode *at = node; at && at != root; at = at->parent)
        path.prepend(at);
    for (const CaptureNode *at : qAsConst(path))
        changed(indexOf(at, 0), indexOf(at, last));
    return node;
}

} // namespace

void MediaMetaDataCaptureModel::onCaptureClipEntryAdded(AssetEntry *entry)
{
    const Kelm::ClipPtr clip = entry->clip();
    const Kelm::CaptureData capture = clip->captureData();
    qDebug() << "onClipEntryAdded:" << capture.captureID() << clip->displayName(0) << capture.source()
             << clip->fileExtension();
    // Tested before any group is made; otherwise a clip without video could leave empty groups
    // behind.
    if (!clip->hasVideo())
        return;
    auto indexOf = [this](const CaptureNode *node, int column) {
        return createIndex(node->row(), column, const_cast<CaptureNode *>(node));
    };
    // appendRow() hands beginInsert a model index, not a node, so the parent node is passed
    // through this variable. It must be set before each insert, which append does; the new row's
    // number is that node's child count.
    CaptureNode *insertingUnder = nullptr;
    auto beginInsert = [this, &insertingUnder](const QModelIndex &parent) {
        beginInsertRows(parent, insertingUnder->children.size(), insertingUnder->children.size());
    };
    auto endInsert = [this] { endInsertRows(); };
    auto changed = [this](const QModelIndex &from, const QModelIndex &to) { emit dataChanged(from, to); };
    auto append = [&](CaptureNode *parent, CaptureNode::Kind kind, auto setup, bool path) {
        insertingUnder = parent;
        return appendRow(this, d->root, parent, kind, setup, indexOf, beginInsert, endInsert, changed, path);
    };

    const int captureId = capture.captureID();
    // Missing levels are made from the top down, as each needs its parent's index. The first clip
    // of a capture makes four inserts: capture, source, chunk group and clip. A second clip of the
    // same chunk group makes one.
    CaptureNode *captureRow = d->captures.value(captureId);
    if (!captureRow) {
        captureRow = append(d->root, CaptureNode::Capture, [captureId](CaptureNode *n) { n->captureId = captureId; },
                            false);
        d->captures.insert(captureId, captureRow);
    }
    // An empty source gets the translated word "Source", so all such clips of a capture share one
    // row, together with clips whose source has exactly that text.
    const QString label = capture.source().isEmpty() ? tr("Source") : capture.source();
    CaptureNode *sourceRow = childOf(captureRow, [&label](const CaptureNode *n) {
        return n->kind == CaptureNode::Source && n->label == label;
    });
    if (!sourceRow)
        sourceRow = append(captureRow, CaptureNode::Source, [&label](CaptureNode *n) { n->label = label; }, false);
    const int chunkGroup = capture.chunkGroupID();
    CaptureNode *chunkRow = childOf(sourceRow, [chunkGroup](const CaptureNode *n) {
        return n->hasChunkGroup && n->chunkGroupId == chunkGroup;
    });
    if (!chunkRow) {
        // The group is named after the codec of the clip that created it; clips that join later do
        // not change the name.
        const QString codec = clip->videoCodecName();
        chunkRow = append(sourceRow, CaptureNode::ChunkGroup,
                          [chunkGroup, &codec](CaptureNode *n) {
                              n->hasChunkGroup = true;
                              n->chunkGroupId = chunkGroup;
                              n->codecLabel = codec;
                          },
                          false);
    }
    // The clip row alone announces the whole path: its size, date and status now count in the
    // groups above, which were empty when they were inserted.
    d->rows.insert(entry, append(chunkRow, CaptureNode::ClipRow, [entry](CaptureNode *n) { n->entry = entry; }, true));
}

void MediaMetaDataCaptureModel::onSpannedClipEntryAdded(AssetEntry *entry)
{
    const Kelm::SequencePtr sequence = entry->spannedSequence();
    auto indexOf = [this](const CaptureNode *node, int column) {
        return createIndex(node->row(), column, const_cast<CaptureNode *>(node));
    };
    CaptureNode *insertingUnder = nullptr;
    auto beginInsert = [this, &insertingUnder](const QModelIndex &parent) {
        beginInsertRows(parent, insertingUnder->children.size(), insertingUnder->children.size());
    };
    auto endInsert = [this] { endInsertRows(); };
    auto changed = [this](const QModelIndex &from, const QModelIndex &to) { emit dataChanged(from, to); };
    // Entries sharing one sequence object come under one group; the address is compared, not the
    // content.
    CaptureNode *group = d->spanned.value(sequence.data());
    if (!group) {
        insertingUnder = d->root;
        group = appendRow(this, d->root, d->root, CaptureNode::Spanned,
                          [&sequence](CaptureNode *n) { n->sequence = sequence; }, indexOf, beginInsert, endInsert,
                          changed, false);
        d->spanned.insert(sequence.data(), group);
    }
    // The variable may still point at the root from the insert above, which would give the clip a
    // row number counted among the top-level rows.
    insertingUnder = group;
    d->rows.insert(entry, appendRow(this, d->root, group, CaptureNode::ClipRow, [entry](CaptureNode *n) { n->entry = entry; },
                                    indexOf, beginInsert, endInsert, changed, true));
}

void MediaMetaDataCaptureModel::onEntryRemoved(AssetEntry *entry)
{
    if (d->clearing || !entry)
        return;
    // values() returns a copy, so forget() can change the index during the loop.
    for (CaptureNode *node : d->rows.values(entry)) {
        // Groups left empty go too; the first that stays has lost a clip from its values.
        CaptureNode *stays = nullptr;
        while (node) {
            CaptureNode *parent = node->parent;
            // True when the node is its parent's last child, so that the parent has to go too. The
            // root is excluded and stays even when the tree is empty.
            const bool emptied = parent != d->root && parent->children.size() < 2;
            const QModelIndex parentIndex = parent == d->root ? QModelIndex() : createIndex(parent->row(), 0, parent);
            // Row and parent index are read before the deletion, as both depend on the node still
            // being in the tree.
            const int row = node->row();
            beginRemoveRows(parentIndex, row, row);
            // The indexes are cleared first, while the node's keys can still be read. The delete
            // then takes the node out of its parent's list, between the begin and end calls as Qt
            // requires.
            d->forget(node);
            delete node;
            endRemoveRows();
            // Goes on with the emptied parent: removing the sole clip of a capture removes the
            // clip, chunk group, source and capture rows in four steps. Working upwards, each step
            // removes a single row with nothing left below it.
            node = emptied ? parent : nullptr;
            if (!emptied && parent != d->root)
                stays = parent;
        }
        for (CaptureNode *at = stays; at && at != d->root; at = at->parent) {
            // The removed clip may have been the one the group was named after, so the name is
            // dropped before views are told to read the row again.
            at->cachedName.clear();
            emit dataChanged(createIndex(at->row(), 0, at), createIndex(at->row(), columnCount() - 1, at));
        }
    }
}

void MediaMetaDataCaptureModel::onBeginClear()
{
    // The rows go now, while the entries they point at still exist, and the reset stays open until
    // onEndClear().
    beginResetModel();
    const QList<CaptureNode *> rows = d->root->children;
    qDeleteAll(rows);
    d->forgetAll();
    d->clearing = true;
}

void MediaMetaDataCaptureModel::onEndClear()
{
    // Cleared before the reset ends, so that entries added from then on get their rows again.
    d->clearing = false;
    endResetModel();
}
