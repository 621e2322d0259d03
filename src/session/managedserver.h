#pragma once

#include "services/servicemonitor.h"
#include "util/version.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>

namespace QRPC {
class ClientObject;
}

class TestServiceThread;

//! The base of every long-lived connection to one of the family's RPC servers.
//! It follows a fixed host or the host that service discovery offers, lets a
//! connection test thread decide when a real connection is worth trying, turns
//! socket errors and keep-alive time-outs into a drop, and announces every change
//! with connectionChanged(). Losing a server never ends the program: the test
//! brings the connection back when the server answers again.
class ManagedServer : public QObject
{
    Q_OBJECT

public:
    class ManagedServerImpl;

    explicit ManagedServer(const Version &expectedVersion);
    ~ManagedServer() override;

    //! Ends the connection's life: no more tests; afterwards not connected, no
    //! host, and answering (announced when it was not).
    virtual void shutdown();
    virtual QHostAddress hostAddress() const;
    virtual quint16 defaultPort() const = 0;
    //! A new client object of the server's interface; the caller owns it.
    virtual QRPC::ClientObject *createClient() = 0;
    virtual QRPC::ClientObject *client() = 0;
    //! Starts the connection test; true when already connected.
    virtual bool connectToServer();
    virtual Version serverVersion() const = 0;
    virtual Version serverRelease() const = 0;
    virtual Version expectedVersion() const;
    virtual void setMonitoringEnabled(bool enabled);
    virtual void setHostAddress(const QHostAddress &address);
    virtual int serviceType() const = 0;

    //! Connected: the client's socket state is "connected". Any thread.
    bool isConnected() const;
    //! False from a ping the server left unanswered until it answers one, or a
    //! connection to it comes up again: the keep-alive gives up on a silent
    //! server long after the user should have heard of it.
    bool isAnswering() const;
    //! Moves an existing connection to another host (nothing for the same address).
    void changeHostAddress(const QHostAddress &address);
    //! The connection test thread (for the tests); null after shutdown.
    TestServiceThread *testThread() const;

signals:
    void connectionChanged(bool connected);
    //! isAnswering() changed.
    void answeringChanged(bool answering);

protected:
    //! Called when the connection came up or went down; the only place that emits
    //! connectionChanged(). Overrides do their own work first, then call this.
    virtual void handleConnectionChanged(bool connected);

private:
    friend class ManagedServerImpl;
    ManagedServerImpl *d;
};
