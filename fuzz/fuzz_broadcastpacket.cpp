// fuzz-libs: kelm_services
// Reads host daemon announcements as they arrive over UDP. The first byte picks
// the form: 0 takes the rest as the datagram itself (length, then zlib stream);
// any other value compresses the rest first, so the JSON and packet readers see
// inputs that unpack. An accepted packet then updates a host's record.
#include "services/broadcastpacket.h"
#include "services/hostmonitor.h"

#include <QByteArray>
#include <QDebug>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QByteArray datagram = data[0] == 0 ? rest : qCompress(rest);
    const BroadcastPacket packet = BroadcastPacket::fromJSON(datagram);
    if (packet.id.isNull())
        return 0;
    QString text;
    QDebug(&text) << packet;
    HostMonitor host(packet.ip, packet.id, packet.hostname);
    HostMonitor::Changes changes;
    host.packetReceived(changes, packet);
    if (!changes.newlyConnected || !host.connected())
        __builtin_trap();
    host.updateLeaders({ LeaderRecord(3, packet.id, packet.hostname) });
    host.syntheticPacketReceived(changes, packet);
    if (changes.newlyConnected)
        __builtin_trap();
    return 0;
}
