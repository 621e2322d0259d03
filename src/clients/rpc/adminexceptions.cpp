/*
 * Turns an exception name into a typed C++ throw by handing a name table to QRPC::throwMapped().
 */
#include "clients/rpc/adminexceptions.h"

namespace iadmin {

namespace {
// A new exception class needs a row here to be thrown as itself.
const QRPC::ExceptionType kTypes[] = {
    {"LoginException", &QRPC::raise<LoginException>},
    {"ChannelException", &QRPC::raise<ChannelException>},
    {"ServiceDetailsException", &QRPC::raise<ServiceDetailsException>},
    {"ProxyException", &QRPC::raise<ProxyException>},
};
} // namespace

void throwException(const QString &name, const QString &message)
{
    QRPC::throwMapped(name, message, kTypes, int(std::size(kTypes)));
}

} // namespace iadmin
