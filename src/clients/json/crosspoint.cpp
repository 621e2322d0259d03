#include "clients/json/crosspoint.h"

#include <QVariantMap>

namespace DeviceControl {

QVariant Crosspoint::toJSON() const
{
    return QVariantMap{ { QStringLiteral("output-id"), outputId },
                        { QStringLiteral("input-id"), inputId },
                        { QStringLiteral("levels"), levels } };
}

} // namespace DeviceControl
