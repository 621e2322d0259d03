#pragma once

#include "services/cluster.h"
#include "services/leaderrecord.h"
#include "services/serviceinfo.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <mutex>
#include <shared_mutex>
#include <QString>
#include <QUuid>

class BroadcastPacket;

//! What a service monitor knows of one host: its address, id, name and cluster, the
//! services it last reported and when it was last heard from. Every field that
//! packets change is guarded by the host lock, so lookups on other threads read a
//! consistent value while a monitor's thread processes a packet.
class HostMonitor
{
public:
    //! What one processed packet changed.
    struct Changes
    {
        bool servicesChanged = false;
        bool newlyConnected = false;
        bool leadersChanged = false;
    };

    HostMonitor(const QHostAddress &address, const QUuid &id, const QString &name);
    HostMonitor(const HostMonitor &) = delete;
    HostMonitor &operator=(const HostMonitor &) = delete;

    QHostAddress address() const;
    QUuid id() const;
    //! Only the monitor's host-list owner changes the id (a known address that comes
    //! back under another id).
    void setId(const QUuid &id);
    QString name() const;
    bool connected() const;
    Cluster cluster() const;
    QDateTime lastSeen() const;

    QList<ServiceInfo> services() const;
    //! The kind of every service by its name (0 for a name that is no key text).
    QList<int> serviceKinds() const;
    QList<int> runningServiceKinds() const;
    //! Running services whose leader flag is present and true.
    QList<int> leaderKinds() const;
    bool provides(int kind) const;
    bool provides(int kind, bool &isLeader) const;
    //! Whether any service, in any state, is of a server kind.
    bool hasServerService() const;

    //! A packet the host's daemon sent: its services with their leader flags. \a now
    //! becomes the time it was last seen.
    void packetReceived(Changes &changes, const BroadcastPacket &packet,
                        const QDateTime &now = QDateTime::currentDateTimeUtc());
    //! A packet the program built (configured hosts, Consul): it carries no leader
    //! flags, so the ones known before stay.
    void syntheticPacketReceived(Changes &changes, const BroadcastPacket &packet,
                                 const QDateTime &now = QDateTime::currentDateTimeUtc());
    //! Applies the leader records of the service kinds; true when a flag changed.
    bool updateLeaders(const QList<LeaderRecord> &leaders);
    //! The host stopped broadcasting: no longer connected; the rest stays.
    void markTimedOut();

private:
    void process(Changes &changes, const BroadcastPacket &packet, bool synthetic, const QDateTime &now);
    static QList<int> kindsOf(const QList<ServiceInfo> &services, int filter);

    mutable std::shared_mutex m_lock;
    QHostAddress m_address;
    QUuid m_id;
    QString m_name;
    bool m_connected = false;
    Cluster m_cluster;
    QList<ServiceInfo> m_services;
    QDateTime m_lastSeen;
};
