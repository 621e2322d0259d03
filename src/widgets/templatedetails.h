#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace Kelm {

//! The basic details of one metadata template, as the template list lists them.
struct CustomMetaDataConfigurationBasicDetails
{
    qint32 configurationId = -1;
    QString name;
    bool isDefault = false;
    bool isEnabled = true;
    bool isPublic = true;

    //! Reads the keys of the same names; a missing key keeps its default.
    static CustomMetaDataConfigurationBasicDetails fromJSON(const QVariantMap &map);

    bool operator==(const CustomMetaDataConfigurationBasicDetails &o) const
    {
        return configurationId == o.configurationId && name == o.name && isDefault == o.isDefault
               && isEnabled == o.isEnabled && isPublic == o.isPublic;
    }
    bool operator!=(const CustomMetaDataConfigurationBasicDetails &o) const { return !(*this == o); }
};

} // namespace Kelm
