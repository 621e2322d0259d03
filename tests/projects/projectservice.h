#pragma once

// A metadata service for the project tree's tests, on the HTTP stand-in.

#include "projectfixtures.h"
#include "support/eventloopgap.h"
#include "support/httpstandin.h"

#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <memory>

namespace ProjectFixtures {

using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;

// Project 1 holds the folders "Shots" (10, with the log entry 501 and the folder
// "Deep" 12 holding the log entry 502) and "Other" (11, with the log entry 503),
// and the log entry 500. New entries and clip entries get the ids 200, 201, ...
// and are read back as posted; moves are answered with the status the test chooses.
class MetadataService
{
public:
    MetadataService()
    {
        m_server.setHandler([this](const HttpStandInRequest &r) { return answer(r); });
    }
    ~MetadataService() { m_server.stop(); }
    bool start() { return m_server.start(); }
    quint16 port() const { return m_server.port(); }
    void setWriteStatus(int status)
    {
        QMutexLocker lock(&m_mutex);
        m_writeStatus = status;
    }
    //! The listing of folder \a folderId answers with \a reply instead.
    void setListing(int folderId, const HttpStandInReply &reply)
    {
        QMutexLocker lock(&m_mutex);
        m_listings.insert("/projects/1?contents=true&folder_id=" + QByteArray::number(folderId), reply);
    }
    //! The next write (POST or PUT) is held until \a gate is released, or for three
    //! times the limit the window may stand still, and then answered as usual or,
    //! with \a status, with that status. \c held() counts the writes held.
    void holdNextWrite(const std::shared_ptr<QSemaphore> &gate, int status = 0)
    {
        QMutexLocker lock(&m_mutex);
        m_gate = gate;
        m_heldStatus = status;
    }
    int held() const { return m_held.load(); }
    //! The service holds \a name for log entry \a id, as after another client's rename.
    void renameLog(int id, const QString &name)
    {
        QMutexLocker lock(&m_mutex);
        m_logNames.insert(id, name);
    }
    void clear()
    {
        m_server.clearRequests();
        QMutexLocker lock(&m_mutex);
        m_next = 200;
        m_listings.clear();
        m_logNames.clear();
    }
    //! The bodies posted to \a path, in order.
    QList<QVariantMap> posted(const QByteArray &path) const
    {
        QList<QVariantMap> bodies;
        for (const HttpStandInRequest &r : m_server.requests()) {
            if (r.method == "POST" && r.target == path)
                bodies.append(QJsonDocument::fromJson(r.body).toVariant().toMap());
        }
        return bodies;
    }
    QList<QByteArray> puts() const { return targets("PUT"); }
    QList<QByteArray> targets(const QByteArray &method) const
    {
        QList<QByteArray> list;
        for (const HttpStandInRequest &r : m_server.requests()) {
            if (r.method == method)
                list.append(r.target);
        }
        return list;
    }

private:
    static QVariantMap folder(int id, int parent, const QString &name) { return folderJson(id, parent, name); }
    static QVariantMap logEntry(int entryId, int parent, int logId) { return logEntryJson(entryId, parent, logId); }

    HttpStandInReply answer(const HttpStandInRequest &r)
    {
        const QByteArray path = r.target.split('?').first();
        if (r.method != "GET") {
            std::shared_ptr<QSemaphore> gate;
            int status = 0;
            {
                QMutexLocker lock(&m_mutex);
                gate.swap(m_gate);
                status = m_heldStatus;
            }
            if (gate) {
                ++m_held;
                if (gate->tryAcquire(1, int(3 * TestSupport::guiStallLimitMs)))
                    gate->release();
                if (status != 0)
                    return HttpStandIn::json(QVariantMap(), status);
            }
        }
        QMutexLocker lock(&m_mutex);
        if (r.method == "GET" && m_listings.contains(r.target))
            return m_listings.value(r.target);
        if (r.method == "GET") {
            if (path == "/projects")
                return HttpStandIn::json(QVariantList{ project(1, "Alpha").toJSON(0) });
            if (r.target == "/projects/1?contents=true&folder_id=-1")
                return HttpStandIn::json(
                    QVariantList{ folder(10, -1, "Shots"), folder(11, -1, "Other"), logEntry(100, -1, 500) });
            if (r.target == "/projects/1?contents=true&folder_id=10")
                return HttpStandIn::json(QVariantList{ folder(12, 10, "Deep"), logEntry(101, 10, 501) });
            if (r.target == "/projects/1?contents=true&folder_id=11")
                return HttpStandIn::json(QVariantList{ logEntry(103, 11, 503) });
            if (r.target == "/projects/1?contents=true&folder_id=12")
                return HttpStandIn::json(QVariantList{ logEntry(102, 12, 502) });
            if (r.target.startsWith("/projects/"))
                return HttpStandIn::json(QVariantList());
            if (path.startsWith("/log_entries/")) {
                const int id = path.mid(13).toInt();
                return HttpStandIn::json(
                    QVariantMap{ { "log_entry_id", id }, { "name", m_logNames.value(id, QString("log %1").arg(id)) } });
            }
            if ((path.startsWith("/project_entries/") || path.startsWith("/project_clips/")) && m_created.contains(path))
                return HttpStandIn::json(m_created.value(path));
            return HttpStandIn::json(QVariant(), 404);
        }
        if (r.method == "POST" && path == "/sequences" && r.target.contains("source=")) {
            // A copy of a sequence comes back as the new sequence's record.
            const int id = m_next++;
            return HttpStandIn::json(QVariantMap{ { "sequence_id", id }, { "name", QString("copy %1").arg(id) } },
                                     201);
        }
        if (r.method == "POST") {
            const int id = m_next++;
            QVariantMap body = QJsonDocument::fromJson(r.body).toVariant().toMap();
            body.insert(path == "/project_clips" ? "project_clip_id" : "project_entry_id", id);
            m_created.insert(path + "/" + QByteArray::number(id), body);
            return HttpStandIn::json(id, 201);
        }
        if (m_writeStatus == 0) {
            HttpStandInReply reply;
            reply.drop = true;
            return reply;
        }
        return HttpStandIn::json(QVariantMap(), m_writeStatus);
    }

    HttpStandIn m_server;
    mutable QMutex m_mutex;
    int m_writeStatus = 200;
    int m_next = 200;
    QMap<QByteArray, QVariantMap> m_created;
    QMap<QByteArray, HttpStandInReply> m_listings;
    QHash<int, QString> m_logNames;
    std::shared_ptr<QSemaphore> m_gate;
    int m_heldStatus = 0;
    std::atomic<int> m_held{ 0 };
};

} // namespace ProjectFixtures
