/*
 * Reads and writes one codec entry as a JSON object, with the wrapper as text outside and as a
 * number inside.
 */
#include "data/codecentry.h"

#include "util/wrappertype.h"

#include <QDebug>

namespace Kelm {

bool CodecEntry::fromJSON(const QVariant &value)
{
    if (value.userType() != QMetaType::QVariantMap) {
        qWarning() << "CodecEntry::fromJSON - body is not an object:" << value.typeName();
        return false;
    }
    const QVariantMap json = value.toMap();
    // A missing ID or name keeps its present value, while the wrapper below is converted on each
    // read, from an empty text if its key is missing.
    if (json.contains(QStringLiteral("codec_id")))
        m_codecID = json.value(QStringLiteral("codec_id")).toInt();
    if (json.contains(QStringLiteral("name")))
        m_name = json.value(QStringLiteral("name")).toString();
    m_wrapper = Util::WrapperType::fromString(json.value(QStringLiteral("wrapper")).toString());
    return true;
}

QVariant CodecEntry::toJSON() const
{
    QVariantMap json;
    if (m_codecID != -1)
        json.insert(QStringLiteral("codec_id"), m_codecID);
    if (!m_name.isEmpty())
        json.insert(QStringLiteral("name"), m_name);
    json.insert(QStringLiteral("wrapper"), Util::WrapperType::displayName(m_wrapper));
    return json;
}

} // namespace Kelm
