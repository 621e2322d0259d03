#include "data/fieldinfodata.h"

namespace Kelm {

namespace {

QString statusName(int status)
{
    switch (status) {
    case FieldInfoData::Error:
        return QStringLiteral("error");
    case FieldInfoData::Warning:
        return QStringLiteral("warning");
    default:
        return QStringLiteral("unknown");
    }
}

int statusFromName(const QString &name)
{
    if (name == QLatin1String("error"))
        return FieldInfoData::Error;
    if (name == QLatin1String("warning"))
        return FieldInfoData::Warning;
    return FieldInfoData::Unknown;
}

const QString infoKey = QStringLiteral("info");

} // namespace

FieldInfoData::FieldInfoData(int ownField, const QHash<int, QString> &fieldKeys, const QHash<QString, int> &keyFields)
    : m_ownField(ownField), m_fieldKeys(&fieldKeys), m_keyFields(&keyFields)
{
}

QHash<QString, int> FieldInfoData::invertKeys(const QHash<int, QString> &fieldKeys)
{
    QHash<QString, int> inverse;
    for (auto it = fieldKeys.cbegin(); it != fieldKeys.cend(); ++it)
        inverse.insert(it.value(), it.key());
    return inverse;
}

QVariant FieldInfoData::toJSON(int flags) const
{
    QVariantMap json;
    infoToJSON(json, flags);
    return json;
}

bool FieldInfoData::fromJSON(const QVariant &json)
{
    infoFromJSON(json.toMap());
    return true;
}

void FieldInfoData::setFieldInfo(int field, Status status, const QString &message)
{
    m_info[field].insert(status, message);
    markModified(m_ownField);
}

void FieldInfoData::clearFieldInfo()
{
    m_info.clear();
    unmarkModified(m_ownField);
}

QList<int> FieldInfoData::fieldsWithStatus(Status status) const
{
    QList<int> fields;
    for (auto it = m_info.cbegin(); it != m_info.cend(); ++it) {
        if (it->contains(status))
            fields.append(it.key());
    }
    return fields;
}

void FieldInfoData::infoToJSON(QVariantMap &json, int flags) const
{
    if (!writes(flags, m_ownField))
        return;
    QVariantMap info;
    for (auto it = m_info.cbegin(); it != m_info.cend(); ++it) {
        QVariantMap messages;
        for (auto m = it->cbegin(); m != it->cend(); ++m)
            messages.insert(statusName(m.key()), m.value());
        info.insert(m_fieldKeys->value(it.key()), messages);
    }
    json.insert(infoKey, info);
}

void FieldInfoData::infoFromJSON(const QVariantMap &json)
{
    m_info.clear();
    unmarkModified(m_ownField);
    const auto it = json.constFind(infoKey);
    if (it == json.constEnd())
        return;
    const QVariantMap info = it->toMap();
    for (auto field = info.cbegin(); field != info.cend(); ++field) {
        const int number = m_keyFields->value(field.key(), -1);
        const QVariantMap messages = field->toMap();
        for (auto m = messages.cbegin(); m != messages.cend(); ++m)
            m_info[number].insert(statusFromName(m.key()), m->toString());
    }
    markModified(m_ownField);
}

} // namespace Kelm
