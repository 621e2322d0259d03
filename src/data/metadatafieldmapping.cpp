#include "data/metadatafieldmapping.h"

#include "data/searchfield.h"

#include <QDebug>
#include <QMetaType>

namespace Kelm {

namespace {

using Mapping = MetadataFieldMapping;

const QHash<int, QString> &fieldKeys()
{
    static const QHash<int, QString> keys{
        { Mapping::IdField, QStringLiteral("metadata_field_mapping_id") },
        { Mapping::UuidField, QStringLiteral("metadata_field_mapping_uuid") },
        { Mapping::MatchCriteriaField, QStringLiteral("match_criteria") },
        { Mapping::FixedFieldField, QStringLiteral("fixed_field") },
        { Mapping::CustomFieldField, QStringLiteral("custom_field") },
        { Mapping::AllowedValuesRuleField, QStringLiteral("allowed_values_rule") },
        { Mapping::ValueFormatField, QStringLiteral("value_format") },
        { Mapping::ParentMappingIdField, QStringLiteral("parent_mapping_id") },
        { Mapping::DisplayIndexField, QStringLiteral("display_index") },
        { Mapping::SampleValueField, QStringLiteral("sample_value") },
        { Mapping::OverwriteBehaviourField, QStringLiteral("overwrite_behaviour") },
        { Mapping::TypeField, QStringLiteral("type") },
        { Mapping::InfoField, QStringLiteral("info") },
    };
    return keys;
}

const QHash<QString, int> &keyFields()
{
    static const QHash<QString, int> fields = FieldInfoData::invertKeys(fieldKeys());
    return fields;
}

} // namespace

MetadataFieldMapping::MetadataFieldMapping() : FieldInfoData(InfoField, fieldKeys(), keyFields()) {}

void MetadataFieldMapping::setFixedField(int field)
{
    if (field == m_fixedField)
        return;
    m_fixedField = field;
    markModified(FixedFieldField);
    if (field != 0) {
        m_type = Search::fieldMetaType(field);
        m_customField.clear();
    } else {
        m_type = 0;
    }
}

void MetadataFieldMapping::setCustomField(const QString &name)
{
    qDebug() << "set custom field:" << name;
    if (name == m_customField)
        return;
    m_customField = name;
    markModified(CustomFieldField);
    m_type = 0;
    if (!name.isEmpty())
        m_fixedField = 0;
}

void MetadataFieldMapping::clearSampleValues()
{
    m_sampleValue.clear();
    m_sampleValues.clear();
    m_multipleSamples = false;
}

void MetadataFieldMapping::storeSampleValue(const QString &text)
{
    if (text == m_sampleValue)
        return;
    m_sampleValue = text;
    markModified(SampleValueField);
}

void MetadataFieldMapping::storeSampleValues(const QStringList &values)
{
    // While no list is held the samples count as an empty list: an empty list
    // then leaves the single sample as it is.
    if (values == (m_multipleSamples ? m_sampleValues : QStringList()))
        return;
    markModified(SampleValueField);
    m_sampleValue.clear();
    m_multipleSamples = true;
    m_sampleValues = values;
}

QVariant MetadataFieldMapping::toJSON(int flags) const
{
    QVariantMap json;
    if (m_id != -1)
        json.insert(fieldKeys().value(IdField), m_id);
    if (!m_uuid.isNull())
        json.insert(fieldKeys().value(UuidField), uuidText(m_uuid));
    auto put = [&](int field, const QVariant &value) {
        if (writes(flags, field))
            json.insert(fieldKeys().value(field), value);
    };
    put(ParentMappingIdField, m_parentMappingId);
    put(MatchCriteriaField, m_matchCriteria);
    put(FixedFieldField, m_fixedField == 0 ? QStringLiteral("NO_FIELD") : Search::fieldsString(m_fixedField));
    put(CustomFieldField, m_customField);
    put(AllowedValuesRuleField, m_allowedValuesRule);
    put(ValueFormatField, m_valueFormat);
    put(DisplayIndexField, m_displayIndex);
    put(SampleValueField, sampleValue());
    put(OverwriteBehaviourField, m_overwriteBehaviour);
    if (json.contains(fieldKeys().value(FixedFieldField)) || json.contains(fieldKeys().value(CustomFieldField)))
        json.insert(fieldKeys().value(TypeField),
                    m_type == 0 ? QString() : QString::fromLatin1(QMetaType::typeName(m_type)));
    infoToJSON(json, flags);
    return json;
}

bool MetadataFieldMapping::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    m_id = -1;
    readInt(json, fieldKeys().value(IdField), m_id);
    m_uuid = QUuid();
    if (json.contains(fieldKeys().value(UuidField)))
        m_uuid = QUuid(json.value(fieldKeys().value(UuidField)).toString());
    if (readInt(json, fieldKeys().value(ParentMappingIdField), m_parentMappingId))
        markModified(ParentMappingIdField);
    readField(json, fieldKeys().value(MatchCriteriaField), m_matchCriteria, MatchCriteriaField);
    const auto fixed = json.constFind(fieldKeys().value(FixedFieldField));
    if (fixed != json.constEnd()) {
        m_fixedField = int(Search::fieldFromString(fixed->toString()));
        markModified(FixedFieldField);
    }
    readField(json, fieldKeys().value(CustomFieldField), m_customField, CustomFieldField);
    readField(json, fieldKeys().value(ValueFormatField), m_valueFormat, ValueFormatField);
    if (readInt(json, fieldKeys().value(DisplayIndexField), m_displayIndex))
        markModified(DisplayIndexField);
    readField(json, fieldKeys().value(SampleValueField), m_sampleValue, SampleValueField);
    for (int field : { int(AllowedValuesRuleField), int(OverwriteBehaviourField) }) {
        const auto it = json.constFind(fieldKeys().value(field));
        if (it == json.constEnd())
            continue;
        int &member = field == AllowedValuesRuleField ? m_allowedValuesRule : m_overwriteBehaviour;
        if (it->isNull()) {
            member = 1;
        } else if (readInt(json, it.key(), member)) {
            markModified(field);
        }
    }
    const auto type = json.constFind(fieldKeys().value(TypeField));
    if (type != json.constEnd())
        m_type = type->toString().isEmpty() ? 0 : QMetaType::type(type->toString().toLatin1().constData());
    infoFromJSON(json);
    return true;
}

} // namespace Kelm
