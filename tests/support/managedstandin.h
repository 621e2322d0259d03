#pragma once

// A long-lived server connection for tests: the managed-server base with the
// smallest interface, at a port of the test's choosing.

#include "clients/rpc/clientobject.h"
#include "services/servicekind.h"
#include "session/managedserver.h"
#include "util/version.h"

namespace TestSupport {

//! The smallest interface: no operations, no signals of its own.
class StandInClient : public QRPC::ClientObject
{
public:
    QString interfaceName() const override { return QStringLiteral("stand-in"); }

protected:
    void handleSignalPacket(const QByteArray &) override {}
};

//! A connection to the server at \a port of the host the test sets.
class PortServer : public ManagedServer
{
public:
    explicit PortServer(quint16 port) : ManagedServer(Version(1, 0, 0)), m_port(port) {}
    ~PortServer() override { ManagedServer::shutdown(); }

    quint16 defaultPort() const override { return m_port; }
    QRPC::ClientObject *createClient() override { return new StandInClient; }
    QRPC::ClientObject *client() override { return &m_client; }
    Version serverVersion() const override { return Version(); }
    Version serverRelease() const override { return Version(); }
    int serviceType() const override { return ServiceKind::Admin; }

    //! What the ping timer does, without waiting for its interval.
    bool ping() { return QMetaObject::invokeMethod(&m_client, "onPingServer"); }

private:
    quint16 m_port;
    StandInClient m_client;
};

} // namespace TestSupport
