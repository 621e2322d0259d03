#include "data/customconfigurationbasicdetails.h"

#include "util/variantnumber.h"

#include <limits>

namespace Kelm {

CustomMetaDataConfigurationBasicDetails CustomMetaDataConfigurationBasicDetails::fromJSON(const QVariantMap &map)
{
    CustomMetaDataConfigurationBasicDetails details;
    details.configurationId = qint32(Util::variantToBoundedInteger(map.value(QStringLiteral("configuration_id")),
                                                                   std::numeric_limits<qint32>::min(),
                                                                   std::numeric_limits<qint32>::max(), 0));
    details.name = map.value(QStringLiteral("name")).toString();
    details.isDefault = map.value(QStringLiteral("is_default"), false).toBool();
    details.isEnabled = map.value(QStringLiteral("is_enabled"), false).toBool();
    details.isPublic = map.value(QStringLiteral("is_public"), false).toBool();
    return details;
}

} // namespace Kelm
