#include "logger/loggermessagehandler.h"

#include <QVariantMap>

bool LoggerMessageHandler::handleMessage(const QString &key, const QVariant &value)
{
    if (key != QLatin1String("set:field:value") || value.userType() != QMetaType::QVariantList)
        return false;
    values = value.toList();
    return true;
}

QVariant LoggerMessageHandler::defaultValue(const QString &fieldName, int captureId)
{
    const QVariantList announced = values;
    const QStringList names = sources.value(captureId);
    for (const QVariant &element : announced) {
        const QVariantMap map = element.toMap();
        if (!names.contains(map.value(QStringLiteral("source")).toString(), Qt::CaseSensitive))
            continue;
        if (map.value(QStringLiteral("field")).toString() != fieldName)
            continue;
        return map.value(QStringLiteral("value"));
    }
    return QVariant();
}
