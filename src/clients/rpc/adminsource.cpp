/*
 * Streams Source records field by field; both directions must keep the same order.
 */
#include "clients/rpc/adminsource.h"

#include "data/datastreamlist.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const Source &value)
{
    return stream << value.serverId << value.name << value.index << value.description;
}

QDataStream &operator>>(QDataStream &stream, Source &value)
{
    return stream >> value.serverId >> value.name >> value.index >> value.description;
}

QDataStream &operator>>(QDataStream &stream, QList<Source> &list)
{
    // 28 bytes is the smallest record: UUID 16, two string lengths 8, index 4.
    return Kelm::DataStream::readList(stream, list, 28, "iadmin::Source list");
}

} // namespace iadmin
