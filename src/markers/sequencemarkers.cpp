/*
 * Holds a sequence's markers in a local list and exchanges them with the server through a
 * MarkerWriter. The setters change only the local marker; a timer sends modified markers once a
 * second, while additions and deletions are queued at once. Replies arrive as callbacks that count
 * the request off, fill in the database id or, after a refusal, read everything again. Reads are
 * merged by database id and do not overwrite a marker with unsent or unanswered changes. A stored
 * marker's place is kept relative to its entry, so its sequence time is computed again whenever
 * entries move.
 */
#include "markers/sequencemarkers.h"

#include "assets/sequence.h"
#include "markers/marker.h"
#include "markers/markerwriter.h"
#include "media/timecodeperiod.h"

#include <QDebug>
#include <QHash>
#include <QTimer>
#include <QUuid>

namespace Markers {

namespace {

// How long the end of a sequence's markers may wait for the changes still
// queued while the server answers (the writer holds it to a moment); what is
// left then is kept in the journal and sent by the backlog writer.
constexpr int finishTimeoutMs = 1000;

} // namespace

// Does the work behind SequenceMarkers and owns the markers. The list and the index by local id
// hold the same pointers and must change together, as keep() and dropLocally() do; a pointer left
// in one of them would dangle after the delete.
class SequenceMarkers::MarkersImpl : public QObject
{
    Q_OBJECT

public:
    MarkersImpl(SequenceMarkers *owner, const Kelm::SequencePtr &sequence);
    ~MarkersImpl() override;

    bool isValidSequence() const { return sequence && sequence->isValid(); }
    bool isDatabase() const { return isValidSequence() && sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE; }
    //! The marker of a local id, looked up by its index (the table asks for
    //! every cell it paints or sorts).
    Marker *find(int id) const;
    //! Takes a marker into the list and its index.
    void keep(Marker *marker);
    // The modified flag covers the time until the next timer tick, the count the time from sending
    // to the answer. In both, the local values are newer than what a read brings.
    bool isBusy(const Marker *marker) const { return pending.value(marker->id()) > 0 || marker->isModified(); }

    void syncFromDatabase();
    // The markers returned are new and belong to the caller, who must keep or delete them.
    QList<Marker *> markersFrom(const QList<Kelm::SequenceMarkerData> &records) const;
    //! False when a database sequence has no entry at the marker's time.
    bool matchMarkerToEntry(Marker *marker) const;
    int addDatabaseEntry(const Media::Timecode &time, const QColor &colour, const QString &comment,
                         const QVariantMap &customValues, int id);
    void deleteDatabaseEntry(Marker *marker);
    void updateTimes();
    void updateTimesFromEntries(const QList<Marker *> &list) const;
    void resync();
    void applyResync(const QList<Kelm::SequenceMarkerData> &records);
    void updateMarkerFromDatabase(int databaseId);
    void removeMarkerByDatabaseId(int databaseId);
    void dropLocally(Marker *marker);
    // Each call needs one untrack() or settle() when the answer comes; without it the marker would
    // count as busy for good and reads would no longer update it.
    void track(int id) { ++pending[id]; }
    //! A change or delete the server refused leaves its record as it was: a
    //! read brings the refused marker back to the server's state.
    void settle(int id, bool accepted)
    {
        // Counted off first, so the read that follows may overwrite the refused values, unless
        // another request or a newer edit still holds the marker busy.
        untrack(id);
        if (!accepted) {
            emit q->changeRefused();
            resync();
        }
    }
    void untrack(int id)
    {
        // With two requests in flight the count goes from 2 to 1 and stays; the next answer makes
        // it 0 and removes the entry. If removeMarkerByDatabaseId has already dropped the count,
        // the operator starts again at 0, gives -1, and the entry is removed as well.
        if (--pending[id] <= 0)
            pending.remove(id);
    }

public slots:
    void onUpdateTimeout();
    void onTimeAdded(Media::TimecodePeriod);
    void onTimeRemoved(Media::TimecodePeriod);
    void onTimeMoved(Media::TimecodePeriod, Media::TimecodePeriod);
    void onEntriesChanged();

public:
    QList<Marker *> list;
    QHash<int, Marker *> byId;
    Kelm::SequencePtr sequence;
    SequenceMarkers *q;
    QTimer timer;
    MarkerWriter *writer = nullptr;
    //! Requests in flight per local id; a marker with any keeps its local values
    //! over what a read brings.
    QHash<int, int> pending;
    // Reads sent and not yet answered; they belong to no single marker, so they are counted apart
    // from the changes.
    int reads = 0;
    // Set only around the first read. It stays false when there is nothing to read at the start.
    bool loading = false;
};

SequenceMarkers::MarkersImpl::MarkersImpl(SequenceMarkers *owner, const Kelm::SequencePtr &sequence)
    : QObject(owner), sequence(sequence), q(owner)
{
    writer = new MarkerWriter(this);
}

SequenceMarkers::MarkersImpl::~MarkersImpl()
{
    // The order matters: unsent edits are queued first, then the writer gets its time to send
    // them, and the markers go last because a reply handled meanwhile looks them up in the list
    // and the index.
    onUpdateTimeout();
    writer->finish(finishTimeoutMs);
    delete writer;
    qDeleteAll(list);
    list.clear();
    byId.clear();
}

// Gives null for an unknown id. Callbacks rely on this to notice that their marker has gone since
// the request was sent.
Marker *SequenceMarkers::MarkersImpl::find(int id) const
{
    return byId.value(id);
}

void SequenceMarkers::MarkersImpl::keep(Marker *marker)
{
    list.append(marker);
    byId.insert(marker->id(), marker);
}

// To be run once per object: a second call would connect the signals and the timer again, and each
// change would then be handled twice.
void SequenceMarkers::MarkersImpl::syncFromDatabase()
{
    qDebug() << "MarkersImpl[" << this << "]::syncFromDatabase";
    if (!isValidSequence()) {
        qDebug() << "sequence: invalid";
        qWarning() << "Kelm::Markers::sync - failed to grab log ID";
        return;
    }
    qDebug() << "sequence:" << sequence->sequenceName();
    if (isDatabase()) {
        connect(sequence.data(), &Kelm::Sequence::timeAdded, this, &MarkersImpl::onTimeAdded);
        connect(sequence.data(), &Kelm::Sequence::timeRemoved, this, &MarkersImpl::onTimeRemoved);
        connect(sequence.data(), &Kelm::Sequence::timeMoved, this, &MarkersImpl::onTimeMoved);
        connect(sequence.data(), &Kelm::Sequence::entriesChanged, this, &MarkersImpl::onEntriesChanged);
        // Without entries no marker has a place, so nothing is read, and loaded() is not emitted
        // in that case.
        if (sequence->entryCount() > 0) {
            loading = true;
            ++reads;
            writer->readAll(sequence->id(), [this](bool ok, const QList<Kelm::SequenceMarkerData> &records) {
                --reads;
                loading = false;
                // A failed read still ends the loading and emits loaded() below, so whoever waits
                // for the signal can go on.
                if (!ok)
                    qWarning() << "MarkersImpl::syncFromDatabase: the markers could not be read; a resync reads them";
                const QList<Marker *> read = markersFrom(records);
                for (Marker *marker : read) {
                    // Updates are sent under the local id, so the writer must be told which
                    // database id belongs to a marker it did not create itself.
                    writer->learn(marker->id(), marker->databaseId());
                    keep(marker);
                }
                emit q->loaded();
            });
        }
    }
    // The timer runs for every valid sequence. Where the sequence is not a database one, a tick
    // sends nothing and just clears the modified flags.
    timer.setSingleShot(false);
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &MarkersImpl::onUpdateTimeout);
    timer.start();
}

// Makes one marker per record and turns the stored place, an entry id and a time within that
// entry, into a sequence time, noting the entry's key on the way. A record that cannot be placed
// is not left out; updateTimes passes over those whose key is 0.
QList<Marker *> SequenceMarkers::MarkersImpl::markersFrom(const QList<Kelm::SequenceMarkerData> &records) const
{
    QList<Marker *> read;
    if (!isDatabase() || sequence->entryCount() == 0)
        return read;
    for (const Kelm::SequenceMarkerData &record : records) {
        auto *marker = new Marker(record);
        const Media::Timecode time =
            sequence->toSequenceTime(record.sequenceEntryID(), record.timeInSequence(), &marker->entryKey);
        marker->sequenceMarker.setInTime(time);
        marker->sequenceMarker.setSequenceID(sequence->id());
        // The values just set come from the server or are derived from it. Left marked as
        // modified, they would make the marker busy and be sent back on the next tick.
        marker->sequenceMarker.clearModified();
        read.append(marker);
    }
    return read;
}

// Ties a marker to an entry in one of two directions. If only the time within the entry is valid,
// the sequence time is computed from it; otherwise the entry lying at the sequence time is looked
// up, and its key, its id and the time within it are written to the marker. Markers of other
// sequences need no entry and always pass.
bool SequenceMarkers::MarkersImpl::matchMarkerToEntry(Marker *marker) const
{
    if (!isDatabase())
        return true;
    Kelm::SequenceMarkerData &record = marker->sequenceMarker;
    if (!record.inTime().isValid() && record.timeInSequence().isValid()) {
        record.setInTime(sequence->toSequenceTime(record.sequenceEntryID(), record.timeInSequence(), &marker->entryKey));
        return record.inTime().isValid();
    }
    if (!record.inTime().isValid())
        return false;
    Media::Timecode inEntry;
    const Kelm::SequenceEntry entry = sequence->findTimeInSequence(record.inTime(), &inEntry);
    // Nothing has been written in this branch yet, so a marker that finds no entry keeps its
    // former one.
    if (!entry.isValid())
        return false;
    qDebug() << "matched:" << (entry.clip() ? entry.clip()->displayName(0) : QString()) << entry.inTimecode() << inEntry;
    // A move within the same entry changes only the time in it; the ids are written just when the
    // marker goes over to another entry.
    if (marker->entryKey != entry.key() || record.sequenceEntryID() != entry.record().sequenceEntryID()) {
        marker->entryKey = entry.key();
        // An entry record without a sequence id of its own, one below 1, gets the id of this
        // sequence.
        record.setSequenceID(entry.record().sequenceID() >= 1 ? entry.record().sequenceID() : sequence->id());
        record.setSequenceEntryID(entry.record().sequenceEntryID());
    }
    record.setTimeInSequence(inEntry);
    return true;
}

// The marker is in the list and its local id usable before the server has heard of it; the
// database id follows with the reply. On a sequence that is not a database one, no request is made
// at all.
int SequenceMarkers::MarkersImpl::addDatabaseEntry(const Media::Timecode &time, const QColor &colour,
                                                   const QString &comment, const QVariantMap &customValues, int id)
{
    Marker *marker = nullptr;
    if (isDatabase()) {
        Kelm::SequenceMarkerData record;
        record.setInTime(time);
        record.setComment(comment);
        record.setColor(colour);
        marker = new Marker(record);
        marker->sequenceMarker.setCustom(customValues);
    } else {
        Kelm::OldCaptureMarker record(time, comment, colour);
        record.setCaptureID(isValidSequence() ? sequence->logID() : -1);
        marker = new Marker(record);
        marker->captureMarker.setCustom(customValues);
    }
    // A former id comes back only while no marker here holds it.
    if (id >= 0 && !find(id))
        marker->setId(id);
    if (!matchMarkerToEntry(marker)) {
        // Created without an entry, the marker would stay on the server where no
        // client places it.
        qWarning() << "MarkersImpl::addDatabaseEntry: no entry of the sequence at" << time << "- marker refused";
        delete marker;
        return -1;
    }
    // Done after setId, because the index files the marker under the id it has now; an id changed
    // later would not be found.
    keep(marker);
    qDebug() << "MarkersImpl[" << this << "]::addDatabaseEntry" << marker->id();
    if (!isValidSequence()) {
        qWarning() << "No log id - can't insert";
    } else if (isDatabase()) {
        Kelm::SequenceMarkerData &record = marker->sequenceMarker;
        // Set before the copy is taken, so the create carries it. The uuid in the reply replaces
        // it.
        record.setUuid(QUuid::createUuid());
        record.setSequenceID(sequence->id());
        const int localId = marker->id();
        // The create sends every field; later changes are marked again.
        const Kelm::SequenceMarkerData sent = record;
        record.clearModified();
        track(localId);
        // The callback holds the local id and not the pointer, since the marker may be deleted
        // before the answer comes. The answer is then counted off and otherwise ignored.
        writer->create(localId, sent, [this, localId](const Kelm::SequenceMarkerData &stored) {
            untrack(localId);
            Marker *created = find(localId);
            if (!created)
                return;
            if (stored.logEntryID() < 1) {
                // Refused for good (a read-only sequence): kept here it would
                // wait for a create that never comes and never match the server.
                emit q->markerRemoved(localId);
                dropLocally(created);
                emit q->changeRefused();
                return;
            }
            // Only the id and the uuid are taken from the reply, so edits made while the create
            // was under way are kept and go out as an update.
            created->sequenceMarker.setLogEntryID(stored.logEntryID());
            created->sequenceMarker.setUuid(stored.uuid());
        });
    }
    return marker->id();
}

// Takes the marker out at once, without waiting for the answer and without markerRemoved(). The
// request count outlives the marker, so hasPendingRequests() stays true until the server replies;
// after a refusal the read started by settle() brings the marker back as an added one.
void SequenceMarkers::MarkersImpl::deleteDatabaseEntry(Marker *marker)
{
    qDebug() << "MarkersImpl[" << this << "]::deleteDatabaseEntry" << marker->id();
    if (isDatabase()) {
        const int localId = marker->id();
        // The writer knows the id of a marker whose create is still queued.
        track(localId);
        writer->remove(localId, marker->databaseId(), [this, localId](bool accepted) { settle(localId, accepted); });
    }
    list.removeAll(marker);
    byId.remove(marker->id());
    delete marker;
}

// Forgets a marker without a request to the server and without a signal. Callers emit theirs
// first, while the id can still be looked up; the pointer is dead afterwards.
void SequenceMarkers::MarkersImpl::dropLocally(Marker *marker)
{
    list.removeAll(marker);
    byId.remove(marker->id());
    delete marker;
}

// Edits made between two ticks go out together: a colour and a comment changed within the same
// second make one update. The destructor and writeChanges() call this too, so as not to wait for
// the tick.
void SequenceMarkers::MarkersImpl::onUpdateTimeout()
{
    for (Marker *marker : qAsConst(list)) {
        if (!marker->isModified())
            continue;
        if (!marker->isSequenceMarker || !isDatabase()) {
            // Capture markers live in this object only.
            marker->captureMarker.clearModified();
            marker->sequenceMarker.clearModified();
            continue;
        }
        // Copied before the flags are cleared: the copy still tells which fields changed, while
        // the marker starts afresh, so an edit made during the request is marked again and sent on
        // a later tick.
        Kelm::SequenceMarkerData changes = marker->sequenceMarker;
        changes.setSequenceID(sequence->id());
        marker->sequenceMarker.clearModified();
        const int localId = marker->id();
        track(localId);
        writer->update(localId, changes, [this, localId](bool accepted) { settle(localId, accepted); });
    }
}

// Computes the sequence time from the entry's key and the time within the entry, which stays fixed
// while entries move. If an entry moves 50 frames later, its markers come out 50 frames later with
// their stored time unchanged.
void SequenceMarkers::MarkersImpl::updateTimesFromEntries(const QList<Marker *> &markers) const
{
    if (!isDatabase())
        return;
    for (Marker *marker : markers) {
        if (!marker->isSequenceMarker)
            continue;
        const Media::Timecode time = sequence->toSequenceTime(Kelm::SequenceEntry(marker->entryKey),
                                                              marker->sequenceMarker.timeInSequence());
        marker->sequenceMarker.setInTime(time);
        // The sequence time is derived here and is no edit. Left marked, one shifted entry would
        // cause an update for each of its markers.
        marker->sequenceMarker.unmarkModified(Kelm::LogEntryData::InTimeField);
    }
}

void SequenceMarkers::MarkersImpl::updateTimes()
{
    if (!isDatabase())
        return;
    // Works on a copy, because dropLocally() below takes markers out of the list during the loop.
    const QList<Marker *> copy = list;
    for (Marker *marker : copy) {
        // A marker of an entry this sequence does not know (yet) waits for the
        // next resync rather than being judged on a stale entry list.
        if (marker->entryKey == 0)
            continue;
        qDebug() << "old time:" << marker->time().toString(0);
        updateTimesFromEntries({ marker });
        qDebug() << "new time:" << marker->time().toString(0);
        if (!marker->time().isValid()) {
            // The entry went or was trimmed past the marker. Only the one who
            // removed the entry decides about its markers on the server; here the
            // marker just leaves the view.
            qDebug() << "marker became invalid";
            qDebug() << "removeInvalidMarker:" << marker->sequenceMarker.timeInSequence();
            emit q->markerInvalidated(marker->id());
            // A slot of the signal may have deleted the marker already. The test compares pointers
            // only, so it does not touch a deleted marker.
            if (list.contains(marker))
                dropLocally(marker);
        }
    }
}

// This slot and the two below ignore their periods: each marker with a known entry is computed
// again, then timesChanged() is emitted once, whether or not a time differs. Markers that lost
// their place have been announced by markerInvalidated() before that.
void SequenceMarkers::MarkersImpl::onTimeAdded(Media::TimecodePeriod)
{
    updateTimes();
    emit q->timesChanged();
}

void SequenceMarkers::MarkersImpl::onTimeRemoved(Media::TimecodePeriod)
{
    updateTimes();
    emit q->timesChanged();
}

void SequenceMarkers::MarkersImpl::onTimeMoved(Media::TimecodePeriod, Media::TimecodePeriod)
{
    updateTimes();
    emit q->timesChanged();
}

// New times alone cannot tell which markers came or went with the entries, so the records are read
// again.
void SequenceMarkers::MarkersImpl::onEntriesChanged()
{
    resync();
}

void SequenceMarkers::MarkersImpl::resync()
{
    if (!isValidSequence())
        qWarning() << "Kelm::Markers::sync - failed to grab log ID";
    if (!isDatabase())
        return;
    // Without entries the result is known to be empty, so no read is sent. Markers that have a
    // database id and no request in flight then leave the list.
    if (sequence->entryCount() == 0) {
        applyResync({});
        return;
    }
    ++reads;
    writer->readAll(sequence->id(), [this](bool ok, const QList<Kelm::SequenceMarkerData> &records) {
        --reads;
        if (!ok) {
            // A failed read says nothing about which markers exist.
            qWarning() << "MarkersImpl::resync: the markers could not be read";
            return;
        }
        applyResync(records);
    });
}

// Compares first and changes the list afterwards, so that the loops over it stay valid. Say the
// server has 5, 6 and 7, and the list has 6, 7 and 8, with 7 edited but not yet sent: 5 is added,
// 6 is updated if it differs, 7 keeps its local values and 8 is removed.
void SequenceMarkers::MarkersImpl::applyResync(const QList<Kelm::SequenceMarkerData> &records)
{
    // Capture markers live here only: no server list can say they are gone.
    if (!isDatabase())
        return;
    const QList<Marker *> server = markersFrom(records);
    QList<Marker *> added;
    QList<Marker *> changed;
    QSet<int> matched;
    for (Marker *theirs : server) {
        Marker *mine = nullptr;
        for (Marker *local : qAsConst(list)) {
            if (local->databaseId() == theirs->databaseId())
                mine = local;
        }
        if (!mine) {
            added.append(theirs);
            continue;
        }
        // Noted even for a busy marker that is not updated: the server still has it, so it must
        // not end up among the removed.
        matched.insert(theirs->databaseId());
        if (*mine != *theirs && !isBusy(mine)) {
            mine->updateFrom(*theirs);
            changed.append(mine);
        }
    }
    QList<Marker *> removed;
    for (Marker *local : qAsConst(list)) {
        // A marker still waiting for its create is not missing from the server.
        if (local->databaseId() < 1 || pending.value(local->id()) > 0)
            continue;
        if (!matched.contains(local->databaseId()))
            removed.append(local);
    }
    for (Marker *marker : added)
        qDebug() << "added:" << marker->databaseId();
    for (Marker *marker : removed)
        qDebug() << "removed:" << marker->databaseId();
    for (Marker *marker : changed)
        qDebug() << "changed:" << marker->databaseId();
    // Deletes the markers built for the comparison, whose values updateFrom() has copied by now.
    // The added ones are spared, as they pass into the list below.
    for (Marker *theirs : server) {
        if (!added.contains(theirs))
            delete theirs;
    }
    for (Marker *marker : removed) {
        emit q->markerRemoved(marker->id());
        dropLocally(marker);
    }
    // An addition is announced once the marker is in the list, so a slot can look it up by its id.
    for (Marker *marker : added) {
        keep(marker);
        writer->learn(marker->id(), marker->databaseId());
        emit q->markerAdded(marker->id());
    }
    for (Marker *marker : changed)
        emit q->markerChanged(marker->id());
}

// Reads a single record again, but only for a marker already held; an unknown database id is
// ignored, and it takes a resync to bring such a marker in.
void SequenceMarkers::MarkersImpl::updateMarkerFromDatabase(int databaseId)
{
    if (databaseId < 1)
        return;
    bool known = false;
    for (Marker *marker : qAsConst(list)) {
        if (marker->databaseId() == databaseId)
            known = true;
    }
    if (!known)
        return;
    if (!isDatabase()) {
        qWarning() << "No marker id - can't update";
        return;
    }
    ++reads;
    writer->readOne(databaseId, [this, databaseId](bool ok, const Kelm::SequenceMarkerData &record) {
        --reads;
        if (!ok)
            return;
        // Searched anew when the answer comes, as the marker may have gone or been edited since
        // the request.
        for (Marker *marker : list) {
            if (marker->databaseId() != databaseId || isBusy(marker))
                continue;
            // The record is replaced as a whole, so the local custom values are saved and put
            // back.
            const QVariantMap custom = marker->customValues();
            marker->sequenceMarker = record;
            marker->sequenceMarker.setCustom(custom);
            marker->sequenceMarker.setSequenceID(sequence->id());
            // Without a sequence time, matchMarkerToEntry takes its first branch and places the
            // marker by the entry and time just read, not by its old position.
            marker->sequenceMarker.setInTime(Media::Timecode());
            matchMarkerToEntry(marker);
            updateTimesFromEntries({ marker });
            marker->sequenceMarker.clearModified();
            emit q->markerChanged(marker->id());
        }
    });
}

// Takes the marker out whatever edits it still has, and sends nothing to the server.
void SequenceMarkers::MarkersImpl::removeMarkerByDatabaseId(int databaseId)
{
    if (databaseId < 1)
        return;
    const QList<Marker *> copy = list;
    for (Marker *marker : copy) {
        if (marker->databaseId() == databaseId) {
            emit q->markerRemoved(marker->id());
            // Answers still to come for this marker find no count, which untrack() copes with.
            pending.remove(marker->id());
            dropLocally(marker);
        }
    }
}

SequenceMarkers::SequenceMarkers(const Kelm::SequencePtr &sequence) : d(nullptr)
{
    d = new MarkersImpl(this, sequence);
    // A separate step after the construction, so that d is already set for anything that calls the
    // public methods from here on.
    d->syncFromDatabase();
}

SequenceMarkers::~SequenceMarkers()
{
    // Deleted here and not left to QObject, which would delete its children only after this
    // class's own part is gone, while the writer's last replies may still emit signals through the
    // owner.
    delete d;
}

int SequenceMarkers::addDatabaseEntry(const Media::Timecode &time, const QColor &colour, const QString &comment,
                                      const QVariantMap &customValues, int id)
{
    return d->addDatabaseEntry(time, colour, comment, customValues, id);
}

void SequenceMarkers::deleteDatabaseEntry(int id)
{
    if (Marker *marker = d->find(id))
        d->deleteDatabaseEntry(marker);
}

// An equal colour returns early, so the marker is not marked and no needless update is sent;
// setComment and setTime do the same. None of the setters emits a signal.
void SequenceMarkers::setColour(int id, const QColor &colour)
{
    Marker *marker = d->find(id);
    if (!marker || marker->color() == colour)
        return;
    if (marker->isSequenceMarker)
        marker->sequenceMarker.setColor(colour);
    else
        marker->captureMarker.setColor(colour);
}

void SequenceMarkers::setComment(int id, const QString &comment)
{
    Marker *marker = d->find(id);
    if (!marker || marker->comment() == comment)
        return;
    if (marker->isSequenceMarker)
        marker->sequenceMarker.setComment(comment);
    else
        marker->captureMarker.setComment(comment);
}

void SequenceMarkers::setTime(int id, const Media::Timecode &time)
{
    Marker *marker = d->find(id);
    if (!marker || marker->time() == time)
        return;
    if (!marker->isSequenceMarker) {
        marker->captureMarker.setTime(time);
        return;
    }
    // Placed on a copy first: a time in no entry leaves the marker where it was.
    Marker moved = *marker;
    moved.sequenceMarker.setInTime(time);
    // The sequence time itself does not count as a change; the match below writes the entry and
    // the time within it.
    moved.sequenceMarker.unmarkModified(Kelm::LogEntryData::InTimeField);
    if (!d->matchMarkerToEntry(&moved)) {
        qWarning() << "SequenceMarkers::setTime: no entry of the sequence at" << time << "- marker" << id << "stays";
        return;
    }
    *marker = moved;
}

void SequenceMarkers::setCustomValue(int id, const QString &name, const QVariant &value)
{
    if (Marker *marker = d->find(id))
        marker->setCustomValue(name, value);
}

void SequenceMarkers::updateMarkerFromDatabase(int databaseId)
{
    d->updateMarkerFromDatabase(databaseId);
}

void SequenceMarkers::removeMarkerByDatabaseId(int databaseId)
{
    d->removeMarkerByDatabaseId(databaseId);
}

void SequenceMarkers::resync()
{
    d->resync();
}

// The list is a copy, but the markers still belong to this object. A reply handled later can
// delete them, so hold on to the id and not the pointer.
QList<Marker *> SequenceMarkers::markers() const
{
    return d->list;
}

Marker *SequenceMarkers::marker(int id) const
{
    return d->find(id);
}

Kelm::SequencePtr SequenceMarkers::sequence() const
{
    return d->sequence;
}

// On a sequence that is not a database one, the marker's time is compared with each clip's own
// timecode range, and the first match wins. With clips from 01:00:00:00 to 01:05:00:00 and from
// 01:04:00:00 to 01:10:00:00, a marker at 01:04:30:00 belongs to whichever entry comes first.
Kelm::ClipPtr SequenceMarkers::clipForMarker(int id) const
{
    const Marker *marker = d->find(id);
    if (!marker || !d->sequence)
        return Kelm::ClipPtr();
    if (d->isDatabase()) {
        // A database sequence's marker time is a timeline position, which no
        // clip's own timecode range says anything about.
        Media::Timecode inEntry;
        const Kelm::SequenceEntry entry = d->sequence->findTimeInSequence(marker->time(), &inEntry);
        return entry.isValid() ? entry.clip() : Kelm::ClipPtr();
    }
    for (const Kelm::SequenceEntry &entry : d->sequence->entries()) {
        const Kelm::ClipPtr clip = entry.clip();
        if (!clip || !clip->isValid() || !clip->startTimecode().isValid() || !clip->endTimecode().isValid())
            continue;
        if (Media::TimecodePeriod(clip->startTimecode(), clip->endTimecode()).contains(marker->time()))
            return clip;
    }
    return Kelm::ClipPtr();
}

bool SequenceMarkers::isLoading() const
{
    return d->loading;
}

// Edits that still wait for the next tick are not counted; call writeChanges() first to include
// them.
bool SequenceMarkers::hasPendingRequests() const
{
    return !d->pending.isEmpty() || d->reads > 0;
}

void SequenceMarkers::writeChanges()
{
    d->onUpdateTimeout();
}

} // namespace Markers

#include "sequencemarkers.moc"
