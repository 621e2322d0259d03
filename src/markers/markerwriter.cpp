#include "markers/markerwriter.h"

#include "clients/json/kelmapi.h"
#include "util/jsonclient.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

namespace Markers {

namespace {

std::atomic<int> g_retryDelay{ 2000 };

bool isRefusal(int status)
{
    return status >= 400 && status < 500;
}

//! Whether the last request of this thread got an answer that settles it: a
//! success, or a refusal that a repeat would only get again.
bool settled(bool ok)
{
    return ok || isRefusal(Util::JSONClient::lastStatusCode());
}

} // namespace

MarkerWriter::MarkerWriter(QObject *receiver)
    : m_receiver(receiver), m_thread(new QThread), m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("MarkerWriter"));
    m_context->moveToThread(m_thread);
    m_thread->start();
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
    if (!m_thread)
        return;
    // Queued behind every job asked for so far.
    QMetaObject::invokeMethod(m_context, [thread = m_thread] { thread->quit(); }, Qt::QueuedConnection);
    if (!m_thread->wait(QDeadlineTimer(milliseconds))) {
        qWarning() << "MarkerWriter::finish: the server did not answer; giving up the marker changes still waiting";
        m_giveUp = true;
        m_thread->wait();
    }
    delete m_context;
    m_context = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

void MarkerWriter::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

bool MarkerWriter::retry(const char *what, const std::function<bool()> &attempt, bool *refused)
{
    *refused = false;
    for (int tries = 1;; ++tries) {
        // Once given up, the jobs still queued make no request at all: each
        // would hold the closing window for a whole time-out.
        if (m_giveUp)
            return false;
        if (attempt()) {
            // A 404 on a delete means the record is already gone: done, not refused.
            const int status = Util::JSONClient::lastStatusCode();
            *refused = isRefusal(status) && status != 404;
            if (*refused)
                qWarning() << "MarkerWriter:" << what << "refused by the server, status" << status;
            return true;
        }
        if (m_giveUp)
            return false;
        qWarning() << "MarkerWriter:" << what << "failed, try" << tries << "- trying again";
        QThread::msleep(ulong(g_retryDelay.load()));
        if (m_giveUp)
            return false;
    }
}

void MarkerWriter::learn(int localId, int databaseId)
{
    post([this, localId, databaseId] { m_databaseIds.insert(localId, databaseId); });
}

void MarkerWriter::create(int localId, const Kelm::SequenceMarkerData &record,
                          std::function<void(const Kelm::SequenceMarkerData &)> done)
{
    QPointer<QObject> receiver(m_receiver);
    post([this, localId, record, done, receiver] {
        Kelm::SequenceMarkerData stored = record;
        bool refused = false;
        const bool ok = retry("create", [&stored, &record] {
            stored = record;
            return settled(KelmAPI::createSequenceMarker(stored));
        }, &refused);
        if (!ok)
            return;
        if (refused || stored.logEntryID() < 1) {
            qWarning() << "MarkerWriter: marker" << localId << "was not created";
            stored.setLogEntryID(-1);
        } else {
            m_databaseIds.insert(localId, stored.logEntryID());
        }
        if (receiver)
            QMetaObject::invokeMethod(receiver, [done, stored] { done(stored); }, Qt::QueuedConnection);
    });
}

void MarkerWriter::update(int localId, const Kelm::SequenceMarkerData &changes, Done done)
{
    QPointer<QObject> receiver(m_receiver);
    post([this, localId, changes, done, receiver] {
        const int databaseId = m_databaseIds.value(localId, changes.logEntryID());
        bool refused = false;
        if (databaseId < 1) {
            qWarning() << "No entry id - can't update" << localId;
        } else {
            retry("update", [&changes, databaseId] {
                Kelm::SequenceMarkerData sent = changes;
                sent.setLogEntryID(databaseId);
                return settled(KelmAPI::updateSequenceMarker(sent));
            }, &refused);
        }
        if (receiver)
            QMetaObject::invokeMethod(receiver, [done, refused] { done(!refused); }, Qt::QueuedConnection);
    });
}

void MarkerWriter::remove(int localId, int knownId, Done done)
{
    QPointer<QObject> receiver(m_receiver);
    post([this, localId, knownId, done, receiver] {
        const int databaseId = m_databaseIds.value(localId, knownId);
        bool refused = false;
        if (databaseId >= 1) {
            retry("delete", [databaseId] {
                Kelm::SequenceMarkerData record;
                record.setLogEntryID(databaseId);
                return settled(KelmAPI::deleteSequenceMarker(record));
            }, &refused);
        }
        m_databaseIds.remove(localId);
        if (receiver)
            QMetaObject::invokeMethod(receiver, [done, refused] { done(!refused); }, Qt::QueuedConnection);
    });
}

void MarkerWriter::readAll(int sequenceId, std::function<void(bool, const QList<Kelm::SequenceMarkerData> &)> done)
{
    QPointer<QObject> receiver(m_receiver);
    post([this, sequenceId, done, receiver] {
        if (m_giveUp)
            return;
        const QList<Kelm::SequenceMarkerData> records = KelmAPI::getSequenceMarkers(sequenceId);
        const bool ok = !Util::JSONClient::hasError();
        if (receiver)
            QMetaObject::invokeMethod(receiver, [done, ok, records] { done(ok, records); }, Qt::QueuedConnection);
    });
}

void MarkerWriter::readOne(int databaseId, std::function<void(bool, const Kelm::SequenceMarkerData &)> done)
{
    QPointer<QObject> receiver(m_receiver);
    post([this, databaseId, done, receiver] {
        if (m_giveUp)
            return;
        const Kelm::SequenceMarkerData record = KelmAPI::getSequenceMarker(databaseId);
        const bool ok = !Util::JSONClient::hasError() && record.logEntryID() == databaseId;
        if (receiver)
            QMetaObject::invokeMethod(receiver, [done, ok, record] { done(ok, record); }, Qt::QueuedConnection);
    });
}

} // namespace Markers
