#include "markers/markerwriter.h"

#include "clients/json/kelmapi.h"
#include "logging/requestqueue.h"
#include "logging/writejournal.h"
#include "util/jsonclient.h"
#include "util/writefate.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>

#include <atomic>
#include <limits>

namespace Markers {

namespace {

std::atomic<int> g_retryDelay{ 2000 };

// What the end of a writer may hold the GUI thread: a call in progress ends
// within milliseconds once asked to stop.
constexpr int stopMs = 1000;
// How long the end of a writer lets the writes queued last finish while the
// server answers; what is left then goes on through the journal.
constexpr int drainMs = 150;

const QString markerRoad = QStringLiteral("marker");
const char *const kindNames[] = { "create", "update", "delete" };
// Field numbers of the marker records (log-entry fields and the marker's own).
constexpr int maxFieldNumber = 63;

//! Whether the last request of this thread got an answer that settles it: a
//! success, or a refusal that a repeat would only get again.
bool settled(bool ok)
{
    return Util::lastWriteFate(ok) != Util::WriteFate::Unsettled;
}

//! The pause between two tries; false when the thread was asked to stop meanwhile.
bool pause(int milliseconds)
{
    const QDeadlineTimer deadline(qMax(0, milliseconds));
    while (!deadline.hasExpired()) {
        if (Util::stopRequested())
            return false;
        QThread::msleep(ulong(qBound<qint64>(1, deadline.remainingTime(), 50)));
    }
    return !Util::stopRequested();
}

//! Runs \a call on the GUI thread (through the application object).
void toGui(std::function<void()> call)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

QVariantMap opItem(const MarkerWriter::Op &op)
{
    QVariantList fields;
    for (int field : op.record.modifiedFields())
        fields.append(field);
    return { { QStringLiteral("road"), markerRoad },
             { QStringLiteral("kind"), QString::fromLatin1(kindNames[op.kind]) },
             { QStringLiteral("id"), op.databaseId },
             { QStringLiteral("uuid"), op.uuid.toString(QUuid::WithoutBraces) },
             { QStringLiteral("sequence"), op.sequenceId },
             { QStringLiteral("record"), op.record.toJSON(0) },
             { QStringLiteral("modified"), fields },
             { QStringLiteral("modifiedCustom"), QStringList(op.record.modifiedCustomFields().values()) } };
}

//! The write an item stands for; false (with a warning) for one this program
//! does not write.
bool opFromItem(const QVariantMap &item, MarkerWriter::Op *op)
{
    const QString kind = item.value(QStringLiteral("kind")).toString();
    int kindIndex = -1;
    for (int i = 0; i < 3; ++i) {
        if (kind == QLatin1String(kindNames[i]))
            kindIndex = i;
    }
    bool idOk = false;
    bool sequenceOk = false;
    const qlonglong id = item.value(QStringLiteral("id")).toLongLong(&idOk);
    const qlonglong sequence = item.value(QStringLiteral("sequence")).toLongLong(&sequenceOk);
    const QUuid uuid(item.value(QStringLiteral("uuid")).toString());
    Kelm::SequenceMarkerData record;
    if (kindIndex < 0 || !idOk || !sequenceOk || id > std::numeric_limits<int>::max() || id < -1
        || sequence > std::numeric_limits<int>::max() || sequence < -1 || (id < 1 && uuid.isNull())
        || !record.fromJSON(item.value(QStringLiteral("record")))) {
        qWarning() << "MarkerWriter::takeJournal: a marker change that names no marker is skipped:" << kind;
        return false;
    }
    record.clearModified();
    for (const QVariant &field : item.value(QStringLiteral("modified")).toList()) {
        const int number = field.toInt();
        if (number >= 0 && number <= maxFieldNumber)
            record.markModified(number);
    }
    for (const QString &key : item.value(QStringLiteral("modifiedCustom")).toStringList())
        record.markCustomModified(key);
    op->kind = MarkerWriter::Op::Kind(kindIndex);
    op->databaseId = int(id);
    op->uuid = uuid;
    op->sequenceId = int(sequence);
    op->record = record;
    op->kept = true;
    return true;
}

} // namespace

MarkerWriter::MarkerWriter(QObject *receiver)
    : m_receiver(receiver), m_queue(new Logging::RequestQueue(QStringLiteral("MarkerWriter"))),
      m_ids(std::make_shared<Ids>())
{
}

MarkerWriter::~MarkerWriter()
{
    finish(0);
}

void MarkerWriter::setRetryDelay(int milliseconds)
{
    g_retryDelay = qMax(0, milliseconds);
}

void MarkerWriter::finish(int milliseconds)
{
    if (!m_queue)
        return;
    // The writes queued last (a final pass of changes) usually take moments;
    // while the server stays away, or once the run ends, nothing is waited for.
    if (!m_waiting && !Util::runEnding() && milliseconds > 0) {
        auto drained = std::make_shared<std::atomic<bool>>(false);
        post([drained] { *drained = true; });
        const QDeadlineTimer deadline(qMin(milliseconds, drainMs));
        while (!*drained && !deadline.hasExpired() && !m_waiting)
            QThread::msleep(5);
    }
    m_queue->stop(stopMs);
    delete m_queue;
    m_queue = nullptr;
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    if (m_unsent.isEmpty()) {
        journal->removePart(this);
        return;
    }
    qWarning() << "MarkerWriter::finish: the server did not answer;" << m_unsent.size()
               << "marker changes are kept to be sent later";
    // Kept for whoever sends the journal's marker changes: the backlog writer of
    // this run, or the next sign-in (a journal let go since the writer last
    // spoke holds them in its file already).
    QVariantList items;
    for (const Op &op : qAsConst(m_unsent))
        items.append(opItem(op));
    journal->retire(this, items);
    m_unsent.clear();
}

void MarkerWriter::post(std::function<void()> job)
{
    if (m_queue)
        m_queue->post(std::move(job));
}

void MarkerWriter::publish()
{
    QVariantList items;
    for (const Op &op : qAsConst(m_unsent))
        items.append(opItem(op));
    Logging::WriteJournal::instance()->setPart(this, items, m_waiting);
}

void MarkerWriter::setWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    publish();
    emit waitingChanged(waiting);
}

void MarkerWriter::settle(quint64 serial)
{
    for (int i = 0; i < m_unsent.size(); ++i) {
        if (m_unsent.at(i).serial == serial) {
            m_unsent.removeAt(i);
            break;
        }
    }
    publish();
}

bool MarkerWriter::retry(const QPointer<MarkerWriter> &writer, const char *what, const std::function<bool()> &attempt,
                         bool *refused)
{
    *refused = false;
    for (int tries = 1;; ++tries) {
        // Once asked to stop, no request at all: each would hold the end of the
        // run for a whole time-out; the write stays in the journal.
        if (Util::stopRequested())
            return false;
        if (attempt()) {
            // A 404 on a delete means the record is already gone: done, not refused.
            const int status = Util::JSONClient::lastStatusCode();
            *refused = Util::isRefusalStatus(status) && status != 404;
            if (*refused)
                qWarning() << "MarkerWriter:" << what << "refused by the server, status" << status;
            if (tries > 1)
                toGui([writer] {
                    if (writer)
                        writer->setWaiting(false);
                });
            return true;
        }
        if (Util::stopRequested())
            return false;
        qWarning() << "MarkerWriter:" << what << "failed, try" << tries << "- trying again";
        if (tries == 1)
            toGui([writer] {
                if (writer)
                    writer->setWaiting(true);
            });
        if (!pause(g_retryDelay.load()))
            return false;
    }
}

int MarkerWriter::resolve(Ids &ids, const QPointer<MarkerWriter> &writer, const Op &op)
{
    int databaseId = ids.byLocalId.value(op.localId, op.databaseId);
    if (databaseId < 1 && !op.uuid.isNull())
        databaseId = ids.byUuid.value(op.uuid, -1);
    if (databaseId >= 1 || !op.kept || op.uuid.isNull() || op.sequenceId < 1)
        return databaseId;
    // Kept from an earlier run whose create's answer never came: the server is
    // asked for the marker posted under this uuid.
    int found = 0;
    bool refused = false;
    const bool asked = retry(writer, "look-up", [&op, &found] {
        const QList<Kelm::SequenceMarkerData> markers = KelmAPI::getSequenceMarkers(op.sequenceId);
        if (Util::JSONClient::hasError())
            return settled(false);
        found = 0;
        for (const Kelm::SequenceMarkerData &marker : markers) {
            if (marker.uuid() == op.uuid)
                found = marker.logEntryID();
        }
        return true;
    }, &refused);
    if (!asked)
        return -1;
    if (found >= 1)
        ids.byUuid.insert(op.uuid, found);
    return found;
}

bool MarkerWriter::run(Ids &ids, const QPointer<MarkerWriter> &writer, const Op &op,
                       Kelm::SequenceMarkerData *stored, bool *refused)
{
    *refused = false;
    *stored = op.record;
    switch (op.kind) {
    case Op::Create: {
        const int known = op.kept ? resolve(ids, writer, op) : -1;
        if (Util::stopRequested())
            return false;
        if (known >= 1) {
            // Stored by the try whose answer was lost: not posted again.
            stored->setLogEntryID(known);
        } else {
            const bool ok = retry(writer, "create", [stored, &op] {
                *stored = op.record;
                return settled(KelmAPI::createSequenceMarker(*stored));
            }, refused);
            if (!ok)
                return false;
        }
        if (*refused || stored->logEntryID() < 1) {
            qWarning() << "MarkerWriter: marker" << op.localId << "was not created";
            stored->setLogEntryID(-1);
            return true;
        }
        if (op.localId >= 0)
            ids.byLocalId.insert(op.localId, stored->logEntryID());
        if (!op.uuid.isNull())
            ids.byUuid.insert(op.uuid, stored->logEntryID());
        return true;
    }
    case Op::Update: {
        const int databaseId = resolve(ids, writer, op);
        if (Util::stopRequested())
            return false;
        if (databaseId < 1) {
            qWarning() << "No entry id - can't update" << op.localId;
            return true;
        }
        return retry(writer, "update", [&op, databaseId] {
            Kelm::SequenceMarkerData sent = op.record;
            sent.setLogEntryID(databaseId);
            return settled(KelmAPI::updateSequenceMarker(sent));
        }, refused);
    }
    case Op::Remove: {
        const int databaseId = resolve(ids, writer, op);
        if (Util::stopRequested())
            return false;
        bool ok = true;
        if (databaseId >= 1) {
            ok = retry(writer, "delete", [databaseId] {
                Kelm::SequenceMarkerData record;
                record.setLogEntryID(databaseId);
                return settled(KelmAPI::deleteSequenceMarker(record));
            }, refused);
        }
        if (ok)
            ids.byLocalId.remove(op.localId);
        return ok;
    }
    }
    return false;
}

void MarkerWriter::send(Op op, std::function<void(bool refused, const Kelm::SequenceMarkerData &stored)> answer)
{
    if (!m_queue)
        return;
    op.serial = m_nextSerial++;
    if (op.sequenceId < 1)
        op.sequenceId = m_sequenceId;
    m_unsent.append(op);
    publish();
    const QPointer<MarkerWriter> self(this);
    const std::shared_ptr<Ids> ids = m_ids;
    post([self, ids, op, answer] {
        Kelm::SequenceMarkerData stored;
        bool refused = false;
        // Given up (the writer ends): the write stays unsent, in the journal.
        if (!run(*ids, self, op, &stored, &refused))
            return;
        toGui([self, op, answer, refused, stored] {
            if (!self)
                return;
            self->settle(op.serial);
            if (answer)
                answer(refused, stored);
        });
    });
}

void MarkerWriter::learn(int localId, int databaseId)
{
    const std::shared_ptr<Ids> ids = m_ids;
    post([ids, localId, databaseId] { ids->byLocalId.insert(localId, databaseId); });
}

void MarkerWriter::create(int localId, const Kelm::SequenceMarkerData &record,
                          std::function<void(const Kelm::SequenceMarkerData &)> done)
{
    Op op;
    op.kind = Op::Create;
    op.localId = localId;
    op.uuid = record.uuid();
    op.sequenceId = record.sequenceID();
    op.record = record;
    if (record.sequenceID() >= 1)
        m_sequenceId = record.sequenceID();
    m_uuidOf.insert(localId, record.uuid());
    QPointer<QObject> receiver(m_receiver);
    send(op, [receiver, done](bool, const Kelm::SequenceMarkerData &stored) {
        if (receiver && done)
            done(stored);
    });
}

void MarkerWriter::update(int localId, const Kelm::SequenceMarkerData &changes, Done done)
{
    Op op;
    op.kind = Op::Update;
    op.localId = localId;
    op.databaseId = changes.logEntryID();
    op.uuid = changes.uuid().isNull() ? m_uuidOf.value(localId) : changes.uuid();
    op.sequenceId = changes.sequenceID();
    op.record = changes;
    if (changes.sequenceID() >= 1)
        m_sequenceId = changes.sequenceID();
    QPointer<QObject> receiver(m_receiver);
    send(op, [receiver, done](bool refused, const Kelm::SequenceMarkerData &) {
        if (receiver && done)
            done(!refused);
    });
}

void MarkerWriter::remove(int localId, int databaseId, Done done)
{
    Op op;
    op.kind = Op::Remove;
    op.localId = localId;
    op.databaseId = databaseId;
    op.uuid = m_uuidOf.take(localId);
    QPointer<QObject> receiver(m_receiver);
    send(op, [receiver, done](bool refused, const Kelm::SequenceMarkerData &) {
        if (receiver && done)
            done(!refused);
    });
}

void MarkerWriter::readAll(int sequenceId, std::function<void(bool, const QList<Kelm::SequenceMarkerData> &)> done)
{
    if (sequenceId >= 1)
        m_sequenceId = sequenceId;
    QPointer<QObject> receiver(m_receiver);
    post([sequenceId, done, receiver] {
        const QList<Kelm::SequenceMarkerData> records = KelmAPI::getSequenceMarkers(sequenceId);
        const bool ok = !Util::JSONClient::hasError();
        toGui([done, ok, records, receiver] {
            if (receiver)
                done(ok, records);
        });
    });
}

void MarkerWriter::readOne(int databaseId, std::function<void(bool, const Kelm::SequenceMarkerData &)> done)
{
    QPointer<QObject> receiver(m_receiver);
    post([databaseId, done, receiver] {
        const Kelm::SequenceMarkerData record = KelmAPI::getSequenceMarker(databaseId);
        const bool ok = !Util::JSONClient::hasError() && record.logEntryID() == databaseId;
        toGui([done, ok, record, receiver] {
            if (receiver)
                done(ok, record);
        });
    });
}

void MarkerWriter::takeJournal()
{
    if (m_takesJournal)
        return;
    m_takesJournal = true;
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    // Read at the start, and left by writers that end during the run.
    connect(journal, &Logging::WriteJournal::changed, this, &MarkerWriter::adopt);
    adopt();
}

void MarkerWriter::adopt()
{
    if (!m_queue)
        return;
    const QVariantList items = Logging::WriteJournal::instance()->take(markerRoad);
    if (items.isEmpty())
        return;
    int taken = 0;
    for (const QVariant &item : items) {
        Op op;
        if (!opFromItem(item.toMap(), &op))
            continue;
        send(op, {});
        ++taken;
    }
    qInfo() << "MarkerWriter::takeJournal:" << taken << "marker changes kept earlier are sent";
}

} // namespace Markers
