#pragma once

#include "data/secretfield.h"
#include "data/systemdata.h"

#include <QHostAddress>
#include <QVariantMap>

// Readers and writers shared by the credential groups. A key the body leaves out
// keeps the field as it is, so a default survives a partial body.
namespace Kelm::CredentialFields {

inline void readText(const QVariantMap &json, const QString &key, QString &out)
{
    const auto it = json.constFind(key);
    if (it != json.constEnd())
        out = it->toString();
}

inline void readInt(const QVariantMap &json, const QString &key, int &out)
{
    const auto it = json.constFind(key);
    if (it != json.constEnd())
        out = it->toInt();
}

inline void readBool(const QVariantMap &json, const QString &key, bool &out)
{
    const auto it = json.constFind(key);
    if (it != json.constEnd())
        out = it->toBool();
}

inline void readAddress(const QVariantMap &json, const QString &key, QHostAddress &out)
{
    const auto it = json.constFind(key);
    if (it != json.constEnd())
        out = QHostAddress(it->toString());
}

inline QVariant text(const QString &value)
{
    return SystemData::stringToVariant(value);
}

inline QVariant address(const QHostAddress &value)
{
    return value.isNull() ? QVariant() : QVariant(value.toString());
}

inline QVariant secret(const QString &value, int flags)
{
    return SecretMask::toJSON(value, flags);
}

} // namespace Kelm::CredentialFields
