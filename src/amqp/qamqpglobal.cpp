#include "qamqpglobal.h"

#include "qamqpmessage.h"
#include "qamqptable.h"

#include <QAbstractSocket>
#include <QSslError>

namespace QAMQP {

bool debugEnabled()
{
    return !qEnvironmentVariableIsEmpty("QAMQP_DEBUG");
}

void registerMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<QAMQP::Error>("QAMQP::Error");
        qRegisterMetaType<QAMQP::Decimal>("QAMQP::Decimal");
        qRegisterMetaType<QAmqpTable>("QAmqpTable");
        qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
        qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
        qRegisterMetaType<QList<QSslError>>("QList<QSslError>");
        qRegisterMetaType<QAmqpMessage::PropertyHash>("QAmqpMessage::PropertyHash");
        qRegisterMetaType<QAmqpMessage>("QAmqpMessage");
        return true;
    }();
    Q_UNUSED(done)
}

} // namespace QAMQP
