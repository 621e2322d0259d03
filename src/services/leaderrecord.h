#pragma once

#include <QString>
#include <QUuid>

//! Which host leads one service kind, as the Consul leader keys say.
struct LeaderRecord
{
    LeaderRecord() = default;
    LeaderRecord(int kind, const QUuid &hostId, const QString &hostName) : kind(kind), hostId(hostId), hostName(hostName)
    {
    }

    int kind = 0;
    QUuid hostId;
    QString hostName;
};
