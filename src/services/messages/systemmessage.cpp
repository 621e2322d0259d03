#include "systemmessage.h"

#include "util/json.h"

#include <QVariantMap>

QByteArray SystemMessage::toJSON(const QString &defaultOrigin) const
{
    QVariantMap map;
    map.insert(QStringLiteral("key"), key);
    if (value.isValid())
        map.insert(QStringLiteral("value"), value);
    const QString ownOrigin = origin.trimmed();
    const QString chosenOrigin = ownOrigin.isEmpty() ? defaultOrigin.trimmed() : ownOrigin;
    if (!chosenOrigin.isEmpty())
        map.insert(QStringLiteral("origin"), chosenOrigin);
    return Util::JSON::toJson(map);
}

SystemMessage SystemMessage::fromJSON(const QByteArray &json)
{
    const QVariant parsed = Util::JSON::toVariant(json);
    if (parsed.userType() != QMetaType::QVariantMap)
        return SystemMessage();
    const QVariantMap map = parsed.toMap();
    if (map.isEmpty())
        return SystemMessage();
    SystemMessage message;
    message.key = map.value(QStringLiteral("key")).toString();
    message.value = map.value(QStringLiteral("value"));
    message.origin = map.value(QStringLiteral("origin")).toString();
    return message;
}
