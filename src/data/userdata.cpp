#include "data/userdata.h"

#include "data/datastreamlist.h"
#include "data/plainname.h"
#include "data/resourcelocation.h"
#include "data/secretfield.h"
#include "media/metatype.h"

#include <QDebug>
#include <QReadWriteLock>

namespace Kelm {

namespace {

const QMap<int, QString> &apps()
{
    static const QMap<int, QString> table = {
    {0, QStringLiteral("none")},       {1, QStringLiteral("browse")},      {2, QStringLiteral("ingest")},
    {4, QStringLiteral("admin")},      {8, QStringLiteral("scheduler")},   {16, QStringLiteral("transfer")},
    {32, QStringLiteral("panel")},     {64, QStringLiteral("logger")},     {128, QStringLiteral("web")},
    {256, QStringLiteral("internal")}, {1024, QStringLiteral("mobile")},   {2048, QStringLiteral("automation")},
    {4096, QStringLiteral("review")},  {65535, QStringLiteral("all")},
};
    return table;
}

const QString kPremiereAlias = QStringLiteral("premiere_panel");

const int kRegistered = Media::registerStreamableType<App>("Kelm::App")
    + Media::registerStreamableType<Apps>("Kelm::Apps") + Media::registerStreamableType<Feature>("Kelm::Feature")
    + Media::registerStreamableType<Features>("Kelm::Features") + qRegisterMetaType<UserData>("Kelm::UserData");

// The row keys whose names a set holds: "none" only for the empty set, any other
// row when every bit of its key is set.
QStringList namesOf(const QMap<int, QString> &table, int set)
{
    QStringList names;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (it.key() == 0 ? set == 0 : (set & it.key()) == it.key())
            names.append(it.value());
    }
    return names;
}

int setOf(const QMap<int, QString> &table, const QStringList &names, const char *warning)
{
    int set = 0;
    for (const QString &name : names) {
        const int key = table.key(name, -1);
        if (key < 0) {
            qWarning() << warning << name;
            continue;
        }
        set |= key;
    }
    return set;
}

} // namespace

QMap<int, QString> appTable()
{
    return apps();
}

QString appToInternalName(int app)
{
    return apps().value(app, QStringLiteral("unknown"));
}

App internalNameToMap(const QString &name, bool *known)
{
    *known = true;
    if (name == kPremiereAlias)
        return PanelApp;
    const int key = apps().key(name, -1);
    if (key < 0) {
        *known = false;
        return NoApp;
    }
    return App(key);
}

App internalNameToMap(const QString &name)
{
    bool known = false;
    const App app = internalNameToMap(name, &known);
    if (!known)
        qWarning() << "internalNameToMap: unknown App:" << name;
    return app;
}

Apps appsFromInternalNames(const QStringList &names)
{
    return Apps(setOf(apps(), names, "Kelm::appsFromInternalNames: unknown app:"));
}

QStringList appsToInternalNames(Apps set)
{
    return namesOf(apps(), int(set));
}

QMap<int, QString> featureTable()
{
    static const QMap<int, QString> table = {
        {0, QStringLiteral("none")},
        {1, QStringLiteral("ingest")},
        {2, QStringLiteral("scheduling")},
        {4, QStringLiteral("devices")},
        {8, QStringLiteral("meta_data_writes")},
        {16, QStringLiteral("zuv_file_restore")},
        {32, QStringLiteral("delete_own_files")},
        {64, QStringLiteral("delete_all_files")},
        {128, QStringLiteral("scan")},
        {256, QStringLiteral("update_all_meta_data")},
        {512, QStringLiteral("update_avid_pmr")},
        {1024, QStringLiteral("upload")},
        {2048, QStringLiteral("download")},
        {4096, QStringLiteral("create_projects")},
        {8192, QStringLiteral("create_disk_folders")},
        {16384, QStringLiteral("multicam")},
        {32768, QStringLiteral("expedat")},
        {65536, QStringLiteral("brimmo_local_export")},
        {131072, QStringLiteral("editing_proxy_access")},
    };
    return table;
}

Features featuresFromNames(const QStringList &names)
{
    return Features(setOf(featureTable(), names, "Kelm::featuresFromNames: unknown feature:"));
}

QStringList featuresToNames(Features features)
{
    return namesOf(featureTable(), int(features));
}

QDebug operator<<(QDebug debug, App app)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << appToInternalName(app);
    return debug;
}

QDebug operator<<(QDebug debug, Features features)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << featuresToNames(features).join(QStringLiteral(", "));
    return debug;
}

QDataStream &operator<<(QDataStream &stream, App value) { return DataStream::writeInt32(stream, value); }
QDataStream &operator>>(QDataStream &stream, App &value) { return DataStream::readInt32(stream, value); }
QDataStream &operator<<(QDataStream &stream, Apps value) { return DataStream::writeInt32(stream, int(value)); }
QDataStream &operator>>(QDataStream &stream, Apps &value) { return DataStream::readInt32(stream, value); }
QDataStream &operator<<(QDataStream &stream, Feature value) { return DataStream::writeInt32(stream, value); }
QDataStream &operator>>(QDataStream &stream, Feature &value) { return DataStream::readInt32(stream, value); }
QDataStream &operator<<(QDataStream &stream, Features value) { return DataStream::writeInt32(stream, int(value)); }
QDataStream &operator>>(QDataStream &stream, Features &value) { return DataStream::readInt32(stream, value); }

Features UserAndGroupData::effectiveFeatures() const
{
    return m_administrator ? m_features | Features(allFeatures) : m_features;
}

Apps UserAndGroupData::effectiveApplications() const
{
    Apps apps = m_administrator ? m_applications | Apps(allApps) : m_applications;
    if (apps & LoggerApp)
        apps |= BrowseApp;
    return apps;
}

void UserAndGroupData::setThumbnailImage(const QImage &image)
{
    m_thumbnailImage = image;
    markModified(ThumbnailField);
}

bool UserAndGroupData::fromJSON(const QVariant &json)
{
    QVariantMap map;
    if (!bodyToMap(json, map, "UserAndGroupData"))
        return false;
    m_userID = map.value(QStringLiteral("user_id")).toInt();
    readField(map, QStringLiteral("fullname"), m_fullname, FullnameField);
    readField(map, QStringLiteral("email"), m_email, EmailField);
    readField(map, QStringLiteral("status"), m_status, StatusField);
    readField(map, QStringLiteral("is_suspended"), m_suspended, SuspendedField);
    readField(map, QStringLiteral("is_administrator"), m_administrator, AdministratorField);
    if (map.contains(QStringLiteral("features"))) {
        m_features = featuresFromNames(map.value(QStringLiteral("features")).toStringList());
        markModified(FeaturesField);
    }
    if (map.contains(QStringLiteral("applications"))) {
        m_applications = appsFromInternalNames(map.value(QStringLiteral("applications")).toStringList());
        markModified(ApplicationsField);
    }
    readField(map, QStringLiteral("thumbnail"), m_thumbnail, ThumbnailField);
    readField(map, QStringLiteral("is_enabled"), m_enabled, EnabledField);
    return true;
}

QVariant UserAndGroupData::toJSON(int flags) const
{
    QVariantMap json;
    if (writesText(flags, FullnameField, m_fullname))
        json.insert(QStringLiteral("fullname"), m_fullname);
    if (writesText(flags, EmailField, m_email))
        json.insert(QStringLiteral("email"), m_email);
    if (writesText(flags, StatusField, m_status))
        json.insert(QStringLiteral("status"), m_status);
    if (writes(flags, SuspendedField))
        json.insert(QStringLiteral("is_suspended"), m_suspended);
    if (writes(flags, AdministratorField))
        json.insert(QStringLiteral("is_administrator"), m_administrator);
    // The rights the record holds: an administrator's implied rights are the
    // server's to grant, never something a write hands back.
    if (writes(flags, FeaturesField))
        json.insert(QStringLiteral("features"), featuresToNames(m_features));
    if (writes(flags, ApplicationsField))
        json.insert(QStringLiteral("applications"), appsToInternalNames(m_applications));
    if (writes(flags, ThumbnailField)) {
        json.insert(QStringLiteral("thumbnail"), stringToVariant(m_thumbnail));
        if (isPlainName(m_thumbnail))
            json.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, m_thumbnail));
        else if (!m_thumbnail.isEmpty())
            qWarning() << "UserAndGroupData::toJSON - no path for thumbnail name:" << m_thumbnail;
    }
    if (writes(flags, EnabledField))
        json.insert(QStringLiteral("is_enabled"), m_enabled);
    return json;
}

Features UserData::effectiveGroupFeatures() const
{
    return m_hasInheritedAdministrator && m_inheritedAdministrator ? m_groupFeatures | Features(allFeatures)
                                                                   : m_groupFeatures;
}

void UserData::setInheritedAdministrator(bool value)
{
    m_hasInheritedAdministrator = true;
    m_inheritedAdministrator = value;
}

void UserData::setInheritedSuspended(bool value)
{
    m_hasInheritedSuspended = true;
    m_inheritedSuspended = value;
}

bool UserData::fromJSON(const QVariant &json)
{
    QVariantMap map;
    if (!bodyToMap(json, map, "UserData"))
        return false;
    UserAndGroupData::fromJSON(map);
    readField(map, QStringLiteral("username"), m_username, UsernameField);
    if (SecretMask::read(map, QStringLiteral("password"), m_password))
        markModified(PasswordField);
    if (map.contains(QStringLiteral("group_applications"))) {
        m_hasGroupApplications = true;
        m_groupApplications = appsFromInternalNames(map.value(QStringLiteral("group_applications")).toStringList());
        markModified(GroupApplicationsField);
    }
    if (map.contains(QStringLiteral("group_features"))) {
        m_hasGroupFeatures = true;
        m_groupFeatures = featuresFromNames(map.value(QStringLiteral("group_features")).toStringList());
        markModified(GroupFeaturesField);
    }
    if (map.contains(QStringLiteral("groups"))) {
        m_hasGroups = true;
        m_groups = map.value(QStringLiteral("groups")).toStringList();
    }
    return true;
}

QVariant UserData::toJSON(int flags) const
{
    QVariantMap json = UserAndGroupData::toJSON(flags).toMap();
    const int account = accountFlags();
    if (m_userID != -1)
        json.insert(QStringLiteral("user_id"), m_userID);
    if (writes(flags, UsernameField))
        json.insert(QStringLiteral("username"), m_username);
    if (writesText(flags, PasswordField, m_password))
        json.insert(QStringLiteral("password"), SecretMask::toJSON(m_password, flags).toString());
    if (account & (MaintainerAccount | ServiceAccount))
        json.insert(QStringLiteral("is_maintainer"), true);
    if (m_hasGroupApplications && writes(flags, GroupApplicationsField))
        json.insert(QStringLiteral("group_applications"), appsToInternalNames(m_groupApplications));
    if (m_hasGroupFeatures && writes(flags, GroupFeaturesField))
        json.insert(QStringLiteral("group_features"), featuresToNames(m_groupFeatures));
    if (m_hasInheritedAdministrator)
        json.insert(QStringLiteral("is_inherited_administrator"), m_inheritedAdministrator);
    if (m_hasInheritedSuspended)
        json.insert(QStringLiteral("is_inherited_suspended"), m_inheritedSuspended);
    if (m_hasGroups)
        json.insert(QStringLiteral("groups"), m_groups);
    QString source = QStringLiteral("kelm");
    if (account & QuillmereAccount)
        source = QStringLiteral("quillmere");
    else if (account & DirectoryAccount)
        source = QStringLiteral("ad");
    json.insert(QStringLiteral("identity_source"), source);
    json.insert(QStringLiteral("is_password_changeable"), !(account & (DirectoryAccount | ServiceAccount)));
    return json;
}

namespace {

struct CurrentUser {
    QReadWriteLock lock;
    UserData user;
};

CurrentUser &currentUser()
{
    static CurrentUser current;
    return current;
}

} // namespace

UserData UserData::current()
{
    CurrentUser &current = currentUser();
    QReadLocker locker(&current.lock);
    return current.user;
}

void UserData::setCurrent(const UserData &user)
{
    CurrentUser &current = currentUser();
    QWriteLocker locker(&current.lock);
    current.user = user;
}

void UserData::setCurrentLogin(const QString &username, const QString &password)
{
    CurrentUser &current = currentUser();
    QWriteLocker locker(&current.lock);
    current.user.setUsername(username);
    current.user.setPassword(password);
}

QDebug operator<<(QDebug debug, const UserData &user)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "UserData(";
    return SystemData::debugMap(debug, user.toJSON(SystemData::MaskSecrets).toMap()) << ')';
}

} // namespace Kelm
