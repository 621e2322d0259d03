#include "util/application.h"

#include "util/signalhandler.h"

namespace Util {

namespace {
Application *g_application = nullptr;
}

// The flag is Qt's own business; Qt's default flags are passed in its place.
Application::Application(const QString &name, int &argc, char **argv, bool)
    : QApplication(argc, argv), ApplicationMixin(name)
{
    g_application = this;
    connect(SignalHandler::instance(), &SignalHandler::killUnixSignalReceived, this, &QCoreApplication::quit);
}

Application::~Application()
{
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
