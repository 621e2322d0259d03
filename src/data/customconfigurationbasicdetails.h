#pragma once

#include <QString>
#include <QVariantMap>

namespace Kelm {

//! The basic details of one metadata template, as the template list lists them.
struct CustomMetaDataConfigurationBasicDetails
{
    qint32 configurationId = -1;
    QString name;
    bool isDefault = false;
    bool isEnabled = true;
    bool isPublic = true;

    //! Reads "configuration_id", "name", "is_default", "is_enabled" and
    //! "is_public"; a missing key reads as 0, empty text or false. Never refused.
    static CustomMetaDataConfigurationBasicDetails fromJSON(const QVariantMap &map);

    bool operator==(const CustomMetaDataConfigurationBasicDetails &o) const
    {
        return configurationId == o.configurationId && name == o.name && isDefault == o.isDefault
               && isEnabled == o.isEnabled && isPublic == o.isPublic;
    }
    bool operator!=(const CustomMetaDataConfigurationBasicDetails &o) const { return !(*this == o); }
};

} // namespace Kelm
