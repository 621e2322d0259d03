#include "standin/adminrpcservice.h"

#include "clients/rpc/channelstatus.h"
#include "clients/rpc/adminsource.h"
#include "data/userdata.h"
#include "standin/qrpcframing.h"

#include <QDataStream>
#include <QFileInfo>
#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <iterator>

namespace StandIn {

namespace {

template<typename T>
QByteArray body(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

} // namespace

AdminRpcService::AdminRpcService(const AdminState &state, QObject *parent)
    : QObject(parent), m_state(state), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &AdminRpcService::accept);
    m_pingTimer.setInterval(10000);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        const QByteArray ping = QrpcFraming::signal(0);
        const bool archiveSilent = this->archiveSilent();
        for (auto it = m_peers.constBegin(); it != m_peers.constEnd(); ++it) {
            if (it->handshaken && !(it->archive && archiveSilent))
                it.key()->write(ping);
        }
    });
    m_pingTimer.start();
}

AdminRpcService::~AdminRpcService()
{
    for (const Peer &peer : qAsConst(m_peers))
        delete peer.framing;
}

bool AdminRpcService::isOpen(qint32 operation)
{
    // ping, versions, login, logout, and the switches read before signing in
    // (zuv enabled, network mode, allow remember me)
    static const qint32 open[] = { 0, 1, 2, 3, 4, 5, 26, 27, 32 };
    return std::find(std::begin(open), std::end(open), operation) != std::end(open);
}

bool AdminRpcService::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("admin RPC on %1:%2: %3").arg(address.toString()).arg(port).arg(m_server->errorString());
    return false;
}

quint16 AdminRpcService::port() const
{
    return m_server->serverPort();
}

void AdminRpcService::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        Peer peer;
        peer.framing = new QrpcFraming;
        m_peers.insert(socket, peer);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_peers.take(socket).framing;
            socket->deleteLater();
        });
    }
}

void AdminRpcService::read(QTcpSocket *socket)
{
    const auto found = m_peers.find(socket);
    if (found == m_peers.end())
        return;
    Peer &peer = *found;
    QrpcFraming *framing = peer.framing;
    framing->append(socket->readAll());
    if (!peer.handshaken) {
        QString name;
        if (!framing->takeHandshake(&name)) {
            if (framing->failed())
                socket->abort();
            return;
        }
        peer.handshaken = true;
        peer.archive = name == QLatin1String("ZuvServer");
        const bool known = peer.archive || name == QLatin1String("AdminServer");
        socket->write(QByteArray(1, known ? char(0) : char(1)));
    }
    qint32 id = 0;
    QByteArray payload;
    while (framing->takePacket(&id, &payload))
        socket->write(answer(socket, peer, id, payload));
    if (framing->failed())
        socket->abort();
}

QByteArray AdminRpcService::answer(QTcpSocket *socket, Peer &peer, qint32 id, const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 operation = -1;
    in >> operation;
    if (peer.archive) {
        if (operation == 4) {
            // Taken for a user signed in to the admin interface from the same
            // host; a refused login signs the connection out.
            QString user;
            in >> user;
            peer.signedIn = in.status() == QDataStream::Ok && signedInFrom(user, socket);
            peer.user = peer.signedIn ? user : QString();
            if (!peer.signedIn && !archiveSilent()) {
                qInfo().noquote() << "stand-in: archive login refused for" << user;
                return QrpcFraming::exceptionReply(id, QStringLiteral("LoginException"),
                                                   QStringLiteral("not_logged_in##Sign in to the admin server first"));
            }
        }
        return archiveAnswer(peer, id, operation);
    }
    if (operation != 0)
        m_operations.append(operation);
    if (!peer.signedIn && !isOpen(operation)) {
        qInfo().noquote() << "stand-in: operation" << operation << "refused on a connection that has not signed in";
        return QrpcFraming::exceptionReply(id, QStringLiteral("LoginException"),
                                           QStringLiteral("not_logged_in##Sign in first"));
    }
    switch (operation) {
    case 0: // the client's ping
        return QrpcFraming::reply(id, QByteArray());
    case 5: // logout
        ++m_logouts;
        peer.signedIn = false;
        peer.user.clear();
        return QrpcFraming::reply(id, QByteArray());
    case 1:
        return QrpcFraming::reply(id, body(m_state.interfaceVersion));
    case 2:
        return QrpcFraming::reply(id, body(m_state.build));
    case 3:
        return QrpcFraming::reply(id, body(m_state.release));
    case 4: {
        QString user;
        QString password;
        Kelm::App app = Kelm::NoApp;
        QString agent;
        in >> user >> password >> app >> agent;
        // A login, refused or not, replaces the connection's earlier one.
        peer.signedIn = false;
        peer.user.clear();
        if (in.status() != QDataStream::Ok)
            return QrpcFraming::exceptionReply(id, QStringLiteral("LoginException"), QStringLiteral("bad_request##Malformed login"));
        const bool accepted = m_state.checkLogin ? m_state.checkLogin(user, password)
                                                 : user == m_state.user && password == m_state.password;
        if (!accepted) {
            qInfo().noquote() << "stand-in: login refused for" << user;
            return QrpcFraming::exceptionReply(id, QStringLiteral("LoginException"),
                                               QStringLiteral("bad_password##Wrong user name or password"));
        }
        ++m_logins;
        peer.signedIn = true;
        peer.user = user;
        qInfo().noquote() << "stand-in: login of" << user << "with" << agent;
        return QrpcFraming::reply(id, body(true));
    }
    case 8:
        return QrpcFraming::reply(id, body(QList<iadmin::ChannelStatus>()));
    case 10:
        return QrpcFraming::reply(id, body(QList<iadmin::Source>()));
    case 18:
        return QrpcFraming::reply(id, body(m_state.databaseFor ? m_state.databaseFor(peer.user) : m_state.database));
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 33:
        return QrpcFraming::reply(id, body(iadmin::ServiceDetails()));
    case 23:
        return QrpcFraming::reply(id, body(m_state.ingestServers));
    case 30:
        return QrpcFraming::reply(id, body(QList<iadmin::ServiceDetails>()));
    case 26:
        return QrpcFraming::reply(id, body(false));
    case 27:
        return QrpcFraming::reply(id, body(m_state.networkMode));
    case 32:
        return QrpcFraming::reply(id, body(m_state.allowRememberMe));
    default:
        return QrpcFraming::exceptionReply(id, QStringLiteral("QRPC::UnknownMethod"),
                                           QStringLiteral("the stand-in does not answer operation %1").arg(operation));
    }
}

bool AdminRpcService::archiveSilent() const
{
    return !m_state.archiveSilentFile.isEmpty() && QFileInfo::exists(m_state.archiveSilentFile);
}

bool AdminRpcService::signedInFrom(const QString &user, const QTcpSocket *peer) const
{
    if (user.isEmpty())
        return false;
    for (auto it = m_peers.constBegin(); it != m_peers.constEnd(); ++it) {
        if (!it->archive && it->signedIn && it->user == user && it.key()->peerAddress() == peer->peerAddress())
            return true;
    }
    return false;
}

QByteArray AdminRpcService::archiveAnswer(const Peer &peer, qint32 id, qint32 operation) const
{
    if (archiveSilent())
        return QByteArray();
    // The versions and the login before a login; the rest (backup RAIDs, tape
    // servers, deletions of backups) to a signed-in connection only.
    if (!peer.signedIn && operation > 4) {
        qInfo().noquote() << "stand-in: archive operation" << operation << "refused on a connection that has not signed in";
        return QrpcFraming::exceptionReply(id, QStringLiteral("LoginException"),
                                           QStringLiteral("not_logged_in##Sign in first"));
    }
    switch (operation) {
    case 0: // the client's ping
    case 4: // login
        return QrpcFraming::reply(id, QByteArray());
    case 1: // interface version
    case 3: // release
        return QrpcFraming::reply(id, body(Version(3, 0, 1)));
    case 2:
        return QrpcFraming::reply(id, body(m_state.build));
    case 14: // restores switched on
        return QrpcFraming::reply(id, body(false));
    case 15: // the site keeps no backups: nothing to delete
        return QrpcFraming::reply(id, body(true));
    case 17: // backup RAIDs
    case 18: // tape servers
        return QrpcFraming::reply(id, body(qint32(0)));
    default:
        return QrpcFraming::exceptionReply(id, QStringLiteral("QRPC::UnknownMethod"),
                                           QStringLiteral("the stand-in's archive does not answer operation %1")
                                               .arg(operation));
    }
}

} // namespace StandIn
