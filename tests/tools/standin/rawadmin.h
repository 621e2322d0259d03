#pragma once

// The admin server's RPC wire spoken directly over a socket, as any program on
// the machine could.

#include "data/userdata.h"
#include "standin/qrpcframing.h"

#include <QDataStream>
#include <QTcpSocket>

namespace RawAdmin {

//! One reply: its status (0 an answer, 1 an exception) and body.
struct Reply
{
    bool received = false;
    qint16 status = -1;
    QByteArray body;
    QString exceptionType() const
    {
        QDataStream in(body);
        QString type;
        in >> type;
        return type;
    }
    QString exceptionMessage() const
    {
        QDataStream in(body);
        QString type;
        QString message;
        in >> type >> message;
        return message;
    }
};

//! A connection to the admin server that speaks the wire directly.
class RawAdminConnection
{
public:
    bool open(quint16 port, const QByteArray &name = QByteArrayLiteral("AdminServer"))
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(10000))
            return false;
        QByteArray handshake;
        QDataStream out(&handshake, QIODevice::WriteOnly);
        out << qint32(name.size());
        out.writeRawData(name.constData(), name.size());
        m_socket.write(handshake);
        while (m_socket.bytesAvailable() < 1) {
            if (!m_socket.waitForReadyRead(10000))
                return false;
        }
        return m_socket.read(1) == QByteArray(1, char(0));
    }

    //! Not received when no answer comes within \a waitMs.
    Reply call(qint32 operation, const QByteArray &arguments = QByteArray(), int waitMs = 10000)
    {
        QByteArray payload;
        {
            QDataStream out(&payload, QIODevice::WriteOnly);
            out << operation;
        }
        const qint32 id = ++m_lastId;
        m_socket.write(StandIn::QrpcFraming::packet(id, payload + arguments));
        Reply reply;
        qint32 got = 0;
        QByteArray body;
        for (;;) {
            while (m_framing.takePacket(&got, &body)) {
                if (got != id)
                    continue; // the server's pings
                QDataStream in(body);
                in >> reply.status;
                reply.body = body.mid(2);
                reply.received = true;
                return reply;
            }
            if (!m_socket.waitForReadyRead(waitMs))
                return reply;
            m_framing.append(m_socket.readAll());
        }
    }

    Reply login(const QString &name, const QString &secret)
    {
        QByteArray arguments;
        QDataStream out(&arguments, QIODevice::WriteOnly);
        out << name << secret << Kelm::LoggerApp << QStringLiteral("test agent");
        return call(4, arguments);
    }

private:
    QTcpSocket m_socket;
    StandIn::QrpcFraming m_framing;
    qint32 m_lastId = 0;
};

//! Whether the reply refuses an operation for want of a login on the connection.
inline bool refusedForNoLogin(const Reply &reply)
{
    return reply.received && reply.status == 1 && reply.exceptionType() == QLatin1String("LoginException")
        && reply.exceptionMessage().startsWith(QLatin1String("not_logged_in##"));
}

} // namespace RawAdmin
