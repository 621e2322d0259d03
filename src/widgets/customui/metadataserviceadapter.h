#pragma once

#include "widgets/metadataservice.h"

namespace Metadata {
class JSONClient;
}

namespace Kelm {

//! Serves the widgets' metadata calls through a metadata client (by default the
//! shared one). Whoever creates the shared client installs an adapter with
//! MetadataService::setInstance. A call reports failure through \a ok when the
//! calling thread's last request failed.
class MetadataServiceAdapter : public MetadataService
{
public:
    //! \a client is not owned; null means the shared client of KelmAPI.
    explicit MetadataServiceAdapter(Metadata::JSONClient *client = nullptr);

    QList<CustomMetaDataConfigurationBasicDetails> templateList(bool *ok) override;
    CustomMetaDataConfigurationData configuration(int id, bool *ok) override;
    QList<CustomMetaDataFieldData> allCustomFields(bool *ok) override;
    QList<MetadataMapping> metadataMappings(bool allowManualImport, bool enabled, bool *ok) override;
    QList<UserData> usersBasicDetails(bool *ok) override;
    bool updateCustomField(const CustomMetaDataFieldData &field) override;
    CustomMetaDataFieldData customFieldById(int id, bool *ok) override;
    bool updateUser(UserData &user) override;
    QImage thumbnail(const QString &name) override;

private:
    Metadata::JSONClient *client() const;

    Metadata::JSONClient *m_client;
};

} // namespace Kelm
