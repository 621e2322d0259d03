#include "clients/json/clientdownloadinfo.h"

#include <QVariantMap>

namespace Admin {

bool ClientDownloadInfo::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    product = Kelm::internalNameToMap(map.value(QStringLiteral("product")).toString());
    version = Version::fromString(map.value(QStringLiteral("version")).toString());
    build = map.value(QStringLiteral("build")).toString();
    platform = map.value(QStringLiteral("platform")).toString();
    fileName = map.value(QStringLiteral("filename")).toString();
    localUrl = map.value(QStringLiteral("local_url")).toString();
    gatewayUrl = map.value(QStringLiteral("gateway_url")).toString();
    return true;
}

} // namespace Admin
