#include "clients/json/daemonjsonclient.h"

#include "data/listrule.h"
#include "services/servicekind.h"
#include "util/json.h"

namespace Daemon {

JSONClient::JSONClient(const Util::Credentials &credentials, const QHostAddress &address)
    : Kelm::JSONClient(ServiceKind::Daemon, address, credentials)
{
}

JSONClient::~JSONClient() = default;

QList<BroadcastPacket> JSONClient::getPackets()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/services/packets"), scope, reply))
        return {};
    return Kelm::readRecords<BroadcastPacket>(Util::JSON::toVariant(reply),
                                              [](BroadcastPacket &packet, const QVariant &element) {
                                                  return packet.fromVariant(element);
                                              });
}

} // namespace Daemon
