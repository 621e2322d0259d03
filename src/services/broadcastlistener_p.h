#pragma once

#include "services/broadcastlistener.h"
#include "services/ipmonitor.h"
#include "util/version.h"

#include <QAbstractSocket>
#include <QMutex>
#include <QNetworkAddressEntry>
#include <QTimer>

class QUdpSocket;

class BroadcastListener::BroadcastListenerPrivate : public QObject
{
    Q_OBJECT

public:
    explicit BroadcastListenerPrivate(BroadcastListener *owner);
    ~BroadcastListenerPrivate() override;

    void setEnabled(bool enable);
    bool isLocal(const QHostAddress &address) const;
    void processPacket(const BroadcastPacket &packet);
    void addHost(const Host &host);
    void removeHost(const Host &host);
    void trace(const QStringList &pieces);

    quint16 port;
    bool ignoreLocal = false;
    QTimer timer;
    QUuid groupId;
    QString groupName;
    Version version;
    BroadcastListener *owner;
    //! Written on the listener's thread as interfaces come and go, read from
    //! any thread: only under entriesLock. Never held while anything is emitted.
    QList<QNetworkAddressEntry> localEntries;
    mutable QMutex entriesLock;
    IPMonitor ipMonitor;
    QUdpSocket *socket = nullptr;
    QMutex mutex;
    QList<Host> hosts;

public slots:
    void onNetworkEntryAdded(QNetworkAddressEntry entry);
    void onNetworkEntryRemoved(QNetworkAddressEntry entry);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onReadyRead();
    void onTimerTimeout();
    //! Silent ticks a host is allowed, from the "broadcast-timeout-count" setting.
    static int silentTickLimit(const QVariant &setting);
};
