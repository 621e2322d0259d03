/*
 * Sends HTTP requests through pooled SyncHttp connections and turns the replies into Qt variants.
 * Both request families pack their arguments into a Request: the http* calls hand it to attempt()
 * for a single try, the do* calls to retrying(), which repeats attempt() while shouldRetry()
 * allows it. The outcome is kept per thread rather than in the client, and the retry loop reads it
 * as much as callers do. Errors must therefore be read on the thread that made the request, before
 * another request, scope or client there replaces or clears them.
 */
#include "util/jsonclient.h"

#include "util/httplogmask.h"
#include "util/json.h"
#include "util/offthreadcall.h"
#include "util/retrydelay.h"
#include "util/stoprequest.h"
#include "util/settings.h"
#include "util/variantstream.h"

#include <QDataStream>
#include <QDebug>
#include <QThreadStorage>
#include <QUrl>

#include <limits>

namespace Util {

namespace {

const Settings::Key globalPoolKey("client/global-pool");

// Counts the first try too: at most five retries, with a pause before each.
constexpr int maxAttempts = 6;
constexpr int defaultTimeoutMs = 60000;

// One storage for all clients, built on first use. QThreadStorage owns the pointers put into it
// and deletes each when its thread ends.
QThreadStorage<JSONClientErrorState *> &errorStates()
{
    static QThreadStorage<JSONClientErrorState *> states;
    return states;
}

// Null while this thread has recorded nothing; the readers below take that as "no error".
JSONClientErrorState *threadState()
{
    QThreadStorage<JSONClientErrorState *> &states = errorStates();
    return states.hasLocalData() ? states.localData() : nullptr;
}

// Resets an existing state but creates none, so threads that never record an outcome get no
// allocation.
void clearIfPresent()
{
    if (JSONClientErrorState *state = threadState())
        *state = JSONClientErrorState();
}

// The names of the verbs as the retry log lines give them.
const char *verbName(int verb)
{
    // Indexed by Verb: the order here and in methodName() must follow the enumerators.
    static const char *const names[] = { "doGet", "doGetWithData", "doPost", "doPut", "doDelete", "doDeleteWithData" };
    return names[verb];
}

const char *methodName(int verb)
{
    static const char *const names[] = { "GET", "GET", "POST", "PUT", "DELETE", "DELETE" };
    return names[verb];
}

// A path as it may appear in a log line: secret query values masked.
QString loggablePath(const QString &path)
{
    return HttpLog::url(QUrl(path, QUrl::TolerantMode));
}

// Takes one quote off each end independently, so a JSON string body reads as plain text. Escapes
// inside it stay as they are.
QString withoutQuotes(QString text)
{
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

} // namespace

// The arguments of one call, filled by position in the http* and do* methods: a field moved or
// inserted here shifts the values in all of those initializers.
struct JSONClient::Request
{
    Verb verb;
    // A reference to the caller's string, so a Request must not outlive the call it was built for.
    const QString &path;
    QByteArray data;
    QString accept;
    QString contentType;
    QMap<QByteArray, QByteArray> *replyHeaders = nullptr;
    Replay replay = ReplayAlways;
};

// Opening a scope for a client wipes what the thread recorded before, so an error seen afterwards
// belongs to requests made since. A scope with a null client leaves the state alone, and nothing
// is recorded through it.
JSONClientLastError::JSONClientLastError(const JSONClient *client) : m_client(client)
{
    if (client)
        clearIfPresent();
}

// The state is left in place: lastError() still answers after the scope is gone.
JSONClientLastError::~JSONClientLastError() = default;

JSONClient::JSONClient(const Credentials &credentials) : JSONClient(QHostAddress(), credentials) {}

JSONClient::JSONClient(const QHostAddress &address, const Credentials &credentials)
    : m_credentials(credentials), m_address(address)
{
    clearIfPresent();
    // Read once here, so a changed setting reaches only clients constructed later.
    m_pool.setUseThreadTables(Settings::instance()->value(globalPoolKey, true).toBool());
}

JSONClient::~JSONClient()
{
    // Destroying a client also clears this thread's error, even one recorded through another
    // client; read it first.
    clearIfPresent();
}

// Judged by the address alone: nothing is sent. It is the same test by which http() declines to
// give a connection.
bool JSONClient::isReachable(int timeoutSeconds) const
{
    Q_UNUSED(timeoutSeconds);
    return !address().isNull();
}

QHostAddress JSONClient::address() const
{
    return m_address;
}

void JSONClient::headers(SyncHttp *connection) const
{
    Q_UNUSED(connection);
}

int JSONClient::port() const
{
    return m_portSet ? m_port : 0;
}

QString JSONClient::urlPrefix(const QString &path) const
{
    return path;
}

QString JSONClient::pingPath() const
{
    return QString();
}

void JSONClient::setCredentials(const QString &userName, const QString &password)
{
    m_credentials = Credentials(userName, password);
}

void JSONClient::setTimeout(int seconds)
{
    // Bounds the seconds so that the product fits an int: the limit is 2147483, so 3000000 seconds
    // are stored as 2147483000 ms. Zero and negative values are kept, and http() replaces them
    // with the default.
    const int limit = std::numeric_limits<int>::max() / 1000;
    m_timeoutMs = qBound(-limit, seconds, limit) * 1000;
}

// The stored value, not the effective one: after setTimeout(0) this gives 0 while requests run
// with 60 seconds.
int JSONClient::timeout() const
{
    return m_timeoutMs / 1000;
}

void JSONClient::setPort(int port)
{
    // A number out of range becomes 0 but still counts as set.
    if (port < 0 || port > 65535) {
        qWarning() << "JSONClient::setPort - not a port:" << port;
        port = 0;
    }
    m_port = port;
    m_portSet = true;
}

// Called anew for each attempt, so address, port, credentials and timeout are taken as they stand
// at that moment. Null when there is no address or the pool gives no connection.
SyncHttp *JSONClient::http()
{
    const QHostAddress host = address();
    if (host.isNull())
        return nullptr;
    int portNumber = port();
    // The cast to quint16 below would wrap an excess value to another port: 70000 would become
    // 4464.
    if (portNumber < 0 || portNumber > 65535)
        portNumber = 0;
    SyncHttp *connection = SyncHttp::connectionForAddress(m_pool, host, quint16(portNumber), m_scheme,
                                                          m_credentials.userName, m_credentials.password, false);
    if (connection)
        connection->setTimeout(m_timeoutMs > 0 ? m_timeoutMs : defaultTimeoutMs);
    return connection;
}

// One try, with its outcome recorded in the thread's state. A missing connection is recorded as an
// error as well, so callers find a reason for each false result when the scope has a client.
bool JSONClient::attempt(const Request &request, JSONClientLastError &scope, QByteArray &result)
{
    SyncHttp *connection = http();
    if (!connection) {
        logLastError(scope, noConnectionError());
        return false;
    }
    headers(connection);
    const QString sent = urlPrefix(request.path);
    bool ok = false;
    switch (request.verb) {
    case Get:
        ok = connection->syncGet(sent, result, request.accept, request.contentType);
        break;
    case GetWithData:
        ok = connection->syncGetWithData(sent, request.data, result, request.accept);
        break;
    case Post:
        ok = connection->syncPost(sent, request.data, result, request.contentType, request.accept);
        break;
    case Put:
        ok = connection->syncPut(sent, request.data, result, request.contentType);
        break;
    case Delete:
        ok = connection->syncDelete(sent, result);
        break;
    case DeleteWithData:
        ok = connection->syncDeleteWithData(sent, request.data, result, request.contentType);
        break;
    }
    if (ok) {
        // Copied only on success; after a failure the caller's map is as it was.
        if (request.replyHeaders)
            *request.replyHeaders = connection->replyHeaders();
        // Replaces the whole state, which also removes the message of an earlier failed try;
        // without this retrying() would take a success for an error.
        setLastStatus(scope, connection->statusCode());
        return true;
    }
    // The path is masked because this text ends up in the log and in lastError().
    const QString failure =
        QStringLiteral("%1 '%2' failed.").arg(QLatin1String(methodName(request.verb)), loggablePath(sent));
    recordHttpError(scope, failure, connection->errorString(), connection->statusCode(), connection->timedOut(),
                    result);
    return false;
}

// Runs attempt() until no error is recorded, shouldRetry() declines, a stop is requested or the
// tries run out. The result and the recorded state are those of the last try made.
bool JSONClient::retrying(const Request &request, JSONClientLastError &scope, QByteArray &result)
{
    const char *verb = verbName(request.verb);
    bool ok = false;
    for (int n = 0; n < maxAttempts; ++n) {
        if (n > 0) {
            // Told before the pause, with the number of the coming retry and the seconds until it,
            // so the wait can be shown while it lasts.
            if (m_retryListener)
                m_retryListener(n, retryPauseSeconds(quint32(n)));
            // An interrupted pause ends the loop; ok is still false from the try before.
            if (!sleepBeforeRetry(quint32(n)))
                break;
            qDebug().nospace() << "JSONClient::" << verb << "() retrying " << n;
        }
        ok = attempt(request, scope, result);
        // Goes by the recorded message, not by ok: a scope without a client records nothing, so
        // with no error already present the loop ends after one try.
        if (!hasError()) {
            if (n > 0)
                qDebug() << QStringLiteral("JSONClient::%1() success after").arg(QLatin1String(verb)) << n
                         << "retries";
            break;
        }
        if (!shouldRetry(request.replay) || Util::stopRequested())
            break;
    }
    return ok;
}

// Decides from the state the last attempt left on this thread. A 503 is retried for any replay
// value, a 500 or a timeout only with ReplayAlways; other statuses, such as 404, are not retried
// unless the try timed out.
bool JSONClient::shouldRetry(Replay replay) const
{
    if (!m_retry)
        return false;
    const JSONClientErrorState *state = threadState();
    if (!state)
        return false;
    // The server says it did not act on the request.
    if (state->statusCode == 408 || state->statusCode == 503)
        return true;
    // The server may have acted on it before the answer was lost.
    return replay == ReplayAlways && (state->timedOut || state->statusCode == 500);
}

bool JSONClient::httpGet(const QString &path, JSONClientLastError &scope, QByteArray &result, const QString &accept,
                         const QString &contentType, QMap<QByteArray, QByteArray> *replyHeaders)
{
    // The http* calls make exactly one try, whatever the retry setting.
    return attempt({ Get, path, {}, accept, contentType, replyHeaders }, scope, result);
}

bool JSONClient::httpGetWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                                 QByteArray &result, const QString &accept)
{
    return attempt({ GetWithData, path, data, accept, {} }, scope, result);
}

bool JSONClient::httpPost(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                          QByteArray &result, const QString &contentType, const QString &accept)
{
    return attempt({ Post, path, data, accept, contentType }, scope, result);
}

bool JSONClient::httpPut(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
                         const QString &contentType)
{
    return attempt({ Put, path, data, {}, contentType }, scope, result);
}

bool JSONClient::httpDelete(const QString &path, JSONClientLastError &scope, QByteArray &result)
{
    return attempt({ Delete, path, {}, {}, {} }, scope, result);
}

bool JSONClient::httpDeleteWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                                    QByteArray &result, const QString &contentType)
{
    return attempt({ DeleteWithData, path, data, {}, contentType }, scope, result);
}

bool JSONClient::doGet(const QString &path, JSONClientLastError &scope, QByteArray &result, const QString &accept,
                       const QString &contentType)
{
    return retrying({ Get, path, {}, accept, contentType }, scope, result);
}

bool JSONClient::doGet(const QString &path, JSONClientLastError &scope, QByteArray &result, const QString &accept,
                       const QString &contentType, QMap<QByteArray, QByteArray> &replyHeaders)
{
    return retrying({ Get, path, {}, accept, contentType, &replyHeaders }, scope, result);
}

bool JSONClient::doGetWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                               QByteArray &result, const QString &accept)
{
    return retrying({ GetWithData, path, data, accept, {} }, scope, result);
}

bool JSONClient::doPost(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
                        const QString &contentType, const QString &accept, Replay replay)
{
    // The only verb whose caller chooses the replay rule; the others keep the ReplayAlways default
    // of Request. The nullptr fills the replyHeaders position before it.
    return retrying({ Post, path, data, accept, contentType, nullptr, replay }, scope, result);
}

bool JSONClient::doPut(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
                       const QString &contentType)
{
    return retrying({ Put, path, data, {}, contentType }, scope, result);
}

bool JSONClient::doPutData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                           const QString &contentType)
{
    QByteArray discarded;
    return doPut(path, scope, data, discarded, contentType);
}

bool JSONClient::doDelete(const QString &path, JSONClientLastError &scope)
{
    QByteArray discarded;
    return retrying({ Delete, path, {}, {}, {} }, scope, discarded);
}

bool JSONClient::doDeleteWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                                  QByteArray &result, const QString &contentType)
{
    return retrying({ DeleteWithData, path, data, {}, contentType }, scope, result);
}

bool JSONClient::hasError()
{
    const JSONClientErrorState *state = threadState();
    return state && !state->message.isEmpty();
}

QString JSONClient::lastError()
{
    const JSONClientErrorState *state = threadState();
    return state ? state->message : QString();
}

int JSONClient::lastStatusCode()
{
    const JSONClientErrorState *state = threadState();
    return state ? state->statusCode : 0;
}

bool JSONClient::lastTimedOut()
{
    const JSONClientErrorState *state = threadState();
    return state && state->timedOut;
}

QString JSONClient::lastNetworkError()
{
    const JSONClientErrorState *state = threadState();
    return state ? state->networkError : QString();
}

// Unless raw is asked for, a JSON object body is reduced to its "details" member: {"details":"Disk
// full"} gives Disk full. A "details" that is itself an object gives an empty string. Text not
// starting with a brace is returned unparsed, which spares a parse warning in the log.
QString JSONClient::replyDetails(bool raw)
{
    const JSONClientErrorState *state = threadState();
    if (!state)
        return QString();
    if (raw || !state->details.startsWith(QLatin1Char('{')))
        return state->details;
    const QVariant parsed = JSON::fromString(state->details);
    if (parsed.type() == QVariant::Map) {
        const QVariantMap map = parsed.toMap();
        if (map.contains(QStringLiteral("details")))
            return map.value(QStringLiteral("details")).toString();
    }
    return state->details;
}

void JSONClient::clearLastError()
{
    clearIfPresent();
}

// Records a success: the message stays empty, which is what hasError() tests.
void JSONClient::setLastStatus(JSONClientLastError &scope, int status)
{
    if (!scope.client())
        return;
    JSONClientErrorState state;
    state.statusCode = qMax(0, status);
    setLastError(state);
}

void JSONClient::logLastError(JSONClientLastError &scope, const QString &text)
{
    if (!scope.client())
        return;
    qDebug() << "JSONClientLastError:" << text;
    JSONClientErrorState state;
    state.message = text;
    state.details = text;
    setLastError(state);
}

void JSONClient::recordHttpError(JSONClientLastError &scope, const QString &failure, const QString &errorString,
                                 int status, bool timedOut, const QByteArray &body)
{
    if (!scope.client())
        return;
    // Bodies may echo what was sent: they reach the log and the user masked.
    const QString maskedBody = QString::fromUtf8(HttpLog::body(body));
    // With an error string E, status 503 and no body this builds: GET '/a' failed., http { error:
    // E status code: 503 }
    QString message = failure + QStringLiteral(", http {");
    if (!errorString.isEmpty())
        message += QStringLiteral(" error: ") + errorString;
    if (status > 0)
        message += QStringLiteral(" status code: ") + QString::number(status);
    if (!body.isEmpty())
        message += QStringLiteral(" data :") + maskedBody;
    message += QStringLiteral(" }");
    qDebug() << "JSONClientLastError:" << message;

    JSONClientErrorState state;
    state.message = message;
    state.details = body.isEmpty() ? failure + QLatin1Char(' ') + errorString : withoutQuotes(maskedBody);
    state.statusCode = qMax(0, status);
    state.timedOut = timedOut;
    // No status means no HTTP answer came, so the error string describes the network. Once a
    // status is there, lastNetworkError() stays empty.
    if (status <= 0)
        state.networkError = errorString;
    setLastError(state);
}

void JSONClient::setLastError(const JSONClientErrorState &state)
{
    QThreadStorage<JSONClientErrorState *> &states = errorStates();
    // The storage takes ownership of the new object; later outcomes on this thread overwrite it in
    // place.
    if (!states.hasLocalData())
        states.setLocalData(new JSONClientErrorState(state));
    else
        *states.localData() = state;
}

// Takes a bare number as the body. An unreadable or null reply gives 0, the same as a real 0.
int JSONClient::replyInt(const QByteArray &bytes)
{
    return JSON::toVariant(bytes).toInt();
}

QVariantList JSONClient::parseList(const QByteArray &bytes)
{
    const QVariant value = JSON::toVariant(bytes);
    if (value.type() == QVariant::List)
        return value.toList();
    // Any other value becomes a list of one: an object gives a list holding one map. An empty,
    // null or unreadable body gives one invalid variant, not an empty list; only "[]" gives that.
    return QVariantList{ value };
}

// The accept type sent with the request picks the decoder: exactly qvariantType() means a binary
// stream, anything else JSON. A stream error is only logged, and the caller gets what
// readVariant() left in the value.
QVariant JSONClient::fromDataStream(const QByteArray &bytes, const QString &accept)
{
    if (accept != qvariantType())
        return JSON::toVariant(bytes);
    QDataStream stream(bytes);
    QVariant value;
    readVariant(stream, value);
    if (stream.status() != QDataStream::Ok)
        qWarning() << "failed to parse qvariant datastream - possible mismatch of client and server Qt versions";
    return value;
}

const QString &JSONClient::qvariantType()
{
    static const QString type = QStringLiteral("application/x-qvariant");
    return type;
}

} // namespace Util
