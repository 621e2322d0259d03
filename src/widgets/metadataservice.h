#pragma once

#include "data/customconfigurationdata.h"
#include "data/customfielddata.h"
#include "data/userdata.h"
#include "data/metadatamapping.h"
#include "data/customconfigurationbasicdetails.h"

#include <QImage>
#include <QList>

namespace Kelm {

//! The metadata-service calls the widgets make. The shared metadata client
//! implements it and registers itself; tests register fakes. Calls block, so the
//! widgets make them off the GUI thread. Each reports failure through \a ok.
class MetadataService
{
public:
    virtual ~MetadataService() = default;

    //! GET "/custom_metadata_configurations?basic=true".
    virtual QList<CustomMetaDataConfigurationBasicDetails> templateList(bool *ok) = 0;
    //! GET the template of that id.
    virtual CustomMetaDataConfigurationData configuration(int id, bool *ok) = 0;
    //! GET "/custom_metadata_fields?extends=all".
    virtual QList<CustomMetaDataFieldData> allCustomFields(bool *ok) = 0;
    //! GET "/metadata/mappings", those with the given manual-import and enabled flags.
    virtual QList<MetadataMapping> metadataMappings(bool allowManualImport, bool enabled, bool *ok) = 0;
    //! GET "/users?details=basic".
    virtual QList<UserData> usersBasicDetails(bool *ok) = 0;
    //! Sends the field's modified values; true on success.
    virtual bool updateCustomField(const CustomMetaDataFieldData &field) = 0;
    virtual CustomMetaDataFieldData customFieldById(int id, bool *ok) = 0;
    //! Uploads a changed thumbnail, then sends the user's modified fields; true on
    //! success, when the record's marks are cleared.
    virtual bool updateUser(UserData &user) = 0;
    //! The named thumbnail; a null image when it cannot be had.
    virtual QImage thumbnail(const QString &name) = 0;

    //! The registered service, or null. Not owned.
    static MetadataService *instance();
    static void setInstance(MetadataService *service);
};

} // namespace Kelm
