#include "clients/json/daemonjsonclient.h"
#include "clients/json/servicemonitorsite.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "standinclients.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"
#include "util/retrydelay.h"
#include "util/settings.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

using TestSupport::BroadcastSender;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::MessageLog;

namespace {

const QUuid siteId("{51e00000-0000-4000-8000-000000000001}");

Kelm::SiteData northSite()
{
    Kelm::SiteData data;
    data.fromJSON(QVariantMap{ { "site_id", 2 }, { "uuid", siteId.toString() }, { "name", "North" } });
    return data;
}

QVariantMap packet(const QString &ip, const QUuid &host)
{
    return BroadcastSender::packet(host, ip, { BroadcastSender::service("metadata", 12154) }, siteId, "North");
}

//! A site monitor whose gateway is the stand-in.
class StandInSite : public ServiceMonitorSite
{
public:
    StandInSite(ServiceMonitor *owner, quint16 port) : ServiceMonitorSite(owner, northSite()), m_port(port) {}

protected:
    std::unique_ptr<Daemon::JSONClient> makeClient() const override
    {
        std::unique_ptr<Daemon::JSONClient> client = ServiceMonitorSite::makeClient();
        client->pointAt(QHostAddress(QHostAddress::LocalHost), m_port, 0);
        return client;
    }

private:
    quint16 m_port;
};

} // namespace

class TestServiceMonitorSite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void packets_data();
    void packets();
    void checksFeedHosts();
    void gatewayDownDropsNothing_data();
    void gatewayDownDropsNothing();
    void stopWaitsForSlowCheck();
    void pollingDisabled();
    void pollingDisabledStillTimesOut_data();
    void pollingDisabledStillTimesOut();
    void pollIntervalBounded();
    void reloadMonitors();

private:
    HttpStandIn m_server;
    QList<quint64> m_pauses;
};

void TestServiceMonitorSite::initTestCase()
{
    QVERIFY(m_server.start());
    // Retries keep the product's default; only their pauses are skipped.
    Util::setRetrySleeper([this](quint64 seconds) { m_pauses << seconds; });
}

void TestServiceMonitorSite::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_pauses.clear();
}

void TestServiceMonitorSite::packets_data()
{
    QTest::addColumn<QVariant>("reply");
    QTest::addColumn<QStringList>("addresses");
    const QUuid a = QUuid::createUuid();
    QVariantMap noIp = packet("10.0.0.2", a);
    noIp.remove("ip");
    QTest::newRow("empty list") << QVariant(QVariantList()) << QStringList();
    QTest::newRow("one object") << QVariant(packet("10.0.0.1", a)) << QStringList{ "10.0.0.1" };
    QTest::newRow("one without ip skipped")
        << QVariant(QVariantList{ packet("10.0.0.1", a), noIp, packet("10.0.0.3", QUuid::createUuid()) })
        << QStringList{ "10.0.0.1", "10.0.0.3" };
}

void TestServiceMonitorSite::packets()
{
    QFETCH(QVariant, reply);
    QFETCH(QStringList, addresses);
    const QByteArray path = "/api/v2/" + siteId.toString(QUuid::WithoutBraces).toLatin1() + ".daemon/services/packets";
    m_server.addRoute("GET", path, { HttpStandIn::json(reply) });
    Daemon::JSONClient client(Util::Credentials(QStringLiteral("cluster"), QStringLiteral("secret")),
                              QHostAddress(QHostAddress::LocalHost));
    client.setUseGateway(true);
    client.setSite(siteId);
    client.pointAt(QHostAddress(QHostAddress::LocalHost), m_server.port(), 0);
    QStringList got;
    for (const BroadcastPacket &p : client.getPackets())
        got << p.ip.toString();
    QCOMPARE(got, addresses);
    QVERIFY(!Util::JSONClient::hasError());
    QCOMPARE(m_server.requests().size(), 1);
}

void TestServiceMonitorSite::checksFeedHosts()
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QByteArray path = "/api/v2/" + siteId.toString(QUuid::WithoutBraces).toLatin1() + ".daemon/services/packets";
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    auto *monitor = new StandInSite(&owner, m_server.port());
    owner.addMonitor(monitor);
    QDateTime now(QDate(2021, 1, 1), QTime(10, 0), Qt::UTC);
    monitor->setClock([&now] { return now; });
    QSignalSpy changed(&owner, &ServiceMonitor::servicesChanged);

    m_server.addRoute("GET", path, { HttpStandIn::json(QVariantList{ packet("10.0.0.1", a), packet("10.0.0.2", b) }) });
    monitor->poll();
    QCOMPARE(monitor->hostCount(), 2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toUuid(), QUuid());
    QCOMPARE(owner.providers(ServiceKind::Metadata).size(), 2);

    // The same answer again changes nothing.
    now = now.addSecs(5);
    monitor->poll();
    QCOMPARE(changed.size(), 1);

    // A host the daemon stops listing goes once it has been silent for 20 s.
    m_server.addRoute("GET", path, { HttpStandIn::json(QVariantList{ packet("10.0.0.1", a) }) });
    now = now.addSecs(10);
    monitor->poll();
    QCOMPARE(monitor->hostCount(), 2);
    now = now.addSecs(16);
    monitor->poll();
    QCOMPARE(monitor->hostCount(), 1);
    QCOMPARE(changed.size(), 2);
}

void TestServiceMonitorSite::gatewayDownDropsNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("pauses");
    QTest::newRow("bad gateway") << 502 << 0;
    QTest::newRow("unavailable, tried again") << 503 << 5;
}

void TestServiceMonitorSite::gatewayDownDropsNothing()
{
    QFETCH(int, status);
    QFETCH(int, pauses);
    const QByteArray path = "/api/v2/" + siteId.toString(QUuid::WithoutBraces).toLatin1() + ".daemon/services/packets";
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    auto *monitor = new StandInSite(&owner, m_server.port());
    owner.addMonitor(monitor);
    QDateTime now(QDate(2021, 1, 1), QTime(10, 0), Qt::UTC);
    monitor->setClock([&now] { return now; });
    m_server.addRoute("GET", path, { HttpStandIn::json(QVariantList{ packet("10.0.0.1", QUuid::createUuid()) }),
                                     HttpStandIn::json("gateway down", status) });
    monitor->poll();
    now = now.addSecs(600);
    MessageLog log;
    monitor->poll();
    QVERIFY(log.contains(QtWarningMsg, "Failed to ask site for packets."));
    QCOMPARE(monitor->hostCount(), 1);
    QCOMPARE(m_pauses.size(), pauses);
}

void TestServiceMonitorSite::stopWaitsForSlowCheck()
{
    const QByteArray path = "/api/v2/" + siteId.toString(QUuid::WithoutBraces).toLatin1() + ".daemon/services/packets";
    QSemaphore asked;
    QSemaphore answer;
    m_server.addRoute("GET", path, [&](const TestSupport::HttpStandInRequest &) {
        asked.release();
        answer.tryAcquire(1, 30000);
        return HttpStandIn::json(QVariantList{ packet("10.0.0.1", QUuid::createUuid()) });
    });
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    auto *monitor = new StandInSite(&owner, m_server.port());
    owner.addMonitor(monitor);
    monitor->onCheckTimeout();
    QVERIFY(asked.tryAcquire(1, 30000));
    // The next tick comes while the first check still waits for its answer.
    monitor->onCheckTimeout();
    answer.release();
    monitor->stop();
    // stop() returned only once the check had fed what it was answered.
    QCOMPARE(monitor->hostCount(), 1);
    QCOMPARE(m_server.requests().size(), 1);
}

void TestServiceMonitorSite::pollingDisabled()
{
    Settings::instance()->setValue(Settings::Key("site/poll-interval"), 0, Settings::SessionStore);
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    MessageLog log;
    ServiceMonitorSite monitor(&owner, northSite());
    monitor.start();
    QCOMPARE(log.debugs().filter("polling is disabled").size(), 2);
    QVERIFY(log.contains(QtDebugMsg, "ServiceMonitorSite(North)"));
    Settings::instance()->setValue(Settings::Key("site/poll-interval"), QVariant(), Settings::SessionStore);
}

void TestServiceMonitorSite::pollingDisabledStillTimesOut_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -5;
}

void TestServiceMonitorSite::pollingDisabledStillTimesOut()
{
    QFETCH(int, interval);
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QByteArray path = "/api/v2/" + siteId.toString(QUuid::WithoutBraces).toLatin1() + ".daemon/services/packets";
    Settings::instance()->setValue(Settings::Key("site/poll-interval"), interval, Settings::SessionStore);
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    auto *monitor = new StandInSite(&owner, m_server.port());
    owner.addMonitor(monitor);
    Settings::instance()->setValue(Settings::Key("site/poll-interval"), QVariant(), Settings::SessionStore);
    QDateTime now(QDate(2021, 1, 1), QTime(10, 0), Qt::UTC);
    monitor->setClock([&now] { return now; });

    m_server.addRoute("GET", path, { HttpStandIn::json(QVariantList{ packet("10.0.0.1", a), packet("10.0.0.2", b) }) });
    monitor->poll();
    QCOMPARE(monitor->hostCount(), 2);
    // Checks asked for by hand judge silence by the usual 20 s.
    m_server.addRoute("GET", path, { HttpStandIn::json(QVariantList{ packet("10.0.0.1", a) }) });
    now = now.addSecs(15);
    monitor->poll();
    QCOMPARE(monitor->hostCount(), 2);
    now = now.addSecs(10);
    monitor->poll();
    QCOMPARE(monitor->hostCount(), 1);
}

void TestServiceMonitorSite::pollIntervalBounded()
{
    // Seconds times 1000 must stay an int: a day at most.
    Settings::instance()->setValue(Settings::Key("site/poll-interval"), 3000000, Settings::SessionStore);
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    ServiceMonitorSite monitor(&owner, northSite());
    Settings::instance()->setValue(Settings::Key("site/poll-interval"), QVariant(), Settings::SessionStore);
    QCOMPARE(monitor.pollInterval(), 86400);
}

void TestServiceMonitorSite::reloadMonitors()
{
    ServiceMonitorSite::registerWithServiceMonitor();
    ServiceMonitor owner(ServiceMonitor::NoPrimary);
    owner.reloadMonitors();
    QVERIFY(owner.watchedSites().isEmpty());
    owner.setSites({ northSite() });
    owner.reloadMonitors();
    owner.reloadMonitors();
    QCOMPARE(owner.watchedSites(), QList<QUuid>{ siteId });
    owner.setSites({});
    owner.reloadMonitors();
    QVERIFY(owner.watchedSites().isEmpty());
    ServiceMonitor::setSiteMonitorFactory({});
}

QTEST_MAIN(TestServiceMonitorSite)
#include "tst_servicemonitorsite.moc"
