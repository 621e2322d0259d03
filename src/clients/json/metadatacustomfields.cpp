// Custom metadata fields, templates and mappings of the metadata client.

#include "clients/json/metadatajsonclient_p.h"

#include "util/json.h"

namespace Metadata {

// The type of the key chooses the lookup: an integer is an id, a byte array a uuid, a string a
// name. A uuid passed as a string is therefore searched for as a name, unlike in getImage.
Kelm::CustomMetaDataFieldData JSONClient::getCustomMetaDataField(const QVariant &key)
{
    Util::JSONClientLastError scope(this);
    QString path;
    switch (key.type()) {
    case QVariant::Int:
        if (key.toInt() > 0)
            path = idPath("/custom_metadata_fields/%1", key.toInt());
        break;
    case QVariant::ByteArray: {
        // Expects the uuid's text form in the array; sixteen raw bytes would not parse and give a
        // null uuid.
        const QUuid uuid(key.toByteArray());
        if (!uuid.isNull())
            path = uuidPath("/custom_metadata_fields/%1", uuid);
        break;
    }
    case QVariant::String:
        // The name is percent-encoded, so "Scene 1&2" becomes "name=Scene%201%262" and stays one
        // value. An empty name still sends a request.
        path = QStringLiteral("/custom_metadata_fields?")
            + encodedQuery({ { QStringLiteral("name"), key.toString() } });
        break;
    default:
        break;
    }
    // An empty path means that the key named nothing to look for, so no request is made.
    if (path.isEmpty())
        return Kelm::CustomMetaDataFieldData();
    return readOne<Kelm::CustomMetaDataFieldData>(path, scope);
}

Kelm::CustomMetaDataFieldData JSONClient::getCustomMetaDataFieldById(int id)
{
    return getCustomMetaDataField(QVariant(id));
}

QList<Kelm::CustomMetaDataFieldData> JSONClient::getAllCustomMetaDataFields()
{
    Util::JSONClientLastError scope(this);
    return getCustomMetaDataFieldsExtending(QStringLiteral("all"), scope);
}

// Works in the caller's error scope instead of opening one, so a failed request is reported there
// while the result is just an empty list.
QList<Kelm::CustomMetaDataFieldData> JSONClient::getCustomMetaDataFieldsExtending(const QString &extension,
                                                                                  Util::JSONClientLastError &scope)
{
    QByteArray reply;
    const QString path =
        QStringLiteral("/custom_metadata_fields?") + encodedQuery({ { QStringLiteral("extends"), extension } });
    if (!doGet(path, scope, reply))
        return {};
    return readList<Kelm::CustomMetaDataFieldData>(parseList(reply));
}

bool JSONClient::updateCustomMetaDataField(Kelm::CustomMetaDataFieldData &field, bool whole)
{
    Util::JSONClientLastError scope(this);
    // 0 lifts the limit to marked fields, so the record is sent whether or not its fields were
    // changed.
    const int flags = whole ? 0 : Kelm::SystemData::ModifiedOnly;
    QByteArray reply;
    if (!doPut(idPath("/custom_metadata_fields/%1", field.id()), scope, Util::JSON::toJson(field.toJSON(flags)),
               reply))
        return false;
    // Reached only after a successful PUT; on failure the marks stay, so the next partial update
    // still carries the changes.
    field.clearModified();
    return true;
}

Kelm::CustomMetaDataConfigurationData JSONClient::getCustomMetaDataConfiguration(int id, bool sort)
{
    Util::JSONClientLastError scope(this);
    if (id < 1)
        return Kelm::CustomMetaDataConfigurationData();
    // The true asks readOne to clear the record's marks whatever the result, so a freshly read
    // template does not count as modified.
    return readOne<Kelm::CustomMetaDataConfigurationData>(
        QStringLiteral("/custom_metadata_configurations/%1?sort=%2").arg(id).arg(boolText(sort)), scope, true);
}

QList<Kelm::CustomMetaDataConfigurationBasicDetails> JSONClient::getAllCustomMetaDataConfigurationsBasicDetails()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/custom_metadata_configurations?basic=true"), scope, reply))
        return {};
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> list;
    for (const QVariant &element : Util::JSON::toVariant(reply).toList())
        list.append(Kelm::CustomMetaDataConfigurationBasicDetails::fromJSON(element.toMap()));
    return list;
}

QList<Kelm::MetadataMapping> JSONClient::getMetadataMappings(bool allowManualImport, bool enabled)
{
    Util::JSONClientLastError scope(this);
    QList<Kelm::MetadataMapping> kept;
    for (const Kelm::MetadataMapping &mapping :
         getRecordList<Kelm::MetadataMapping>(QStringLiteral("/metadata/mappings"), scope)) {
        // The service sends all mappings and the choice is made here. Both flags must match
        // exactly: false and false keep only mappings with both switched off, not every mapping.
        if (mapping.allowManualImport() == allowManualImport && mapping.enabled() == enabled)
            kept.append(mapping);
    }
    return kept;
}

} // namespace Metadata
