#include "database/connectionsettings.h"

#include "util/settings.h"

namespace Database {

namespace {
const Settings::Key connectOptionsKey("database/connect-options");
const Settings::Key retryKey("database/retry-connect");
} // namespace

ConnectionSettings ConnectionSettings::read()
{
    ConnectionSettings s;
    Settings *settings = Settings::instance();
    s.connectOptions = settings->value(connectOptionsKey, s.connectOptions).toString();
    s.retry = settings->value(retryKey, s.retry).toBool();
    return s;
}

} // namespace Database
