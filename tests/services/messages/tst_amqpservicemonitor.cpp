// The AMQP service monitor between service discovery and the system-message
// handler: which addresses it hands over, and when.
#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"
#include "services/messages/amqpservicemonitor.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "services/servicemonitorinterface.h"
#include "support/broadcastsender.h"
#include "support/messagelog.h"

#include <QSignalSpy>
#include <QtTest>

using TestSupport::BroadcastSender;

namespace {

class BareMonitor : public ServiceMonitorInterface
{
public:
    using ServiceMonitorInterface::ServiceMonitorInterface;
    QString kindName() const override { return QStringLiteral("bare"); }
    void start() override {}
    void stop() override {}
};

const QUuid group("{b0000000-0000-4000-8000-00000000000b}");

// A host of the primary monitor announcing the named services, all running.
void announce(ServiceMonitorInterface *monitor, const QString &address, const QStringList &services)
{
    QVariantList list;
    for (const QString &name : services)
        list << BroadcastSender::service(name, 5672);
    BroadcastPacket packet;
    packet.fromVariant(BroadcastSender::packet(QUuid::createUuid(), address, list, group, QStringLiteral("B")));
    HostMonitor::Changes changes;
    monitor->hostMonitor(packet.ip, packet.id, QString())->packetReceived(changes, packet);
}

struct Setup
{
    Setup() : monitor(ServiceMonitor::NoPrimary), handler(QStringLiteral("kelm-test-monitor"))
    {
        primary = new BareMonitor(&monitor);
        monitor.addMonitor(primary);
        handler.setTiming({100000, 100000, 0});
    }

    TestSupport::MessageLog log; // the handler's connections fail: nothing listens
    ServiceMonitor monitor;
    BareMonitor *primary;
    SystemMessageHandler handler;
};

} // namespace

class TstAmqpServiceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void brokersKnownAtStartAreTakenAtOnce();
    void followsChangesInProviderOrder();
    void unrelatedChangesChangeNothing();
    void configuredBrokerReachesTheHandler();
    void noBrokerLeft();
};

void TstAmqpServiceMonitor::brokersKnownAtStartAreTakenAtOnce()
{
    Setup s;
    s.handler.setProviders({}, 5673);
    announce(s.primary, QStringLiteral("127.0.0.5"), {QStringLiteral("amqp")});
    AMQPServiceMonitor amqp(&s.monitor, &s.handler);
    QCOMPARE(s.handler.providers(), QStringList{QStringLiteral("127.0.0.5")});
    QCOMPARE(s.handler.port(), quint16(5673)); // the handler's port stays
}

void TstAmqpServiceMonitor::followsChangesInProviderOrder()
{
    Setup s;
    AMQPServiceMonitor amqp(&s.monitor, &s.handler);
    QVERIFY(s.handler.providers().isEmpty());
    QSignalSpy changed(&s.handler, &SystemMessageHandler::providerChanged);
    announce(s.primary, QStringLiteral("127.0.0.5"), {QStringLiteral("amqp"), QStringLiteral("metadata")});
    announce(s.primary, QStringLiteral("127.0.0.6"), {QStringLiteral("amqp")});
    s.monitor.notifyServicesChanged();
    QCOMPARE(changed.count(), 1);
    // In the order discovery lists them: subscribed at the first, publishing to both.
    QStringList expected;
    for (const ServiceMonitor::HostRecord &provider : s.monitor.providers(ServiceKind::AMQP))
        expected.append(provider.address.toString());
    QCOMPARE(expected.size(), 2);
    QCOMPARE(s.handler.providers(), expected);
}

void TstAmqpServiceMonitor::unrelatedChangesChangeNothing()
{
    Setup s;
    announce(s.primary, QStringLiteral("127.0.0.5"), {QStringLiteral("amqp")});
    AMQPServiceMonitor amqp(&s.monitor, &s.handler);
    QSignalSpy changed(&s.handler, &SystemMessageHandler::providerChanged);
    announce(s.primary, QStringLiteral("127.0.0.7"), {QStringLiteral("metadata")});
    emit s.monitor.servicesChanged(QUuid::createUuid());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(s.handler.providers(), QStringList{QStringLiteral("127.0.0.5")});
}

void TstAmqpServiceMonitor::configuredBrokerReachesTheHandler()
{
    Setup s;
    AMQPServiceMonitor amqp(&s.monitor, &s.handler);
    s.monitor.setStaticHost(ServiceKind::AMQP, QHostAddress(QStringLiteral("127.0.0.9")));
    s.monitor.notifyServicesChanged();
    QCOMPARE(s.handler.providers(), QStringList{QStringLiteral("127.0.0.9")});
}

void TstAmqpServiceMonitor::noBrokerLeft()
{
    Setup s;
    s.monitor.setStaticHost(ServiceKind::AMQP, QHostAddress(QStringLiteral("127.0.0.9")));
    AMQPServiceMonitor amqp(&s.monitor, &s.handler);
    QSignalSpy changed(&s.handler, &SystemMessageHandler::providerChanged);
    s.monitor.setStaticHost(ServiceKind::AMQP, QHostAddress());
    s.monitor.notifyServicesChanged();
    if (s.monitor.providers(ServiceKind::AMQP).isEmpty()) {
        QVERIFY(s.handler.providers().isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY(s.log.contains(QtWarningMsg, QStringLiteral("no provider of AMQP service")));
    } else {
        // A provider without an address is an empty text: kept, never connected.
        QCOMPARE(s.handler.providers(), QStringList{QString()});
    }
}

QTEST_GUILESS_MAIN(TstAmqpServiceMonitor)
#include "tst_amqpservicemonitor.moc"
