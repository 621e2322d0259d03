#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>

namespace Consul {

//! One entry of the agent's key-value store.
class KeyData
{
public:
    virtual ~KeyData() = default;

    //! Clears the record, then reads "Key", "Value" (Base64 of JSON text) and
    //! "Session". Always true.
    bool fromVariant(const QVariant &value);
    bool isValid() const { return !m_key.isEmpty(); }

    QString key() const { return m_key; }
    QVariant value() const { return m_value; }
    //! Null while nobody holds the key's lock.
    QUuid session() const { return m_session; }

private:
    QString m_key;
    QVariant m_value;
    QUuid m_session;
};

} // namespace Consul
