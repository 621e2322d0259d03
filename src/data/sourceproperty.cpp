#include "data/sourceproperty.h"

namespace Ingest {

QVariant SourceProperty::toJSON(int flags) const
{
    QVariantMap map = Property::toJSON(flags).toMap();
    map.insert(QStringLiteral("value"), value.value_or(QVariant()));
    return map;
}

bool SourceProperty::fromJSON(const QVariant &json)
{
    if (!Property::fromJSON(json))
        return false;
    value = json.toMap().value(QStringLiteral("value"));
    return true;
}

} // namespace Ingest
