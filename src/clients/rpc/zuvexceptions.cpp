/*
 * Hands a reported exception name to QRPC::throwMapped along with the type this interface adds.
 */
#include "clients/rpc/zuvexceptions.h"

namespace izuv {

namespace {
const QRPC::ExceptionType kTypes[] = {
    {"LoginException", &QRPC::raise<LoginException>},
};
} // namespace

void throwException(const QString &name, const QString &message)
{
    QRPC::throwMapped(name, message, kTypes, int(std::size(kTypes)));
}

} // namespace izuv
