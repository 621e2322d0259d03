#pragma once

#include "util/credentials.h"
#include "util/httpconnectionpool.h"
#include "util/synchttp.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

namespace Util {

class JSONClient;

//! The outcome of the last request made on one thread.
struct JSONClientErrorState
{
    //! Empty after a success; otherwise the log text of the failure.
    QString message;
    //! The server's own error text, or the failure text, for showing to a user.
    QString details;
    //! The HTTP status of the last request (0 when none arrived).
    qint32 statusCode = 0;
    bool timedOut = false;
    //! Why no HTTP answer came (the connection's error text), when none did.
    QString networkError;
};

//! Scope of one API operation of a client: constructing it with a client clears the
//! calling thread's last error, and the verbs record their outcome only when the
//! scope they are given holds a client.
class JSONClientLastError
{
public:
    explicit JSONClientLastError(const JSONClient *client);
    virtual ~JSONClientLastError();
    JSONClientLastError(const JSONClientLastError &) = delete;
    JSONClientLastError &operator=(const JSONClientLastError &) = delete;

    const JSONClient *client() const { return m_client; }

private:
    const JSONClient *m_client;
};

//! The base of every REST client: one synchronous request at a time on the calling
//! thread, through that thread's SyncHttp connection, optionally repeated with the
//! shared back-off (5, 10, 20, 40, 80 s; Util::setRetrySleeper replaces the sleep),
//! with its outcome left in a per-thread record read through hasError(), lastError(),
//! lastStatusCode() and replyDetails().
//!
//! HTTPS connections verify the server's certificate; the settings "http/tls-ca-file"
//! and "http/tls-verify-peer" are the only way to trust other certificates.
class JSONClient
{
public:
    //! Whether a failed request may be sent again when the failure leaves open
    //! whether the server acted on it (a time-out, a dropped connection, status 500).
    //! GET, PUT and DELETE are idempotent and always may. A POST may only when its
    //! caller says so (it carries an idempotency key, or creates nothing); otherwise
    //! it is repeated only after 408 or 503, which say the server did not act on it.
    enum Replay { ReplayIfUnprocessed = 0, ReplayAlways = 1 };

    explicit JSONClient(const Credentials &credentials = Credentials());
    JSONClient(const QHostAddress &address, const Credentials &credentials);
    virtual ~JSONClient();
    JSONClient(const JSONClient &) = delete;
    JSONClient &operator=(const JSONClient &) = delete;

    //! Base: the address is not null; the time-out is not used.
    virtual bool isReachable(int timeoutSeconds) const;
    virtual QHostAddress address() const;
    //! Puts the client's request headers on the connection before each attempt.
    virtual void headers(SyncHttp *connection) const;
    //! The port when one is set, else 0 (the scheme's default).
    virtual int port() const;
    //! The path that is actually sent for a request path.
    virtual QString urlPrefix(const QString &path) const;
    virtual QString pingPath() const;

    void setCredentials(const QString &userName, const QString &password);
    QString userName() const { return m_credentials.userName; }
    QString password() const { return m_credentials.password; }
    //! Seconds; stored as milliseconds. 0 or less makes the connection use 60 s.
    void setTimeout(int seconds);
    int timeout() const;
    void setRetry(bool retry) { m_retry = retry; }
    bool retry() const { return m_retry; }
    //! Called on the requesting thread before each retry pause with the number of
    //! the retry to come and its pause in seconds: a caller can tell its user at
    //! once that the server fails while the client goes on trying.
    using RetryListener = std::function<void(int retry, quint64 seconds)>;
    void setRetryListener(RetryListener listener) { m_retryListener = std::move(listener); }
    //! 1 asks for HTTPS, any other value for plain HTTP.
    int scheme() const { return m_scheme; }
    bool usesGlobalPool() const { return m_pool.useThreadTables(); }

    //! The calling thread's connection for this client; null without an address.
    SyncHttp *http();

    // One attempt each.
    bool httpGet(const QString &path, JSONClientLastError &scope, QByteArray &result,
                 const QString &accept = QString(), const QString &contentType = QString(),
                 QMap<QByteArray, QByteArray> *replyHeaders = nullptr);
    bool httpGetWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                         QByteArray &result, const QString &accept = QString());
    bool httpPost(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
                  const QString &contentType = QString(), const QString &accept = QString());
    bool httpPut(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
                 const QString &contentType = QString());
    bool httpDelete(const QString &path, JSONClientLastError &scope, QByteArray &result);
    bool httpDeleteWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                            QByteArray &result, const QString &contentType = QString());

    // Retrying forms: what callers use.
    bool doGet(const QString &path, JSONClientLastError &scope, QByteArray &result,
               const QString &accept = QString(), const QString &contentType = QString());
    //! Fills \a replyHeaders on success only.
    bool doGet(const QString &path, JSONClientLastError &scope, QByteArray &result, const QString &accept,
               const QString &contentType, QMap<QByteArray, QByteArray> &replyHeaders);
    bool doGetWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                       QByteArray &result, const QString &accept = QString());
    bool doPost(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
                const QString &contentType = QString(), const QString &accept = QString(),
                Replay replay = ReplayIfUnprocessed);
    bool doPut(const QString &path, JSONClientLastError &scope, const QByteArray &data, QByteArray &result,
               const QString &contentType = QString());
    //! PUT whose reply body is discarded.
    bool doPutData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                   const QString &contentType = QString());
    bool doDelete(const QString &path, JSONClientLastError &scope);
    bool doDeleteWithData(const QString &path, JSONClientLastError &scope, const QByteArray &data,
                          QByteArray &result, const QString &contentType = QString());

    // The calling thread's last request, whichever client made it.
    static bool hasError();
    static QString lastError();
    static int lastStatusCode();
    //! True for a request without an answer in time, and also for one whose
    //! connection failed (refused, reset, no route): both are worth a replay.
    static bool lastTimedOut();
    //! The connection's error text of the last request that got no HTTP answer
    //! ("Connection refused", "request timed out after ... ms"); empty otherwise.
    static QString lastNetworkError();
    //! The details; unless \a raw, a JSON object text with a "details" member gives
    //! that member's text.
    static QString replyDetails(bool raw = false);
    static void clearLastError();
    //! The last error of a request that found no connection to make: the
    //! service's address is not known (yet).
    static QString noConnectionError() { return QStringLiteral("Failed to get http object"); }

    // Recording (nothing happens when the scope holds no client).
    static void setLastStatus(JSONClientLastError &scope, int status);
    static void logLastError(JSONClientLastError &scope, const QString &text);
    static void recordHttpError(JSONClientLastError &scope, const QString &failure, const QString &errorString,
                                int status, bool timedOut, const QByteArray &body);
    static void setLastError(const JSONClientErrorState &state);

    // Reply bodies.
    //! The JSON value as an integer (0 when it is none).
    static int replyInt(const QByteArray &bytes);
    //! The JSON value as a list; a value that is not a list becomes its one element.
    static QVariantList parseList(const QByteArray &bytes);
    //! "application/x-qvariant" replies are one QVariant in Qt's stream form, read
    //! with checked counts; anything else is JSON text.
    static QVariant fromDataStream(const QByteArray &bytes, const QString &accept);

    //! The accept text of replies in Qt's QVariant stream form.
    static const QString &qvariantType();

protected:
    void setAddress(const QHostAddress &address) { m_address = address; }
    void setPort(int port);
    void setScheme(int scheme) { m_scheme = scheme; }

private:
    enum Verb { Get, GetWithData, Post, Put, Delete, DeleteWithData };
    struct Request;

    bool attempt(const Request &request, JSONClientLastError &scope, QByteArray &result);
    bool retrying(const Request &request, JSONClientLastError &scope, QByteArray &result);
    bool shouldRetry(Replay replay) const;

    Credentials m_credentials;
    QHostAddress m_address;
    bool m_portSet = false;
    int m_port = 0;
    int m_scheme = 1;
    int m_timeoutMs = 60000;
    SyncHttp::ConnectionPool m_pool;
    bool m_retry = false;
    RetryListener m_retryListener;
};

} // namespace Util
