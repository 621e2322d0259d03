#include "clients/json/ingestjsonclient.h"

#include "services/servicekind.h"
#include "util/httplogmask.h"
#include "util/json.h"
#include "util/synchttp.h"
#include "util/utilities.h"

#include <QDebug>

namespace Ingest {

namespace {

QString jobPath(const char *pattern, const QUuid &jobId)
{
    return QString::fromLatin1(pattern).arg(jobId.toString(QUuid::WithoutBraces));
}

} // namespace

JSONClient::JSONClient(const QHostAddress &address, const QString &userName, const QString &password, int variant)
    : Kelm::JSONClient(ServiceKind::Ingest, address, Util::Credentials(userName, password)), m_variant(variant)
{
    setPort(variant == 2 ? 12184 : ServiceKind::port(ServiceKind::Ingest));
}

JSONClient::JSONClient(const QHostAddress &address, const QUuid &hostId, int variant)
    : Kelm::JSONClient(ServiceKind::Ingest, address, Util::Credentials()), m_variant(variant), m_hostId(hostId)
{
    switch (variant) {
    case 0:
        setPort(ServiceKind::port(ServiceKind::Ingest));
        break;
    case 1:
        setPort(12111);
        setScheme(0);
        break;
    case 2:
        setPort(12184);
        break;
    default:
        break;
    }
}

JSONClient::~JSONClient() = default;

QUuid JSONClient::createJob(const JobData &job)
{
    Util::JSONClientLastError scope(this);
    const QByteArray body = Util::JSON::toJson(job.toJSON());
    // The job carries its user's password: the log line is masked.
    qDebug().noquote() << "Ingest::JSONClient: createJob"
                       << QString::fromUtf8(HttpLog::body(Util::JSON::toJsonString(job.toJSON()).toUtf8()));
    QByteArray reply;
    if (!doCreate(QStringLiteral("/jobs"), scope, body, reply))
        return QUuid();
    return QUuid(Util::JSON::toVariant(reply).toString());
}

bool JSONClient::startJob(const QUuid &jobId)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    return doPut(jobPath("/jobs/%1/start", jobId), scope, QByteArray(), reply);
}

bool JSONClient::chunkJob(const QUuid &jobId, const Media::Timecode &at)
{
    Util::JSONClientLastError scope(this);
    QByteArray body;
    if (at.frameRate().isValid())
        body = Util::JSON::toJson(
            QVariantMap{ { QStringLiteral("at"), at.toString(Media::Timecode::FormatWithRate) } });
    QByteArray reply;
    if (doPut(jobPath("/jobs/%1/chunk", jobId), scope, body, reply))
        return true;
    logLastError(scope, QStringLiteral("Failed to chunk job: %1: %2")
                            .arg(jobId.toString(), QString::fromUtf8(HttpLog::body(reply))));
    return false;
}

JobData JSONClient::getJob(const QUuid &jobId)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    JobData job;
    if (doGet(jobPath("/jobs/%1", jobId), scope, reply))
        job.fromJSON(Util::JSON::toVariant(reply));
    return job;
}

bool JSONClient::updateJob(const JobData &job)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    return doPut(jobPath("/jobs/%1", job.jobId), scope, Util::JSON::toJson(job.toJSON()), reply);
}

bool JSONClient::captureCall(bool post, const QString &path, const QByteArray &body, QByteArray &reply,
                             Util::JSONClientLastError &scope, const QString &failure)
{
    SyncHttp *connection = http();
    if (!connection) {
        logLastError(scope, Util::JSONClient::noConnectionError());
        return false;
    }
    headers(connection);
    const bool ok = post ? connection->syncPost(path, body, reply) : connection->syncGet(path, reply);
    if (ok) {
        setLastStatus(scope, connection->statusCode());
        return true;
    }
    recordHttpError(scope, failure, connection->errorString(), connection->statusCode(), connection->timedOut(),
                    reply);
    return false;
}

QList<CaptureDescription> JSONClient::getCaptureDescriptions()
{
    qWarning() << "Ingest::JSONClient: getCaptureDescriptions";
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!captureCall(false, QStringLiteral("/getCaptures"), QByteArray(), reply, scope,
                     QStringLiteral("GET: 'getCaptureDescriptions' failed")))
        return {};
    qDebug().noquote() << "\n\ngetCaptureDescriptions: result:\n" << QString::fromUtf8(HttpLog::body(reply))
                       << "\n\n";
    QList<CaptureDescription> captures;
    for (const QVariant &element : Util::JSON::toVariant(reply).toList()) {
        const CaptureDescription capture(element);
        if (capture.serverId.isNull() || capture.jobId.isNull())
            logLastError(scope, QStringLiteral("GET: 'getCaptureDescriptions' invalid description"));
        captures.append(capture);
    }
    return captures;
}

QPixmap JSONClient::getThumbnail(const CaptureDescription &capture)
{
    Util::JSONClientLastError scope(this);
    const QByteArray body = Util::JSON::toJson(
        QVariantMap{ { QStringLiteral("job-uuid"), capture.jobId.toString(QUuid::WithoutBraces) } });
    QByteArray reply;
    if (!captureCall(true, QStringLiteral("/getThumbnail"), body, reply, scope,
                     QStringLiteral("POST: 'getThumbnail' failed")))
        return QPixmap();
    QPixmap picture = Util::pixmapFromPng(reply);
    if (picture.isNull())
        logLastError(scope, QStringLiteral("POST: 'getThumbnail' failed - invalid image"));
    return picture;
}

PreviewDescription JSONClient::getPreviewPorts(const CaptureDescription &capture)
{
    qWarning() << "Ingest::JSONClient: getPreviewPorts";
    Util::JSONClientLastError scope(this);
    const QByteArray body =
        Util::JSON::toJson(QVariantMap{ { QStringLiteral("job-uuid"), capture.jobId.toString(QUuid::WithBraces) } });
    QByteArray reply;
    if (!captureCall(true, QStringLiteral("/getPreviewPorts"), body, reply, scope,
                     QStringLiteral("POST: 'getPreviewPorts' failed")))
        return PreviewDescription();
    qDebug().noquote() << "\n\ngetPreviewPorts: result:\n" << QString::fromUtf8(HttpLog::body(reply)) << "\n\n";
    PreviewDescription description;
    description.fromJSON(Util::JSON::toVariant(reply));
    if (!description.isUsable())
        logLastError(scope, QStringLiteral("POST: 'getPreviewPorts' invalid description"));
    return description;
}

} // namespace Ingest
