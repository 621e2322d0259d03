#include "widgets/customui/customfield.h"

#include "widgets/metadataservice.h"

#include <QtDebug>

namespace Kelm {

CustomMetaDataField::Attributes CustomField::attributes() const
{
    return m_data.hasID() ? m_data.attributes() : CustomMetaDataField::Editable;
}

bool CustomField::isMultiSelect() const
{
    return m_data.hasID() && m_data.multiSelect();
}

bool CustomField::setValues(const QStringList &values)
{
    QList<CustomMetaDataFieldValuesDataValue> list;
    for (const QString &text : values) {
        CustomMetaDataFieldValuesDataValue value;
        value.setValue(text);
        list.append(value);
    }
    CustomMetaDataFieldValuesData allowed = m_data.allowedValues();
    allowed.setValues(list);
    m_data.setAllowedValues(allowed);
    if (!m_data.isModified())
        return true;
    MetadataService *service = MetadataService::instance();
    if (!service) {
        qWarning() << "CustomField::setValues - no metadata service";
        return false;
    }
    if (!service->updateCustomField(m_data)) {
        qWarning() << "CustomField::setValues - the server refused the field" << m_data.id();
        return false;
    }
    bool ok = false;
    const CustomMetaDataFieldData stored = service->customFieldById(m_data.id(), &ok);
    if (!ok) {
        qWarning() << "CustomField::setValues - could not read back the field" << m_data.id();
        return false;
    }
    m_data = stored;
    return true;
}

} // namespace Kelm
