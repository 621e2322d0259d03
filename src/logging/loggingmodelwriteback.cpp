// The request thread's side of the road: the write passes that store the rows'
// changes, their schedule, and whether the service keeps them waiting.

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "logging/logdataproviderinterface.h"
#include "logging/requestqueue.h"
#include "util/stoprequest.h"
#include "util/usernotices.h"
#include "widgets/kelmsignals.h"

#include <QDebug>
#include <QEventLoop>

#include <algorithm>

namespace Logging {

namespace {

// How long the end of the model's requests may hold the GUI thread: a call in
// progress ends within milliseconds once asked to stop.
constexpr int stopRequestsMs = 2000;

// The log-entry kind of fetchEntries and findStored (anything but markers).
constexpr int logEntryKind = 0;
static_assert(markerKind == Kelm::Sequence::SEQUENCE_DATABASE, "a marker sequence's type reads its markers");

//! Whether a field holds the same value in both records; a field this model
//! does not know never does, so its mark stays.
bool sameField(const Record &a, const Record &b, int field)
{
    switch (field) {
    case Record::ThumbnailField:
        return a.thumbnailImage() == b.thumbnailImage();
    case Record::InTimeField:
        return a.inTime() == b.inTime();
    case Record::MarkTimeField:
        return a.markTime() == b.markTime();
    case Record::OutTimeField:
        return a.outTime() == b.outTime();
    case Record::CreatedDateField:
        return a.createdDate() == b.createdDate();
    case Record::CommentField:
        return a.comment() == b.comment();
    case Record::RatingField:
        return a.rating() == b.rating();
    case Record::NameField:
        return a.name() == b.name();
    case Record::UserField:
        return a.user() == b.user();
    case Record::ColorField:
        return a.color() == b.color();
    case Record::SourceField:
        return a.source() == b.source();
    case Record::SourceMetadataField:
        return a.sourceMetadata() == b.sourceMetadata();
    case Record::EventField:
        return a.event() == b.event();
    case Record::ApprovedField:
        return a.isApproved() == b.isApproved();
    default:
        return false;
    }
}

bool sameCustom(const Record &a, const Record &b, const QString &key)
{
    return a.custom().contains(key) == b.custom().contains(key) && a.customValue(key) == b.customValue(key);
}

//! Whether the provider left the row with work for a later pass.
bool leftWork(const LogListEntry &entry)
{
    return !entry.isStored() || entry.isModified();
}

//! One write pass over copies of the rows, on the request thread: the same
//! steps, in the same order, as the rows would take themselves.
PassOutcome runPass(RequestState &state, const Media::FrameRate &rate, QList<RowWrite> writes,
                    const QList<PendingDeletion> &deletions, const QSet<QUuid> &lookUp)
{
    PassOutcome outcome;
    LogDataProviderInterface *provider = state.provider;
    provider->open(rate);
    for (RowWrite &write : writes) {
        // Asked to stop: what is left keeps its marks and goes out another time.
        if (Util::stopRequested())
            break;
        LogListEntry &entry = write.after;
        if (!entry.isStored()) {
            if (!provider->canAddEntry(&entry)) {
                outcome.rows.append(write);
                continue;
            }
            // Records an earlier run posted: the server may hold them already,
            // under the uuid they were posted with.
            bool unknown = false;
            for (Record &record : entry.records()) {
                if (record.logEntryID() >= 1 || !lookUp.contains(record.uuid()))
                    continue;
                const int found = provider->findStored(logEntryKind, record.captureID(), record.uuid());
                if (found < 0)
                    unknown = true;
                else if (found > 0)
                    record.setLogEntryID(found);
            }
            if (unknown) {
                outcome.rows.append(write);
                continue;
            }
            provider->addEntry(&entry);
            write.refused = provider->writeRefusal();
            for (const Record &record : entry.records()) {
                if (record.logEntryID() >= 1 && !record.uuid().isNull())
                    state.created.insert(record.uuid(), record.logEntryID());
            }
        }
        if (entry.isStored() && entry.isModified()) {
            provider->updateEntry(&entry);
            if (write.refused.isEmpty())
                write.refused = provider->writeRefusal();
        }
        outcome.rows.append(write);
    }
    for (const PendingDeletion &deletion : deletions) {
        if (Util::stopRequested())
            break;
        DeletionOutcome done{ deletion, -1, false };
        int id = deletion.dbId;
        if (id < 1 && !deletion.uuid.isNull()) {
            // Its creation's answer never reached the row: the record is found by
            // the uuid it was posted under.
            id = state.created.value(deletion.uuid, -1);
            // A marker is looked for among the markers of its sequence.
            if (id < 1 && (!deletion.marker || deletion.captureId >= 1))
                id = provider->findStored(deletion.marker ? markerKind : logEntryKind, deletion.captureId,
                                          deletion.uuid);
            done.resolvedId = id;
        }
        if (id == 0) {
            // The server never stored it.
            done.done = true;
        } else if (id >= 1) {
            LogListEntry gone;
            gone.setLogEntryId(id);
            gone.setMarker(deletion.marker);
            provider->deleteEntry(&gone);
            done.done = gone.logEntryId() < 1;
            done.refused = !done.done && provider->deletionRefused();
        }
        if (done.done && !deletion.uuid.isNull())
            state.created.remove(deletion.uuid);
        outcome.deletions.append(done);
    }
    return outcome;
}

} // namespace

void LoggingModelPrivate::startTimer()
{
    if (timer.isActive()) {
        timer.stop();
        timer.disconnect(this);
    }
    timer.setInterval(writeInterval);
    connect(&timer, &QTimer::timeout, this, &LoggingModelPrivate::onTimeout, Qt::UniqueConnection);
    timer.start();
}

void LoggingModelPrivate::onTimeout()
{
    // A target whose rows could not be read is read again on the same schedule.
    if (loadFailed && !loading)
        postLoad();
    writePass();
    publish();
}

bool LoggingModelPrivate::writeNow() const
{
    return provider && provider->writesImmediately();
}

void LoggingModelPrivate::useProvider(LogDataProviderInterface *next)
{
    stopRequests();
    if (!next)
        return;
    requestState = std::make_shared<RequestState>();
    requestState->provider = next;
    queue = new RequestQueue(QStringLiteral("LoggingModel requests"));
}

void LoggingModelPrivate::stopRequests()
{
    if (!queue)
        return;
    // A call in progress ends at once once asked; one that still does not is
    // left to end on its own, and its answer is dropped.
    queue->stop(stopRequestsMs);
    delete queue;
    queue = nullptr;
    ++queueGeneration;
    requestState.reset();
    passRunning = false;
    passAgain = false;
    loading = false;
    fetches = 0;
}

bool LoggingModelPrivate::dropUnstored(LogListEntry *entry, const LogListEntry &after)
{
    // The pass's outcome says which records the server took: the row learns
    // their ids only below.
    QSet<QUuid> refused;
    bool anyStored = false;
    for (const Record &record : after.records()) {
        if (record.logEntryID() >= 1)
            anyStored = true;
        else if (!record.uuid().isNull())
            refused.insert(record.uuid());
    }
    QList<Record> &records = entry->records();
    anyStored = anyStored || std::any_of(records.cbegin(), records.cend(),
                                         [](const Record &record) { return record.logEntryID() >= 1; });
    if (anyStored) {
        // The captures that took it keep their records; the rest were refused.
        records.erase(std::remove_if(records.begin(), records.end(),
                                     [&refused](const Record &record) {
                                         return record.logEntryID() < 1 && refused.contains(record.uuid());
                                     }),
                      records.end());
        const int row = rowOf(entry);
        if (row >= 0)
            announceRow(row, 0, q->columnCount() - 1);
        return false;
    }
    const int row = rowOf(entry);
    if (row >= 0) {
        q->beginRemoveRows(QModelIndex(), row, row);
        rows.removeAt(row);
        q->endRemoveRows();
        emit KelmSignals::instance()->signalLogRemoved(entry->id());
    } else {
        detached.removeOne(entry);
    }
    delete entry;
    return true;
}

QString LoggingModelPrivate::refusedWhat(const LogListEntry &entry)
{
    const Record &record = entry.record(-1);
    const QString name = record.name().isEmpty() ? record.comment().left(40) : record.name();
    if (entry.isMarker())
        return LoggingModel::tr("The change of the marker \"%1\"").arg(name);
    if (!entry.isStored())
        return LoggingModel::tr("The new log entry \"%1\"").arg(name);
    return LoggingModel::tr("The change of the log entry \"%1\"").arg(name);
}

bool LoggingModelPrivate::isAddressable(const LogListEntry *entry) const
{
    // A marker row is addressed by its marker id, not by a capture.
    return entry->isMarker() || entry->hasCaptureIds();
}

bool LoggingModelPrivate::isUnsent(const LogListEntry *entry) const
{
    return isAddressable(entry) && leftWork(*entry);
}

int LoggingModelPrivate::unsentCount() const
{
    int count = pendingDeletions.size();
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (const LogListEntry *entry : *list) {
            if (isUnsent(entry))
                ++count;
        }
    }
    return count;
}

void LoggingModelPrivate::updateWaiting()
{
    const int unsent = unsentCount();
    const bool slow = passRunning && passClock.elapsed() > slowPassMs;
    // Looked at again once the running pass has become slow.
    if (passRunning && !slow && !slowPassTimer.isActive())
        slowPassTimer.start(int(slowPassMs - passClock.elapsed()) + 1);
    const bool nowWaiting = unsent > 0 && (lastPassLeftWork || slow);
    if (unsent != announcedUnsent) {
        announcedUnsent = unsent;
        emit q->unsentChanged(unsent);
    }
    if (nowWaiting != waiting) {
        waiting = nowWaiting;
        if (waiting)
            qWarning() << "LoggingModel: entries wait for the metadata service:" << unsent;
        emit q->waitingForServiceChanged(waiting);
    }
}

void LoggingModelPrivate::writePass()
{
    if (!provider || !queue)
        return;
    if (passRunning) {
        // One pass at a time: this one follows the running one.
        passAgain = true;
        return;
    }
    QList<RowWrite> writes;
    QSet<QUuid> lookUp;
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (LogListEntry *entry : *list) {
            if (!isAddressable(entry)) {
                qWarning() << "No chain id or sequence id in entry - can't insert/update";
                continue;
            }
            if (!leftWork(*entry))
                continue;
            for (Record &record : entry->records()) {
                if (record.logEntryID() >= 1)
                    continue;
                // Rows get theirs when they are made; a record added to a row
                // later gets it here, before its first try.
                if (record.uuid().isNull())
                    record.setUuid(QUuid::createUuid());
                offered.insert(record.uuid());
                if (lookUpFirst.contains(record.uuid()))
                    lookUp.insert(record.uuid());
            }
            writes.append({ entry->id(), *entry, *entry });
        }
    }
    const QList<PendingDeletion> deletions = pendingDeletions;
    if (writes.isEmpty() && deletions.isEmpty()) {
        lastPassLeftWork = false;
        return;
    }
    const Media::FrameRate rate =
        sequences.isEmpty() || !sequences.first() ? Media::FrameRate() : sequences.first()->frameRate();
    passRunning = true;
    passClock.start();
    slowPassTimer.start();
    request<PassOutcome>(
        [rate, writes, deletions, lookUp](RequestState &state) {
            return runPass(state, rate, writes, deletions, lookUp);
        },
        [this](const PassOutcome &outcome) { applyPass(outcome); });
    publish();
}

void LoggingModelPrivate::applyPass(const PassOutcome &outcome)
{
    bool left = false;
    int writesRefused = 0;
    for (const RowWrite &write : outcome.rows) {
        // The row may have gone meanwhile: its deletion was queued then.
        LogListEntry *entry = findLocal(write.localId);
        if (!write.refused.isEmpty()) {
            ++writesRefused;
            Util::UserNotices::reportRefusal(refusedWhat(write.sent), write.refused);
            // A new entry the server will not take exists nowhere else: kept, it
            // would be offered again for ever.
            if (entry && !write.after.isStored() && dropUnstored(entry, write.after))
                continue;
        }
        left = left || leftWork(write.after);
        if (!entry)
            continue;
        const QList<Record> &sent = write.sent.records();
        const QList<Record> &after = write.after.records();
        bool newId = false;
        for (int i = 0; i < entry->records().size() && i < sent.size() && i < after.size(); ++i) {
            Record &mine = entry->records()[i];
            const Record &stored = after.at(i);
            if (mine.captureID() != sent.at(i).captureID() || stored.logEntryID() < 1)
                continue;
            if (mine.logEntryID() < 1) {
                // The same record: a row put back under its former local id (an
                // undone removal) holds new records, which this answer is not for.
                if (mine.uuid().isNull() || mine.uuid() != sent.at(i).uuid())
                    continue;
                mine.setLogEntryID(stored.logEntryID());
                newId = true;
            } else if (mine.logEntryID() != stored.logEntryID()) {
                continue;
            }
            // A field counts as stored when the provider cleared its mark and the
            // row still holds the value that was sent: one edited meanwhile keeps
            // its mark and goes out with the next pass.
            if (!stored.isFieldModified(Record::ThumbnailField) && sameField(mine, sent.at(i), Record::ThumbnailField))
                mine.setThumbnailName(stored.thumbnailName());
            for (int field : sent.at(i).modifiedFields()) {
                if (!stored.isFieldModified(field) && sameField(mine, sent.at(i), field))
                    mine.unmarkModified(field);
            }
            for (const QString &key : sent.at(i).modifiedCustomFields()) {
                if (!stored.isCustomModified(key) && sameCustom(mine, sent.at(i), key))
                    mine.unmarkCustomModified(key);
            }
        }
        const int row = rowOf(entry);
        if (row >= 0 && newId)
            announceRow(row, 0, 3);
        if (row < 0 && !isUnsent(entry)) {
            detached.removeOne(entry);
            delete entry;
        }
    }
    int refused = 0;
    for (const DeletionOutcome &done : outcome.deletions) {
        left = left || (!done.done && !done.refused);
        for (int i = 0; i < pendingDeletions.size(); ++i) {
            PendingDeletion &pending = pendingDeletions[i];
            if (!pending.sameAs(done.deletion))
                continue;
            if (pending.dbId < 1 && done.resolvedId >= 1)
                pending.dbId = done.resolvedId;
            if (done.refused) {
                // Asking again would be refused again: the deletion is dropped and
                // the row is read back from the server, which keeps it.
                ++refused;
                if (pending.dbId >= 1 && pending.row >= 0)
                    refusedRows.insert(pending.dbId, pending.row);
                pendingDeletions.removeAt(i);
            } else if (done.done) {
                if (pending.dbId >= 1)
                    deleted.insert(pending.dbId);
                pendingDeletions.removeAt(i);
            }
            break;
        }
    }
    passRunning = false;
    slowPassTimer.stop();
    lastPassLeftWork = left;
    publish();
    // The rows read back show what the server keeps in place of what it refused.
    if (refused > 0 || writesRefused > 0)
        postLoad();
    if (refused > 0)
        emit q->deletionRefused(refused);
    emit q->passFinished();
    if (passAgain) {
        passAgain = false;
        writePass();
    }
}

void LoggingModel::writeChanges()
{
    d->writePass();
}

bool LoggingModel::flush(int milliseconds)
{
    d->writePass();
    // A service known to be away is not waited for at all.
    if (d->passRunning && !d->waiting) {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        const QMetaObject::Connection finished = connect(this, &LoggingModel::passFinished, &loop, [this, &loop] {
            if (!d->passRunning && !d->passAgain)
                loop.quit();
        });
        bound.start(qMax(0, milliseconds));
        loop.exec();
        disconnect(finished);
    }
    d->publish();
    return d->unsentCount() == 0;
}

int LoggingModel::unsentCount() const
{
    return d->unsentCount();
}

bool LoggingModel::isWaitingForService() const
{
    return d->waiting;
}

bool LoggingModel::isIdle() const
{
    return !d->passRunning && !d->passAgain && !d->loading && d->fetches == 0;
}

void LoggingModel::setWriteInterval(int milliseconds)
{
    d->writeInterval = qMax(1, milliseconds);
    d->startTimer();
}

int LoggingModel::writeInterval() const
{
    return d->writeInterval;
}

QList<int> LoggingModel::pendingDeletions() const
{
    QList<int> ids;
    for (const PendingDeletion &deletion : qAsConst(d->pendingDeletions)) {
        if (deletion.dbId >= 1)
            ids.append(deletion.dbId);
    }
    return ids;
}

} // namespace Logging
