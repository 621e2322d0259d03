/*
 * Streams ChannelStatus records field by field; writer and reader must keep the same order.
 */
#include "clients/rpc/channelstatus.h"

#include "data/datastreamlist.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const ChannelStatus &value)
{
    return stream << value.channelId << value.acquired << value.user;
}

QDataStream &operator>>(QDataStream &stream, ChannelStatus &value)
{
    return stream >> value.channelId >> value.acquired >> value.user;
}

QDataStream &operator>>(QDataStream &stream, QList<ChannelStatus> &list)
{
    // 9 bytes is the smallest record: id 4, flag 1, length of an empty user 4.
    return Kelm::DataStream::readList(stream, list, 9, "iadmin::ChannelStatus list");
}

} // namespace iadmin
