/*
 * Builds, reads and writes the description of a media space: its storage kind, structure,
 * credentials, scan settings, proxies and access lists. The storage kind steers most of it, since
 * defaults for archive, nearline, capabilities and proxy links are derived from it, so it has to
 * be set before they are worked out. The constructor and fromJSON each apply these defaults in
 * their own order, and toJSON writes either a short form for storage servers or a full one
 * filtered by modified fields. Policy entries for users and groups share one reader and writer
 * that differ only in the name key.
 */
#include "data/mediaspacedata.h"

#include "data/enumtext_p.h"
#include "data/plainname.h"
#include "data/storagekind.h"
#include "util/wrappertype.h"

#include <QDebug>

namespace {
const QString kAccess = QStringLiteral("access");
} // namespace

PolicyEntry::~PolicyEntry() = default;

// The match is exact and case-sensitive, and a text that is not listed gives None, so an unknown
// level grants nothing.
int PolicyEntry::accessFromString(const QString &text)
{
    if (text == QLatin1String("browse"))
        return Browse;
    if (text == QLatin1String("edit"))
        return Edit;
    return None;
}

QString PolicyEntry::accessToString(int access)
{
    switch (access) {
    case Browse: return QStringLiteral("browse");
    case Edit: return QStringLiteral("edit");
    default: return QStringLiteral("none");
    }
}

// Three levels travel in one optional boolean: Edit is written as true, Browse as false, and None
// by leaving the key out. fromJSONWithKey relies on that absence to tell None from Browse.
QVariant PolicyEntry::toJSONWithKey(const QString &key) const
{
    QVariantMap json{{key, name}};
    if (access == Edit || access == Browse)
        json.insert(kAccess, access == Edit);
    return json;
}

// The result is true whatever was read: a value that is not a map gives an empty name and no
// access.
bool PolicyEntry::fromJSONWithKey(const QVariant &json, const QString &key)
{
    const QVariantMap map = json.toMap();
    name = map.value(key).toString();
    // An entry written without "access" holds no access; it must not come back
    // as browse.
    const auto it = map.constFind(kAccess);
    access = it == map.constEnd() ? None : (it->toBool() ? Edit : Browse);
    return true;
}

QVariant UserPolicyEntry::toJSON() const
{
    return toJSONWithKey(QStringLiteral("username"));
}

bool UserPolicyEntry::fromJSON(const QVariant &json)
{
    return fromJSONWithKey(json, QStringLiteral("username"));
}

QVariant UserGroupPolicyEntry::toJSON() const
{
    return toJSONWithKey(QStringLiteral("groupname"));
}

bool UserGroupPolicyEntry::fromJSON(const QVariant &json)
{
    return fromJSONWithKey(json, QStringLiteral("groupname"));
}

namespace Kelm {

namespace {

struct StructureRow {
    int type;
    const char *key;
    const char *display;
};

// The editing-system project types share the field; their keys are the texts the
// reader accepts, so that they survive a write and a read.
const StructureRow kStructures[] = {
    {0, "invalid", "Invalid"}, {1, "avidmxf", "AvidMXF"}, {2, "managed", "Managed"},
    {3, "unmanaged", "Unmanaged"}, {4, "universal", "Universal"}, {5, "avidstyle", "AvidStyle"},
    {6, "acl", "ACL"}, {7, "none", "None"}, {8, "avidisis", "ISIS/NEXIS"}, {9, "avid", "Avid"},
    {10, "finalcut", "FinalCut"}, {11, "premiere", "Premiere"}, {12, "othernle", "OtherNLE"},
};

// The texts the reader accepts, with several for one type: "thirdparty", "localcontent" and "none"
// all read as 7, which structureTypeName writes back as "none". A key added to kStructures needs a
// row here too, or it would be written but read back as unknown.
const EnumText kStructureNames[] = {
    {1, "avidmxf"}, {8, "avidisis"}, {5, "avidstyle"}, {6, "acl"}, {2, "managed"}, {3, "unmanaged"},
    {4, "universal"}, {9, "avid"}, {10, "finalcut"}, {11, "premiere"}, {12, "othernle"},
    {7, "thirdparty"}, {7, "localcontent"}, {7, "none"}, {0, "invalid"},
};

const EnumText kProxyLinks[] = {{0, "unsupported"}, {1, "link"}, {2, "copy"}, {3, "unknown"}};

const QString kProxyFolder = QStringLiteral(".kelm_proxies");

// Decides whether toJSON writes the size and used bytes for a storage kind; for other kinds both
// keys are left out even when the members hold values.
bool hasMountFigures(int kind)
{
    static const QList<int> kinds{1, 2, 3, 4, 5, 9, 10, 13, 17, 19, 22};
    return kinds.contains(kind);
}

// Storage kinds whose scan and proxy settings survive the constructor. The list is close to the
// one above but not the same: 5 and 10 are only there, 6 and 12 only here, so a new kind has to be
// considered for each.
bool keepsScanning(int kind)
{
    static const QList<int> kinds{1, 2, 3, 4, 6, 9, 12, 13, 17, 19, 22};
    return kinds.contains(kind);
}

// A value that is not a list is treated as a list of one, so a single object reads the same as an
// array holding it. The result of fromJSON is not consulted, and each element yields an entry.
template<typename Entry>
QList<Entry> readEntries(const QVariant &value)
{
    const QVariantList elements = value.type() == QVariant::List ? value.toList() : QVariantList{value};
    QList<Entry> list;
    for (const QVariant &element : elements) {
        Entry entry;
        entry.fromJSON(element);
        list.append(entry);
    }
    return list;
}

template<typename Entry>
QVariantList entriesToJSON(const QList<Entry> &entries)
{
    QVariantList list;
    for (const Entry &entry : entries)
        list.append(entry.toJSON());
    return list;
}

} // namespace

// Takes the arguments over first and marks them modified field by field, then corrects them by
// storage kind. The corrections must stay last, because they overrule some of the arguments.
MediaSpaceData::MediaSpaceData(int id, const QUuid &uuid, const QString &name, int mountType, int structureType,
                               const QString &description, const QDateTime &created, const QDateTime &removed,
                               bool readonly, bool archive, bool browse, qint64 mountSizeBytes,
                               qint64 mountUsedBytes, const QDateTime &mountLastChecked,
                               const QString &mountLastState, const QDateTime &mountScanLast,
                               bool mountScanEnabled, const QStringList &scanWhitelist,
                               const QStringList &scanBlacklist, bool createProxies, bool createEditingProxies,
                               bool removable)
    : m_id(id), m_uuid(uuid), m_mountType(mountType), m_structureType(structureType)
{
    m_name = name;
    markModified(NameField);
    m_description = description;
    markModified(DescriptionField);
    // The Quillmere credentials carry their own copy of the structure name, which setProjectType
    // also keeps in step, and the quota. The size is cast to unsigned, so it must not be negative:
    // -1 would become the largest 64-bit quota.
    if (mountType == QuillmereStorage) {
        m_credentials.quillmere.structureType = structureTypeName(structureType);
        m_credentials.quillmere.setQuotaInBytes(quint64(mountSizeBytes));
    } else if (mountType == ISISStorage && structureType == NoStructure) {
        // An ISIS space without a structure counts as AvidISIS. fromJSON applies the same rule, so
        // a space built here and one read from JSON agree.
        m_structureType = AvidISIS;
    }
    m_created = created;
    markModified(CreatedField);
    m_removed = removed;
    markModified(RemovedField);
    m_readonly = readonly;
    m_archive = archive;
    m_browse = browse;
    // Public and nearline have no argument, but are marked as well, so their current values count
    // as modified along with the three flags set above.
    for (int field : {IsPublicField, BrowseField, ArchiveField, NearlineField, ReadonlyField})
        markModified(field);
    m_capabilities = storageKindInfo(mountType).capabilities;
    m_mountSize = mountSizeBytes;
    markModified(MountSizeField);
    m_mountUsed = mountUsedBytes;
    markModified(MountUsedField);
    m_mountLastChecked = mountLastChecked;
    markModified(MountLastCheckedField);
    m_mountLastState = mountLastState;
    markModified(MountLastStateField);
    m_mountScanLast = mountScanLast;
    markModified(MountScanLastField);
    m_mountScanEnabled = mountScanEnabled;
    markModified(MountScanEnabledField);
    m_scanWhitelist = scanWhitelist;
    markModified(ScanWhitelistField);
    m_scanBlacklist = scanBlacklist;
    markModified(ScanBlacklistField);
    m_createProxies = createProxies;
    markModified(CreateProxiesField);
    m_createEditingProxies = createEditingProxies;
    markModified(CreateEditingProxiesField);
    m_removable = removable;
    // defaultProxyLinkType looks at the mount type, the structure type and the readonly flag, so
    // this must come after all three have their final values.
    m_proxyLinkType = defaultProxyLinkType();
    if (m_proxyLinkType == Link || m_proxyLinkType == Copy)
        m_proxyDirectory = kProxyFolder;
    // Quillmere spaces stop here and keep the description, scan settings and archive flag just as
    // they were passed in.
    if (mountType == QuillmereStorage)
        return;
    if (m_description.isEmpty())
        m_description = uiStringFromType(mountType, true);
    // Kinds outside the list lose scanning and both proxy options, whatever the arguments asked
    // for.
    if (!keepsScanning(mountType)) {
        setField(m_createProxies, false, CreateProxiesField);
        setField(m_createEditingProxies, false, CreateEditingProxiesField);
        setField(m_mountScanEnabled, false, MountScanEnabledField);
    }
    // An ID below 1 means the space has none yet, so the kind decides about archive and nearline.
    // With id 0 and a kind that defaultArchive does not list, archive ends as false even if true
    // was passed; with id 12 the argument stands.
    if (id < 1) {
        setField(m_archive, defaultArchive(mountType), ArchiveField);
        setField(m_nearline, mountType == ObjectMatrixStorage, NearlineField);
    }
}

// With force the field is marked even if the value stays the same, which lets a caller have an
// unchanged flag count as modified.
void MediaSpaceData::setIsPublic(bool value, bool force)
{
    if (value == m_isPublic && !force)
        return;
    m_isPublic = value;
    markModified(IsPublicField);
}

void MediaSpaceData::setSite(const SiteData &site)
{
    // Compared before the copy, as afterwards both IDs would be equal. Only the ID counts: a site
    // with the same ID and other details is stored without marking the field.
    const bool changed = site.siteID() != m_site.siteID();
    m_site = site;
    if (changed)
        markModified(SiteField);
}

void MediaSpaceData::setCredentials(const QuillmereCredentials &credentials)
{
    if (credentials == m_credentials.quillmere)
        return;
    m_credentials.quillmere = credentials;
    markModified(CredentialsField);
}

// The proxy link and folder follow the new kind at once. Capabilities, structure type and the
// archive flag are not derived again here.
void MediaSpaceData::setMountType(int kind)
{
    m_mountType = kind;
    applyProxyLinkDefault();
}

// Overwrites whatever was there: a folder chosen earlier is replaced by the default one for Link
// and Copy, and emptied for the other link types.
void MediaSpaceData::applyProxyLinkDefault()
{
    m_proxyLinkType = defaultProxyLinkType();
    if (m_proxyLinkType == Link || m_proxyLinkType == Copy)
        m_proxyDirectory = kProxyFolder;
    else
        m_proxyDirectory.clear();
}

void MediaSpaceData::setProjectType(int structureType)
{
    m_structureType = structureType;
    if (m_mountType == QuillmereStorage)
        m_credentials.quillmere.structureType = structureTypeName(structureType);
}

void MediaSpaceData::setDefaultDirectory(qint32 wrapper, const QString &directory)
{
    m_defaultWrapper = wrapper;
    m_defaultDirectory = directory;
}

// A positive ID is enough. Without one, a local space still counts as valid if it has both a path
// and the ID of its server.
bool MediaSpaceData::isValid() const
{
    if (m_id > 0)
        return true;
    return m_mountType == LocalStorage && !m_localPath.isEmpty() && !m_serverID.isNull();
}

// Managed and unmanaged Quillmere spaces are tested before the readonly flag, so they link even
// when read-only. For the other cases that support proxies, the flag turns Copy into Unsupported.
int MediaSpaceData::defaultProxyLinkType() const
{
    switch (m_mountType) {
    case QuillmereStorage:
        if (m_structureType == Managed || m_structureType == Unmanaged)
            return Link;
        return m_readonly ? Unsupported : Copy;
    case SMBStorage:
    case NFSStorage:
    case ISISStorage:
    case AzureSMBStorage:
    case HarmonicStorage:
        return m_readonly ? Unsupported : Copy;
    default:
        return Unsupported;
    }
}

// A type with no row gives "invalid", so the result is not empty: 8 gives "avidisis", 99 gives
// "invalid".
QString MediaSpaceData::structureTypeName(int type)
{
    for (const StructureRow &row : kStructures) {
        if (row.type == type)
            return QLatin1String(row.key);
    }
    return QStringLiteral("invalid");
}

QString MediaSpaceData::structureTypeDisplayName(int type)
{
    for (const StructureRow &row : kStructures) {
        if (row.type == type)
            return QLatin1String(row.display);
    }
    return QStringLiteral("Invalid");
}

// The flag separates the listed text "invalid", which passes quietly, from an unknown text, which
// gives InvalidStructure and a warning.
int MediaSpaceData::typeFromName(const QString &text)
{
    bool found = false;
    const int type = enumFromText(kStructureNames, text, InvalidStructure, &found);
    if (!found)
        qWarning() << "Unknown media space structure type:" << text;
    return type;
}

QString MediaSpaceData::typeDisplayName(int mountType, int structureType)
{
    if (mountType == QuillmereStorage)
        return structureTypeDisplayName(structureType);
    return uiStringFromType(mountType, true);
}

// Used by both the constructor and fromJSON, so a change to this list alters new spaces as well as
// those read from a body that has no archive value.
bool MediaSpaceData::defaultArchive(int kind)
{
    static const QList<int> kinds{7, 8, 11, 14, 15, 16, 17, 18, 21};
    return kinds.contains(kind);
}

QList<UserPolicyEntry> MediaSpaceData::readUserEntries(const QVariant &value)
{
    return readEntries<UserPolicyEntry>(value);
}

QList<UserGroupPolicyEntry> MediaSpaceData::readGroupEntries(const QVariant &value)
{
    return readEntries<UserGroupPolicyEntry>(value);
}

// A missing user name stays a null string and a missing readonly reads as false. toJSON tests for
// that null and leaves the key out again.
QList<StorageUser> MediaSpaceData::readListOfStorageUsers(const QVariant &value)
{
    const QVariantList elements = value.type() == QVariant::List ? value.toList() : QVariantList{value};
    QList<StorageUser> list;
    for (const QVariant &element : elements) {
        const QVariantMap map = element.toMap();
        list.append({map.value(QStringLiteral("username")).toString(),
                     map.value(QStringLiteral("readonly")).toBool()});
    }
    return list;
}

// Fails only when the body can't be turned into a map. Most keys that are missing leave their
// member alone, but the ID, uuid, archive, browse, nearline and user-mountable values are set
// afresh on each read, so reading into a used object is not a pure merge.
bool MediaSpaceData::fromJSON(const QVariant &value)
{
    QVariantMap json;
    if (!bodyToMap(value, json, "MediaSpaceData"))
        return false;
    auto has = [&json](const char *key) { return json.contains(QLatin1String(key)); };
    auto get = [&json](const char *key) { return json.value(QLatin1String(key)); };
    // A key that is present replaces the date and marks the field even when its value is null; a
    // missing key does neither.
    auto readDate = [&](const char *key, QDateTime &out, int field) {
        if (has(key)) {
            out = dateTimeFromJSON(get(key).toString());
            markModified(field);
        }
    };

    m_id = get("mediaspace_id").toInt();
    if (!readUuid(json, QStringLiteral("uuid"), m_uuid) && !has("uuid"))
        m_uuid = QUuid();
    readField(json, QStringLiteral("name"), m_name, NameField);
    readField(json, QStringLiteral("description"), m_description, DescriptionField);
    // The kind is read ahead of the structure, credentials, archive, nearline and proxy link,
    // which all depend on it. Moving it down would interpret them by the previous kind.
    if (has("mount_type"))
        m_mountType = storageKindFromString(get("mount_type").toString());
    if (has("vendor"))
        m_vendor = get("vendor").isNull() ? 0 : storageVendorFromString(get("vendor").toString());
    if (has("site")) {
        m_site.fromJSON(get("site"));
        markModified(SiteField);
    }
    // A null project type means no structure and is taken quietly, while an unknown text goes
    // through typeFromName and its warning. The ISIS rule below runs even if the key is missing,
    // as the kind may just have changed.
    if (has("project_type"))
        m_structureType = get("project_type").isNull() ? int(NoStructure) : typeFromName(get("project_type").toString());
    if (m_mountType == ISISStorage && m_structureType == NoStructure)
        m_structureType = AvidISIS;
    readDate("created", m_created, CreatedField);
    readDate("removed", m_removed, RemovedField);
    if (has("credentials")) {
        m_credentials.fromJSON(get("credentials"), m_mountType, m_vendor);
        markModified(CredentialsField);
    }
    readField(json, QStringLiteral("readonly"), m_readonly, ReadonlyField);
    // The default goes in first and a real value then replaces it; null counts as missing. For
    // kind 7, "archive": null gives true and "archive": false gives false, but only the second
    // marks the field.
    m_archive = defaultArchive(m_mountType);
    m_nearline = m_mountType == ObjectMatrixStorage;
    if (has("archive") && !get("archive").isNull()) {
        m_archive = get("archive").toBool();
        markModified(ArchiveField);
    }
    m_browse = true;
    if (has("browse") && !get("browse").isNull()) {
        m_browse = get("browse").toBool();
        markModified(BrowseField);
    }
    readField(json, QStringLiteral("nearline"), m_nearline, NearlineField);
    readField(json, QStringLiteral("is_public"), m_isPublic, IsPublicField);
    if (has("mount_size_bytes")) {
        m_mountSize = get("mount_size_bytes").toLongLong();
        markModified(MountSizeField);
    }
    if (has("mount_used_bytes")) {
        m_mountUsed = get("mount_used_bytes").toLongLong();
        markModified(MountUsedField);
    }
    readDate("mount_last_checked", m_mountLastChecked, MountLastCheckedField);
    readField(json, QStringLiteral("mount_last_state"), m_mountLastState, MountLastStateField);
    // A missing or empty state is shown as "unknown" without marking the field on that account.
    if (m_mountLastState.isEmpty())
        m_mountLastState = QStringLiteral("unknown");
    readDate("mount_scan_last", m_mountScanLast, MountScanLastField);
    readField(json, QStringLiteral("mount_scan_enabled"), m_mountScanEnabled, MountScanEnabledField);
    if (has("mount_scan_whitelist")) {
        m_scanWhitelist = get("mount_scan_whitelist").toStringList();
        markModified(ScanWhitelistField);
    }
    if (has("mount_scan_blacklist")) {
        m_scanBlacklist = get("mount_scan_blacklist").toStringList();
        markModified(ScanBlacklistField);
    }
    readField(json, QStringLiteral("mount_scan_create_proxies"), m_createProxies, CreateProxiesField);
    readField(json, QStringLiteral("mount_scan_create_editing_proxies"), m_createEditingProxies,
              CreateEditingProxiesField);
    if (m_mountType == LocalStorage) {
        if (has("removable"))
            m_removable = get("removable").toBool();
        if (has("local_path"))
            m_localPath = get("local_path").toString();
    }
    if (!get("server_id").toString().isEmpty())
        readUuid(json, QStringLiteral("server_id"), m_serverID);
    if (has("users"))
        m_users = readUserEntries(get("users"));
    if (has("inherited_users"))
        m_inheritedUsers = readUserEntries(get("inherited_users"));
    if (has("groups"))
        m_groups = readGroupEntries(get("groups"));
    // Whether the key was there is remembered apart from its value, so toJSON can write back an
    // explicit false and still leave out a value that was not given.
    m_hasUserMountable = has("user_mountable");
    m_userMountable = m_hasUserMountable && get("user_mountable").toBool();
    if (has("proxy_directory")) {
        // The folder is joined to the media space's own path: one plain name only.
        const QString folder = get("proxy_directory").toString();
        // Empty text is accepted and clears the folder. A refused name leaves the earlier folder
        // in place, and reading goes on.
        if (folder.isEmpty() || isPlainName(folder))
            m_proxyDirectory = folder;
        else
            qWarning() << "MediaSpaceData::fromJSON - refused proxy directory:" << folder;
    }
    if (has("items_count"))
        m_itemsCount = get("items_count").toInt();
    if (has("qlm_users")) {
        m_storageUsers = readListOfStorageUsers(get("qlm_users"));
        m_hasStorageUsers = true;
    }
    // The text is lowered first, so "Copy" matches "copy"; a text not in the table becomes
    // UnknownLink. Without the key, a link type already known is kept and only an unknown one is
    // derived, which needs the kind, structure and readonly flag read above.
    if (has("proxy_link_type"))
        m_proxyLinkType = enumFromText(kProxyLinks, get("proxy_link_type").toString().toLower(), UnknownLink);
    else if (m_proxyLinkType == UnknownLink)
        m_proxyLinkType = defaultProxyLinkType();
    if (has("access_level"))
        m_accessLevel = PolicyEntry::accessFromString(get("access_level").toString());
    if (has("capabilities"))
        m_capabilities = StorageCapabilities::fromJSON(get("capabilities"));
    return true;
}

QVariant MediaSpaceData::toJSON(int flags) const
{
    // Secrets are masked only on request; the body sent to the storage servers
    // carries them in plain.
    const int credentialFlags = flags & MaskSecrets;
    QVariantMap json;
    // The short form ignores the modified marks and returns early, so none of the keys below, nor
    // the list flags, apply to it.
    if (flags & StorageForm) {
        json.insert(QStringLiteral("uuid"), uuidText(m_uuid));
        json.insert(QStringLiteral("name"), m_name);
        json.insert(QStringLiteral("mount_type"), storageKindToString(m_mountType));
        if (m_vendor != 0)
            json.insert(QStringLiteral("vendor"), storageVendorToString(m_vendor));
        json.insert(QStringLiteral("project_type"), structureTypeName(m_structureType));
        json.insert(QStringLiteral("readonly"), m_readonly);
        json.insert(QStringLiteral("credentials"), m_credentials.toJSON(m_mountType, m_vendor, credentialFlags));
        return json;
    }
    // Values that go through put depend on the flags and the field's mark. Those inserted
    // directly, such as the ID, uuid and mount type, bypass that test and so appear in partial
    // bodies too.
    auto put = [&](const char *key, const QVariant &value, int field) {
        if (writes(flags, field))
            json.insert(QLatin1String(key), value);
    };
    if (flags & ItemsCount)
        json.insert(QStringLiteral("items_count"), m_itemsCount);
    json.insert(QStringLiteral("mediaspace_id"), m_id);
    json.insert(QStringLiteral("uuid"), uuidText(m_uuid));
    put("name", m_name, NameField);
    put("description", m_description, DescriptionField);
    json.insert(QStringLiteral("mount_type"), storageKindToString(m_mountType));
    if (m_vendor != 0)
        json.insert(QStringLiteral("vendor"), storageVendorToString(m_vendor));
    json.insert(QStringLiteral("type_vendor_id"), storageTypeVendorId(m_mountType, m_vendor));
    if (m_site.isValid())
        put("site", m_site.toJSON(0), SiteField);
    json.insert(QStringLiteral("project_type"), structureTypeName(m_structureType));
    json.insert(QStringLiteral("default_directory"),
                QVariantMap{{QStringLiteral("wrapper"), Util::WrapperType::name(m_defaultWrapper)},
                            {QStringLiteral("directory"), m_defaultDirectory}});
    put("created", dateTimeToJSON(m_created), CreatedField);
    put("removed", dateTimeToJSON(m_removed), RemovedField);
    // A space held with Browse access leaves its credentials out of this form, even when the field
    // is marked modified.
    if (m_accessLevel != PolicyEntry::Browse)
        put("credentials", m_credentials.toJSON(m_mountType, m_vendor, credentialFlags), CredentialsField);
    put("readonly", m_readonly, ReadonlyField);
    put("archive", m_archive, ArchiveField);
    put("browse", m_browse, BrowseField);
    put("is_public", m_isPublic, IsPublicField);
    put("nearline", m_nearline, NearlineField);
    if (hasMountFigures(m_mountType)) {
        put("mount_size_bytes", quint64(m_mountSize), MountSizeField);
        put("mount_used_bytes", quint64(m_mountUsed), MountUsedField);
    }
    put("mount_last_checked", dateTimeToJSON(m_mountLastChecked), MountLastCheckedField);
    put("mount_last_state", m_mountLastState, MountLastStateField);
    put("mount_scan_last", dateTimeToJSON(m_mountScanLast), MountScanLastField);
    put("mount_scan_enabled", m_mountScanEnabled, MountScanEnabledField);
    put("mount_scan_whitelist", m_scanWhitelist, ScanWhitelistField);
    put("mount_scan_blacklist", m_scanBlacklist, ScanBlacklistField);
    put("mount_scan_create_proxies", m_createProxies, CreateProxiesField);
    put("mount_scan_create_editing_proxies", m_createEditingProxies, CreateEditingProxiesField);
    if (m_mountType == LocalStorage) {
        json.insert(QStringLiteral("removable"), m_removable);
        json.insert(QStringLiteral("local_path"), m_localPath);
    }
    if (!m_serverID.isNull())
        json.insert(QStringLiteral("server_id"), uuidText(m_serverID));
    // Both forms share the key "users", and names win if both flags are set. The names cover
    // editors only: with one user on Edit and another on Browse, just the first is listed, while
    // UserEntries writes both with their access.
    if (flags & UserNames) {
        QStringList editors;
        for (const UserPolicyEntry &entry : m_users) {
            if (entry.access == PolicyEntry::Edit)
                editors.append(entry.name);
        }
        put("users", editors, UsersField);
    } else if (flags & UserEntries) {
        put("users", entriesToJSON(m_users), UsersField);
    }
    if (flags & InheritedUsers)
        put("inherited_users", entriesToJSON(m_inheritedUsers), InheritedUsersField);
    if (flags & Groups)
        put("groups", entriesToJSON(m_groups), GroupsField);
    if (m_hasUserMountable)
        json.insert(QStringLiteral("user_mountable"), m_userMountable);
    if (m_mountType != UnknownStorageKind) {
        json.insert(QStringLiteral("capabilities"), StorageCapabilities::toJSON(m_capabilities));
        if (!m_proxyDirectory.isEmpty())
            json.insert(QStringLiteral("proxy_directory"), m_proxyDirectory);
        // A link type without a row in the table gives no text, so it is written as "unknown",
        // which the reader accepts.
        const char *link = enumToText(kProxyLinks, m_proxyLinkType);
        json.insert(QStringLiteral("proxy_link_type"), QLatin1String(link ? link : "unknown"));
    }
    // The flag, not the list, decides: an empty list that was read is written back as an empty
    // array, while one that was not read is left out.
    if (m_hasStorageUsers) {
        QVariantList users;
        for (const StorageUser &user : m_storageUsers) {
            QVariantMap map{{QStringLiteral("readonly"), user.readonly}};
            if (!user.username.isNull())
                map.insert(QStringLiteral("username"), user.username);
            users.append(map);
        }
        json.insert(QStringLiteral("qlm_users"), users);
    }
    if (m_accessLevel != PolicyEntry::None)
        json.insert(QStringLiteral("access_level"), PolicyEntry::accessToString(m_accessLevel));
    return json;
}

// Asks toJSON for masked secrets, so this flag must stay in the set or credentials would be logged
// in plain. The saver restores the caller's stream settings, which nospace() changes.
QDebug operator<<(QDebug debug, const MediaSpaceData &space)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "MediaSpaceData(";
    const int flags = SystemData::MaskSecrets | SystemData::UserEntries | SystemData::InheritedUsers
        | SystemData::Groups;
    return SystemData::debugMap(debug, space.toJSON(flags).toMap()) << ')';
}

} // namespace Kelm
