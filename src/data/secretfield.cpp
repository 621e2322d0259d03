#include "data/secretfield.h"

#include "util/secretmask.h"

#include "data/systemdata.h"

namespace Kelm::SecretMask {

QString mask()
{
    return QLatin1String(Util::secretMask);
}

QVariant toJSON(const QString &secret, int flags)
{
    if (flags & SystemData::MaskSecrets)
        return mask();
    return SystemData::stringToVariant(secret);
}

bool read(const QVariantMap &json, const QString &key, QString &out)
{
    const auto it = json.constFind(key);
    if (it == json.constEnd())
        return false;
    const QString text = it->toString();
    if (text == mask())
        return false;
    out = text;
    return true;
}

} // namespace Kelm::SecretMask
