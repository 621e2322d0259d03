#include "util/wrappablehttprequest.h"

#include "util/httplogmask.h"

#include <QDebug>

namespace {
const int requestPointerTypeId = qRegisterMetaType<WrappableHttpRequest *>("WrappableHttpRequest*");
}

WrappableHttpRequest::WrappableHttpRequest(int kind, const QNetworkRequest &request, const QByteArray &body)
    : m_request(request), m_kind(kind), m_body(body)
{
    Q_UNUSED(requestPointerTypeId);
}

void WrappableHttpRequest::setFilePart(QIODevice *device, const QString &disposition)
{
    m_filePart = device;
    m_filePartDisposition = disposition;
}

QByteArray WrappableHttpRequest::rawHeader(const QByteArray &name) const
{
    if (!m_hasReply)
        return QByteArray();
    QByteArray value;
    bool found = false;
    for (const auto &header : m_replyHeaders) {
        if (qstricmp(header.first.constData(), name.constData()) == 0) {
            value = header.second;
            found = true;
        }
    }
    if (!found)
        qWarning() << "header" << name << "not present";
    return value;
}

QMap<QByteArray, QByteArray> WrappableHttpRequest::replyHeaders() const
{
    QMap<QByteArray, QByteArray> headers;
    for (const auto &header : m_replyHeaders)
        headers.insert(header.first, header.second);
    return headers;
}

bool WrappableHttpRequest::wait()
{
    if (m_done.tryAcquire(1, m_timeout < 0 ? -1 : m_timeout)) {
        m_done.release();
        return true;
    }
    qWarning() << "request timed out after" << m_timeout << "ms" << HttpLog::url(m_request.url());
    return false;
}
