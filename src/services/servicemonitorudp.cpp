#include "services/servicemonitorudp.h"

#include "services/hostmonitor.h"
#include "util/settings.h"

#include <QDebug>

ServiceMonitorUdp::ServiceMonitorUdp(ServiceMonitor *owner) : ServiceMonitorInterface(owner)
{
    connect(&m_listener, &BroadcastListener::broadcastPacketReceived, this,
            &ServiceMonitorUdp::onBroadcastPacketReceived);
    connect(&m_listener, &BroadcastListener::broadcastingStopped, this, &ServiceMonitorUdp::onBroadcastingStopped);
    m_listener.setInterval(10000);
    m_listener.setEnabled(true);

    const QVariant value = Settings::instance()->value(Settings::Key("ignore-broadcasts-from"));
    if (!value.isValid())
        return;
    const QStringList texts = value.type() == QVariant::String
        ? value.toString().split(QLatin1Char(','))
        : value.toStringList();
    QStringList taken;
    for (const QString &text : texts) {
        const QHostAddress address(text);
        if (address.isNull())
            continue;
        ignoredAddresses() << address;
        taken << text;
    }
    if (!taken.isEmpty())
        qCInfo(udpLogCategory()).noquote() << "ignoring broadcasts from:" << taken.join(QStringLiteral(", "));
}

ServiceMonitorUdp::~ServiceMonitorUdp()
{
    m_listener.disconnect(this);
}

const QLoggingCategory &ServiceMonitorUdp::udpLogCategory()
{
    static const QLoggingCategory category("daemon.serviceMonitorUdp", QtInfoMsg);
    return category;
}

QString ServiceMonitorUdp::kindName() const
{
    return QStringLiteral("udp");
}

void ServiceMonitorUdp::setPort(quint16 port)
{
    m_listener.setPort(port);
}

QList<QHostAddress> ServiceMonitorUdp::localAddresses() const
{
    return m_listener.localAddresses();
}

void ServiceMonitorUdp::setIgnoreLocal(bool ignore)
{
    m_listener.setIgnoreLocal(ignore);
}

void ServiceMonitorUdp::setCluster(const Cluster &cluster, bool restrict)
{
    if (restrict)
        m_listener.setGroup(cluster.uuid, cluster.name);
    else
        m_listener.setGroup(QUuid(), QString());
    ServiceMonitorInterface::setCluster(cluster, restrict);
}

void ServiceMonitorUdp::start()
{
    m_listener.setEnabled(true);
}

void ServiceMonitorUdp::stop()
{
    m_listener.setEnabled(false);
}

bool ServiceMonitorUdp::isLocalAddress(const QHostAddress &hostAddress, const QHostAddress &address) const
{
    if (hostAddress == address)
        return true;
    return address == QHostAddress(QHostAddress::LocalHost) && m_listener.isLocal(hostAddress);
}

void ServiceMonitorUdp::onBroadcastPacketReceived(BroadcastPacket broadcastPacket)
{
    const BroadcastPacket &packet = broadcastPacket;
    if (ignoredAddresses().contains(packet.ip)) {
        if (!reportedIgnoredAddresses().contains(packet.ip)) {
            qCInfo(udpLogCategory()) << "ignoring broadcast from:" << packet.ip.toString();
            reportedIgnoredAddresses() << packet.ip;
        }
        return;
    }
    const Cluster packetCluster(packet.groupId, packet.groupName);
    if (noteCluster(packetCluster))
        qCInfo(udpLogCategory()) << "new cluster discovered:" << packetCluster;
    const Cluster own = cluster();
    if (own.isValid() && packetCluster != own)
        return;
    const QSharedPointer<HostMonitor> host = hostMonitor(packet.ip, packet.id, packet.hostname);
    HostMonitor::Changes changes;
    host->packetReceived(changes, packet, now());
    changes.leadersChanged = host->updateLeaders({}) || changes.leadersChanged;
    if (changes.newlyConnected) {
        emit owner()->hostAdded(host->id(), host->runningServiceKinds());
        emit owner()->hostsChanged();
    }
    if (changes.servicesChanged)
        emit owner()->servicesChanged(host->id());
}

void ServiceMonitorUdp::onBroadcastingStopped(QHostAddress hostIp, QUuid hostId)
{
    qCDebug(udpLogCategory()) << "onBroadcastingStopped:" << hostIp.toString();
    if (!hasHost(hostId))
        return;
    const QSharedPointer<HostMonitor> host = hostMonitor(hostIp, hostId, QString());
    host->markTimedOut();
    emit owner()->hostRemoved(host->id(), host->runningServiceKinds());
    emit owner()->hostsChanged();
}
