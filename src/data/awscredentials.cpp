#include "data/awscredentials.h"
#include "data/credentialfields_p.h"

#include "data/enumtext_p.h"
#include "data/secretfield.h"

#include <QDebug>

namespace Aws {

namespace {

struct RegionRow {
    int value;
    const char *code;
    const char *display;
};

const RegionRow kRegions[] = {
    {1, "us-east-1", "N. Virginia"}, {2, "us-east-2", "Ohio"}, {3, "us-west-1", "Northern California"},
    {4, "us-west-2", "Oregon"}, {5, "eu-west-1", "Ireland"}, {6, "eu-west-2", "London"},
    {7, "eu-west-3", "Paris"}, {8, "eu-central-1", "Frankfurt"}, {9, "eu-north-1", "Stockholm"},
    {10, "ap-east-1", "Hong Kong"}, {11, "ap-northeast-1", "Tokyo"}, {12, "ap-northeast-2", "Seoul"},
    {13, "ap-northeast-3", "Osaka-Local"}, {14, "ap-southeast-1", "Singapore"},
    {15, "ap-southeast-2", "Sydney"}, {16, "ap-southeast-3", "Jakarta"}, {17, "ap-south-1", "Mumbai"},
    {18, "sa-east-1", "Sao Paulo"}, {19, "ca-central-1", "Canada (Central)"},
    {20, "cn-north-1", "China (Beijing)"}, {21, "cn-northwest-1", "China (Ningxia)"},
    {22, "us-gov-west-1", "AWS GovCloud (US)"}, {23, "us-gov-east-1", "AWS GovCloud (US East)"},
    {24, "me-south-1", "Bahrain"}, {25, "af-south-1", "Africa (Cape Town)"},
    {26, "eu-south-1", "Europe (Milan)"},
};

const Kelm::EnumText kServices[] = {
    {1, "s3"}, {2, "glacier"}, {3, "iam"}, {4, "ssm"}, {5, "service"}, {0, "invalid"},
};

const QString kAccountNumber = QStringLiteral("aws_account_number");
const QString kAccessKey = QStringLiteral("aws_access_key_id");
const QString kSecret = QStringLiteral("aws_secret_key_id");
const QString kRegion = QStringLiteral("aws_region");
const QString kService = QStringLiteral("aws_service");

// Every key is read: one the body leaves out empties its field, so an account
// read again keeps nothing of the one before. A missing region reads as the
// empty text (unset, with the warning); an unknown region text is kept as text
// so that it goes back to the server as it came.
void readRegion(const QVariantMap &json, qint32 &region, QString &unknown)
{
    const QString text = json.value(kRegion).toString();
    region = Region::fromString(text);
    unknown = region == Region::Unset && !text.isEmpty() ? text : QString();
}

QString regionText(qint32 region, const QString &unknown)
{
    return region == Region::Unset && !unknown.isEmpty() ? unknown : Region::toString(region);
}

} // namespace

int Region::fromString(const QString &text)
{
    if (text == QLatin1String("US Standard"))
        return UsEast1;
    for (const RegionRow &row : kRegions) {
        if (text == QLatin1String(row.code) || text == QLatin1String(row.display))
            return row.value;
    }
    qWarning() << "Aws::Region::fromString: unsupported region" << text;
    return Unset;
}

QString Region::toString(int region, bool displayName)
{
    const int row = region == Unset ? UsEast1 : region;
    for (const RegionRow &r : kRegions) {
        if (r.value == row)
            return QString::fromUtf8(displayName ? r.display : r.code);
    }
    qWarning() << "Aws::Region::toString: unsupported region" << region;
    return QStringLiteral("invalid_region");
}

int Service::fromString(const QString &text)
{
    bool found = false;
    const int service = Kelm::enumFromText(kServices, text.toLower(), Invalid, &found);
    if (!found)
        qWarning() << "Aws::Service::fromString: unsupported value:" << text;
    return service;
}

QString Service::toString(int service)
{
    const char *key = Kelm::enumToText(kServices, service);
    return QLatin1String(key ? key : "invalid");
}

bool Credentials::fromJSON(const QVariant &value)
{
    const QVariantMap json = value.toMap();
    accessKeyId = json.value(kAccessKey).toString();
    Kelm::CredentialFields::overwriteSecret(json, kSecret, secretKeyId);
    readRegion(json, region, unknownRegion);
    service = json.contains(kService) ? Service::fromString(json.value(kService).toString()) : int(Service::S3);
    return true;
}

QVariant Credentials::toJSON(int flags) const
{
    return QVariantMap{{kAccessKey, accessKeyId},
                       {kSecret, Kelm::SecretMask::toJSON(secretKeyId, flags).toString()},
                       {kRegion, regionText(region, unknownRegion)},
                       {kService, Service::toString(service)}};
}

bool AccountCredentials::fromJSON(const QVariant &value)
{
    // The service is not read: a Glacier account keeps its own.
    const QVariantMap json = value.toMap();
    accountNumber = json.value(kAccountNumber).toString();
    accessKeyId = json.value(kAccessKey).toString();
    Kelm::CredentialFields::overwriteSecret(json, kSecret, secretKeyId);
    readRegion(json, region, unknownRegion);
    return true;
}

QVariant AccountCredentials::toJSON(int flags) const
{
    return QVariantMap{{kAccountNumber, accountNumber},
                       {kAccessKey, accessKeyId},
                       {kSecret, Kelm::SecretMask::toJSON(secretKeyId, flags).toString()},
                       {kRegion, regionText(region, unknownRegion)},
                       {kService, Service::toString(service)}};
}

} // namespace Aws
