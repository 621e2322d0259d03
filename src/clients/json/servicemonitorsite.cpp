#include "clients/json/servicemonitorsite.h"

#include "clients/json/daemonjsonclient.h"
#include "services/cluster.h"
#include "services/hostmonitor.h"
#include "util/settings.h"

#include <QtConcurrent>

namespace {

const Settings::Key siteGroup("site");
const Settings::Key debugKey(siteGroup, Settings::Key("debug"));
const Settings::Key timeoutKey(siteGroup, Settings::Key("timeout"));
const Settings::Key pollIntervalKey(siteGroup, Settings::Key("poll-interval"));
constexpr int defaultPollInterval = 10;

} // namespace

ServiceMonitorSite::ServiceMonitorSite(ServiceMonitor *owner, const Kelm::SiteData &site)
    : ServiceMonitorInterface(owner), LoggingObject(QStringLiteral("ServiceMonitorSite(%1)").arg(site.name())),
      m_site(site)
{
    Settings *settings = Settings::instance();
    m_debug = settings->value(debugKey, false).toBool();
    m_timeout = settings->value(timeoutKey, 10).toInt();
    // Bounded so that the timer interval and the time-out window stay in range.
    m_pollInterval = qMin(settings->value(pollIntervalKey, defaultPollInterval).toInt(), 86400);
    connect(&m_timer, &QTimer::timeout, this, &ServiceMonitorSite::onCheckTimeout);
    arm();
}

ServiceMonitorSite::~ServiceMonitorSite()
{
    m_timer.stop();
    m_lastCheck.waitForFinished();
}

void ServiceMonitorSite::arm()
{
    if (m_pollInterval <= 0) {
        logDebug() << "polling is disabled";
        return;
    }
    m_timer.setInterval(m_pollInterval * 1000);
    m_timer.start();
}

void ServiceMonitorSite::start()
{
    arm();
}

void ServiceMonitorSite::stop()
{
    m_timer.stop();
    m_lastCheck.waitForFinished();
}

void ServiceMonitorSite::poll()
{
    check();
}

void ServiceMonitorSite::onCheckTimeout()
{
    // A check may outlast a tick (a slow gateway, a retry pause). Its future must
    // stay the one stop() waits for: a tick that replaced it with one that returns
    // at once would let the monitor go while the check still uses it.
    if (m_lastCheck.isRunning())
        return;
    m_lastCheck = QtConcurrent::run([this] { check(); });
}

void ServiceMonitorSite::check()
{
    if (m_busy.exchange(true))
        return;
    if (m_debug)
        logInfo() << "onCheckTimeout";
    const std::unique_ptr<Daemon::JSONClient> client = makeClient();
    const QList<BroadcastPacket> packets = client->getPackets();
    if (Util::JSONClient::hasError())
        logWarning() << "Failed to ask site for packets." << Util::JSONClient::lastError();
    if (packets.isEmpty()) {
        m_busy.store(false);
        return;
    }
    HostMonitor::Changes total;
    for (const BroadcastPacket &packet : packets) {
        if (m_debug)
            qDebug() << "BroadcastPacket" << packet;
        HostMonitor::Changes changes;
        hostMonitor(packet.ip, packet.id, packet.hostname)->packetReceived(changes, packet, now());
        total.servicesChanged = total.servicesChanged || changes.servicesChanged;
        total.newlyConnected = total.newlyConnected || changes.newlyConnected;
        total.leadersChanged = total.leadersChanged || changes.leadersChanged;
    }
    // Without polling, checks come only when asked for: silence is then measured
    // against the usual period, not against none (which would drop every host,
    // even those this answer has just listed).
    const int period = m_pollInterval > 0 ? m_pollInterval : defaultPollInterval;
    const bool dropped = checkTimeouts(2 * period);
    if (dropped || total.servicesChanged || total.newlyConnected || total.leadersChanged)
        emit owner()->servicesChanged(QUuid());
    m_busy.store(false);
}

std::unique_ptr<Daemon::JSONClient> ServiceMonitorSite::makeClient() const
{
    auto client = std::make_unique<Daemon::JSONClient>(Cluster::credentials(), QHostAddress(QHostAddress::LocalHost));
    client->setUseGateway(true);
    client->setSite(m_site.uuid());
    client->setTimeout(m_timeout);
    return client;
}

void ServiceMonitorSite::registerWithServiceMonitor()
{
    ServiceMonitor::setSiteMonitorFactory([](ServiceMonitor *owner, const Kelm::SiteData &site) {
        return new ServiceMonitorSite(owner, site);
    });
}
