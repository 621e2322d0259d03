#include "services/servicedetails.h"

#include "util/variantnumber.h"

#include <QDataStream>
#include <QDebug>

namespace {

const int registered = [] {
    qRegisterMetaType<ServiceDetails>("ServiceDetails");
    qRegisterMetaTypeStreamOperators<ServiceDetails>("ServiceDetails");
    return 0;
}();

} // namespace

bool ServiceDetails::fromJSON(const QVariant &json)
{
    Q_UNUSED(registered);
    QVariantMap map = json.toMap();
    if (map.isEmpty()) {
        qWarning() << "ServiceDetails::fromJSON - invalid JSON";
        return false;
    }
    address = QHostAddress(map.take(QStringLiteral("address")).toString());
    qint64 portNumber = 0;
    if (!Util::variantToInteger(map.take(QStringLiteral("port")), portNumber))
        portNumber = 0;
    // A port outside 0 … 65535 names no port: it is not wrapped onto another one.
    if (portNumber < 0 || portNumber > 65535) {
        qWarning() << "ServiceDetails::fromJSON - port out of range:" << portNumber;
        portNumber = 0;
    }
    port = quint16(portNumber);
    username = map.take(QStringLiteral("username")).toString();
    password = map.take(QStringLiteral("password")).toString();
    root = map.take(QStringLiteral("root")).toString();
    share = map.take(QStringLiteral("share")).toString();
    if (map.contains(QStringLiteral("server_host_name")))
        serverHostName = map.take(QStringLiteral("server_host_name")).toString();
    if (map.contains(QStringLiteral("mount"))) {
        Util::MountPoint read;
        if (read.fromJSON(map.take(QStringLiteral("mount")))) {
            hasMount = true;
            mount = read;
        }
    }
    other = map;
    return true;
}

QDataStream &operator<<(QDataStream &stream, const ServiceDetails &details)
{
    return stream << details.address << qint16(details.port) << details.username << details.password << details.root;
}

QDataStream &operator>>(QDataStream &stream, ServiceDetails &details)
{
    qint16 port = 0;
    stream >> details.address >> port >> details.username >> details.password >> details.root;
    details.port = quint16(port);
    return stream;
}
