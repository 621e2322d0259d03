#include "services/serviceinfo.h"

#include "util/variantnumber.h"

#include <QDebug>
#include <QVariantMap>


namespace {

const char *const stateNames[] = { "unknown", "stopped", "running", "stopping", "starting", "crashed", "disabled" };
const char *const typeNames[] = { "unknown", "subprocess", "monitored_process", "unixservice", "static", "internal" };

template<int N>
QString nameOf(const char *const (&names)[N], int value)
{
    return QString::fromLatin1(value >= 0 && value < N ? names[value] : names[0]);
}

// A state or type: its text (exact), else its number held within the table.
template<int N>
int enumValue(const QVariant &value, const char *const (&names)[N])
{
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        for (int i = 0; i < N; ++i) {
            if (text == QLatin1String(names[i]))
                return i;
        }
        return 0;
    }
    return int(Util::variantToBoundedInteger(value, 0, N - 1, 0));
}

void registerStateType()
{
    static const int id = qRegisterMetaType<ServiceInfo::State>("ServiceInfo::State");
    Q_UNUSED(id);
}

} // namespace

ServiceInfo::ServiceInfo()
{
    registerStateType();
}

ServiceInfo::ServiceInfo(const QString &name, quint16 port, State state, Type type)
    : name(name), port(port), state(state), type(type)
{
    registerStateType();
}

bool ServiceInfo::fromVariant(const QVariant &value)
{
    if (!value.canConvert<QVariantMap>()) {
        qWarning() << "ServiceInfo::fromVariant: failed to parse services map";
        return false;
    }
    const QVariantMap map = value.toMap();
    const QVariant nameValue = map.value(QStringLiteral("name"));
    qint64 portNumber = 0;
    if (!nameValue.isValid() || !nameValue.canConvert<QString>()
        || !Util::variantToInteger(map.value(QStringLiteral("port")), portNumber)) {
        qWarning() << "ServiceInfo::fromVariant: failed to parse services data";
        return false;
    }
    name = nameValue.toString();
    port = quint16(quint64(portNumber) & 0xffff);
    state = State(enumValue(map.value(QStringLiteral("state")), stateNames));
    type = Type(enumValue(map.value(QStringLiteral("type")), typeNames));
    if (map.contains(QStringLiteral("logging"))) {
        hasLogging = true;
        logging = map.value(QStringLiteral("logging")).toBool();
    }
    if (map.contains(QStringLiteral("leader"))) {
        hasLeader = true;
        leader = map.value(QStringLiteral("leader")).toBool();
    }
    return true;
}

QVariant ServiceInfo::toVariant() const
{
    QVariantMap map{
        { QStringLiteral("name"), name },
        { QStringLiteral("port"), int(port) },
        { QStringLiteral("state"), stateName(state) },
        { QStringLiteral("type"), typeName(type) },
    };
    if (hasLeader)
        map.insert(QStringLiteral("leader"), leader);
    return map;
}

QString ServiceInfo::stateName(int state)
{
    return nameOf(stateNames, state);
}

QString ServiceInfo::typeName(int type)
{
    return nameOf(typeNames, type);
}

bool ServiceInfo::operator==(const ServiceInfo &other) const
{
    return name == other.name && port == other.port && state == other.state && type == other.type;
}

QDebug operator<<(QDebug debug, const ServiceInfo &service)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "\tName:  " << service.name << ", " << ServiceInfo::typeName(service.type) << "\n";
    if (service.port != 0)
        debug << "\tPort:  " << service.port << "\n";
    debug << "\tState: " << ServiceInfo::stateName(service.state);
    if (service.hasLeader)
        debug << "\tHA:    " << (service.leader ? "leader" : "standby") << "\n";
    debug << "\n";
    return debug;
}
