#pragma once

#include "data/secretfield.h"
#include "data/systemdata.h"

#include <QHostAddress>
#include <QVariantMap>

// Readers and writers shared by the credential groups. The read* forms take a key
// only when the body holds it; the overwrite* forms are the groups' common rule:
// a key the body leaves out overwrites its field too (empty text, 0, the null
// address), so a group read again keeps nothing of an earlier read.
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

inline void overwriteText(const QVariantMap &json, const QString &key, QString &out)
{
    out = json.value(key).toString();
}

inline void overwriteInt(const QVariantMap &json, const QString &key, int &out)
{
    out = json.value(key).toInt();
}

inline void overwriteAddress(const QVariantMap &json, const QString &key, QHostAddress &out)
{
    out = QHostAddress(json.value(key).toString());
}

//! A secret the body leaves out is empty; the mask read back still means
//! "unchanged" (SecretMask::read).
inline void overwriteSecret(const QVariantMap &json, const QString &key, QString &out)
{
    if (!SecretMask::read(json, key, out) && !json.contains(key))
        out.clear();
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
