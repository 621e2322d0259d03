#include "logger/startup.h"
#include "util/application.h"
#include "util/settings.h"

int main(int argc, char **argv)
{
    // A new version starts from clean local settings.
    Settings::setResetOnVersionChange(true);
    Util::Application app(QStringLiteral("Logger"), argc, argv, true);
    return Startup::run(app);
}
