// One logger's journey through the real window, signed in to a whole site (the
// admin server's RPC and REST sides, the metadata, search and files services,
// the database and the broker), run once with each of them held: it takes
// connections and requests and never answers, as a stopped process does. The
// user opens two clips, plays, logs, sets a marker, searches, opens the delete
// dialog, both metadata dialogs and the export, and quits. Throughout, the GUI
// thread never waits past the shared stall bound (its watchdog fails the pass
// and says where it waited), and the quit ends within 5 s of the close.
//
// Each pass is a start-up of its own, in a child process of this test (the
// start-up runs once a process). The client retries as in the product.

#include "logging/panel.h"

#include "startupdriver.h"

#include "assets/clip.h"
#include "browser/assetentry.h"
#include "browser/assetmetadatadialogs.h"
#include "browser/searchpage.h"
#include "preview/previewpanel.h"
#include "preview/timelineslider.h"
#include "search/filter.h"
#include "search/searchdescription.h"
#include "shortcuts/shortcuts.h"
#include "standin/demoproject.h"
#include "standin/metadataservice.h"
#include "standin/proxyfiles.h"
#include "standin/searchservice.h"
#include "standin/servicedetailsroutes.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "standin/sitemessages.h"
#include "support/rabbitmqnode.h"
#include "support/tcpproxy.h"
#include "widgets/assetdeleter.h"
#include "widgets/imagebutton.h"
#include "widgets/wrappingtextedit.h"
#include "windowclip.h"

#include <QAction>
#include <QDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;
using TestSupport::RabbitMqNode;

namespace {

const QString demoUser = QStringLiteral("demo");
const QString demoPassword = QStringLiteral("journey-held");
const char heldVariable[] = "KELM_JOURNEY_HELD";

// A step's wait for what may never come while its service is held: a state the
// window reaches at once when the service answers.
constexpr int stepWaitMs = 5000;

//! A TCP relay on a thread of its own, so that it forwards while the GUI thread
//! is busy; held, it takes connections and bytes and forwards nothing.
class ThreadedRelay
{
public:
    ThreadedRelay() { m_anchor.moveToThread(&m_thread); }
    ~ThreadedRelay()
    {
        if (m_thread.isRunning())
            QMetaObject::invokeMethod(&m_anchor, [this] { m_relay.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool start(const QString &host, quint16 port)
    {
        m_thread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            &m_anchor,
            [&] {
                m_relay = std::make_unique<TestSupport::TcpProxy>();
                listening = m_relay->listen(QHostAddress(QHostAddress::LocalHost), 0, QHostAddress(host), port);
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }
    quint16 port() const { return m_relay ? m_relay->port() : 0; }
    void hold(bool held)
    {
        QMetaObject::invokeMethod(&m_anchor, [this, held] { m_relay->setForwarding(!held); },
                                  Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
    std::unique_ptr<TestSupport::TcpProxy> m_relay;
};

//! The site's services other than the admin server, made inside the run's
//! application.
struct Site
{
    StandIn::SiteAccess access;
    std::unique_ptr<StandIn::SiteDatabase> database;
    std::unique_ptr<StandIn::SiteMessages> messages;
    std::unique_ptr<StandIn::MetadataService> metadata;
    std::unique_ptr<StandIn::SearchService> search;
    std::unique_ptr<HttpStandIn> metadataServer;
    std::unique_ptr<HttpStandIn> searchServer;
    std::unique_ptr<HttpStandIn> filesServer;
    ThreadedRelay broker;
    QList<int> clipIds;

    QString start(const QString &media, StandIn::AdminState &state, StartupTest::SitePorts &ports)
    {
        access.addUser(demoUser, demoPassword);
        state.checkLogin = [this](const QString &user, const QString &password) { return access.check(user, password); };
        database = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
            MariaDbServer::host(), MariaDbServer::port(), MariaDbServer::user(), MariaDbServer::password() });
        QString why;
        if (!database->prepare(&why))
            return why;
        messages = std::make_unique<StandIn::SiteMessages>();
        messages->start(RabbitMqNode::host(), RabbitMqNode::port(), RabbitMqNode::user(), RabbitMqNode::password());
        metadata = std::make_unique<StandIn::MetadataService>(*database, access, messages.get(), media);
        StandIn::DemoProject demo(*metadata, *database, media);
        if (!demo.seed(demoUser, QStringLiteral("viewer"), &why))
            return why;
        for (const QVariantMap &record : database->all(QStringLiteral("clips"))) {
            const QString name = record.value(QStringLiteral("metadata")).toMap().value(QStringLiteral("clip_name")).toString();
            if (name == QLatin1String("Harbour interview") || name == QLatin1String("Market square"))
                clipIds.append(record.value(QStringLiteral("clip_id")).toInt());
        }
        if (clipIds.size() != 2)
            return QStringLiteral("the demo project lacks its clips");
        database->mirrorMediaSpace(StandIn::SearchService::mediaSpaceUuid(), StandIn::SearchService::mediaSpaceName(),
                                   QStringLiteral("journey"));
        database->offerMediaSpace(demoUser, StandIn::SearchService::mediaSpaceName());
        search = std::make_unique<StandIn::SearchService>(*database, access);
        metadataServer = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
        searchServer = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
        filesServer = std::make_unique<HttpStandIn>(HttpStandIn::Plain);
        for (HttpStandIn *server : { metadataServer.get(), searchServer.get(), filesServer.get() })
            server->setKeepRequests(false);
        metadata->addTo(*metadataServer);
        search->addTo(*searchServer);
        StandIn::ProxyFiles(media).addTo(*filesServer);
        if (!metadataServer->start() || !searchServer->start() || !filesServer->start())
            return QStringLiteral("a service of the site cannot listen");
        if (!broker.start(RabbitMqNode::host(), RabbitMqNode::port()))
            return QStringLiteral("the broker's relay cannot listen");
        ports.services.insert(QStringLiteral("metadata"), metadataServer->port());
        ports.services.insert(QStringLiteral("search"), searchServer->port());
        ports.services.insert(QStringLiteral("files_http"), filesServer->port());
        ports.services.insert(QStringLiteral("amqp"), broker.port());
        return QString();
    }

    //! Ends the services while the application lives: a request still being
    //! answered (a query that waited on the held database) finishes first, and
    //! no service touches the database client after the application's end has
    //! released its library.
    void stop()
    {
        for (HttpStandIn *server : { metadataServer.get(), searchServer.get(), filesServer.get() }) {
            if (server)
                server->stop();
        }
        search.reset();
        metadata.reset();
        messages.reset();
        database.reset();
    }

    //! Holds (or lets go of) the named service; false for a name of none.
    bool hold(const QString &service, bool held, HttpStandIn &adminRest)
    {
        if (service == QLatin1String("admin-rest"))
            adminRest.setNeverAnswer(held);
        else if (service == QLatin1String("metadata"))
            metadataServer->setNeverAnswer(held);
        else if (service == QLatin1String("search"))
            searchServer->setNeverAnswer(held);
        else if (service == QLatin1String("files"))
            filesServer->setNeverAnswer(held);
        else if (service == QLatin1String("database"))
            return held ? MariaDbServer::freeze() : MariaDbServer::thaw();
        else if (service == QLatin1String("broker"))
            broker.hold(held);
        else
            return service == QLatin1String("admin-rpc");
        return true;
    }
};

//! Closes every dialog that holds the window while the journey runs (each
//! step's own, and a message box a failure brings), once it is shown, and
//! notes its kind.
class DialogCloser : public QObject
{
public:
    DialogCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(widget);
                if (!dialog || !dialog->isVisible() || !dialog->isModal() || !dialog->windowHandle()
                    || !dialog->windowHandle()->isExposed())
                    continue;
                m_closed << QString::fromLatin1(dialog->metaObject()->className());
                // A wait under a progress dialog ends as the user ends it: its
                // Cancel button (QProgressDialog::cancel() only hides the dialog
                // and tells nobody that waits on it).
                if (auto *progress = qobject_cast<QProgressDialog *>(dialog)) {
                    const QList<QPushButton *> buttons = progress->findChildren<QPushButton *>();
                    if (!buttons.isEmpty())
                        buttons.first()->click();
                    else
                        progress->cancel();
                } else
                    dialog->reject();
            }
        });
        m_timer.start();
    }
    //! The kinds of the dialogs closed so far, in order.
    QStringList closed() const { return m_closed; }

private:
    QTimer m_timer;
    QStringList m_closed;
};

struct Journey
{
    QStringList steps; // the steps taken, in order
    QStringList dialogs;
    QString failure;
};

void walk(Logger *window, const QList<Kelm::ClipPtr> &clips, Journey *journey)
{
    auto *preview = window->findChild<Logging::Preview *>();
    auto *text = window->findChild<WrappingTextEdit *>(QStringLiteral("loggingText"));
    TimelineSlider *slider = WindowTest::timelineSlider(window);
    if (!preview || !text || !slider) {
        journey->failure = QStringLiteral("the window lacks its preview, timeline or text entry");
        return;
    }
    DialogCloser closer;
    const AssetEntry first(clips.at(0));
    const AssetEntry second(clips.at(1));

    window->chooseEntry(first);
    journey->steps << QStringLiteral("open");
    auto *play = preview->findChild<ImageButton *>(QStringLiteral("play"));
    if (play && QTest::qWaitFor([play] { return play->isEnabled(); }, stepWaitMs)) {
        QTest::mouseClick(play, Qt::LeftButton);
        // Whether it plays depends on the service held; the window answers either way.
        (void)QTest::qWaitFor([slider] { return slider->currentFrame() >= 5; }, stepWaitMs);
    }
    journey->steps << QStringLiteral("play");

    window->activateWindow();
    text->setFocus();
    (void)QTest::qWaitFor([text] { return text->hasFocus(); }, stepWaitMs);
    QTest::keyClicks(text, QStringLiteral("boat leaves"));
    QTest::keyClick(text, Qt::Key_Return);
    journey->steps << QStringLiteral("log");

    if (QAction *mark = ShortCuts::instance()->action(QStringLiteral("markers/set_marker")))
        mark->trigger();
    journey->steps << QStringLiteral("mark");

    window->chooseEntry(second);
    (void)QTest::qWaitFor([play] { return play && play->isEnabled(); }, stepWaitMs);
    journey->steps << QStringLiteral("open second");

    if (auto *page = window->findChild<SearchPage *>()) {
        Search::Description description(QStringLiteral("journey"));
        description.root.filters.append(Search::Filter(Search::CLIPNAME, Search::CONTAINS, QStringLiteral("a")));
        emit page->search(description);
        journey->steps << QStringLiteral("search");
    }

    const QVariantList assets{ QVariant::fromValue(Kelm::AssetPtr(clips.at(0).data())) };
    if (Deletion::AssetDeleter *deleter = Deletion::AssetDeleter::instance()) {
        deleter->advancedDelete(assets);
        journey->steps << QStringLiteral("delete dialog");
    }
    if (AssetMetaDataDialogs *dialogs = AssetMetaDataDialogs::instance()) {
        dialogs->updateMetaData({ first, second });
        dialogs->exportMetaData({ first, second });
        journey->steps << QStringLiteral("metadata dialogs");
        dialogs->exportMarkers(first);
        journey->steps << QStringLiteral("export");
    }
    // Whatever the steps started has its turn before the quit.
    QTest::qWait(0);
    journey->dialogs = closer.closed();
}

} // namespace

//! One pass, in the child process: the service named by the environment held.
class TestJourneyPass : public QObject
{
    Q_OBJECT

private slots:
    void journey()
    {
        const QString held = qEnvironmentVariable(heldVariable);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString why;
        QVERIFY2(MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), &why), qPrintable(why));
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
        const QString media = folder.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(media));

        StandIn::AdminState state;
        state.user = demoUser;
        state.password = demoPassword;
        Site site;
        HttpStandIn *adminRest = nullptr;
        iadmin::ServiceDetails database;
        QString failure;
        bool heldKnown = false;
        Journey journey;
        StartupTest::Script script{ demoUser, { demoPassword }, QString() };
        script.realDatabase = true;
        script.holdAdminWhenShown = held == QLatin1String("admin-rpc");
        script.services = [&](StandIn::AdminState &siteState, StartupTest::SitePorts &ports) {
            failure = site.start(media, siteState, ports);
            database = siteState.database;
        };
        script.restRoutes = [&](HttpStandIn &rest) {
            StandIn::ServiceDetailsRoutes details;
            details.database = database;
            details.amqp.address = QHostAddress(QHostAddress::LocalHost);
            details.amqp.port = site.broker.port();
            details.amqp.username = RabbitMqNode::user();
            details.amqp.password = RabbitMqNode::password();
            details.signedIn = [&site](const TestSupport::HttpStandInRequest &request) {
                return !site.access.caller(request).isEmpty();
            };
            details.addTo(rest);
        };
        script.whenShown = [&](HttpStandIn &rest) {
            if (!failure.isEmpty())
                return;
            Logger *window = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *logger = qobject_cast<Logger *>(widget); logger && logger->isVisible())
                    window = logger;
            }
            if (!window) {
                failure = QStringLiteral("no main window");
                return;
            }
            window->resize(1366, 768);
            QList<Kelm::ClipPtr> clips;
            for (int id : qAsConst(site.clipIds))
                clips << Kelm::Clip::get(id, Kelm::Clip::Synchronous);
            if (clips.size() != 2 || !clips.at(0) || !clips.at(1) || !clips.at(0)->isValid() || !clips.at(1)->isValid()) {
                failure = QStringLiteral("the demo clips could not be read");
                return;
            }
            adminRest = &rest;
            heldKnown = site.hold(held, true, rest);
            walk(window, clips, &journey);
        };
        script.afterRun = [&](const StartupTest::Outcome &) {
            if (adminRest)
                site.hold(held, false, *adminRest);
            site.stop();
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(heldKnown, qPrintable(held));
        QVERIFY2(journey.failure.isEmpty(), qPrintable(journey.failure));
        QVERIFY(outcome.windowShown);
        QCOMPARE(outcome.status, 0);
        const QStringList expected{ "open",          "play",   "log",           "mark",
                                    "open second",   "search", "delete dialog", "metadata dialogs",
                                    "export" };
        QCOMPARE(journey.steps, expected);
        qInfo().noquote() << "held" << held << "- dialogs closed:" << journey.dialogs.join(QStringLiteral(", "))
                          << "- longest wait of the GUI thread" << outcome.longestGuiWaitMs << "ms, close"
                          << outcome.closeCallMs << "ms, close to the end" << outcome.quitEndMs << "ms";
        QVERIFY2(outcome.guiStalls.isEmpty(), qPrintable(outcome.guiStalls.join(QLatin1Char('\n'))));
        QVERIFY2(outcome.closeCallMs >= 0 && outcome.closeCallMs < 5000,
                 qPrintable(QString::number(outcome.closeCallMs)));
        QVERIFY2(outcome.quitEndMs >= 0 && outcome.quitEndMs < 5000, qPrintable(QString::number(outcome.quitEndMs)));
    }
};

//! Runs the passes, one child process each.
class TestJourneyHeld : public QObject
{
    Q_OBJECT

private slots:
    void eachServiceHeld_data()
    {
        QTest::addColumn<QString>("held");
        // The run gives each test of it some of the passes; by hand, all of them.
        const QStringList chosen = QString::fromLocal8Bit(qgetenv("KELM_JOURNEY_PASSES")).split(',', Qt::SkipEmptyParts);
        for (const char *service : { "admin-rpc", "admin-rest", "metadata", "search", "files", "database", "broker" }) {
            if (chosen.isEmpty() || chosen.contains(QLatin1String(service)))
                QTest::newRow(service) << QString::fromLatin1(service);
        }
    }
    void eachServiceHeld()
    {
        QFETCH(QString, held);
        QProcess pass;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(heldVariable), held);
        pass.setProcessEnvironment(environment);
        pass.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList self = TestSupport::selfCommand();
        pass.start(self.first(), self.mid(1));
        QVERIFY(pass.waitForStarted());
        // A pass takes seconds: every wait under a held service is ended by its
        // time-out or by the user's Cancel. A wait that Cancel does not end
        // runs into the services' own time-outs (a minute a request, retried):
        // a pass that has not ended in nine, inside the run's bound of a test,
        // is hung.
        const bool ended = pass.waitForFinished(540000);
        if (!ended)
            pass.kill();
        // A pass that holds the database and ends without letting it go (cut
        // short, or failed on the way) must not leave it held for the tests
        // after it.
        if (held == QLatin1String("database")) {
            QString why;
            if (MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), &why))
                MariaDbServer::thaw();
        }
        const QByteArray output = pass.readAll();
        const bool passed = ended && pass.exitStatus() == QProcess::NormalExit && pass.exitCode() == 0;
        if (!passed)
            std::fprintf(stderr, "%s\n", output.constData());
        for (const QByteArray &line : output.split('\n')) {
            if (passed && line.contains("dialogs closed"))
                qInfo().noquote() << line.trimmed();
        }
        QVERIFY2(passed, qPrintable(QStringLiteral("the pass with %1 held failed (output above)").arg(held)));
    }
};

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty(heldVariable)) {
        TestJourneyPass pass;
        return QTest::qExec(&pass, argc, argv);
    }
    // The passes together take longer than Qt Test's own bound of a test
    // function (five minutes); each pass has its bound above.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    QCoreApplication app(argc, argv);
    TestJourneyHeld test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journeyheld.moc"
