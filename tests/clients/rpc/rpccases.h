#pragma once

// The table that every interface test walks: for each operation, the request it
// must send and a reply to decode, both built by Python's struct module (never
// by the code under test), and a call that returns the decoded result in its
// stream form so that it can be compared with the reply's bytes.

#include "../../support/data_streamoracle.h"
#include "../../support/qrpcstandin.h"

#include "clients/rpc/clientobject.h"

#include <QDataStream>
#include <QTest>
#include <functional>

namespace RpcCases {

template<typename Client>
struct Operation
{
    const char *name;
    qint32 number;
    QStringList arguments; //!< oracle items of the arguments, in order
    QStringList result;    //!< oracle items of the reply body after the status
    //! Calls the operation; returns the result written back to a stream (empty for none).
    std::function<QByteArray(Client &)> call;
};

template<typename T>
QByteArray bytesOf(const T &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

//! A call whose result is written back with its own stream operator.
template<typename Client, typename Result>
std::function<QByteArray(Client &)> returning(std::function<Result(Client &)> f)
{
    return [f](Client &client) { return bytesOf(f(client)); };
}

template<typename Client>
std::function<QByteArray(Client &)> returningNothing(std::function<void(Client &)> f)
{
    return [f](Client &client) {
        f(client);
        return QByteArray();
    };
}

inline QStringList uuidItem(const QString &text)
{
    return {QStringLiteral("uuid:") + text};
}

//! The oracle bytes of every operation's request (number and arguments) and
//! reply body, two fixtures per operation.
template<typename Client>
QList<QByteArray> oracleBytes(const QVector<Operation<Client>> &operations)
{
    QList<QStringList> fixtures;
    for (const Operation<Client> &op : operations) {
        fixtures.append(QStringList{QStringLiteral("i32:%1").arg(op.number)} + op.arguments);
        fixtures.append(op.result.isEmpty() ? QStringList{QStringLiteral("raw:")} : op.result);
    }
    return TestSupport::streamOracle(fixtures);
}

//! A stand-in that answers every request with status 0 and \a body.
inline void answerWith(TestSupport::QrpcStandIn &server, const QByteArray &body, qint16 status = 0)
{
    server.setHandler([body, status](const TestSupport::QrpcStandIn::Request &request) {
        return TestSupport::QrpcStandIn::Answer{TestSupport::QrpcStandIn::reply(request.id, body, status), 0, false};
    });
}

} // namespace RpcCases
