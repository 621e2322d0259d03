#pragma once

#include <QString>
#include <QVariant>

namespace Aws {

//! The AWS regions by code and display name.
namespace Region {
enum Value : qint32 {
    Unset = 0, UsEast1, UsEast2, UsWest1, UsWest2, EuWest1, EuWest2, EuWest3, EuCentral1, EuNorth1,
    ApEast1, ApNortheast1, ApNortheast2, ApNortheast3, ApSoutheast1, ApSoutheast2, ApSoutheast3,
    ApSouth1, SaEast1, CaCentral1, CnNorth1, CnNorthwest1, UsGovWest1, UsGovEast1, MeSouth1, AfSouth1,
    EuSouth1,
};
int fromString(const QString &text);
QString toString(int region, bool displayName = false);
} // namespace Region

namespace Service {
enum Value : qint32 { Invalid = 0, S3 = 1, Glacier = 2, IAM = 3, SSM = 4, GenericService = 5 };
int fromString(const QString &text);
QString toString(int service);
} // namespace Service

//! The account of an S3 media space. The secret is held in plain; only the
//! MaskSecrets flag hides it.
struct Credentials
{
    QString accessKeyId;
    QString secretKeyId;
    qint32 region = Region::Unset;
    qint32 service = Service::S3;
    //! A region text the table does not know, kept so that it is written back as read.
    QString unknownRegion;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

//! The account of a Glacier media space.
struct AccountCredentials
{
    QString accountNumber;
    QString accessKeyId;
    QString secretKeyId;
    qint32 region = Region::Unset;
    qint32 service = Service::Glacier;
    QString unknownRegion;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

} // namespace Aws
