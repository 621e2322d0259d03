#pragma once

#include "data/fieldinfodata.h"

#include <QStringList>
#include <QUuid>

namespace Kelm {

//! One rule of a metadata mapping: where a value is found in the source (its match
//! criteria), which clip field receives it (a search-field number or a custom
//! field name), its type and text format, what happens to an existing value, and a
//! sample value from the file the mapping was built from.
class MetadataFieldMapping : public FieldInfoData
{
public:
    enum Field {
        IdField = 0, UuidField = 1, MatchCriteriaField = 2, FixedFieldField = 3, CustomFieldField = 4,
        AllowedValuesRuleField = 5, ValueFormatField = 6, ParentMappingIdField = 7, DisplayIndexField = 8,
        SampleValueField = 9, OverwriteBehaviourField = 10, TypeField = 11, InfoField = 12,
    };
    //! What happens when the clip already has a value.
    enum Overwrite { Append = 0, OverwriteValue = 1, KeepExisting = 2 };

    MetadataFieldMapping();

    QVariant toJSON(int flags = 0) const override;
    //! Always true.
    bool fromJSON(const QVariant &json) override;

    int id() const { return m_id; }
    QUuid uuid() const { return m_uuid; }
    int parentMappingId() const { return m_parentMappingId; }
    QString matchCriteria() const { return m_matchCriteria; }
    int fixedField() const { return m_fixedField; }
    QString customField() const { return m_customField; }
    int allowedValuesRule() const { return m_allowedValuesRule; }
    QString valueFormat() const { return m_valueFormat; }
    int displayIndex() const { return m_displayIndex; }
    int overwriteBehaviour() const { return m_overwriteBehaviour; }
    int type() const { return m_type; }
    //! The single sample text; empty when the record holds a list of samples.
    QString sampleValue() const { return m_multipleSamples ? QString() : m_sampleValue; }
    bool hasMultipleSamples() const { return m_multipleSamples; }
    QStringList sampleValues() const { return m_sampleValues; }

    void setMatchCriteria(const QString &criteria) { setField(m_matchCriteria, criteria, MatchCriteriaField); }
    void setAllowedValuesRule(int rule) { setField(m_allowedValuesRule, rule, AllowedValuesRuleField); }
    void setDisplayIndex(int index) { setField(m_displayIndex, index, DisplayIndexField); }
    void setOverwriteBehaviour(int behaviour) { setField(m_overwriteBehaviour, behaviour, OverwriteBehaviourField); }
    void setParentMappingId(int id) { setField(m_parentMappingId, id, ParentMappingIdField); }
    //! A fixed field takes its type from the search-field table and clears the
    //! custom field (unmarked); 0 leaves no type.
    void setFixedField(int field);
    //! A non-empty name clears the fixed field (unmarked) and the type.
    void setCustomField(const QString &name);
    void setId(int id) { m_id = id; }
    void setUuid(const QUuid &uuid) { m_uuid = uuid; }
    bool hasId() const { return m_id != -1 && !m_uuid.isNull(); }
    bool hasTarget() const { return m_fixedField != 0 || !m_customField.isEmpty(); }
    void clearSampleValues();
    //! Stores one sample text, marking it when it changes; whether a text may
    //! be stored for the type is the import's check (AssetIO::setSampleValue).
    void storeSampleValue(const QString &text);
    //! Stores the list found at one place as the samples, marking them when
    //! they change.
    void storeSampleValues(const QStringList &values);

private:
    int m_id = -1;
    QUuid m_uuid;
    int m_parentMappingId = -1;
    QString m_matchCriteria;
    int m_fixedField = 0;
    QString m_customField;
    int m_allowedValuesRule = 1;
    QString m_valueFormat;
    int m_displayIndex = 1;
    QString m_sampleValue;
    bool m_multipleSamples = false;
    QStringList m_sampleValues;
    int m_overwriteBehaviour = OverwriteValue;
    int m_type = 0;
};

} // namespace Kelm
