/*
 * Compares server descriptions and converts them to and from JSON and binary streams. The two
 * forms differ on interfaces with a null address: JSON drops them in both directions, while the
 * stream keeps them. The stream operators must read exactly what their partners write, in the same
 * order, because the data carries no field names.
 */
#include "data/serverinfo.h"

#include "data/datastreamlist.h"
#include "media/metatype.h"

namespace Util {

namespace {
// Initialising this constant is what runs both registrations, before the types are needed by name.
// The sum merely joins the two calls in one initialiser.
const int kRegistered = Media::registerStreamableType<NetworkInterface>("Util::NetworkInterface")
    + Media::registerStreamableType<ServerInfo>("Util::ServerInfo");
} // namespace

bool ServerInfo::operator==(const ServerInfo &other) const
{
    // The sizes are compared here, so the loop below can index both lists with the same i.
    if (masterServerName != other.masterServerName || serverName != other.serverName
        || netbiosName != other.netbiosName || interfaces.size() != other.interfaces.size())
        return false;
    // Interfaces are compared position by position: the same two interfaces in swapped order make
    // the servers unequal.
    for (int i = 0; i < interfaces.size(); ++i) {
        if (interfaces.at(i).mask != other.interfaces.at(i).mask
            || interfaces.at(i).address != other.interfaces.at(i).address)
            return false;
    }
    return true;
}

QHostAddress ServerInfo::firstAddress() const
{
    for (const NetworkInterface &interface : interfaces) {
        if (!interface.address.isNull())
            return interface.address;
    }
    return {};
}

QList<QHostAddress> ServerInfo::addresses() const
{
    QList<QHostAddress> list;
    // Null addresses are included, so position i here matches interfaces.at(i).
    for (const NetworkInterface &interface : interfaces)
        list.append(interface.address);
    return list;
}

bool ServerInfo::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    masterServerName = map.value(QStringLiteral("masterServerName")).toString();
    serverName = map.value(QStringLiteral("serverName")).toString();
    netbiosName = map.value(QStringLiteral("netbiosName")).toString();
    // The names above are overwritten, but interfaces are added to the list, so start from a fresh
    // object to get just those of the body.
    for (const QVariant &element : map.value(QStringLiteral("interfaces")).toList()) {
        const QVariantMap item = element.toMap();
        NetworkInterface interface;
        // Text that does not parse as an IP address gives a null address, and the interface is
        // then skipped below.
        interface.address = QHostAddress(item.value(QStringLiteral("address")).toString());
        interface.mask = quint16(item.value(QStringLiteral("mask")).toUInt());
        if (!interface.address.isNull())
            interfaces.append(interface);
    }
    return true;
}

QVariant ServerInfo::toJSON() const
{
    QVariantList list;
    for (const NetworkInterface &interface : interfaces) {
        // An interface without an address is left out: three interfaces, one of them null, come
        // back as two after a round trip.
        if (interface.address.isNull())
            continue;
        list.append(QVariantMap{{QStringLiteral("address"), interface.address.toString()},
                                {QStringLiteral("mask"), int(interface.mask)}});
    }
    return QVariantMap{{QStringLiteral("masterServerName"), masterServerName},
                       {QStringLiteral("serverName"), serverName},
                       {QStringLiteral("netbiosName"), netbiosName},
                       {QStringLiteral("interfaces"), list}};
}

QList<ServerInfo> ServerInfo::listFromJSON(const QVariant &value)
{
    // A value that is not a list is wrapped as a list of one, so the loop handles both forms. An
    // empty list gives an empty result.
    const QVariantList elements = value.type() == QVariant::List ? value.toList() : QVariantList{value};
    QList<ServerInfo> list;
    for (const QVariant &element : elements) {
        ServerInfo info;
        if (info.fromJSON(element))
            list.append(info);
    }
    return list;
}

QDataStream &operator<<(QDataStream &stream, const NetworkInterface &interface)
{
    // The mask travels as a signed 16-bit number, and the cast keeps its bits: 40000 is written as
    // -25536 and the reader's cast turns it back into 40000. Both operators must keep the same
    // width.
    return stream << qint16(interface.mask) << interface.address;
}

QDataStream &operator>>(QDataStream &stream, NetworkInterface &interface)
{
    qint16 mask = 0;
    stream >> mask >> interface.address;
    interface.mask = quint16(mask);
    return stream;
}

QDataStream &operator<<(QDataStream &stream, const ServerInfo &info)
{
    // The three names come first, then the interface list; the reader below depends on this order.
    stream << info.masterServerName << info.serverName << info.netbiosName;
    return Kelm::DataStream::writeList(stream, info.interfaces);
}

QDataStream &operator>>(QDataStream &stream, ServerInfo &info)
{
    stream >> info.masterServerName >> info.serverName >> info.netbiosName;
    // An interface is at least its mask and the address's protocol byte.
    return Kelm::DataStream::readList(stream, info.interfaces, 3, "ServerInfo::operator>>");
}

} // namespace Util
