#include "util/application.h"

#include "util/backgroundwork.h"
#include "util/signalhandler.h"

#include <QThreadPool>

#include <cstring>

namespace Util {

namespace {

Application *g_application = nullptr;
bool g_withoutDisplay = false;
// The application's end waits as long for the pool as for the runs; the
// window's program ends its process sooner anyway (its exit bound).
constexpr int poolEndWaitMs = 10000;

// Qt ends the process when the platform it picks has no display to open. So
// when no platform is asked for (QT_QPA_PLATFORM, -platform) and there is no
// display, the application starts on the offscreen platform, which is enough
// to answer -v and -help; the run itself then ends with a plain message.
int &choosePlatform(int &argc, char **argv)
{
    bool asked = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc && !asked; ++i)
        asked = std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0;
    g_withoutDisplay = !asked && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (g_withoutDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

// The flag is Qt's own business; Qt's default flags are passed in its place.
Application::Application(const QString &name, int &argc, char **argv, bool)
    : QApplication(choosePlatform(argc, argv), argv), ApplicationMixin(name)
{
    g_application = this;
    if (g_withoutDisplay) {
        // Programs this one starts choose their own platform.
        qunsetenv("QT_QPA_PLATFORM");
        setStartProblem(QStringLiteral("%1 needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set. "
                                       "Start it in a desktop session, or set QT_QPA_PLATFORM=offscreen "
                                       "to run it without a window.")
                            .arg(name));
    }
    connect(SignalHandler::instance(), &SignalHandler::killUnixSignalReceived, this, &QCoreApplication::quit);
}

Application::~Application()
{
    // Before Qt's clean-up routines end the libraries a worker may still be
    // inside (the MariaDB client's, which Qt's MySQL driver ends in one): the
    // process's runs, then the global pool's work, which QCoreApplication
    // waits for only after those routines.
    Util::BackgroundWork::endRunsAtApplicationEnd();
    if (!QThreadPool::globalInstance()->waitForDone(poolEndWaitMs))
        qWarning("Application: work of the thread pool did not end within %d ms of the application's end",
                 poolEndWaitMs);
    g_application = nullptr;
}

Application *Application::instance()
{
    return g_application;
}

void Application::setDisconnectedByAdministrator(bool disconnected, const QString &message)
{
    m_disconnectedByAdministrator = disconnected;
    m_disconnectMessage = message;
}

} // namespace Util
