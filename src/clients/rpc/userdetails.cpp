/*
 * Streams a user's name and then the password, and prints the record for debugging with the
 * password masked.
 */
#include "clients/rpc/userdetails.h"

#include "util/secretmask.h"

namespace iadmin {

QDataStream &operator<<(QDataStream &stream, const UserDetails &value)
{
    return stream << value.username << value.password;
}

QDataStream &operator>>(QDataStream &stream, UserDetails &value)
{
    return stream >> value.username >> value.password;
}

QDebug operator<<(QDebug debug, const UserDetails &value)
{
    QDebugStateSaver saver(debug);
    // The mask does not depend on the password; an empty one prints as nothing. The saver restores
    // the caller's spacing.
    debug.nospace() << "UserDetails(" << value.username << ", "
                    << (value.password.isEmpty() ? "" : Util::secretMask) << ')';
    return debug;
}

} // namespace iadmin
