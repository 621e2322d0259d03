#pragma once

#include "clients/rpc/exception.h"

// The exceptions an ingest server reports on any of its five interfaces. Each
// derives directly from QRPC::Exception, so a handler for QRPC::OrbException
// does not catch them.
namespace iingest {

class ConfigurationException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ConfigurationException"); }
};

class ConnectionException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ConnectionException"); }
};

class ControlException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ControlException"); }
};

class DirectoryCreationException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("DirectoryCreationException"); }
};

class DirectoryListingException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("DirectoryListingException"); }
};

class LoginException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("LoginException"); }
};

class ModuleException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("ModuleException"); }
};

class MountException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("MountException"); }
};

class PluginException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("PluginException"); }
};

class SourceException : public QRPC::Exception
{
public:
    using Exception::Exception;
    QString typeName() const override { return QStringLiteral("SourceException"); }
};

//! Throws the ingest exception, or transport exception, of that type name;
//! any other name is warned about and thrown as QRPC::UnknownExceptionException.
[[noreturn]] void throwException(const QString &name, const QString &message);

} // namespace iingest
