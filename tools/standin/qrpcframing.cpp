/*
 * Incoming bytes gather in one buffer, from which the handshake must be taken first and then the
 * packets, each removed only once it is complete. A length out of range sets a flag that stops
 * both takers, since the next boundary is then unknown. The reply and signal builders put their
 * own prefix before the body and share one packet form.
 */
#include "standin/qrpcframing.h"

#include <QDataStream>
#include <QtEndian>

namespace StandIn {

bool QrpcFraming::readLength(int offset, qint32 *length)
{
    if (m_buffer.size() < offset + 4)
        return false;
    *length = qFromBigEndian<qint32>(m_buffer.constData() + offset);
    if (*length < 0 || *length > maxPayload) {
        // Set only for an announced length out of range; a merely short buffer returns false
        // without it, so the caller can append more and retry.
        m_failed = true;
        return false;
    }
    return true;
}

bool QrpcFraming::takeHandshake(QString *name)
{
    qint32 length = 0;
    if (m_failed || !readLength(0, &length) || m_buffer.size() < 4 + length)
        return false;
    *name = QString::fromUtf8(m_buffer.mid(4, length));
    m_buffer.remove(0, 4 + length);
    return true;
}

bool QrpcFraming::takePacket(qint32 *id, QByteArray *payload)
{
    qint32 length = 0;
    if (m_failed || m_buffer.size() < 8 || !readLength(4, &length) || m_buffer.size() < 8 + length)
        return false;
    *id = qFromBigEndian<qint32>(m_buffer.constData());
    *payload = m_buffer.mid(8, length);
    m_buffer.remove(0, 8 + length);
    return true;
}

QByteArray QrpcFraming::packet(qint32 id, const QByteArray &payload)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // QDataStream writes big-endian by default and puts a byte array's length before its bytes.
    out << id << payload;
    return bytes;
}

QByteArray QrpcFraming::reply(qint32 id, const QByteArray &body, qint16 status)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << status;
    }
    // With an empty body the payload is the 2 status bytes, so the frame is 4 + 4 + 2 = 10 bytes.
    return packet(id, payload + body);
}

QByteArray QrpcFraming::exceptionReply(qint32 id, const QString &typeName, const QString &message)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << typeName << message;
    }
    return reply(id, body, 1);
}

QByteArray QrpcFraming::signal(qint32 number, const QByteArray &arguments)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << number;
    }
    return packet(0, payload + arguments);
}

qint32 QrpcFraming::operation(const QByteArray &payload)
{
    if (payload.size() < 4)
        return -1;
    return qFromBigEndian<qint32>(payload.constData());
}

} // namespace StandIn
