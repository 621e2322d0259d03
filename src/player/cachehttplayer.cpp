/*
 * Fetches file blocks with HTTP range requests and learns each file's size and version from HEAD
 * replies and Content-Range headers. Requests pass through call(), which holds back servers that
 * recently timed out and leaves the outcome in a per-thread variable. Readers on several threads
 * share the state: m_locationMutex guards URLs, use counts, sizes and versions, m_connectionMutex
 * the connections and hold-offs, m_observerMutex the observer. No lock is held while a request
 * runs or the observer is called. A file has to be added with addFileLocation before its size or
 * blocks can be read.
 */
#include "player/cachehttplayer.h"

#include "player/cacherangeheaders.h"
#include "util/httplogmask.h"
#include "util/httpwrapper.h"
#include "util/stoprequest.h"
#include "util/wrappablehttp.h"
#include "util/wrappablehttprequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkRequest>
#include <QThread>

namespace Cache {

namespace {

//! The reply header of that name (any case); empty when absent, without the
//! warning WrappableHttpRequest::rawHeader gives for a header a server may omit.
QByteArray cacheReplyHeader(const WrappableHttpRequest &request, const char *name)
{
    const QMap<QByteArray, QByteArray> headers = request.replyHeaders();
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (qstricmp(it.key().constData(), name) == 0)
            return it.value();
    }
    return QByteArray();
}

//! What tells one version of the file from another: the Last-Modified text
//! and the ETag, each when the server sends it; empty when it sends neither.
QByteArray cacheVersionOf(const WrappableHttpRequest &request)
{
    // Each part is cut to 200 bytes, so the text has at most 406 with the " ETag " between them.
    // An ETag alone still gets the separator and can't be taken for a Last-Modified text.
    const QByteArray modified = cacheReplyHeader(request, "Last-Modified").left(200);
    const QByteArray tag = cacheReplyHeader(request, "ETag").left(200);
    return tag.isEmpty() ? modified : modified + " ETag " + tag;
}

// One per thread, so that readers don't overwrite each other's result; ask lastOutcome() on the
// thread that did the read.
thread_local HttpLayer::Outcome t_lastOutcome = HttpLayer::Outcome::None;

QString cacheServerOf(const QUrl &url)
{
    // A URL without a port counts as port 80, so both spellings share one hold-off and match in
    // stamps.
    return url.host() + QLatin1Char(':') + QString::number(url.port(80));
}

} // namespace

HttpLayer::HttpLayer(quint32 blockSize, int timeoutMs) : Layer(blockSize), m_timeout(timeoutMs)
{
    qDebug() << "HttpLayer.  Block Size:" << this->blockSize() << ". Timeout:" << timeoutMs;
}

int HttpLayer::heldOffMs() const
{
    // Without a time-out of its own the layer uses the maximum; a longer time-out is cut to it.
    return m_timeout > 0 ? qMin(m_timeout, MaxHoldOffMs) : MaxHoldOffMs;
}

HttpLayer::~HttpLayer()
{
    QMutexLocker lock(&m_connectionMutex);
    // connectionFor hands out plain pointers to the wrappers in this map, so no request may still
    // be running.
    m_connections.clear();
}

void HttpLayer::putBlock(const BlockId &, const QByteArray &)
{
}

void HttpLayer::setStampObserver(StampObserver observer)
{
    QMutexLocker lock(&m_observerMutex);
    m_observer = std::move(observer);
}

// Calls a copy outside the lock, so the observer may set a new one without a deadlock. An observer
// replaced meanwhile may still get this one call.
void HttpLayer::notify(const QUuid &fileId, const FileStamp &stamp)
{
    StampObserver observer;
    {
        QMutexLocker lock(&m_observerMutex);
        observer = m_observer;
    }
    if (observer)
        observer(fileId, stamp);
}

void HttpLayer::addFileLocation(const QUuid &fileId, const QUrl &url)
{
    QMutexLocker lock(&m_locationMutex);
    const qint32 count = m_useCount.value(fileId, 0) + 1;
    m_useCount.insert(fileId, count);
    m_urls.insert(fileId, url);
    // Makes the next fileSize ask the server anew, even when the file is open already; m_lastSizes
    // keeps the old size for hasChanged.
    m_sizes.insert(fileId, -1);
    if (count >= 2)
        qDebug() << "HttpLayer::addFileLocation:" << fileId << HttpLog::url(url) << "count is:" << count;
}

void HttpLayer::removeFileLocation(const QUuid &fileId)
{
    QMutexLocker lock(&m_locationMutex);
    const qint32 count = m_useCount.value(fileId, 0) - 1;
    // Each add needs its own remove: after two adds the first remove just lowers the count to 1.
    // An id that was not added gives -1 and falls through to removals that find nothing.
    if (count > 0) {
        m_useCount.insert(fileId, count);
        return;
    }
    m_useCount.remove(fileId);
    m_urls.remove(fileId);
    m_sizes.remove(fileId);
}

qint64 HttpLayer::fileSize(const QUuid &fileId)
{
    QUrl url;
    {
        QMutexLocker lock(&m_locationMutex);
        const auto it = m_sizes.constFind(fileId);
        if (it == m_sizes.constEnd())
            return -1;
        // -1 marks a file whose size has not been learned since it was added.
        if (it.value() != -1)
            return it.value();
        url = m_urls.value(fileId);
    }
    return learnSize(fileId, url);
}

qint64 HttpLayer::learnSize(const QUuid &fileId, const QUrl &url)
{
    const HeadResult head = requestHead(url);
    if (!head.ok)
        return -1;
    {
        QMutexLocker lock(&m_locationMutex);
        // The file may have been closed (or opened elsewhere) while the server answered.
        if (m_sizes.contains(fileId) && m_urls.value(fileId) == url)
            m_sizes.insert(fileId, head.stamp.size);
        // Kept even when the file was closed meanwhile: removeFileLocation leaves both maps alone,
        // so the next open has something to compare with.
        m_lastSizes.insert(fileId, head.stamp.size);
        m_modified.insert(fileId, head.stamp.modified);
    }
    notify(fileId, head.stamp);
    return head.stamp.size;
}

// Compares sizes alone: with 5000 known, an answer of 5000 means unchanged and 6000 changed. A
// failed request gives -1 and so counts as changed; a file whose size was never learned counts as
// unchanged.
bool HttpLayer::hasChanged(const QUuid &fileId)
{
    QUrl url;
    qint64 last = -1;
    {
        QMutexLocker lock(&m_locationMutex);
        const auto it = m_lastSizes.constFind(fileId);
        if (it == m_lastSizes.constEnd())
            return false;
        last = it.value();
        url = m_urls.value(fileId);
    }
    // The answer is also the size for the reads that follow the open.
    return learnSize(fileId, url) != last;
}

QNetworkRequest HttpLayer::networkRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Connection", "Keep-Alive");
    request.setRawHeader("Host", QStringLiteral("%1:%2").arg(url.host()).arg(url.port(80)).toUtf8());
    return request;
}

HttpLayer::Outcome HttpLayer::lastOutcome()
{
    return t_lastOutcome;
}

void HttpLayer::clearLastOutcome()
{
    t_lastOutcome = Outcome::None;
}

bool HttpLayer::call(WrappableHttpRequest &request, const QUrl &url)
{
    // callAndRecord leaves None on a plain failure, which becomes Failed here, while TimedOut and
    // HeldOff stay for lastOutcome() to tell apart.
    const bool answered = callAndRecord(request, url);
    if (answered)
        t_lastOutcome = Outcome::Answered;
    else if (t_lastOutcome == Outcome::Answered || t_lastOutcome == Outcome::None)
        t_lastOutcome = Outcome::Failed;
    return answered;
}

bool HttpLayer::callAndRecord(WrappableHttpRequest &request, const QUrl &url)
{
    t_lastOutcome = Outcome::None;
    // A reader that has been asked to stop (its player swapped or closed) and
    // tries again is not sent to the server at all.
    if (Util::stopRequested())
        return false;
    const QString server = cacheServerOf(url);
    {
        QMutexLocker lock(&m_connectionMutex);
        const auto held = m_heldOff.find(server);
        if (held != m_heldOff.end()) {
            if (!held.value().hasExpired()) {
                // A reader asks for the same block again and again when a read
                // fails: one time-out per server, not one per try.
                qDebug() << "Cache::HttpLayer - server did not answer, not asked again yet"
                         << HttpLog::url(url);
                t_lastOutcome = Outcome::HeldOff;
                return false;
            }
            // The wait is over: this request goes out, and starts a new wait if it times out too.
            m_heldOff.erase(held);
        }
    }
    HttpWrapper *connection = connectionFor(url.host(), quint16(url.port(80)));
    if (!connection)
        return false;
    if (m_timeout > 0)
        request.setTimeout(m_timeout);
    connection->call(&request);
    // Tested before aborted(), so an oversized reply gets its own message and starts no hold-off.
    if (request.bodyTooLarge()) {
        if (request.statusCode() == 200)
            qWarning() << "Cache::HttpLayer - server ignored the range request: more than"
                       << request.maxReplySize() << "bytes" << HttpLog::url(url);
        else
            qWarning() << "Cache::HttpLayer - reply larger than the" << request.maxReplySize()
                       << "bytes asked for" << HttpLog::url(url);
        return false;
    }
    if (request.aborted()) {
        if (Util::stopRequested()) {
            qDebug() << "Cache::HttpLayer - http request given up by its reader" << HttpLog::url(url);
            return false;
        }
        qWarning() << "Cache::HttpLayer - http request aborted" << HttpLog::url(url);
        // A time-out alone holds the server back; after other failures the next try goes out at
        // once.
        if (request.timedOut()) {
            t_lastOutcome = Outcome::TimedOut;
            QMutexLocker lock(&m_connectionMutex);
            m_heldOff.insert(server, QDeadlineTimer(heldOffMs()));
        }
        return false;
    }
    if (!request.succeeded()) {
        qWarning() << "http request failed" << HttpLog::url(url);
        return false;
    }
    return true;
}

HttpLayer::HeadResult HttpLayer::requestHead(const QUrl &url)
{
    HeadResult result;
    WrappableHttpRequest request(WrappableHttpRequest::Head, networkRequest(url));
    if (!call(request, url))
        return result;
    if (request.statusCode() != 200) {
        qWarning() << "unexpected http response" << request.statusCode() << request.errorString();
        return result;
    }
    const QByteArray length = cacheReplyHeader(request, "Content-Length");
    if (length.isEmpty()) {
        qWarning() << "Cache::HttpLayer - no content length received";
        return result;
    }
    qint64 size = -1;
    if (!RangeHeaders::parseContentLength(length, &size)) {
        qWarning() << "Cache::HttpLayer - bad content length received" << length.left(40);
        return result;
    }
    // Reached with status 200 and a readable length; learnSize ignores the stamp unless ok is set.
    result.ok = true;
    result.stamp.server = cacheServerOf(url);
    result.stamp.path = url.path(QUrl::FullyDecoded);
    result.stamp.size = size;
    result.stamp.modified = cacheVersionOf(request);
    return result;
}

QByteArray HttpLayer::getBlock(const BlockId &id)
{
    QUrl url;
    {
        QMutexLocker lock(&m_locationMutex);
        url = m_urls.value(id.fileId);
    }
    if (!url.isValid() || url.isEmpty())
        return QByteArray();
    const int length = blockLength(id);
    if (length <= 0)
        return QByteArray();
    const qint64 start = blockOffset(id.index);
    // Range ends are inclusive: with 65536-byte blocks, block 2 of a 150000-byte file starts at
    // 131072, has 18928 bytes and ends at 149999.
    const qint64 last = start + length - 1;

    QNetworkRequest get = networkRequest(url);
    get.setRawHeader("Range", RangeHeaders::rangeRequest(start, last));
    WrappableHttpRequest request(WrappableHttpRequest::Get, get);
    // A server that ignores the range would send the whole file; with this limit call() fails
    // instead once the reply outgrows the block.
    request.setMaxReplySize(length);
    if (!call(request, url))
        return QByteArray();
    const QByteArray body = request.replyData();
    const int status = request.statusCode();
    if (status == 200) {
        // A server that ignores the range sends the whole file: that is the
        // block only when the block is the whole file.
        if (start == 0 && body.size() == length && totalFileSize(id.fileId) == length)
            return body;
        qWarning() << "Cache::HttpLayer - server ignored the range request:" << body.size() << "bytes for"
                   << RangeHeaders::rangeRequest(start, last) << HttpLog::url(url);
        return QByteArray();
    }
    if (status != 206) {
        qWarning() << "Cache::HttpLayer - unexpected http response" << status << request.errorString();
        return QByteArray();
    }
    const QByteArray header = cacheReplyHeader(request, "Content-Range");
    RangeHeaders::ContentRange range;
    if (!RangeHeaders::parseContentRange(header, &range)) {
        qWarning() << "Cache::HttpLayer - bad Content-Range" << header.left(80) << HttpLog::url(url);
        return QByteArray();
    }
    // A range reply also tells the whole file's size, so a file replaced while open can be noticed
    // on the next block.
    if (range.total >= 0) {
        qint64 known = -1;
        QByteArray modified;
        {
            QMutexLocker lock(&m_locationMutex);
            known = m_sizes.value(id.fileId, -1);
            modified = m_modified.value(id.fileId);
        }
        const QByteArray nowModified = cacheVersionOf(request);
        // A version missing on either side proves nothing, so just two differing texts count.
        const bool modifiedChanged = !modified.isEmpty() && !nowModified.isEmpty() && modified != nowModified;
        if ((known >= 0 && range.total != known) || modifiedChanged) {
            qWarning() << "Cache::HttpLayer - file changed on the server:" << known << "bytes before," << range.total
                       << "now" << HttpLog::url(url);
            // The new size and version are recorded although the block is dropped, so the next
            // read is checked against them rather than refused again.
            storeSize(id.fileId, url, range.total);
            {
                QMutexLocker lock(&m_locationMutex);
                m_modified.insert(id.fileId, nowModified);
            }
            notify(id.fileId, FileStamp{ cacheServerOf(url), url.path(QUrl::FullyDecoded), range.total, nowModified });
            return QByteArray();
        }
        storeSize(id.fileId, url, range.total);
    }
    // Comes after the change check: a file that shrank may answer with a shorter range, and its
    // new size must be recorded first.
    if (range.first != start || range.last != last || body.size() != length) {
        qWarning() << "Cache::HttpLayer - range reply does not match the request:" << header.left(80) << body.size()
                   << "bytes for" << RangeHeaders::rangeRequest(start, last) << HttpLog::url(url);
        return QByteArray();
    }
    return body;
}

void HttpLayer::storeSize(const QUuid &fileId, const QUrl &url, qint64 size)
{
    QMutexLocker lock(&m_locationMutex);
    // Skips a file that was closed or given another URL during the request.
    if (m_sizes.contains(fileId) && m_urls.value(fileId) == url)
        m_sizes.insert(fileId, size);
    m_lastSizes.insert(fileId, size);
}

// One wrapper per host and port is made and kept till the layer is destroyed. The lock covers
// lookup and insert, so two readers can't both make one. Qt lets an object be moved just from the
// thread it lives in, hence the test before moveToThread.
HttpWrapper *HttpLayer::connectionFor(const QString &host, quint16 port)
{
    QMutexLocker lock(&m_connectionMutex);
    const QPair<QString, quint16> key(host, port);
    const auto it = m_connections.constFind(key);
    if (it != m_connections.constEnd())
        return it.value().get();
    auto wrapper = std::make_shared<HttpWrapper>(new WrappableHttp(host, port, 0, false));
    // The wrapper's own events belong to the main thread, whichever reader made it.
    if (QCoreApplication::instance() && wrapper->thread() == QThread::currentThread())
        wrapper->moveToThread(QCoreApplication::instance()->thread());
    m_connections.insert(key, wrapper);
    return wrapper.get();
}

} // namespace Cache
