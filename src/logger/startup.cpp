#include "logger/startup.h"
#include "logger/loglistfiles.h"

#include "assetio/cardsidecarimport.h"
#include "assetio/metadatadialogopener.h"
#include "assetio/thumbnailurl.h"
#include "browser/proxyitem.h"
#include "assets/assetsystemholder.h"
#include "delete/deletedialogopener.h"
#include "assets/filemessagehandler.h"
#include "clients/json/kelmjsonclient.h"
#include "clients/json/servicemonitorsite.h"
#include "database/connection.h"
#include "database/databaseutil.h"
#include "database/settingsstore.h"
#include "database/sqlsites.h"
#include "devices/devicesmonitor.h"
#include "ingest/previewplayers.h"
#include "logger/logger.h"
#include "logger/loggerlogindialog.h"
#include "logger/windowdestroywatch.h"
#include "logging/writejournal.h"
#include "logger/clipeditjournal.h"
#include "markers/markerwriter.h"
#include "markers/markersmessagehandler.h"
#include "media/aspectratio.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/dnx/dnxdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/raw/camerarawformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mxf/registermxfcontainers.h"
#include "nle/nledragfiles.h"
#include "nle/nlemediadragexport.h"
#include "player/openalsystem.h"
#include "player/proxyfilecache.h"
#include "preview/preview.h"
#include "services/messages/amqpservicemonitor.h"
#include "services/messages/systemmessagehandler.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/adminserver.h"
#include "session/passwordstore.h"
#include "data/userdata.h"
#include "util/application.h"
#include "util/buildinfo.h"
#include "util/commandlineparser.h"
#include "util/heaptrim.h"
#include "util/retrydelay.h"
#include "util/stoprequest.h"
#include "util/settings.h"
#include "util/signalhandler.h"
#include "util/systeminfo.h"
#include "util/version.h"
#include "widgets/customui/metadataserviceadapter.h"
#include "widgets/splashscreen.h"
#include "widgets/style/quillmerestyle.h"

#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QResource>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const Settings::Key launchTimeKey("launch-time");
// How long the end of the run waits for the journal's last write.
constexpr int journalCloseMs = 2000;
// How long the end of the run waits for a login being stored in the keyring; a
// keyring that takes longer keeps the login it had.
constexpr int keyringDrainMs = 1000;

struct Schema
{
    const char *name;
    const char *label;
    const char *message;
    const char *title;
    const char *warning;
};

// The schemas the GUI thread uses, with what start-up says when one fails.
const Schema startupSchemas[] = {
    { "quillmere", QT_TRANSLATE_NOOP("Startup", "File Database"),
      QT_TRANSLATE_NOOP("Startup", "Initializing File Database connection..."),
      QT_TRANSLATE_NOOP("Startup", "File Database error"), "Database connection failed. No logging available" },
    { "kelm_custom", QT_TRANSLATE_NOOP("Startup", "Custom MetaData Database"),
      QT_TRANSLATE_NOOP("Startup", "Initializing Custom MetaData Database connection..."),
      QT_TRANSLATE_NOOP("Startup", "Custom MetaData Database error"),
      "Database connection failed. No custom metadata available" },
    { "settings", QT_TRANSLATE_NOOP("Startup", "Settings Database"),
      QT_TRANSLATE_NOOP("Startup", "Initializing Settings Database connection..."),
      QT_TRANSLATE_NOOP("Startup", "Settings Database error"),
      "Settings Database connection failed. No centralised settings available" },
};

const char *const noAnswer = QT_TRANSLATE_NOOP("Startup", "the database server does not answer");
const char *const retryLine = QT_TRANSLATE_NOOP("Startup", "%1: no answer, trying again in %2 s (attempt %3)");

QString translate(const char *text)
{
    return QCoreApplication::translate("Startup", text);
}

//! The site's name for what this user's next start on it takes up (the journal
//! of unsent changes, the settings the database has not taken), and the name
//! earlier versions gave it (empty when none): records are named by ids, so a
//! second site on the same host (another admin port) must never be sent this
//! one's. A site with a cluster is named by it, else by its admin server.
struct JournalSite
{
    QString name;
    QString former;
    //! The uuid of the site's records: a site made anew at the same address
    //! (same cluster) has another one.
    QUuid uuid;
};

JournalSite journalSite(const QUuid &siteUuid)
{
    const Cluster cluster = ServiceMonitor::instance()->cluster();
    if (cluster.isValid())
        return { QStringLiteral("cluster:") + cluster.uuid.toString(QUuid::WithoutBraces), QString(), siteUuid };
    Admin::Server *admin = Admin::Server::instance();
    const QString host = admin->hostAddress().toString();
    const quint16 port = admin->defaultPort();
    return { Logging::WriteJournal::adminSiteName(host, port), Logging::WriteJournal::formerAdminSiteName(host, port),
             siteUuid };
}

QString resourceText(const QString &path)
{
    const QResource resource(path, QLocale());
    if (!resource.isValid())
        return QString();
    return QString::fromUtf8(Util::resourceData(resource));
}

} // namespace

static void initLoggerQrc()
{
    Q_INIT_RESOURCE(logger);
}

namespace Startup {

void initResources()
{
    static const bool done = (initLoggerQrc(), true);
    Q_UNUSED(done)
}

void registerPreviewSources()
{
    Ingest::PreviewPlayers::install();
    Preview::setDeviceProxyLookup(
        [](const QString &mediaPath, QObject *context, const Preview::DeviceProxyAnswer &answer) {
            DevicesMonitor::instance()->proxyFileFor(mediaPath, context, answer);
        });
}

void registerSettingDefaults()
{
    Settings::setDefault(Settings::Key("region-framerate"), QStringLiteral("25/1"));
    Settings::setDefault(Settings::Key("logging"), false);
    Settings::setDefault(Settings::Key("playback/display-aspect-ratio"),
                         QVariant::fromValue(Media::AspectRatio(-1, -1, Media::AspectRatio::DisplayAspectRatio)));
    Settings::setDefault(Settings::Key("ingest-qrpc-port"), 12110);
    Settings::setDefault(Settings::Key("admin-qrpc-port"), 12100);
    const Settings::Key clientId("client-id");
    if (Settings::instance()->value(clientId).toString().isEmpty())
        Settings::instance()->setValue(clientId, QUuid::createUuid().toString());
}

void setUpSplashScreen()
{
    initResources();
    SplashScreen::instance()->setPixmap(QPixmap(QLatin1String(splashImage)));
    SplashScreen::setTextColor(QColor(29, 29, 29));
    SplashScreen::setMessageColor(QColor(188, 188, 188));
    SplashScreen::setProgressColors(QColor(157, 0, 17), QColor(251, 0, 0));
    SplashScreen::setVersion(Version::current().toString());
    SplashScreen::setBuild(BuildInfo::buildId());
    SplashScreen::setExpectedDuration(
        qBound(0, Settings::instance()->value(launchTimeKey, 3000, Settings::LocalStore).toInt(), 600000));
    SplashScreen::setReleaseType(BuildInfo::buildKind());
}

// The database the admin server names, its answer waited for with this thread's
// events going on: a silent admin server holds neither the splash screen nor
// Ctrl+C. Empty when it names none or does not answer.
static ServiceDetails namedDatabase(bool *interrupted)
{
    ServiceDetails details;
    bool answered = false;
    QEventLoop loop;
    Admin::Server::instance()->databaseServerDetailsLater(
        &loop, [&details, &answered, &loop](const ServiceDetails &found, const QString &failure) {
            if (!failure.isEmpty())
                qWarning().noquote() << "Startup::initDatabaseConnections -" << failure;
            details = found;
            answered = true;
            loop.quit();
        });
    QObject::connect(Util::SignalHandler::instance(), &Util::SignalHandler::killUnixSignalReceived, &loop, [&] {
        *interrupted = true;
        loop.quit();
    });
    if (!answered)
        loop.exec();
    return details;
}

DatabaseStart initDatabaseConnections()
{
    bool interruptedAsking = false;
    const ServiceDetails details = namedDatabase(&interruptedAsking);
    if (interruptedAsking) {
        qWarning() << "Startup::initDatabaseConnections - interrupted while asking where the database is";
        DatabaseStart start;
        start.interrupted = true;
        return start;
    }
    QHostAddress host = details.address;
    if (host.isNull())
        host = ServiceMonitor::instance()->provider(ServiceKind::MySQL).address;

    // The GUI thread's connections are pointed at the server but not opened: the
    // checks run on a thread of their own, so that the splash screen keeps
    // painting its progress and Ctrl+C is heard while the server is slow or away
    // and the connection waits between its attempts.
    for (const Schema &schema : startupSchemas) {
        Database::Connection *connection = Database::Connection::get(QString::fromLatin1(schema.name));
        connection->setHost(host);
        connection->setPort(details.port);
        connection->setUser(details.username);
        connection->setPassword(details.password);
    }

    struct Shared
    {
        std::atomic<bool> cancelled{ false };
        QVector<Database::Connection::Result> results;
        QUuid siteUuid;
    };
    auto shared = std::make_shared<Shared>();
    QPointer<QObject> gui(QCoreApplication::instance());
    const auto show = [gui](const QString &message) {
        QMetaObject::invokeMethod(
            gui, [message] { SplashScreen::setMessage(message); }, Qt::QueuedConnection);
    };
    QThread *worker = QThread::create([shared, show, host, details] {
        bool serverAway = false;
        Database::Connection::Result away;
        for (const Schema &schema : startupSchemas) {
            if (shared->cancelled)
                return;
            const QString name = QString::fromLatin1(schema.name);
            if (serverAway) {
                // One connection serves every schema: a server that could not be
                // reached for one is not tried again for the next.
                shared->results.append(away);
                continue;
            }
            const QString message = translate(schema.message);
            show(message);
            Database::Connection *connection = Database::Connection::get(name);
            connection->setHost(host);
            connection->setPort(details.port);
            connection->setUser(details.username);
            connection->setPassword(details.password);
            const QString label = translate(schema.label);
            connection->setRetryWait([shared, show, connection, label](quint32 retry) {
                const quint64 seconds = Util::retryPauseSeconds(retry);
                const QString why = connection->errorText().isEmpty() ? translate(noAnswer) : connection->errorText();
                qWarning().noquote() << "Startup::initDatabaseConnections -" << why << "- trying again in" << seconds << "s";
                show(translate(retryLine).arg(label).arg(seconds).arg(retry + 1));
                if (shared->cancelled)
                    return false;
                return Util::sleepBeforeRetry(retry) && !shared->cancelled;
            });
            const Database::Connection::Result result = Database::Connection::checkSchemaVersions(name);
            // The site the records belong to, read (with the same pauses, heard
            // by Ctrl+C) while the schema answers: what an earlier run kept
            // unsent is sent only to it.
            if (result.status == Database::Connection::Ok && name == QLatin1String("quillmere")) {
                shared->siteUuid = SQL::Sites::localSite().uuid();
                if (shared->siteUuid.isNull())
                    qWarning() << "Startup::initDatabaseConnections - the database names no local site: changes "
                                  "kept with a site's uuid by an earlier run are not sent";
            }
            connection->setRetryWait({});
            shared->results.append(result);
            switch (result.status) {
            case Database::Connection::NotOpened:
            case Database::Connection::NoHost:
            case Database::Connection::NoDriver:
            case Database::Connection::AccessDenied:
            case Database::Connection::OpenError:
                serverAway = true;
                away = result;
                break;
            default:
                break;
            }
        }
    });
    worker->setObjectName(QStringLiteral("database start"));

    QEventLoop loop;
    bool interrupted = false;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // The application quits on Ctrl+C or a termination request: start-up stops here.
    QObject::connect(Util::SignalHandler::instance(), &Util::SignalHandler::killUnixSignalReceived, &loop, [&] {
        interrupted = true;
        // The worker tries no more from this moment: a pause under way ends,
        // and no attempt starts between the signal and the end of the wait.
        shared->cancelled = true;
        worker->requestInterruption();
        loop.quit();
    });
    worker->start();
    loop.exec();

    DatabaseStart start;
    if (interrupted || worker->isRunning()) {
        shared->cancelled = true;
        worker->requestInterruption();
        start.interrupted = true;
        qWarning() << "Startup::initDatabaseConnections - interrupted while connecting to the database";
        // A check in the middle of a pause ends when the pause does; the program
        // does not wait for it.
        if (worker->wait(2000))
            delete worker;
        else
            QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        return start;
    }
    worker->wait();
    delete worker;
    start.siteUuid = shared->siteUuid;

    bool settingsUsable = false;
    for (int i = 0; i < shared->results.size(); ++i) {
        const Schema &schema = startupSchemas[i];
        const Database::Connection::Result &result = shared->results.at(i);
        if (result.status == Database::Connection::Ok) {
            settingsUsable = settingsUsable || qstrcmp(schema.name, "settings") == 0;
            continue;
        }
        const QString line = result.message.isEmpty()
                                 ? translate(schema.title)
                                 : QStringLiteral("%1: %2").arg(translate(schema.title), result.message);
        start.errors.append(line);
        SplashScreen::addError(line);
        qWarning().noquote() << schema.warning;
    }
    if (settingsUsable) {
        qDebug() << "Using Database for storage of Settings";
        // What the database does not take before the run ends waits beside the
        // unsent log entries, for this user's next start on this site.
        auto *store = new Kelm::SettingsStore;
        const JournalSite site = journalSite(start.siteUuid);
        store->setBacklog(Logging::WriteJournal::folder(), site.name, site.former);
        // The user's values load on the store's own thread, which may wait for
        // the server up to its read time-out (and the server may have fallen
        // silent since the checks): the wait keeps the splash screen painting
        // and hears Ctrl+C, as the checks' does.
        store->startLoading(Settings::instance()->user());
        if (!store->isLoaded()) {
            QEventLoop loading;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, &loading, [&] {
                if (store->isLoaded())
                    loading.quit();
            });
            bool interruptedLoading = false;
            QObject::connect(Util::SignalHandler::instance(), &Util::SignalHandler::killUnixSignalReceived, &loading,
                             [&] {
                                 interruptedLoading = true;
                                 loading.quit();
                             });
            poll.start();
            loading.exec();
            if (interruptedLoading && !store->isLoaded()) {
                // Its thread is still in the load: it is left to end with the
                // program, which ends now.
                qWarning() << "Startup::initDatabaseConnections - interrupted while loading the user's settings";
                start.interrupted = true;
                return start;
            }
        }
        Settings::instance()->setStore(Settings::DatabaseStore, store);
        Settings::instance()->setCurrentStore(Settings::DatabaseStore);
    }
    return start;
}

namespace {

std::mutex overrunLock;
std::function<void(int)> &overrunAction()
{
    static std::function<void(int)> action;
    return action;
}

std::atomic<int> endStatus{ 0 };
std::atomic<bool> ending{ false };
// When the user's close began, on the steady clock (ms); 0: not yet.
std::atomic<qint64> quitBeganMs{ 0 };

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// A message the user reads at the end of the run (the administrator's
// disconnect) holds the bound: it starts again once the message is gone.
std::atomic<int> userReads{ 0 };

// The run ends the moment the window closes for good: from then on no worker
// waits for a server (the window's own teardown waits for some of them, before
// the event loop has returned), and the end may take what is left of
// exitBoundMs since the user closed the window; then the process ends, even when
// a worker (or the application object's wait for the thread pool) still waits
// for a server. The timer thread is detached: a process that ends in time ends
// it too. Only the first call counts.
void beginTheEnd()
{
    Util::setRunEnding(true);
    if (ending.exchange(true))
        return;
    std::function<void(int)> action;
    {
        std::lock_guard<std::mutex> lock(overrunLock);
        action = overrunAction();
    }
    const qint64 began = quitBeganMs.load();
    const qint64 spent = began > 0 ? qBound<qint64>(0, steadyMs() - began, exitBoundMs) : 0;
    std::thread([action, spent] {
        std::this_thread::sleep_for(std::chrono::milliseconds(exitBoundMs - spent));
        while (userReads.load() > 0) {
            while (userReads.load() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::this_thread::sleep_for(std::chrono::milliseconds(exitBoundMs));
        }
        if (action) {
            action(endStatus.load());
            return;
        }
        // Qt's message handling may be gone by now: plain standard error only.
        std::fprintf(stderr, "Startup: the program did not end within %d ms of its window closing; it ends now\n",
                     exitBoundMs);
        std::fflush(nullptr);
        std::_Exit(endStatus.load());
    }).detach();
}

} // namespace

QString setAsideChangesNotice(int count, const QString &file)
{
    return QCoreApplication::translate(
               "Startup",
               "%n log entries, markers and clip edits of an earlier session were kept for another site, or "
               "for this site before its records were made anew (or its database could not tell which): "
               "they are not sent here.\nThey stay on this computer in %1",
               nullptr, count)
        .arg(QDir::toNativeSeparators(file));
}

QString unsentChangesNotice(int count)
{
    return QCoreApplication::translate("Startup",
                                       "%n log entries, markers and clip edits of an earlier session were not "
                                       "stored: the "
                                       "metadata service did not answer.\nThey were kept on this computer and are "
                                       "sent to it now.",
                                       nullptr, count);
}

// Changes an earlier run could not store are told of at the start, in a box
// that holds nothing: a quit never waits for someone to read one (nobody may
// be there, as at a desktop's logout).
static void tellOfUnsentChanges(QWidget *window, Logging::WriteJournal *journal)
{
    const QPointer<QWidget> target(window);
    auto tell = [target, journal] {
        if (!target || !target->isVisible())
            return;
        // Changes kept for another site are never sent here; the user learns
        // where they are, since no later start sends them either.
        if (const int other = journal->setAsideCount(); other > 0) {
            qWarning() << "Startup:" << other << "changes kept for another site are not sent; they stay in"
                       << journal->setAsideFile();
            auto *box = new QMessageBox(
                QMessageBox::Warning, target->windowTitle(),
                setAsideChangesNotice(other, journal->setAsideFile()),
                QMessageBox::Ok, target);
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        }
        const int kept = journal->pendingCount();
        if (kept <= 0)
            return;
        qInfo() << "Startup:" << kept << "changes of an earlier run wait for the metadata service";
        auto *box = new QMessageBox(
            QMessageBox::Information, target->windowTitle(),
            unsentChangesNotice(kept),
            QMessageBox::Ok, target);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    if (journal->hasLoaded()) {
        tell();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(journal, &Logging::WriteJournal::loaded, window, [once, tell] {
        QObject::disconnect(*once);
        tell();
    });
}

void installApplicationLook()
{
    QApplication::setStyle(new QuillmereStyle);
    QApplication::setFont(QFont(QStringLiteral("arial")));
    const QString styleSheet = resourceText(QStringLiteral(":/style/style"));
    if (!styleSheet.isEmpty())
        qApp->setStyleSheet(styleSheet);
}

void dressWindow(QWidget *window)
{
    const QString windowStyle = resourceText(QStringLiteral(":/logger/style/style"));
    if (!windowStyle.isEmpty())
        window->setStyleSheet(windowStyle);
}

void closeSession(Util::Application &app)
{
    for (const char *schema : { "admin", "quillmere", "settings", "kelm_scan", "kelm_bins", "kelm_custom",
                                "kelm_automation" }) {
        if (Database::Connection *connection = Database::Connection::get(QString::fromLatin1(schema)))
            connection->close();
    }
    if (!app.disconnectedByAdministrator())
        return;
    QString text = QCoreApplication::translate("Util::Application", "You were disconnected by an administrator");
    if (!app.disconnectMessage().isEmpty())
        text += QLatin1Char('\n') + app.disconnectMessage();
    // The administrator's text is shown as it was sent, never as markup.
    QMessageBox box(QMessageBox::Warning,
                    QCoreApplication::translate("Util::Application", "Disconnected By Administrator"), text,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(static_cast<QPushButton *>(nullptr));
    ++userReads;
    box.exec();
    --userReads;
}

// The reading framework opens clips through the format libraries above it:
// each one enters its containers and decoders (and their settings) here.
static void registerMediaFormats()
{
    Media::registerCodecDecoders();
    Media::registerCodecAudioDecoders();
    Media::registerDnxDecoders();
    Media::registerMxfContainers();
    Media::registerMovContainer();
    Media::registerMpeg2Container();
    // After the MXF containers: the camera-custom pattern is read through FFmpeg.
    Media::registerFfmpegFormats();
    Media::registerCameraRawFormats();
}

void quitBegins()
{
    qint64 none = 0;
    quitBeganMs.compare_exchange_strong(none, steadyMs());
}

void setExitOverrunAction(std::function<void(int status)> action)
{
    std::lock_guard<std::mutex> lock(overrunLock);
    overrunAction() = std::move(action);
}

int run(Util::Application &app)
{
    ending = false;
    CommandLineParser::addOption(QStringLiteral("reset"), QStringLiteral("Restores default settings"));
    CommandLineParser::addOption(QStringLiteral("debug-query"), QStringLiteral("Enable MySQL query logging "));
    CommandLineParser::addOption(QStringLiteral("nogl"), QStringLiteral("disable OpenGL use"));
    Admin::registerServerAddressOptions();
    if (app.init())
        return app.exitStatus();
    if (CommandLineParser::isSet(QStringLiteral("debug-query")))
        DatabaseUtil::setDebugQueries(true);
    QCoreApplication::addLibraryPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins")));
    const QStringList problems = app.applyLocaleSettings();
    registerSettingDefaults();
    registerMediaFormats();
    if (CommandLineParser::isSet(QStringLiteral("reset"))) {
        Settings::instance()->clear();
        Settings::instance()->shutdown();
        return 0;
    }

    installApplicationLook();

    // The remembered password comes from the keyring, never from the settings
    // file, and the sign-in dialog fills it in when the keyring answers.
    const QString username = Settings::instance()->value(Settings::Key("username")).toString();
    Kelm::UserData::setCurrentLogin(username, QString());
    // Other sites are watched by monitors of the JSON-client layer, which the
    // service monitor below cannot name itself.
    ServiceMonitorSite::registerWithServiceMonitor();
    AMQPServiceMonitor::instance();
    // Requests name this process as the origin of the changes they make, so the
    // servers' announcements of those changes come back as our own echo and are
    // not handled a second time. The handler exists by now, made on this thread.
    const QString origin = SystemMessageHandler::systemMessages()->origin();
    Kelm::JSONClient::setOriginSource([origin] { return origin; });

    {
        LoggerLoginDialog login;
        login.setWindowTitle(QCoreApplication::translate("Startup", "Login - KELM Logger"));
        login.readRememberedPassword(username);
        qInfo() << "Startup: waiting for the user to sign in";
        if (!login.exec()) {
            Admin::Server::instance()->shutdown();
            Keyring::shutdown(keyringDrainMs);
            Settings::instance()->shutdown();
            return 0;
        }
    }

    setUpSplashScreen();
    SplashScreen::start();
    for (const QString &problem : problems)
        SplashScreen::addError(problem);
    Settings::instance()->setUser(Kelm::UserData::current().username());
    SplashScreen::setMessage(QCoreApplication::translate("Startup", "Initializing Database connections..."));
    const DatabaseStart databaseStart = initDatabaseConnections();
    if (databaseStart.interrupted) {
        SplashScreen::finish();
        Admin::Server::instance()->shutdown();
        Keyring::shutdown(keyringDrainMs);
        Settings::instance()->shutdown();
        closeSession(app);
        return 0;
    }
    // Changes an earlier run could not store on this site wait in the user's
    // journal: the logging table sends the log entries, this writer the markers
    // (and those of marker lists closed while the service is away).
    Logging::WriteJournal *journal = Logging::WriteJournal::instance();
    const JournalSite site = journalSite(databaseStart.siteUuid);
    journal->open(site.name, Kelm::UserData::current().username(), site.former, site.uuid);
    Markers::MarkerWriter markerBacklog(nullptr);
    markerBacklog.takeJournal();
    // The drag settings are read once; drags use them for the whole run.
    NleMediaDragExport::install();
    // Exported pages and asset XML name thumbnails and proxies by the proxy
    // service's address, asked afresh at each export since the service can move.
    AssetIO::setProxyServerUrlSource(&ProxyItem::serverUrl);
    SplashScreen::setMessage(QCoreApplication::translate("Startup", "Initializing Playback libraries..."));
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // The live assets (register with its update thread, and the generator), then
    // the receiver of the servers' file and clip messages that changes them;
    // both go, in reverse order, when the run ends.
    Kelm::AssetSystemHolder assetSystem;
    // Clip edits an earlier run could not store go to the register's write-back
    // once the journal is read; those unsent at the close are kept there.
    ClipEditJournal clipEdits(journal);
    MarkersMessageHandler markerMessages;
    FileMessageHandler fileMessages;

    // The template registry and the editors reach the metadata service through the
    // shared client. The registry's worker may still be in a call when the run
    // ends, so the adapter lives as long as the process.
    static Kelm::MetadataServiceAdapter metadataService;
    Kelm::MetadataService::setInstance(&metadataService);
    // The logging panel reads and writes log lists through the import/export formats.
    static LogListFiles logListFiles;
    Logging::LogFileFormats::setInstance(&logListFiles);
    // Every player of the window is made and deleted inside its lifetime.
    OpenAlSystem audioSystem;

    registerPreviewSources();
    // The asset browser opens the delete dialogs through this.
    DeleteDialogOpener::registerInstance();
    // The media views open the metadata dialogs, and the card store reads
    // sidecar files, through these.
    MetaDataDialogOpener::registerInstance();
    AssetIO::registerCardSidecarImport();
    // A close of an earlier window of this process is no close of this run's.
    quitBeganMs.store(0);
    QPointer<Logger> window = new Logger;
    window->setWindowTitle(QCoreApplication::translate("Startup", "KELM Logger"));
    window->winId();
    dressWindow(window);
    window->show();
    SplashScreen::finish();
    if (SplashScreen::finishModifiers() & Qt::ControlModifier)
        app.enableLogging(true);
    Settings::instance()->setValue(launchTimeKey, SplashScreen::launchTime(), Settings::LocalStore);

    // Proxy URLs become readable through the block cache from here to the end of the run.
    ProxyFileCache proxyFileCache;
    // What the day's threads free goes back to the system, not only to their arenas.
    Util::HeapTrim heapTrim;

    // The splash screen lets pending events run as it finishes: a window closed
    // there (the user quit at once) has ended the run already, and the event loop
    // would wait for a close that will not come.
    int status = 0;
    WindowDestroyWatch destroyWatch(window);
    app.installNativeEventFilter(&destroyWatch);
    tellOfUnsentChanges(window, journal);
    if (window && window->isVisible()) {
        qDebug() << "Execute app...";
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, beginTheEnd);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, beginTheEnd);
        status = QApplication::exec();
    } else {
        qDebug() << "Startup::run: the main window was closed while starting";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // From here no worker waits for a server any more: retry pauses and HTTP waits
    // end at once, so that the process ends within seconds whatever the servers do.
    endStatus = status;
    beginTheEnd();
    app.removeNativeEventFilter(&destroyWatch);
    // The window's players go while the audio output and the proxy cache still stand.
    delete window;
    // Whatever is still unsent is in the journal when the run ends.
    markerBacklog.finish(0);
    clipEdits.finish();
    journal->close(journalCloseMs);
    Logger::finishBackgroundWork();
    // Drag files outlive their drops (the editing system reads them later) and
    // go with the run.
    NLE::removeNleExportFiles();
    Keyring::shutdown(keyringDrainMs);
    Settings::instance()->shutdown();
    closeSession(app);
    return status;
}

} // namespace Startup
