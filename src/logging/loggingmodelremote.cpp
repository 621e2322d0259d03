// Other clients' changes, as the server announces them, merged into the rows.

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "logging/logdataproviderinterface.h"
#include "util/stoprequest.h"
#include "widgets/kelmsignals.h"

#include <QDebug>

namespace Logging {

void LoggingModelPrivate::adoptId(LogListEntry *entry, const QUuid &uuid, int dbId)
{
    for (Record &record : entry->records()) {
        if (record.logEntryID() < 1 && record.uuid() == uuid)
            record.setLogEntryID(dbId);
    }
}

void LoggingModelPrivate::mergeFromServer(LogListEntry *entry, int dbId, const Record &theirs, const QImage &image)
{
    for (Record &mine : entry->records()) {
        if (mine.logEntryID() != dbId)
            continue;
        // A field changed here and not yet written is newer than what the server
        // announces: it stays, with its mark, and goes out with the next pass.
        const QSet<int> unsent = mine.modifiedFields();
        const QSet<QString> unsentCustom = mine.modifiedCustomFields();
        auto take = [&](int field, auto apply) {
            if (!unsent.contains(field))
                apply();
        };
        take(Record::InTimeField, [&] { mine.setInTime(theirs.inTime()); });
        take(Record::OutTimeField, [&] { mine.setOutTime(theirs.outTime()); });
        take(Record::MarkTimeField, [&] { mine.setMarkTime(theirs.markTime()); });
        take(Record::NameField, [&] { mine.setName(theirs.name()); });
        take(Record::EventField, [&] { mine.setEvent(theirs.event()); });
        take(Record::CommentField, [&] { mine.setComment(theirs.comment()); });
        take(Record::RatingField, [&] { mine.setRating(theirs.rating()); });
        take(Record::ColorField, [&] { mine.setColor(theirs.color()); });
        take(Record::ThumbnailField, [&] {
            // The picture of the name the row holds is the one it shows already.
            if (theirs.thumbnailName() == mine.thumbnailName() && mine.hasThumbnailImage())
                return;
            mine.setThumbnailName(theirs.thumbnailName());
            mine.setThumbnailImage(image);
        });
        QVariantMap custom = theirs.custom();
        for (const QString &key : unsentCustom) {
            if (mine.custom().contains(key))
                custom.insert(key, mine.custom().value(key));
            else
                custom.remove(key);
        }
        mine.setCustom(custom);
        mine.clearModified();
        for (int field : unsent)
            mine.markModified(field);
        for (const QString &key : unsentCustom)
            mine.markCustomModified(key);
    }
}

void LoggingModelPrivate::onRemoteLogEntryAdded(int captureId, int dbId)
{
    if (!provider) {
        qWarning() << "LoggingModel::onRemoteLogEntryAdded - no log provider, can't add";
        return;
    }
    if (sequences.isEmpty())
        return;
    QList<int> kinds;
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (showsCapture(sequence, captureId) && rowOfDbId(dbId) < 0)
            kinds.append(sequence->type());
    }
    if (kinds.isEmpty() || !queue) {
        emit q->remoteLogEntryChangeStart();
        emit q->remoteLogEntryChangeEnd();
        return;
    }
    // Read behind the writes asked for before: the answer of this client's own
    // creation reaches the rows first.
    ++fetches;
    request<QList<LogListEntry>>(
        [kinds, dbId](RequestState &state) {
            QList<LogListEntry> fetched;
            for (int kind : kinds) {
                if (Util::stopRequested())
                    break;
                if (LogListEntry *entry = state.provider->fetchEntry(kind, dbId, false)) {
                    fetched.append(*entry);
                    delete entry;
                }
            }
            return fetched;
        },
        [this, captureId, dbId](const QList<LogListEntry> &fetched) {
            --fetches;
            applyRemoteAdd(captureId, dbId, fetched);
        });
}

void LoggingModelPrivate::applyRemoteAdd(int captureId, int dbId, const QList<LogListEntry> &fetched)
{
    emit q->remoteLogEntryChangeStart();
    for (const LogListEntry &one : fetched) {
        bool shown = false;
        for (const Kelm::SequencePtr &sequence : qAsConst(sequences))
            shown = shown || showsCapture(sequence, captureId);
        if (!shown || rowOfDbId(dbId) >= 0 || deleted.contains(dbId))
            continue;
        const QUuid uuid = one.record(-1).uuid();
        // A record removed here before its creation's answer came: the deletion
        // now knows its id, and no row comes back.
        bool removedHere = false;
        for (PendingDeletion &deletion : pendingDeletions) {
            if (deletion.dbId == dbId || (!uuid.isNull() && deletion.uuid == uuid)) {
                deletion.dbId = dbId;
                removedHere = true;
            }
        }
        if (removedHere)
            continue;
        // Our own entry whose creation answer was lost: the server holds it under
        // the uuid the row sent, so the row takes the id instead of a second row
        // appearing (and the next pass posting it again).
        const int adopter = rowOfUnstoredUuid(uuid);
        if (adopter >= 0) {
            adoptId(rows.at(adopter), uuid, dbId);
            announceRow(adopter, 0, 3);
            continue;
        }
        auto *entry = new LogListEntry(one);
        placeMarker(entry);
        appendRow(entry);
        emit KelmSignals::instance()->signalLogAdded(entry->id());
    }
    emit q->remoteLogEntryChangeEnd();
    changed();
}

void LoggingModelPrivate::onRemoteLogEntryUpdated(int captureId, int dbId)
{
    if (!provider) {
        qWarning() << "LoggingModel::onRemoteLogEntryUpdated - no log provider, can't update";
        return;
    }
    if (sequences.isEmpty() || rowOfDbId(dbId) < 0)
        return;
    QList<int> kinds;
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (showsCapture(sequence, captureId))
            kinds.append(sequence->type());
    }
    if (kinds.isEmpty() || !queue)
        return;
    // A picture is known by its name: one the row holds already is not fetched
    // again (each announcement of the row's own change would otherwise bring a
    // copy, and undo steps keep the one it replaced for the rest of the run).
    QString heldPicture;
    for (const Record &record : rows.at(rowOfDbId(dbId))->records()) {
        if (record.logEntryID() == dbId && record.hasThumbnailImage())
            heldPicture = record.thumbnailName();
    }
    ++fetches;
    request<LogListEntry>(
        [kinds, dbId, heldPicture](RequestState &state) {
            for (int kind : kinds) {
                if (Util::stopRequested())
                    break;
                LogListEntry *entry = state.provider->fetchEntry(kind, dbId, true);
                if (!entry)
                    break;
                if (entry->logEntryId() != dbId) {
                    delete entry;
                    continue;
                }
                // The picture too, here rather than when the row is painted.
                if (heldPicture.isEmpty() || entry->thumbnailName() != heldPicture)
                    entry->thumbnail(-1);
                LogListEntry fetched(*entry);
                delete entry;
                return fetched;
            }
            return LogListEntry();
        },
        [this, dbId](const LogListEntry &fetched) {
            --fetches;
            if (fetched.isValid())
                applyRemoteUpdate(dbId, fetched);
        });
}

void LoggingModelPrivate::applyRemoteUpdate(int dbId, const LogListEntry &fetched)
{
    const int row = rowOfDbId(dbId);
    if (row < 0)
        return;
    LogListEntry *entry = rows.at(row);
    LogListEntry placed = fetched;
    placeMarker(&placed);
    entry->setMarkerPlace(placed.markerEntryId(), placed.markerTimeInEntry());
    const Record &theirs = placed.record(-1);
    mergeFromServer(entry, dbId, theirs, theirs.thumbnailImage());
    announceRow(row, 0, 3);
    emit KelmSignals::instance()->signalLogUpdated(entry->id());
}

void LoggingModelPrivate::onRemoteLogEntryDeleted(int captureId, int dbId)
{
    Q_UNUSED(captureId);
    if (!provider) {
        qWarning() << "LoggingModel::onRemoteLogEntryDeleted - no log provider, can't delete";
        return;
    }
    if (sequences.isEmpty())
        return;
    const int row = rowOfDbId(dbId);
    if (row < 0)
        return;
    LogListEntry *entry = rows.at(row);
    if (entry->recordCount() > 1) {
        // One capture's record of a ganged entry: the others stay.
        for (int i = 0; i < entry->records().size(); ++i) {
            if (entry->records().at(i).logEntryID() == dbId) {
                entry->records().removeAt(i);
                break;
            }
        }
        announceRow(row, 0, q->columnCount() - 1);
        emit KelmSignals::instance()->signalLogUpdated(entry->id());
        return;
    }
    q->beginRemoveRows(QModelIndex(), row, row);
    rows.removeAt(row);
    q->endRemoveRows();
    emit KelmSignals::instance()->signalLogRemoved(entry->id());
    delete entry;
}

void LoggingModel::connectRemoteChanges(QObject *source)
{
    if (!source)
        return;
    connect(source, SIGNAL(clipLogEntryAdded(int, int)), d, SLOT(onRemoteLogEntryAdded(int, int)), Qt::UniqueConnection);
    connect(source, SIGNAL(clipLogEntryUpdated(int, int)), d, SLOT(onRemoteLogEntryUpdated(int, int)),
            Qt::UniqueConnection);
    connect(source, SIGNAL(clipLogEntryDeleted(int, int)), d, SLOT(onRemoteLogEntryDeleted(int, int)),
            Qt::UniqueConnection);
}

} // namespace Logging
