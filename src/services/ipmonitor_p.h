#pragma once

#include "services/ipmonitor.h"

#include <QTimer>

#include <functional>

class IPMonitor::IPMonitorPrivate : public QObject
{
    Q_OBJECT

public:
    explicit IPMonitorPrivate(IPMonitor *owner);

    //! Where the entries come from; tests put a scripted list here.
    std::function<QList<QNetworkAddressEntry>()> source = &IPMonitor::currentEntries;
    QList<QNetworkAddressEntry> entries;
    QTimer timer;
    IPMonitor *owner;

public slots:
    void checkIps();
};
