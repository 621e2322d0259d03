#include "systemmessage.h"

#include "util/json.h"
#include "util/secretmask.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

constexpr int excerptChars = 200;

// Room kept for each list or map left open: its count and its closing bracket.
constexpr int roomPerLevel = 24;

// Writes the value until the text is full; each list and map says how many
// elements it has, so that a cut one still shows its size.
void appendExcerpt(QString &text, const QVariant &value, int depth = 0)
{
    const auto full = [&text, depth] { return text.size() + depth * roomPerLevel >= excerptChars; };
    if (full())
        return;
    const int type = value.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        text += QLatin1Char('[');
        int written = 0;
        for (const QVariant &element : list) {
            if (full())
                break;
            if (written++)
                text += QLatin1Char(',');
            appendExcerpt(text, element, depth + 1);
        }
        if (written < list.size())
            text += QStringLiteral(",... %1 elements").arg(list.size());
        text += QLatin1Char(']');
        return;
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        text += QLatin1Char('{');
        int written = 0;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (full())
                break;
            if (written++)
                text += QLatin1Char(',');
            text += it.key().left(excerptChars) + QLatin1Char(':');
            if (Util::isSecretName(it.key()))
                text += QLatin1String(Util::secretMask);
            else
                appendExcerpt(text, it.value(), depth + 1);
        }
        if (written < map.size())
            text += QStringLiteral(",... %1 members").arg(map.size());
        text += QLatin1Char('}');
        return;
    }
    if (!value.isValid() || value.isNull()) {
        text += QStringLiteral("null");
        return;
    }
    const QString plain = value.toString();
    const int room = qMax(0, excerptChars - text.size() - depth * roomPerLevel);
    if (plain.size() <= room) {
        text += Util::maskUrlUserInfo(plain);
        return;
    }
    text += Util::maskUrlUserInfo(plain.left(room)) + QStringLiteral("... %1 characters").arg(plain.size());
}

} // namespace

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

QString SystemMessage::excerpt(const QVariant &value)
{
    QString text;
    appendExcerpt(text, value);
    return text;
}
