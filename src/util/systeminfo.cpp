/*
 * Answers questions about the host's network interfaces, names and embedded resources through Qt.
 * The interface methods read the system anew at each call and keep nothing, so their answers
 * follow changes such as a new address. They differ in which interfaces they take: the two text
 * reports skip those that are down or loopback, while the address lists filter by address.
 */
#include "util/systeminfo.h"

#include <QDebug>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QResource>

#include <algorithm>

QSharedPointer<SystemInfo> SystemInfo::instance()
{
    // Created on first use; C++ makes this initialisation run once even when several threads
    // arrive together.
    static const QSharedPointer<SystemInfo> info(new SystemInfo);
    return info;
}

QString SystemInfo::hostName() const
{
    return QHostInfo::localHostName();
}

namespace {

bool isActive(const QNetworkInterface &interface)
{
    const auto flags = interface.flags();
    return (flags & QNetworkInterface::IsUp) && !(flags & QNetworkInterface::IsLoopBack);
}

// An IPv6 entry has no broadcast address, so the first test keeps just IPv4 entries, and the
// second drops the usual loopback address.
bool isOwnAddress(const QNetworkAddressEntry &entry)
{
    return !entry.broadcast().isNull() && entry.ip() != QHostAddress(QStringLiteral("127.0.0.1"));
}

} // namespace

// Unlike the address lists, this includes IPv6 entries; they merely lack the broadcast part.
QString SystemInfo::networkText() const
{
    QString text;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!isActive(interface))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            text += interface.humanReadableName() + QLatin1String(" : ") + interface.hardwareAddress() +
                    QLatin1String(" : ") + entry.ip().toString() + QLatin1String(" / ") +
                    entry.netmask().toString();
            if (!entry.broadcast().isNull())
                text += QLatin1String(" : broadcast - ") + entry.broadcast().toString();
            text += QLatin1Char('\n');
        }
    }
    return text;
}

QString SystemInfo::checkBroadcastAddresses() const
{
    QList<QPair<QString, QString>> entries;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!isActive(interface))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (!entry.broadcast().isNull())
                entries.append({entry.ip().toString(), entry.broadcast().toString()});
        }
    }
    return checkBroadcastAddresses(entries);
}

// The text before the last dot must begin the broadcast address, which must end in "255". This
// fits networks with a 24-bit mask: with 23 bits, an address whose third number is 4 has a
// broadcast with 5 there, and is listed although that is correct for its network.
QString SystemInfo::checkBroadcastAddresses(const QList<QPair<QString, QString>> &entries)
{
    QString text;
    for (const auto &entry : entries) {
        const QString &address = entry.first;
        const QString &broadcast = entry.second;
        const QString prefix = address.left(address.lastIndexOf(QLatin1Char('.')));
        if (broadcast.endsWith(QLatin1String("255")) && broadcast.startsWith(prefix))
            continue;
        text += QLatin1String("\nUnexpected broadcast IP for ") + address + QLatin1Char('\n');
        text += QLatin1String(" Expected: '") + prefix + QLatin1String(".255'\n");
        text += QLatin1String(" Actual:   '") + broadcast + QLatin1String("'\n");
    }
    return text;
}

bool SystemInfo::ownsAddress(const QHostAddress &address) const
{
    return isAmong(address, ownAddresses());
}

// Does not ask isActive(), so an address on an interface that is down counts too if the system
// reports it.
QList<QHostAddress> SystemInfo::ownAddresses() const
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (isOwnAddress(entry))
                addresses << entry.ip();
        }
    }
    return addresses;
}

// The tolerant comparison treats an IPv4 address and its IPv6-mapped form as equal. A socket
// listening on both protocols reports IPv4 peers in the mapped form, which a strict comparison
// would miss.
bool SystemInfo::isAmong(const QHostAddress &address, const QList<QHostAddress> &own)
{
    return std::any_of(own.cbegin(), own.cend(), [&address](const QHostAddress &ip) {
        return ip.isEqual(address, QHostAddress::TolerantConversion);
    });
}

QList<QHostAddress> SystemInfo::localAddresses() const
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (interface.name() == QLatin1String("docker0"))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (isOwnAddress(entry))
                addresses << entry.ip();
        }
    }
    return addresses;
}

// A literal address skips the name lookup and its delay. For a name with several addresses the
// first is taken. On failure the result is a null address; error may be null and is written only
// then, so test the result, not the text.
QHostAddress SystemInfo::lookupHost(const QString &host, QString *error) const
{
    QHostAddress address;
    if (address.setAddress(host))
        return address;
    const QHostInfo info = QHostInfo::fromName(host);
    if (!info.addresses().isEmpty())
        return info.addresses().first();
    if (error)
        *error = QStringLiteral("dns lookup failed for host %1. %2").arg(host, info.errorString());
    return QHostAddress();
}

namespace Util {

// An invalid resource and an empty one both give no bytes; only the former logs a warning.
QByteArray resourceData(const QResource &resource)
{
    if (!resource.isValid()) {
        qWarning() << "getResourceData: resource is invalid";
        return QByteArray();
    }
    // uncompressedData() also handles resources stored with zstd.
    return resource.uncompressedData();
}

} // namespace Util
