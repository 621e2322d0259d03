#pragma once

// HTTP/1.1 spoken directly over a socket, plain or over TLS, as any program on
// the machine could speak to the site's services.

#include "support/httpstandin.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace RawHttp {

//! One HTTP/1.1 exchange on a connection the caller keeps (keep-alive): the
//! reply's head and body.
struct RawReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
};

inline RawReply exchange(QTcpSocket &socket, const QByteArray &request, bool head = false)
{
    RawReply reply;
    socket.write(request);
    QByteArray buffer;
    int end = -1;
    while ((end = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!socket.waitForReadyRead(10000))
            return reply;
        buffer += socket.readAll();
    }
    reply.head = buffer.left(end);
    reply.status = reply.head.mid(9, 3).toInt();
    const qint64 length = head ? 0 : reply.header("Content-Length").toLongLong();
    buffer.remove(0, end + 4);
    while (buffer.size() < length) {
        if (!socket.waitForReadyRead(10000))
            break;
        buffer += socket.readAll();
    }
    reply.body = buffer;
    return reply;
}

//! One request over TLS, trusting the certificate authority in \a caFile (the
//! tests' own by default).
inline RawReply tlsRequest(quint16 port, const QByteArray &request,
                           const QString &caFile = TestSupport::HttpStandIn::certificateFile(), bool head = false)
{
    QSslSocket socket;
    QSslConfiguration tls = socket.sslConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(10000))
        return RawReply();
    return exchange(socket, request, head);
}

inline RawReply plainRequest(quint16 port, const QByteArray &request, bool head = false)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return RawReply();
    return exchange(socket, request, head);
}

inline QByteArray basic(const QString &user, const QString &password)
{
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace RawHttp
