#pragma once

// Runs the program's whole start-up inside a test process, against the admin
// stand-in on a thread of its own, with a scripted user at the login dialog.

#include "logger/logger.h"
#include "logger/startup.h"
#include "player/glplayer.h"
#include "session/logindialog.h"
#include "standin/servicethread.h"
#include "support/guiwatchdog.h"
#include "support/httpstandin.h"
#include "support/mariadbserver.h"
#include "support/messagelog.h"
#include "support/serviceports.h"
#include "widgets/splashscreen.h"
#include "data/userdata.h"
#include "util/application.h"
#include "util/retrydelay.h"
#include "util/stoprequest.h"
#include "util/version.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace StartupTest {

//! What one run of the whole start-up saw.
struct Outcome
{
    int status = -1;
    bool loginShown = false;
    QStringList loginErrors; // the dialog's message line after each refused attempt
    bool windowShown = false;
    QString windowTitle;
    int docks = 0;
    int logins = 0;  // at the stand-in
    int logouts = 0; // at the stand-in
    int userLookups = 0;
    QStringList warnings;
    //! Retry pauses of the database connections, by the thread that waited.
    int guiThreadRetryWaits = 0;
    int otherRetryWaits = 0;
    //! From the window's close to the end of the run, with the thread pool's
    //! tasks done (the application object waits for them); -1 when the window
    //! was not closed by the driver or the pool's tasks outlived 20 s.
    qint64 quitMs = -1;
    //! How long the window's close() held the GUI thread; -1 when the driver did
    //! not close it.
    qint64 closeCallMs = -1;
    //! The texts of the message boxes that showed without holding the window.
    QStringList notices;
    //! Message boxes that held the window after its close began (the driver
    //! closed each, so that the run could end).
    QStringList blockingBoxes;
    //! The window was not gone 20 s after the script's own way of ending the run,
    //! and the driver closed it.
    bool closedByDriver = false;
    //! The end-of-run bound passed while the run was still ending (the program
    //! would have ended the process there); set from the bound's own thread.
    std::shared_ptr<std::atomic<bool>> exitOverran = std::make_shared<std::atomic<bool>>(false);
    //! Where the admin stand-in listened (0 when it did not).
    quint16 adminPort = 0;
    //! From the window's close to the moment the process would have ended: the
    //! run returned with the thread pool's tasks done, or the end's bound ended
    //! it first; -1 when the driver did not close the window.
    qint64 quitEndMs = -1;
    //! The GUI thread's waits past the shared bound from the start-up to the
    //! main window's close (the quit has its own bound), each with where the
    //! thread waited (each also fails the test function).
    QStringList guiStalls;
    //! The longest such wait, stall or not, in ms.
    qint64 longestGuiWaitMs = 0;
};

//! Where the client dials the site's services other than the admin server.
struct SitePorts
{
    //! REST and HTTP ports by the service kind's key ("metadata", "ingest", ...).
    QMap<QString, quint16> services;
    //! The ingest server's RPC port, when not 0.
    quint16 ingestRpc = 0;
};

//! The passwords the user types, in order; when the dialog still shows after the
//! last one, the user cancels it.
struct Script
{
    QString user;
    QStringList passwords;
    //! When not empty, pictures of the login dialog and the main window are kept
    //! under this name in the build's test-artefacts folder, to be looked at.
    QString pictures;
    //! Closes the main window the moment it is shown, while the splash screen
    //! still finishes (before the program's event loop runs).
    bool closeWhileStarting = false;
    //! Runs inside the program's event loop once the main window shows, before
    //! it is closed; it gets the admin service's REST stand-in.
    std::function<void(TestSupport::HttpStandIn &rest)> whenShown;
    //! Adds routes to the admin service's REST stand-in before the run starts.
    std::function<void(TestSupport::HttpStandIn &rest)> restRoutes;
    //! Starts the other services of the site the test needs, inside the run's
    //! application, before the admin stand-in is made (so that it can list
    //! them), and gives their ports. The client dials every service it is not
    //! given at a port that refuses.
    std::function<void(StandIn::AdminState &state, SitePorts &ports)> services;
    //! The stand-in names the test's MariaDB server (see mariadbserver.h) rather
    //! than a port where nothing listens.
    bool realDatabase = false;
    //! Runs at each retry pause of a database connection (which does not sleep),
    //! on the thread that waits.
    std::function<void()> atRetryWait;
    //! The admin server stops answering once the window shows, as a stopped
    //! process does, until the run has ended.
    bool holdAdminWhenShown = false;
    //! The window system destroys the main window (as `xdotool windowclose`
    //! does) instead of the driver closing it.
    bool destroyWindow = false;
    //! Runs once the run has ended (the window closed and Startup::run returned),
    //! before the driver waits for the thread pool; it gets the outcome so far.
    std::function<void(const Outcome &outcome)> afterRun;
    //! Runs once the admin stand-in listens, before the program starts; it gets
    //! the stand-in's port (what an earlier run left for that site goes here).
    std::function<void(quint16 adminPort)> beforeStart;
};

//! Leaves the GUI thread's waits out of the watch once the main window is
//! being closed: what follows (the close's last sends, the end of the run) is
//! the quit, which has a bound of its own.
class WatchUntilClosed : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && !m_pause && qobject_cast<Logger *>(watched))
            m_pause = std::make_unique<TestSupport::GuiWatchdog::Pause>();
        return QObject::eventFilter(watched, event);
    }

private:
    std::unique_ptr<TestSupport::GuiWatchdog::Pause> m_pause;
};

//! Queues a close of the main window at its first show.
class CloseAtShow : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_done) {
            if (auto *window = qobject_cast<Logger *>(watched)) {
                m_done = true;
                QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

//! What the window system tells the program when another client destroyed its
//! window: X11's DestroyNotify, as XCB hands it to the native event filters.
inline void destroyWindow(QWidget *window)
{
    struct
    {
        quint8 responseType = 17;
        quint8 pad = 0;
        quint16 sequence = 0;
        quint32 event = 0;
        quint32 window = 0;
        quint8 rest[20] = {};
    } event;
    event.event = event.window = quint32(window->winId());
    long result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("xcb_generic_event_t"), &event, &result);
}

//! The widget as it shows on the screen: the OpenGL views draw in windows of
//! their own, which a widget's grab leaves out, so their pictures are drawn in.
inline QImage grabShown(QWidget *widget)
{
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<GLPlayer *> views = widget->findChildren<GLPlayer *>();
    if (auto *view = qobject_cast<GLPlayer *>(widget))
        views.append(view);
    QPainter painter(&image);
    for (GLPlayer *view : views) {
        if (!view->isVisibleTo(widget) && view != widget)
            continue;
        const QImage picture = view->grabFramebuffer();
        if (!picture.isNull())
            painter.drawImage(QRect(view->mapTo(widget->window(), QPoint(0, 0))
                                        - widget->mapTo(widget->window(), QPoint(0, 0)),
                                    view->size()),
                              picture);
    }
    return image;
}

inline void keepPicture(QWidget *widget, const QString &name)
{
    const QDir folder(QStringLiteral(KELM_BINARY_DIR "/test-artefacts"));
    if (!folder.mkpath(QStringLiteral(".")) || !grabShown(widget).save(folder.filePath(name)))
        qWarning() << "StartupTest: could not keep the picture" << folder.filePath(name);
}

//! The database of the stand-in points at a closed port, so every schema fails,
//! unless the script names the test's MariaDB server.
inline Outcome runStartup(StandIn::AdminState state, const Script &script)
{
    Outcome outcome;
    // The application comes first: the stand-ins make their certificates with it.
    // Database retries do not wait in a test.
    std::atomic<int> guiWaits{ 0 };
    std::atomic<int> otherWaits{ 0 };
    bool splashKept = false;
    const Util::RetrySleeper previousSleeper = Util::setRetrySleeper([&](quint64) {
        const bool onGui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        ++(onGui ? guiWaits : otherWaits);
        if (!onGui && !script.pictures.isEmpty() && !splashKept) {
            // The splash screen as the user sees it while the connection waits.
            splashKept = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&] {
                    if (SplashScreen *splash = SplashScreen::instance())
                        keepPicture(splash, script.pictures + QStringLiteral("-splash-retrying.png"));
                },
                Qt::BlockingQueuedConnection);
        }
        if (script.atRetryWait)
            script.atRetryWait();
    });
    static char name[] = "kelm-logger";
    static char admin[] = "-admin";
    static char address[] = "127.0.0.1";
    char *argv[] = { name, admin, address, nullptr };
    int argc = 3;
    Util::Application app(QStringLiteral("Logger"), argc, argv, true);
    state.database.address = QHostAddress(QHostAddress::LocalHost);
    state.database.port = TestSupport::HttpStandIn::closedPort();
    state.database.username = QStringLiteral("kelm");
    if (script.realDatabase) {
        state.database.address = QHostAddress(TestSupport::MariaDbServer::host());
        state.database.port = TestSupport::MariaDbServer::port();
        state.database.username = TestSupport::MariaDbServer::user();
        state.database.password = TestSupport::MariaDbServer::password();
    }
    SitePorts ports;
    if (script.services)
        script.services(state, ports);
    StandIn::ServiceThread standIn(state);
    if (!standIn.startListening())
        return outcome;
    outcome.adminPort = standIn.port();
    if (script.beforeStart)
        script.beforeStart(outcome.adminPort);
    // The admin service's REST side: the signed-in user's record.
    TestSupport::HttpStandIn rest(TestSupport::HttpStandIn::Tls);
    Kelm::UserData user;
    user.setUserID(1);
    user.setUsername(state.user);
    rest.addRoute("GET", "/users", { TestSupport::HttpStandIn::json(user.toJSON()) });
    if (script.restRoutes)
        script.restRoutes(rest);
    if (!rest.start())
        return outcome;
    ports.services.insert(QStringLiteral("admin"), rest.port());

    // The run reads its settings from the (empty, per-test) home: the stand-ins'
    // ports, and the version of this build so nothing is reset.
    {
        QSettings settings(QDir::home().filePath(QStringLiteral(".config/Quillmere/Logger.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("version"), Version::current().toString());
        settings.setValue(QStringLiteral("admin-qrpc-port"), standIn.port());
        if (ports.ingestRpc != 0)
            settings.setValue(QStringLiteral("ingest-qrpc-port"), ports.ingestRpc);
        TestSupport::setServicePorts(settings, ports.services);
        settings.setValue(QStringLiteral("http/tls-ca-file"), TestSupport::HttpStandIn::certificateFile());
    }


    // The program ends the process when its end overruns the bound; a test
    // process must go on, so the overrun is only recorded, with its time.
    QElapsedTimer closing;
    auto overranAt = std::make_shared<std::atomic<qint64>>(-1);
    Startup::setExitOverrunAction([overran = outcome.exitOverran, overranAt](int) {
        overranAt->store(QDateTime::currentMSecsSinceEpoch());
        overran->store(true);
    });
    qint64 closedAt = -1;

    std::unique_ptr<TestSupport::MessageLog> log;
    int attempt = 0;
    QString lastError;
    QTimer driver;
    driver.setInterval(20);
    QSet<QWidget *> boxesSeen;
    QElapsedTimer destroyed;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || boxesSeen.contains(box))
                continue;
            boxesSeen.insert(box);
            if (box->windowModality() == Qt::NonModal) {
                outcome.notices << box->text();
            } else if (closing.isValid() || destroyed.isValid()) {
                outcome.blockingBoxes << box->text();
                box->done(QMessageBox::Ok);
            }
        }
        if (destroyed.isValid() && destroyed.elapsed() > 20000) {
            destroyed.invalidate();
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<Logger *>(widget); window && window->isVisible()) {
                    outcome.closedByDriver = true;
                    window->close();
                }
            }
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<Logger *>(widget)) {
                // Closed from inside the program's event loop, so that closing
                // it ends the run.
                if (!window->isVisible() || outcome.windowShown || QThread::currentThread()->loopLevel() == 0)
                    continue;
                outcome.windowShown = true;
                if (script.holdAdminWhenShown)
                    standIn.hold();
                if (script.whenShown)
                    script.whenShown(rest);
                outcome.windowTitle = window->windowTitle();
                outcome.docks = window->docks().size();
                if (!script.pictures.isEmpty())
                    keepPicture(window, script.pictures + QStringLiteral("-main-window.png"));
                if (script.destroyWindow) {
                    destroyWindow(window);
                    destroyed.start();
                    return;
                }
                closing.start();
                closedAt = QDateTime::currentMSecsSinceEpoch();
                window->close();
                outcome.closeCallMs = closing.elapsed();
                return;
            }
            auto *login = qobject_cast<LoginDialog *>(widget);
            if (!login || !login->isVisible())
                continue;
            if (!log)
                log = std::make_unique<TestSupport::MessageLog>();
            outcome.loginShown = true;
            QPushButton *ok = login->button(QDialogButtonBox::Ok);
            if (!ok || !ok->isEnabled())
                return;
            if (attempt > 0 && login->message() != lastError) {
                lastError = login->message();
                outcome.loginErrors.append(lastError);
            }
            if (attempt >= script.passwords.size()) {
                login->reject();
                return;
            }
            login->setUsername(script.user);
            login->setPassword(script.passwords.at(attempt++));
            if (!script.pictures.isEmpty() && attempt == 1)
                keepPicture(login, script.pictures + QStringLiteral("-login.png"));
            login->accept();
            if (login->isVisible()) {
                lastError = login->message();
                outcome.loginErrors.append(lastError);
            }
            return;
        }
    });
    driver.start();
    CloseAtShow closer;
    if (script.closeWhileStarting)
        app.installEventFilter(&closer);
    // The GUI thread is watched from the start-up to the main window's close;
    // the end of the run after it has its own bound, measured below.
    TestSupport::GuiWatchdog watchdog;
    WatchUntilClosed watchUntilClosed;
    app.installEventFilter(&watchUntilClosed);
    outcome.status = Startup::run(app);
    app.removeEventFilter(&watchUntilClosed);
    outcome.guiStalls = watchdog.stalls();
    outcome.longestGuiWaitMs = watchdog.longestWaitMs();
    {
        // The process ends once the application object has waited for the
        // thread pool, or when the end's bound ends it.
        TestSupport::GuiWatchdog::Pause ownWait;
        (void)QTest::qWaitFor(
            [&] { return overranAt->load() >= 0 || QThreadPool::globalInstance()->activeThreadCount() == 0; },
            20000);
        const qint64 ended = overranAt->load() >= 0 ? overranAt->load() : QDateTime::currentMSecsSinceEpoch();
        if (closedAt >= 0)
            outcome.quitEndMs = ended - closedAt;
    }
    // A logout sent as the window closed is read once the server answers again.
    standIn.release();
    QTest::qWaitFor([&standIn] { return standIn.logouts() >= standIn.logins(); }, 10000);
    if (script.afterRun)
        script.afterRun(outcome);
    // What the application object's destructor does, bounded here.
    TestSupport::GuiWatchdog::Pause drain;
    if (QThreadPool::globalInstance()->waitForDone(20000) && closing.isValid())
        outcome.quitMs = closing.elapsed();
    app.removeEventFilter(&closer);
    driver.stop();
    if (log)
        outcome.warnings = log->warnings();
    log.reset();
    Util::setRetrySleeper(previousSleeper);
    outcome.guiThreadRetryWaits = guiWaits;
    outcome.otherRetryWaits = otherWaits;
    outcome.userLookups = rest.requests("GET", "/users").size();
    outcome.logins = standIn.logins();
    outcome.logouts = standIn.logouts();
    // The run set the process-wide end of the run; the test process goes on.
    Util::setRunEnding(false);
    return outcome;
}

} // namespace StartupTest
