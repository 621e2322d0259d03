#include "ingest/framesockets.h"

#include "clients/rpc/rpcsettings.h"

#include <QDataStream>
#include <QDebug>
#include <QTcpSocket>

namespace Ingest {

namespace FrameSockets {

namespace {
constexpr int kIdWriteMs = 200;
}

QByteArray idPacket(const QString &name, const QUuid &connectionId)
{
    const QByteArray text = QStringLiteral("%1:%2").arg(name, connectionId.toString()).toUtf8();
    QByteArray packet;
    QDataStream out(&packet, QIODevice::WriteOnly);
    out << qint32(text.size());
    return packet + text;
}

QTcpSocket *open(const QHostAddress &address, quint16 port, const QString &name, const QUuid &connectionId,
                 const char *owner)
{
    auto *socket = new QTcpSocket;
    socket->connectToHost(address, port, QIODevice::ReadWrite);
    const int timeout = QRPC::timeout() > 0 ? QRPC::timeout() : -1;
    if (!socket->waitForConnected(timeout)) {
        qWarning() << (QByteArray(owner) + ": failed to connect to socket:").constData() << address.toString() << port;
        return socket;
    }
    if (connectionId.isNull())
        return socket;
    const QByteArray packet = idPacket(name, connectionId);
    // Header and text are two writes, header first, as the server reads them.
    const bool written = socket->write(packet.left(4)) == 4 && socket->write(packet.mid(4)) == packet.size() - 4
        && (socket->bytesToWrite() == 0 || socket->waitForBytesWritten(kIdWriteMs));
    if (!written)
        qWarning() << (QByteArray(owner) + ": failed to write connection id to socket").constData();
    return socket;
}

} // namespace FrameSockets

} // namespace Ingest
