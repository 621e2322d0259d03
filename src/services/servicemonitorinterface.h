#pragma once

#include "services/cluster.h"
#include "services/leaderrecord.h"
#include "services/servicemonitor.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSharedPointer>

#include <functional>

class HostMonitor;

//! The base of the service monitors. It keeps one HostMonitor per discovered host,
//! in discovery order, the addresses configured per service kind (which answer
//! `providers` before any discovered host), the monitor's own cluster and the
//! clusters seen so far, and answers the lookups of ServiceMonitor. Host monitors
//! are shared: a pass on another thread keeps the one it works on alive even when
//! the host is dropped meanwhile. Lock order: the host-list lock before a host's.
class ServiceMonitorInterface : public QObject
{
    Q_OBJECT

public:
    using HostRecord = ServiceMonitor::HostRecord;

    explicit ServiceMonitorInterface(ServiceMonitor *owner);
    ~ServiceMonitorInterface() override;

    virtual QString kindName() const = 0;
    virtual void setPort(quint16 port);
    //! This machine's IPv4 interface addresses.
    virtual QList<QHostAddress> localAddresses() const;
    virtual void setIgnoreLocal(bool ignore);
    virtual void setRemoteCluster(bool remote);
    //! The own cluster; with a valid one, hosts of other clusters are dropped.
    virtual void setCluster(const Cluster &cluster, bool restrict);
    virtual void start() = 0;
    //! Switches the source of packets off; no pass of this monitor runs once it returns.
    virtual void stop() = 0;
    virtual void poll();
    //! The two are equal, or \a address is 127.0.0.1 and \a hostAddress is this machine's.
    virtual bool isLocalAddress(const QHostAddress &hostAddress, const QHostAddress &address) const;

    //! Finds the host by id, else by address (taking the new id), else adds it.
    QSharedPointer<HostMonitor> hostMonitor(const QHostAddress &address, const QUuid &id, const QString &name);
    bool hasHost(const QUuid &id) const;
    //! Drops hosts not seen for more than \a seconds whole seconds before \a now.
    bool checkTimeouts(int seconds, const QDateTime &now);
    bool checkTimeouts(int seconds);
    Cluster cluster() const;
    QList<Cluster> clusters() const;
    QList<HostRecord> hosts(const Cluster &cluster, bool serverOnly) const;
    //! Configured addresses of the kind, or the providing hosts, leaders first.
    QList<HostRecord> providers(const Cluster &cluster, int kind) const;
    QHostAddress hostAddress(int kind) const;
    bool isConnected(const QHostAddress &address, int kind) const;
    Kelm::ServiceList hostServices(const QUuid &id) const;
    QHostAddress hostAddressById(const QUuid &id) const;
    QUuid hostIdForAddress(const QHostAddress &address) const;
    void addStaticHost(int kind, const QHostAddress &address, bool unique);
    void setStaticHost(int kind, const QHostAddress &address);
    //! Turns the configured daemon addresses into host monitors; always 0.
    int publishStaticHosts();
    bool updateLeaders(const QList<LeaderRecord> &leaders);
    //! How many hosts the monitor keeps.
    int hostCount() const;

    //! The wall clock (UTC) that stamps packets and measures silence; tests set
    //! their own before the monitor runs.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);
    QDateTime now() const;

    static const QLoggingCategory &logCategory();

public slots:
    void onClustersChanged();

protected:
    ServiceMonitor *owner() const;
    //! Adds a cluster to the seen ones. When it is new and not the own cluster,
    //! schedules onClustersChanged on the monitor's thread and returns true.
    bool noteCluster(const Cluster &cluster);
    //! The addresses whose broadcasts are ignored, and those already reported.
    QList<QHostAddress> &ignoredAddresses();
    QList<QHostAddress> &reportedIgnoredAddresses();

private:
    class ServiceMonitorInterfacePrivate;
    ServiceMonitorInterfacePrivate *d;
};
