/*
 * Blocks the caller of an HTTP request until its end is signalled, and looks up headers in the
 * reply. wait() sleeps on m_done, which WrappableHttp releases after filling in the reply fields,
 * so the header readers belong after a successful wait. A failed wait does not withdraw the
 * request: WrappableHttp may still hold its pointer, so it must be withdrawn there before it is
 * destroyed.
 */
#include "util/wrappablehttprequest.h"

#include "util/httplogmask.h"
#include "util/stoprequest.h"

#include <QDeadlineTimer>

#include <QDebug>

namespace {
// Registered during static initialisation, so that queued calls between threads can carry the
// pointer.
const int requestPointerTypeId = qRegisterMetaType<WrappableHttpRequest *>("WrappableHttpRequest*");
}

WrappableHttpRequest::WrappableHttpRequest(int kind, const QNetworkRequest &request, const QByteArray &body)
    : m_request(request), m_kind(kind), m_body(body)
{
    Q_UNUSED(requestPointerTypeId);
}

void WrappableHttpRequest::setFilePart(QIODevice *device, const QString &disposition)
{
    // Only the pointer is kept, and only a Post marked multipart reads it.
    m_filePart = device;
    m_filePartDisposition = disposition;
}

QByteArray WrappableHttpRequest::rawHeader(const QByteArray &name) const
{
    if (!m_hasReply)
        return QByteArray();
    QByteArray value;
    bool found = false;
    // No early exit: when a name occurs twice, the last value wins.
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
    // In slices, so that a worker asked to stop (a cancelled sign-in, a pacing
    // thread whose player is swapped) gives up its request within a slice, well
    // inside one frame period, instead of after the whole time-out.
    constexpr int sliceMs = 10;
    // A negative time-out becomes -1, a deadline that never expires. With 25 ms the waits are
    // about 10, 10 and 5 ms; with 0 the semaphore is still tried once.
    const QDeadlineTimer deadline(m_timeout < 0 ? qint64(-1) : qint64(m_timeout));
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (m_done.tryAcquire(1, left < 0 ? sliceMs : int(qMin<qint64>(left, sliceMs)))) {
            // Put back, so that later waits find it too.
            m_done.release();
            return true;
        }
        if (Util::stopRequested()) {
            qWarning() << "request given up (the caller stopped waiting)" << HttpLog::url(m_request.url());
            return false;
        }
        if (deadline.hasExpired())
            break;
    }
    qWarning() << "request timed out after" << m_timeout << "ms" << HttpLog::url(m_request.url());
    return false;
}
