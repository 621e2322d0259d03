#pragma once

#include <QMetaType>
#include <QVariant>

namespace Database {

//! A bound statement value that must never appear in a log line (a password, a
//! stored setting). The statement gets the wrapped value; every printed form of
//! the bind values shows "******" in its place.
class SecretValue
{
public:
    SecretValue() = default;
    explicit SecretValue(const QVariant &value) : m_value(value) {}
    QVariant value() const { return m_value; }
    bool operator==(const SecretValue &other) const { return m_value == other.m_value; }

private:
    QVariant m_value;
};

//! Wraps a value so that it is bound as itself but printed masked.
QVariant secret(const QVariant &value);

//! The value to bind: a secret unwrapped, anything else as it is.
QVariant bindable(const QVariant &value);

//! True for a value made by secret().
bool isSecret(const QVariant &value);

//! The bind values as the log lines print them: in parentheses, separated by
//! ", ", secrets masked.
QString printableValues(const QVariantList &values);

} // namespace Database

Q_DECLARE_METATYPE(Database::SecretValue)
