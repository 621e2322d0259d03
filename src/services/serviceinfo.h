#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

class QDebug;

//! One service of a host as its daemon announces it.
class ServiceInfo
{
public:
    enum State : qint32 { Unknown = 0, Stopped = 1, Running = 2, Stopping = 3, Starting = 4, Crashed = 5, Disabled = 6 };
    enum Type : qint32 {
        UnknownType = 0,
        Subprocess = 1,
        MonitoredProcess = 2,
        UnixService = 3,
        Static = 4,
        Internal = 5,
    };

    ServiceInfo();
    ServiceInfo(const QString &name, quint16 port, State state, Type type);

    //! Fills the record from a service map; false, changing nothing, when the value
    //! is no map or lacks "name" or "port". Texts and numbers outside the tables
    //! give 0 or the nearest bound.
    bool fromVariant(const QVariant &value);
    //! "name", "port", "state" and "type", and "leader" when the flag is present.
    QVariant toVariant() const;

    static QString stateName(int state);
    static QString typeName(int type);

    //! Name, port, state and type; the flags are not compared.
    bool operator==(const ServiceInfo &other) const;
    bool operator!=(const ServiceInfo &other) const { return !(*this == other); }

    QString name;
    quint16 port = 0;
    State state = Unknown;
    Type type = UnknownType;
    bool hasLeader = false;
    bool leader = false;
    bool hasLogging = false;
    bool logging = false;
};

QDebug operator<<(QDebug debug, const ServiceInfo &service);

Q_DECLARE_METATYPE(ServiceInfo::State)
