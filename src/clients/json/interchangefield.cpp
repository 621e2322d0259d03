#include "clients/json/interchangefield.h"

#include <QVariantMap>

namespace Kelm {

QVariant InterchangeField::toJSON() const
{
    return QVariantMap{ { QStringLiteral("name"), name }, { QStringLiteral("value"), value } };
}

} // namespace Kelm
