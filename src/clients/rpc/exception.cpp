#include "clients/rpc/exception.h"

#include <QCoreApplication>
#include <QDebug>

namespace QRPC {

Exception::~Exception() = default;

UnknownExceptionException::UnknownExceptionException(const QString &typeName, const QString &message)
    : OrbException(QCoreApplication::translate("QRPC", "%1: %2").arg(typeName, message))
{
}

namespace {

const ExceptionType kTransportTypes[] = {
    {"QRPC::NotConnectedException", &raise<NotConnectedException>},
    {"QRPC::TimeoutException", &raise<TimeoutException>},
    {"QRPC::AlreadyConnectedException", &raise<AlreadyConnectedException>},
    {"QRPC::ConnectFailedException", &raise<ConnectFailedException>},
    {"QRPC::LostConnectionException", &raise<LostConnectionException>},
};

void raiseFirstMatch(const QString &name, const QString &message, const ExceptionType *types, int count)
{
    for (int i = 0; i < count; ++i) {
        if (name == QLatin1String(types[i].name))
            types[i].raise(message);
    }
}

} // namespace

void throwMapped(const QString &name, const QString &message, const ExceptionType *interfaceTypes, int count)
{
    raiseFirstMatch(name, message, interfaceTypes, count);
    raiseFirstMatch(name, message, kTransportTypes, int(std::size(kTransportTypes)));
    qWarning("Exception %s was not declared in the tcidl file", name.left(200).toLocal8Bit().constData());
    throw UnknownExceptionException(name, message);
}

} // namespace QRPC
