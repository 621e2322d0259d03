/*
 * Takes a snapshot of the machine's addresses on each timer tick and signals the difference from
 * the one before. The first snapshot is taken in the constructor without signals, so users read
 * entries() for the start and follow the signals from there.
 */
#include "services/ipmonitor.h"

#include "services/ipmonitor_p.h"

#include <QNetworkInterface>

IPMonitor::IPMonitorPrivate::IPMonitorPrivate(IPMonitor *owner) : QObject(owner), owner(owner) {}

void IPMonitor::IPMonitorPrivate::checkIps()
{
    const QList<QNetworkAddressEntry> previous = entries;
    entries = source();
    for (const QNetworkAddressEntry &entry : previous) {
        if (!entries.contains(entry))
            emit owner->networkEntryRemoved(entry);
    }
    for (const QNetworkAddressEntry &entry : qAsConst(entries)) {
        if (!previous.contains(entry))
            emit owner->networkEntryAdded(entry);
    }
}

IPMonitor::IPMonitor(QObject *parent) : QObject(parent), d(new IPMonitorPrivate(this))
{
    // Queued connections can carry the entry type only once it is registered; the static does this
    // once per process.
    static const int entryType = qRegisterMetaType<QNetworkAddressEntry>("QNetworkAddressEntry");
    Q_UNUSED(entryType);
    d->entries = currentEntries();
    connect(&d->timer, &QTimer::timeout, d, &IPMonitorPrivate::checkIps);
    d->timer.start(10000);
}

IPMonitor::~IPMonitor() = default;

QList<QNetworkAddressEntry> IPMonitor::entries() const
{
    return d->entries;
}

QList<QNetworkAddressEntry> IPMonitor::currentEntries()
{
    QList<QNetworkAddressEntry> found;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.name() == QLatin1String("docker0"))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (!entry.broadcast().isNull() && entry.ip() != QHostAddress(QHostAddress::LocalHost))
                found << entry;
        }
    }
    return found;
}
