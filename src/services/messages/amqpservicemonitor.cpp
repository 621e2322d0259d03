#include "amqpservicemonitor.h"

#include "systemmessagehandler.h"

#include "services/servicekind.h"
#include "services/servicemonitor.h"

AMQPServiceMonitor *AMQPServiceMonitor::instance()
{
    // Made after the service monitor it follows, so destroyed before it at exit.
    static AMQPServiceMonitor monitor(ServiceMonitor::instance(), SystemMessageHandler::systemMessages());
    return &monitor;
}

AMQPServiceMonitor::AMQPServiceMonitor(ServiceMonitor *monitor, SystemMessageHandler *handler, QObject *parent)
    : QObject(parent), m_monitor(monitor), m_handler(handler)
{
    connect(m_monitor, &ServiceMonitor::servicesChanged, this, &AMQPServiceMonitor::onServicesChanged);
    onServicesChanged();
}

void AMQPServiceMonitor::onServicesChanged()
{
    QStringList hosts;
    const QList<ServiceMonitor::HostRecord> providers = m_monitor->providers(ServiceKind::AMQP);
    for (const ServiceMonitor::HostRecord &provider : providers)
        hosts.append(provider.address.toString());
    m_handler->setProviders(hosts, m_handler->port());
}
