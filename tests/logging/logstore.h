#pragma once

#include "support/httpstandin.h"

#include <QJsonDocument>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>

#include <utility>

//! The log-entry and sequence-marker routes of the metadata service over the
//! HTTP stand-in, holding the records in memory, with faults a test can turn on:
//! failing creations, creations whose answer is lost, refused deletions, a
//! server that is gone or answers 503, one that answers late, and read-only
//! sequences whose markers the caller may read but not change (403, as the
//! service answers without the write right).
class LogStore
{
public:
    struct Collection
    {
        QString idKey;
        QString uuidKey;
        QString parentKey;
        QMap<int, QVariantMap> records;
    };

    LogStore()
    {
        m_logs = { QStringLiteral("log_entry_id"), QStringLiteral("log_entry_uuid"), QStringLiteral("capture_id"), {} };
        m_markers = { QStringLiteral("sequence_marker_id"), QStringLiteral("sequence_marker_uuid"),
                      QStringLiteral("sequence_id"), {} };
        // Routes, not one handler: the stand-in then keeps the outcome of each
        // creation key as a server that honours them does.
        for (const QByteArray method : { "GET", "POST", "PUT", "DELETE" }) {
            for (const QByteArray path : { "/log_entries*", "/sequence_markers*" })
                server.addRoute(method, path,
                                [this](const TestSupport::HttpStandInRequest &request) { return handle(request); });
        }
    }

    bool start() { return server.start(); }

    //! Keeps each uploaded picture of an entry under a name of its own, which the
    //! entry's record then holds, as the service does. Without \a keepBytes the
    //! name is given and the bytes are not kept (a measure of the client's own
    //! memory then counts no picture the service holds).
    void namePictures(bool keepBytes = true)
    {
        const auto handler = [this, keepBytes](const TestSupport::HttpStandInRequest &request) {
            const int id = request.target.mid(request.target.lastIndexOf('/') + 1).toInt();
            const QString name = QStringLiteral("picture-%1.png").arg(id);
            if (keepBytes) {
                QMutexLocker locker(&m_mutex);
                m_pictures.insert(id, request.body);
            }
            changeLog(id, { { "thumbnail", name } });
            return TestSupport::HttpStandIn::qvariant(QVariantMap{ { "thumbnail", name } });
        };
        server.addRoute("POST", "/thumbnail/log_entry/*", handler);
    }

    //! The picture last uploaded for the entry \a id (namePictures), as sent.
    QByteArray picture(int id)
    {
        QMutexLocker locker(&m_mutex);
        return m_pictures.value(id);
    }
    QList<QVariantMap> logs()
    {
        QMutexLocker locker(&m_mutex);
        return m_logs.records.values();
    }
    QList<QVariantMap> markers()
    {
        QMutexLocker locker(&m_mutex);
        return m_markers.records.values();
    }
    int addLog(QVariantMap record) { return add(m_logs, record); }
    int addMarker(QVariantMap record) { return add(m_markers, record); }
    void changeLog(int id, const QVariantMap &changes)
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            m_logs.records[id].insert(it.key(), it.value());
    }
    void changeMarker(int id, const QVariantMap &changes)
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            m_markers.records[id].insert(it.key(), it.value());
    }
    int requestCount(const QByteArray &method, const QByteArray &prefix) const
    {
        int count = 0;
        for (const auto &request : server.requests()) {
            if (request.method == method && request.target.startsWith(prefix))
                ++count;
        }
        return count;
    }

    //! The changes announced since the last call, as the servers' system messages
    //! (key and value), in order.
    QList<QPair<QString, QVariantMap>> takeAnnouncements()
    {
        QMutexLocker locker(&m_mutex);
        return std::exchange(m_announced, {});
    }

    void setDown(bool down) { QMutexLocker locker(&m_mutex); m_down = down; }
    //! Every request is answered 503 (service unavailable), the connection kept.
    void setUnavailable(bool unavailable) { QMutexLocker locker(&m_mutex); m_unavailable = unavailable; }
    //! Every answer comes this many milliseconds after its request.
    void setLatency(int milliseconds) { QMutexLocker locker(&m_mutex); m_latencyMs = milliseconds; }
    //! The next creations (of these captures, or of any) are answered \a status
    //! (500 by default) and not stored.
    void failPosts(int count, const QList<int> &captures = {}, int status = 500)
    {
        QMutexLocker locker(&m_mutex);
        m_failPosts = count;
        m_failCaptures = captures;
        m_failPostStatus = status;
    }
    //! The next creations are stored but their answers lost; with \a thenDown the
    //! server is gone right after (before the client can try again).
    void losePostAnswers(int count, bool thenDown = false)
    {
        QMutexLocker locker(&m_mutex);
        m_losePosts = count;
        m_downAfterLoss = thenDown;
    }
    //! The next deletions are answered \a status (500 by default) and not done.
    void failDeletes(int count, int status = 500)
    {
        QMutexLocker locker(&m_mutex);
        m_failDeletes = count;
        m_failDeleteStatus = status;
    }
    //! Changes and deletions of the record \a id are answered 403, as the
    //! service answers a user who may not change another user's entry.
    void setForeign(int id)
    {
        QMutexLocker locker(&m_mutex);
        m_foreign.insert(id);
    }
    //! New log entries of \a captureId are answered 403.
    void refuseCreations(int captureId)
    {
        QMutexLocker locker(&m_mutex);
        m_refusedCaptures.insert(captureId);
    }
    void setReadOnlySequence(int sequenceId, bool readOnly = true)
    {
        QMutexLocker locker(&m_mutex);
        if (readOnly)
            m_readOnlySequences.insert(sequenceId);
        else
            m_readOnlySequences.remove(sequenceId);
    }

    //! Only requests signed with \a password are taken; the others are answered
    //! 401, as the service answers a sign-in it no longer holds (a password
    //! changed meanwhile). An empty one takes any.
    void requirePassword(const QString &password)
    {
        QMutexLocker locker(&m_mutex);
        m_password = password;
    }

    TestSupport::HttpStandIn server;

private:
    using Reply = TestSupport::HttpStandInReply;

    QHash<int, QByteArray> m_pictures;

    int add(Collection &collection, QVariantMap &record)
    {
        QMutexLocker locker(&m_mutex);
        const int id = m_nextId++;
        record.insert(collection.idKey, id);
        if (QUuid(record.value(collection.uuidKey).toString()).isNull())
            record.insert(collection.uuidKey, QUuid::createUuid().toString(QUuid::WithoutBraces));
        collection.records.insert(id, record);
        return id;
    }

    //! As the site answers a request its caller has no right for.
    static Reply forbidden()
    {
        return TestSupport::HttpStandIn::json(QVariantMap{ { "error", "Forbidden: ann may not do this" } }, 403);
    }

    static Reply answer(const TestSupport::HttpStandInRequest &request, const QVariant &value)
    {
        if (request.header("Accept").contains("x-qvariant"))
            return TestSupport::HttpStandIn::qvariant(value);
        return TestSupport::HttpStandIn::json(value);
    }

    Reply handle(const TestSupport::HttpStandInRequest &request)
    {
        Reply reply = serve(request);
        QMutexLocker locker(&m_mutex);
        reply.delayMs = m_latencyMs;
        return reply;
    }

    Reply serve(const TestSupport::HttpStandInRequest &request)
    {
        const QByteArray target = request.target;
        const int queryAt = target.indexOf('?');
        const QString path = QString::fromUtf8(queryAt < 0 ? target : target.left(queryAt));
        const QUrlQuery query(QString::fromUtf8(queryAt < 0 ? QByteArray() : target.mid(queryAt + 1)));
        const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        {
            QMutexLocker locker(&m_mutex);
            if (m_down) {
                Reply gone;
                gone.status = 503; // never kept as an outcome of a creation key
                gone.drop = true;
                return gone;
            }
            if (m_unavailable)
                return TestSupport::HttpStandIn::json(QStringLiteral("unavailable"), 503);
            const QByteArray signedWith = request.header("Authorization");
            if (!m_password.isEmpty()
                && QByteArray::fromBase64(signedWith.mid(signedWith.indexOf(' ') + 1))
                       != QByteArray("ann:") + m_password.toUtf8())
                return TestSupport::HttpStandIn::json(QVariantMap{ { "error", "Unauthorized" } }, 401);
        }
        Collection *collection = nullptr;
        if (segments.value(0) == QLatin1String("log_entries"))
            collection = &m_logs;
        else if (segments.value(0) == QLatin1String("sequence_markers"))
            collection = &m_markers;
        if (!collection)
            return TestSupport::HttpStandIn::json(QStringLiteral("not found"), 404);
        const QVariant body = QJsonDocument::fromJson(request.body).toVariant();
        if (request.method == "POST") {
            QVariantMap record = body.toMap();
            {
                QMutexLocker locker(&m_mutex);
                if (isReadOnly(*collection, record)
                    || (collection == &m_logs
                        && m_refusedCaptures.contains(record.value(QStringLiteral("capture_id")).toInt())))
                    return forbidden();
                const int capture = record.value(QStringLiteral("capture_id")).toInt();
                if (m_failPosts > 0 && (m_failCaptures.isEmpty() || m_failCaptures.contains(capture))) {
                    --m_failPosts;
                    return TestSupport::HttpStandIn::json(QStringLiteral("failed"), m_failPostStatus);
                }
            }
            const int id = add(*collection, record);
            Reply reply = TestSupport::HttpStandIn::json(id);
            QMutexLocker locker(&m_mutex);
            announce(*collection, QStringLiteral("added"), record);
            if (m_losePosts > 0) {
                --m_losePosts;
                reply.sentStatus = 502;
                m_down = m_down || m_downAfterLoss;
            }
            return reply;
        }
        QMutexLocker locker(&m_mutex);
        if (segments.size() == 1 && request.method == "GET") {
            QVariantList list;
            const int parent = query.queryItemValue(collection->parentKey).toInt();
            for (const QVariantMap &record : qAsConst(collection->records)) {
                if (record.value(collection->parentKey).toInt() == parent)
                    list.append(record);
            }
            return answer(request, list);
        }
        const int id = segments.value(1).toInt();
        if (!collection->records.contains(id))
            return TestSupport::HttpStandIn::json(QStringLiteral("not found"), 404);
        if (request.method == "GET")
            return answer(request, collection->records.value(id));
        if (isReadOnly(*collection, collection->records.value(id)) || m_foreign.contains(id))
            return forbidden();
        if (request.method == "PUT") {
            const QVariantMap changes = body.toMap();
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                collection->records[id].insert(it.key(), it.value());
            announce(*collection, QStringLiteral("updated"), collection->records.value(id));
            return TestSupport::HttpStandIn::json(QVariantMap());
        }
        if (request.method == "DELETE") {
            if (m_failDeletes > 0) {
                --m_failDeletes;
                return TestSupport::HttpStandIn::json(QStringLiteral("refused"), m_failDeleteStatus);
            }
            announce(*collection, QStringLiteral("deleted"), collection->records.take(id));
            return TestSupport::HttpStandIn::json(QVariantMap());
        }
        return TestSupport::HttpStandIn::json(QStringLiteral("no"), 405);
    }

    //! Under the lock.
    bool isReadOnly(const Collection &collection, const QVariantMap &record) const
    {
        return &collection == &m_markers
            && m_readOnlySequences.contains(record.value(QStringLiteral("sequence_id")).toInt());
    }

    //! Under the lock.
    void announce(const Collection &collection, const QString &change, const QVariantMap &record)
    {
        if (&collection == &m_markers) {
            m_announced.append({ QStringLiteral("sequence:marker:") + change,
                                 QVariantMap{ { "sequence_id", record.value("sequence_id") },
                                              { "sequence_marker_id", record.value("sequence_marker_id") } } });
            return;
        }
        m_announced.append({ QStringLiteral("capture:logging:") + change,
                             QVariantMap{ { "capture_id", record.value("capture_id") },
                                          { "log_entry_id", record.value("log_entry_id") } } });
    }

    QMutex m_mutex;
    QList<QPair<QString, QVariantMap>> m_announced;
    Collection m_logs;
    Collection m_markers;
    int m_nextId = 1;
    bool m_down = false;
    bool m_unavailable = false;
    int m_latencyMs = 0;
    int m_failDeleteStatus = 500;
    int m_failPostStatus = 500;
    int m_failPosts = 0;
    QList<int> m_failCaptures;
    int m_losePosts = 0;
    bool m_downAfterLoss = false;
    int m_failDeletes = 0;
    QSet<int> m_readOnlySequences;
    QSet<int> m_foreign;
    QSet<int> m_refusedCaptures;
    QString m_password;
};
