#include "data/projectdata.h"

#include "data/enumtext_p.h"
#include "data/recordlist_p.h"
#include "data/resourcelocation.h"

#include <algorithm>

namespace Kelm {

namespace {

const QString kOwnerID = QStringLiteral("owner_id");
const QString kOwnerName = QStringLiteral("owner_name");
const QString kProjectID = QStringLiteral("project_id");
const QString kFolderID = QStringLiteral("project_folder_id");
const QString kParentFolderID = QStringLiteral("parent_folder_id");
const QString kFolderUuid = QStringLiteral("project_folder_uuid");
const QString kJsonMetadata = QStringLiteral("json_metadata");
const QString kMulticam = QStringLiteral("multicam_sync_method");
const QString kItems = QStringLiteral("items");
const QString kVendorData = QStringLiteral("vendor_data");
const QString kName = QStringLiteral("name");
const QString kLastModified = QStringLiteral("last_modified");

// Rule C: a set value is always written; an unset one only as a marked change.
bool writesSet(bool isSet, int flags, bool marked)
{
    return isSet || ((flags & SystemData::ModifiedOnly) && marked);
}

QStringList sortedUnique(QStringList list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

const EnumText kItemKeys[] = {
    {ProjectEntryData::Sequence, "sequence_id"}, {ProjectEntryData::Capture, "capture_id"},
    {ProjectEntryData::LogEntry, "log_entry_id"}, {ProjectEntryData::File, "file_id"},
    {ProjectEntryData::Image, "image_id"},
};

} // namespace

QVariant EntryOwner::toJSON() const
{
    return QVariantMap{{kOwnerID, SystemData::idToVariant(m_id)}, {kOwnerName, m_name}};
}

bool EntryOwner::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!SystemData::bodyToMap(body, json, "EntryOwner"))
        return false;
    m_id = SystemData::intFromJSON(json, kOwnerID);
    m_name = json.value(kOwnerName).toString();
    return true;
}

// ---------------------------------------------------------------------------

QVariant FolderData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_projectID != -1)
        json.insert(kProjectID, m_projectID);
    if (m_projectFolderID != -1)
        json.insert(kFolderID, m_projectFolderID);
    if (writesSet(m_parentFolderID != -1, flags, isFieldModified(ParentFolderIDField)))
        json.insert(kParentFolderID, idToVariant(m_parentFolderID));
    if (writesSet(!m_name.isEmpty(), flags, isFieldModified(NameField)))
        json.insert(kName, m_name);
    if (writesSet(!m_multicamSyncMethod.isEmpty(), flags, isFieldModified(MulticamSyncMethodField)))
        json.insert(kMulticam, m_multicamSyncMethod);
    if (writesSet(!m_vendorData.isEmpty(), flags, isFieldModified(VendorDataField)))
        json.insert(kVendorData, VendorData::listToJSON(m_vendorData));
    if (writesSet(!m_jsonMetadata.isNull(), flags, isFieldModified(JsonMetadataField)))
        json.insert(kJsonMetadata, m_jsonMetadata);
    if (!m_uuid.isNull())
        json.insert(kFolderUuid, uuidText(m_uuid));
    if (m_items != -1)
        json.insert(kItems, m_items);
    return json;
}

bool FolderData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "FolderData"))
        return false;
    if (json.contains(kProjectID))
        m_projectID = intFromJSON(json, kProjectID);
    if (json.contains(kFolderID))
        m_projectFolderID = intFromJSON(json, kFolderID);
    if (json.contains(kParentFolderID)) {
        m_parentFolderID = intFromJSON(json, kParentFolderID);
        markModified(ParentFolderIDField);
    }
    m_jsonMetadata = QVariant();
    readField(json, kJsonMetadata, m_jsonMetadata, JsonMetadataField);
    m_multicamSyncMethod.clear();
    readField(json, kMulticam, m_multicamSyncMethod, MulticamSyncMethodField);
    m_vendorData.clear();
    if (json.contains(kVendorData)) {
        m_vendorData = VendorData::listFromJSON(json.value(kVendorData));
        markModified(VendorDataField);
    }
    readField(json, kName, m_name, NameField);
    if (!json.contains(kFolderUuid))
        m_uuid = QUuid();
    readUuid(json, kFolderUuid, m_uuid);
    m_items = intFromJSON(json, kItems);
    return true;
}

// ---------------------------------------------------------------------------

namespace {

struct ListKey {
    const char *key;
    QStringList ProjectData::*list;
    bool ProjectData::*present; // null for a list that is always there
    int field;
};

struct DateKey {
    const char *key;
    QDateTime ProjectData::*date;
    int field;
};

} // namespace

bool ProjectData::isReadonlyForUser(const QString &user) const
{
    if (!m_isReadonly || user == m_ownerName || m_editors.contains(user))
        return false;
    if (!m_hasInheritedEditors)
        return true;
    return !m_inheritedEditors.contains(user);
}

void ProjectData::setMembers(const QStringList &members)
{
    setField(m_members, sortedUnique(members), MembersField);
}

void ProjectData::setEditors(const QStringList &editors)
{
    setField(m_editors, sortedUnique(editors), EditorsField);
}

void ProjectData::setThumbnailImage(const QImage &image)
{
    m_thumbnailImage = image;
    markModified(ThumbnailField);
}

QVariant ProjectData::toJSON(int flags) const
{
    const bool modifiedOnly = flags & ModifiedOnly;
    // Rule N: a marked list, and without ModifiedOnly any list that is there.
    auto writesList = [&](bool there, int field) { return isFieldModified(field) || (!modifiedOnly && there); };
    QVariantMap json;
    if (m_projectID != -1)
        json.insert(kProjectID, m_projectID);
    if (!m_uuid.isNull())
        json.insert(QStringLiteral("project_uuid"), uuidText(m_uuid));
    if (writes(flags, NameField))
        json.insert(kName, m_name);
    if (writes(flags, OwnerNameField))
        json.insert(kOwnerName, m_ownerName);
    if (writes(flags, IsReadonlyField))
        json.insert(QStringLiteral("is_readonly"), m_isReadonly);
    if (writesList(!m_editors.isEmpty(), EditorsField))
        json.insert(QStringLiteral("editors"), m_editors);
    if (writes(flags, IsPublicField))
        json.insert(QStringLiteral("is_public"), m_isPublic);
    if (writesList(!m_members.isEmpty(), MembersField))
        json.insert(QStringLiteral("members"), m_members);
    if (writesList(!m_userGroupMembers.isEmpty(), UserGroupMembersField))
        json.insert(QStringLiteral("user_group_members"), m_userGroupMembers);
    if (writesList(m_hasInheritedMembers, InheritedMembersField))
        json.insert(QStringLiteral("inherited_members"), m_inheritedMembers);
    if (writesList(!m_userGroupEditors.isEmpty(), UserGroupEditorsField))
        json.insert(QStringLiteral("user_group_editors"), m_userGroupEditors);
    if (writesList(m_hasInheritedEditors, InheritedEditorsField))
        json.insert(QStringLiteral("inherited_editors"), m_inheritedEditors);
    if (writes(flags, DescriptionField))
        json.insert(QStringLiteral("description"), m_description);
    if (writes(flags, ThumbnailField)) {
        json.insert(QStringLiteral("thumbnail"), m_thumbnail);
        if (!m_thumbnail.isEmpty())
            json.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
    }
    const DateKey dates[] = {{"created_date", &ProjectData::m_createdDate, CreatedDateField},
                             {"last_modified", &ProjectData::m_lastModified, LastModifiedField},
                             {"deleted_date", &ProjectData::m_deletedDate, DeletedDateField}};
    for (const DateKey &d : dates) {
        if (writes(flags, d.field) && (this->*d.date).isValid())
            json.insert(QLatin1String(d.key), dateTimeToJSON(this->*d.date));
    }
    if (!modifiedOnly) {
        const char *counts[] = {"clips_count", "sequences_count", "images_count", "files_count"};
        for (int i = 0; i < 4; ++i) {
            if (m_counts[i] > 0)
                json.insert(QLatin1String(counts[i]), m_counts[i]);
        }
    }
    if (writesSet(!m_vendorData.isEmpty(), flags, isFieldModified(VendorDataField)))
        json.insert(kVendorData, VendorData::listToJSON(m_vendorData));
    return json;
}

bool ProjectData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "ProjectData"))
        return false;
    m_projectID = intFromJSON(json, kProjectID);
    m_name.clear();
    readField(json, kName, m_name, NameField);
    m_ownerName.clear();
    readField(json, kOwnerName, m_ownerName, OwnerNameField);
    m_isReadonly = false;
    readField(json, QStringLiteral("is_readonly"), m_isReadonly, IsReadonlyField);

    const ListKey lists[] = {
        {"editors", &ProjectData::m_editors, nullptr, EditorsField},
        {"members", &ProjectData::m_members, nullptr, MembersField},
        {"user_group_members", &ProjectData::m_userGroupMembers, nullptr, UserGroupMembersField},
        {"inherited_members", &ProjectData::m_inheritedMembers, &ProjectData::m_hasInheritedMembers,
         InheritedMembersField},
        {"user_group_editors", &ProjectData::m_userGroupEditors, nullptr, UserGroupEditorsField},
        {"inherited_editors", &ProjectData::m_inheritedEditors, &ProjectData::m_hasInheritedEditors,
         InheritedEditorsField},
    };
    for (const ListKey &l : lists) {
        (this->*l.list).clear();
        if (l.present)
            this->*l.present = false;
        const auto it = json.constFind(QLatin1String(l.key));
        if (it == json.constEnd())
            continue;
        this->*l.list = sortedUnique(it->toStringList());
        if (l.present)
            this->*l.present = true;
        markModified(l.field);
    }
    m_isPublic = false;
    readField(json, QStringLiteral("is_public"), m_isPublic, IsPublicField);
    m_description.clear();
    readField(json, QStringLiteral("description"), m_description, DescriptionField);
    m_thumbnail.clear();
    readField(json, QStringLiteral("thumbnail"), m_thumbnail, ThumbnailField);
    const DateKey dates[] = {{"created_date", &ProjectData::m_createdDate, CreatedDateField},
                             {"last_modified", &ProjectData::m_lastModified, LastModifiedField},
                             {"deleted_date", &ProjectData::m_deletedDate, DeletedDateField}};
    for (const DateKey &d : dates) {
        this->*d.date = QDateTime();
        if (readDateTime(json, QLatin1String(d.key), this->*d.date))
            markModified(d.field);
    }
    if (!readUuid(json, QStringLiteral("project_uuid"), m_uuid) && !json.contains(QStringLiteral("project_uuid")))
        m_uuid = QUuid();
    const char *counts[] = {"clips_count", "sequences_count", "images_count", "files_count"};
    for (int i = 0; i < 4; ++i) {
        const auto it = json.constFind(QLatin1String(counts[i]));
        m_counts[i] = it == json.constEnd() ? -1 : it->toInt();
    }
    m_vendorData.clear();
    if (json.contains(kVendorData)) {
        m_vendorData = VendorData::listFromJSON(json.value(kVendorData));
        markModified(VendorDataField);
    }
    return true;
}

// ---------------------------------------------------------------------------

bool ProjectEntryData::isValid() const
{
    switch (m_itemType) {
    case Unset:
        return false;
    case Folder:
        return m_folder.projectFolderID() != -1;
    default:
        return !m_uuid.isNull() && m_projectEntryID != -1;
    }
}

void ProjectEntryData::setParentFolderID(int id)
{
    setField(m_parentFolderID, id, ParentFolderIDField);
    if (m_itemType == Folder)
        m_folder.setParentFolderID(id);
}

void ProjectEntryData::setProjectID(int id)
{
    m_projectID = id;
    if (m_itemType == Folder)
        m_folder.setProjectID(id);
}

void ProjectEntryData::setSharedResourceID(int id)
{
    m_sharedResourceID = id;
    if (m_itemType == Unset)
        m_itemType = SharedResource;
}

void ProjectEntryData::setFolder(const FolderData &folder)
{
    m_folder = folder;
    m_itemType = Folder;
}

QVariant ProjectEntryData::toJSON(int flags) const
{
    QVariantMap json;
    if (m_itemType != Folder && m_projectEntryID != -1)
        json.insert(QStringLiteral("project_entry_id"), m_projectEntryID);
    json.insert(kProjectID, idToVariant(m_projectID));
    if (writes(flags, ParentFolderIDField))
        json.insert(kParentFolderID, idToVariant(m_parentFolderID));
    if (const char *key = enumToText(kItemKeys, m_itemType))
        json.insert(QLatin1String(key), m_itemID);
    if (m_itemType == Clip) {
        if (m_clipID > 0)
            json.insert(QStringLiteral("clip_id"), m_clipID);
        if (m_itemID > 0)
            json.insert(QStringLiteral("project_clip_id"), m_itemID);
    }
    if (m_itemType == Folder)
        json.insert(QStringLiteral("folder"), m_folder.toJSON(0));
    if (m_sharedResourceID > 0)
        json.insert(QStringLiteral("shared_resource_id"), m_sharedResourceID);
    if (m_owner.isValid()) {
        json.insert(kOwnerID, idToVariant(m_owner.ownerID()));
        if (!m_owner.ownerName().isEmpty())
            json.insert(kOwnerName, m_owner.ownerName());
    }
    if (!m_children.isEmpty())
        json.insert(QStringLiteral("children"), recordsToJSON(m_children, flags));
    if (!m_uuid.isNull())
        json.insert(QStringLiteral("project_entry_uuid"), uuidText(m_uuid));
    if (m_lastModified.isValid())
        json.insert(kLastModified, dateTimeToJSON(m_lastModified));
    return json;
}

bool ProjectEntryData::fromJSON(const QVariant &body)
{
    QVariantMap json;
    if (!bodyToMap(body, json, "ProjectEntryData"))
        return false;
    m_projectID = intFromJSON(json, kProjectID);
    m_itemType = Unset;
    if (json.contains(QStringLiteral("shared_resource_id"))) {
        m_sharedResourceID = intFromJSON(json, QStringLiteral("shared_resource_id"));
        if (m_sharedResourceID >= 0)
            m_itemType = SharedResource;
    }
    if (json.contains(kParentFolderID)) {
        m_parentFolderID = intFromJSON(json, kParentFolderID);
        markModified(ParentFolderIDField);
    }
    auto tryKey = [&](const char *key, ItemType type) {
        if (m_itemType != Unset || !json.contains(QLatin1String(key)))
            return;
        m_itemID = intFromJSON(json, QLatin1String(key));
        if (m_itemID >= 0)
            m_itemType = type;
    };
    tryKey("sequence_id", Sequence);
    tryKey("capture_id", Capture);
    tryKey("log_entry_id", LogEntry);
    if (m_itemType == Unset && json.contains(QStringLiteral("project_clip_id"))) {
        m_itemID = intFromJSON(json, QStringLiteral("project_clip_id"));
        if (m_itemID >= 0) {
            m_itemType = Clip;
            m_clipID = intFromJSON(json, QStringLiteral("clip_id"));
        }
    }
    if (m_itemType == Unset && json.contains(QStringLiteral("clip_id"))) {
        m_itemID = -1;
        m_clipID = intFromJSON(json, QStringLiteral("clip_id"));
        if (m_clipID > 0)
            m_itemType = Clip;
    }
    tryKey("file_id", File);
    tryKey("image_id", Image);
    if (m_itemType == Unset) {
        if (json.contains(QStringLiteral("folder"))) {
            m_itemType = Folder;
            m_folder.fromJSON(json.value(QStringLiteral("folder")));
        } else {
            m_itemType = NoItem;
        }
    }
    // The children are the body's, not added to what an earlier read left.
    if (json.contains(QStringLiteral("children")))
        m_children = recordsFromJSON<ProjectEntryData>(json.value(QStringLiteral("children")));
    if (m_itemType != Folder && json.contains(QStringLiteral("project_entry_id")))
        m_projectEntryID = intFromJSON(json, QStringLiteral("project_entry_id"));
    if (json.contains(kOwnerID))
        m_owner = EntryOwner(json.value(kOwnerName).toString(), intFromJSON(json, kOwnerID));
    if (!readUuid(json, QStringLiteral("project_entry_uuid"), m_uuid)
        && !json.contains(QStringLiteral("project_entry_uuid")))
        m_uuid = QUuid();
    m_lastModified = QDateTime();
    if (readDateTime(json, kLastModified, m_lastModified))
        markModified(LastModifiedField);
    return true;
}

} // namespace Kelm
