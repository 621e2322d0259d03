#pragma once

#include "services/broadcastpacket.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUuid>

//! Receives the host daemons' UDP broadcasts on one port ("broadcast-port", default
//! 10101), drops what is malformed, of another server group or of another version,
//! or repeats the datagram read just before, keeps the hosts heard recently, and
//! reports each accepted packet, each new host and each host that falls silent.
class BroadcastListener : public QObject
{
    Q_OBJECT

public:
    //! One host heard on the port, identified by id and address.
    struct Host
    {
        QUuid id;
        QHostAddress address;
        QString hostName;
        QUuid groupId;
        QString groupName;
        qint32 missedTicks = 0;
    };

    explicit BroadcastListener(QObject *parent = nullptr);
    ~BroadcastListener() override;

    //! Binds a fresh socket and starts the silence check, or closes the socket and
    //! stops it. Receivers of broadcastPacketReceived must not call it.
    void setEnabled(bool enable);
    //! Applies at the next setEnabled(true).
    void setPort(quint16 port);
    quint16 port() const;
    void setInterval(int ms);
    //! Accepts only packets of this group; a null id accepts every group.
    void setGroup(const QUuid &id, const QString &name);
    //! Packets from this machine's own addresses change no host record.
    void setIgnoreLocal(bool on);
    bool isLocal(const QHostAddress &address) const;
    QList<QHostAddress> localAddresses() const;
    QList<Host> hosts() const;

    class BroadcastListenerPrivate;

signals:
    void broadcastPacketReceived(BroadcastPacket packet);
    void broadcastingStarted(QHostAddress hostIp, QUuid hostId);
    void broadcastingStopped(QHostAddress hostIp, QUuid hostId);
    void logMessage(QString log);

private:
    BroadcastListenerPrivate *d;
};
