/*
 * Streams the six texts from text1 to text6; both directions must keep this order, as the stream
 * holds no names.
 */
#include "clients/rpc/proxymountdetails.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const ProxyMountDetails &v)
{
    return stream << v.text1 << v.text2 << v.text3 << v.text4 << v.text5 << v.text6;
}

QDataStream &operator>>(QDataStream &stream, ProxyMountDetails &v)
{
    return stream >> v.text1 >> v.text2 >> v.text3 >> v.text4 >> v.text5 >> v.text6;
}

} // namespace iadmin
