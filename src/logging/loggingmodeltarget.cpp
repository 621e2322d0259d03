// The logging target: its sequences, the read of their stored entries, and
// the places of the markers on the timeline.

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "assets/clip.h"
#include "logging/logdataproviderinterface.h"
#include "util/stoprequest.h"
#include "widgets/kelmsignals.h"

#include <QDebug>
#include <QMultiMap>

namespace Logging {

namespace {

// What one read needs, as plain values: the request that carries them does not have to reach into
// the model's sequences while it runs.
struct LoadSource
{
    int kind;
    int id;
    QString text;
    Media::FrameRate rate;
};

// The entries are held by value, so the outcome can be passed on without anyone having to free
// them. A failed outcome may still carry the entries that were read.
struct LoadOutcome
{
    QList<LogListEntry> entries;
    bool failed = false;
};

// Works through the sources on the provider of the request state. A stop request ends the loop
// early and counts as a failure, so the target is read again later instead of passing for fully
// loaded.
LoadOutcome runLoad(RequestState &state, const QList<LoadSource> &sources)
{
    LoadOutcome outcome;
    for (const LoadSource &source : sources) {
        if (Util::stopRequested()) {
            outcome.failed = true;
            break;
        }
        state.provider->open(source.rate);
        const QList<LogListEntry *> entries = state.provider->fetchEntries(source.kind, source.id, source.text);
        // A failed source does not end the loop: with three sources and the second failing, the
        // entries of the first and third still reach the rows.
        if (state.provider->readFailed())
            outcome.failed = true;
        // The fetched entries belong to this loop, which copies them into the outcome and frees
        // them.
        for (LogListEntry *entry : entries) {
            outcome.entries.append(*entry);
            delete entry;
        }
    }
    return outcome;
}

} // namespace

void LoggingModelPrivate::setLoadState(LoggingModel::LoadState state)
{
    // Setting the same state again is silent, so listeners hear about real changes only.
    if (state == loadState)
        return;
    loadState = state;
    emit q->loadStateChanged();
}

// The ids under which a sequence's entries are stored, by precedence: its ganged ids, then its own
// id for a marker sequence, then its single log id. A null sequence gives an empty list, which
// showsCapture relies on.
QList<int> LoggingModelPrivate::logIdsOf(const Kelm::SequencePtr &sequence)
{
    if (!sequence)
        return {};
    const QList<int> ganged = sequence->logIDs();
    if (!ganged.isEmpty())
        return ganged;
    // A sequence whose markers are shown is addressed by its own id.
    if (sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE)
        return { sequence->id() };
    return { sequence->logID() };
}

// The first marker sequence of the target decides; -1 means that there is none.
int LoggingModelPrivate::markerSequenceId() const
{
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (sequence && sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE)
            return sequence->id();
    }
    return -1;
}

Kelm::SequencePtr LoggingModelPrivate::markerSequence() const
{
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (sequence && sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE)
            return sequence;
    }
    return {};
}

// Works out a marker's time from its place in a sequence entry and writes it to the records as
// both in and out time. Returns whether a record changed, so that callers announce just those
// rows. Without a marker sequence, or when the place lies in no entry, the time is invalid and
// replaces the former one.
bool LoggingModelPrivate::placeMarker(LogListEntry *entry)
{
    // Ordinary entries, and markers without a sequence entry, keep the times they have.
    if (!entry->isMarker() || entry->markerEntryId() < 1)
        return false;
    const Kelm::SequencePtr sequence = markerSequence();
    const Media::Timecode time =
        sequence ? sequence->toSequenceTime(entry->markerEntryId(), entry->markerTimeInEntry()) : Media::Timecode();
    const int dbId = entry->logEntryId();
    // Once placed, the marker leaves the set, so losing its place later is warned about again.
    // While it stays in the set, repeated attempts do not repeat the warning.
    if (time.isValid()) {
        unplacedMarkers.remove(dbId);
    } else if (sequence && sequence->entryCount() > 0 && !unplacedMarkers.contains(dbId)) {
        // Shown without a time rather than at a wrong one; the next change of
        // the sequence's entries places it again.
        unplacedMarkers.insert(dbId);
        qWarning() << "LoggingModel: marker" << dbId << "lies in no entry of the sequence (entry"
                   << entry->markerEntryId() << "at" << entry->markerTimeInEntry().toString(0) << ") - shown without a time";
    }
    bool changed = false;
    for (Record &record : entry->records()) {
        if (record.inTime() == time && record.outTime() == time)
            continue;
        changed = true;
        // A marker is one frame; its place is the server's, never this row's
        // change to write.
        record.setInTime(time);
        record.setOutTime(time);
        record.unmarkModified(Record::InTimeField);
        record.unmarkModified(Record::OutTimeField);
    }
    return changed;
}

// Places the markers again after the entries of the marker sequence changed. Views and the other
// listeners are told about a row only if its times differ from before.
void LoggingModelPrivate::onMarkerTimesChanged()
{
    for (int row = 0; row < rows.size(); ++row) {
        LogListEntry *entry = rows.at(row);
        if (!placeMarker(entry))
            continue;
        emit q->dataChanged(q->index(row, LoggingModel::InColumn), q->index(row, LoggingModel::OutColumn));
        emit KelmSignals::instance()->signalLogUpdated(entry->id());
    }
}

// False for a null sequence, whose id list is empty. The callers below depend on this: they use
// the sequence without a null check once this has returned true.
bool LoggingModelPrivate::showsCapture(const Kelm::SequencePtr &sequence, int captureId) const
{
    return logIdsOf(sequence).contains(captureId);
}

// One matching record is enough, so a row with several captures counts as shown when the target
// covers just one of them. setSequences decides by this which detached rows come back.
bool LoggingModelPrivate::showsAnyCapture(const LogListEntry *entry) const
{
    for (const Kelm::SequencePtr &sequence : sequences) {
        for (const Record &record : entry->records()) {
            if (showsCapture(sequence, record.captureID()))
                return true;
        }
    }
    return false;
}

// The period of the first sequence that shows the entry's capture and has a valid start; an empty
// period if none does.
Media::TimecodePeriod LoggingModelPrivate::periodOf(const LogListEntry *entry) const
{
    const int captureId = entry->captureId();
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (!showsCapture(sequence, captureId))
            continue;
        const Media::Timecode start = sequence->startTimecode();
        if (!start.isValid())
            continue;
        const Media::Timecode end = sequence->endTimecode();
        // Without a valid end the period closes one frame before its own start: at 25 frames per
        // second, a start of 10:00:00:00 gives an end of 09:59:59:24 and so spans midnight.
        if (end.isValid())
            return Media::TimecodePeriod(start, end);
        // Still recording: the day from the start.
        return Media::TimecodePeriod(start, start - 1);
    }
    return {};
}

// Finds the clip that covers a time on the entry's capture. Sequences and their entries are
// searched in order and the first match wins; an unset time or no match gives a null clip.
Kelm::ClipPtr LoggingModelPrivate::clipUnder(const LogListEntry *entry, const Media::Timecode &time) const
{
    if (isUnset(time))
        return {};
    const int captureId = entry->captureId();
    for (const Kelm::SequencePtr &sequence : sequences) {
        if (!showsCapture(sequence, captureId))
            continue;
        for (const Kelm::SequenceEntry &sequenceEntry : sequence->entries()) {
            const Kelm::ClipPtr clip = sequenceEntry.clip();
            if (!clip || !clip->isValid())
                continue;
            const Media::Timecode start = clip->startTimecode();
            const Media::Timecode end = clip->endTimecode();
            // A clip lacking a valid start or end cannot be compared with the time and is passed
            // over.
            if (!start.isValid() || !end.isValid())
                continue;
            if (Media::TimecodePeriod(start, end).contains(time))
                return clip;
        }
    }
    return {};
}

// Midnight counted at the frame rate of the first sequence; without a first sequence there is no
// rate to use and a default timecode is returned.
Media::Timecode LoggingModelPrivate::unsetTime() const
{
    if (sequences.isEmpty() || !sequences.first())
        return {};
    return Media::Timecode(0, 0, 0, 0, sequences.first()->frameRate());
}

// Collects what to read from the current sequences and posts it as one request, whose answer goes
// to applyLoad. Called for a new target, from the timer after a failed read, and after the server
// refused a write or deletion.
void LoggingModelPrivate::postLoad()
{
    if (!queue || sequences.isEmpty())
        return;
    QList<LoadSource> sources;
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (!sequence)
            continue;
        const bool markers = sequence->type() == Kelm::Sequence::SEQUENCE_DATABASE;
        for (int id : logIdsOf(sequence)) {
            sources.append({ sequence->type(), id, sequence->projectName(), sequence->frameRate() });
            // Markers are read once per sequence, under the first id. A log sequence ganged over
            // the ids 7, 8 and 9 gives three sources instead.
            if (markers)
                break;
        }
    }
    // The answer carries this number, so one still under way for an earlier read no longer matches
    // and is dropped.
    const int generation = ++loadGeneration;
    // While this is set, the timer does not post another read of a failed target.
    loading = true;
    loadFailed = false;
    // A retry keeps showing the failure until an answer arrives, so the state does not flip
    // between failed and reading with each attempt.
    if (loadState != LoggingModel::ReadFailed)
        setLoadState(LoggingModel::Reading);
    request<LoadOutcome>([sources](RequestState &state) { return runLoad(state, sources); },
                         [this, generation](const LoadOutcome &outcome) {
                             applyLoad(generation, outcome.entries, outcome.failed);
                         });
}

// Brings the entries read into the rows. An entry is merged into the row that has its id, skipped
// if it was removed here, matched to a row still waiting for its id, put back where a refused
// deletion took it from, or else appended. The order of these checks matters, as the first that
// fits ends the search.
void LoggingModelPrivate::applyLoad(int generation, const QList<LogListEntry> &entries, bool failed)
{
    // An answer for an earlier target.
    if (generation != loadGeneration)
        return;
    // Cleared only after the generation check: an outdated answer must not end the wait for the
    // newer read.
    loading = false;
    // onTimeout looks at this flag and posts the read again.
    loadFailed = failed;
    if (failed)
        qWarning() << "LoggingModel: the entries of the logging target could not be read; reading again";
    setLoadState(failed ? LoggingModel::ReadFailed : LoggingModel::Loaded);
    QList<LogListEntry *> fresh;
    // Keyed by former row. Several entries can share a key: removing row 3 twice in succession
    // takes two different entries from row 3, and both must come back.
    QMultiMap<int, LogListEntry *> returned;
    // A copy, because placing the marker writes to the entry. It is placed before the merge so
    // that the row receives the resolved times.
    for (LogListEntry loaded : entries) {
        placeMarker(&loaded);
        const Record &theirs = loaded.record(-1);
        const int dbId = theirs.logEntryID();
        const int row = rowOfDbId(dbId);
        if (row >= 0) {
            // Read again after a failure, or a row kept with unsent changes.
            rows.at(row)->setMarkerPlace(loaded.markerEntryId(), loaded.markerTimeInEntry());
            mergeFromServer(rows.at(row), dbId, theirs, theirs.thumbnailImage());
            announceRow(row, 0, 3);
            continue;
        }
        // The server may still return an entry whose deletion is waiting or was done after the
        // read began; without this check the removed row would reappear. The uuid is compared too,
        // since a deletion can be queued before the row has learned its id.
        bool removedHere = deleted.contains(dbId);
        for (const PendingDeletion &deletion : qAsConst(pendingDeletions))
            removedHere = removedHere || deletion.dbId == dbId || (!theirs.uuid().isNull() && deletion.uuid == theirs.uuid());
        if (removedHere)
            continue;
        // A record the server has stored may be read back before the answer to its creation
        // reaches the row. The row then takes over the id; appending the entry would show it
        // twice.
        const int adopter = rowOfUnstoredUuid(theirs.uuid());
        if (adopter >= 0) {
            adoptId(rows.at(adopter), theirs.uuid(), dbId);
            announceRow(adopter, 0, 3);
            continue;
        }
        if (refusedRows.contains(dbId))
            returned.insert(refusedRows.value(dbId), new LogListEntry(loaded));
        else
            fresh.append(new LogListEntry(loaded));
    }
    // After a failed read the places are kept, because the entries they belong to may not have
    // been returned yet.
    if (!failed)
        refusedRows.clear();
    // An empty insertion would announce a last row before the first. With 5 rows and 2 fresh
    // entries, rows 5 to 6 are announced.
    if (!fresh.isEmpty()) {
        q->beginInsertRows(QModelIndex(), rows.size(), rows.size() + fresh.size() - 1);
        rows.append(fresh);
        q->endInsertRows();
    }
    // In the order of their rows, so that each lands where it stood.
    for (auto it = returned.cbegin(); it != returned.cend(); ++it) {
        // The list may have become shorter since the removal: an entry from row 9 goes to the end
        // of a list of 6.
        const int row = qMin(it.key(), rows.size());
        q->beginInsertRows(QModelIndex(), row, row);
        rows.insert(row, it.value());
        q->endInsertRows();
    }
    // A sorted view puts an inserted row after those it ties with; sorted
    // again, ties keep the rows' order, so the row takes its old place.
    if (!returned.isEmpty()) {
        emit q->layoutAboutToBeChanged();
        emit q->layoutChanged();
    }
    publish();
    emit q->loaded();
}

void LoggingModelPrivate::onSequenceValidChanged(bool valid)
{
    Q_UNUSED(valid);
    // Thumbnails are refreshed whichever way the validity changed; with no rows there would be no
    // valid last index.
    if (!rows.isEmpty())
        emit q->dataChanged(q->index(0, LoggingModel::ThumbColumn), q->index(rows.size() - 1, LoggingModel::ThumbColumn));
}

// Cuts the entry's range into one piece per clip it runs through. For clips of 10:00:00:00 to
// 10:00:59:24 and 10:01:00:00 to 10:01:59:24, a range from 10:00:50:00 to 10:01:05:00 gives
// 10:00:50:00 to 10:00:59:24 and 10:01:00:00 to 10:01:05:00. An invalid range gives an empty list.
QList<Kelm::SequenceEntry> LoggingModel::clipRanges(const LogListEntry *entry) const
{
    QList<Kelm::SequenceEntry> ranges;
    Media::Timecode start = entry->inTime();
    const Media::Timecode end = entry->outTime();
    if (!Media::TimecodePeriod(start, end).isValid())
        return ranges;
    for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
        if (!d->showsCapture(sequence, entry->captureId()))
            continue;
        for (const Kelm::SequenceEntry &sequenceEntry : sequence->entries()) {
            const Kelm::ClipPtr clip = sequenceEntry.clip();
            if (!clip || !clip->isValid() || !clip->startTimecode().isValid() || !clip->endTimecode().isValid())
                continue;
            const Media::TimecodePeriod clipPeriod(clip->startTimecode(), clip->endTimecode());
            // The start moves forward as pieces are cut, so this picks the clip in which the
            // remaining range begins. Clips are visited once, in the order of the sequence's
            // entries.
            if (!clipPeriod.contains(start))
                continue;
            const Media::Timecode rangeEnd = clipPeriod.contains(end) ? end : clip->endTimecode();
            qDebug() << clip->displayName(0) << start.toString(0) << rangeEnd.toString(0);
            ranges.append(Kelm::SequenceEntry(clip, start, rangeEnd, entry->name(), QImage(), entry->comment()));
            if (rangeEnd == end)
                break;
            // The rest of the range continues in the next clip.
            start = clip->endTimecode() + 1;
        }
    }
    return ranges;
}

Kelm::SequencePtrList LoggingModel::sequences() const
{
    return d->sequences;
}

LoggingModel::LoadState LoggingModel::loadState() const
{
    return d->loadState;
}

QString LoggingModel::loadStateText() const
{
    switch (d->loadState) {
    case Reading:
        return tr("Reading the stored entries from the metadata service...");
    case ReadFailed:
        return tr("The stored entries could not be read from the metadata service: trying again. "
                  "Entries logged meanwhile are kept and stored.");
    case Loaded:
        break;
    }
    // Once loaded there is nothing to report, and the text is empty.
    return QString();
}

// Switches the model to another target. The former rows are written, freed or set aside, the
// sequences replaced, rows set aside earlier brought back if the new target shows them, and the
// stored entries requested. The whole change lies within one model reset.
void LoggingModel::setSequences(const Kelm::SequencePtrList &sequences)
{
    // Comes first, while the rows and the former sequences' frame rate are still in place. The
    // pass works on copies, so rows can be freed while it runs.
    d->writePass();
    beginResetModel();
    d->reloadColumns();
    // Rows whose changes the server has not stored yet stay, out of sight, and
    // are still written; the others are read again with their target.
    for (LogListEntry *row : qAsConst(d->rows)) {
        if (d->isUnsent(row))
            d->detached.append(row);
        else
            delete row;
    }
    d->rows.clear();
    // Without this, a former sequence that lives on would still call the model, and one that
    // belongs to both targets would be connected twice.
    for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
        if (sequence)
            disconnect(sequence.data(), nullptr, d, nullptr);
    }
    // Has to precede the loop over the detached rows, since showsAnyCapture looks at the new
    // sequences.
    d->sequences = sequences;
    d->unplacedMarkers.clear();
    for (auto it = d->detached.begin(); it != d->detached.end();) {
        if (d->showsAnyCapture(*it)) {
            d->rows.append(*it);
            it = d->detached.erase(it);
        } else {
            ++it;
        }
    }
    // An answer for the former target is dropped.
    ++d->loadGeneration;
    // The dropped answer will not reset these flags in applyLoad, so it is done here; a loading
    // flag left set would keep the timer from retrying.
    d->loading = false;
    d->loadFailed = false;
    d->setLoadState(LoggingModel::Loaded);
    if (!sequences.isEmpty()) {
        // Without a provider the sequences are still taken over, but nothing is connected or read.
        if (!d->provider) {
            qWarning() << "LoggingModel::sync - no log provider, can't sync";
        } else {
            for (const Kelm::SequencePtr &sequence : sequences) {
                if (!sequence)
                    continue;
                connect(sequence.data(), &Kelm::Sequence::validChanged, d, &LoggingModelPrivate::onSequenceValidChanged);
                if (sequence->type() != Kelm::Sequence::SEQUENCE_DATABASE)
                    continue;
                // Entries read again, added, removed, moved or trimmed.
                connect(sequence.data(), &Kelm::Sequence::timeAdded, d, &LoggingModelPrivate::onMarkerTimesChanged);
                connect(sequence.data(), &Kelm::Sequence::timeRemoved, d, &LoggingModelPrivate::onMarkerTimesChanged);
                connect(sequence.data(), &Kelm::Sequence::timeMoved, d, &LoggingModelPrivate::onMarkerTimesChanged);
                connect(sequence.data(), &Kelm::Sequence::entriesChanged, d,
                        &LoggingModelPrivate::onMarkerTimesChanged);
            }
            // Posted once after the loop, as a single request covers the sequences together.
            d->postLoad();
        }
    }
    endResetModel();
}

} // namespace Logging
