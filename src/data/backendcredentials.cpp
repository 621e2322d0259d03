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
    overwriteText(json, k(prefix) + k("host"), host);
    overwriteText(json, k(prefix) + k("caller"), caller);
    overwriteInt(json, k(prefix) + k("port"), port);
    overwriteText(json, k(prefix) + k("group"), group);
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
    overwriteText(json, k("isis_user"), user);
    overwriteSecret(json, k("isis_pass"), password);
    overwriteText(json, k("isis_workspace"), workspace);
    overwriteText(json, k("isis_host"), host);
    overwriteAddress(json, k("isis_ip"), address);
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
    overwriteText(json, k("project_name"), projectName);
    overwriteText(json, k("dna_eveolution_host"), evolutionHost);
    overwriteSecret(json, k("auth_key"), authKey);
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
    overwriteText(json, k("key"), key);
    overwriteSecret(json, k("secret"), secret);
    overwriteText(json, k("bucket"), bucket);
    overwriteText(json, k("region"), region);
    if (vendor == WasabiVendor)
        host = wasabiHost(region);
    else
        overwriteText(json, k("host"), host);
    overwriteInt(json, k("port"), port);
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
    overwriteText(json, k("username"), username);
    overwriteSecret(json, k("password"), password);
    overwriteText(json, k("host"), host);
    overwriteText(json, k("vault"), vault);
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
    overwriteText(json, k("username"), username);
    overwriteSecret(json, k("password"), password);
    overwriteText(json, k("host"), host);
    overwriteText(json, k("share_name"), shareName);
    overwriteInt(json, k("port"), port);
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
    overwriteText(json, k("access_key"), accessKey);
    overwriteSecret(json, k("secret"), secret);
    overwriteText(json, k("host"), host);
    overwriteInt(json, k("port"), port);
    overwriteText(json, k("bucket"), bucket);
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
    overwriteText(json, k("username"), username);
    overwriteSecret(json, k("password"), password);
    overwriteText(json, k("host"), host);
    overwriteText(json, k("archive_plan_id"), archivePlanId);
    overwriteText(json, k("client_name"), clientName);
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
    overwriteText(json, k("nfs_share"), share);
    overwriteAddress(json, k("nfs_host"), host);
    return true;
}

QVariant NFSCredentials::toJSON(int) const
{
    return QVariantMap{{k("nfs_share"), text(share)}, {k("nfs_host"), address(host)}};
}

bool AzureSMBCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    overwriteText(json, k("username"), username);
    overwriteSecret(json, k("password"), password);
    overwriteText(json, k("host"), host);
    overwriteText(json, k("share"), share);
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
    overwriteText(json, k("account_id"), accountId);
    overwriteSecret(json, k("access_key"), accessKey);
    overwriteText(json, k("bucket"), bucket);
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
    overwriteText(json, k("path"), path);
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
    overwriteText(json, k("massstore_host"), host);
    overwriteInt(json, k("massstore_port"), port);
    overwriteText(json, k("massstore_storage_location"), storageLocation);
    overwriteText(json, k("massstore_user"), user);
    overwriteSecret(json, k("massstore_pass"), password);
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
    overwriteText(json, k("username"), username);
    overwriteSecret(json, k("password"), password);
    overwriteText(json, k("host"), host);
    overwriteSecret(json, k("apikey"), apiKey);
    overwriteInt(json, k("pool"), pool);
    return true;
}

QVariant StorIQOneCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("username"), text(username)}, {k("password"), secret(password, flags)},
                       {k("host"), text(host)}, {k("apikey"), secret(apiKey, flags)},
                       {k("pool"), SystemData::idToVariant(pool)}};
}

} // namespace Kelm
