#pragma once

#include "data/credentialsset.h"
#include "data/sitedata.h"
#include "data/systemdata.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

//! One access entry of a media space: a user or group name with its access.
class PolicyEntry
{
public:
    enum Access : qint32 { None = 0, Browse = 1, Edit = 2 };

    PolicyEntry() = default;
    PolicyEntry(const QString &name, int access) : name(name), access(access) {}
    PolicyEntry(const PolicyEntry &) = default;
    PolicyEntry &operator=(const PolicyEntry &) = default;
    virtual ~PolicyEntry();

    virtual QVariant toJSON() const = 0;
    virtual bool fromJSON(const QVariant &json) = 0;
    virtual bool isGroup() const = 0;

    static int accessFromString(const QString &text);
    static QString accessToString(int access);

    QString name;
    qint32 access = None;

protected:
    QVariant toJSONWithKey(const QString &key) const;
    bool fromJSONWithKey(const QVariant &json, const QString &key);
};

class UserPolicyEntry : public PolicyEntry
{
public:
    using PolicyEntry::PolicyEntry;
    QVariant toJSON() const override;
    bool fromJSON(const QVariant &json) override;
    bool isGroup() const override { return false; }
};

class UserGroupPolicyEntry : public PolicyEntry
{
public:
    using PolicyEntry::PolicyEntry;
    QVariant toJSON() const override;
    bool fromJSON(const QVariant &json) override;
    bool isGroup() const override { return true; }
};

namespace Kelm {

//! One account of the family's shared storage.
struct StorageUser
{
    QString username;
    bool readonly = false;
};

//! A storage volume that the family's servers manage.
class MediaSpaceData : public SystemData
{
public:
    enum Field {
        NameField = 1, DescriptionField = 2, CreatedField = 3, RemovedField = 4, IsPublicField = 5,
        BrowseField = 6, ArchiveField = 7, NearlineField = 8, ReadonlyField = 9, CredentialsField = 10,
        SiteField = 11, MountUsedField = 12, MountSizeField = 13, MountLastStateField = 14,
        MountLastCheckedField = 15, MountScanLastField = 16, MountScanEnabledField = 17,
        ScanWhitelistField = 18, ScanBlacklistField = 19, CreateProxiesField = 20,
        CreateEditingProxiesField = 21, UsersField = 22, InheritedUsersField = 23, GroupsField = 24,
    };
    enum StructureType : qint32 {
        InvalidStructure = 0, AvidMXF = 1, Managed = 2, Unmanaged = 3, Universal = 4, AvidStyle = 5, ACL = 6,
        NoStructure = 7, AvidISIS = 8, AvidProject = 9, FinalCutProject = 10, PremiereProject = 11,
        OtherNLEProject = 12,
    };
    enum ProxyLinkType : qint32 { Unsupported = 0, Link = 1, Copy = 2, UnknownLink = 3 };

    MediaSpaceData() = default;
    MediaSpaceData(int id, const QUuid &uuid, const QString &name, int mountType, int structureType,
                   const QString &description, const QDateTime &created, const QDateTime &removed, bool readonly,
                   bool archive, bool browse, qint64 mountSizeBytes, qint64 mountUsedBytes,
                   const QDateTime &mountLastChecked, const QString &mountLastState, const QDateTime &mountScanLast,
                   bool mountScanEnabled, const QStringList &scanWhitelist, const QStringList &scanBlacklist,
                   bool createProxies, bool createEditingProxies, bool removable);

    int mediaSpaceID() const { return m_id; }
    QUuid uuid() const { return m_uuid; }
    QString name() const { return m_name; }
    QString description() const { return m_description; }
    const int &mountType() const { return m_mountType; }
    int vendor() const { return m_vendor; }
    const SiteData &site() const { return m_site; }
    int projectType() const { return m_structureType; }
    const QDateTime &created() const { return m_created; }
    const QDateTime &removed() const { return m_removed; }
    const CredentialsSet &credentials() const { return m_credentials; }
    CredentialsSet credentialsCopy() const { return m_credentials; }
    const S3Credentials &s3Credentials() const { return m_credentials.s3; }
    const GenericS3Credentials &genericS3Credentials() const { return m_credentials.genericS3; }
    const ISISCredentials &isisCredentials() const { return m_credentials.isis; }
    const ObjectMatrixCredentials &objectMatrixCredentials() const { return m_credentials.objectMatrix; }
    const AzureSMBCredentials &azureSmbCredentials() const { return m_credentials.azureSMB; }
    bool readonly() const { return m_readonly; }
    bool archive() const { return m_archive; }
    bool browse() const { return m_browse; }
    int accessLevel() const { return m_accessLevel; }
    bool isPublic() const { return m_isPublic; }
    bool nearline() const { return m_nearline; }
    QList<UserPolicyEntry> users() const { return m_users; }
    QList<UserPolicyEntry> inheritedUsers() const { return m_inheritedUsers; }
    QList<UserGroupPolicyEntry> groups() const { return m_groups; }
    int capabilities() const { return m_capabilities; }
    qint64 mountSizeBytes() const { return m_mountSize; }
    qint64 mountUsedBytes() const { return m_mountUsed; }
    QDateTime mountLastChecked() const { return m_mountLastChecked; }
    QString mountLastState() const { return m_mountLastState; }
    QDateTime mountScanLast() const { return m_mountScanLast; }
    bool mountScanEnabled() const { return m_mountScanEnabled; }
    QStringList scanWhitelist() const { return m_scanWhitelist; }
    QStringList scanBlacklist() const { return m_scanBlacklist; }
    bool scanCreatesProxies() const { return m_createProxies; }
    bool scanCreatesEditingProxies() const { return m_createEditingProxies; }
    QString proxyDirectory() const { return m_proxyDirectory; }
    int proxyLinkType() const { return m_proxyLinkType; }
    bool removable() const { return m_removable; }
    QHostAddress serverAddress() const { return m_serverAddress; }
    QString localPath() const { return m_localPath; }
    QUuid serverID() const { return m_serverID; }
    bool userMountable() const { return m_hasUserMountable ? m_userMountable : true; }
    int itemsCount() const { return m_itemsCount; }
    bool hasStorageUsers() const { return m_hasStorageUsers; }
    QList<StorageUser> storageUsers() const { return m_storageUsers; }
    qint32 defaultDirectoryWrapper() const { return m_defaultWrapper; }
    QString defaultDirectory() const { return m_defaultDirectory; }

    void setMediaSpaceID(int id) { m_id = id; }
    void setUuid(const QUuid &uuid) { m_uuid = uuid; }
    void setName(const QString &name) { setField(m_name, name, NameField); }
    void setNearline(bool nearline) { setField(m_nearline, nearline, NearlineField); }
    void setIsPublic(bool value, bool force = false);
    void setSite(const SiteData &site);
    void setCredentials(const QuillmereCredentials &credentials);
    void setCredentialsPlain(const CredentialsSet &credentials) { m_credentials = credentials; }
    void setMountType(int kind);
    void setProjectType(int structureType);
    void setVendor(int vendor) { m_vendor = vendor; }
    void setLocalPath(const QString &path) { m_localPath = path; }
    void setServerAddress(const QHostAddress &address) { m_serverAddress = address; }
    void setServerID(const QUuid &id) { m_serverID = id; }
    void setAccessLevel(int access) { m_accessLevel = access; }
    void setUsers(const QList<UserPolicyEntry> &users) { m_users = users; }
    void setInheritedUsers(const QList<UserPolicyEntry> &users) { m_inheritedUsers = users; }
    void setGroups(const QList<UserGroupPolicyEntry> &groups) { m_groups = groups; }
    void setDefaultDirectory(qint32 wrapper, const QString &directory);

    bool isValid() const;
    bool isExternalStorage() const { return m_mountType != UnknownStorageKind && m_mountType != SharedStorageKind; }
    bool isRemoved() const { return m_removed.isValid(); }
    int defaultProxyLinkType() const;

    static QString structureTypeName(int type);
    static QString structureTypeDisplayName(int type);
    static int typeFromName(const QString &text);
    static QString typeDisplayName(int mountType, int structureType);
    static bool defaultArchive(int kind);
    static QList<UserPolicyEntry> readUserEntries(const QVariant &value);
    static QList<UserGroupPolicyEntry> readGroupEntries(const QVariant &value);
    static QList<StorageUser> readListOfStorageUsers(const QVariant &value);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

private:
    static constexpr int UnknownStorageKind = 0;
    static constexpr int SharedStorageKind = 1;

    void applyProxyLinkDefault();

    int m_id = -1;
    QUuid m_uuid;
    QString m_name;
    QString m_description;
    int m_mountType = SharedStorageKind;
    int m_vendor = 0;
    SiteData m_site;
    int m_structureType = InvalidStructure;
    QDateTime m_created;
    QDateTime m_removed;
    CredentialsSet m_credentials;
    bool m_readonly = false;
    bool m_archive = false;
    bool m_browse = true;
    int m_accessLevel = PolicyEntry::None;
    bool m_isPublic = false;
    bool m_nearline = false;
    QList<UserPolicyEntry> m_users;
    QList<UserPolicyEntry> m_inheritedUsers;
    QList<UserGroupPolicyEntry> m_groups;
    int m_capabilities = 0;
    qint64 m_mountSize = 0;
    qint64 m_mountUsed = 0;
    QDateTime m_mountLastChecked;
    QString m_mountLastState = QStringLiteral("unknown");
    QDateTime m_mountScanLast;
    bool m_mountScanEnabled = true;
    QStringList m_scanWhitelist;
    QStringList m_scanBlacklist;
    bool m_createProxies = true;
    bool m_createEditingProxies = true;
    QString m_proxyDirectory;
    int m_proxyLinkType = UnknownLink;
    bool m_removable = false;
    QHostAddress m_serverAddress;
    QString m_localPath;
    QUuid m_serverID;
    bool m_hasUserMountable = false;
    bool m_userMountable = false;
    int m_itemsCount = -1;
    bool m_hasStorageUsers = false;
    QList<StorageUser> m_storageUsers;
    qint32 m_defaultWrapper = 0;
    QString m_defaultDirectory;
};

//! The record's full form with every secret of its credentials masked.
QDebug operator<<(QDebug debug, const MediaSpaceData &space);

} // namespace Kelm
