#include "systemmessagehandlerinterface.h"

bool SystemMessageHandlerInterface::handleMessage(const QByteArray &)
{
    return false;
}

bool SystemMessageHandlerInterface::handleMessage(const QString &, const QVariant &)
{
    return false;
}

SystemMessageHandlerInterface::~SystemMessageHandlerInterface() = default;
