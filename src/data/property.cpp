/*
 * Converts a Property to and from a JSON map. Small helpers decide per key whether a value is
 * written or read, so that unset members stay out of the map and absent keys can leave members
 * alone. The value type travels by name and steers how the default value is converted in both
 * directions.
 */
#include "data/property.h"

#include "data/systemdata.h"

namespace Kelm {

namespace {

// An empty optional writes no key, while one that holds false or 0 is written, so the reader can
// tell "off" from "not stated".
template<typename T>
void writeOptional(QVariantMap &map, const char *key, const std::optional<T> &value)
{
    if (value)
        map.insert(QLatin1String(key), *value);
}

// An absent key keeps the previous state, set or not. A key that is present sets the optional even
// if its value does not convert; it then holds false or 0.
template<typename T>
void readOptional(const QVariantMap &map, const char *key, std::optional<T> &value)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd())
        value = it->value<T>();
}

template<typename T>
void readPresent(const QVariantMap &map, const char *key, T &value)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd())
        value = it->value<T>();
}

void writeUnlessEmpty(QVariantMap &map, const char *key, const QString &text)
{
    if (!text.isEmpty())
        map.insert(QLatin1String(key), text);
}

} // namespace

Property::~Property() = default;

QVariant Property::toJSON(int flags) const
{
    QVariantMap map;
    map.insert(QStringLiteral("key"), key);
    // Tested as a bit, so KeyOnly also works when combined with other flags.
    if (flags & KeyOnly)
        return map;
    map.insert(QStringLiteral("name"), name);
    // Written as a name because ids of types registered at run time can differ between programs.
    map.insert(QStringLiteral("type"), QString::fromLatin1(QMetaType::typeName(type)));
    if (!defaultValue.isNull()) {
        // The conversion changes its argument in place, so it gets a copy and the member stays as
        // it is.
        QVariant value = defaultValue;
        CustomSystemData::customValueToJSON(type, value);
        map.insert(QStringLiteral("default_value"), value);
    }
    if (!options.isNull())
        map.insert(QStringLiteral("options"), options);
    writeUnlessEmpty(map, "description", description);
    writeUnlessEmpty(map, "group", group);
    writeUnlessEmpty(map, "group_label", groupLabel);
    if (position >= 0)
        map.insert(QStringLiteral("position"), int(position));
    writeUnlessEmpty(map, "units", units);
    map.insert(QStringLiteral("password"), password);
    map.insert(QStringLiteral("required"), required);
    map.insert(QStringLiteral("visible"), visible);
    writeOptional(map, "disabled", disabled);
    writeOptional(map, "readonly", readonly);
    writeOptional(map, "minimum", minimum);
    writeOptional(map, "maximum", maximum);
    writeOptional(map, "writeonce", writeonce);
    return map;
}

bool Property::fromJSON(const QVariant &json)
{
    const QVariantMap map = json.toMap();
    // These texts and the password flag are overwritten even when their key is absent, becoming
    // empty or false; the members read further down keep their old value.
    key = map.value(QStringLiteral("key")).toString();
    name = map.value(QStringLiteral("name")).toString();
    description = map.value(QStringLiteral("description")).toString();
    group = map.value(QStringLiteral("group")).toString();
    groupLabel = map.value(QStringLiteral("group_label")).toString();
    password = map.value(QStringLiteral("password")).toBool();
    // The type has to be read before the default value, whose conversion depends on it. Without a
    // "type" key the type already held is used.
    const auto typeIt = map.constFind(QStringLiteral("type"));
    if (typeIt != map.constEnd())
        type = QMetaType::type(typeIt->toString().toLatin1().constData());
    const auto defaultIt = map.constFind(QStringLiteral("default_value"));
    if (defaultIt != map.constEnd()) {
        defaultValue = *defaultIt;
        CustomSystemData::customValueFromJSON(type, defaultValue);
    }
    readPresent(map, "options", options);
    const auto positionIt = map.constFind(QStringLiteral("position"));
    // Clamped before narrowing to 16 bits: 40000 becomes 32767 instead of wrapping to a negative
    // number, which would mean not set.
    if (positionIt != map.constEnd())
        position = qint16(qBound(-32768, positionIt->toInt(), 32767));
    readPresent(map, "units", units);
    readPresent(map, "required", required);
    readPresent(map, "visible", visible);
    readOptional(map, "readonly", readonly);
    readOptional(map, "disabled", disabled);
    readOptional(map, "writeonce", writeonce);
    readOptional(map, "minimum", minimum);
    readOptional(map, "maximum", maximum);
    return true;
}

} // namespace Kelm
