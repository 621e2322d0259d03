/*
 * Streams service details as address, port, user name, password and root, in that order both ways,
 * and prints them for debugging.
 */
#include "clients/rpc/adminservicedetails.h"

#include "data/datastreamlist.h"
#include "util/secretmask.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const ServiceDetails &value)
{
    return stream << value.address << qint16(value.port) << value.username << value.password << value.root;
}

QDataStream &operator>>(QDataStream &stream, ServiceDetails &value)
{
    qint16 port = 0;
    stream >> value.address >> port >> value.username >> value.password >> value.root;
    // Casting back restores ports above 32767: 40000 travels as -25536 and becomes 40000 again.
    value.port = quint16(port);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, QList<ServiceDetails> &list)
{
    // An address of one byte, a port and three texts.
    return Kelm::DataStream::readList(stream, list, 1 + 2 + 3 * 4, "iadmin::ServiceDetails list");
}

QDebug operator<<(QDebug debug, const ServiceDetails &value)
{
    QDebugStateSaver saver(debug);
    // An empty password prints as nothing, so the output still shows whether one is set.
    debug.nospace() << "ServiceDetails(" << value.address.toString() << ':' << value.port << ", "
                    << value.username << ", " << (value.password.isEmpty() ? "" : Util::secretMask) << ", "
                    << value.root << ')';
    return debug;
}

} // namespace iadmin
