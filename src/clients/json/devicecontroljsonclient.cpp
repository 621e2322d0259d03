#include "clients/json/devicecontroljsonclient.h"

#include "services/servicekind.h"
#include "util/json.h"

#include <QDebug>

namespace DeviceControl {

namespace {

QString routerPath(const QUuid &routerId, const QString &rest)
{
    return QStringLiteral("/device/router/%1").arg(routerId.toString(QUuid::WithoutBraces)) + rest;
}

} // namespace

JSONClient::JSONClient(const QHostAddress &address, const Util::Credentials &credentials)
    : Kelm::JSONClient(ServiceKind::DeviceControl, address, credentials)
{
}

JSONClient::~JSONClient() = default;

DeviceInput JSONClient::getRouterInput(const QUuid &routerId, int inputId)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    DeviceInput input;
    if (doGet(routerPath(routerId, QStringLiteral("/input/%1").arg(inputId)), scope, reply))
        input.fromJSON(Util::JSON::toVariant(reply));
    return input;
}

QList<DeviceInput> JSONClient::getRouterInputs(const QUuid &routerId)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(routerPath(routerId, QStringLiteral("/inputs")), scope, reply))
        return {};
    const QVariant value = Util::JSON::toVariant(reply);
    if (value.type() != QVariant::List)
        return {};
    QList<DeviceInput> inputs;
    for (const QVariant &element : value.toList()) {
        DeviceInput input;
        input.fromJSON(element);
        inputs.append(input);
    }
    return inputs;
}

bool JSONClient::setRouterCrosspoints(const QUuid &routerId, const QList<Crosspoint> &crosspoints,
                                      const QDateTime &startTime)
{
    Util::JSONClientLastError scope(this);
    if (crosspoints.isEmpty()) {
        qDebug() << "setRouterCrosspoints : empty crosspoint list";
        return false;
    }
    QVariantList list;
    for (const Crosspoint &crosspoint : crosspoints)
        list.append(crosspoint.toJSON());
    QVariantMap body{ { QStringLiteral("crosspoints"), list } };
    if (!startTime.isNull())
        body.insert(QStringLiteral("start_time"), startTime.toString(Qt::ISODate));
    QByteArray reply;
    return doPut(routerPath(routerId, QStringLiteral("/crosspoints")), scope, Util::JSON::toJson(body), reply);
}

} // namespace DeviceControl
