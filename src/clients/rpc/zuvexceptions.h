#pragma once

#include "clients/rpc/exception.h"

namespace izuv {

//! The one exception the archive server declares.
class LoginException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("LoginException"); }
};

//! Throws izuv::LoginException or the transport exception of that type name; any
//! other name is warned about and thrown as QRPC::UnknownExceptionException.
[[noreturn]] void throwException(const QString &name, const QString &message);

} // namespace izuv
