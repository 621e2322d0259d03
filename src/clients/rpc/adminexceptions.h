#pragma once

#include "clients/rpc/exception.h"

// The exceptions the admin server declares for its interface.
namespace iadmin {

class LoginException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("LoginException"); }
};

class ChannelException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ChannelException"); }
};

class ServiceDetailsException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ServiceDetailsException"); }
};

class ProxyException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ProxyException"); }
};

//! Throws the admin or transport exception of that type name; any other name is
//! warned about and thrown as QRPC::UnknownExceptionException.
[[noreturn]] void throwException(const QString &name, const QString &message);

} // namespace iadmin
