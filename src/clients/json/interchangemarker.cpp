#include "clients/json/interchangemarker.h"

#include <QVariantMap>

namespace Kelm {

QVariant InterchangeMarker::toJSON() const
{
    return QVariantMap{ { QStringLiteral("frame"), frame },
                        { QStringLiteral("color"), color.name() },
                        { QStringLiteral("text"), text } };
}

} // namespace Kelm
