#pragma once

#include "services/messages/systemmessagehandlerinterface.h"

#include <QStringList>

namespace TestSupport {

//! A receiver of system messages that records the keys reaching it, registered
//! after the receivers under test: a key it has seen has passed all of them.
class MessageKeys : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &flags, const QVariant &) override
    {
        keys.append(flags);
        return false;
    }
    using SystemMessageHandlerInterface::handleMessage;

    QStringList keys;
};

} // namespace TestSupport
