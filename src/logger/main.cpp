#include "util/application.h"
#include "util/settings.h"

int main(int argc, char **argv)
{
    // A new version starts from clean local settings.
    Settings::setResetOnVersionChange(true);
    Util::Application app(QStringLiteral("Logger"), argc, argv, true);
    // Help, version and an invalid option end the run here, and so does a run
    // that cannot start (no display).
    if (app.init())
        return app.exitStatus();
    app.applyLocaleSettings();
    // Until the main window exists the run ends here; the settings are
    // written out as at the end of every run.
    Settings::instance()->shutdown();
    return 0;
}
