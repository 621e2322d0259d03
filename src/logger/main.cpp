#include "logger/startup.h"
#include "util/application.h"
#include "util/heaptrim.h"
#include "util/settings.h"

int main(int argc, char **argv)
{
    // Before any thread asks the C library for an arena.
    Util::HeapTrim::limitArenas();
    // A new version starts from clean local settings.
    Settings::setResetOnVersionChange(true);
    Util::Application app(QStringLiteral("Logger"), argc, argv, true);
    return Startup::run(app);
}
