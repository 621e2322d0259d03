/*
 * Loads one metadata template by id through the metadata service and filters its fields for those
 * that must be filled in.
 */
#include "widgets/customui/customconfiguration.h"

#include "widgets/metadataservice.h"

#include <QtDebug>

namespace Kelm {

// Each failure path leaves the default data in place, so isValid() is false afterwards.
CustomConfiguration::CustomConfiguration(int id)
{
    if (id <= 0)
        return;
    MetadataService *service = MetadataService::instance();
    if (!service) {
        qWarning() << "CustomConfiguration - no metadata service to load template" << id;
        return;
    }
    bool ok = false;
    CustomMetaDataConfigurationData data = service->configuration(id, &ok);
    // The result is taken over on success alone, so nothing from a failed request gets in.
    if (ok)
        m_data = data;
    else
        qWarning() << "CustomConfiguration - could not load template" << id;
}

QList<CustomMetaDataFieldData> CustomConfiguration::requiredFields(int extends) const
{
    QList<CustomMetaDataFieldData> required;
    for (const CustomMetaDataFieldData &field : m_data.fieldsExtending(extends)) {
        if (field.requiredField())
            required.append(field);
    }
    return required;
}

} // namespace Kelm
