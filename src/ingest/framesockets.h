#pragma once

#include <QHostAddress>
#include <QString>
#include <QUuid>

class QTcpSocket;

namespace Ingest {

//! The two TCP connections of a live picture: each is opened, waited for up to
//! "qrpc-timeout", and, for the family's own servers, announced with its id
//! packet (a 4-byte big-endian length, then the UTF-8 text "VIDEO:{id}" or
//! "AUDIO:{id}"). A socket that does not connect is still handed back: the
//! frame input copes with a dead socket.
namespace FrameSockets {

//! A new socket without parent; no id packet when \a connectionId is null.
QTcpSocket *open(const QHostAddress &address, quint16 port, const QString &name, const QUuid &connectionId,
                 const char *owner);
//! The id packet's bytes.
QByteArray idPacket(const QString &name, const QUuid &connectionId);

} // namespace FrameSockets

} // namespace Ingest
