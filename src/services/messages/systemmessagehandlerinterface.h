#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

//! What a receiver of system messages implements. A receiver registers with
//! the handler and is identified by the address of this part.
class SystemMessageHandlerInterface
{
public:
    //! The raw text of a received message; no receiver of this system uses it.
    virtual bool handleMessage(const QByteArray &msg);
    //! One decoded message (flags is its key); returns whether the receiver acted.
    virtual bool handleMessage(const QString &flags, const QVariant &value);
    virtual ~SystemMessageHandlerInterface();
};
