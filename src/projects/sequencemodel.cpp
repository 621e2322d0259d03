#include "projects/sequencemodel.h"
#include "projects/sequencemodel_p.h"

#include "projects/projectdroppayload.h"
#include "util/settings.h"

#include <QDebug>
#include <QMimeData>

namespace {

QString entryTimeText(const Media::Timecode &time)
{
    return time.isValid() ? time.toString(Media::Timecode::FormatSmpte) : QString();
}

} // namespace

SequenceModel::SequenceModelPrivate::SequenceModelPrivate(SequenceModel *model)
    : QObject(model), thumbnails(new Util::PictureFetches(this)), q(model)
{
    connect(thumbnails, &Util::PictureFetches::arrived, this, &SequenceModelPrivate::onThumbnailArrived);
}

void SequenceModel::SequenceModelPrivate::onThumbnailArrived(quint64 key, const QImage &image)
{
    if (image.isNull())
        return;
    for (int row = 0; row < rows.size(); ++row) {
        if (quint64(rows.at(row).key()) == key) {
            const QModelIndex cell = q->index(row, ThumbnailColumn);
            emit q->dataChanged(cell, cell, { Qt::DecorationRole });
        }
    }
}

QImage SequenceModel::SequenceModelPrivate::thumbnail(const Kelm::SequenceEntry &entry) const
{
    // The picture may come from the service: the row is drawn again when it is there.
    return thumbnails->picture(quint64(entry.key()), [copy = entry]() mutable { return copy.loadThumbnail(); });
}

void SequenceModel::SequenceModelPrivate::reset()
{
    q->beginResetModel();
    rows = sequence ? sequence->entries() : QList<Kelm::SequenceEntry>();
    thumbnails->clear();
    q->endResetModel();
}

void SequenceModel::SequenceModelPrivate::onEntryChanged(Kelm::SequenceEntry entry)
{
    if (!hasSequence())
        return;
    const int row = sequence->indexOf(entry);
    if (row < 0 || row >= rows.size() || rows.at(row).key() != entry.key())
        return;
    rows[row] = sequence->entry(row);
    // A new picture set on the entry; a trim keeps the one shown.
    const QImage own = rows.at(row).record().thumbnailImage();
    const quint64 key = quint64(entry.key());
    if (!own.isNull() && own.cacheKey() != thumbnails->picture(key, {}).cacheKey())
        thumbnails->forget(key);
    emit q->dataChanged(q->index(row, 0), q->index(row, q->columnCount() - 1));
}

void SequenceModel::SequenceModelPrivate::onEntriesChanged()
{
    if (!busy && hasSequence())
        reset();
}

void SequenceModel::SequenceModelPrivate::onValidChanged(bool)
{
    if (busy || !hasSequence())
        return;
    const bool valid = sequence->isValid();
    if (valid == lastValid)
        return;
    lastValid = valid;
    reset();
}

SequenceModel::SequenceModel(QObject *parent) : QAbstractTableModel(parent), d(new SequenceModelPrivate(this)) {}

SequenceModel::~SequenceModel() = default;

void SequenceModel::setSequence(const Kelm::SequencePtr &sequence)
{
    if (d->sequence) {
        disconnect(d->sequence.data(), nullptr, this, nullptr);
        disconnect(d->sequence.data(), nullptr, d, nullptr);
    }
    d->sequence = sequence;
    d->lastValid = sequence && sequence->isValid();
    if (Kelm::Sequence *s = sequence.data()) {
        connect(s, &Kelm::Sequence::entryAdded, this, &SequenceModel::onEntryAdded);
        connect(s, &Kelm::Sequence::entryRemoved, this, &SequenceModel::onEntryRemoved);
        connect(s, &Kelm::Sequence::entryChanged, d, &SequenceModelPrivate::onEntryChanged);
        connect(s, &Kelm::Sequence::entriesChanged, d, &SequenceModelPrivate::onEntriesChanged);
        connect(s, &Kelm::Sequence::validChanged, d, &SequenceModelPrivate::onValidChanged);
        // The row came back with the entry (entryAdded); this says why.
        connect(s, &Kelm::Sequence::entryRemovalFailed, this, [this](const Kelm::SequenceEntry &entry) {
            emit error(removalError(entry));
        });
    }
    d->reset();
}

Kelm::SequencePtr SequenceModel::sequence() const
{
    return d->sequence;
}

bool SequenceModel::isReadOnly() const
{
    return d->hasSequence() && d->sequence->isReadOnly();
}

Kelm::SequenceEntry SequenceModel::entry(int row) const
{
    return d->rows.value(row);
}

void SequenceModel::onEntryAdded(Kelm::SequenceEntry, int)
{
    if (!d->busy && d->hasSequence())
        d->reset();
}

void SequenceModel::onEntryRemoved(Kelm::SequenceEntry, int)
{
    if (!d->busy && d->hasSequence())
        d->reset();
}

int SequenceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->rows.size();
}

int SequenceModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SequenceModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Kelm::SequenceEntry &entry = d->rows.at(index.row());
    if (role == EntryIdRole)
        return entry.key();
    if (index.column() == ThumbnailColumn) {
        if (role != Qt::DecorationRole)
            return {};
        return d->thumbnail(entry);
    }
    if (role == Qt::ToolTipRole && index.column() == NameColumn)
        return entry.clip() && entry.clip()->isValid() ? entry.clip()->displayName(1) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return entry.name();
    case InColumn:
        return entryTimeText(entry.inTimecode());
    case OutColumn:
        return entryTimeText(entry.outTimecode());
    case DurationColumn: {
        const Media::Timecode in = entry.inTimecode();
        const Media::Timecode out = entry.outTimecode();
        if (!in.isValid() || !out.isValid() || out.frames() < in.frames())
            return {};
        return entryTimeText(Media::Timecode::fromFrames(out.frames() - in.frames() + 1, in.frameRate()));
    }
    default:
        return {};
    }
}

QVariant SequenceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return tr("Name");
    case ThumbnailColumn:
        return tr("Thumbnail");
    case InColumn:
        return tr("In");
    case OutColumn:
        return tr("Out");
    case DurationColumn:
        return tr("Duration");
    default:
        return {};
    }
}

Qt::ItemFlags SequenceModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags drop = isReadOnly() || !d->hasSequence() ? Qt::NoItemFlags : Qt::ItemIsDropEnabled;
    if (!index.isValid())
        return drop;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | drop;
}

Qt::DropActions SequenceModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList SequenceModel::mimeTypes() const
{
    return { entryListFormat() };
}

QMimeData *SequenceModel::mimeData(const QModelIndexList &indexes) const
{
    QList<DroppedRange> ranges;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid() || index.column() != 0 || index.model() != this)
            continue;
        Kelm::SequenceEntry entry = d->rows.value(index.row());
        DroppedRange range;
        range.clipId = entry.clip() ? entry.clip()->id() : -1;
        range.in = entry.inTimecode();
        range.out = entry.outTimecode();
        range.name = entry.name();
        // The picture the row shows, else the one the entry holds: a drag never
        // waits for the service. Without either the target shows its clip's own.
        range.thumbnail = d->thumbnail(entry);
        if (range.thumbnail.isNull())
            range.thumbnail = entry.record().thumbnailImage();
        range.comment = entry.record().comment();
        ranges.append(range);
    }
    if (ranges.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(entryListFormat(), ProjectDropPayload::writeSequenceEntries(ranges));
    return data;
}

bool SequenceModel::insertRange(const Kelm::SequencePtr &sequence, const Kelm::ClipPtr &clip,
                                const DroppedRange &range, int position, QString *error)
{
    if (!sequence || sequence->isReadOnly())
        return false;
    const bool mixed =
        Settings::instance()->value(Settings::Key("mediabrowser/sequence-allow-mixed-containers"), false).toBool();
    if (!sequence->canAddClip(clip, mixed, error))
        return false;
    sequence->insertEntry(Kelm::SequenceEntry(clip, range.in, range.out, range.name, range.thumbnail, range.comment),
                          position);
    return true;
}

bool SequenceModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                 const QModelIndex &parent)
{
    Q_UNUSED(column);
    if (!data || action == Qt::IgnoreAction || !d->hasSequence() || isReadOnly() || !data->hasFormat(entryListFormat()))
        return false;
    const QList<DroppedRange> ranges = ProjectDropPayload::sequenceEntries(data->data(entryListFormat()));
    int position = parent.isValid() ? parent.row() + 1 : (row >= 0 ? qMin(row, d->rows.size()) : -1);
    bool added = false;
    QStringList errors;
    d->busy = true;
    for (const DroppedRange &range : ranges) {
        QString why;
        if (!insertRange(d->sequence, Kelm::Clip::get(range.clipId, 0), range, position, &why)) {
            if (!why.isEmpty() && !errors.contains(why))
                errors.append(why);
            continue;
        }
        added = true;
        if (position >= 0)
            ++position;
    }
    d->busy = false;
    if (added)
        d->reset();
    for (const QString &why : qAsConst(errors))
        emit error(why);
    return added;
}

QString SequenceModel::removalError(const Kelm::SequenceEntry &entry)
{
    return tr("'%1' could not be removed from the sequence.").arg(entry.name());
}

bool SequenceModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > d->rows.size() || !d->hasSequence() || isReadOnly())
        return false;
    bool all = true;
    d->busy = true;
    for (int r = row + count - 1; r >= row; --r) {
        const Kelm::SequenceEntry entry = d->rows.at(r);
        if (!d->sequence->removeEntry(entry)) {
            all = false;
            emit error(removalError(entry));
            continue;
        }
        beginRemoveRows(QModelIndex(), r, r);
        d->rows.removeAt(r);
        d->thumbnails->forget(quint64(entry.key()));
        endRemoveRows();
    }
    d->busy = false;
    return all;
}
