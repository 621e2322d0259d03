#pragma once

#include "logging/loggingmodel.h"
#include "logging/requestqueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace Logging {

//! A record the server is to delete: by its id, or, for a record whose
//! creation answer never came, by the uuid it was posted under.
struct PendingDeletion
{
    int dbId = -1;
    QUuid uuid;
    //! The record's capture; for a marker, the sequence whose markers it is of.
    int captureId = -1;
    bool marker = false;
    //! The table row it was taken from; -1 when not known (an earlier run's).
    int row = -1;

    //! The same record: the same server id, or the same uuid (a deletion that
    //! learnt its record's id meanwhile is still the one asked for by uuid).
    bool sameAs(const PendingDeletion &other) const
    {
        return (dbId >= 1 && dbId == other.dbId) || (!uuid.isNull() && uuid == other.uuid);
    }
};

//! One row's part of a write pass: the row as it was handed to the provider and
//! as the provider left it (ids of what it stored, the marks of what it did not).
struct RowWrite
{
    int localId = -1;
    LogListEntry sent;
    LogListEntry after;
    //! Why the server refused the row's write for good (empty when it did not).
    QString refused;
};

struct DeletionOutcome
{
    PendingDeletion deletion;
    //! The id the deletion found for its uuid (-1 when none was found).
    int resolvedId = -1;
    bool done = false;
    //! The server keeps the record: the user may not delete it.
    bool refused = false;
};

struct PassOutcome
{
    QList<RowWrite> rows;
    QList<DeletionOutcome> deletions;
};

//! What the request thread of one model keeps: the provider it calls and the
//! ids of the records it created, by uuid, so that a deletion asked for before
//! a creation's answer reached the rows still finds its record. Touched on the
//! request thread only.
struct RequestState
{
    LogDataProviderInterface *provider = nullptr;
    QHash<QUuid, int> created;
};

//! The state of the logging model and the road between its rows and the server:
//! the write pass and the merge of other clients' changes. Every provider call
//! runs on the model's request thread, in the order it was asked for; the rows
//! keep their change marks until an answer says the change is stored, so an
//! edit made meanwhile, or one another client's change would overwrite, is
//! never lost.
class LoggingModelPrivate : public QObject
{
    Q_OBJECT

public:
    explicit LoggingModelPrivate(LoggingModel *model);
    ~LoggingModelPrivate() override;

    void startTimer();
    void writePass();
    void applyPass(const PassOutcome &outcome);
    void postLoad();
    void applyLoad(int generation, const QList<LogListEntry> &entries, bool failed);
    void applyRemoteAdd(int captureId, int dbId, const QList<LogListEntry> &fetched);
    void applyRemoteUpdate(int dbId, const LogListEntry &fetched);
    //! Takes the server's values of the record \a dbId into the row, except the
    //! fields changed here and not yet written.
    void mergeFromServer(LogListEntry *entry, int dbId, const Kelm::LogEntryData &theirs, const QImage &image);
    void adoptId(LogListEntry *entry, const QUuid &uuid, int dbId);
    void reloadColumns();
    void appendRow(LogListEntry *entry);
    int rowOf(const LogListEntry *entry) const;
    int rowOfDbId(int dbId) const;
    int rowOfUnstoredUuid(const QUuid &uuid) const;
    LogListEntry *findLocal(int localId) const;
    void announceRow(int row, int first, int last);
    bool writeNow() const;
    bool isUnsent(const LogListEntry *entry) const;
    //! Drops the records of \a entry whose creation the pass that ended in \a
    //! after saw refused: the whole row (and the entry, deleted) when none is
    //! stored, which is then true.
    bool dropUnstored(LogListEntry *entry, const LogListEntry &after);
    static QString refusedWhat(const LogListEntry &entry);
    bool isAddressable(const LogListEntry *entry) const;
    bool showsAnyCapture(const LogListEntry *entry) const;
    int unsentCount() const;
    void useProvider(LogDataProviderInterface *provider);
    void stopRequests();
    //! Runs \a job on the request thread; \a answer then runs on the GUI thread
    //! with what it produced, unless the model or its requests went meanwhile.
    template<typename Result>
    void request(std::function<Result(RequestState &)> job, std::function<void(const Result &)> answer);
    void updateWaiting();
    void askThumbnail(const QString &name);
    //! Puts the model's state out: the waiting signals and its part of the journal.
    void publish();
    //! publish() once the current burst of edits is over.
    void changed();
    QVariantList journalItems() const;
    //! Takes the log entries an earlier run left unsent into the rows of other targets.
    void adoptJournal();

    static QList<int> logIdsOf(const Kelm::SequencePtr &sequence);
    //! The sequence whose markers are shown, or -1.
    int markerSequenceId() const;
    Kelm::SequencePtr markerSequence() const;
    //! Gives a marker row kept by its entry its time on the timeline, worked out
    //! from the sequence's entries as they are now; true when its times changed.
    bool placeMarker(LogListEntry *entry);
    bool showsCapture(const Kelm::SequencePtr &sequence, int captureId) const;
    Media::TimecodePeriod periodOf(const LogListEntry *entry) const;
    Kelm::ClipPtr clipUnder(const LogListEntry *entry, const Media::Timecode &time) const;
    Media::Timecode unsetTime() const;

    LoggingModel *q;
    QList<LogListEntry *> rows;
    //! Rows of other targets (or of an earlier run) whose changes the server has
    //! not stored yet: not shown, still written, shown again with their target.
    QList<LogListEntry *> detached;
    QList<PendingDeletion> pendingDeletions;
    //! Uuids of records whose creation was posted: the server may hold them.
    QSet<QUuid> offered;
    //! Uuids of records from an earlier run: asked for before they are posted.
    QSet<QUuid> lookUpFirst;
    //! Server ids deleted here: a late announcement of them adds no row.
    QSet<int> deleted;
    //! Server ids whose deletion the server refused, by the row each was taken
    //! from: read back, each goes back to its row (and keeps its number).
    QHash<int, int> refusedRows;
    QPointer<PreviewInterface> preview;
    QPointer<LogDataProviderInterface> provider;
    LogDefaultValueProviderInterface *defaults = nullptr;
    Kelm::SequencePtrList sequences;
    int writeInterval = 2000;
    QList<CustomColumn> columns;
    QTimer timer;
    LoggingModel::FieldSource fieldSource;

    RequestQueue *queue = nullptr;
    std::shared_ptr<RequestState> requestState;
    //! Bumped whenever the request thread changes: answers of an earlier one are dropped.
    quint64 queueGeneration = 0;
    bool passRunning = false;
    bool passAgain = false;
    QElapsedTimer passClock;
    bool lastPassLeftWork = false;
    int loadGeneration = 0;
    bool loading = false;
    bool loadFailed = false;
    //! Stays until a read succeeds: a read again after a failure is still reported as failed.
    LoggingModel::LoadState loadState = LoggingModel::Loaded;
    void setLoadState(LoggingModel::LoadState state);
    int fetches = 0;
    bool waiting = false;
    int announcedUnsent = 0;
    QTimer publishTimer;
    //! Tells, once a pass has run this long, that the service keeps it waiting.
    QTimer slowPassTimer;
    bool takesJournal = false;
    //! Marker rows already reported as lying in no entry, by server id.
    QSet<int> unplacedMarkers;
    //! Pictures asked for on the request thread and not answered yet, by name.
    QSet<QString> thumbnailsAsked;
    //! The journal's form (PNG in base 64) of the pictures of unsent entries, by image.
    mutable QHash<qint64, QString> pictures;

public slots:
    void onEntryAdded(Logging::LogListEntry *entry);
    void onEntryFetched(Logging::LogListEntry *entry);
    void onEntryEdited(Logging::LogListEntry *entry);
    void onEntryDeleted(int dbId);
    void onRemoteLogEntryAdded(int captureId, int dbId);
    void onRemoteLogEntryUpdated(int captureId, int dbId);
    void onRemoteLogEntryDeleted(int captureId, int dbId);
    void onSequenceValidChanged(bool valid);
    //! The sequence's entries moved, changed or were read again: its markers'
    //! rows move with them.
    void onMarkerTimesChanged();
    void onTimeout();
};

// The helpers and the request road the model's files share.

using Record = Kelm::LogEntryData;

inline bool isUnset(const Media::Timecode &time)
{
    return time.frameRate().isNull();
}

// A pass that has run this long without an answer means the service is away.
constexpr int slowPassMs = 2000;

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

} // namespace Logging
