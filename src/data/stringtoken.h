#pragma once

#include <QList>
#include <QStringList>
#include <QMetaType>
#include <QVariant>

#include <limits>

//! One token of a clip naming template; the tokens' texts, joined, make a name.
class StringToken
{
public:
    enum Type { Invalid = 0, FreeText = 1, FixedText = 2, List = 3, Number = 4, Time = 5, Metadata = 6,
                AutoIncrement = 7, Channel = 8 };

    //! The widest padding a token keeps: the longest file name (bytes) of the file systems.
    static constexpr int maxPadding = 255;

    StringToken() = default;
    StringToken(Type type, const QString &text, const QStringList &values, const QString &defaultValue);

    static StringToken freeTextToken(const QString &defaultValue);
    static StringToken fixedTextToken(const QString &text);
    static StringToken listToken(const QStringList &values, const QString &defaultValue);
    static StringToken numberToken(int minimum, int maximum, int padding, int defaultNumber);
    static StringToken timeToken(const QString &format);
    static StringToken metadataToken(const QString &fieldName);
    static StringToken autoIncrementToken(int start, int padding);

    Type type() const { return m_type; }
    QString format() const { return m_format; }
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QStringList values() const { return m_values; }
    QString defaultValue() const { return m_defaultValue; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int padding() const { return m_padding; }
    int counter() const { return m_counter; }
    int start() const { return m_start; }

    bool operator==(const StringToken &other) const;
    bool operator!=(const StringToken &other) const { return !(*this == other); }

    void setValue(const QString &value);
    void setLabel(const QString &label) { m_label = label; }
    //! Adds one to the counter; at the largest int it stays there.
    void increment()
    {
        if (m_counter < std::numeric_limits<int>::max())
            ++m_counter;
    }
    QString numberText() const;
    bool isCustomFieldToken() const { return m_type == Metadata && m_customField; }
    QString text() const;

    static QString joinTokens(const QList<StringToken> &tokens);
    static QString typeToString(int type);
    static Type typeFromString(const QString &text);

    QVariant toJSON() const;
    bool fromJSON(const QVariant &json);
    static QVariantList listToJSON(const QList<StringToken> &tokens);
    static bool listFromJSON(const QVariant &json, QList<StringToken> &tokens);

private:
    void setFormat(const QString &format);

    Type m_type = Invalid;
    QString m_format;
    QString m_label;
    QString m_value;
    QStringList m_values;
    QString m_defaultValue;
    int m_minimum = 0;
    int m_maximum = 9999;
    int m_padding = 0;
    int m_counter = 1;
    int m_start = 1;
    bool m_customField = false;
};
Q_DECLARE_METATYPE(StringToken)
