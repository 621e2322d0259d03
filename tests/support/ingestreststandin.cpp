#include "support/ingestreststandin.h"

#include "support/ingeststandin.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace TestSupport {

namespace {

QVariant bodyOf(const HttpStandInRequest &request)
{
    return QJsonDocument::fromJson(request.body).toVariant();
}

} // namespace

IngestRestStandIn::IngestRestStandIn(IngestStandIn *rpc, HttpStandIn::Mode mode) : m_http(mode), m_rpc(rpc)
{
    m_http.setHonourIdempotencyKeys(false);
    m_http.setHandler([this](const HttpStandInRequest &request) { return answer(request); });
}

void IngestRestStandIn::setAccount(const QString &user, const QString &password)
{
    QMutexLocker lock(&m_mutex);
    m_user = user;
    m_password = password;
}

void IngestRestStandIn::setFailing(Step step, int status)
{
    QMutexLocker lock(&m_mutex);
    m_failing.insert(step, status);
}

void IngestRestStandIn::clearFailing()
{
    QMutexLocker lock(&m_mutex);
    m_failing.clear();
}

void IngestRestStandIn::setCaptureId(qint32 id)
{
    QMutexLocker lock(&m_mutex);
    m_captureId = id;
}

void IngestRestStandIn::setCaptures(const QVariantList &captures)
{
    QMutexLocker lock(&m_mutex);
    m_captures = captures;
}

void IngestRestStandIn::setCaptureCallsNeedLogin(bool need)
{
    QMutexLocker lock(&m_mutex);
    m_captureLogin = need;
}

void IngestRestStandIn::setThumbnail(const QUuid &jobId, const QByteArray &png)
{
    QMutexLocker lock(&m_mutex);
    if (png.isEmpty())
        m_thumbnails.remove(jobId);
    else
        m_thumbnails.insert(jobId, png);
}

void IngestRestStandIn::setJobsDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_jobsDelayMs = ms;
}

void IngestRestStandIn::setCaptureDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_captureDelayMs = ms;
}

int IngestRestStandIn::captureListRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_captureListRequests;
}

QList<QUuid> IngestRestStandIn::thumbnailRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_thumbnailRequests;
}

void IngestRestStandIn::setRouterInputs(const QUuid &routerId, const QList<DeviceControl::DeviceInput> &inputs)
{
    QMutexLocker lock(&m_mutex);
    m_routers.insert(routerId, inputs);
}

void IngestRestStandIn::addJob(const Ingest::JobData &job)
{
    {
        QMutexLocker lock(&m_mutex);
        m_jobs.insert(job.jobId, job);
        m_order.append(job.jobId);
    }
    publishJobs();
}

QList<QVariantMap> IngestRestStandIn::createdBodies() const
{
    QMutexLocker lock(&m_mutex);
    return m_created;
}

QList<QUuid> IngestRestStandIn::startedJobs() const
{
    QMutexLocker lock(&m_mutex);
    return m_started;
}

QList<QPair<QUuid, QString>> IngestRestStandIn::chunks() const
{
    QMutexLocker lock(&m_mutex);
    return m_chunks;
}

Ingest::JobData IngestRestStandIn::job(const QUuid &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_jobs.value(id);
}

int IngestRestStandIn::refusedLogins() const
{
    QMutexLocker lock(&m_mutex);
    return m_refused;
}

QList<QVariantMap> IngestRestStandIn::crosspoints() const
{
    QMutexLocker lock(&m_mutex);
    return m_crosspoints;
}

bool IngestRestStandIn::failing(Step step, HttpStandInReply *reply) const
{
    if (!m_failing.contains(step))
        return false;
    const int status = m_failing.value(step);
    if (status == 0) {
        reply->drop = true;
    } else {
        *reply = HttpStandIn::json(QVariantMap{ { "error", "refused by the test" } }, status);
    }
    return true;
}

void IngestRestStandIn::publishJobs()
{
    if (!m_rpc)
        return;
    Ingest::JobDescriptionList list;
    {
        QMutexLocker lock(&m_mutex);
        for (const QUuid &id : qAsConst(m_order)) {
            const Ingest::JobData &job = m_jobs[id];
            Ingest::JobDescription description;
            description.id = id;
            description.user = m_user;
            description.type = job.type;
            description.state = job.state;
            description.channel = job.channels.isEmpty() ? -1 : job.channels.first().channelPosition;
            for (const Ingest::ChannelData &channel : job.channels) {
                for (const Ingest::ChannelRoleData &role : channel.sources)
                    description.sourceIds.append(role.sourceUuid);
            }
            list.append(description);
        }
    }
    m_rpc->setJobs(list);
}

HttpStandInReply IngestRestStandIn::captureCall(const HttpStandInRequest &request, const QByteArray &path,
                                               bool *handled)
{
    QMutexLocker lock(&m_mutex);
    *handled = true;
    HttpStandInReply reply;
    if (path.endsWith("/getCaptures") && request.method == "GET") {
        ++m_captureListRequests;
        reply = HttpStandIn::json(m_captures);
    } else if (path.endsWith("/getThumbnail") && request.method == "POST") {
        const QUuid job(bodyOf(request).toMap().value("job-uuid").toString());
        m_thumbnailRequests.append(job);
        if (m_thumbnails.contains(job)) {
            reply.body = m_thumbnails.value(job);
            reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        } else {
            reply = HttpStandIn::json(QVariantMap{ { "error", "no such job" } }, 404);
        }
    } else {
        *handled = false;
        return reply;
    }
    reply.delayMs = m_captureDelayMs;
    return reply;
}

HttpStandInReply IngestRestStandIn::answer(const HttpStandInRequest &request)
{
    const QByteArray path = request.target.split('?').first();
    {
        bool open = false;
        {
            QMutexLocker lock(&m_mutex);
            open = !m_captureLogin;
        }
        if (open) {
            bool handled = false;
            HttpStandInReply reply = captureCall(request, path, &handled);
            if (handled)
                return reply;
        }
        QMutexLocker lock(&m_mutex);
        const QByteArray expected =
            "Basic " + (m_user.toUtf8() + ':' + m_password.toUtf8()).toBase64();
        if (request.header("Authorization") != expected) {
            ++m_refused;
            HttpStandInReply reply = HttpStandIn::json(QVariantMap{ { "error", "unauthorized" } }, 401);
            reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"ingest\"")));
            return reply;
        }
    }
    const int jobsAt = path.indexOf("/jobs");
    if (jobsAt >= 0) {
        HttpStandInReply reply = jobs(request, path.mid(jobsAt));
        QMutexLocker lock(&m_mutex);
        reply.delayMs = qMax(reply.delayMs, m_jobsDelayMs);
        return reply;
    }
    const int deviceAt = path.indexOf("/device/router/");
    if (deviceAt >= 0)
        return device(request, path.mid(deviceAt + 15));
    bool handled = false;
    HttpStandInReply reply = captureCall(request, path, &handled);
    if (handled)
        return reply;
    return HttpStandIn::json(QVariantMap{ { "error", "no such path" } }, 404);
}

HttpStandInReply IngestRestStandIn::jobs(const HttpStandInRequest &request, const QByteArray &path)
{
    HttpStandInReply reply;
    const QList<QByteArray> parts = path.split('/'); // "", "jobs", id, step
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        if (parts.size() == 2 && request.method == "POST") {
            if (failing(Create, &reply))
                return reply;
            const QVariantMap body = bodyOf(request).toMap();
            Ingest::JobData job;
            job.fromJSON(body);
            if (job.channels.isEmpty())
                return HttpStandIn::json(QVariantMap{ { "error", "a job needs a channel" } }, 400);
            job.jobId = QUuid::createUuid();
            job.state = JobConfiguring;
            m_created.append(body);
            m_jobs.insert(job.jobId, job);
            m_order.append(job.jobId);
            return HttpStandIn::json(job.jobId.toString(QUuid::WithoutBraces), 201);
        }
        const QUuid id = parts.size() >= 3 ? QUuid(QString::fromLatin1(parts.at(2))) : QUuid();
        if (id.isNull() || !m_jobs.contains(id))
            return HttpStandIn::json(QVariantMap{ { "error", "no such job" } }, 404);
        Ingest::JobData &job = m_jobs[id];
        const QByteArray step = parts.size() >= 4 ? parts.at(3) : QByteArray();
        if (step.isEmpty() && request.method == "GET") {
            if (failing(Read, &reply))
                return reply;
            return HttpStandIn::json(job.toJSON());
        }
        if (step.isEmpty() && request.method == "PUT") {
            if (failing(Update, &reply))
                return reply;
            if (job.state != JobConfiguring)
                return HttpStandIn::json(QVariantMap{ { "error", "the job is not configuring" } }, 409);
            Ingest::JobData update;
            update.fromJSON(bodyOf(request));
            update.jobId = id;
            update.state = job.state;
            job = update;
            return HttpStandIn::json(QVariantMap());
        }
        if (step == "start" && request.method == "PUT") {
            if (failing(Start, &reply))
                return reply;
            if (job.state != JobConfiguring)
                return HttpStandIn::json(QVariantMap{ { "error", "the job is not configuring" } }, 409);
            job.state = JobInProgress;
            job.setCaptureId(m_captureId);
            m_started.append(id);
            changed = true;
        } else if (step == "chunk" && request.method == "PUT") {
            if (failing(Chunk, &reply))
                return reply;
            if (job.state != JobInProgress)
                return HttpStandIn::json(QVariantMap{ { "error", "the job is not recording" } }, 409);
            m_chunks.append({ id, bodyOf(request).toMap().value("at").toString() });
            return HttpStandIn::json(QVariantMap());
        } else {
            return HttpStandIn::json(QVariantMap{ { "error", "no such path" } }, 404);
        }
    }
    if (changed)
        publishJobs();
    return HttpStandIn::json(QVariantMap());
}

HttpStandInReply IngestRestStandIn::device(const HttpStandInRequest &request, const QByteArray &path)
{
    QMutexLocker lock(&m_mutex);
    const QList<QByteArray> parts = path.split('/'); // router id, "inputs" | "input", id | "crosspoints"
    const QUuid router(QString::fromLatin1(parts.value(0)));
    if (router.isNull() || !m_routers.contains(router))
        return HttpStandIn::json(QVariantMap{ { "error", "no such router" } }, 404);
    const QList<DeviceControl::DeviceInput> &inputs = m_routers[router];
    auto json = [](const DeviceControl::DeviceInput &input) {
        return QVariantMap{ { "input_id", input.inputId }, { "mnemonic", input.mnemonic } };
    };
    const QByteArray what = parts.value(1);
    if (what == "inputs" && request.method == "GET") {
        QVariantList list;
        for (const DeviceControl::DeviceInput &input : inputs)
            list.append(json(input));
        return HttpStandIn::json(list);
    }
    if (what == "input" && request.method == "GET") {
        const int inputId = parts.value(2).toInt();
        for (const DeviceControl::DeviceInput &input : inputs) {
            if (input.inputId == inputId)
                return HttpStandIn::json(json(input));
        }
        return HttpStandIn::json(QVariantMap{ { "error", "no such input" } }, 404);
    }
    if (what == "crosspoints" && request.method == "PUT") {
        m_crosspoints.append(bodyOf(request).toMap());
        return HttpStandIn::json(QVariantMap());
    }
    return HttpStandIn::json(QVariantMap{ { "error", "no such path" } }, 404);
}

} // namespace TestSupport
