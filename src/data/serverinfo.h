#pragma once

#include <QDataStream>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace Util {

//! One network interface of a file server.
struct NetworkInterface
{
    quint16 mask = 0;
    QHostAddress address;
};

//! A file server of a storage back end with its network interfaces.
class ServerInfo
{
public:
    ServerInfo() = default;

    QString masterServerName;
    QString serverName;
    QString netbiosName;
    QList<NetworkInterface> interfaces;

    bool operator==(const ServerInfo &other) const;
    bool operator!=(const ServerInfo &other) const { return !(*this == other); }

    //! The first interface address that is not null, or a null address.
    QHostAddress firstAddress() const;
    QList<QHostAddress> addresses() const;

    //! Appends the interfaces of the body to those held; always true.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    //! One description per element of a list, or one from a single value.
    static QList<ServerInfo> listFromJSON(const QVariant &value);
};

QDataStream &operator<<(QDataStream &stream, const NetworkInterface &interface);
QDataStream &operator>>(QDataStream &stream, NetworkInterface &interface);
QDataStream &operator<<(QDataStream &stream, const ServerInfo &info);
QDataStream &operator>>(QDataStream &stream, ServerInfo &info);

} // namespace Util

Q_DECLARE_METATYPE(Util::NetworkInterface)
Q_DECLARE_METATYPE(Util::ServerInfo)
