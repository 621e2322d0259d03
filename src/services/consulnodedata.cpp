/*
 * Copies one parsed node object into a record. A value that is no map reads as an empty one, and
 * an address text that does not parse leaves a null address.
 */
#include "services/consulnodedata.h"

namespace Consul {

bool NodeData::fromVariant(const QVariant &value)
{
    *this = NodeData();
    const QVariantMap map = value.toMap();
    m_node = map.value(QStringLiteral("Node")).toString();
    m_datacenter = map.value(QStringLiteral("Datacenter")).toString();
    m_taggedAddresses = map.value(QStringLiteral("TaggedAddresses")).toMap();
    m_meta = map.value(QStringLiteral("Meta")).toMap();
    m_address = QHostAddress(map.value(QStringLiteral("Address")).toString());
    m_id = map.value(QStringLiteral("ID")).toString();
    return true;
}

} // namespace Consul
