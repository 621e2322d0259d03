/*
 * Reads one key-value entry. The value is unpacked in two steps, Base64 first and JSON second:
 * "NDI=" decodes to the text 42, which parses to the number 42. A missing "Session" leaves a null
 * uuid.
 */
#include "services/consulkeydata.h"

#include "util/json.h"

#include <QVariantMap>

namespace Consul {

bool KeyData::fromVariant(const QVariant &value)
{
    *this = KeyData();
    const QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("Key")))
        m_key = map.value(QStringLiteral("Key")).toString();
    if (map.contains(QStringLiteral("Value")))
        m_value = Util::JSON::toVariant(QByteArray::fromBase64(map.value(QStringLiteral("Value")).toString().toLatin1()));
    if (map.contains(QStringLiteral("Session")))
        m_session = QUuid(map.value(QStringLiteral("Session")).toString());
    return true;
}

} // namespace Consul
