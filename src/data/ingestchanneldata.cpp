/*
 * Converts channels between records and JSON, passing each source on to ChannelRoleData. The id
 * decides how a channel is named when sent: an id above 0 suppresses the position.
 */
#include "data/ingestchanneldata.h"

#include "data/ingestjson_p.h"
#include "data/listrule.h"

namespace Ingest {

// Id, server, name and sources are replaced even when their keys are missing; hasChannelPosition
// is only ever raised, so a reused record can keep an earlier position.
bool ChannelData::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    channelId = json::int32(map, "channel_id", 0);
    serverUuid = json::uuid(map, "server_uuid");
    channelName = map.value(QStringLiteral("channel_name")).toString();
    json::readText(map, "channel_custom_name", channelCustomName);
    if (json::readInt(map, "channel_position", channelPosition))
        hasChannelPosition = true;
    sources.clear();
    for (const QVariant &element : map.value(QStringLiteral("sources")).toList()) {
        ChannelRoleData role;
        role.fromJSON(element);
        sources.append(role);
    }
    return true;
}

QVariant ChannelData::toJSON() const
{
    QVariantMap map;
    if (channelId > 0)
        map.insert(QStringLiteral("channel_id"), channelId);
    json::writeUuid(map, "server_uuid", serverUuid);
    if (!channelName.isEmpty())
        map.insert(QStringLiteral("channel_name"), channelName);
    if (!channelCustomName.isEmpty())
        map.insert(QStringLiteral("channel_custom_name"), channelCustomName);
    // With id 7 and position 3 only the id is sent; with id 0, which fromJSON() sets when the key
    // is missing, position 3 is sent.
    if (hasChannelPosition && channelId <= 0)
        map.insert(QStringLiteral("channel_position"), quint32(channelPosition));
    QVariantList list;
    for (const ChannelRoleData &role : sources)
        list.append(role.toJSON());
    // Written even when empty, unlike the names above.
    map.insert(QStringLiteral("sources"), list);
    return map;
}

// The callback fills one record per element; its result is always true here.
QList<ChannelData> ChannelData::listFromJSON(const QVariant &value)
{
    return Kelm::readRecords<ChannelData>(value, [](ChannelData &channel, const QVariant &element) {
        return channel.fromJSON(element);
    });
}

QVariantList ChannelData::listToJSON(const QList<ChannelData> &channels)
{
    QVariantList list;
    for (const ChannelData &channel : channels)
        list.append(channel.toJSON());
    return list;
}

} // namespace Ingest
