/*
 * Builds a template's basic details from a JSON map, starting from the struct's defaults so that
 * an absent key leaves a usable value.
 */
#include "widgets/templatedetails.h"

#include <limits>

namespace Kelm {

CustomMetaDataConfigurationBasicDetails CustomMetaDataConfigurationBasicDetails::fromJSON(const QVariantMap &map)
{
    CustomMetaDataConfigurationBasicDetails details;
    bool ok = false;
    const qlonglong id = map.value(QStringLiteral("configuration_id")).toLongLong(&ok);
    // An id that does not parse or fit in 32 bits leaves configurationId at -1: 2147483648 is
    // dropped here, not wrapped.
    if (ok && id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max())
        details.configurationId = qint32(id);
    details.name = map.value(QStringLiteral("name")).toString();
    details.isDefault = map.value(QStringLiteral("is_default"), false).toBool();
    details.isEnabled = map.value(QStringLiteral("is_enabled"), true).toBool();
    details.isPublic = map.value(QStringLiteral("is_public"), true).toBool();
    return details;
}

} // namespace Kelm
