#pragma once

#include "util/httptlspolicy.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class WrappableHttpRequest;

//! Runs the requests handed to it on the thread it lives in (the network thread of an
//! HttpWrapper), with a network access manager of its own.
class WrappableHttp : public QObject
{
    Q_OBJECT

public:
    //! Of these only ignoreSslErrors is consulted; certificate errors are otherwise
    //! handled by the TLS policy of the settings.
    WrappableHttp(const QString &host, quint16 port, int useHttps, bool ignoreSslErrors);
    ~WrappableHttp() override;

    //! Creates the network access manager; called on the network thread.
    void init();

    void setCredentials(const QString &user, const QString &password);
    bool ignoreSslErrors() const { return m_ignoreSslErrors; }
    void setTlsPolicy(const HttpTlsPolicy &policy);
    //! What https requests are made with (the policy applied to Qt's defaults).
    QSslConfiguration sslConfiguration() const { return m_sslConfiguration; }

    //! Requests started and not yet ended.
    int pendingCount() const;

    //! Hands a request over from the caller's thread; addRequest() takes it up on the
    //! network thread. The hand-over goes through m_mutex, a lock that a thread checker
    //! sees, where the queued call that follows is synchronised inside Qt only.
    void queue(WrappableHttpRequest *request);

public slots:
    void addRequest(WrappableHttpRequest *request);
    //! Ends the request on the network thread: a started one is aborted and marked as
    //! timed out, one not started yet is failed without being sent. Either way the
    //! request is withdrawn, so nothing touches it once its done semaphore is released.
    void abortRequest(WrappableHttpRequest *request);
    void onRequestFinished(QNetworkReply *reply);
    void onRequestEncrypted(QNetworkReply *reply);
    void onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    QNetworkReply *start(WrappableHttpRequest *request);
    //! Aborts the reply once its body would pass the request's limit.
    void limitBody(QNetworkReply *reply, WrappableHttpRequest *request);
    void applyTlsPolicy(QNetworkRequest &request);
    static void end(WrappableHttpRequest *request);

    mutable QMutex m_mutex;
    QMap<QNetworkReply *, WrappableHttpRequest *> m_pending;
    //! Handed over by queue() and not yet taken up by addRequest().
    QList<WrappableHttpRequest *> m_queued;
    QString m_user;
    QString m_password;
    QNetworkAccessManager *m_manager = nullptr;
    bool m_ignoreSslErrors;
    bool m_ignoreWarned = false;
    HttpTlsPolicy m_tlsPolicy;
    QSslConfiguration m_sslConfiguration;
};
