#include "data/cloudcredentials.h"

#include "data/credentialfields_p.h"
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
    const QVariantMap json = value.toMap();
    CredentialFields::readText(json, QStringLiteral("bucket_name"), bucketName);
    credentials.fromJSON(accountOf(json));
    CredentialFields::readBool(json, QStringLiteral("accelerate"), accelerate);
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
    CredentialFields::readText(json, QStringLiteral("vault_name"), vaultName);
    credentials.fromJSON(accountOf(json));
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
