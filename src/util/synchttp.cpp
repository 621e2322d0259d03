/*
 * Runs each blocking HTTP verb as one WrappableHttpRequest handed to a network thread. A verb
 * builds the request with prepare(), adds its own headers, lets applyHeaders() lay the header
 * table over them and calls finish(), which sends it through makeRequest() and takes the body.
 * makeRequest() copies status, error, time-out mark and reply headers into d, where the getters
 * read them until the next request overwrites them. No lock guards d, so two threads must not use
 * one object at once. The verbs returning bool need both a succeeded request and a status they
 * accept.
 */
#include "util/synchttp.h"

#include "util/httplogmask.h"
#include "util/httpwrapper.h"
#include "util/synchttp_p.h"
#include "util/wrappablehttp.h"
#include "util/wrappablehttprequest.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkRequest>

namespace {

// At least one character and nothing but digits: "1024" passes, while "", "+5", "-5" and "10, 10"
// do not.
bool isDecimal(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The reply's content type, which tells how its body is masked in the log.
QByteArray contentTypeOf(const QMap<QByteArray, QByteArray> &headers)
{
    // Walks the whole map because its lookup is case-sensitive, while a server may spell the name
    // "content-type" as well as "Content-Type".
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (qstricmp(it.key().constData(), "Content-Type") == 0)
            return it.value();
    }
    return QByteArray();
}

} // namespace

SyncHttp::SyncHttpImpl::~SyncHttpImpl()
{
    delete m_thread; // quits the network thread, which deletes the runner
    delete m_runner; // only when no request was ever made
}

SyncHttp::SyncHttp(const QHostAddress &address, quint16 port, QObject *parent)
    : SyncHttp(address.toString(), 0, port, false, parent)
{
}

SyncHttp::SyncHttp(const QHostAddress &address, int useHttps, quint16 port, bool ignoreSslErrors, QObject *parent)
    : SyncHttp(address.toString(), useHttps, port, ignoreSslErrors, parent)
{
}

SyncHttp::SyncHttp(const QString &host, quint16 port, QObject *parent) : SyncHttp(host, 0, port, false, parent) {}

// The runner is created here, but no thread takes it until the first request, so an object that is
// never used costs no thread.
SyncHttp::SyncHttp(const QString &host, int useHttps, quint16 port, bool ignoreSslErrors, QObject *parent)
    : QObject(parent), d(new SyncHttpImpl(this))
{
    d->m_host = host;
    d->m_useHttps = useHttps;
    d->m_port = port;
    d->m_ignoreSslErrors = ignoreSslErrors;
    d->m_runner = new WrappableHttp(host, port, useHttps, ignoreSslErrors);
}

// d is a child object, so ~QObject deletes it, and its destructor in turn ends the network thread
// or frees the unused runner.
SyncHttp::~SyncHttp() = default;

const QLoggingCategory &SyncHttp::logCategory()
{
    // The category starts at warning level, so the debug lines below stay silent until "http.sync"
    // is enabled for debug. While they are off, qCDebug does not evaluate its arguments, so
    // masking bodies costs nothing.
    static const QLoggingCategory category("http.sync", QtWarningMsg);
    return category;
}

QString SyncHttp::host() const
{
    return d->m_host;
}

quint16 SyncHttp::port() const
{
    return d->m_port;
}

bool SyncHttp::usesHttps() const
{
    return d->m_useHttps != 0;
}

bool SyncHttp::ignoresSslErrors() const
{
    return d->m_ignoreSslErrors;
}

// The table compares names byte by byte: "Accept" and "accept" are two entries here, although they
// name the same HTTP header.
void SyncHttp::setHeader(const QString &name, const QString &value)
{
    d->m_headers.insert(name.toUtf8(), value.toUtf8());
}

// The spelling must match the one given to setHeader(); an unknown name changes nothing.
void SyncHttp::removeHeader(const QString &name)
{
    d->m_headers.remove(name.toUtf8());
}

QByteArray SyncHttp::header(const QString &name) const
{
    return d->m_headers.value(name.toUtf8());
}

// One empty part is still sent: a user without a password gives "user:" before encoding. As two
// empty texts change nothing, earlier credentials are taken out with
// removeHeader("Authorization").
void SyncHttp::setCredentials(const QString &user, const QString &password)
{
    if (user.isEmpty() && password.isEmpty())
        return;
    const QByteArray pair = user.toUtf8() + ':' + password.toUtf8();
    d->m_headers.insert("Authorization", "Basic " + pair.toBase64());
}

// Takes effect with the next request, since makeRequest() copies the value into each request
// before sending it.
void SyncHttp::setTimeout(int ms)
{
    d->m_timeout = ms;
}

int SyncHttp::timeout() const
{
    return d->m_timeout;
}

QString SyncHttp::errorString() const
{
    return d->m_errorText;
}

int SyncHttp::statusCode() const
{
    return d->m_statusCode;
}

bool SyncHttp::timedOut() const
{
    return d->m_timedOut;
}

QMap<QByteArray, QByteArray> SyncHttp::replyHeaders() const
{
    return d->m_replyHeaders;
}

// The path may carry a query, as the text is parsed as a relative URL before scheme, port and host
// are filled in. Both checks only warn: the URL is returned even when it is invalid, and the
// request then goes on with it.
QUrl SyncHttp::createUrl(const QString &path) const
{
    if (!path.startsWith(QLatin1Char('/')))
        qCWarning(logCategory()) << "SyncHttp::createUrl( path =" << HttpLog::path(path) << ") must start with '/'";
    QUrl url(path, QUrl::TolerantMode);
    url.setScheme(usesHttps() ? QStringLiteral("https") : QStringLiteral("http"));
    // Port 0 means none given, which leaves the scheme's default: 80 for http, 443 for https.
    if (d->m_port != 0)
        url.setPort(d->m_port);
    url.setHost(d->m_host);
    if (!url.isValid())
        qCWarning(logCategory()) << "SyncHttp::createUrl( path =" << HttpLog::path(path)
                                 << ") invalid url:" << HttpLog::url(url);
    qCDebug(logCategory()) << "SyncHttp::createUrl( path =" << HttpLog::path(path) << ") url: " << HttpLog::url(url);
    return url;
}

// Must run after a verb has set its own headers: setRawHeader() replaces a header of the same
// name, so the later call wins. With "Accept" in the table, the verb's Accept value is lost.
void SyncHttp::applyHeaders(QNetworkRequest &request) const
{
    for (auto it = d->m_headers.cbegin(); it != d->m_headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
}

QNetworkRequest SyncHttp::prepare(const QString &path) const
{
    QNetworkRequest request(createUrl(path));
    request.setRawHeader("Host", "something");
    return request;
}

// Sends one request and waits for it. The outcome is copied into d after a failure too, so the
// getters never mix values of two requests.
void SyncHttp::makeRequest(WrappableHttpRequest &request)
{
    const int kind = request.kind();
    qCDebug(logCategory()) << "SyncHttp::makeRequest( req =" << kind << ")";
    // The first request creates the thread object, which takes over the runner. Clearing m_runner
    // keeps the destructor from deleting the runner a second time.
    if (!d->m_thread) {
        d->m_thread = new HttpWrapper(d->m_runner);
        d->m_runner = nullptr;
    }
    // Has to be set before call(), which carries out the whole request.
    request.setTimeout(d->m_timeout);
    qCDebug(logCategory()) << "SyncHttp::makeRequest( req =" << kind << ") before call";
    // The request lives on the verb's stack and is passed by pointer, so call() must not return
    // while the network thread still uses it.
    d->m_thread->call(&request);
    qCDebug(logCategory()) << "SyncHttp::makeRequest( req =" << kind << ") after call";
    d->m_errorText = request.errorString();
    d->m_statusCode = request.statusCode();
    d->m_replyHeaders = request.replyHeaders();
    d->m_timedOut = request.timedOut();
    qCDebug(logCategory()) << "SyncHttp::makeRequest( req =" << kind << ") error string:" << d->m_errorText
                           << "status code:" << d->m_statusCode << " timed out?:" << d->m_timedOut;
    if (!d->m_replyHeaders.isEmpty())
        qCDebug(logCategory()) << "SyncHttp::makeRequest( req =" << kind
                               << ") headers:" << HttpLog::headers(d->m_replyHeaders);
}

// Returns whether the request itself succeeded and leaves the status to the verb, as each accepts
// different codes.
bool SyncHttp::finish(const char *verb, const QString &path, WrappableHttpRequest &request, QByteArray &result,
                      const char *receivedText)
{
    makeRequest(request);
    // Assigned whatever the outcome, so the caller can read the body of an error reply, and old
    // contents of result never survive.
    result = request.replyData();
    // The masking below needs the content type from m_replyHeaders, which makeRequest() has just
    // filled; logging before that call would use the type of the previous reply.
    if (result.isEmpty())
        qCDebug(logCategory()) << verb << HttpLog::path(path) << " ) no data received";
    else
        qCDebug(logCategory()) << verb << HttpLog::path(path) << receivedText
                               << HttpLog::body(result, contentTypeOf(d->m_replyHeaders));
    return request.succeeded();
}

// Only status 200 counts as success: a 204 or 206 reply returns false, though result and
// statusCode() are filled. Without accept or content type, the verb adds neither header.
bool SyncHttp::syncGet(const QString &path, QByteArray &result, const QString &acceptType,
                       const QString &contentType)
{
    const char *verb = "SyncHttp::syncGet( path =";
    qCDebug(logCategory()) << verb << HttpLog::path(path) << ", content type:" << contentType
                           << ", accept type:" << acceptType
                           << ")";
    QNetworkRequest request = prepare(path);
    if (!acceptType.isEmpty())
        request.setRawHeader("Accept", acceptType.toLatin1());
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType.toLatin1());
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Get, request);
    const bool ok = finish(verb, path, call, result, " ) data =");
    return ok && call.statusCode() == 200;
}

// A GET with a body. Here contentType is sent as the Accept header and describes the body only for
// the log; the verb itself sets no Content-Type.
bool SyncHttp::syncGetWithData(const QString &path, const QByteArray &data, QByteArray &result,
                               const QString &contentType)
{
    const char *verb = "SyncHttp::syncGetWithData( path =";
    qCDebug(logCategory()) << verb << HttpLog::path(path) << " ) data =" << HttpLog::body(data, contentType.toLatin1())
                           << ", content type:" << contentType
                           << ")";
    QNetworkRequest request = prepare(path);
    if (!contentType.isEmpty())
        request.setRawHeader("Accept", contentType.toLatin1());
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Get, request, data);
    const bool ok = finish(verb, path, call, result, " ) received data =");
    return ok && call.statusCode() == 200;
}

// Accepts 200, 201 and 202; a 204 reply returns false here, unlike in syncPut().
bool SyncHttp::syncPost(const QString &path, const QByteArray &data, QByteArray &result,
                        const QString &contentType, const QString &acceptType)
{
    const char *verb = "SyncHttp::syncPost( path =";
    qCDebug(logCategory()) << verb << HttpLog::path(path) << " ) data =" << HttpLog::body(data, contentType.toLatin1())
                           << ", content type:" << contentType
                           << ", accept:" << acceptType << ")";
    const QString content = contentType.isEmpty() ? QStringLiteral("application/json") : contentType;
    // Accept falls back to the content type after that has its own default. With both empty, both
    // headers are "application/json"; with only contentType "text/xml", both are "text/xml".
    const QString accept = acceptType.isEmpty() ? content : acceptType;
    QNetworkRequest request = prepare(path);
    request.setRawHeader("Accept", accept.toLatin1());
    request.setRawHeader("Content-Type", content.toLatin1());
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Post, request, data);
    const bool ok = finish(verb, path, call, result, " ) received data =");
    const int status = call.statusCode();
    return ok && (status == 200 || status == 201 || status == 202);
}

// One type serves both as Content-Type and as Accept, with JSON as the default. A reply of another
// type can be asked for only through an "Accept" entry in the header table.
bool SyncHttp::syncPut(const QString &path, const QByteArray &data, QByteArray &result, const QString &contentType)
{
    const char *verb = "SyncHttp::syncPut( path =";
    qCDebug(logCategory()) << verb << HttpLog::path(path) << " ) data =" << HttpLog::body(data, contentType.toLatin1())
                           << ", content type:" << contentType
                           << ")";
    const QByteArray content = (contentType.isEmpty() ? QStringLiteral("application/json") : contentType).toLatin1();
    QNetworkRequest request = prepare(path);
    request.setRawHeader("Accept", content);
    request.setRawHeader("Content-Type", content);
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Put, request, data);
    const bool ok = finish(verb, path, call, result, " ) received data =");
    const int status = call.statusCode();
    // A PUT that makes the resource is answered 201 Created: that is success too.
    return ok && (status == 200 || status == 201 || status == 204);
}

// A deletion is often answered 204 with no body, so an empty result can go with a return value of
// true.
bool SyncHttp::syncDelete(const QString &path, QByteArray &result, const QString &acceptType)
{
    const char *verb = "SyncHttp::syncDelete( path =";
    qCDebug(logCategory()) << verb << HttpLog::path(path) << " )";
    QNetworkRequest request = prepare(path);
    if (!acceptType.isEmpty())
        request.setRawHeader("Accept", acceptType.toLatin1());
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Delete, request);
    const bool ok = finish(verb, path, call, result, " ) received data =");
    const int status = call.statusCode();
    return ok && (status == 200 || status == 204);
}

// Accepts 200 alone, so a 204 that syncDelete() takes as success returns false here. Without a
// content type, neither Accept nor Content-Type is set by the verb.
bool SyncHttp::syncDeleteWithData(const QString &path, const QByteArray &data, QByteArray &result,
                                  const QString &contentType)
{
    const char *verb = "SyncHttp::syncDeleteWithData( path =";
    qCDebug(logCategory()) << verb << HttpLog::path(path) << " ) data =" << HttpLog::body(data, contentType.toLatin1())
                           << ", content type:" << contentType
                           << ")";
    QNetworkRequest request = prepare(path);
    if (!contentType.isEmpty()) {
        request.setRawHeader("Accept", contentType.toLatin1());
        request.setRawHeader("Content-Type", contentType.toLatin1());
    }
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Delete, request, data);
    const bool ok = finish(verb, path, call, result, " ) received data =");
    return ok && call.statusCode() == 200;
}

// Goes through makeRequest() directly, as a HEAD reply has no body for finish() to collect. The
// getters still report on this request afterwards.
quint64 SyncHttp::makeCall(const QString &path)
{
    QNetworkRequest request = prepare(path);
    request.setRawHeader("Connection", "Keep-Alive");
    applyHeaders(request);
    WrappableHttpRequest call(WrappableHttpRequest::Head, request);
    makeRequest(call);
    // All 64 bits set, 18446744073709551615, stands for "no length", because 0 is a valid length
    // of an empty resource. Callers must compare with this value before using the result as a
    // size.
    const quint64 none = ~quint64(0);
    if (call.statusCode() != 200)
        return none;
    const QByteArray length = call.rawHeader("Content-Length");
    if (length.isEmpty()) {
        qWarning() << "SyncHttp - no content length received";
        return none;
    }
    // Checked before the conversion, which by itself would take a sign such as in "+5".
    if (!isDecimal(length)) {
        qWarning() << "SyncHttp - bad content length received" << length;
        return none;
    }
    bool ok = false;
    const quint64 value = length.toULongLong(&ok);
    // Digits alone can still be too large: 18446744073709551616 is one more than 64 bits hold, and
    // the conversion reports it through ok.
    if (!ok) {
        qWarning() << "SyncHttp - bad content length received" << length;
        return none;
    }
    return value;
}
