#pragma once

#include "data/customfielddata.h"

namespace Kelm {

//! A handle around a copy of one custom-field definition.
class CustomField
{
public:
    CustomField() = default;
    explicit CustomField(const CustomMetaDataFieldData &definition) : m_data(definition) {}

    const CustomMetaDataFieldData &data() const { return m_data; }
    bool isValid() const { return m_data.hasID(); }
    int type() const { return m_data.type(); }
    //! Editable for a field that has no id yet.
    CustomMetaDataField::Attributes attributes() const;
    //! False for a field that has no id yet.
    bool isMultiSelect() const;
    CustomMetaDataFieldValuesData allowedValues() const { return m_data.allowedValues(); }
    //! Replaces the allowed values by one text value each and, when that changed
    //! them, writes the field to the metadata service and reads it back. False when
    //! there is no service or the write or the read-back failed.
    bool setValues(const QStringList &values);

private:
    CustomMetaDataFieldData m_data;
};

} // namespace Kelm
