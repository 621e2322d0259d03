/*
 * Forwards metadata requests to a client and, for reads other than thumbnails, turns the client's
 * error state into the caller's ok flag. The updates return the client's own result instead.
 * Requests get their client through client(), so a given one and the shared one take the same
 * path.
 */
#include "widgets/customui/metadataserviceadapter.h"

#include "clients/json/kelmapi.h"

namespace Kelm {

namespace {

// The argument runs the request before this body starts, so hasError() speaks of that request;
// another one in between would hide its outcome.
template<typename T>
T reported(T result, bool *ok)
{
    if (ok)
        *ok = !Util::JSONClient::hasError();
    return result;
}

} // namespace

MetadataServiceAdapter::MetadataServiceAdapter(Metadata::JSONClient *client) : m_client(client) {}

Metadata::JSONClient *MetadataServiceAdapter::client() const
{
    // The shared client is looked up at each call, not when the adapter is constructed.
    return m_client ? m_client : KelmAPI::client();
}

QList<CustomMetaDataConfigurationBasicDetails> MetadataServiceAdapter::templateList(bool *ok)
{
    return reported(client()->getAllCustomMetaDataConfigurationsBasicDetails(), ok);
}

CustomMetaDataConfigurationData MetadataServiceAdapter::configuration(int id, bool *ok)
{
    return reported(client()->getCustomMetaDataConfiguration(id, true), ok);
}

QList<CustomMetaDataFieldData> MetadataServiceAdapter::allCustomFields(bool *ok)
{
    return reported(client()->getAllCustomMetaDataFields(), ok);
}

QList<MetadataMapping> MetadataServiceAdapter::metadataMappings(bool allowManualImport, bool enabled, bool *ok)
{
    return reported(client()->getMetadataMappings(allowManualImport, enabled), ok);
}

QList<UserData> MetadataServiceAdapter::usersBasicDetails(bool *ok)
{
    return reported(client()->getAllUsersBasicDetails(), ok);
}

bool MetadataServiceAdapter::updateCustomField(const CustomMetaDataFieldData &field)
{
    // The client is handed a copy, so the caller's field stays as it was.
    CustomMetaDataFieldData sent = field;
    return client()->updateCustomMetaDataField(sent, false);
}

CustomMetaDataFieldData MetadataServiceAdapter::customFieldById(int id, bool *ok)
{
    return reported(client()->getCustomMetaDataFieldById(id), ok);
}

bool MetadataServiceAdapter::updateUser(UserData &user)
{
    return client()->updateUser(user);
}

QImage MetadataServiceAdapter::thumbnail(const QString &name)
{
    return client()->getThumbnail(name);
}

} // namespace Kelm
