// The model's part of the write journal: what the server has not stored yet,
// kept for the next run and taken back from an earlier one.

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "logging/logdataproviderinterface.h"
#include "logging/writejournal.h"
#include "util/imageutils.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace Logging {

namespace {

// The journal's items of this road: one per unsent entry and one per deletion.
const QString logRoad = QStringLiteral("log");
// These words are written into the journal and compared when it is read. If one is changed, items
// saved under the old word are skipped as an unknown kind.
const QString entryKind = QStringLiteral("entry");
const QString deletionKind = QStringLiteral("deletion");
// A row holds a record per capture logged together; no console gangs more.
constexpr int maxJournalRecords = 64;

// The field numbers accepted from a journal. A number not listed here is dropped on reading, so a
// new record field must be added, or its unsent change would no longer be marked after a restart.
const int knownFields[] = { Record::ThumbnailField, Record::InTimeField,   Record::MarkTimeField,
                            Record::OutTimeField,   Record::CreatedDateField, Record::CommentField,
                            Record::RatingField,    Record::NameField,     Record::UserField,
                            Record::ColorField,     Record::SourceField,   Record::SourceMetadataField,
                            Record::EventField,     Record::ApprovedField };

//! \a pictures keeps the encoded pictures by image, so that a picture is encoded
//! once however often the journal is brought up to date; \a used collects the
//! images the item holds.
QVariantMap entryItem(const LogListEntry &entry, QHash<qint64, QString> *pictures, QSet<qint64> *used)
{
    // Each record is saved with the names of its modified fields, since those tell the next run
    // what still has to be sent.
    QVariantList records;
    for (const Record &record : entry.records()) {
        QVariantMap item;
        item.insert(QStringLiteral("record"), record.toJSON(0));
        QVariantList fields;
        for (int field : record.modifiedFields())
            fields.append(field);
        item.insert(QStringLiteral("modified"), fields);
        item.insert(QStringLiteral("modifiedCustom"), QStringList(record.modifiedCustomFields().values()));
        // A picture not uploaded yet exists nowhere else.
        if (record.isFieldModified(Record::ThumbnailField) && record.hasThumbnailImage()) {
            const qint64 key = qint64(record.thumbnailKey());
            auto known = pictures->constFind(key);
            if (known == pictures->constEnd())
                known = pictures->insert(key, QString::fromLatin1(record.thumbnailPng().toBase64()));
            item.insert(QStringLiteral("picture"), *known);
            used->insert(key);
        }
        records.append(item);
    }
    return { { QStringLiteral("road"), logRoad },
             { QStringLiteral("kind"), entryKind },
             { QStringLiteral("marker"), entry.isMarker() },
             { QStringLiteral("records"), records } };
}

//! The row an entry item stands for; false (with a warning) for an item that is
//! not one this program writes.
bool entryFromItem(const QVariantMap &item, LogListEntry *entry)
{
    // The caller's entry is written only after every record has passed, so one unreadable record
    // rejects the whole row and leaves that entry untouched.
    const QVariantList items = item.value(QStringLiteral("records")).toList();
    if (items.isEmpty() || items.size() > maxJournalRecords) {
        qWarning() << "LoggingModel::takeJournal: an entry with" << items.size() << "records is skipped";
        return false;
    }
    const bool marker = item.value(QStringLiteral("marker")).toBool();
    QList<Record> records;
    for (const QVariant &value : items) {
        const QVariantMap map = value.toMap();
        Record record;
        // Only a marker may have a record without a capture id of at least 1.
        if (!record.fromJSON(map.value(QStringLiteral("record"))) || (!marker && record.captureID() < 1)) {
            qWarning() << "LoggingModel::takeJournal: an entry without a readable record is skipped";
            return false;
        }
        const QByteArray png = QByteArray::fromBase64(map.value(QStringLiteral("picture")).toString().toLatin1());
        const QImage picture = png.isEmpty() ? QImage() : Util::pictureFromData(png, Util::shownPictureBox(), "PNG");
        if (!picture.isNull())
            record.setThumbnailImage(picture);
        // The marks are cleared after the record and picture are filled in and before the saved
        // ones are set, so that exactly the saved marks remain.
        record.clearModified();
        for (const QVariant &field : map.value(QStringLiteral("modified")).toList()) {
            const int number = field.toInt();
            if (std::find(std::begin(knownFields), std::end(knownFields), number) != std::end(knownFields))
                record.markModified(number);
        }
        for (const QString &key : map.value(QStringLiteral("modifiedCustom")).toStringList())
            record.markCustomModified(key);
        records.append(record);
    }
    *entry = LogListEntry(records.first());
    // The entry is built from the first record, then its list is replaced by the full one, so the
    // first record is not held twice.
    entry->records() = records;
    entry->setMarker(marker);
    return true;
}

// Both the database id and the uuid are kept, as either can name the record to delete.
QVariantMap deletionItem(const PendingDeletion &deletion)
{
    return { { QStringLiteral("road"), logRoad },
             { QStringLiteral("kind"), deletionKind },
             { QStringLiteral("id"), deletion.dbId },
             { QStringLiteral("uuid"), deletion.uuid.toString(QUuid::WithoutBraces) },
             { QStringLiteral("capture"), deletion.captureId },
             { QStringLiteral("marker"), deletion.marker } };
}

bool deletionFromItem(const QVariantMap &item, PendingDeletion *deletion)
{
    bool idOk = false;
    bool captureOk = false;
    const qlonglong id = item.value(QStringLiteral("id")).toLongLong(&idOk);
    const qlonglong capture = item.value(QStringLiteral("capture")).toLongLong(&captureOk);
    deletion->uuid = QUuid(item.value(QStringLiteral("uuid")).toString());
    deletion->marker = item.value(QStringLiteral("marker")).toBool();
    // The numbers are read as 64 bits and checked before they are narrowed: 3000000000 is refused
    // instead of wrapping round. A capture of -1 passes, -2 does not, and an id below 1 is
    // accepted only with a uuid.
    if (!idOk || !captureOk || id > std::numeric_limits<int>::max() || capture > std::numeric_limits<int>::max()
        || capture < -1 || (id < 1 && deletion->uuid.isNull())) {
        qWarning() << "LoggingModel::takeJournal: a deletion without a record to name is skipped";
        return false;
    }
    // Every id below 1 becomes -1, so that 0 and -7 both mean no database id.
    deletion->dbId = id < 1 ? -1 : int(id);
    deletion->captureId = int(capture);
    return true;
}

} // namespace

// A timer already running is not started again. A burst of changes thus shares one run, and
// further changes cannot keep putting it off.
void LoggingModelPrivate::changed()
{
    if (!publishTimer.isActive())
        publishTimer.start();
}

// Stopping the timer drops a run that this call makes needless. The waiting state is brought up to
// date first, because it is handed over with the items; without a provider nothing is handed over.
void LoggingModelPrivate::publish()
{
    publishTimer.stop();
    updateWaiting();
    if (provider)
        WriteJournal::instance()->setPart(this, journalItems(), waiting);
}

// Builds the complete list afresh each time, from shown and detached entries alike, so an entry
// that has been sent simply no longer appears.
QVariantList LoggingModelPrivate::journalItems() const
{
    QVariantList items;
    QSet<qint64> used;
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (const LogListEntry *entry : *list) {
            if (isUnsent(entry))
                items.append(entryItem(*entry, &pictures, &used));
        }
    }
    // Pictures of entries stored since are let go.
    for (auto it = pictures.begin(); it != pictures.end();) {
        // Erasing already gives the next position, so the iterator is advanced only when a picture
        // is kept.
        if (used.contains(it.key()))
            ++it;
        else
            it = pictures.erase(it);
    }
    for (const PendingDeletion &deletion : pendingDeletions)
        items.append(deletionItem(deletion));
    return items;
}

// Merges what an earlier run left into this model. An unreadable item is skipped by itself and the
// others are still taken.
void LoggingModelPrivate::adoptJournal()
{
    const QVariantList items = WriteJournal::instance()->take(logRoad);
    if (items.isEmpty())
        return;
    int entries = 0;
    for (const QVariant &value : items) {
        const QVariantMap item = value.toMap();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        if (kind == entryKind) {
            LogListEntry restored;
            if (!entryFromItem(item, &restored))
                continue;
            // Taken once: a record this model holds already is not sent twice.
            bool held = false;
            // Null uuids do not count as equal, or two records without one would pass for the
            // same. A single record already held drops the whole restored row.
            for (const Record &record : restored.records()) {
                for (const QList<LogListEntry *> *list : { &rows, &detached }) {
                    for (const LogListEntry *entry : *list) {
                        for (const Record &mine : entry->records())
                            held = held || (!record.uuid().isNull() && mine.uuid() == record.uuid());
                    }
                }
            }
            if (held)
                continue;
            // Three cases: a record with a database id needs nothing, one with only a uuid is
            // looked up first, and one with neither gets a new uuid and can go without a lookup.
            for (Record &record : restored.records()) {
                if (record.logEntryID() >= 1)
                    continue;
                // Posted by an earlier run, perhaps stored: asked for before it goes again.
                if (record.uuid().isNull())
                    record.setUuid(QUuid::createUuid());
                else
                    lookUpFirst.insert(record.uuid());
            }
            auto *entry = new LogListEntry(restored);
            // An entry whose captures are not shown is kept in the detached list, from where it is
            // still journalled.
            if (showsAnyCapture(entry))
                appendRow(entry);
            else
                detached.append(entry);
            ++entries;
        } else if (kind == deletionKind) {
            PendingDeletion deletion;
            if (!deletionFromItem(item, &deletion))
                continue;
            // A deletion already waiting is not queued a second time.
            bool queued = false;
            for (const PendingDeletion &pending : qAsConst(pendingDeletions))
                queued = queued || pending.sameAs(deletion);
            if (!queued)
                pendingDeletions.append(deletion);
        } else {
            qWarning() << "LoggingModel::takeJournal: an item of an unknown kind is skipped:" << kind;
        }
    }
    qInfo() << "LoggingModel::takeJournal:" << entries << "entries and" << pendingDeletions.size()
            << "deletions of an earlier run are sent again";
    // In this model's part at once: the journal holds them nowhere else now.
    publish();
    // Sending starts only after publish has put the items back into the journal, so that they are
    // not lost if the program ends meanwhile.
    writePass();
}

// The flag lets this run once, so the signal is connected a single time however often it is
// called.
void LoggingModel::takeJournal()
{
    if (d->takesJournal)
        return;
    d->takesJournal = true;
    WriteJournal *journal = WriteJournal::instance();
    connect(journal, &WriteJournal::loaded, d, &LoggingModelPrivate::adoptJournal);
    // If the journal has loaded already, its signal will not come for this connection, so the
    // items are taken directly. Connecting before the check leaves no gap between the two.
    if (journal->hasLoaded())
        d->adoptJournal();
}

} // namespace Logging
