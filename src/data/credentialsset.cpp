/*
 * Translates the credentials of media spaces between JSON and typed groups. CredentialsSet picks
 * one group by storage kind and passes the body on, so the caller must give the same kind for
 * reading and writing. The groups spelled out here are the one for Quillmere storage, with its bit
 * bucket, and the one for SMB. Their fields follow two rules for a missing key, keep the old value
 * or overwrite it with an empty one, and the helper used on each line tells which applies.
 */
#include "data/credentialsset.h"

#include "data/credentialfields_p.h"
#include "data/storagekind.h"
#include "util/json.h"
#include "util/secretmask.h"

#include <QDebug>

namespace Kelm {

using namespace CredentialFields;

namespace {
QString k(const char *key)
{
    return QString::fromLatin1(key);
}
} // namespace

// The bucket is reset before reading, so a missing key gives the default and not an earlier value.
// A value that is no map counts as an empty map and also gives a default bucket.
bool BitBucket::Bucket::fromJSON(const QVariant &value)
{
    *this = Bucket();
    const QVariantMap json = value.toMap();
    readText(json, k("hostname"), hostname);
    readText(json, k("type"), type);
    readText(json, k("location"), location);
    return true;
}

bool BitBucket::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    // Bucket and site are read separately: a body with only one of them leaves the other as it
    // was.
    if (json.contains(k("bucket")))
        m_bucket.fromJSON(json.value(k("bucket")));
    if (json.contains(k("site")))
        m_site.fromJSON(json.value(k("site")));
    return true;
}

QVariant BitBucket::toJSON() const
{
    const QVariantMap bucket{{k("hostname"), m_bucket.hostname}, {k("type"), m_bucket.type},
                             {k("location"), m_bucket.location}};
    return QVariantMap{{k("bucket"), bucket}, {k("site"), m_site.toJSON(0)}};
}

// This is the whole JSON text in Base64, not a digest, so fromHash can rebuild the bit bucket from
// it. A new key in toJSON changes the text.
QString BitBucket::hash() const
{
    return QString::fromLatin1(Util::JSON::toJson(toJSON()).toBase64());
}

bool BitBucket::fromHash(const QString &text)
{
    // By default fromBase64 skips characters outside its alphabet, so damaged text shows up only
    // when the JSON is parsed. An invalid result returns before the present bucket is changed.
    const QVariant json = Util::JSON::toVariant(QByteArray::fromBase64(text.toUtf8()));
    if (!json.isValid())
        return false;
    return fromJSON(json);
}

bool BitBucket::operator==(const BitBucket &other) const
{
    // Sites are compared by UUID alone, so a difference in other site data does not make two bit
    // buckets unequal. The bucket is compared in full.
    return m_site.uuid() == other.m_site.uuid() && m_bucket.hostname == other.m_bucket.hostname
        && m_bucket.type == other.m_bucket.type && m_bucket.location == other.m_bucket.location;
}

QVariant QuillmereCredentials::toJSON(int flags) const
{
    QVariantMap json{{k("username"), text(username)}, {k("password"), secret(password, flags)}};
    // Servers are written only together with a share name; a list without a share does not appear
    // in the output.
    if (!smbShare.isEmpty()) {
        json.insert(k("smb_share"), smbShare);
        if (!servers.isEmpty()) {
            QVariantList list;
            for (const Util::ServerInfo &server : servers)
                list.append(server.toJSON());
            // The first server is written twice, alone and as the head of the list, so a reader
            // that knows just the single key still gets one. The emptiness test above is needed
            // because first() requires an element.
            json.insert(k("smb_server"), list.first());
            json.insert(k("smb_servers"), list);
        }
    }
    if (!rvxShare.isEmpty()) {
        json.insert(k("rvx_share"), rvxShare);
        json.insert(k("rvx_path"), text(rvxPath));
        json.insert(k("rvx_ip"), address(rvxAddress));
    }
    // The storage form ends here with the login and the shares. Keys added below this line are
    // missing from it.
    if (flags & SystemData::StorageForm)
        return json;
    json.insert(k("structure_type"), structureType);
    json.insert(k("quota_in_gb"), quotaInGB);
    json.insert(k("ewc"), ewc);
    json.insert(k("is_in_maintenance_mode"), inMaintenanceMode);
    // The object and its hash carry the same content and are written together, and only for a
    // valid bucket.
    if (bitBucket.bucket().isValid()) {
        json.insert(k("bitbucket"), bitBucket.toJSON());
        json.insert(k("bitbucket_hash"), bitBucket.hash());
    }
    // Pairs each key with a pointer to its member, so one loop can apply the same rule to all of
    // them. The pointers refer to this object and are used only within this call.
    const std::pair<const char *, const QString *> linked[] = {
        {"linked_bucket_name", &linkedBucketName},
        {"linked_bucket_region", &linkedBucketRegion},
        {"linked_bucket_access_role_ro", &linkedBucketAccessRoleRO},
        {"linked_bucket_access_role_rw", &linkedBucketAccessRoleRW},
        {"linked_bucket_access_role_notification", &linkedBucketAccessRoleNotification},
        {"linked_bucket_local_path", &linkedBucketLocalPath},
        {"linked_bucket_prefix", &linkedBucketPrefix},
        {"linked_bucket_from_list", &linkedBucketFromList},
    };
    for (const auto &field : linked) {
        // An empty text is left out. That loses nothing on the way back, because fromJSON sets a
        // linked field to empty when its key is missing.
        if (!field.second->isEmpty())
            json.insert(k(field.first), *field.second);
    }
    return json;
}

bool QuillmereCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    // Reset before the read, because readBool leaves its target alone when the key is missing.
    // Maintenance mode thus ends with the first body that does not mention it.
    inMaintenanceMode = false;
    readBool(json, k("is_in_maintenance_mode"), inMaintenanceMode);
    // The object wins over the hash when both are present. It may be nested, with "bucket" and
    // "site" inside, or flat, with the hostname, type and location directly in it. The flat form
    // replaces the bucket and keeps the site already held.
    if (json.contains(k("bitbucket"))) {
        const QVariantMap b = json.value(k("bitbucket")).toMap();
        if (b.contains(k("bucket"))) {
            bitBucket.fromJSON(b);
        } else {
            BitBucket::Bucket bucket;
            bucket.fromJSON(b);
            bitBucket.setBucket(bucket);
        }
        // A bucket that is not valid is logged, with its secrets masked first, and the rest of the
        // body is still read.
        if (!bitBucket.bucket().isValid())
            qDebug().noquote() << Util::JSON::toJsonString(Util::maskSecrets(b));
    } else if (json.contains(k("bitbucket_hash"))) {
        // A text that does not decode leaves the bit bucket unchanged and does not stop the read.
        bitBucket.fromHash(json.value(k("bitbucket_hash")).toString());
    }
    readBool(json, k("ewc"), ewc);
    readText(json, k("structure_type"), structureType);
    readInt(json, k("quota_in_gb"), quotaInGB);
    readText(json, k("username"), username);
    // The mask in place of a password means "unchanged", so a body written for display can be read
    // back without replacing the real password.
    SecretMask::read(json, k("password"), password);
    // The servers depend on the share key: without it, share and servers both stay as they were.
    if (json.contains(k("smb_share"))) {
        smbShare = json.value(k("smb_share")).toString();
        if (json.contains(k("smb_server"))) {
            // The body's one server, not one more on every read of the same body.
            Util::ServerInfo server;
            server.fromJSON(json.value(k("smb_server")));
            servers = {server};
        }
        // A list with entries replaces the single server set just above. With smb_server A and
        // smb_servers [A, B], servers is first {A} and then {A, B}; with an empty list it stays
        // {A}. The order matters, because serverAddress() uses the first entry.
        const QVariant list = json.value(k("smb_servers"));
        if (list.type() == QVariant::List && !list.toList().isEmpty())
            servers = Util::ServerInfo::listFromJSON(list);
    }
    // Share, path and address are taken as one group. When the share is present, a missing path
    // becomes empty and a missing address becomes null.
    if (json.contains(k("rvx_share"))) {
        rvxShare = json.value(k("rvx_share")).toString();
        rvxPath = json.value(k("rvx_path")).toString();
        rvxAddress = QHostAddress(json.value(k("rvx_ip")).toString());
    }
    // From here on a missing key clears its field, so a body without linked bucket keys removes
    // the link details read before.
    overwriteText(json, k("linked_bucket_name"), linkedBucketName);
    overwriteText(json, k("linked_bucket_region"), linkedBucketRegion);
    overwriteText(json, k("linked_bucket_access_role_ro"), linkedBucketAccessRoleRO);
    overwriteText(json, k("linked_bucket_access_role_rw"), linkedBucketAccessRoleRW);
    overwriteText(json, k("linked_bucket_access_role_notification"), linkedBucketAccessRoleNotification);
    overwriteText(json, k("linked_bucket_local_path"), linkedBucketLocalPath);
    overwriteText(json, k("linked_bucket_prefix"), linkedBucketPrefix);
    overwriteText(json, k("linked_bucket_from_list"), linkedBucketFromList);
    return true;
}

bool QuillmereCredentials::operator==(const QuillmereCredentials &o) const
{
    // A new member has to be added here as well, or two objects that differ only in it compare as
    // equal.
    return username == o.username && password == o.password && smbShare == o.smbShare && servers == o.servers
        && rvxShare == o.rvxShare && rvxPath == o.rvxPath && rvxAddress == o.rvxAddress
        && structureType == o.structureType && quotaInGB == o.quotaInGB && bitBucket == o.bitBucket
        && linkedBucketName == o.linkedBucketName && linkedBucketRegion == o.linkedBucketRegion
        && linkedBucketAccessRoleRO == o.linkedBucketAccessRoleRO
        && linkedBucketAccessRoleRW == o.linkedBucketAccessRoleRW
        && linkedBucketAccessRoleNotification == o.linkedBucketAccessRoleNotification
        && linkedBucketLocalPath == o.linkedBucketLocalPath && linkedBucketPrefix == o.linkedBucketPrefix
        && linkedBucketFromList == o.linkedBucketFromList && ewc == o.ewc
        && inMaintenanceMode == o.inMaintenanceMode;
}

QHostAddress QuillmereCredentials::serverAddress() const
{
    // Without a server the result is a null address; calling first() on the empty list would not
    // be allowed.
    return servers.isEmpty() ? QHostAddress() : servers.first().firstAddress();
}

QVariant SMBCredentials::toJSON(int flags) const
{
    return QVariantMap{{k("smb_host"), address(host)},
                       {k("smb_share"), text(share)},
                       {k("smb_user"), text(user)},
                       {k("smb_pass"), secret(password, flags)},
                       {k("smb_nounix"), noUnix},
                       {k("smb_version"), hasVersion ? version : k("default")},
                       {k("smb_sec"), hasSecurity ? security : k("default")},
                       {k("smb_domain"), text(domain)}};
}

namespace {
// "default", an empty text or no key leaves the option to the server.
void readOption(const QVariantMap &json, const QString &key, bool &present, QString &out)
{
    // The flag and the text are set together, so an option that is not present has an empty text.
    // A value of "3.0" gives true and "3.0", while "default" gives false and an empty text.
    const QString value = json.value(key).toString();
    present = !value.isEmpty() && value != QLatin1String("default");
    out = present ? value : QString();
}
} // namespace

bool SMBCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    // The cifs_host key alone decides which set of names is read. That form has four keys, and the
    // return leaves noUnix, version, security and domain at their present values.
    if (json.contains(k("cifs_host"))) {
        overwriteAddress(json, k("cifs_host"), host);
        overwriteText(json, k("cifs_share"), share);
        overwriteText(json, k("cifs_user"), user);
        overwriteSecret(json, k("cifs_pass"), password);
        return true;
    }
    overwriteAddress(json, k("smb_host"), host);
    overwriteText(json, k("smb_share"), share);
    overwriteText(json, k("smb_user"), user);
    // A missing password key clears the password, while the mask keeps it.
    overwriteSecret(json, k("smb_pass"), password);
    // Set to false first, since readBool changes nothing when the key is missing.
    noUnix = false;
    readBool(json, k("smb_nounix"), noUnix);
    readOption(json, k("smb_version"), hasVersion, version);
    readOption(json, k("smb_sec"), hasSecurity, security);
    overwriteText(json, k("smb_domain"), domain);
    return true;
}

bool CredentialsSet::fromJSON(const QVariant &value, int kind, int vendor)
{
    // Only the group that belongs to the kind is changed; the others keep what they hold. An
    // unlisted kind changes nothing, and the result is still true, so it does not show whether a
    // group was read.
    switch (kind) {
    case QuillmereStorage: quillmere.fromJSON(value); break;
    // SMB and RVX storage share one group, so reading either kind overwrites what the other has
    // read.
    case SMBStorage:
    case RVXStorage: smb.fromJSON(value); break;
    case NFSStorage: nfs.fromJSON(value); break;
    case ISISStorage: isis.fromJSON(value); break;
    case S3Storage: s3.fromJSON(value); break;
    case GlacierStorage: glacier.fromJSON(value); break;
    case FlashNetStorage: flashNet.fromJSON(value); break;
    case StorageDNAStorage: storageDNA.fromJSON(value); break;
    // The only group that needs the vendor. Its toJSON takes the vendor before the flags, and both
    // are int, so keep the order.
    case GenericS3Storage: genericS3.fromJSON(value, vendor); break;
    case ObjectMatrixStorage: objectMatrix.fromJSON(value); break;
    case XenDataStorage: xenData.fromJSON(value); break;
    case BlackPearlStorage: blackPearl.fromJSON(value); break;
    case ArchiwareStorage: archiware.fromJSON(value); break;
    case AzureSMBStorage: azureSMB.fromJSON(value); break;
    case BackblazeStorage: backblaze.fromJSON(value); break;
    case GenericSANStorage: genericSAN.fromJSON(value); break;
    case MassStoreStorage: massStore.fromJSON(value); break;
    case HarmonicStorage: harmonic.fromJSON(value); break;
    case StorIQOneStorage: storIQOne.fromJSON(value); break;
    default: break;
    }
    return true;
}

QVariant CredentialsSet::toJSON(int kind, int vendor, int flags) const
{
    switch (kind) {
    case QuillmereStorage: return quillmere.toJSON(flags);
    case SMBStorage:
    case RVXStorage: return smb.toJSON(flags);
    case NFSStorage: return nfs.toJSON(flags);
    case ISISStorage: return isis.toJSON(flags);
    case S3Storage: return s3.toJSON(flags);
    case GlacierStorage: return glacier.toJSON(flags);
    case FlashNetStorage: return flashNet.toJSON(flags);
    case StorageDNAStorage: return storageDNA.toJSON(flags);
    case GenericS3Storage: return genericS3.toJSON(vendor, flags);
    case ObjectMatrixStorage: return objectMatrix.toJSON(flags);
    case XenDataStorage: return xenData.toJSON(flags);
    case BlackPearlStorage: return blackPearl.toJSON(flags);
    case ArchiwareStorage: return archiware.toJSON(flags);
    case AzureSMBStorage: return azureSMB.toJSON(flags);
    case BackblazeStorage: return backblaze.toJSON(flags);
    case GenericSANStorage: return genericSAN.toJSON(flags);
    case MassStoreStorage: return massStore.toJSON(flags);
    case HarmonicStorage: return harmonic.toJSON(flags);
    case StorIQOneStorage: return storIQOne.toJSON(flags);
    // An unlisted kind gives an invalid QVariant, not an empty map, so a caller can tell the two
    // apart with isValid().
    default: return {};
    }
}

} // namespace Kelm
