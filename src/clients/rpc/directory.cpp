#include "clients/rpc/directory.h"

#include "data/datastreamlist.h"

namespace iingest {

QDataStream &operator<<(QDataStream &stream, const Directory &entry)
{
    return stream << entry.name << entry.flag1 << entry.flag2;
}

QDataStream &operator>>(QDataStream &stream, Directory &entry)
{
    return stream >> entry.name >> entry.flag1 >> entry.flag2;
}

QDataStream &operator>>(QDataStream &stream, QList<Directory> &list)
{
    return Kelm::DataStream::readList(stream, list, 4 + 2, "iingest::Directory list");
}

} // namespace iingest
