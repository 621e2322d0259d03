#pragma once

#include "support/httpstandin.h"

#include "data/capturedescription.h"
#include "data/deviceinput.h"
#include "data/ingestjobdata.h"

#include <QMap>
#include <QMutex>
#include <QUuid>

namespace TestSupport {

class IngestStandIn;

//! The ingest REST service and the device-control service of an ingest server on
//! the HTTP stand-in: jobs created with POST "/jobs", read and updated at
//! "/jobs/<id>", started and chunked; the capture list; a router's inputs and
//! crosspoints. Requests need Basic authentication with the one account. A job
//! started here appears, in progress, in the job list of the RPC stand-in it is
//! given, as the real server reports it.
class IngestRestStandIn
{
public:
    //! Steps that can be made to fail with a status (0: the connection drops).
    enum Step { Create, Read, Update, Start, Chunk };

    //! Plain HTTP by default; the client's capture calls go over HTTPS.
    explicit IngestRestStandIn(IngestStandIn *rpc = nullptr, HttpStandIn::Mode mode = HttpStandIn::Plain);
    ~IngestRestStandIn() { m_http.stop(); }

    //! On a free port, or on \a port when it is not 0.
    bool start(quint16 port = 0) { return m_http.start(port); }
    quint16 port() const { return m_http.port(); }
    HttpStandIn &http() { return m_http; }

    void setAccount(const QString &user, const QString &password);
    void setFailing(Step step, int status);
    //! Milliseconds every job request waits before its answer (a slow service).
    void setJobsDelay(int ms);
    void clearFailing();
    //! The capture id a started job reports (-1: none).
    void setCaptureId(qint32 id);
    //! The capture list, as the maps the service sends.
    void setCaptures(const QVariantList &captures);
    //! Whether the capture calls (list and thumbnails) need the account; the
    //! capture view asks without credentials.
    void setCaptureCallsNeedLogin(bool need);
    //! The PNG "/getThumbnail" answers for a job (empty: none); a job without one gets 404.
    void setThumbnail(const QUuid &jobId, const QByteArray &png);
    //! Milliseconds the capture calls wait before their answer (a slow host).
    void setCaptureDelay(int ms);
    //! Requests of the capture list, and the job ids thumbnails were asked for.
    int captureListRequests() const;
    QList<QUuid> thumbnailRequests() const;
    void setRouterInputs(const QUuid &routerId, const QList<DeviceControl::DeviceInput> &inputs);
    //! A job the service already holds (as after a restart of the client).
    void addJob(const Ingest::JobData &job);

    //! Every job body created, as the service received it.
    QList<QVariantMap> createdBodies() const;
    QList<QUuid> startedJobs() const;
    //! Every chunk request: job id and the "at" text.
    QList<QPair<QUuid, QString>> chunks() const;
    Ingest::JobData job(const QUuid &id) const;
    //! Requests turned away for their credentials.
    int refusedLogins() const;
    //! The crosspoint bodies put to routers.
    QList<QVariantMap> crosspoints() const;

private:
    HttpStandInReply answer(const HttpStandInRequest &request);
    HttpStandInReply jobs(const HttpStandInRequest &request, const QByteArray &path);
    HttpStandInReply device(const HttpStandInRequest &request, const QByteArray &path);
    //! The capture list and thumbnails; an invalid reply for other paths.
    HttpStandInReply captureCall(const HttpStandInRequest &request, const QByteArray &path, bool *handled);
    bool failing(Step step, HttpStandInReply *reply) const;
    void publishJobs();

    HttpStandIn m_http;
    IngestStandIn *m_rpc;
    mutable QMutex m_mutex;
    QString m_user = QStringLiteral("bob");
    QString m_password = QStringLiteral("pw");
    QMap<int, int> m_failing;
    qint32 m_captureId = 42;
    QList<QUuid> m_order;
    QMap<QUuid, Ingest::JobData> m_jobs;
    QList<QVariantMap> m_created;
    QList<QUuid> m_started;
    QList<QPair<QUuid, QString>> m_chunks;
    QVariantList m_captures;
    bool m_captureLogin = true;
    QMap<QUuid, QByteArray> m_thumbnails;
    int m_captureDelayMs = 0;
    int m_jobsDelayMs = 0;
    int m_captureListRequests = 0;
    QList<QUuid> m_thumbnailRequests;
    QMap<QUuid, QList<DeviceControl::DeviceInput>> m_routers;
    QList<QVariantMap> m_crosspoints;
    int m_refused = 0;
};

} // namespace TestSupport
