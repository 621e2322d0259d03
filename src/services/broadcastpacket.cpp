/*
 * Converts a compressed datagram into a packet, and a packet into log text. A datagram passes
 * through bounded unpacking, JSON parsing and fromVariant; failure at any stage is logged and
 * yields a default packet, whose null id tells the listener to drop it. Log excerpts of bad input
 * are kept short and free of control characters.
 */
#include "services/broadcastpacket.h"

#include "services/serviceinfo.h"
#include "util/boundeduncompress.h"
#include "util/httplogmask.h"
#include "util/json.h"

#include <QDebug>
#include <QVariantMap>

namespace {

// The longest excerpt of a broken datagram that reaches the log.
constexpr int excerptLength = 80;

QString excerpt(const QByteArray &text, int from = 0)
{
    // Centres the window on the offset: 100 in a 300-byte text gives bytes 60 to 139. The bounds
    // keep the start at 0 for early offsets and for an empty text, and on the last byte for
    // offsets past the end.
    const int start = qBound(0, from - excerptLength / 2, qMax(0, text.size() - 1));
    QByteArray part = HttpLog::body(text.mid(start, excerptLength));
    for (char &c : part) {
        // Line breaks become spaces too, so an excerpt cannot spread over several log lines.
        if (uchar(c) < 0x20)
            c = ' ';
    }
    return QString::fromUtf8(part);
}

// qUncompress would trust the length in front of the stream: a small datagram
// could unpack to gigabytes.
bool unpack(const QByteArray &datagram, QByteArray &text)
{
    QString error;
    if (Util::uncompressBounded(datagram, BroadcastPacket::maxUnpackedSize, &text, &error))
        return true;
    qWarning().noquote() << "BroadcastPacket::fromJSON - refused datagram:" << error;
    return false;
}

} // namespace

BroadcastPacket BroadcastPacket::fromJSON(const QByteArray &datagram)
{
    QByteArray text;
    if (!unpack(datagram, text))
        return BroadcastPacket();
    // The JSON reader refuses the texts Qt's parser would lose memory on, which
    // anyone on the network may send.
    Util::JSON::ParseError error;
    const QVariant value = Util::JSON::toVariant(text, &error);
    if (error.failed()) {
        qWarning().noquote() << "BroadcastPacket::fromJSON: failed to parse JSON data:\n"
                             << error.message << "at offset" << error.offset << ":" << excerpt(text, error.offset);
        return BroadcastPacket();
    }
    BroadcastPacket packet;
    if (!packet.fromVariant(value)) {
        qWarning().noquote() << "BroadcastPacket::fromJSON: failed to parse JSON data:\n" << excerpt(text);
        return BroadcastPacket();
    }
    return packet;
}

bool BroadcastPacket::fromVariant(const QVariant &value)
{
    if (!value.canConvert<QVariantMap>())
        return false;
    const QVariantMap map = value.toMap();
    const QVariant idValue = map.value(QStringLiteral("id"));
    const QVariant ipValue = map.value(QStringLiteral("ip"));
    // Nothing has been assigned yet, so a refused value leaves the packet as it was. Text that is
    // no uuid passes here and produces a null id.
    if (!idValue.isValid() || !idValue.canConvert<QString>() || !ipValue.isValid() || !ipValue.canConvert<QString>())
        return false;
    id = QUuid(idValue.toString());
    ip = QHostAddress(ipValue.toString());
    hostname = map.value(QStringLiteral("hostname")).toString();
    // A missing "bids", "version" or build key keeps the member's present value, whereas a missing
    // group, key or data entry clears it.
    if (map.contains(QStringLiteral("bids"))) {
        bids.clear();
        for (const QVariant &bid : map.value(QStringLiteral("bids")).toList()) {
            const QUuid uuid(bid.toString());
            if (!uuid.isNull())
                bids.append(uuid);
        }
    }
    groupId = QUuid(map.value(QStringLiteral("group_id")).toString());
    groupName = map.value(QStringLiteral("group_name")).toString();
    if (map.contains(QStringLiteral("version")))
        version = Version::fromString(map.value(QStringLiteral("version")).toString());
    // "build_id" wins when both keys are present; "revision" is only the fallback.
    if (map.contains(QStringLiteral("build_id")))
        buildId = map.value(QStringLiteral("build_id")).toString();
    else if (map.contains(QStringLiteral("revision")))
        buildId = map.value(QStringLiteral("revision")).toString();
    key = map.value(QStringLiteral("key")).toString();
    data = map.value(QStringLiteral("data"));
    return true;
}

bool BroadcastPacket::operator!=(const BroadcastPacket &other) const
{
    // The receiving address is left out, so one announcement arriving from two senders' addresses
    // still counts as a repeat. Names, version and build do not count either.
    return id != other.id || ip != other.ip || groupId != other.groupId || bids != other.bids || key != other.key
        || data != other.data;
}

QDebug operator<<(QDebug debug, const BroadcastPacket &packet)
{
    // Restores the caller's stream formatting on return.
    QDebugStateSaver saver(debug);
    debug << "BroadcastPacket:\n";
    debug << " Version:" << packet.version << "\n";
    debug << " Source host:" << packet.ip.toString() << "\n";
    debug << " Source ID:" << packet.id.toString() << "\n";
    if (!packet.bids.isEmpty()) {
        QStringList bids;
        for (const QUuid &bid : packet.bids)
            bids << bid.toString();
        debug << "  Routed through:" << bids.join(QStringLiteral(", ")) << "\n";
    }
    debug << " Received on:" << packet.receivedOn.toString();
    debug << "  Group:" << packet.groupName << "\n";
    debug << "  Key:" << packet.key << "\n";
    debug << "  Message:\n";
    for (const QVariant &element : packet.data.toList()) {
        ServiceInfo service;
        // The result is ignored, so an element that cannot be read still prints as a service,
        // unlike in the listener's log.
        service.fromVariant(element);
        debug << service;
    }
    return debug;
}
