#pragma once

#include "data/systemdata.h"
#include "util/credentials.h"

#include <QDataStream>
#include <QFlags>
#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QStringList>

namespace Kelm {

//! The family's client applications a user may use.
enum App : qint32 {
    NoApp = 0,
    BrowseApp = 1,
    IngestApp = 2,
    AdminApp = 4,
    SchedulerApp = 8,
    TransferApp = 16,
    PanelApp = 32,
    LoggerApp = 64,
    WebApp = 128,
    InternalApp = 256,
    MobileApp = 1024,
    AutomationApp = 2048,
    ReviewApp = 4096,
    AllApps = 65535,
};
Q_DECLARE_FLAGS(Apps, App)

//! The rights a user may hold.
enum Feature : qint32 {
    NoFeature = 0,
    IngestFeature = 1,
    SchedulingFeature = 2,
    DevicesFeature = 4,
    MetaDataWritesFeature = 8,
    ZuvFileRestoreFeature = 16,
    DeleteOwnFilesFeature = 32,
    DeleteAllFilesFeature = 64,
    ScanFeature = 128,
    UpdateAllMetaDataFeature = 256,
    UpdateAvidPmrFeature = 512,
    UploadFeature = 1024,
    DownloadFeature = 2048,
    CreateProjectsFeature = 4096,
    CreateDiskFoldersFeature = 8192,
    MulticamFeature = 16384,
    ExpedatFeature = 32768,
    BrimmoLocalExportFeature = 65536,
    EditingProxyAccessFeature = 131072,
};
Q_DECLARE_FLAGS(Features, Feature)

constexpr int allApps = 127;
constexpr int allFeatures = 229343;

QMap<int, QString> appTable();
QString appToInternalName(int app);
App internalNameToMap(const QString &name);
//! The same lookup without a warning: \a known says whether the name is in the table.
App internalNameToMap(const QString &name, bool *known);
Apps appsFromInternalNames(const QStringList &names);
QStringList appsToInternalNames(Apps apps);

QMap<int, QString> featureTable();
Features featuresFromNames(const QStringList &names);
QStringList featuresToNames(Features features);

QDebug operator<<(QDebug debug, App app);
QDebug operator<<(QDebug debug, Features features);
QDataStream &operator<<(QDataStream &stream, App value);
QDataStream &operator>>(QDataStream &stream, App &value);
QDataStream &operator<<(QDataStream &stream, Apps value);
QDataStream &operator>>(QDataStream &stream, Apps &value);
QDataStream &operator<<(QDataStream &stream, Feature value);
QDataStream &operator>>(QDataStream &stream, Feature &value);
QDataStream &operator<<(QDataStream &stream, Features value);
QDataStream &operator>>(QDataStream &stream, Features &value);

//! What users and groups share: names, status, rights and applications.
class UserAndGroupData : public SystemData
{
public:
    enum Field {
        PasswordField = 0, UsernameField = 1, FullnameField = 2, EmailField = 3, ThumbnailField = 4,
        StatusField = 5, FeaturesField = 6, ApplicationsField = 7, SuspendedField = 8, AdministratorField = 9,
        GroupApplicationsField = 14, GroupFeaturesField = 15, EnabledField = 16,
    };
    //! Where the account comes from and what it may do with its password.
    enum AccountFlag { MaintainerAccount = 1, QuillmereAccount = 2, DirectoryAccount = 4, ServiceAccount = 8 };

    UserAndGroupData() = default;

    int userID() const { return m_userID; }
    QString username() const { return m_username; }
    QString fullname() const { return m_fullname; }
    QString email() const { return m_email; }
    QString status() const { return m_status; }
    bool isSuspended() const { return m_suspended; }
    bool isAdministrator() const { return m_administrator; }
    bool isEnabled() const { return m_enabled; }
    Features features() const { return m_features; }
    Apps applications() const { return m_applications; }
    QString thumbnail() const { return m_thumbnail; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    int accountFlags() const { return m_accountFlags; }

    //! The rights to show: an administrator holds every feature. Records write
    //! the features they hold, never these.
    Features effectiveFeatures() const;
    Apps effectiveApplications() const;

    void setUserID(int id) { m_userID = id; }
    void setFullname(const QString &name) { setField(m_fullname, name, FullnameField); }
    void setEmail(const QString &email) { setField(m_email, email, EmailField); }
    void setStatus(const QString &status) { setField(m_status, status, StatusField); }
    void setThumbnail(const QString &thumbnail) { setField(m_thumbnail, thumbnail, ThumbnailField); }
    void setThumbnailImage(const QImage &image);
    void setAdministrator(bool administrator) { setField(m_administrator, administrator, AdministratorField); }
    void setFeatures(Features features) { setField(m_features, features, FeaturesField); }
    void setApplications(Apps apps) { setField(m_applications, apps, ApplicationsField); }
    void setAccountFlags(int flags) { m_accountFlags = flags; }

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

protected:
    //! Rule N of the text keys: marked, or without ModifiedOnly whenever not empty.
    bool writesText(int flags, int field, const QString &text) const
    {
        return isFieldModified(field) || (!(flags & ModifiedOnly) && !text.isEmpty());
    }

    int m_userID = -1;
    QString m_username;

private:
    QString m_fullname;
    QString m_email;
    QString m_status;
    bool m_suspended = false;
    bool m_administrator = false;
    Features m_features;
    Apps m_applications;
    QString m_thumbnail;
    QImage m_thumbnailImage;
    int m_accountFlags = 0;
    bool m_enabled = false;
};

//! A user: the shared part plus the user name, the password and the group rights.
//! The logged-in user's record is process-wide; current() hands out copies.
class UserData : public UserAndGroupData
{
public:
    UserData() = default;

    QString password() const { return m_password; }
    Util::Credentials credentials() const { return {m_username, m_password}; }
    bool hasGroupApplications() const { return m_hasGroupApplications; }
    Apps groupApplications() const { return m_groupApplications; }
    bool hasGroupFeatures() const { return m_hasGroupFeatures; }
    Features groupFeatures() const { return m_groupFeatures; }
    bool hasGroups() const { return m_hasGroups; }
    QStringList groups() const { return m_groups; }
    bool hasInheritedAdministrator() const { return m_hasInheritedAdministrator; }
    bool inheritedAdministrator() const { return m_inheritedAdministrator; }
    bool hasInheritedSuspended() const { return m_hasInheritedSuspended; }
    bool inheritedSuspended() const { return m_inheritedSuspended; }
    //! The group rights to show: an inherited administrator holds every feature.
    Features effectiveGroupFeatures() const;

    void setUsername(const QString &name) { setField(m_username, name, UsernameField); }
    void setPassword(const QString &password) { setField(m_password, password, PasswordField); }
    void setInheritedAdministrator(bool value);
    void setInheritedSuspended(bool value);

    QVariant toJSON(int flags = 0) const override;
    bool fromJSON(const QVariant &json) override;

    //! A copy of the logged-in user's record; safe from any thread.
    static UserData current();
    static void setCurrent(const UserData &user);
    //! Stores the login's user name and password in the logged-in user's record.
    static void setCurrentLogin(const QString &username, const QString &password);

private:
    QString m_password;
    bool m_hasGroupApplications = false;
    Apps m_groupApplications;
    bool m_hasGroupFeatures = false;
    Features m_groupFeatures;
    bool m_hasGroups = false;
    QStringList m_groups;
    bool m_hasInheritedAdministrator = false;
    bool m_inheritedAdministrator = false;
    bool m_hasInheritedSuspended = false;
    bool m_inheritedSuspended = false;
};

//! The record with its password masked.
QDebug operator<<(QDebug debug, const UserData &user);

} // namespace Kelm

Q_DECLARE_OPERATORS_FOR_FLAGS(Kelm::Apps)
Q_DECLARE_OPERATORS_FOR_FLAGS(Kelm::Features)
Q_DECLARE_METATYPE(Kelm::App)
Q_DECLARE_METATYPE(Kelm::Apps)
Q_DECLARE_METATYPE(Kelm::Feature)
Q_DECLARE_METATYPE(Kelm::Features)
Q_DECLARE_METATYPE(Kelm::UserData)
