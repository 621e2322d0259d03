// The template registry first: the record field number Kelm::CustomField of the
// database headers hides the class of that name once it is declared.
#include "widgets/customui/customui.h"

#include "logging/loggingmodel.h"
#include "logging/loggingmodel_p.h"

#include "assets/clip.h"
#include "data/userdata.h"
#include "logging/clipmark.h"
#include "logging/logdataproviderinterface.h"
#include "logging/requestqueue.h"
#include "logging/writejournal.h"
#include "player/previewinterface.h"
#include "util/imageutils.h"
#include "widgets/editingsystemdrag.h"
#include "widgets/promiseddragfiles.h"
#include "widgets/itempainting.h"
#include "widgets/kelmsignals.h"
#include "widgets/mimeidlist.h"
#include "widgets/logdefaultvalueproviderinterface.h"
#include "util/stoprequest.h"
#include "util/usernotices.h"
#include "widgets/markercolours.h"

#include <QMultiMap>
#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace Logging {

namespace {

using Record = Kelm::LogEntryData;

QPointer<QObject> defaultRemoteSource;
LoggingModel::FieldSource &defaultFieldSource()
{
    static LoggingModel::FieldSource source;
    return source;
}

const char *const headers[] = { QT_TRANSLATE_NOOP("Logging::LoggingModel", "No."),
                                "",
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Thumb"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Color"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Name"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "In"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Out"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Mark"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Comment"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Rating"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "User"),
                                QT_TRANSLATE_NOOP("Logging::LoggingModel", "Event") };

QColor ratingColour(int rating)
{
    switch (rating) {
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(255, 105, 0);
    case 4:
        return QColor(226, 255, 0);
    case 5:
        return QColor(78, 255, 0);
    default:
        return QColor(255, 170, 0);
    }
}

bool isUnset(const Media::Timecode &time)
{
    return time.frameRate().isNull();
}

QVariant customDisplay(const QVariant &value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    if (value.userType() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(item.toString());
        return items.join(QLatin1Char(','));
    }
    return value;
}

QList<Kelm::CustomMetaDataFieldData> templateFields()
{
    const Kelm::CustomConfiguration &current = CustomUI::instance()->currentTemplate();
    if (!current.isValid())
        return {};
    qDebug() << "LoggingModel: using template:" << current.name();
    return current.fieldsExtending(Kelm::CustomMetaDataField::Logs);
}

} // namespace

// ---------------------------------------------------------------------------
// The request thread's side of the road

namespace {

// How long the end of the model's requests may hold the GUI thread: a call in
// progress ends within milliseconds once asked to stop.
constexpr int stopRequestsMs = 2000;
// A pass that has run this long without an answer means the service is away.
constexpr int slowPassMs = 2000;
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

struct LoadSource
{
    int kind;
    int id;
    QString text;
    Media::FrameRate rate;
};

struct LoadOutcome
{
    QList<LogListEntry> entries;
    bool failed = false;
};

// The journal's items of this road: one per unsent entry and one per deletion.
const QString logRoad = QStringLiteral("log");
const QString entryKind = QStringLiteral("entry");
const QString deletionKind = QStringLiteral("deletion");
// A row holds a record per capture logged together; no console gangs more.
constexpr int maxJournalRecords = 64;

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
        if (!record.fromJSON(map.value(QStringLiteral("record"))) || (!marker && record.captureID() < 1)) {
            qWarning() << "LoggingModel::takeJournal: an entry without a readable record is skipped";
            return false;
        }
        const QByteArray png = QByteArray::fromBase64(map.value(QStringLiteral("picture")).toString().toLatin1());
        const QImage picture = png.isEmpty() ? QImage() : Util::pictureFromData(png, Util::shownPictureBox(), "PNG");
        if (!picture.isNull())
            record.setThumbnailImage(picture);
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
    entry->records() = records;
    entry->setMarker(marker);
    return true;
}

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
    if (!idOk || !captureOk || id > std::numeric_limits<int>::max() || capture > std::numeric_limits<int>::max()
        || capture < -1 || (id < 1 && deletion->uuid.isNull())) {
        qWarning() << "LoggingModel::takeJournal: a deletion without a record to name is skipped";
        return false;
    }
    deletion->dbId = id < 1 ? -1 : int(id);
    deletion->captureId = int(capture);
    return true;
}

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
        if (state.provider->readFailed())
            outcome.failed = true;
        for (LogListEntry *entry : entries) {
            outcome.entries.append(*entry);
            delete entry;
        }
    }
    return outcome;
}

} // namespace

// ---------------------------------------------------------------------------
// LoggingModelPrivate

LoggingModelPrivate::LoggingModelPrivate(LoggingModel *model) : QObject(model), q(model)
{
    fieldSource = defaultFieldSource() ? defaultFieldSource() : LoggingModel::FieldSource(templateFields);
    publishTimer.setSingleShot(true);
    publishTimer.setInterval(0);
    connect(&publishTimer, &QTimer::timeout, this, &LoggingModelPrivate::publish);
    slowPassTimer.setSingleShot(true);
    slowPassTimer.setTimerType(Qt::PreciseTimer);
    slowPassTimer.setInterval(slowPassMs + 1);
    connect(&slowPassTimer, &QTimer::timeout, this, &LoggingModelPrivate::publish);
}

LoggingModelPrivate::~LoggingModelPrivate()
{
    timer.stop();
    stopRequests();
    int unsent = 0;
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (LogListEntry *row : *list) {
            if (isUnsent(row)) {
                qWarning() << "Entry was still to be updated:" << row->inTime();
                ++unsent;
            }
        }
    }
    // What the server has not stored stays in the journal for the next run (a
    // journal let go since the model last spoke holds it in its file already).
    WriteJournal *journal = WriteJournal::instance();
    journal->retire(this, journalItems());
    if (journal->isOpen() && (unsent > 0 || !pendingDeletions.isEmpty()))
        qWarning() << "LoggingModel: kept in the journal:" << unsent << "entries and" << pendingDeletions.size()
                   << "deletions";
    qDeleteAll(rows);
    qDeleteAll(detached);
}

void LoggingModelPrivate::changed()
{
    if (!publishTimer.isActive())
        publishTimer.start();
}

void LoggingModelPrivate::publish()
{
    publishTimer.stop();
    updateWaiting();
    if (provider)
        WriteJournal::instance()->setPart(this, journalItems(), waiting);
}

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
        if (used.contains(it.key()))
            ++it;
        else
            it = pictures.erase(it);
    }
    for (const PendingDeletion &deletion : pendingDeletions)
        items.append(deletionItem(deletion));
    return items;
}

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
            if (showsAnyCapture(entry))
                appendRow(entry);
            else
                detached.append(entry);
            ++entries;
        } else if (kind == deletionKind) {
            PendingDeletion deletion;
            if (!deletionFromItem(item, &deletion))
                continue;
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
    writePass();
}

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

void LoggingModelPrivate::setLoadState(LoggingModel::LoadState state)
{
    if (state == loadState)
        return;
    loadState = state;
    emit q->loadStateChanged();
}

template<typename Result>
void LoggingModelPrivate::request(std::function<Result(RequestState &)> job,
                                  std::function<void(const Result &)> answer)
{
    if (!queue)
        return;
    QPointer<LoggingModelPrivate> self(this);
    const quint64 generation = queueGeneration;
    std::shared_ptr<RequestState> state = requestState;
    queue->post([self, generation, state, job = std::move(job), answer = std::move(answer)] {
        const Result result = job(*state);
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        // Delivered through the application object: the model may go meanwhile,
        // which only the GUI thread may find out.
        QMetaObject::invokeMethod(
            application,
            [self, generation, answer, result] {
                if (self && self->queueGeneration == generation)
                    answer(result);
            },
            Qt::QueuedConnection);
    });
}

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

bool LoggingModelPrivate::placeMarker(LogListEntry *entry)
{
    if (!entry->isMarker() || entry->markerEntryId() < 1)
        return false;
    const Kelm::SequencePtr sequence = markerSequence();
    const Media::Timecode time =
        sequence ? sequence->toSequenceTime(entry->markerEntryId(), entry->markerTimeInEntry()) : Media::Timecode();
    const int dbId = entry->logEntryId();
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

bool LoggingModelPrivate::showsCapture(const Kelm::SequencePtr &sequence, int captureId) const
{
    return logIdsOf(sequence).contains(captureId);
}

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
        if (end.isValid())
            return Media::TimecodePeriod(start, end);
        // Still recording: the day from the start.
        return Media::TimecodePeriod(start, start - 1);
    }
    return {};
}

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
            if (!start.isValid() || !end.isValid())
                continue;
            if (Media::TimecodePeriod(start, end).contains(time))
                return clip;
        }
    }
    return {};
}

Media::Timecode LoggingModelPrivate::unsetTime() const
{
    if (sequences.isEmpty() || !sequences.first())
        return {};
    return Media::Timecode(0, 0, 0, 0, sequences.first()->frameRate());
}

void LoggingModelPrivate::reloadColumns()
{
    columns.clear();
    for (const Kelm::CustomMetaDataFieldData &field : fieldSource ? fieldSource() : QList<Kelm::CustomMetaDataFieldData>()) {
        if (field.extends() != Kelm::CustomMetaDataField::Logs)
            continue;
        CustomColumn column(field);
        qDebug() << "Adding custom column:" << column.name << column.type;
        columns.append(column);
    }
    if (queue) {
        const QList<CustomColumn> fields = columns;
        const std::shared_ptr<RequestState> state = requestState;
        queue->post([state, fields] { state->provider->setCustomFields(fields); });
    }
}

void LoggingModelPrivate::appendRow(LogListEntry *entry)
{
    // The uuid keys the record's creation: given with the row, it reaches the
    // journal with the row's first state, before any try can post the record.
    for (Record &record : entry->records()) {
        if (record.logEntryID() < 1 && record.uuid().isNull())
            record.setUuid(QUuid::createUuid());
    }
    q->beginInsertRows(QModelIndex(), rows.size(), rows.size());
    rows.append(entry);
    if (writeNow())
        writePass();
    q->endInsertRows();
}

int LoggingModelPrivate::rowOf(const LogListEntry *entry) const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row) == entry)
            return row;
    }
    return -1;
}

int LoggingModelPrivate::rowOfDbId(int dbId) const
{
    if (dbId < 1)
        return -1;
    // Any record: the records of an entry logged against several captures each
    // have their own server id.
    for (int row = 0; row < rows.size(); ++row) {
        for (const Record &record : rows.at(row)->records()) {
            if (record.logEntryID() == dbId)
                return row;
        }
    }
    return -1;
}

int LoggingModelPrivate::rowOfUnstoredUuid(const QUuid &uuid) const
{
    if (uuid.isNull())
        return -1;
    for (int row = 0; row < rows.size(); ++row) {
        for (const Record &record : rows.at(row)->records()) {
            if (record.logEntryID() < 1 && record.uuid() == uuid)
                return row;
        }
    }
    return -1;
}

LogListEntry *LoggingModelPrivate::findLocal(int localId) const
{
    for (const QList<LogListEntry *> *list : { &rows, &detached }) {
        for (LogListEntry *entry : *list) {
            if (entry->id() == localId)
                return entry;
        }
    }
    return nullptr;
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

void LoggingModelPrivate::announceRow(int row, int first, int last)
{
    if (row < 0 || row >= rows.size())
        return;
    emit q->dataChanged(q->index(row, first), q->index(row, last));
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
            if (markers)
                break;
        }
    }
    const int generation = ++loadGeneration;
    loading = true;
    loadFailed = false;
    if (loadState != LoggingModel::ReadFailed)
        setLoadState(LoggingModel::Reading);
    request<LoadOutcome>([sources](RequestState &state) { return runLoad(state, sources); },
                         [this, generation](const LoadOutcome &outcome) {
                             applyLoad(generation, outcome.entries, outcome.failed);
                         });
}

void LoggingModelPrivate::applyLoad(int generation, const QList<LogListEntry> &entries, bool failed)
{
    // An answer for an earlier target.
    if (generation != loadGeneration)
        return;
    loading = false;
    loadFailed = failed;
    if (failed)
        qWarning() << "LoggingModel: the entries of the logging target could not be read; reading again";
    setLoadState(failed ? LoggingModel::ReadFailed : LoggingModel::Loaded);
    QList<LogListEntry *> fresh;
    QMultiMap<int, LogListEntry *> returned;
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
        bool removedHere = deleted.contains(dbId);
        for (const PendingDeletion &deletion : qAsConst(pendingDeletions))
            removedHere = removedHere || deletion.dbId == dbId || (!theirs.uuid().isNull() && deletion.uuid == theirs.uuid());
        if (removedHere)
            continue;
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
    if (!failed)
        refusedRows.clear();
    if (!fresh.isEmpty()) {
        q->beginInsertRows(QModelIndex(), rows.size(), rows.size() + fresh.size() - 1);
        rows.append(fresh);
        q->endInsertRows();
    }
    // In the order of their rows, so that each lands where it stood.
    for (auto it = returned.cbegin(); it != returned.cend(); ++it) {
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

void LoggingModelPrivate::onEntryAdded(LogListEntry *entry)
{
    emit q->selectEntryUI(entry);
    announceRow(rowOf(entry), 0, 3);
    emit KelmSignals::instance()->signalLogAdded(entry->id());
}

void LoggingModelPrivate::onEntryFetched(LogListEntry *entry)
{
    if (!entry)
        return;
    for (const Kelm::SequencePtr &sequence : qAsConst(sequences)) {
        if (showsCapture(sequence, entry->captureId())) {
            appendRow(entry);
            return;
        }
    }
    delete entry;
}

void LoggingModelPrivate::onEntryEdited(LogListEntry *entry)
{
    if (!entry)
        return;
    const int dbId = entry->logEntryId();
    const int row = rowOfDbId(dbId);
    if (row < 0) {
        qWarning() << "LoggingModelPrivate::onEntryEdited: no model entry with id" << dbId;
        return;
    }
    LogListEntry *target = rows.at(row);
    target->setThumbnailImage(entry->thumbnail(-1));
    emit q->selectEntryUI(target);
    announceRow(row, 0, 3);
    emit q->loadEntry();
}

void LoggingModelPrivate::onEntryDeleted(int dbId)
{
    Q_UNUSED(dbId);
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

void LoggingModelPrivate::askThumbnail(const QString &name)
{
    if (!queue || thumbnailsAsked.contains(name))
        return;
    thumbnailsAsked.insert(name);
    request<QImage>(
        [name](RequestState &) {
            // Fetched as a row fetches it: a picture the server does not have
            // shows blank, one that could not be had is not asked for again at once.
            LogListEntry named;
            named.setThumbnailName(name);
            return named.thumbnail(-1);
        },
        [this, name](const QImage &image) {
            thumbnailsAsked.remove(name);
            if (image.isNull())
                return;
            for (int row = 0; row < rows.size(); ++row) {
                bool shown = false;
                for (Record &record : rows.at(row)->records()) {
                    if (record.thumbnailName() != name || record.hasThumbnailImage())
                        continue;
                    const bool marked = record.isFieldModified(Record::ThumbnailField);
                    record.setThumbnailImage(image);
                    if (!marked)
                        record.unmarkModified(Record::ThumbnailField);
                    shown = true;
                }
                if (shown)
                    announceRow(row, LoggingModel::ThumbColumn, LoggingModel::ThumbColumn);
            }
        });
}

void LoggingModelPrivate::onSequenceValidChanged(bool valid)
{
    Q_UNUSED(valid);
    if (!rows.isEmpty())
        emit q->dataChanged(q->index(0, LoggingModel::ThumbColumn), q->index(rows.size() - 1, LoggingModel::ThumbColumn));
}

// ---------------------------------------------------------------------------
// LoggingModel

LoggingModel::LoggingModel(QObject *parent) : QAbstractTableModel(parent), d(new LoggingModelPrivate(this))
{
    if (defaultRemoteSource)
        connectRemoteChanges(defaultRemoteSource);
    d->reloadColumns();
    d->startTimer();
    qDebug() << "LoggingModel CTOR impl:" << static_cast<const void *>(d);
}

LoggingModel::~LoggingModel()
{
    // Nothing is waited for here: the window stores what it can before it
    // closes (flush), and what the server has not stored is warned about.
    delete d;
    d = nullptr;
}

void LoggingModel::setDefaultRemoteChangeSource(QObject *source)
{
    defaultRemoteSource = source;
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

int LoggingModel::rowCount(const QModelIndex &parent) const
{
    // A table: cells have no children (views and proxies ask).
    return parent.isValid() ? 0 : d->rows.size();
}

int LoggingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FixedColumnCount + d->columns.size();
}

QVariant LoggingModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return index.column() == CommentColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                               : int(Qt::AlignHCenter | Qt::AlignVCenter);
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= d->rows.size())
        return {};
    LogListEntry *entry = d->rows.at(row);
    const int column = index.column();
    const int custom = column - FixedColumnCount;
    const bool customColumn = custom >= 0;
    const bool knownCustom = customColumn && custom < d->columns.size();
    if (customColumn && !knownCustom
        && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::CheckStateRole)) {
        qWarning() << "LoggingModel::data: no data for custom section" << custom;
        return {};
    }
    const bool checkColumn = knownCustom && d->columns.at(custom).type == QMetaType::Bool;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::UserRole:
        switch (column) {
        case NumberColumn:
            return QStringLiteral("%1").arg(row + 1, 3, 10, QLatin1Char('0'));
        case IdColumn:
            return entry->isStored() ? QStringLiteral("%1").arg(entry->logEntryId(), 4, 10, QLatin1Char('0'))
                                     : QStringLiteral("-");
        case ThumbColumn:
            return {};
        case ColorColumn:
            return entry->color();
        case NameColumn:
            return entry->name();
        case CommentColumn:
            return entry->comment();
        case UserColumn:
            return entry->user();
        case EventColumn:
            return entry->event();
        case InColumn:
            return entry->inTime().toString(4);
        case OutColumn:
            return entry->outTime().toString(4);
        case MarkColumn:
            return entry->markTime().toString(4);
        case RatingColumn:
            return entry->rating();
        default: {
            if (checkColumn)
                return {};
            const QVariantMap values = entry->customValues();
            const QString key = d->columns.at(custom).dbKey;
            return values.contains(key) ? customDisplay(values.value(key)) : QVariant();
        }
        }
    case Qt::DecorationRole:
        if (column == ThumbColumn) {
            // A picture known by its name only is fetched on the request thread;
            // the row shows it once it is there. One still on its way to the
            // server has a placeholder name, never fetched.
            const Record &record = entry->record(-1);
            if (!record.hasThumbnailImage() && record.thumbnailName() == Kelm::LogEntryData::pendingThumbnailName())
                return ItemPainting::pendingThumbnail();
            if (!record.hasThumbnailImage() && !record.thumbnailName().isEmpty())
                d->askThumbnail(record.thumbnailName());
            return record.thumbnailImage();
        }
        return {};
    case Qt::EditRole:
        switch (column) {
        case ColorColumn:
            return entry->color();
        case NameColumn:
            return entry->name();
        case CommentColumn:
            return entry->comment();
        case InColumn:
        case OutColumn: {
            const Media::Timecode time = column == InColumn ? entry->inTime() : entry->outTime();
            return QVariant::fromValue(isUnset(time) ? d->unsetTime() : time);
        }
        case RatingColumn:
            return entry->rating();
        default:
            if (knownCustom && !checkColumn)
                return entry->customValues().value(d->columns.at(custom).dbKey);
            return {};
        }
    case Qt::ToolTipRole:
        if (column == CommentColumn && !entry->comment().isEmpty())
            return QStringLiteral("<qt>%1</qt>").arg(entry->comment().toHtmlEscaped());
        if (column == ThumbColumn) {
            const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
            if (clip)
                return clip->displayName(0);
        }
        return {};
    case Qt::FontRole: {
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (!clip)
            return {};
        const Media::TimecodePeriod period(clip->startTimecode(), clip->endTimecode());
        const bool inOutside = !isUnset(entry->inTime()) && !period.contains(entry->inTime());
        const bool outOutside = !isUnset(entry->outTime()) && !period.contains(entry->outTime());
        const bool italic = column == InColumn ? inOutside : column == OutColumn ? outOutside : inOutside || outOutside;
        if (!italic)
            return {};
        QFont font;
        font.setItalic(true);
        return font;
    }
    case Qt::ForegroundRole:
        if (column == NumberColumn && !hasRange(row))
            return QColor(255, 128, 20);
        return {};
    case Qt::CheckStateRole:
        if (checkColumn)
            return entry->customValues().value(d->columns.at(custom).dbKey).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case LocalIdRole:
        return entry->id();
    case SortIndexRole:
        return entry->sortIndex();
    case RatingColorRole:
        return ratingColour(entry->rating());
    case RatingRole:
        return entry->rating();
    case StatusRole: {
        if (!hasRange(row))
            return 0;
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (clip) {
            // The lit sub-clip mark stays the clip's own: an online parent's
            // offline children do not light it.
            return clip->statusFlagsFor(Media::TimecodePeriod(entry->inTime(), entry->outTime()));
        }
        for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
            if (sequence && sequence->isValid() && sequence->type() == Kelm::Sequence::SEQUENCE_LOGGING)
                return 1;
        }
        return 0;
    }
    default:
        return {};
    }
}

bool LoggingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !index.isValid() || index.row() >= d->rows.size())
        return false;
    const int column = index.column();
    if (column == NumberColumn || column == IdColumn) {
        qWarning() << "Can't update this field " << column;
        return false;
    }
    LogListEntry *entry = d->rows.at(index.row());
    const Media::TimecodePeriod period = d->periodOf(entry);
    int first = column;
    int last = column;
    switch (column) {
    case ThumbColumn:
        entry->setThumbnailImage(value.value<QImage>());
        break;
    case ColorColumn:
        entry->setColor(value.value<QColor>());
        first = ColorColumn;
        last = RatingColumn;
        break;
    case NameColumn:
        entry->setName(value.toString());
        break;
    case CommentColumn:
        entry->setComment(value.toString());
        break;
    case UserColumn:
        entry->setUser(value.toString());
        break;
    case EventColumn:
        entry->setEvent(value.toString());
        break;
    case InColumn: {
        const Media::Timecode time = value.value<Media::Timecode>();
        // A time without a rate clears the point: no range to check it against.
        if (period.isValid() && !isUnset(time)) {
            if (!period.contains(time)) {
                qWarning() << "LoggingModel::setData: invalid inpoint" << time.toString(0) << "is not in"
                           << period.toString();
                return false;
            }
            if (!isUnset(entry->outTime()) && entry->outTime().isValid() && !period.compare(time, entry->outTime()))
                return false;
        }
        entry->setInTime(time);
        first = ThumbColumn;
        last = InColumn;
        break;
    }
    case OutColumn: {
        const Media::Timecode time = value.value<Media::Timecode>();
        if (period.isValid() && !isUnset(time)) {
            if (!period.contains(time)) {
                qWarning() << "LoggingModel::setData: invalid outpoint" << time.toString(0) << "is not in"
                           << period.toString();
                return false;
            }
            if (!isUnset(entry->inTime()) && entry->inTime().isValid() && !period.compare(entry->inTime(), time))
                return false;
        }
        entry->setOutTime(time);
        first = ThumbColumn;
        last = OutColumn;
        break;
    }
    case MarkColumn: {
        const Media::Timecode time = value.value<Media::Timecode>();
        if (period.isValid() && !period.contains(time)) {
            qWarning() << "LoggingModel::setData: invalid mark" << time.toString(0) << "is not in" << period.toString();
            return false;
        }
        entry->setMarkTime(time);
        break;
    }
    case RatingColumn:
        entry->setRating(value.toInt());
        break;
    default: {
        const int custom = column - FixedColumnCount;
        if (custom >= d->columns.size()) {
            qWarning() << "LoggingModel::setData: no header for custom section" << custom;
            return false;
        }
        const CustomColumn &field = d->columns.at(custom);
        if (field.type == QMetaType::Bool) {
            const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
            entry->setCustomValue(field.dbKey, on);
        } else {
            entry->setCustomValue(field.dbKey, value);
        }
        break;
    }
    }
    if (d->writeNow())
        d->writePass();
    emit dataChanged(this->index(index.row(), first), this->index(index.row(), last));
    d->changed();
    return true;
}

QVariant LoggingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return {};
    if (section < FixedColumnCount)
        return section == IdColumn ? QString() : tr(headers[section]);
    const int custom = section - FixedColumnCount;
    if (custom >= d->columns.size()) {
        qWarning() << "LoggingModel::headerData: no header for custom section" << custom;
        return {};
    }
    return d->columns.at(custom).name;
}

Qt::ItemFlags LoggingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    const int column = index.column();
    const bool custom = column >= FixedColumnCount;
    if (custom || column == ColorColumn || column == NameColumn || column == InColumn || column == OutColumn
        || column == CommentColumn || column == RatingColumn)
        result |= Qt::ItemIsEditable;
    if (isCheckColumn(index))
        result |= Qt::ItemIsUserCheckable;
    if (hasRange(index.row()))
        result |= Qt::ItemIsDragEnabled;
    return result;
}

Qt::DropActions LoggingModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

QStringList LoggingModel::mimeTypes() const
{
    return { QStringLiteral("application/clip.mark.in.out"), QStringLiteral("application/log.entry.list"),
             QStringLiteral("text/uri-list") };
}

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

QMimeData *LoggingModel::mimeData(const QModelIndexList &indexes) const
{
    qDebug() << "mime data:" << indexes.size();
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if ((index.column() == 0 || index.column() == 1) && hasRange(index.row()) && !rows.contains(index.row()))
            rows.append(index.row());
    }
    qDebug() << "rows:" << rows;
    if (d->sequences.isEmpty())
        return nullptr;
    // With Alt held the rows go to a document or mail target as a page rather
    // than as clips to an editing system.
    const bool alt = QGuiApplication::keyboardModifiers() & Qt::AltModifier;
    QList<int> clipIds;
    QList<int> logIds;
    QList<QPair<Kelm::SequenceEntry, LogListEntry *>> dragged;
    for (int row : qAsConst(rows)) {
        LogListEntry *entry = d->rows.at(row);
        const Kelm::ClipPtr clip = d->clipUnder(entry, entry->inTime());
        if (!clip)
            continue;
        if (entry->isStored()) {
            if (!clipIds.contains(clip->id()))
                clipIds.append(clip->id());
            logIds.append(entry->logEntryId());
        }
        for (const Kelm::SequenceEntry &range : clipRanges(entry))
            dragged.append({ range, entry });
    }
    PromisedDragFiles *data = nullptr;
    QList<QUrl> files;
    if (!dragged.isEmpty()) {
        data = new PromisedDragFiles;
        QByteArray list;
        {
            QDataStream out(&list, QIODevice::WriteOnly);
            out << qint32(dragged.size());
            for (const auto &item : qAsConst(dragged)) {
                const Kelm::SequenceEntry &range = item.first;
                out << qint32(range.clip()->id()) << range.inTimecode() << range.outTimecode() << item.second->name()
                    << item.second->comment() << qint32(item.second->logEntryId())
                    << item.second->record(-1).thumbnailImage();
            }
        }
        data->setData(QStringLiteral("application/log.entry.list"), list);
        // Editing systems take the ranges as interchange files, which need the
        // servers and the database: a worker writes them while the drag starts.
        QList<PromisedDragFiles::FileMaker> makers;
        for (const auto &item : qAsConst(dragged)) {
            if (alt)
                break;
            const Kelm::SequenceEntry &range = item.first;
            const Kelm::ClipPtr clip = range.clip();
            const int logEntryId = item.second->logEntryId();
            const Media::Timecode in = range.inTimecode(), out = range.outTimecode();
            const QString name = item.second->name(), comment = item.second->comment();
            makers.append([clip, logEntryId, in, out, name, comment]() -> QStringList {
                const QString path = EditingSystemDrag::rangeFile(clip->id(), logEntryId, in, out, name, comment);
                if (!path.isEmpty() && QFileInfo(path).isFile()) {
                    qDebug() << "Created a subclip file:" << path;
                    return {path};
                }
                qDebug() << "Failed to create a subclip file for:" << clip->displayName(0);
                return {};
            });
        }
        if (!makers.isEmpty())
            data->promiseFiles(makers);
        if (clipIds.size() == 1 && logIds.size() == 1)
            setIdListMimeData(data, QStringLiteral("application/preview/log.id"),
                              {clipIds.first(), logIds.first()});
    }
    if (alt) {
        // The rows are read now; the drag's worker writes the page and its
        // pictures, so that the drag starts at once.
        if (const auto page = EditingSystemDrag::htmlPageMaker(this, indexes)) {
            if (!data)
                data = new PromisedDragFiles;
            data->promiseFiles({ page });
        }
        // A text target takes the rows as text.
        const QString text = EditingSystemDrag::plainText(this, indexes);
        if (!text.isEmpty()) {
            if (!data)
                data = new PromisedDragFiles;
            data->setText(text);
        }
    }
    if (!files.isEmpty()) {
        if (!data)
            data = new PromisedDragFiles;
        data->setUrls(files);
    }
    return data;
}

bool LoggingModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    Q_UNUSED(action);
    Q_UNUSED(column);
    Q_UNUSED(parent);
    qDebug() << "LoggingModel::dropMimeData:" << data << row;
    const QString markType = QStringLiteral("application/clip.mark.in.out");
    const bool mark = data->hasFormat(markType);
    const bool list = data->hasFormat(QStringLiteral("application/log.entry.list"));
    if (data->hasUrls() && !mark && !list) {
        emit filesDropped(data->urls());
        return true;
    }
    if (!mark)
        return false;
    ClipMark dropped;
    // A short or broken payload is refused rather than read as zeros.
    if (!ClipMark::read(data->data(markType), &dropped)) {
        qWarning() << "LoggingModel::dropMimeData: unreadable mark";
        return false;
    }
    const Media::Timecode markIn = dropped.in;
    const Media::Timecode markOut = dropped.out;
    QImage picture = dropped.picture;
    qDebug() << "Timecodes:" << markIn << markOut;
    if (d->sequences.isEmpty() || !d->sequences.last()) {
        qDebug() << " - no sequence we can add to";
        return false;
    }
    if (isUnset(markIn) || isUnset(markOut))
        return false;
    if (picture.isNull() && d->preview) {
        const QImage current = d->preview->getImage();
        if (!current.isNull())
            picture = current.scaledToWidth(300, Qt::SmoothTransformation);
    }
    const QModelIndex existing = indexOfTimes(markIn, markOut);
    if (existing.isValid()) {
        d->rows.at(existing.row())->setThumbnailImage(picture);
        if (d->writeNow())
            d->writePass();
        d->announceRow(existing.row(), 0, 3);
        return true;
    }
    LogListEntry source(picture, QString(), markIn, markOut, LoggingModel::newEntryComment(), 3);
    source.setColor(LoggingModel::newEntryColour());
    const int id = insertEntry(source, -1);
    LogListEntry *entry = entryById(id);
    if (!entry)
        return false;
    // The picture came with the mark: it belongs to the new entry.
    entry->setThumbnailImage(picture);
    d->onEntryAdded(entry);
    return true;
}

int LoggingModel::insertEntry(const LogListEntry &source, int id)
{
    qDebug().nospace() << "LoggingModel[" << static_cast<const void *>(this) << "]::insertRows";
    if (d->sequences.isEmpty() || !d->sequences.last()) {
        qWarning() << "LoggingModel::insertEntry: no logging target - entry not added";
        return -1;
    }
    const Record &values = source.record(-1);
    const QColor colour = values.color().isValid() ? values.color() : LoggingModel::newEntryColour();
    const QString comment = values.comment().isNull() ? LoggingModel::newEntryComment() : values.comment();
    const QList<int> captures = LoggingModelPrivate::logIdsOf(d->sequences.last());
    auto *entry = new LogListEntry(captures, QImage(), values.name(), values.inTime(), values.outTime(), comment,
                                   qBound(0, values.rating(), 5), id);
    entry->setColor(colour);
    entry->setCustomValues(values.custom());
    entry->setUser(Kelm::UserData::current().username());
    if (d->defaults) {
        for (const CustomColumn &column : qAsConst(d->columns)) {
            for (int captureId : captures) {
                QVariant value = d->defaults->defaultValue(column.name, captureId);
                if (value.isNull())
                    continue;
                if (column.type > 0 && !value.convert(column.type)) {
                    qWarning() << "LoggingModel::initializeValues: default value for" << column.name << "was wrong type"
                               << d->defaults->defaultValue(column.name, captureId);
                    continue;
                }
                entry->setCustomValue(column.dbKey, value, captureId);
            }
        }
    }
    d->appendRow(entry);
    d->changed();
    return entry->id();
}

bool LoggingModel::removeEntry(int id)
{
    qDebug().nospace() << "LoggingModel[" << static_cast<const void *>(this) << "]::removeEntry " << id;
    const QModelIndex index = indexOfEntry(id);
    if (!index.isValid()) {
        qWarning() << "can't remove entry - no entry with id: " << id;
        return false;
    }
    beginRemoveRows(QModelIndex(), index.row(), index.row());
    LogListEntry *entry = d->rows.takeAt(index.row());
    bool any = false;
    for (const Record &record : entry->records()) {
        // A marker is found again by its sequence, which its record does not name.
        const int owner = entry->isMarker() ? d->markerSequenceId() : record.captureID();
        PendingDeletion deletion{ record.logEntryID(), record.uuid(), owner, entry->isMarker(), index.row() };
        if (deletion.dbId < 1) {
            // Posted, but the answer never came: the server may hold it under its
            // uuid, and is asked to delete it by that.
            const bool posted = d->offered.contains(record.uuid()) || d->lookUpFirst.contains(record.uuid());
            if (record.uuid().isNull() || !posted)
                continue;
            deletion.dbId = -1;
        }
        any = true;
        bool queued = false;
        for (const PendingDeletion &pending : qAsConst(d->pendingDeletions))
            queued = queued || pending.sameAs(deletion);
        if (!queued)
            d->pendingDeletions.append(deletion);
    }
    if (!any)
        qWarning() << "No entry id - don't need to delete from the database";
    delete entry;
    if (any && d->writeNow())
        d->writePass();
    endRemoveRows();
    d->changed();
    return true;
}

LogListEntry *LoggingModel::entryAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= d->rows.size())
        return nullptr;
    return d->rows.at(index.row());
}

LogListEntry *LoggingModel::entryById(int id) const
{
    for (LogListEntry *entry : qAsConst(d->rows)) {
        if (entry->id() == id)
            return entry;
    }
    return nullptr;
}

QModelIndex LoggingModel::indexOfEntry(int id, int column) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        if (d->rows.at(row)->id() == id)
            return index(row, column);
    }
    return {};
}

QModelIndex LoggingModel::indexOfDbEntry(int dbId, int column) const
{
    const int row = d->rowOfDbId(dbId);
    return row < 0 ? QModelIndex() : index(row, column);
}

QModelIndex LoggingModel::indexOfTimes(const Media::Timecode &in, const Media::Timecode &out) const
{
    for (int row = 0; row < d->rows.size(); ++row) {
        const LogListEntry *entry = d->rows.at(row);
        if (entry->inTime() == in && entry->outTime() == out)
            return index(row, ThumbColumn);
    }
    return {};
}

QList<Kelm::LogEntryData> LoggingModel::records(int captureId) const
{
    QList<Kelm::LogEntryData> list;
    for (const LogListEntry *entry : qAsConst(d->rows))
        list.append(entry->record(captureId));
    return list;
}

int LoggingModel::columnOfField(const QString &key) const
{
    for (int i = 0; i < d->columns.size(); ++i) {
        if (d->columns.at(i).dbKey == key)
            return FixedColumnCount + i;
    }
    return -1;
}

CustomColumn LoggingModel::customField(int column) const
{
    const int custom = column - FixedColumnCount;
    if (custom < 0)
        return {};
    if (custom >= d->columns.size()) {
        qWarning() << "LoggingModel::customData: no header for custom section" << custom;
        return {};
    }
    return d->columns.at(custom);
}

bool LoggingModel::isCheckColumn(const QModelIndex &index) const
{
    const int custom = index.column() - FixedColumnCount;
    return custom >= 0 && custom < d->columns.size() && d->columns.at(custom).type == QMetaType::Bool;
}

bool LoggingModel::hasRange(int row) const
{
    if (row < 0 || row >= d->rows.size())
        return false;
    const LogListEntry *entry = d->rows.at(row);
    return !isUnset(entry->inTime()) && !isUnset(entry->outTime());
}

void LoggingModel::refreshEntry(int id)
{
    if (id == -1)
        return;
    const QModelIndex index = indexOfEntry(id);
    if (index.isValid())
        d->announceRow(index.row(), 0, 3);
}

void LoggingModel::setDataProvider(LogDataProviderInterface *provider)
{
    if (d->provider)
        d->provider->disconnect(d);
    // The requests to the former provider end first (within a bound): none may
    // run once its owner lets it go.
    const bool readAgain = d->loading || d->loadFailed;
    d->useProvider(provider);
    d->provider = provider;
    if (!provider) {
        // Nothing left to read from: no line may say a read is on its way.
        d->loadFailed = false;
        d->setLoadState(LoggingModel::Loaded);
        return;
    }
    d->reloadColumns();
    connect(provider, &LogDataProviderInterface::entryAdded, d, &LoggingModelPrivate::onEntryAdded);
    connect(provider, &LogDataProviderInterface::entryFetched, d, &LoggingModelPrivate::onEntryFetched);
    connect(provider, &LogDataProviderInterface::entryEdited, d, &LoggingModelPrivate::onEntryEdited);
    connect(provider, &LogDataProviderInterface::entryDeleted, d, &LoggingModelPrivate::onEntryDeleted);
    // The read dropped with the former provider's requests is asked of this one.
    if (readAgain)
        d->postLoad();
}

LogDataProviderInterface *LoggingModel::dataProvider() const
{
    return d->provider;
}

void LoggingModel::setDefaultValueProvider(LogDefaultValueProviderInterface *provider)
{
    d->defaults = provider;
}

Kelm::SequencePtrList LoggingModel::sequences() const
{
    return d->sequences;
}

PreviewInterface *LoggingModel::previewInterface() const
{
    return d->preview;
}

namespace {

QColor &newEntryColourStore()
{
    static QColor colour = [] {
        const QList<QColor> colours = NLE::markerColours();
        return colours.isEmpty() ? QColor(Qt::red) : colours.first();
    }();
    return colour;
}

QString &newEntryCommentStore()
{
    static QString comment;
    return comment;
}

} // namespace

void LoggingModel::setNewEntryDefaults(const QColor &colour, const QString &comment)
{
    newEntryColourStore() = colour;
    newEntryCommentStore() = comment;
}

QColor LoggingModel::newEntryColour()
{
    return newEntryColourStore();
}

QString LoggingModel::newEntryComment()
{
    return newEntryCommentStore();
}

void LoggingModel::setFieldSource(FieldSource source)
{
    beginResetModel();
    d->fieldSource = std::move(source);
    d->reloadColumns();
    endResetModel();
}

void LoggingModel::setDefaultFieldSource(FieldSource source)
{
    defaultFieldSource() = std::move(source);
}

void LoggingModel::writeChanges()
{
    d->writePass();
}

void LoggingModel::takeJournal()
{
    if (d->takesJournal)
        return;
    d->takesJournal = true;
    WriteJournal *journal = WriteJournal::instance();
    connect(journal, &WriteJournal::loaded, d, &LoggingModelPrivate::adoptJournal);
    if (journal->hasLoaded())
        d->adoptJournal();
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
    return QString();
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

void LoggingModel::setSequences(const Kelm::SequencePtrList &sequences)
{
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
    for (const Kelm::SequencePtr &sequence : qAsConst(d->sequences)) {
        if (sequence)
            disconnect(sequence.data(), nullptr, d, nullptr);
    }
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
    d->loading = false;
    d->loadFailed = false;
    d->setLoadState(LoggingModel::Loaded);
    if (!sequences.isEmpty()) {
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
            d->postLoad();
        }
    }
    endResetModel();
}

void LoggingModel::setPreviewInterface(PreviewInterface *preview)
{
    d->preview = preview;
}

} // namespace Logging
