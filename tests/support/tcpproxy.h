#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

namespace TestSupport {

//! A TCP relay on a local address that forwards each accepted connection to a
//! target. Forwarding can be stopped while the connections stay open, so a
//! peer behind it falls silent without the socket closing, the way a dead
//! route looks to a client.
class TcpProxy : public QObject
{
    Q_OBJECT

public:
    explicit TcpProxy(QObject *parent = nullptr);
    ~TcpProxy() override;

    //! Listens on the address (port 0: any free one) and forwards to the target.
    bool listen(const QHostAddress &address, quint16 port, const QHostAddress &target, quint16 targetPort);
    quint16 port() const;

    //! While off, bytes in both directions are read and dropped.
    void setForwarding(bool on) { m_forwarding = on; }
    //! Closes every relayed connection.
    void dropConnections();
    int connectionCount() const { return m_pairs.size(); }

signals:
    void accepted();

private:
    struct Pair
    {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
    };

    void onNewConnection();
    void relay(QTcpSocket *from, QTcpSocket *to);

    QTcpServer m_server;
    QHostAddress m_target;
    quint16 m_targetPort = 0;
    bool m_forwarding = true;
    QList<Pair> m_pairs;
};

} // namespace TestSupport
