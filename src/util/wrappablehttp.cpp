#include "util/wrappablehttp.h"

#include "util/httplogmask.h"
#include "util/wrappablehttprequest.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QDebug>
#include <QHttpMultiPart>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QVariant>

namespace {

// Qt counts the users of implicitly shared bytes inside its own library, so bytes
// that the caller's copies share with Qt's objects are freed wherever the last
// count falls, for a reply often on the network thread after the caller has read
// them, a hand-over a thread checker cannot see. The network thread therefore
// gives Qt bytes of its own and hands the caller bytes of its own: each copy is
// made here, on the network thread, before the done semaphore is released.
QByteArray ownBytes(const QByteArray &bytes)
{
    return bytes.isNull() ? QByteArray() : QByteArray(bytes.constData(), bytes.size());
}

QString ownText(const QString &text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

// The system's roots, read once a run: reading and decoding the whole store takes
// a good part of a second, seconds on a busy machine, and every worker thread's
// first connection would pay it again before its first request (the last clip
// edits sent while the window closes, on a thread of their own, missed their
// bound that way).
QList<QSslCertificate> systemRoots()
{
    static const QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    return roots;
}

} // namespace

WrappableHttp::WrappableHttp(const QString &host, quint16 port, int useHttps, bool ignoreSslErrors)
    : m_ignoreSslErrors(ignoreSslErrors)
{
    Q_UNUSED(host);
    Q_UNUSED(port);
    Q_UNUSED(useHttps);
    setTlsPolicy(HttpTlsPolicy::fromSettings());
}

WrappableHttp::~WrappableHttp()
{
    QMap<QNetworkReply *, WrappableHttpRequest *> pending;
    QList<WrappableHttpRequest *> queued;
    {
        QMutexLocker lock(&m_mutex);
        pending.swap(m_pending);
        queued.swap(m_queued);
    }
    // Started or not, every request still held ends here: none waits out its time-out.
    queued += pending.values();
    if (m_manager)
        m_manager->disconnect(this);
    for (WrappableHttpRequest *request : qAsConst(queued)) {
        request->m_aborted = true;
        if (request->m_errorText.isNull())
            request->m_errorText = QStringLiteral("request aborted");
        end(request);
    }
    delete m_manager;
}

void WrappableHttp::init()
{
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &WrappableHttp::onAuthenticationRequired);
    connect(m_manager, &QNetworkAccessManager::finished, this, &WrappableHttp::onRequestFinished);
    connect(m_manager, &QNetworkAccessManager::encrypted, this, &WrappableHttp::onRequestEncrypted);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &WrappableHttp::onSslErrors);
}

void WrappableHttp::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void WrappableHttp::setTlsPolicy(const HttpTlsPolicy &policy)
{
    m_tlsPolicy = policy;
    m_sslConfiguration = QSslConfiguration::defaultConfiguration();
    // A list set here replaces the roots Qt would load on demand (on Linux the
    // default list stays empty until then): start from the system's own.
    if (!policy.extraCaCertificates.isEmpty())
        m_sslConfiguration.setCaCertificates(systemRoots() + policy.extraCaCertificates);
    if (!policy.verifyPeer) {
        qWarning() << "WrappableHttp: TLS certificate verification is turned off by the settings";
        m_sslConfiguration.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
}

int WrappableHttp::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_pending.size();
}

void WrappableHttp::applyTlsPolicy(QNetworkRequest &request)
{
    if (request.url().scheme() == QLatin1String("https"))
        request.setSslConfiguration(m_sslConfiguration);
}

QNetworkReply *WrappableHttp::start(WrappableHttpRequest *request)
{
    QNetworkRequest networkRequest = request->m_request;
    applyTlsPolicy(networkRequest);
    const QByteArray &body = request->m_body;
    switch (request->m_kind) {
    case WrappableHttpRequest::Head:
        return m_manager->head(networkRequest);
    case WrappableHttpRequest::Get:
        // The body is copied into the reply, so nothing on the caller's stack is read
        // once the call has returned.
        return body.isEmpty() ? m_manager->get(networkRequest)
                              : m_manager->sendCustomRequest(networkRequest, "GET", body);
    case WrappableHttpRequest::Put:
        return m_manager->put(networkRequest, body);
    case WrappableHttpRequest::Post: {
        if (!request->m_multipart)
            return m_manager->post(networkRequest, body);
        if (networkRequest.header(QNetworkRequest::ContentTypeHeader).isValid())
            qWarning() << "WrappableHttp - multipart POST request already has 'contentType' header; this request "
                          "might not work";
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (request->m_filePart) {
            QHttpPart part;
            if (!request->m_filePartDisposition.isEmpty())
                part.setHeader(QNetworkRequest::ContentDispositionHeader, ownText(request->m_filePartDisposition));
            part.setBodyDevice(request->m_filePart);
            multipart->append(part);
        }
        if (!request->m_parameters.isEmpty()) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"params\""));
            part.setBody(ownBytes(request->m_parameters));
            multipart->append(part);
        }
        QNetworkReply *reply = m_manager->post(networkRequest, multipart);
        multipart->setParent(reply);
        return reply;
    }
    case WrappableHttpRequest::Delete:
        return body.isEmpty() ? m_manager->deleteResource(networkRequest)
                              : m_manager->sendCustomRequest(networkRequest, "DELETE", body);
    case WrappableHttpRequest::Custom:
        return m_manager->sendCustomRequest(networkRequest, request->m_customVerb, body);
    default:
        qWarning() << "WrappableHttp - unknown request";
        return nullptr;
    }
}

void WrappableHttp::end(WrappableHttpRequest *request)
{
    request->m_progress = WrappableHttpRequest::Ended;
    request->m_done.release();
}

void WrappableHttp::queue(WrappableHttpRequest *request)
{
    QMutexLocker lock(&m_mutex);
    m_queued.append(request);
}

void WrappableHttp::addRequest(WrappableHttpRequest *request)
{
    {
        QMutexLocker lock(&m_mutex);
        // Gone when it was withdrawn before the network thread came to it.
        if (!m_queued.removeOne(request))
            return;
    }
    if (request->m_progress != WrappableHttpRequest::Queued)
        return;
    QNetworkReply *reply = start(request);
    if (!reply) {
        // Nothing went out: the caller learns it at once instead of after its time-out.
        request->m_errorText = QStringLiteral("unknown request");
        end(request);
        return;
    }
    request->m_progress = WrappableHttpRequest::Started;
    if (request->m_maxReplySize >= 0)
        limitBody(reply, request);
    QMutexLocker lock(&m_mutex);
    m_pending.insert(reply, request);
}

void WrappableHttp::limitBody(QNetworkReply *reply, WrappableHttpRequest *request)
{
    // Checked as the bytes come in, so a server that sends more than was asked
    // for (an endless body) costs at most the limit, not memory until the time-out.
    const qint64 limit = request->m_maxReplySize;
    auto check = [reply, request, limit] {
        if (request->m_bodyTooLarge)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 length = announced.isValid() ? announced.toLongLong() : -1;
        if (length <= limit && reply->bytesAvailable() <= limit)
            return;
        qWarning() << "WrappableHttp - reply body larger than the" << limit << "bytes asked for, given up"
                   << HttpLog::url(reply->url());
        request->m_bodyTooLarge = true;
        reply->abort(); // finishes the reply, which ends the request as failed
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, check);
    connect(reply, &QNetworkReply::readyRead, this, check);
}

void WrappableHttp::abortRequest(WrappableHttpRequest *request)
{
    QNetworkReply *reply = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_queued.removeOne(request);
        if (request->m_progress == WrappableHttpRequest::Ended)
            return;
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
            if (it.value() == request) {
                reply = it.key();
                break;
            }
        }
    }
    request->m_errorText = QStringLiteral("request timed out after %1 ms").arg(request->m_timeout);
    request->m_aborted = true;
    request->m_timedOut = true;
    if (reply)
        reply->abort(); // finishes the reply, which ends the request
    bool stillPending = false;
    if (reply) {
        QMutexLocker lock(&m_mutex);
        stillPending = m_pending.remove(reply) > 0;
    }
    if (reply && stillPending)
        reply->deleteLater();
    if (request->m_progress != WrappableHttpRequest::Ended)
        end(request);
}

void WrappableHttp::onRequestFinished(QNetworkReply *reply)
{
    WrappableHttpRequest *request = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        request = m_pending.value(reply, nullptr);
        if (!request)
            return;
        m_pending.remove(reply);
    }
    if (request->m_bodyTooLarge) {
        request->m_errorText = QStringLiteral("reply body larger than %1 bytes").arg(request->m_maxReplySize);
        request->m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    } else if (!request->m_aborted && !request->m_timedOut) {
        request->m_hasReply = true;
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const auto &header : reply->rawHeaderPairs())
            headers.append(qMakePair(ownBytes(header.first), ownBytes(header.second)));
        request->m_replyHeaders = headers;
        QByteArray data = reply->readAll();
        // Mostly the reply's only buffer, taken over whole; copied only when Qt keeps a share.
        request->m_replyData = data.isDetached() ? data : ownBytes(data);
        request->m_errorText = QString();
        request->m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        if (error != QNetworkReply::NoError) {
            const QUrl url = reply->url();
            QString text = HttpLog::text(reply->errorString(), url);
            if (text.isEmpty())
                text = QStringLiteral("unknown error");
            request->m_errorText = ownText(text);
            const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
            if (error >= 201 && error <= 299) {
                qDebug() << "http content failure:" << request->m_status << name << text << HttpLog::url(url);
            } else {
                qWarning() << "http error:" << request->m_status << name << text << HttpLog::url(url);
                if (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::TimeoutError)
                    request->m_timedOut = true;
            }
        }
    }
    reply->deleteLater();
    end(request);
}

void WrappableHttp::onRequestEncrypted(QNetworkReply *reply)
{
    Q_UNUSED(reply);
}

void WrappableHttp::onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    Q_UNUSED(reply);
    if (m_user.isEmpty())
        return;
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

void WrappableHttp::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    if (m_ignoreSslErrors) {
        if (!m_ignoreWarned) {
            m_ignoreWarned = true;
            qWarning() << "WrappableHttp: ignoring TLS certificate errors for" << reply->url().host()
                       << "as configured";
        }
        reply->ignoreSslErrors(errors);
        return;
    }
    qWarning() << "WrappableHttp: ssl errors";
    for (const QSslError &error : errors)
        qDebug() << "error:" << error.errorString();
}
