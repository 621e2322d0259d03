#include "widgets/customui/customconfiguration.h"

#include "widgets/metadataservice.h"

#include <QtDebug>

namespace Kelm {

CustomConfiguration::CustomConfiguration(int id)
{
    MetadataService *service = MetadataService::instance();
    if (!service) {
        qWarning() << "CustomConfiguration - no metadata service to load template" << id;
        return;
    }
    bool ok = false;
    CustomMetaDataConfigurationData data = service->configuration(id, &ok);
    if (ok)
        m_data = data;
}

} // namespace Kelm
