/*
 * Wraps a custom field definition and carries edits of its allowed values to the server. An edit
 * is merged into the local record first, written if the record is marked as modified, and then
 * replaced by what the server stored. The static readers go to the metadata service for
 * definitions and to the database for stored values.
 */
#include "widgets/customui/customfield.h"

#include "database/sqlcustommetadata.h"
#include "widgets/metadataservice.h"

#include <QtDebug>

#include <algorithm>

namespace Kelm {

CustomMetaDataField::Attributes CustomField::attributes() const
{
    // Without a server id the record's own flags are ignored and the field counts as editable.
    return m_data.hasID() ? m_data.attributes() : CustomMetaDataField::Editable;
}

bool CustomField::multiSelect() const
{
    return m_data.hasID() && m_data.multiSelect();
}

bool CustomField::setAllowedValues(const QStringList &texts)
{
    // A text the field already offers keeps its value record: its server id and its
    // picture would otherwise be dropped by a write that only meant to add or
    // remove other values. Each existing value serves one text at most.
    QList<CustomMetaDataFieldValuesDataValue> existing = m_data.allowedValues().values();
    // With A (id 1) and B (id 2) stored, the texts B, C give B with id 2 and a new C without an
    // id; A is left out.
    QList<CustomMetaDataFieldValuesDataValue> list;
    for (const QString &text : texts) {
        auto match = std::find_if(existing.begin(), existing.end(),
                                  [&text](const CustomMetaDataFieldValuesDataValue &v) { return v.value() == text; });
        if (match != existing.end()) {
            list.append(*match);
            // A used record is taken away, so the texts A, A with one stored A give that record
            // and a new one, not the same id twice.
            existing.erase(match);
            continue;
        }
        CustomMetaDataFieldValuesDataValue value;
        value.setValue(text);
        list.append(value);
    }
    CustomMetaDataFieldValuesData allowed = m_data.allowedValues();
    allowed.setValues(list);
    m_data.setAllowedValues(allowed);
    // Marks left by an earlier failed write count too, so repeating the same texts sends the
    // record again.
    if (!m_data.isModified())
        return true;
    MetadataService *service = MetadataService::instance();
    if (!service) {
        qWarning() << "CustomField::setAllowedValues - no metadata service";
        return false;
    }
    if (!service->updateCustomField(m_data)) {
        qWarning() << "CustomField::setAllowedValues - the server refused the field" << m_data.id();
        return false;
    }
    // New values have no id until the stored record is fetched.
    bool ok = false;
    const CustomMetaDataFieldData stored = service->customFieldById(m_data.id(), &ok);
    if (!ok || !stored.hasID()) {
        qWarning() << "CustomField::setAllowedValues - could not read back the field" << m_data.id()
                   << "- keeping it as sent";
        // The write went through, so the marks are cleared to keep the next call from sending it
        // again.
        m_data.clearModified();
        return false;
    }
    m_data = stored;
    return true;
}

QList<CustomMetaDataFieldData> CustomField::allFields()
{
    MetadataService *service = MetadataService::instance();
    if (!service) {
        qWarning() << "CustomField::allFields - no metadata service";
        return {};
    }
    bool ok = false;
    const QList<CustomMetaDataFieldData> fields = service->allCustomFields(&ok);
    if (!ok) {
        qWarning() << "CustomField::allFields - the custom fields could not be read";
        return {};
    }
    return fields;
}

QVariantMap CustomField::assetValues(int assetId, const QList<CustomMetaDataFieldData> &fields)
{
    return SQL::CustomMetaData::assetValues(assetId, fields, true);
}

QVariantMap CustomField::logEntryValues(int logEntryId, const QList<CustomMetaDataFieldData> &fields)
{
    return SQL::CustomMetaData::logEntryValues(logEntryId, fields);
}

} // namespace Kelm
