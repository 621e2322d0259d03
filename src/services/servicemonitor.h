#pragma once

#include "data/sitedata.h"
#include "services/cluster.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

class ServiceMonitorInterface;

namespace Kelm {
//! A list of service kinds (ServiceKind numbers).
using ServiceList = QList<int>;
} // namespace Kelm

//! The process-wide answer to which host provides a service kind. It owns the
//! service monitors (the primary one follows a Consul agent when one is configured,
//! otherwise the host daemons' UDP broadcasts), forwards lookups to them and joins
//! their answers, and carries the signals through which they announce changes.
//! Lookups may come from any thread.
class ServiceMonitor : public QObject
{
    Q_OBJECT

public:
    //! One host as lookups hand it out.
    struct HostRecord
    {
        HostRecord() = default;
        HostRecord(const QUuid &clusterId, const QUuid &hostId, const QHostAddress &address, const QString &name)
            : clusterId(clusterId), hostId(hostId), address(address), name(name)
        {
        }
        bool operator==(const HostRecord &other) const
        {
            return clusterId == other.clusterId && hostId == other.hostId && address == other.address
                && name == other.name;
        }

        QUuid clusterId;
        QUuid hostId;
        QHostAddress address;
        QString name;
    };

    enum Primary { PrimaryFromConfiguration, NoPrimary };

    //! The process-wide monitor, made on first use.
    static ServiceMonitor *instance();

    //! Makes the primary monitor (Consul when "CONSUL_HTTP_ADDR" or the setting
    //! "consul/host" names an agent, UDP otherwise), or none.
    explicit ServiceMonitor(Primary primary = PrimaryFromConfiguration);
    //! Stops every monitor, waiting for any pass still running, then deletes them.
    ~ServiceMonitor() override;

    //! Takes ownership of a monitor made with this object as owner; the first one
    //! becomes the primary monitor.
    void addMonitor(ServiceMonitorInterface *monitor);
    ServiceMonitorInterface *primaryMonitor() const;
    //! Switches every monitor's source off; no poll pass runs once it returns.
    void stopMonitors();

    QList<HostRecord> hosts(const Cluster &cluster, bool serverOnly = false) const;
    QList<HostRecord> providers(const Cluster &cluster, int kind) const;
    QList<HostRecord> providers(int kind) const;
    HostRecord provider(int kind) const;
    QHostAddress hostAddress(int kind) const;
    bool isConnected(const QHostAddress &address, int kind) const;
    Kelm::ServiceList hostServices(const QUuid &hostId) const;
    QHostAddress hostAddressById(const QUuid &hostId) const;
    QUuid hostIdForAddress(const QHostAddress &address) const;
    QList<Cluster> clusters() const;
    Cluster cluster() const;
    //! 2 for a Consul primary monitor, 1 for a UDP one, 0 otherwise.
    int monitorKind() const;

    void addStaticHost(int kind, const QHostAddress &address, bool unique);
    void setStaticHost(int kind, const QHostAddress &address);
    int publishStaticHosts();
    void notifyServicesChanged();
    //! The primary monitor keeps only hosts of the cluster from now on.
    void setPreferredCluster(const Cluster &cluster, bool restrict);

    //! "daemon.serviceMonitor", from info up.
    static const QLoggingCategory &logCategory();

    //! What makes the monitor of another site's daemon: the site monitor lives
    //! with the REST clients, above this layer, and installs itself here.
    using SiteMonitorFactory = std::function<ServiceMonitorInterface *(ServiceMonitor *, const Kelm::SiteData &)>;
    static void setSiteMonitorFactory(SiteMonitorFactory factory);
    //! The sites whose daemons a site monitor watches, and the local site; they
    //! take effect with reloadMonitors.
    void setSites(const QList<Kelm::SiteData> &sites);
    void setOwnSite(const Kelm::SiteData &site);
    //! The sites that have a site monitor now.
    QList<QUuid> watchedSites() const;

public slots:
    //! Deletes the site monitors of sites no longer listed, makes and starts one for
    //! each listed site without one, then tells every monitor whether this process
    //! works for a remote cluster.
    void reloadMonitors();

signals:
    void hostsChanged();
    void hostAdded(QUuid host, Kelm::ServiceList services);
    void hostRemoved(QUuid, Kelm::ServiceList services);
    void datagramRead(QByteArray data, QHostAddress);
    void servicesChanged(QUuid host);
    void clustersChanged();

private:
    class ServiceMonitorPrivate;
    ServiceMonitorPrivate *d;
};

//! True when one of the hosts has the address (Qt's address equality); false for no hosts.
bool hostRecordsContainAddress(const QList<ServiceMonitor::HostRecord> &hosts, const QHostAddress &address);
//! The hosts' addresses in list order, repeats kept.
QList<QHostAddress> hostRecordAddresses(const QList<ServiceMonitor::HostRecord> &hosts);

Q_DECLARE_METATYPE(ServiceMonitor::HostRecord)
