#pragma once

#include <QObject>

class ServiceMonitor;
class SystemMessageHandler;

//! Keeps the system-message handler pointed at the brokers that service
//! discovery reports: whenever the services of any host change, the addresses
//! of every "amqp" provider go to the handler, first the one to subscribe at.
class AMQPServiceMonitor : public QObject
{
    Q_OBJECT

public:
    //! The process-wide instance over the process-wide service monitor and the
    //! handler of "kelm_system_messages", made on first use.
    static AMQPServiceMonitor *instance();

    //! Follows the monitor and feeds the handler; brokers already known are
    //! handed over at once.
    AMQPServiceMonitor(ServiceMonitor *monitor, SystemMessageHandler *handler, QObject *parent = nullptr);

public slots:
    void onServicesChanged();

private:
    ServiceMonitor *m_monitor;
    SystemMessageHandler *m_handler;
};
