// Logging against the local site: its metadata service over the throwaway
// MariaDB server and its system messages through the RabbitMQ node. An entry
// typed in the window against a playing clip is stored once and is still there,
// once, after the site went away and came back (an entry typed meanwhile is
// stored when it returns); one typed while the site is away and the window is
// closed is stored once at the next start; two logging tables on one site hear
// each other's changes through the broker, and an edit not yet written survives
// them. The client tries failed requests again, as in the product.

// The logging table first: its headers name the custom-field class before
// the field enumeration does.
#include "logging/panel.h"
#include "support/windowwait.h"

#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/assetsystemholder.h"
#include "assets/clip.h"
#include "browser/assetentry.h"
#include "clients/json/kelmapi.h"
#include "clients/json/metadatajsonclient.h"
#include "logging/kelmlogdataprovider.h"
#include "logging/logentrymessages.h"
#include "logging/loggingmodel.h"
#include "logging/journalrun.h"
#include "logging/whenmodal.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "player/previewinterface.h"
#include "preview/previewpanel.h"
#include "preview/timelineslider.h"
#include "services/messages/systemmessagehandler.h"
#include "standin/demoproject.h"
#include "standin/metadataservice.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "standin/sitemessages.h"
#include "support/httpstandin.h"
#include "support/mariadbserver.h"
#include "support/rabbitmqnode.h"
#include "support/eventloopgap.h"
#include "support/xvfbdisplay.h"
#include "widgets/imagebutton.h"
#include "widgets/kelmundostack.h"
#include "util/stoprequest.h"
#include "widgets/wrappingtextedit.h"

#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;
using TestSupport::RabbitMqNode;
using Logging::LoggingModel;

namespace {

const QString demoUser = QStringLiteral("demo");
const QString demoPassword = QStringLiteral("site-logging-demo");

//! The site's metadata service, which can go away and come back on its port.
struct Site
{
    bool start(const QString &media, quint16 port = 0)
    {
        QString why;
        database = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
            MariaDbServer::host(), MariaDbServer::port(), MariaDbServer::user(), MariaDbServer::password() });
        if (!database->prepare(&why)) {
            qWarning() << why;
            return false;
        }
        service = std::make_unique<StandIn::MetadataService>(*database, access, messages, media);
        server = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
        service->addTo(*server);
        return server->start(port);
    }
    void stop()
    {
        server.reset();
        service.reset();
        database.reset();
    }

    StandIn::SiteAccess access;
    StandIn::SiteMessages *messages = nullptr;
    std::unique_ptr<StandIn::SiteDatabase> database;
    std::unique_ptr<StandIn::MetadataService> service;
    std::unique_ptr<HttpStandIn> server;
};

//! One client's system messages: a handler of its own on the node, telling its
//! logging table what the servers announce.
struct Listener
{
    Listener()
    {
        handler.setTiming({ 20, 2000, 100 });
        handler.setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
        handler.registerHandler(&messages);
        handler.setProviders({ RabbitMqNode::host() }, RabbitMqNode::port());
    }
    ~Listener() { handler.unregisterHandler(&messages); }

    SystemMessageHandler handler{ QStringLiteral("kelm_system_messages") };
    Logging::LogEntryMessages messages;
};

} // namespace

class TestLoggerSite : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_media;
    StandIn::SiteMessages m_siteMessages;
    Site m_site;
    std::unique_ptr<Kelm::AssetSystemHolder> m_assets;

    std::unique_ptr<Metadata::JSONClient> reader()
    {
        auto client = std::make_unique<Metadata::JSONClient>(Util::Credentials(demoUser, demoPassword));
        client->pointAt(QHostAddress(QHostAddress::LocalHost), m_site.server->port(), 1);
        client->setRetry(false);
        return client;
    }

    struct LoggingWindow
    {
        QPointer<Logger> window;
        Logging::Preview *preview = nullptr;
        Logging::Panel *panel = nullptr;
        int capture = -1;
    };

    //! A logger window, as the program shows it, playing \a clip as the logging
    //! target past its first frames.
    bool openOn(const Kelm::ClipPtr &clip, LoggingWindow *opened)
    {
        opened->window = new Logger;
        opened->window->resize(1280, 800);
        opened->window->show();
        if (!TestSupport::exposed(opened->window))
            return false;
        TimelineSlider *slider = WindowTest::timelineSlider(opened->window);
        opened->preview = opened->window->findChild<Logging::Preview *>();
        opened->panel = Logging::Panel::instance();
        KelmUndoStack::instance()->clear();
        // Chosen as the media browser hands it over.
        opened->window->chooseEntry(AssetEntry(clip));
        if (!slider || !opened->preview || !opened->panel->sequence())
            return false;
        opened->capture = opened->panel->sequence()->logID();
        return opened->capture > 0 && WindowTest::playPast(opened->preview, slider, 10);
    }

    //! Types \a words into the window's logging text and presses Enter, as a
    //! logger does, once the text has the focus (its help text gone).
    static bool typeEntry(Logger *window, const QString &words)
    {
        auto *text = window->findChild<WrappingTextEdit *>(QStringLiteral("loggingText"));
        window->activateWindow();
        text->setFocus();
        if (!QTest::qWaitFor([text] { return text->hasFocus(); }, 5000))
            return false;
        QCoreApplication::processEvents();
        QTest::keyClicks(text, words);
        QTest::keyClick(text, Qt::Key_Return);
        return true;
    }

    //! The comments of the entries the site holds for a capture, sorted.
    QStringList storedComments(int captureId)
    {
        QStringList comments;
        for (const Kelm::LogEntryData &entry : reader()->getLogEntriesForCapture(captureId))
            comments.append(entry.comment());
        comments.sort();
        return comments;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
        QString why;
        QVERIFY2(MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), &why), qPrintable(why));
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        m_media = m_folder.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(m_media));
        QVERIFY(m_siteMessages.start(RabbitMqNode::host(), RabbitMqNode::port(), RabbitMqNode::user(),
                                     RabbitMqNode::password()));
        m_site.messages = &m_siteMessages;
        m_site.access.addUser(demoUser, demoPassword);
        QVERIFY(m_site.start(m_media));
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), HttpStandIn::certificateFile(),
                                       Settings::SessionStore);
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_site.server->port(), 1);
        QVERIFY(KelmAPI::instance()->retry());
        KelmAPI::setCredentials(demoUser, demoPassword);
        m_assets = std::make_unique<Kelm::AssetSystemHolder>(3600 * 1000);
    }

    void cleanupTestCase()
    {
        m_assets.reset();
        m_site.stop();
        Settings::instance()->setValue(Settings::Key("http/tls-ca-file"), QVariant(), Settings::SessionStore);
    }

    void twoTablesHearEachOtherThroughTheBroker()
    {
        Listener here;
        Listener there;
        QTRY_VERIFY_WITH_TIMEOUT(here.handler.isSubscribed() && there.handler.isSubscribed(), 20000);
        Logging::KelmLogDataProvider hereProvider;
        Logging::KelmLogDataProvider thereProvider;
        LoggingModel mine;
        LoggingModel theirs;
        const int capture = 901;
        for (auto pair : { std::make_pair(&mine, &here), std::make_pair(&theirs, &there) }) {
            LoggingModel *model = pair.first;
            model->setDataProvider(model == &mine ? &hereProvider : &thereProvider);
            model->connectRemoteChanges(&pair.second->messages);
            // The test runs the write passes itself.
            model->setWriteInterval(24 * 3600 * 1000);
            Kelm::SequencePtr sequence(new Kelm::Sequence(QList<int>{ capture }, Kelm::Sequence::SEQUENCE_LOGGING));
            sequence->setTimecodeStart(Media::Timecode(10, 0, 0, 0, pal));
            sequence->setTimecodeEnd(Media::Timecode(11, 0, 0, 0, pal));
            model->setSequences({ sequence });
        }

        Logging::LogListEntry typed;
        typed.setInTime(Media::Timecode(10, 0, 4, 0, pal));
        typed.setComment(QStringLiteral("from here"));
        const int id = mine.insertEntry(typed, -1);
        QVERIFY(id > 0);
        mine.writeChanges();
        QTRY_VERIFY_WITH_TIMEOUT(mine.entryById(id)->isStored(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(theirs.rowCount(), 1, 10000);
        QCOMPARE(theirs.index(0, LoggingModel::CommentColumn).data().toString(), QStringLiteral("from here"));
        // Our own announcement comes back too: it is the row we have, not a second one.
        QTest::qWait(0);
        QCOMPARE(mine.rowCount(), 1);

        // Both change the entry before either writes.
        const int dbId = mine.entryById(id)->logEntryId();
        QVERIFY(mine.setData(mine.indexOfDbEntry(dbId, LoggingModel::NameColumn), QStringLiteral("name here")));
        QVERIFY(theirs.setData(theirs.indexOfDbEntry(dbId, LoggingModel::CommentColumn), QStringLiteral("comment there")));
        theirs.writeChanges();
        QTRY_COMPARE_WITH_TIMEOUT(mine.index(0, LoggingModel::CommentColumn).data().toString(),
                                  QStringLiteral("comment there"), 10000);
        // The name typed here and not yet written is still here, and goes out next.
        QCOMPARE(mine.index(0, LoggingModel::NameColumn).data().toString(), QStringLiteral("name here"));
        mine.writeChanges();
        QTRY_COMPARE_WITH_TIMEOUT(theirs.index(0, LoggingModel::NameColumn).data().toString(),
                                  QStringLiteral("name here"), 10000);
        const QList<Kelm::LogEntryData> stored = reader()->getLogEntriesForCapture(capture);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().name(), QStringLiteral("name here"));
        QCOMPARE(stored.first().comment(), QStringLiteral("comment there"));

        // A removal there leaves this table as well.
        QVERIFY(theirs.removeEntry(theirs.entryAt(theirs.index(0, 0))->id()));
        theirs.writeChanges();
        QTRY_COMPARE_WITH_TIMEOUT(mine.rowCount(), 0, 10000);
        QVERIFY(reader()->getLogEntriesForCapture(capture).isEmpty());
    }

    void typedEntryIsStoredOnceAndOutlivesARestart()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("site.mov"), 77,
                                                             QStringLiteral("Harbour, take 3"));
        QVERIFY(clip && clip->isValid());
        OpenAlSystem audio;
        LoggingWindow opened;
        QVERIFY(openOn(clip, &opened));
        Logger *window = opened.window;
        Logging::Preview *preview = opened.preview;
        Logging::Panel *panel = opened.panel;
        const int capture = opened.capture;

        auto *text = window->findChild<WrappingTextEdit *>(QStringLiteral("loggingText"));
        QVERIFY(typeEntry(window, QStringLiteral("boat leaves")));
        QCOMPARE(panel->entryCount(), 1);
        // Written on the table's own schedule, once.
        QTRY_COMPARE_WITH_TIMEOUT(storedComments(capture), QStringList{ "boat leaves" }, 15000);
        // The answer reaches the row a moment after the record is in the database.
        QTRY_VERIFY(panel->entryAt(0).logEntryId() > 0);
        const int stored = panel->entryAt(0).logEntryId();

        // The site goes away; an entry typed meanwhile waits in the table.
        const quint16 port = m_site.server->port();
        m_site.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!preview->previewInterface()->isPlaying(), 20000);
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("quay"));
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(panel->entryCount(), 2);
        // Write passes fail meanwhile.
        panel->model()->writeChanges();
        panel->model()->writeChanges();
        QVERIFY(panel->entryAt(panel->entryCount() - 1).logEntryId() < 1 || panel->entryAt(0).logEntryId() < 1);

        // It comes back over the same database: what was stored is there, the
        // waiting entry arrives, and nothing is there twice.
        QVERIFY(m_site.start(m_media, port));
        QTRY_COMPARE_WITH_TIMEOUT(storedComments(capture), (QStringList{ "boat leaves", "quay" }), 15000);
        // Further passes send nothing again.
        panel->model()->writeChanges();
        panel->model()->writeChanges();
        QCOMPARE(storedComments(capture), (QStringList{ "boat leaves", "quay" }));
        QCOMPARE(reader()->getLogEntry(stored, false).comment(), QStringLiteral("boat leaves"));
        StartupTest::keepPicture(window, QStringLiteral("logger-site.png"));
        KelmUndoStack::instance()->clear();
        delete window;
    }

    void entryTypedWhileAwayIsStoredOnceAtTheNextStart()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("away.mov"), 78,
                                                             QStringLiteral("Harbour, take 4"));
        QVERIFY(clip && clip->isValid());
        OpenAlSystem audio;
        Logging::WriteJournal *journal = Logging::WriteJournal::instance();
        QVERIFY(openJournal(QStringLiteral("cluster:site-test"), demoUser, true));
        LoggingWindow opened;
        QVERIFY(openOn(clip, &opened));
        QPointer<Logger> window = opened.window;
        Logging::Preview *preview = opened.preview;
        Logging::Panel *panel = opened.panel;
        const int capture = opened.capture;
        QTRY_VERIFY(panel->model()->isIdle());

        // The site goes away; an entry is typed, and the window stays with the
        // logger while the table waits: the status line says so.
        const quint16 port = m_site.server->port();
        m_site.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!preview->previewInterface()->isPlaying(), 20000);
        QVERIFY(typeEntry(window, QStringLiteral("tide turns")));
        QCOMPARE(panel->entryCount(), 1);
        // From here the table writes while the site does not answer.
        TestSupport::EventLoopGap probe;
        auto *status = window->findChild<QLabel *>(QStringLiteral("writeBackStatus"));
        QVERIFY(status);
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible(), 15000);
        QVERIFY2(status->text().contains(QStringLiteral("wait for the metadata service")), qPrintable(status->text()));
        StartupTest::keepPicture(window, QStringLiteral("logger-site-waiting.png"));
        // The whole window paints and lays out meanwhile (its status line too), on
        // a machine that may be busy, within the bound the table's own tests hold
        // it to, well below the client's first retry pause (5 s).
        QVERIFY2(probe.longest() < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the GUI thread was held %1 ms").arg(probe.longest())));

        // Quit: the window goes within seconds whatever the site does, and no
        // box holds it (what waits is told at the next start).
        QString told;
        whenModal([&told](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                told = box->text();
            dialog->close();
        });
        QElapsedTimer quitting;
        quitting.start();
        window->close();
        Util::setRunEnding(true);
        delete window;
        const qint64 quitMs = quitting.elapsed();
        Util::setRunEnding(false);
        QVERIFY2(quitMs < 5000, qPrintable(QStringLiteral("quitting took %1 ms").arg(quitMs)));
        QVERIFY2(told.isEmpty(), qPrintable(told));
        const QString fileName = journal->fileName();
        journal->close(5000);
        QVERIFY(QFile::exists(fileName));

        // The site comes back; the next start on it stores the entry, once.
        QVERIFY(m_site.start(m_media, port));
        QVERIFY(storedComments(capture).isEmpty());
        QVERIFY(openJournal(QStringLiteral("cluster:site-test"), demoUser));
        // The former window's table goes now, its entry already in the file: once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(journal->pendingCount(), 1);
        QPointer<Logger> next = new Logger;
        next->resize(1280, 800);
        next->show();
        QVERIFY(TestSupport::exposed(next));
        QTRY_COMPARE_WITH_TIMEOUT(storedComments(capture), QStringList{ "tide turns" }, 15000);
        Logging::LoggingModel *model = Logging::Panel::instance()->model();
        QTRY_COMPARE_WITH_TIMEOUT(model->unsentCount(), 0, 10000);
        model->writeChanges();
        QTRY_VERIFY(model->isIdle());
        QCOMPARE(storedComments(capture), QStringList{ "tide turns" });
        QVERIFY(journal->flush(5000));
        QVERIFY(!QFile::exists(fileName));
        KelmUndoStack::instance()->clear();
        delete next;
        journal->close(5000);
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestLoggerSite>(argc, argv);
}

#include "tst_loggersite.moc"
