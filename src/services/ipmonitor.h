#pragma once

#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>

//! Keeps the list of this machine's own IPv4 address entries (those with a broadcast
//! address, leaving out 127.0.0.1 and the interface "docker0") up to date, checking
//! every 10 s and announcing the entries that come and go.
class IPMonitor : public QObject
{
    Q_OBJECT

public:
    explicit IPMonitor(QObject *parent = nullptr);
    ~IPMonitor() override;

    QList<QNetworkAddressEntry> entries() const;

    //! The machine's entries as they are now.
    static QList<QNetworkAddressEntry> currentEntries();

signals:
    void networkEntryAdded(QNetworkAddressEntry entry);
    void networkEntryRemoved(QNetworkAddressEntry entry);

public:
    class IPMonitorPrivate;

private:
    IPMonitorPrivate *d;
};
