#pragma once

#include "services/broadcastlistener.h"
#include "services/servicemonitorinterface.h"

//! The service monitor of the host daemons' UDP broadcasts: each accepted packet of
//! its listener updates the host's monitor and is announced through the owner's
//! signals. Listening starts when the monitor is made. It lives on the thread that
//! makes it (the GUI thread), where its listener delivers every packet.
class ServiceMonitorUdp : public ServiceMonitorInterface
{
    Q_OBJECT

public:
    explicit ServiceMonitorUdp(ServiceMonitor *owner);
    ~ServiceMonitorUdp() override;

    QString kindName() const override;
    void setPort(quint16 port) override;
    QList<QHostAddress> localAddresses() const override;
    void setIgnoreLocal(bool ignore) override;
    void setCluster(const Cluster &cluster, bool restrict) override;
    void start() override;
    void stop() override;
    bool isLocalAddress(const QHostAddress &hostAddress, const QHostAddress &address) const override;

    BroadcastListener &listener() { return m_listener; }

    //! "daemon.serviceMonitorUdp", from info up.
    static const QLoggingCategory &udpLogCategory();

public slots:
    void onBroadcastPacketReceived(BroadcastPacket broadcastPacket);
    void onBroadcastingStopped(QHostAddress hostIp, QUuid hostId);

private:
    BroadcastListener m_listener;
};
