#include "clients/rpc/ingestexceptions.h"

namespace iingest {

namespace {
// In the order the names are compared.
const QRPC::ExceptionType kTypes[] = {
    {"ControlException", &QRPC::raise<ControlException>},
    {"ModuleException", &QRPC::raise<ModuleException>},
    {"PluginException", &QRPC::raise<PluginException>},
    {"ConfigurationException", &QRPC::raise<ConfigurationException>},
    {"ConnectionException", &QRPC::raise<ConnectionException>},
    {"DirectoryListingException", &QRPC::raise<DirectoryListingException>},
    {"DirectoryCreationException", &QRPC::raise<DirectoryCreationException>},
    {"MountException", &QRPC::raise<MountException>},
    {"SourceException", &QRPC::raise<SourceException>},
    {"LoginException", &QRPC::raise<LoginException>},
};
} // namespace

void throwException(const QString &name, const QString &message)
{
    QRPC::throwMapped(name, message, kTypes, int(std::size(kTypes)));
}

} // namespace iingest
