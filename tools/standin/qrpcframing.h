#pragma once

#include <QByteArray>
#include <QString>

namespace StandIn {

//! The QRPC wire as a server speaks it: the client's handshake (a big-endian
//! int32 length and the interface name), then packets of a big-endian int32 id,
//! an int32 length and the payload. Replies begin with a 16-bit status; status 1
//! carries an exception type name and message.
class QrpcFraming
{
public:
    //! Payloads above this are refused: the peer is dropped.
    static constexpr qint32 maxPayload = 16 * 1024 * 1024;

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    void clear() { m_buffer.clear(); }
    //! The interface name once the whole handshake is in; false while it is not.
    bool takeHandshake(QString *name);
    //! The next whole packet; false while none is complete.
    bool takePacket(qint32 *id, QByteArray *payload);
    //! A negative or oversized length was announced: the stream cannot go on.
    bool failed() const { return m_failed; }

    static QByteArray packet(qint32 id, const QByteArray &payload);
    static QByteArray reply(qint32 id, const QByteArray &body, qint16 status = 0);
    static QByteArray exceptionReply(qint32 id, const QString &typeName, const QString &message);
    //! A server signal (packet id 0): its number, then its arguments.
    static QByteArray signal(qint32 number, const QByteArray &arguments = QByteArray());
    //! The operation number at the start of a request payload; -1 when shorter.
    static qint32 operation(const QByteArray &payload);

private:
    bool readLength(int offset, qint32 *length);

    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace StandIn
