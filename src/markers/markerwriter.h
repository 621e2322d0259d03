#pragma once

#include "data/markerdata.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <memory>

namespace Logging {
class RequestQueue;
}

namespace Markers {

//! The server side of one sequence's markers, on a thread of its own: creates,
//! changes, deletes and reads run there one after another in the order they
//! were asked for, and a write that fails for want of a server is tried again
//! until the server answers, so the GUI thread never waits and no change is
//! sent twice. Markers are named by their local id; the writer learns each
//! one's database id from its create, so a change or delete asked for before
//! the create's answer still reaches the right record. Writes not answered yet
//! are the writer's part of the journal (Logging::WriteJournal); when the writer
//! ends they are kept there, for the process's backlog writer (takeJournal) or
//! the next sign-in, never dropped.
class MarkerWriter : public QObject
{
    Q_OBJECT

public:
    //! Called with false when the server refused the write for good (a 4xx
    //! answer such as 403 on a read-only sequence): the server kept its state.
    using Done = std::function<void(bool accepted)>;

    explicit MarkerWriter(QObject *receiver);
    ~MarkerWriter() override;

    //! Answers reach the receiver's thread through these; none arrives once
    //! the receiver is gone. A create the server refused answers with a record
    //! whose id is below 1.
    void create(int localId, const Kelm::SequenceMarkerData &record,
                std::function<void(const Kelm::SequenceMarkerData &)> done);
    void update(int localId, const Kelm::SequenceMarkerData &changes, Done done);
    void remove(int localId, int databaseId, Done done);
    void readAll(int sequenceId, std::function<void(bool, const QList<Kelm::SequenceMarkerData> &)> done);
    void readOne(int databaseId, std::function<void(bool, const Kelm::SequenceMarkerData &)> done);
    //! Makes a marker of the server known without a create of this writer.
    void learn(int localId, int databaseId);

    //! Sends the marker writes that an earlier run, or a writer that ended, left
    //! in the journal, now and whenever more are left there: the process's
    //! backlog writer does.
    void takeJournal();

    //! The pause between two tries of a failed write (tests set 0).
    static void setRetryDelay(int milliseconds);
    //! Waits for the queue to run out, at most \a milliseconds (and a moment at
    //! most), not at all while the server stays away or the run ends; the
    //! writes still waiting then are kept in the journal. The writer takes no
    //! work afterwards.
    void finish(int milliseconds);
    //! Writes asked for and not answered yet.
    int unsentCount() const { return m_unsent.size(); }
    //! Whether a write waits for the server (failed and is tried again).
    bool isWaiting() const { return m_waiting; }

signals:
    void waitingChanged(bool waiting);

public:
    //! One write and what names its record.
    struct Op
    {
        enum Kind { Create, Update, Remove };
        Kind kind = Create;
        quint64 serial = 0;
        int localId = -1;
        int databaseId = -1;
        QUuid uuid;
        int sequenceId = -1;
        Kelm::SequenceMarkerData record;
        //! From the journal: the record is looked up by its uuid first.
        bool kept = false;
    };

private:
    //! What the writer's thread keeps; touched there only.
    struct Ids
    {
        QHash<int, int> byLocalId;
        QHash<QUuid, int> byUuid;
    };

    //! On the writer's thread: runs \a attempt until it reports an answer of the
    //! server; false when given up. \a refused tells whether that answer was a
    //! final refusal. \a writer is only handed back to the GUI thread.
    static bool retry(const QPointer<MarkerWriter> &writer, const char *what, const std::function<bool()> &attempt,
                      bool *refused);
    //! On the writer's thread: the database id of the op's record, known, learnt
    //! or looked up by uuid (0 when the server holds none); -1 when given up.
    static int resolve(Ids &ids, const QPointer<MarkerWriter> &writer, const Op &op);
    //! On the writer's thread: the write itself; false when it was given up.
    static bool run(Ids &ids, const QPointer<MarkerWriter> &writer, const Op &op,
                    Kelm::SequenceMarkerData *stored, bool *refused);
    void post(std::function<void()> job);
    //! Queues \a op behind every write asked for before; \a answer runs on the
    //! GUI thread once it is settled (not when it was given up).
    void send(Op op, std::function<void(bool refused, const Kelm::SequenceMarkerData &stored)> answer);
    void settle(quint64 serial);
    void setWaiting(bool waiting);
    void publish();
    void adopt();

    QObject *m_receiver;
    Logging::RequestQueue *m_queue;
    std::shared_ptr<Ids> m_ids;
    QList<Op> m_unsent;
    //! The uuid of each local id's marker, for a delete whose create is unanswered.
    QHash<int, QUuid> m_uuidOf;
    int m_sequenceId = -1;
    quint64 m_nextSerial = 1;
    bool m_waiting = false;
    bool m_takesJournal = false;
};

} // namespace Markers
