/*
 * Relays TCP connections by pairing each accepted client socket with a new socket to the target
 * and copying whatever arrives on one to the other. The pairs own their sockets and stay listed
 * until dropConnections(), which the destructor also runs.
 */
#include "tcpproxy.h"

#include <QTcpSocket>

namespace TestSupport {

TcpProxy::TcpProxy(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::onNewConnection);
}

TcpProxy::~TcpProxy()
{
    dropConnections();
}

bool TcpProxy::listen(const QHostAddress &address, quint16 port, const QHostAddress &target, quint16 targetPort)
{
    m_target = target;
    m_targetPort = targetPort;
    return m_server.listen(address, port);
}

quint16 TcpProxy::port() const
{
    return m_server.serverPort();
}

void TcpProxy::dropConnections()
{
    for (const Pair &pair : qAsConst(m_pairs)) {
        if (pair.client)
            pair.client->abort();
        if (pair.server)
            pair.server->abort();
    }
    // Deleted only after all are aborted, since aborting one socket can signal its partner, which
    // must still exist then.
    for (const Pair &pair : qAsConst(m_pairs)) {
        delete pair.client.data();
        delete pair.server.data();
    }
    m_pairs.clear();
}

void TcpProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // Takes the socket from the server, its parent until now, so that dropConnections() alone
        // deletes it.
        client->setParent(nullptr);
        auto *server = new QTcpSocket;
        m_pairs.append(Pair{client, server});
        connect(client, &QTcpSocket::readyRead, this, [this, client, server] { relay(client, server); });
        connect(server, &QTcpSocket::readyRead, this, [this, client, server] { relay(server, client); });
        // Sends on what the client wrote before the target answered; no further readyRead need
        // come for those bytes.
        connect(server, &QTcpSocket::connected, this, [this, client, server] { relay(client, server); });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(m_target, m_targetPort);
        emit accepted();
    }
}

void TcpProxy::relay(QTcpSocket *from, QTcpSocket *to)
{
    if (!m_forwarding) {
        // Read and thrown away, so nothing from the silent time is delivered once forwarding
        // resumes.
        from->readAll();
        return;
    }
    if (to->state() != QAbstractSocket::ConnectedState)
        return; // kept in the buffer until the target answers
    to->write(from->readAll());
}

} // namespace TestSupport
