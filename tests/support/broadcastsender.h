#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariant>

class QUdpSocket;

namespace TestSupport {

//! Makes the host daemons' broadcast datagrams (one JSON object in Qt's compressed
//! form: a 4-byte big-endian length, then a zlib stream), good and broken ones, and
//! sends them to a port of 127.0.0.1.
class BroadcastSender
{
public:
    BroadcastSender();
    ~BroadcastSender();
    BroadcastSender(const BroadcastSender &) = delete;
    BroadcastSender &operator=(const BroadcastSender &) = delete;

    //! A packet object as a daemon sends it; an empty \a version is left out.
    static QVariantMap packet(const QUuid &id, const QString &ip, const QVariantList &services,
                              const QUuid &groupId = QUuid(), const QString &groupName = QString(),
                              const QString &version = QString());
    //! One service entry of a packet's "data".
    static QVariantMap service(const QString &name, int port, const QString &state = QStringLiteral("running"),
                               const QVariant &leader = QVariant());

    static QByteArray datagram(const QVariantMap &packet);
    //! The datagram with another length in front of the same stream.
    static QByteArray withLength(const QByteArray &datagram, quint32 length);
    //! A small datagram whose stream unpacks to \a unpacked zero bytes while its
    //! length says \a declared.
    static QByteArray bomb(quint32 declared, int unpacked);
    //! Compressed text that is not JSON.
    static QByteArray notJson();

    //! A UDP port of 127.0.0.1 that nothing is bound to.
    static quint16 freePort();

    //! Sends one datagram to 127.0.0.1 at the port; false when it could not.
    bool send(const QByteArray &datagram, quint16 port);

private:
    QUdpSocket *m_socket;
};

} // namespace TestSupport
