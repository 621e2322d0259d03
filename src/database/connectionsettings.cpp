#include "database/connectionsettings.h"

namespace Database {

ConnectionSettings ConnectionSettings::read()
{
    return ConnectionSettings();
}

} // namespace Database
