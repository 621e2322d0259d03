#pragma once

#include "data/sitedata.h"
#include "services/servicemonitorinterface.h"
#include "util/loggingobject.h"

#include <QFuture>
#include <QTimer>

#include <atomic>
#include <memory>

namespace Daemon {
class JSONClient;
}

//! Watches the hosts of another site: at a fixed interval it asks that site's
//! daemon, through the family's gateway on this machine, for the broadcast packets
//! the daemon has collected, and keeps host monitors from them as the UDP monitor
//! does from what it hears.
class ServiceMonitorSite : public ServiceMonitorInterface, public LoggingObject
{
    Q_OBJECT

public:
    ServiceMonitorSite(ServiceMonitor *owner, const Kelm::SiteData &site);
    //! Waits for a check still running.
    ~ServiceMonitorSite() override;

    Kelm::SiteData &site() { return m_site; }
    QString kindName() const override { return QStringLiteral("site"); }
    //! Seconds between checks; 0 or less when polling is disabled.
    int pollInterval() const { return m_pollInterval; }
    void start() override;
    //! Stops the timer and waits for a check still running.
    void stop() override;
    //! One check at once on the calling thread.
    void poll() override;

    //! One poll of the site's daemon.
    void check();

    //! Installs the site monitor as the one ServiceMonitor makes for a site.
    static void registerWithServiceMonitor();

public slots:
    //! Starts a check on the global thread pool.
    void onCheckTimeout();

protected:
    //! The client of this site's daemon: through the gateway on this machine, with
    //! the cluster's credentials and the monitor's time-out.
    virtual std::unique_ptr<Daemon::JSONClient> makeClient() const;

private:
    void arm();

    Kelm::SiteData m_site;
    std::atomic<bool> m_busy{ false };
    QTimer m_timer;
    bool m_debug = false;
    int m_timeout = 10;
    int m_pollInterval = 10;
    QFuture<void> m_lastCheck;
};
