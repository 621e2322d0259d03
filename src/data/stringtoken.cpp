#include "data/stringtoken.h"

#include "data/enumtext_p.h"
#include "data/searchfield.h"

#include <QDateTime>
#include <QDebug>

namespace {

const Kelm::EnumText kTypes[] = {
    {StringToken::Invalid, "invalid"}, {StringToken::FreeText, "free_text"},
    {StringToken::FixedText, "fixed_text"}, {StringToken::List, "list"},
    {StringToken::Number, "number"}, {StringToken::Time, "time"},
    {StringToken::Metadata, "metadata"}, {StringToken::AutoIncrement, "auto_increment"},
    {StringToken::Channel, "channel"},
};

int intOf(const QVariantMap &json, const char *key)
{
    return json.value(QLatin1String(key)).toInt();
}

// A padding wider than the longest file name a file system takes can only be a
// mistake (2e9 would ask for gigabytes of zeros): it is cut to that width.
int checkedPadding(int padding, const char *who)
{
    if (padding <= StringToken::maxPadding)
        return padding;
    qWarning() << who << "- padding" << padding << "cut to" << StringToken::maxPadding;
    return StringToken::maxPadding;
}

} // namespace

StringToken::StringToken(Type type, const QString &text, const QStringList &values, const QString &defaultValue)
    : m_type(type), m_values(values), m_defaultValue(defaultValue)
{
    setFormat(text);
}

void StringToken::setFormat(const QString &format)
{
    m_format = format;
    m_label = format;
    m_customField = m_type == Metadata && !format.isEmpty()
                    && Search::fieldFromString(format, false) == Search::NO_FIELD;
}

StringToken StringToken::freeTextToken(const QString &defaultValue)
{
    return StringToken(FreeText, QString(), {}, defaultValue);
}

StringToken StringToken::fixedTextToken(const QString &text)
{
    return StringToken(FixedText, text, {}, QString());
}

StringToken StringToken::listToken(const QStringList &values, const QString &defaultValue)
{
    return StringToken(List, QString(), values, defaultValue);
}

StringToken StringToken::numberToken(int minimum, int maximum, int padding, int defaultNumber)
{
    StringToken token(Number, QString(), {}, QString::number(defaultNumber));
    token.m_minimum = minimum;
    token.m_maximum = maximum;
    token.m_padding = checkedPadding(padding, "StringToken::numberToken");
    return token;
}

StringToken StringToken::timeToken(const QString &format)
{
    return StringToken(Time, format, {}, QString());
}

StringToken StringToken::metadataToken(const QString &fieldName)
{
    return StringToken(Metadata, fieldName, {}, QString());
}

StringToken StringToken::autoIncrementToken(int start, int padding)
{
    StringToken token(AutoIncrement, QString(), {}, QString());
    token.m_padding = checkedPadding(padding, "StringToken::autoIncrementToken");
    token.m_counter = start;
    token.m_start = start;
    return token;
}

bool StringToken::operator==(const StringToken &o) const
{
    return m_type == o.m_type && m_format == o.m_format && m_values == o.m_values && m_value == o.m_value
           && m_defaultValue == o.m_defaultValue && m_minimum == o.m_minimum && m_maximum == o.m_maximum
           && m_padding == o.m_padding && m_counter == o.m_counter && m_start == o.m_start;
}

void StringToken::setValue(const QString &value)
{
    if (m_type == List && !m_values.contains(value))
        qWarning() << "StringToken::setValue" << value << "is not one of the allowed values" << m_values;
    m_value = value;
}

QString StringToken::numberText() const
{
    const QString number = QString::number(m_counter);
    return m_padding >= 1 ? number.rightJustified(m_padding, QLatin1Char('0')) : number;
}

QString StringToken::text() const
{
    switch (m_type) {
    case FixedText:
        return m_format;
    case Time:
        if (m_value.isEmpty() && !m_format.isEmpty())
            return QDateTime::currentDateTime().toString(m_format);
        return m_value;
    case AutoIncrement:
        return numberText();
    default:
        return m_value;
    }
}

QString StringToken::joinTokens(const QList<StringToken> &tokens)
{
    QString name;
    for (const StringToken &token : tokens)
        name += token.text();
    return name;
}

QString StringToken::typeToString(int type)
{
    const char *text = Kelm::enumToText(kTypes, type);
    return QString::fromLatin1(text ? text : "invalid");
}

StringToken::Type StringToken::typeFromString(const QString &text)
{
    return Type(Kelm::enumFromText(kTypes, text, Invalid));
}

QVariant StringToken::toJSON() const
{
    QVariantMap json;
    json.insert(QStringLiteral("type"), typeToString(m_type));
    switch (m_type) {
    case FixedText:
    case Time:
    case Metadata:
    case Channel:
        json.insert(QStringLiteral("format"), m_format);
        break;
    case List:
        json.insert(QStringLiteral("values"), m_values);
        break;
    case Number:
        json.insert(QStringLiteral("minimum"), m_minimum);
        json.insert(QStringLiteral("maximum"), m_maximum);
        json.insert(QStringLiteral("padding"), m_padding);
        break;
    case AutoIncrement:
        json.insert(QStringLiteral("start"), m_start);
        json.insert(QStringLiteral("counter"), m_counter);
        json.insert(QStringLiteral("padding"), m_padding);
        break;
    default:
        break;
    }
    if (!m_defaultValue.isEmpty())
        json.insert(QStringLiteral("default_value"), m_defaultValue);
    if (!m_value.isEmpty())
        json.insert(QStringLiteral("value"), m_value);
    return json;
}

bool StringToken::fromJSON(const QVariant &body)
{
    if (body.userType() != QMetaType::QVariantMap) {
        qWarning() << "StringToken::fromJSON - body is not an object:" << body.typeName();
        return false;
    }
    const QVariantMap json = body.toMap();
    m_type = typeFromString(json.value(QStringLiteral("type")).toString());
    switch (m_type) {
    case FixedText:
    case Time:
    case Metadata:
    case Channel:
        setFormat(json.value(QStringLiteral("format")).toString());
        break;
    case List:
        m_values = json.value(QStringLiteral("values")).toStringList();
        break;
    case Number:
        m_minimum = intOf(json, "minimum");
        m_maximum = intOf(json, "maximum");
        m_padding = checkedPadding(intOf(json, "padding"), "StringToken::fromJSON");
        break;
    case AutoIncrement:
        m_start = intOf(json, "start");
        m_counter = intOf(json, "counter");
        m_padding = checkedPadding(intOf(json, "padding"), "StringToken::fromJSON");
        break;
    default:
        break;
    }
    m_defaultValue = json.value(QStringLiteral("default_value")).toString();
    m_value = json.value(QStringLiteral("value")).toString();
    return true;
}

QVariantList StringToken::listToJSON(const QList<StringToken> &tokens)
{
    QVariantList list;
    for (const StringToken &token : tokens)
        list.append(token.toJSON());
    return list;
}

bool StringToken::listFromJSON(const QVariant &json, QList<StringToken> &tokens)
{
    tokens.clear();
    const QVariantList items = json.toList();
    for (const QVariant &item : items) {
        StringToken token;
        if (token.fromJSON(item))
            tokens.append(token);
    }
    return true;
}
