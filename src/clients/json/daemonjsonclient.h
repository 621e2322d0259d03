#pragma once

#include "clients/json/kelmjsonclient.h"
#include "services/broadcastpacket.h"

namespace Daemon {

//! The client of a host daemon's REST interface: the broadcast packets the daemon
//! has collected.
class JSONClient : public Kelm::JSONClient
{
public:
    JSONClient(const Util::Credentials &credentials, const QHostAddress &address);
    ~JSONClient() override;

    //! GET "/services/packets"; elements that are no packet are skipped. Empty on
    //! failure (the calling thread's last error says why).
    QList<BroadcastPacket> getPackets();
};

} // namespace Daemon
