#pragma once

#include "data/markerdata.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <functional>

class QThread;

namespace Markers {

//! The server side of one sequence's markers, on a thread of its own: creates,
//! changes, deletes and reads run there one after another in the order they
//! were asked for, and a write that fails for want of a server is tried again
//! until the server answers, so the GUI thread never waits and no change is
//! lost or sent twice. Markers are named by their local id; the writer learns
//! each one's database id from its create, so a change or delete asked for
//! before the create's answer still reaches the right record.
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

    //! The pause between two tries of a failed write (tests set 0).
    static void setRetryDelay(int milliseconds);
    //! Waits for the queue to run out, at most \a milliseconds while the server
    //! stays away; the writes still waiting then are given up with a warning.
    void finish(int milliseconds);

private:
    //! Runs \a attempt until it reports an answer of the server.
    //! Runs \a attempt until it reports an answer of the server; false when
    //! given up. \a refused tells whether that answer was a final refusal.
    bool retry(const char *what, const std::function<bool()> &attempt, bool *refused);
    void post(std::function<void()> job);

    QObject *m_receiver;
    QThread *m_thread;
    QObject *m_context;
    QHash<int, int> m_databaseIds;
    std::atomic<bool> m_giveUp{ false };
};

} // namespace Markers
