/*
 * Copies one parsed service object into a record; missing members leave their fields empty, and
 * the port alone is checked for its range.
 */
#include "services/consulservicedata.h"

#include "util/variantnumber.h"

#include <limits>

namespace Consul {

bool ServiceData2::fromVariant(const QVariant &value)
{
    *this = ServiceData2();
    const QVariantMap map = value.toMap();
    m_id = map.value(QStringLiteral("ID")).toString();
    m_service = map.value(QStringLiteral("Service")).toString();
    m_tags = map.value(QStringLiteral("Tags")).toList();
    m_address = QHostAddress(map.value(QStringLiteral("Address")).toString());
    m_taggedAddresses = map.value(QStringLiteral("TaggedAddresses")).toMap();
    m_meta = map.value(QStringLiteral("Meta")).toMap();
    // The number is read with 64 bits and checked before it is narrowed: 4294967376 would
    // otherwise turn into port 80, but now leaves m_port at -1.
    qint64 port = -1;
    if (map.contains(QStringLiteral("Port")) && Util::variantToInteger(map.value(QStringLiteral("Port")), port)
        && port >= std::numeric_limits<qint32>::min() && port <= std::numeric_limits<qint32>::max())
        m_port = qint32(port);
    m_weights = map.value(QStringLiteral("Weights")).toMap();
    return true;
}

} // namespace Consul
