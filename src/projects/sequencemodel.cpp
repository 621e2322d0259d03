/*
 * Shows the entries of one sequence as table rows and applies drops, reorders and removals to it.
 * The rows are a snapshot that the sequence's signals rebuild or patch, while a busy flag mutes
 * the rebuilding as the model edits the sequence itself. A drag carries ranges for a copy, plus a
 * model token and entry keys for a move. A move between models starts as a copy: the drop queues
 * it, a timer waits until the copy has a server id, its markers are copied off the window's
 * thread, and only then is the source entry removed.
 */
#include "projects/sequencemodel.h"

#include "projects/sequencemodel_p.h"

#include "clients/json/kelmapi.h"
#include "media/timecodeperiod.h"
#include "projects/projectdroppayload.h"
#include "util/jsonclient.h"
#include "util/offguithread.h"
#include "util/settings.h"
#include "util/writefate.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>
#include <QUuid>

namespace {

QString entryTimeText(const Media::Timecode &time)
{
    return time.isValid() ? time.toString(Media::Timecode::FormatSmpte) : QString();
}

// Which model's rows a drag carries, for a move: read only inside this process.
const QString moveFormat = QStringLiteral("application/x-kelm-sequence-entry-move");
// How often a move looks whether its copy is stored yet.
constexpr int moveCheckMs = 500;

// A null model means the drag can only be treated as a copy. The keys stand in the order of the
// ranges in the same drag.
struct MoveSource
{
    SequenceModel *model = nullptr;
    QList<int> keys;
};

// Reads token, count and keys in the order mimeData writes them. A missing or damaged payload
// gives a null model, so the drop goes on as a copy.
MoveSource moveSourceOf(const QMimeData *data)
{
    MoveSource source;
    if (!data || !data->hasFormat(moveFormat))
        return source;
    QDataStream in(data->data(moveFormat));
    quint64 token = 0;
    qint32 count = 0;
    in >> token >> count;
    // The count is checked before the loop, so a damaged payload cannot make the key list grow
    // without bound.
    if (in.status() != QDataStream::Ok || count < 0 || count > 100000)
        return source;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 key = 0;
        in >> key;
        source.keys.append(key);
    }
    // A stream that ends early discards the keys read so far, as a partial list would no longer
    // pair with the ranges.
    if (in.status() != QDataStream::Ok)
        return {};
    // A token is only a model while that model lives.
    for (SequenceModel *model : SequenceModel::SequenceModelPrivate::live()) {
        // The token is compared as a number with the addresses of living models and is not
        // dereferenced, so one left by a destroyed model matches nothing unless its address is in
        // use again.
        if (quint64(quintptr(model)) == token)
            source.model = model;
    }
    return source;
}

} // namespace

SequenceModel::SequenceModelPrivate::SequenceModelPrivate(SequenceModel *model)
    : QObject(model), thumbnails(new Util::PictureFetches(this)), q(model)
{
    connect(thumbnails, &Util::PictureFetches::arrived, this, &SequenceModelPrivate::onThumbnailArrived);
    // The timer is only set up here; a drop that queues a move starts it, and it stops when the
    // list of moves is empty.
    moveCheck.setInterval(moveCheckMs);
    connect(&moveCheck, &QTimer::timeout, this, &SequenceModelPrivate::checkMoves);
}

// Models enter this list in their constructor and leave it in their destructor, which is what lets
// a drag token be checked.
QList<SequenceModel *> &SequenceModel::SequenceModelPrivate::live()
{
    static QList<SequenceModel *> models;
    return models;
}

// Without a match the result is a default entry, so callers compare its key with the one they
// asked for.
Kelm::SequenceEntry SequenceModel::SequenceModelPrivate::entryWithKey(int key) const
{
    if (!sequence)
        return {};
    for (const Kelm::SequenceEntry &entry : sequence->entries()) {
        if (entry.key() == key)
            return entry;
    }
    return {};
}

void SequenceModel::SequenceModelPrivate::checkMoves()
{
    // Runs backwards because both removeAt and finishMove take the current move out of the list,
    // which would make a forward loop skip its neighbour.
    for (int i = moves.size() - 1; i >= 0; --i) {
        PendingMove &move = moves[i];
        if (move.working)
            continue;
        const Kelm::SequenceEntry copy = entryWithKey(move.copyKey);
        if (copy.key() != move.copyKey) {
            // The copy is gone (its filing refused, or removed here): the entry stays where it was.
            emit q->error(SequenceModel::tr("'%1' was not moved: its copy was not stored, so it stays where it was.")
                              .arg(move.sourceEntry.name()));
            moves.removeAt(i);
            continue;
        }
        const int copyId = copy.record().sequenceEntryID();
        // The copy has no server id yet, and markers can only be attached to an id, so the move
        // waits for the next tick.
        if (copyId < 1)
            continue;
        // The timer keeps ticking during the marker copy; this flag stops a later tick from
        // starting a second one for the same move.
        move.working = true;
        const int sourceId = move.sourceEntry.record().sequenceEntryID();
        const int sourceSequenceId = move.source ? move.source->id() : -1;
        const int targetSequenceId = sequence ? sequence->id() : -1;
        // Without server ids for the source there is nothing to look its markers up by, so the
        // move goes straight to the removal.
        if (sourceId < 1 || sourceSequenceId < 1) {
            finishMove(move.copyKey, true);
            continue;
        }
        // The markers kept against the entry go with it, before it goes.
        QPointer<SequenceModelPrivate> self(this);
        // Copied out because the move is a reference into a list that may change before the result
        // arrives. The worker itself captures only plain ids and does not touch the model, which
        // may be gone by then.
        const int copyKey = move.copyKey;
        Util::offGuiThread<int>(
            [sourceSequenceId, sourceId, targetSequenceId, copyId] {
                const QList<Kelm::SequenceMarkerData> markers = KelmAPI::getSequenceMarkers(sourceSequenceId);
                // An empty list alone could also mean a sequence without markers, so the error
                // state decides whether the read failed.
                if (Util::JSONClient::hasError())
                    return int(Util::lastWriteFate(false));
                for (Kelm::SequenceMarkerData marker : markers) {
                    if (marker.sequenceEntryID() != sourceId)
                        continue;
                    // The marker is a local copy that becomes a record of its own: no log entry, a
                    // fresh UUID, and the target's sequence and entry ids.
                    marker.setLogEntryID(-1);
                    marker.setUuid(QUuid::createUuid());
                    marker.setSequenceID(targetSequenceId);
                    marker.setSequenceEntryID(copyId);
                    if (!KelmAPI::createSequenceMarker(marker))
                        return int(Util::lastWriteFate(false));
                }
                return int(Util::WriteFate::Stored);
            },
            [self, copyKey](const int &fate) {
                if (!self)
                    return;
                if (fate == int(Util::WriteFate::Unsettled)) {
                    // Tried again by the next check; the entry stays meanwhile.
                    for (PendingMove &move : self->moves) {
                        if (move.copyKey == copyKey)
                            move.working = false;
                    }
                    return;
                }
                // Any settled outcome other than Stored counts as failure, and the source entry
                // then stays in place.
                self->finishMove(copyKey, fate == int(Util::WriteFate::Stored));
            });
    }
    if (moves.isEmpty())
        moveCheck.stop();
}

void SequenceModel::SequenceModelPrivate::finishMove(int copyKey, bool markersCopied)
{
    for (int i = 0; i < moves.size(); ++i) {
        if (moves.at(i).copyKey != copyKey)
            continue;
        // The move leaves the list before any error is emitted or the entry is removed, so a slot
        // that runs in response no longer finds it pending.
        const PendingMove move = moves.takeAt(i);
        if (!markersCopied) {
            emit q->error(SequenceModel::tr("'%1' was copied, not moved: its markers could not be stored with the "
                                            "copy, so the entry stays where it was too.")
                              .arg(move.sourceEntry.name()));
        } else if (move.source && !move.source->removeEntry(move.sourceEntry)) {
            emit q->error(SequenceModel::tr("'%1' was copied, not moved: it could not be removed from its sequence.")
                              .arg(move.sourceEntry.name()));
        }
        break;
    }
    if (moves.isEmpty())
        moveCheck.stop();
}

void SequenceModel::SequenceModelPrivate::onThumbnailArrived(quint64 key, const QImage &image)
{
    if (image.isNull())
        return;
    // The row is looked up by key, since it may have shifted since the picture was requested. If
    // the entry has gone, nothing is redrawn.
    for (int row = 0; row < rows.size(); ++row) {
        if (quint64(rows.at(row).key()) == key) {
            const QModelIndex cell = q->index(row, ThumbnailColumn);
            emit q->dataChanged(cell, cell, { Qt::DecorationRole });
        }
    }
}

// The loader holds its own copy of the entry, so it stays valid if the rows are rebuilt before it
// runs. The result can be null until onThumbnailArrived asks for a repaint.
QImage SequenceModel::SequenceModelPrivate::thumbnail(const Kelm::SequenceEntry &entry) const
{
    // The picture may come from the service: the row is drawn again when it is there.
    return thumbnails->picture(quint64(entry.key()), [copy = entry]() mutable { return copy.loadThumbnail(); });
}

// Takes a fresh snapshot and drops all pictures held. Attached views lose their selection in a
// model reset, which is why a change to a single entry is patched in place instead.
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
    // If the snapshot and the sequence disagree about this position, the change is ignored rather
    // than written to the wrong row.
    if (row < 0 || row >= rows.size() || rows.at(row).key() != entry.key())
        return;
    rows[row] = sequence->entry(row);
    // A new picture set on the entry; a trim keeps the one shown.
    const QImage own = rows.at(row).record().thumbnailImage();
    const quint64 key = quint64(entry.key());
    // Images that share their data have equal cache keys. A different key means the entry has a
    // new picture, so the held one is dropped and the next paint loads again.
    if (!own.isNull() && own.cacheKey() != thumbnails->picture(key, {}).cacheKey())
        thumbnails->forget(key);
    emit q->dataChanged(q->index(row, 0), q->index(row, q->columnCount() - 1));
}

void SequenceModel::SequenceModelPrivate::onEntriesChanged()
{
    // While busy, the method doing the edit brings the rows up to date itself; a reset in the
    // middle would disturb its loop.
    if (!busy && hasSequence())
        reset();
}

void SequenceModel::SequenceModelPrivate::onValidChanged(bool)
{
    if (busy || !hasSequence())
        return;
    // The state is read from the sequence, and repeated signals with the same value cause no
    // further reset.
    const bool valid = sequence->isValid();
    if (valid == lastValid)
        return;
    lastValid = valid;
    reset();
}

SequenceModel::SequenceModel(QObject *parent) : QAbstractTableModel(parent), d(new SequenceModelPrivate(this))
{
    SequenceModelPrivate::live().append(this);
}

SequenceModel::~SequenceModel()
{
    SequenceModelPrivate::live().removeAll(this);
}

void SequenceModel::setSequence(const Kelm::SequencePtr &sequence)
{
    // Connections go to both this object and the private one, so both are cut; otherwise the
    // former sequence would go on changing this table.
    if (d->sequence) {
        disconnect(d->sequence.data(), nullptr, this, nullptr);
        disconnect(d->sequence.data(), nullptr, d, nullptr);
    }
    d->sequence = sequence;
    // Primed with the current state, so the next validChanged is compared with what the table
    // shows. A null sequence counts as invalid and leaves the table empty.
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
    // A row out of range yields a default entry instead of an assertion.
    return d->rows.value(row);
}

void SequenceModel::onEntryAdded(Kelm::SequenceEntry, int)
{
    // The arguments are not needed, because a reset reads the whole entry list again.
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
    // Answered before the column is looked at, so each column gives the same key. This is the
    // entry's key, not its id on the server.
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
        // Times at different frame rates cannot be counted together, so the cell stays empty.
        // Otherwise the out frame is included: 10:00:00:00 to 10:00:00:24 at 25 frames per second
        // is 24 frames apart, plus 1 makes 25, shown as one second.
        if (!in.isValid() || !out.isValid() || in.frameRate() != out.frameRate())
            return {};
        // The frames the entry plays, over midnight too, as the sequence counts them.
        return entryTimeText(
            Media::Timecode::fromFrames(Media::TimecodePeriod::framesBetween(in, out) + 1, in.frameRate()));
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
    // The invalid index stands for the space outside the rows; giving it the drop flag lets an
    // empty table take a drop. Rows of a read-only sequence can still be dragged out.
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

QString SequenceModel::moveFormat()
{
    // The leading colons pick the constant of this file; without them the name would mean this
    // method.
    return ::moveFormat;
}

QMimeData *SequenceModel::mimeData(const QModelIndexList &indexes) const
{
    QList<DroppedRange> ranges;
    QList<qint32> keys;
    for (const QModelIndex &index : indexes) {
        // A selected row arrives as one index per column, and only column 0 is used so that each
        // entry is packed once. Keys and ranges are appended together, which keeps them paired by
        // position.
        if (!index.isValid() || index.column() != 0 || index.model() != this)
            continue;
        Kelm::SequenceEntry entry = d->rows.value(index.row());
        keys.append(entry.key());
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
    // With null data the view starts no drag.
    if (ranges.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(entryListFormat(), ProjectDropPayload::writeSequenceEntries(ranges));
    QByteArray source;
    QDataStream out(&source, QIODevice::WriteOnly);
    // Token, count, keys: moveSourceOf reads them in exactly this order. The address serves as the
    // token, which has a meaning only inside this process.
    out << quint64(quintptr(this)) << qint32(keys.size());
    for (qint32 key : qAsConst(keys))
        out << key;
    data->setData(::moveFormat, source);
    return data;
}

// Returns false when the entry cannot go in. The error text comes from canAddClip alone, so a null
// or read-only sequence is refused without one.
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
    // A drop on row 2 goes behind it, to 3; a drop between rows goes to the row given, capped at
    // the row count; a drop on empty space gives -1, meaning the end.
    int position = parent.isValid() ? parent.row() + 1 : (row >= 0 ? qMin(row, d->rows.size()) : -1);
    const MoveSource source = action == Qt::MoveAction ? moveSourceOf(data) : MoveSource();
    // A move inside one table only reorders, so it leaves before anything is copied.
    if (source.model == this && !source.keys.isEmpty())
        return moveWithin(source.keys, position);
    // Keys and ranges are matched by index below, so unequal counts turn the move into a plain
    // copy.
    const bool moveHere = source.model && source.model->d->sequence && source.keys.size() == ranges.size();
    bool added = false;
    QStringList errors;
    d->busy = true;
    for (int i = 0; i < ranges.size(); ++i) {
        const DroppedRange &range = ranges.at(i);
        QString why;
        // A refused range does not advance the position, so the accepted ones stay next to each
        // other. The same reason is reported once, however many ranges it stopped.
        if (!insertRange(d->sequence, Kelm::Clip::get(range.clipId, 0), range, position, &why)) {
            if (!why.isEmpty() && !errors.contains(why))
                errors.append(why);
            continue;
        }
        added = true;
        if (moveHere) {
            // The copy is the entry just put at the drop's place (or the last one).
            const QList<Kelm::SequenceEntry> now = d->sequence->entries();
            // With 6 entries after the insertion, a position of 3 finds the copy at 3, and -1
            // finds it at 5.
            const int at = position >= 0 && position < now.size() ? position : now.size() - 1;
            const Kelm::SequenceEntry sourceEntry = source.model->d->entryWithKey(source.keys.at(i));
            // The move is queued only if the source still holds the entry; if not, the drop
            // remains a copy.
            if (at >= 0 && sourceEntry.key() == source.keys.at(i))
                d->moves.append({ now.at(at).key(), source.model->d->sequence, sourceEntry, false });
        }
        // Keeps the dragged order: three accepted ranges dropped at 2 land at 2, 3 and 4.
        if (position >= 0)
            ++position;
    }
    d->busy = false;
    if (!d->moves.isEmpty())
        d->moveCheck.start();
    if (added)
        d->reset();
    // Errors are emitted after the reset, so a slot that reacts to one sees the finished table.
    for (const QString &why : qAsConst(errors))
        emit error(why);
    return added;
}

bool SequenceModel::moveWithin(const QList<int> &keys, int position)
{
    // The entries keep their records, their ids on the server and the markers kept
    // against them: a reorder is no copy and no deletion.
    const QList<Kelm::SequenceEntry> before = d->sequence->entries();
    int to = position < 0 ? before.size() : position;
    bool moved = false;
    d->busy = true;
    for (int key : keys) {
        int from = -1;
        // Read again for each key, because the previous move has shifted the rows.
        const QList<Kelm::SequenceEntry> now = d->sequence->entries();
        for (int i = 0; i < now.size(); ++i) {
            if (now.at(i).key() == key)
                from = i;
        }
        if (from < 0)
            continue;
        // The drop's place counts the rows before this one leaves its own.
        const int target = from < to ? to - 1 : to;
        if (d->sequence->moveEntry(now.at(from), target))
            moved = true;
        to = target + 1;
    }
    d->busy = false;
    if (moved)
        d->reset();
    return moved;
}

// Shared by a removal refused at once in removeRows and one the sequence reports as failed later.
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
    // Works from the bottom up, so removing a row does not shift those still to come. Rows 2 to 4
    // go as 4, 3, 2.
    for (int r = row + count - 1; r >= row; --r) {
        const Kelm::SequenceEntry entry = d->rows.at(r);
        // The sequence is asked first, and the row goes only if it agrees. A refused entry keeps
        // its row while the rest are still removed, so a false result can mean that some rows are
        // gone.
        if (!d->sequence->removeEntry(entry)) {
            all = false;
            emit error(removalError(entry));
            continue;
        }
        // Announced row by row, since refusals can leave gaps that a single range could not
        // describe.
        beginRemoveRows(QModelIndex(), r, r);
        d->rows.removeAt(r);
        d->thumbnails->forget(quint64(entry.key()));
        endRemoveRows();
    }
    d->busy = false;
    return all;
}
