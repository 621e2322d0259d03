/*
 * Holds the asset fields that other records embed, and converts them to and from JSON. AssetData
 * marks fields as they are set or read, and toJSON uses those marks together with the flags to
 * choose what to write. A few entries, such as the type and the associated assets, follow rules of
 * their own. AssetSystemData wraps one AssetData under the "asset" key for the classes built on
 * it. The key constants and the type table serve both directions, so reading and writing stay in
 * step.
 */
#include "data/assetdata.h"

#include "data/resourcelocation.h"

namespace Kelm {

namespace {

struct TypeName {
    AssetData::AssetType type;
    const char *text;
};

// Searched in both directions by the two functions below. A new asset type needs an entry here, or
// it is written as "unknown" and its text is not recognised.
const TypeName kTypeNames[] = {
    {AssetData::Unknown, "unknown"},  {AssetData::File, "file"},
    {AssetData::Image, "image"},      {AssetData::Clip, "clip"},
    {AssetData::LogEntry, "log entry"}, {AssetData::Marker, "marker"},
    {AssetData::Sequence, "sequence"}, {AssetData::Project, "project"},
    {AssetData::MediaSpace, "mediaspace"}, {AssetData::User, "user"},
};

const QString kAsset = QStringLiteral("asset");
const QString kAssetID = QStringLiteral("asset_id");
const QString kAssetType = QStringLiteral("asset_type");
const QString kAssetTypeText = QStringLiteral("asset_type_text");
const QString kAssetTypeID = QStringLiteral("asset_type_id");
const QString kComment = QStringLiteral("comment");
const QString kComments = QStringLiteral("comments");
const QString kThumbnail = QStringLiteral("thumbnail");
const QString kThumbnailPath = QStringLiteral("thumbnail_path");
const QString kUuid = QStringLiteral("uuid");
const QString kLastModified = QStringLiteral("last_modified");
const QString kRevision = QStringLiteral("revision");
const QString kOriginSite = QStringLiteral("origin_site");
const QString kAssociated = QStringLiteral("associated_assets");
const QString kNleID = QStringLiteral("nle_id");
const QString kAssetVersion = QStringLiteral("asset_version");
const QString kVersionCreation = QStringLiteral("version_creation_time");
const QString kVersionCollection = QStringLiteral("version_collection_uuid");
const QString kVendorData = QStringLiteral("vendor_data");

} // namespace

// The match is exact and case-sensitive: "clip" is found, while "Clip" gives a warning and
// Unknown.
AssetData::AssetType AssetData::typeFromString(const QString &text)
{
    for (const TypeName &entry : kTypeNames) {
        if (text == QLatin1String(entry.text))
            return entry.type;
    }
    qWarning() << "unknown type of asset" << text;
    return Unknown;
}

// Takes an int, so a number outside the enum can be passed; it gives a warning and "unknown".
QString AssetData::typeToString(int type)
{
    for (const TypeName &entry : kTypeNames) {
        if (type == entry.type)
            return QString::fromLatin1(entry.text);
    }
    qWarning() << "unknown type of asset" << type;
    return QStringLiteral("unknown");
}

void AssetData::setAssetType(AssetType type)
{
    if (type == m_assetType)
        return;
    m_assetType = type;
    // The type id went with the old type, so it is dropped. The early return above keeps it when
    // the type does not change.
    m_assetTypeID = -1;
    markModified(AssetTypeField);
}

void AssetData::setThumbnailImage(const QImage &image)
{
    m_thumbnailImage = image;
    markModified(ThumbnailField);
}

void AssetData::setUuid(const QUuid &uuid)
{
    if (uuid == m_uuid)
        return;
    // Setting the first uuid or clearing it is silent; swapping one real uuid for another is
    // warned about and still done.
    if (!m_uuid.isNull() && !uuid.isNull())
        qWarning() << "AssetData::setUuid replacing non-null uuid";
    m_uuid = uuid;
    markModified(UuidField);
}

// The copy is made non-local whatever the given site says; the caller's object is not touched. No
// field is marked, because toJSON writes the origin site without asking for a mark.
void AssetData::setOriginSite(const SiteData &site)
{
    m_originSite = site;
    m_originSite.setIsLocal(false);
}

void AssetData::setAssociatedAssets(const QList<int> &ids)
{
    m_associatedAssets = ids;
    // Tells an empty list that was set from one never set: the first is written as an empty array,
    // the second not at all.
    m_associatedGiven = true;
}

void AssetData::setVersionCreationTime(const QDateTime &when)
{
    if (when == m_versionCreationTime)
        return;
    m_versionCreationTime = truncateToSeconds(when);
    markModified(VersionCreationTimeField);
}

void AssetData::setVendorData(const QList<VendorData> &values)
{
    m_vendorData = values;
    markModified(VendorDataField);
}

// Clears the numeric ids only. The uuids of the asset and of its origin site stay, and no field is
// marked.
void AssetData::resetIDs()
{
    m_assetID = -1;
    m_assetTypeID = -1;
    m_originSite.setSiteID(-1);
}

QVariant AssetData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_assetID != -1)
        json.insert(kAssetID, m_assetID);
    // The type is written whatever the flags say, as number, text and id, so a body with modified
    // fields only still names the kind of asset.
    json.insert(kAssetType, int(m_assetType));
    json.insert(kAssetTypeText, typeToString(m_assetType));
    json.insert(kAssetTypeID, idToVariant(m_assetTypeID));
    if (writes(flags, CommentField))
        json.insert(kComment, m_comment);
    if (writes(flags, ThumbnailField)) {
        json.insert(kThumbnail, m_thumbnail);
        // The path is worked out from the thumbnail name for the reader's benefit; fromJSON does
        // not read it back.
        if (!m_thumbnail.isEmpty())
            json.insert(kThumbnailPath, ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
    }
    if (writes(flags, UuidField))
        json.insert(kUuid, uuidToVariant(m_uuid));
    if (writes(flags, LastModifiedField))
        json.insert(kLastModified, dateTimeToJSON(m_lastModified));
    if (writes(flags, RevisionField))
        json.insert(kRevision, m_revision);
    // A site without a uuid is left out, which covers the blank one that fromJSON puts in when the
    // body has none.
    if (!(flags & NoOriginSite) && !m_originSite.uuid().isNull())
        json.insert(kOriginSite, m_originSite.toJSON(0));
    if (m_associatedGiven) {
        QVariantList ids;
        for (int id : m_associatedAssets)
            ids.append(id);
        json.insert(kAssociated, ids);
    }
    if (writes(flags, NleIDField))
        json.insert(kNleID, m_nleID);
    if (writes(flags, AssetVersionField))
        json.insert(kAssetVersion, m_assetVersion);
    if (writes(flags, VersionCreationTimeField) && m_versionCreationTime.isValid())
        json.insert(kVersionCreation, dateTimeToJSON(m_versionCreationTime));
    if (writes(flags, VersionCollectionUuidField) && !m_versionCollectionUuid.isNull())
        json.insert(kVersionCollection, uuidText(m_versionCollectionUuid));
    // Non-empty vendor data goes out under any flags. An empty list is written only when modified
    // fields are asked for and this one is marked, which lets the receiver learn that it was
    // cleared.
    if (!m_vendorData.isEmpty() || ((flags & ModifiedOnly) && isFieldModified(VendorDataField)))
        json.insert(kVendorData, VendorData::listToJSON(m_vendorData));
    customToJSON(json, flags);
    return json;
}

// Origin site, associated assets, NLE id, asset version, creation time and vendor data are reset
// before they are read, so an object used again does not carry them over from an earlier body. A
// body that bodyToMap refuses returns before anything is changed.
bool AssetData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "AssetData"))
        return false;
    m_assetID = intFromJSON(json, kAssetID);
    const int type = intFromJSON(json, kAssetType);
    // A number of 1 or more wins over the text: 3 together with "clip" takes 3 and ignores the
    // text. The text counts only when the number is missing or below 1, and with neither the type
    // becomes Unknown.
    if (type >= 1) {
        m_assetType = AssetType(type);
        markModified(AssetTypeField);
    } else if (json.contains(kAssetTypeText)) {
        m_assetType = typeFromString(json.value(kAssetTypeText).toString());
    } else {
        m_assetType = Unknown;
    }
    m_assetTypeID = intFromJSON(json, kAssetTypeID);
    readField(json, kComment, m_comment, CommentField);
    // Read after "comment", so if a body has both keys, the value of "comments" is the one kept.
    if (json.contains(kComments)) {
        qWarning() << "AssetData::fromJSON: use 'comment' rather than 'comments'";
        readField(json, kComments, m_comment, CommentField);
    }
    readField(json, kThumbnail, m_thumbnail, ThumbnailField);
    if (readUuid(json, kUuid, m_uuid))
        markModified(UuidField);
    if (readDateTime(json, kLastModified, m_lastModified))
        markModified(LastModifiedField);
    if (json.contains(kRevision)) {
        m_revision = json.value(kRevision).toInt();
        markModified(RevisionField);
    }
    m_originSite = SiteData();
    if (json.contains(kOriginSite)) {
        m_originSite.fromJSON(json.value(kOriginSite));
        // Has to follow fromJSON on the site, so that nothing read from the body can leave it
        // local.
        m_originSite.setIsLocal(false);
    }
    m_associatedAssets.clear();
    // Cleared with the list, so a body without the key does not make toJSON write an empty array
    // later.
    m_associatedGiven = false;
    if (json.contains(kAssociated)) {
        const QVariantList ids = json.value(kAssociated).toList();
        for (const QVariant &id : ids)
            m_associatedAssets.append(id.toInt());
        m_associatedGiven = true;
    }
    m_nleID.clear();
    readField(json, kNleID, m_nleID, NleIDField);
    m_assetVersion = -1;
    readField(json, kAssetVersion, m_assetVersion, AssetVersionField);
    m_versionCreationTime = QDateTime();
    if (readDateTime(json, kVersionCreation, m_versionCreationTime))
        markModified(VersionCreationTimeField);
    // An absent key clears the collection uuid without marking it; only a value that was read
    // marks the field.
    if (!json.contains(kVersionCollection))
        m_versionCollectionUuid = QUuid();
    else if (readUuid(json, kVersionCollection, m_versionCollectionUuid))
        markModified(VersionCollectionUuidField);
    m_vendorData.clear();
    if (json.contains(kVendorData)) {
        m_vendorData = VendorData::listFromJSON(json.value(kVendorData));
        markModified(VendorDataField);
    }
    // The result is that of customFromJSON. By then the fields above have already been replaced,
    // so false from here does not mean the object is unchanged.
    return customFromJSON(json);
}

// ---------------------------------------------------------------------------

AssetSystemData::~AssetSystemData() = default;

bool AssetSystemData::assetFromJSON(const QVariant &json)
{
    // A missing "asset" entry is passed on as an empty map and not as an invalid QVariant.
    m_asset.fromJSON(json.toMap().value(kAsset, QVariantMap()));
    return true;
}

QVariant AssetSystemData::assetToJSON(int flags) const
{
    QVariantMap json;
    addAssetToJSON(json, flags);
    return json;
}

// Adds to the caller's map instead of returning a new one, so a class can put its own entries
// beside "asset". An entry already under that key is replaced.
void AssetSystemData::addAssetToJSON(QVariantMap &json, int flags) const
{
    json.insert(kAsset, m_asset.toJSON(flags));
}

} // namespace Kelm
