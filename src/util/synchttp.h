#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

class QHostAddress;
class QNetworkRequest;
class WrappableHttpRequest;

//! The blocking HTTP client for one server (host, port and scheme). Each verb blocks
//! the calling thread until the reply or the time-out; the results of the last request
//! stay readable. One request at a time: use one object per thread
//! (SyncHttp::ConnectionPool hands them out).
class SyncHttp : public QObject
{
    Q_OBJECT

public:
    class ConnectionPool;
    class SyncHttpImpl;

    SyncHttp(const QHostAddress &address, quint16 port, QObject *parent = nullptr);
    SyncHttp(const QHostAddress &address, int useHttps, quint16 port, bool ignoreSslErrors,
             QObject *parent = nullptr);
    SyncHttp(const QString &host, quint16 port, QObject *parent = nullptr);
    SyncHttp(const QString &host, int useHttps, quint16 port, bool ignoreSslErrors, QObject *parent = nullptr);
    ~SyncHttp() override;

    QString host() const;
    quint16 port() const;
    bool usesHttps() const;
    bool ignoresSslErrors() const;

    //! A header every request carries; replaces an entry of the same name and, since
    //! the table is applied last, a verb's own header of that name.
    void setHeader(const QString &name, const QString &value);
    void removeHeader(const QString &name);
    //! Sets Basic authorisation; with both empty the table is left as it is.
    void setCredentials(const QString &user, const QString &password);
    void setTimeout(int ms);
    int timeout() const;
    //! The value of a header of the table (empty when there is none).
    QByteArray header(const QString &name) const;

    //! Null when the last request succeeded.
    QString errorString() const;
    //! -1 when no reply arrived, 0 when the reply carried no status.
    int statusCode() const;
    //! The last request was given up after its time-out, or the connection was refused
    //! or closed, the host not found or the network timed out.
    bool timedOut() const;
    QMap<QByteArray, QByteArray> replyHeaders() const;

    bool syncGet(const QString &path, QByteArray &result, const QString &acceptType = QString(),
                 const QString &contentType = QString());
    bool syncGetWithData(const QString &path, const QByteArray &data, QByteArray &result,
                         const QString &contentType = QString());
    bool syncPost(const QString &path, const QByteArray &data, QByteArray &result,
                  const QString &contentType = QString(), const QString &acceptType = QString());
    bool syncPut(const QString &path, const QByteArray &data, QByteArray &result,
                 const QString &contentType = QString());
    bool syncDelete(const QString &path, QByteArray &result, const QString &acceptType = QString());
    bool syncDeleteWithData(const QString &path, const QByteArray &data, QByteArray &result,
                            const QString &contentType = QString());
    //! HEAD: the reply's Content-Length on status 200, otherwise all ones.
    quint64 makeCall(const QString &path);

    QUrl createUrl(const QString &path) const;

    //! The connection of the pool for this server, credentials and certificate policy,
    //! created on first use; null for an empty host.
    static SyncHttp *connectionFor(ConnectionPool &pool, const QString &host, quint16 port, int useHttps,
                                   const QString &user, const QString &password, bool ignoreSslErrors);
    static SyncHttp *connectionForAddress(ConnectionPool &pool, const QHostAddress &address, quint16 port,
                                          int useHttps, const QString &user, const QString &password,
                                          bool ignoreSslErrors);

    static const QLoggingCategory &logCategory();

private:
    void applyHeaders(QNetworkRequest &request) const;
    void makeRequest(WrappableHttpRequest &request);
    QNetworkRequest prepare(const QString &path) const;
    bool finish(const char *verb, const QString &path, WrappableHttpRequest &request, QByteArray &result,
                const char *receivedText);

    SyncHttpImpl *d;
};
