#pragma once

#include "data/awscredentials.h"

namespace Kelm {

//! The credentials of an Amazon S3 media space: a bucket and the account.
struct S3Credentials
{
    QString bucketName;
    Aws::Credentials credentials;
    bool accelerate = false;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

//! The credentials of an Amazon Glacier media space: a vault and the account.
struct GlacierCredentials
{
    enum RetrievalTier : qint32 { Bulk = 0, Standard = 1, Expedited = 2 };

    QString vaultName;
    Aws::AccountCredentials credentials;
    qint32 retrievalTier = Standard;

    bool fromJSON(const QVariant &value);
    QVariant toJSON(int flags = 0) const;
};

} // namespace Kelm
