#pragma once

#include "data/customfielddata.h"

#include <QVariantMap>

namespace Kelm {

//! A handle around a copy of one custom-field definition. Copies are independent;
//! a handle belongs to the thread that holds it.
class CustomField
{
public:
    //! The record's defaults: not valid.
    CustomField() = default;
    explicit CustomField(const CustomMetaDataFieldData &definition) : m_data(definition) {}
    CustomField(const CustomField &) = default;
    CustomField &operator=(const CustomField &) = default;
    virtual ~CustomField() = default;

    //! True once the field has a server id (above 0).
    bool isValid() const { return m_data.hasID(); }
    QString dbKey() const { return m_data.dbKey(); }
    QString name() const { return m_data.name(); }
    int type() const { return m_data.type(); }
    //! Editable (0) for a field that has no id yet.
    CustomMetaDataField::Attributes attributes() const;
    //! False for a field that has no id yet.
    bool multiSelect() const;
    CustomMetaDataFieldValuesData allowedValues() const { return m_data.allowedValues(); }
    const CustomMetaDataFieldData &data() const { return m_data; }
    CustomMetaDataFieldData &data() { return m_data; }

    //! Replaces the allowed values by one value per text, in that order. A text
    //! that names a value the field already has keeps that value (its server id and
    //! picture), so giving the current texts changes nothing. When the record then
    //! carries change marks it is written to the metadata service and read back,
    //! so new values get their ids. False when there is no service or the write
    //! failed (the changed record keeps its marks for another try) or the read-back
    //! failed (the record as sent is kept, without marks: the server has it).
    bool setAllowedValues(const QStringList &texts);

    //! Every custom field definition of the server, of all kinds; empty (with a
    //! warning) when there is no metadata service or the request failed. Blocks.
    static QList<CustomMetaDataFieldData> allFields();
    //! The stored values of an asset for those fields, keyed by db_key; a field
    //! without a stored value reads as its type's default. Empty for an id that is
    //! no database id or an empty field list. Runs on the calling thread's connection.
    static QVariantMap assetValues(int assetId, const QList<CustomMetaDataFieldData> &fields);
    //! The same for a log entry.
    static QVariantMap logEntryValues(int logEntryId, const QList<CustomMetaDataFieldData> &fields);

private:
    CustomMetaDataFieldData m_data;
};

} // namespace Kelm
