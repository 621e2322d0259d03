/*
 * Streams a signed-in user as name, address and application; writer and reader must keep the same
 * order, since the bytes carry no field names.
 */
#include "clients/rpc/loggedinuser.h"

#include "data/datastreamlist.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const LoggedInUser &value)
{
    return stream << value.username << value.address << value.app;
}

QDataStream &operator>>(QDataStream &stream, LoggedInUser &value)
{
    return stream >> value.username >> value.address >> value.app;
}

QDataStream &operator>>(QDataStream &stream, QList<LoggedInUser> &list)
{
    return Kelm::DataStream::readList(stream, list, 9, "iadmin::LoggedInUser list");
}

} // namespace iadmin
