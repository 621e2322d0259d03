#include "logger/loggermessagehandler.h"

#include <QDebug>
#include <QVariantMap>

bool LoggerMessageHandler::handleMessage(const QString &key, const QVariant &value)
{
    if (key != QLatin1String("set:field:value") || value.userType() != QMetaType::QVariantList)
        return false;
    // The list comes from another system: only elements that name a source and
    // a field as texts and hold a plain value are kept, and only so many.
    constexpr int maxElements = 1000;
    QVariantList kept;
    // One line for the message however many elements it skips: a list of
    // 200,000 wrong elements wrote as many warnings.
    int skipped = 0;
    bool dropped = false;
    // Read through a const list: one taken from a temporary would copy every element.
    const QVariantList elements = value.toList();
    for (const QVariant &element : elements) {
        if (kept.size() == maxElements) {
            dropped = true;
            break;
        }
        const QVariantMap map = element.toMap();
        const QVariant source = map.value(QStringLiteral("source"));
        const QVariant field = map.value(QStringLiteral("field"));
        const int type = map.value(QStringLiteral("value")).userType();
        if (element.userType() != QMetaType::QVariantMap || source.userType() != QMetaType::QString
            || field.userType() != QMetaType::QString || field.toString().isEmpty() || type == QMetaType::QVariantMap
            || type == QMetaType::QVariantList) {
            ++skipped;
            continue;
        }
        kept.append(element);
    }
    if (skipped > 0 || dropped) {
        QStringList what;
        if (skipped > 0)
            what << QStringLiteral("%1 elements without source, field or plain value skipped").arg(skipped);
        if (dropped)
            what << QStringLiteral("more than %1 values, rest dropped").arg(maxElements);
        qWarning().noquote() << "LoggerMessageHandler: set:field:value -" << what.join(QStringLiteral("; "));
    }
    values = kept;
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
