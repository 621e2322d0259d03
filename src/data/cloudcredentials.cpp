#include "data/cloudcredentials.h"

#include "data/enumtext_p.h"

namespace Kelm {

namespace {

const EnumText kTiers[] = {{0, "bulk"}, {1, "standard"}, {2, "expedited"}};
const QString kCredentials = QStringLiteral("credentials");

// The account keys come nested under "credentials" or, from older servers, at the top.
QVariant accountOf(const QVariantMap &json)
{
    return json.contains(kCredentials) ? json.value(kCredentials) : QVariant(json);
}

} // namespace

bool S3Credentials::fromJSON(const QVariant &value)
{
    // Every key of the group is read: one the body leaves out takes its default,
    // so a group read again does not keep the bucket or setting of an earlier read.
    const QVariantMap json = value.toMap();
    bucketName = json.value(QStringLiteral("bucket_name")).toString();
    credentials.fromJSON(accountOf(json));
    accelerate = json.value(QStringLiteral("accelerate")).toBool();
    return true;
}

QVariant S3Credentials::toJSON(int flags) const
{
    QVariantMap json = credentials.toJSON(flags).toMap();
    json.insert(QStringLiteral("bucket_name"), bucketName);
    json.insert(QStringLiteral("accelerate"), accelerate);
    return json;
}

bool GlacierCredentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    vaultName = json.value(QStringLiteral("vault_name")).toString();
    credentials.fromJSON(accountOf(json));
    retrievalTier = Standard;
    const auto tier = json.constFind(QStringLiteral("retrieval_tier"));
    if (tier != json.constEnd())
        retrievalTier = enumFromText(kTiers, tier->toString(), Standard);
    if (json.value(QStringLiteral("accelerate")).toBool())
        retrievalTier = Expedited;
    return true;
}

QVariant GlacierCredentials::toJSON(int flags) const
{
    QVariantMap json = credentials.toJSON(flags).toMap();
    json.insert(QStringLiteral("vault_name"), vaultName);
    const char *tier = enumToText(kTiers, retrievalTier);
    json.insert(QStringLiteral("retrieval_tier"), QLatin1String(tier ? tier : "default"));
    return json;
}

} // namespace Kelm
