#include "data/backendcredentials.h"

#include "data/credentialfields_p.h"
#include "data/storagekind.h"

#include <QDebug>
#include <QRegularExpression>

namespace Kelm {

using namespace CredentialFields;

namespace {
QString k(const char *key)
{
    return QString::fromLatin1(key);
}
} // namespace

bool FlashNetCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    // Older servers send the "sgl_" keys; when they do, they are the whole group.
    const char *prefix = json.contains(k("sgl_host")) ? "sgl_" : "flashnet_";
    readText(json, k(prefix) + k("host"), host);
    readText(json, k(prefix) + k("caller"), caller);
    readInt(json, k(prefix) + k("port"), port);
    readText(json, k(prefix) + k("group"), group);
    return true;
}

QVariant FlashNetCredentials::toJSON(int) const
{
    return QVariantMap{{k("flashnet_caller"), text(caller)}, {k("flashnet_host"), text(host)},
                       {k("flashnet_port"), port}, {k("flashnet_group"), text(group)}};
}

bool ISISCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("isis_user"), user);
    SecretMask::read(json, k("isis_pass"), password);
    readText(json, k("isis_workspace"), workspace);
    readText(json, k("isis_host"), host);
    readAddress(json, k("isis_ip"), address);
    return true;
}

QVariant ISISCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("isis_user"), text(user)}, {k("isis_pass"), secret(password, flags)},
                       {k("isis_workspace"), text(workspace)}, {k("isis_host"), text(host)},
                       {k("isis_ip"), CredentialFields::address(address)}};
}

bool StorageDNACredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("project_name"), projectName);
    readText(json, k("dna_eveolution_host"), evolutionHost);
    SecretMask::read(json, k("auth_key"), authKey);
    return true;
}

QVariant StorageDNACredentials::toJSON(int flags) const
{
    return QVariantMap{{k("project_name"), text(projectName)}, {k("dna_eveolution_host"), text(evolutionHost)},
                       {k("auth_key"), secret(authKey, flags)}};
}

QString GenericS3Credentials::wasabiHost(const QString &region)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    if (!plain.match(region).hasMatch()) {
        qWarning() << "GenericS3Credentials::wasabiHost - refused region text:" << region;
        return {};
    }
    return QStringLiteral("s3.%1.wasabisys.com").arg(region);
}

bool GenericS3Credentials::fromJSON(const QVariant &value, int vendor)
{
    const QVariantMap json = value.toMap();
    legacyBucketSpec = false;
    readText(json, k("key"), key);
    SecretMask::read(json, k("secret"), secret);
    readText(json, k("bucket"), bucket);
    readText(json, k("region"), region);
    if (vendor == WasabiVendor)
        host = wasabiHost(region);
    else
        readText(json, k("host"), host);
    readInt(json, k("port"), port);
    readBool(json, k("legacy_bucket_spec"), legacyBucketSpec);
    return true;
}

QVariant GenericS3Credentials::toJSON(int vendor, int flags) const
{
    return QVariantMap{{k("key"), text(key)}, {k("secret"), CredentialFields::secret(secret, flags)},
                       {k("bucket"), text(bucket)}, {k("region"), text(region)},
                       {k("host"), text(vendor == WasabiVendor ? wasabiHost(region) : host)},
                       {k("port"), port}, {k("legacy_bucket_spec"), legacyBucketSpec}};
}

bool ObjectMatrixCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("username"), username);
    SecretMask::read(json, k("password"), password);
    readText(json, k("host"), host);
    readText(json, k("vault"), vault);
    return true;
}

QVariant ObjectMatrixCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("username"), text(username)}, {k("password"), secret(password, flags)},
                       {k("host"), text(host)}, {k("vault"), text(vault)}};
}

bool XenDataCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("username"), username);
    SecretMask::read(json, k("password"), password);
    readText(json, k("host"), host);
    readText(json, k("share_name"), shareName);
    readInt(json, k("port"), port);
    return true;
}

QVariant XenDataCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("username"), text(username)}, {k("password"), secret(password, flags)},
                       {k("host"), text(host)}, {k("share_name"), text(shareName)}, {k("port"), port}};
}

bool BlackPearlCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("access_key"), accessKey);
    SecretMask::read(json, k("secret"), secret);
    readText(json, k("host"), host);
    readInt(json, k("port"), port);
    readText(json, k("bucket"), bucket);
    https = true;
    retryTimeoutMinutes = 60;
    readBool(json, k("https"), https);
    readInt(json, k("retry_timeout_minutes"), retryTimeoutMinutes);
    return true;
}

QVariant BlackPearlCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("access_key"), text(accessKey)}, {k("secret"), CredentialFields::secret(secret, flags)},
                       {k("host"), text(host)}, {k("port"), port}, {k("bucket"), text(bucket)},
                       {k("https"), https}, {k("retry_timeout_minutes"), retryTimeoutMinutes}};
}

bool ArchiwareCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("username"), username);
    SecretMask::read(json, k("password"), password);
    readText(json, k("host"), host);
    readText(json, k("archive_plan_id"), archivePlanId);
    readText(json, k("client_name"), clientName);
    return true;
}

QVariant ArchiwareCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("username"), text(username)}, {k("password"), secret(password, flags)},
                       {k("host"), text(host)}, {k("archive_plan_id"), text(archivePlanId)},
                       {k("client_name"), text(clientName)}};
}

bool NFSCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("nfs_share"), share);
    readAddress(json, k("nfs_host"), host);
    return true;
}

QVariant NFSCredentials::toJSON(int) const
{
    return QVariantMap{{k("nfs_share"), text(share)}, {k("nfs_host"), address(host)}};
}

bool AzureSMBCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("username"), username);
    SecretMask::read(json, k("password"), password);
    readText(json, k("host"), host);
    readText(json, k("share"), share);
    return true;
}

QVariant AzureSMBCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("username"), text(username)}, {k("password"), secret(password, flags)},
                       {k("host"), text(host)}, {k("share"), text(share)}};
}

bool BackblazeCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("account_id"), accountId);
    SecretMask::read(json, k("access_key"), accessKey);
    readText(json, k("bucket"), bucket);
    return true;
}

QVariant BackblazeCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("account_id"), text(accountId)}, {k("access_key"), secret(accessKey, flags)},
                       {k("bucket"), text(bucket)}};
}

bool GenericSANCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("path"), path);
    const QString letter = json.value(k("windows_letter")).toString();
    if (!letter.isEmpty())
        windowsLetter = letter.at(0);
    return true;
}

QVariant GenericSANCredentials::toJSON(int) const
{
    return QVariantMap{{k("path"), text(path)}, {k("windows_letter"), QString(windowsLetter)}};
}

bool MassStoreCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("massstore_host"), host);
    readInt(json, k("massstore_port"), port);
    readText(json, k("massstore_storage_location"), storageLocation);
    readText(json, k("massstore_user"), user);
    SecretMask::read(json, k("massstore_pass"), password);
    return true;
}

QVariant MassStoreCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("massstore_host"), text(host)}, {k("massstore_port"), port},
                       {k("massstore_storage_location"), text(storageLocation)},
                       {k("massstore_user"), text(user)}, {k("massstore_pass"), secret(password, flags)}};
}

bool StorIQOneCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    readText(json, k("username"), username);
    SecretMask::read(json, k("password"), password);
    readText(json, k("host"), host);
    SecretMask::read(json, k("apikey"), apiKey);
    readInt(json, k("pool"), pool);
    return true;
}

QVariant StorIQOneCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("username"), text(username)}, {k("password"), secret(password, flags)},
                       {k("host"), text(host)}, {k("apikey"), secret(apiKey, flags)},
                       {k("pool"), SystemData::idToVariant(pool)}};
}

} // namespace Kelm
