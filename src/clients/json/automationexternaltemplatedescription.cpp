#include "clients/json/automationexternaltemplatedescription.h"

#include <QVariantMap>

AutomationExternalTemplateDescription::~AutomationExternalTemplateDescription() = default;

bool AutomationExternalTemplateDescription::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    name = map.value(QStringLiteral("name")).toString();
    identifier = QUuid(map.value(QStringLiteral("id")).toString());
    notes = map.value(QStringLiteral("notes")).toString();
    const QVariantList properties =
        map.value(QStringLiteral("trigger")).toMap().value(QStringLiteral("properties")).toList();
    for (const QVariant &element : properties) {
        const QVariantMap property = element.toMap();
        const QString key = property.value(QStringLiteral("key")).toString();
        const QVariant value = property.value(QStringLiteral("value"));
        if (key == QLatin1String("allowed_users"))
            allowedUsers = value.toStringList();
        else if (key == QLatin1String("trigger_on"))
            triggerOn = value.toStringList();
        else if (key == QLatin1String("show_in_clients"))
            shownInClients = value.toBool();
    }
    return true;
}
