#include "data/searchsorting.h"

#include <QDebug>

namespace Search {

QVariant Sorting::toJSON() const
{
    QVariantMap json;
    if (fixedField != NO_FIELD)
        json.insert(QStringLiteral("fixed_field"), fieldsString(fixedField));
    else if (!customField.isEmpty())
        json.insert(QStringLiteral("custom_field"), customField);
    json.insert(QStringLiteral("sort_order"), order == 1 ? QStringLiteral("descending") : QStringLiteral("ascending"));
    return json;
}

bool Sorting::fromJSON(const QVariant &body)
{
    if (body.userType() != QMetaType::QVariantMap) {
        qWarning() << "Sorting::fromJSON - body is not an object:" << body.typeName();
        return false;
    }
    const QVariantMap json = body.toMap();
    if (json.contains(QStringLiteral("fixed_field")))
        fixedField = fieldFromString(json.value(QStringLiteral("fixed_field")).toString(), true);
    else if (json.contains(QStringLiteral("custom_field")))
        customField = json.value(QStringLiteral("custom_field")).toString();
    order = json.value(QStringLiteral("sort_order")).toString() == QLatin1String("descending") ? 1 : 0;
    return true;
}

} // namespace Search
