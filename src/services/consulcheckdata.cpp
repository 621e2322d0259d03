/*
 * Copies the members of one parsed JSON object into a check record. A missing member leaves its
 * field empty and a value that is no map reads as an empty one, so isValid(), not the result,
 * tells whether a check was read.
 */
#include "services/consulcheckdata.h"

#include <QVariantMap>

namespace Consul {

bool CheckData::fromVariant(const QVariant &value)
{
    *this = CheckData();
    const QVariantMap map = value.toMap();
    m_node = map.value(QStringLiteral("Node")).toString();
    m_checkId = map.value(QStringLiteral("CheckID")).toString();
    m_name = map.value(QStringLiteral("Name")).toString();
    m_serviceName = map.value(QStringLiteral("ServiceName")).toString();
    m_notes = map.value(QStringLiteral("Notes")).toString();
    m_status = map.value(QStringLiteral("Status")).toString();
    m_serviceId = map.value(QStringLiteral("ServiceID")).toString();
    m_serviceTags = map.value(QStringLiteral("ServiceTags")).toList();
    m_output = map.value(QStringLiteral("Output")).toString();
    return true;
}

} // namespace Consul
