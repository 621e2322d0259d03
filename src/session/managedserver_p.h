#pragma once

#include "clients/rpc/clientobject.h"
#include "session/managedserver.h"
#include "session/testservicethread.h"

#include <QMutex>
#include <QPointer>

#include <atomic>

class ManagedServer::ManagedServerImpl : public QObject
{
    Q_OBJECT

public:
    ManagedServerImpl(ManagedServer *server, const Version &expected);

    void setHostAddress(const QHostAddress &address);
    QHostAddress address() const;
    void startTest();
    void startTestNow();
    //! Cuts the private part off every sender it listens to; it answers nothing afterwards.
    void retire();
    //! The address to follow: null or "any" mean none is fixed.
    static bool isOpen(const QHostAddress &address);

    Version expectedVersion;
    ManagedServer *q;
    std::atomic<int> socketState{ QAbstractSocket::UnconnectedState };
    bool answering = true;
    void setAnswering(bool answering);
    TestServiceThread testThread;

private slots:
    void onServiceTestSucceeded();
    void onServerStateChanged(QAbstractSocket::SocketState state);
    void onServerError(QAbstractSocket::SocketError error);
    void onKeepAliveTimedOut();
    void onPingUnanswered();
    void onPingAnswered();
    void onNeedDisconnectTimeout();
    void onServicesChanged(QUuid h);
    void onHostAdded(QUuid id, Kelm::ServiceList s);
    void manualHostAdded(QHostAddress h, Kelm::ServiceList s);

private:
    friend class ManagedServer;
    void hostOffered(const QHostAddress &address, const Kelm::ServiceList &services);
    // The connection test thread reads the address, so it is guarded.
    mutable QMutex m_addressLock;
    QHostAddress m_hostAddress;
    // The senders the private part was connected to, kept so that retire() can
    // name them: the server's own client() may be gone by then.
    QPointer<QRPC::ClientObject> m_client;
    QPointer<ServiceMonitor> m_monitor;
    // Set by retire(); a test result or a disconnect already queued must then do nothing.
    bool m_retired = false;
};
