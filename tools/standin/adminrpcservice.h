#pragma once

#include "clients/rpc/adminservicedetails.h"
#include "util/version.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace StandIn {

class QrpcFraming;

//! What the stand-in's admin server answers.
struct AdminState
{
    QString user;
    QString password;
    Version interfaceVersion{ 3, 2, 1 };
    Version release{ 2023, 1 };
    QString build = QStringLiteral("20230101.000000.standin");
    QString networkMode = QStringLiteral("manual");
    bool allowRememberMe = true;
    iadmin::ServiceDetails database;
    //! When set, the database details a signed-in user is given (its own
    //! account) instead of \a database.
    std::function<iadmin::ServiceDetails(const QString &user)> databaseFor;
    //! The ingest servers the admin service lists (the host id in the password field).
    QList<iadmin::ServiceDetails> ingestServers;
    //! Decides a login when set (a site with several users); else only `user`
    //! with `password` signs in.
    std::function<bool(const QString &user, const QString &password)> checkLogin;
    //! While this file exists the archive interface answers nothing and pings
    //! no one, its connections left open: a silent archive server. Empty: never.
    QString archiveSilentFile;
};

//! The admin server's RPC interface ("AdminServer") on one address and port,
//! and beside it the archive's ("ZuvServer": versions, login, no RAIDs, no tape
//! servers, a deletion of backups that deletes nothing):
//! the version, the login and logout of the one user, the database details and
//! the few queries the client makes at sign-in and start-up. It pings every
//! client, as the real server does, so keep-alive holds.
//!
//! A connection is signed in by a successful login on it and signed out by its
//! logout, a refused login or its end. Only the versions, the login, the logout
//! and the site-wide switches the sign-in dialog reads are answered before that;
//! every other operation (server details with their passwords, channels, users,
//! ingest servers) gets a "LoginException" "not_logged_in". The archive's login
//! names a user and no password: it is taken for a user signed in to the admin
//! interface from the same host, and the archive answers nothing but its
//! versions and login before it.
class AdminRpcService : public QObject
{
    Q_OBJECT

public:
    explicit AdminRpcService(const AdminState &state, QObject *parent = nullptr);
    ~AdminRpcService() override;

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    //! Successful logins so far.
    int logins() const { return m_logins; }
    int logouts() const { return m_logouts; }
    //! The operations received, in order (pings left out).
    QList<qint32> operations() const { return m_operations; }

    //! Whether the operation is answered on a connection that has not signed in.
    static bool isOpen(qint32 operation);

private:
    //! What the service knows of one connection.
    struct Peer
    {
        QrpcFraming *framing = nullptr;
        bool handshaken = false;
        bool signedIn = false;
        //! Who signed in on the connection.
        QString user;
        //! Opened to the archive interface ("ZuvServer") on the same port.
        bool archive = false;
    };

    void accept();
    void read(QTcpSocket *socket);
    QByteArray answer(QTcpSocket *socket, Peer &peer, qint32 id, const QByteArray &payload);
    //! The archive interface of a site that keeps no backups; nothing while silent.
    QByteArray archiveAnswer(const Peer &peer, qint32 id, qint32 operation) const;
    //! Whether \a user is signed in to the admin interface from \a peer's host.
    bool signedInFrom(const QString &user, const QTcpSocket *peer) const;
    bool archiveSilent() const;

    AdminState m_state;
    QTcpServer *m_server;
    QHash<QTcpSocket *, Peer> m_peers;
    QTimer m_pingTimer;
    // Read by the tests' thread while the service answers on its own.
    std::atomic<int> m_logins{ 0 };
    std::atomic<int> m_logouts{ 0 };
    QList<qint32> m_operations;
};

} // namespace StandIn
