/*
 * Holds one plain struct per storage back end, with the values a fresh, unset one starts from.
 * Configuration comes in through fromJSON, which reports its outcome as a bool, and goes out
 * through the const toJSON, which leaves the struct as it is. The structs share no base class and
 * no state, so code that handles several back ends has to name the type it wants.
 */
#pragma once

#include <QChar>
#include <QHostAddress>
#include <QString>
#include <QVariant>

// The credentials of the storage back ends other than the shared storage, SMB and
// the AWS stores. Each group reads its keys from the holder's "credentials" value
// and writes them all; secrets are masked with the MaskSecrets flag.
namespace Kelm {

// Has no constructors, like the structs after it, so a braced list fills the members by position:
// inserting or reordering members shifts the values of such a list, and two neighbouring strings
// can swap without a compile error.
struct FlashNetCredentials
{
    QString caller = QStringLiteral("Quillmere Kelm");
    QString host;
    int port = 11000;
    QString group;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct ISISCredentials
{
    QString user;
    QString password;
    QString workspace;
    QString host;
    // A QHostAddress holds a numeric address and is null until set; it does not look up names, so
    // it cannot stand in for the host text.
    QHostAddress address;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct StorageDNACredentials
{
    QString projectName;
    QString evolutionHost;
    QString authKey;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct GenericS3Credentials
{
    QString key;
    QString secret;
    QString bucket;
    QString region;
    QString host;
    int port = 0;
    bool legacyBucketSpec = false;

    // The struct does not keep its vendor, so the caller has to store it and hand it to both
    // fromJSON and toJSON.
    bool fromJSON(const QVariant &value, int vendor);
    QVariant toJSON(int vendor, int flags = 0) const;
    //! The vendor's regional endpoint host for \a region; empty, with a warning,
    //! for a region text that is no plain region name.
    static QString wasabiHost(const QString &region);
};

struct ObjectMatrixCredentials
{
    QString username;
    QString password;
    QString host;
    QString vault;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct XenDataCredentials
{
    QString username;
    QString password;
    QString host;
    QString shareName;
    int port = 3466;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct BlackPearlCredentials
{
    QString accessKey;
    QString secret;
    QString host;
    int port = 0;
    QString bucket;
    bool https = true;
    int retryTimeoutMinutes = 60;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct ArchiwareCredentials
{
    QString username;
    QString password;
    QString host;
    QString archivePlanId;
    QString clientName;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct NFSCredentials
{
    QString share;
    // Takes a numeric address only: a QHostAddress made from a host name is null.
    QHostAddress host;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct AzureSMBCredentials
{
    QString username;
    QString password;
    QString host;
    QString share;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct BackblazeCredentials
{
    QString accountId;
    QString accessKey;
    QString bucket;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct GenericSANCredentials
{
    QString path;
    QChar windowsLetter = QLatin1Char('V');

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct MassStoreCredentials
{
    QString host;
    int port = 16888;
    QString storageLocation;
    QString user;
    QString password;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

struct StorIQOneCredentials
{
    QString username;
    QString password;
    QString host;
    QString apiKey;
    int pool = 0;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

} // namespace Kelm
