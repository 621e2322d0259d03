/*
 * Splits one element of a health reply among the node, service and check records, each of which
 * reads its own part.
 */
#include "services/consulservicehealthdata.h"

#include <QVariantMap>

namespace Consul {

bool ServiceHealthData::fromVariant(const QVariant &value)
{
    *this = ServiceHealthData();
    const QVariantMap map = value.toMap();
    m_node.fromVariant(map.value(QStringLiteral("Node")));
    m_service.fromVariant(map.value(QStringLiteral("Service")));
    for (const QVariant &element : map.value(QStringLiteral("Checks")).toList()) {
        CheckData check;
        check.fromVariant(element);
        // A check without a "CheckID" is dropped, so checks() can be shorter than the reply's
        // list.
        if (check.isValid())
            m_checks << check;
    }
    return true;
}

QList<ServiceHealthData> ServiceHealthData::listFromVariant(const QVariant &value)
{
    QList<ServiceHealthData> list;
    // A lone object is wrapped into a list of one; so is a null value, which yields one cleared
    // record.
    const QVariantList elements = value.type() == QVariant::List ? value.toList() : QVariantList{ value };
    for (const QVariant &element : elements) {
        ServiceHealthData data;
        data.fromVariant(element);
        list << data;
    }
    return list;
}

} // namespace Consul
