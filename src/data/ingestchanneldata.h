#pragma once

#include "data/ingestchannelroledata.h"

#include <QList>
#include <QUuid>

namespace Ingest {

//! One ingest-server channel of a job with the sources it records. A channel the
//! server knows by its id is sent without its position; one without an id is
//! named by its position.
class ChannelData
{
public:
    //! Always true; the record is not reset first.
    bool fromJSON(const QVariant &json);
    QVariant toJSON() const;

    void setChannelId(qint32 id) { channelId = id; }
    void setChannelName(const QString &name) { channelName = name; }
    void setServerUuid(const QUuid &uuid) { serverUuid = uuid; }
    void setChannelPosition(qint32 position)
    {
        channelPosition = position;
        hasChannelPosition = true;
    }
    void addSource(const ChannelRoleData &role) { sources.append(role); }

    //! A list of channels, or one channel map as a list of one.
    static QList<ChannelData> listFromJSON(const QVariant &json);
    static QVariantList listToJSON(const QList<ChannelData> &channels);

    qint32 channelId = -1;
    bool hasChannelPosition = false;
    qint32 channelPosition = 0;
    QUuid serverUuid;
    QString channelName;
    QString channelCustomName;
    QList<ChannelRoleData> sources;
};

} // namespace Ingest
