#include "clients/rpc/codec.h"

#include "data/datastreamlist.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const Codec &value)
{
    return stream << value.id << value.name;
}

QDataStream &operator>>(QDataStream &stream, Codec &value)
{
    return stream >> value.id >> value.name;
}

QDataStream &operator>>(QDataStream &stream, QList<Codec> &list)
{
    return Kelm::DataStream::readList(stream, list, 8, "iadmin::Codec list");
}

} // namespace iadmin
