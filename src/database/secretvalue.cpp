/*
 * Wraps a value in a QVariant user type of its own, so that statement code can still bind it while
 * log text shows a mask. That type id is the only mark: secret() sets it, and isSecret() and
 * bindable() go by it.
 */
#include "database/secretvalue.h"

#include "util/secretmask.h"

#include <QDateTime>
#include <QStringList>

namespace Database {

namespace {
const char *const maskText = Util::secretMask;
}

QVariant secret(const QVariant &value)
{
    return QVariant::fromValue(SecretValue(value));
}

bool isSecret(const QVariant &value)
{
    return value.userType() == qMetaTypeId<SecretValue>();
}

// One layer is removed, so a value must not be wrapped twice.
QVariant bindable(const QVariant &value)
{
    return isSecret(value) ? value.value<SecretValue>().value() : value;
}

QString printableValues(const QVariantList &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const QVariant &value : values) {
        // Tested first, so that no later branch formats a wrapped value. Byte arrays show only
        // their size, as in "(7, NULL, <3 bytes>)".
        if (isSecret(value))
            parts << QLatin1String(maskText);
        else if (value.isNull())
            parts << QStringLiteral("NULL");
        else if (value.type() == QVariant::DateTime)
            parts << value.toDateTime().toString(Qt::ISODateWithMs);
        else if (value.type() == QVariant::ByteArray)
            parts << QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
        else
            parts << value.toString();
    }
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

} // namespace Database
