#pragma once

#include <QString>

namespace QRPC {

//! Base of every failure at the RPC boundary: the transport's own errors and the
//! exceptions the servers report. Thrown by value, caught by reference.
class Exception
{
public:
    explicit Exception(const QString &message) : m_message(message) {}
    Exception(const Exception &) = default;
    Exception &operator=(const Exception &) = default;
    virtual ~Exception();

    virtual QString typeName() const = 0;
    QString message() const { return m_message; }

private:
    QString m_message;
};

//! Base of the transport's own errors.
class OrbException : public Exception
{
public:
    using Exception::Exception;
};

class NotConnectedException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::NotConnectedException"); }
};

class TimeoutException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::TimeoutException"); }
};

class AlreadyConnectedException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::AlreadyConnectedException"); }
};

class ConnectFailedException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::ConnectFailedException"); }
};

class LostConnectionException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::LostConnectionException"); }
};

class FailedWriteException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::FailedWriteException"); }
};

//! A server reported an exception type its interface does not declare; the
//! message is "<type name>: <message>".
class UnknownExceptionException : public OrbException
{
public:
    UnknownExceptionException(const QString &typeName, const QString &message);
    QString typeName() const override { return QStringLiteral("QRPC::UnknownExceptionException"); }
};

//! A reply or signal that ends before its values or does not hold them: raised
//! instead of handing the caller the zeros of a failed read.
class MalformedReplyException : public OrbException
{
public:
    using OrbException::OrbException;
    QString typeName() const override { return QStringLiteral("QRPC::MalformedReplyException"); }
};

//! One exception type an interface declares, by the name its server reports.
struct ExceptionType
{
    const char *name;
    void (*raise)(const QString &message);
};

template<typename E>
[[noreturn]] void raise(const QString &message)
{
    throw E(message);
}

//! Throws the class of the first entry of \a interfaceTypes whose name equals
//! \a name, else the transport class of that name (not connected, time-out,
//! already connected, connect failed, lost connection), else warns and throws
//! UnknownExceptionException. Names are compared whole and case-sensitively.
[[noreturn]] void throwMapped(const QString &name, const QString &message, const ExceptionType *interfaceTypes,
                              int count);

} // namespace QRPC
