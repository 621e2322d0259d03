#pragma once

#include "data/backendcredentials.h"
#include "data/cloudcredentials.h"
#include "data/serverinfo.h"
#include "data/sitedata.h"

#include <QHostAddress>
#include <QList>

namespace Kelm {

//! A storage bucket with the site it belongs to.
class BitBucket
{
public:
    struct Bucket
    {
        QString hostname;
        QString type;
        QString location;

        bool isValid() const { return !hostname.isEmpty() && !type.isEmpty() && !location.isEmpty(); }
        bool fromJSON(const QVariant &value);
    };

    BitBucket() = default;

    Bucket bucket() const { return m_bucket; }
    void setBucket(const Bucket &bucket) { m_bucket = bucket; }
    SiteData &site() { return m_site; }
    const SiteData &site() const { return m_site; }

    bool fromJSON(const QVariant &value);
    QVariant toJSON() const;
    //! The JSON form as Base64 text, as the servers pass it along.
    QString hash() const;
    //! Reads a Base64 JSON form; false, changing nothing, when it is none.
    bool fromHash(const QString &text);

    //! Same site uuid and same bucket texts.
    bool operator==(const BitBucket &other) const;
    bool operator!=(const BitBucket &other) const { return !(*this == other); }

private:
    SiteData m_site;
    Bucket m_bucket;
};

//! The credentials of the family's own shared storage.
struct QuillmereCredentials
{
    QString username;
    QString password;
    QString smbShare;
    QList<Util::ServerInfo> servers;
    QString rvxShare;
    QString rvxPath;
    QHostAddress rvxAddress;
    QString structureType = QStringLiteral("unmanaged");
    qint32 quotaInGB = 100;
    BitBucket bitBucket;
    QString linkedBucketName;
    QString linkedBucketRegion;
    QString linkedBucketAccessRoleRO;
    QString linkedBucketAccessRoleRW;
    QString linkedBucketAccessRoleNotification;
    QString linkedBucketLocalPath = QStringLiteral(".");
    QString linkedBucketPrefix;
    QString linkedBucketFromList;
    bool ewc = false;
    bool inMaintenanceMode = false;

    QVariant toJSON(int flags = 0) const;
    bool fromJSON(const QVariant &value);
    bool operator==(const QuillmereCredentials &other) const;
    bool operator!=(const QuillmereCredentials &other) const { return !(*this == other); }

    QHostAddress serverAddress() const;
    //! Whole GiB; the remainder is dropped.
    void setQuotaInBytes(quint64 bytes) { quotaInGB = qint32(bytes >> 30); }
};

//! The credentials of an SMB/CIFS share or an RVX storage.
struct SMBCredentials
{
    QString user;
    QString password;
    QString share;
    QHostAddress host;
    bool noUnix = false;
    bool hasVersion = false;
    QString version;
    bool hasSecurity = false;
    QString security;
    QString domain;

    QVariant toJSON(int flags = 0) const;
    bool fromJSON(const QVariant &value);
};

//! One credential group per storage back end; the holder's storage kind picks the
//! one group that is read and written.
struct CredentialsSet
{
    QuillmereCredentials quillmere;
    SMBCredentials smb;
    S3Credentials s3;
    GlacierCredentials glacier;
    FlashNetCredentials flashNet;
    ISISCredentials isis;
    StorageDNACredentials storageDNA;
    GenericS3Credentials genericS3;
    ObjectMatrixCredentials objectMatrix;
    XenDataCredentials xenData;
    BlackPearlCredentials blackPearl;
    ArchiwareCredentials archiware;
    NFSCredentials nfs;
    AzureSMBCredentials azureSMB;
    BackblazeCredentials backblaze;
    GenericSANCredentials genericSAN;
    MassStoreCredentials massStore;
    AzureSMBCredentials harmonic;
    StorIQOneCredentials storIQOne;

    //! Reads the group of \a kind; a kind without a group reads nothing. Always true.
    bool fromJSON(const QVariant &value, int kind, int vendor);
    //! The group of \a kind, or an invalid variant for a kind without a group.
    QVariant toJSON(int kind, int vendor, int flags) const;
};

} // namespace Kelm
