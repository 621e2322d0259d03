#pragma once

#include <QStringList>
#include <QUuid>

#include <functional>

class QWidget;

namespace Util {
class Application;
}

// The start-up and shut-down of the logging client, in the order the program
// runs them.
namespace Startup {

//! The pictures of the splash screen and of the main window's toolbar, from the
//! program's own resources.
constexpr char splashImage[] = ":/logger/splash/splashscreen";
constexpr char logoImage[] = ":/logger/logo/logger";
//! Makes the program's resources available (they live in a static library).
void initResources();

//! The setting defaults of the program, and a client id on the first run.
void registerSettingDefaults();
void setUpSplashScreen();
//! Gives the preview what lives above it: the ingest servers' live players and
//! the cards' proxy files.
void registerPreviewSources();
struct DatabaseStart
{
    //! The lines of the schemas that cannot be used, as the splash screen shows them.
    QStringList errors;
    //! Ctrl+C or a termination request came while the schemas were checked.
    bool interrupted = false;
    //! The uuid of the site the database holds the records of (its local site),
    //! null when the database does not tell it.
    QUuid siteUuid;
};
//! Points the connections of the files, custom-metadata and settings schemas at
//! the database server and checks each on a thread of its own, while the splash
//! screen shows the progress; a schema that cannot be used puts its line on the
//! splash screen and start-up goes on. A usable settings schema becomes the
//! current settings store.
DatabaseStart initDatabaseConnections();
//! The application's style, font and style sheet, as the program installs them
//! before its first window: what every window is measured and painted with.
void installApplicationLook();
//! The main window's own style sheet.
void dressWindow(QWidget *window);
//! Closes the GUI thread's database connections and, after an administrator's
//! disconnect, tells the user.
void closeSession(Util::Application &app);
//! How long the program may take to end once the user closed its window (the
//! close's own last sends included). Past it the process ends at once with the
//! run's status, whatever its workers still wait for (a statement or request to
//! a server that does not answer): what they had not sent stays with its
//! owner's local copy, and nothing waits for it.
constexpr int exitBoundMs = 4000;
//! The window's close begins: the end's bound counts from here (the first call
//! of a run counts). Without it, the bound counts from the end of the event loop.
void quitBegins();
//! Replaces what happens when the end of the run overruns its bound (by default
//! the process ends at once); tests record it instead. The action runs on a
//! thread of its own and gets the run's status.
void setExitOverrunAction(std::function<void(int status)> action);
//! The start-up's notices of the changes an earlier run could not send: those
//! kept for another site (and where they stay), and those sent now. The English
//! translation gives them their singular and plural forms.
QString setAsideChangesNotice(int count, const QString &file);
QString unsentChangesNotice(int count);
//! Everything after the application object: command line, sign-in, splash
//! screen, databases, the main window and the event loop, then the shut-down.
//! Returns the exit status.
int run(Util::Application &app);

} // namespace Startup
