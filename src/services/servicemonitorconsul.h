#pragma once

#include "services/broadcastpacket.h"
#include "services/servicemonitorinterface.h"
#include "util/loggingobject.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFuture>
#include <mutex>
#include <QPair>
#include <QTimer>

namespace Consul {
class JSONClient;
class ServiceHealthData;
} // namespace Consul

//! The service monitor that learns hosts and services from a Consul agent: every
//! "consul/poll-interval" seconds a pass on Qt's global thread pool reads the
//! catalogue, the health of the family's services and the leader keys, turns them
//! into broadcast packets and feeds them to the host monitors. Passes never overlap,
//! and stop() (which destruction calls) returns only when no pass runs any more.
class ServiceMonitorConsul : public ServiceMonitorInterface, public LoggingObject
{
    Q_OBJECT

public:
    //! Where the agent is: "CONSUL_HTTP_ADDR" ("host", "host:port" or
    //! "http://host:port"), else the setting "consul/host".
    struct AgentAddress
    {
        QString host;
        int port = -1; // -1: not given with the address
        bool https = false;
    };

    explicit ServiceMonitorConsul(ServiceMonitor *owner);
    ~ServiceMonitorConsul() override;

    //! The agent's host, or an empty text when no agent is configured. Once found it
    //! is kept for the rest of the process.
    static QString consulHost();
    static AgentAddress agentAddress();
    //! Reads an agent address in any of its forms; an empty host when it is none.
    static AgentAddress parseAgentAddress(const QString &text);

    QString kindName() const override;
    void setPort(quint16 port) override;
    void setRemoteCluster(bool remote) override;
    void start() override;
    void stop() override;
    void poll() override;

    int port() const { return m_port.loadAcquire(); }
    int pollInterval() const { return m_pollInterval; }

    //! One poll pass on the calling thread; returns at once while another runs.
    void check();
    QList<LeaderRecord> leaderRecords(Consul::JSONClient &client);
    //! The catalogue as packets, one per host address, in the order first met.
    QList<BroadcastPacket> servicePackets(Consul::JSONClient &client);

public slots:
    void onCheckTimeout();

private:
    void translateInstance(const QString &catalogueName, int kind, const Consul::ServiceHealthData &instance,
                           const Cluster &local, QList<BroadcastPacket> &packets);
    QUuid hostIdFor(const QHostAddress &address, const QVariantMap &meta, const QString &catalogueName);

    QAtomicInt m_busy;
    QAtomicInt m_port;
    QTimer m_timer;
    bool m_hostCacheValid = false;
    qint32 m_hostCacheLifetime = 120000;
    QElapsedTimer m_hostCacheAge;
    QHostAddress m_hostAddress;
    bool m_debug = false;
    qint32 m_timeout = 5;
    QList<QPair<QHostAddress, QUuid>> m_rememberedIds;
    qint32 m_pollInterval = 5;
    QAtomicInt m_remoteCluster;
    bool m_https = false;
    // Held for a whole pass, so stop() can wait for one started anywhere.
    std::mutex m_passMutex;
    QFuture<void> m_pass;
};
