// Live logging against the local site, through the program's whole start-up on
// a display: the admin service lists the site's ingest server, the capture view
// shows its running capture with a thumbnail of the moving picture, the preview
// plays that picture with a running timecode, and an entry typed in live
// logging is stored against the capture by the site's metadata service. The
// capture view and the live preview are kept as pictures to look at.

#include "logging/panel.h"

#include "startupdriver.h"

#include "logger/captureview.h"
#include "player/mediaplayerwidget.h"
#include "preview/previewpanel.h"
#include "standin/metadataservice.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "standin/siteingest.h"
#include "support/xvfbdisplay.h"
#include "widgets/wrappingtextedit.h"

#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;

namespace {

const QString demoUser = QStringLiteral("demo");
const QString demoPassword = QStringLiteral("site-live-demo");

//! How much of a picture is the streaming port's grey (the bar aside).
double greyShare(const QImage &picture)
{
    if (picture.isNull())
        return 0;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int grey = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb pixel = image.pixel(x, y);
            ++all;
            if (qAbs(qRed(pixel) - 128) < 12 && qAbs(qGreen(pixel) - 128) < 12 && qAbs(qBlue(pixel) - 128) < 12)
                ++grey;
        }
    }
    return all ? double(grey) / all : 0;
}

} // namespace

class TestLoggerLive : public QObject
{
    Q_OBJECT

private slots:
    void liveEntryIsStoredAgainstTheRunningCapture()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString why;
        QVERIFY2(MariaDbServer::load(QStringLiteral(KELM_MARIADB_STATE), &why), qPrintable(why));
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP DATABASE IF EXISTS kelm_site")));
        const QString media = folder.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(media));

        StandIn::AdminState state;
        state.user = demoUser;
        state.password = demoPassword;
        // Everything the window reaches is made inside the start-up's
        // application (the stand-ins make their certificates with it).
        std::unique_ptr<StandIn::SiteDatabase> database;
        std::unique_ptr<StandIn::MetadataService> metadata;
        std::unique_ptr<HttpStandIn> metadataServer;
        std::unique_ptr<StandIn::SiteIngest> ingest;
        StandIn::SiteAccess access;
        access.addUser(demoUser, demoPassword);

        bool captureListed = false;
        bool thumbnailShown = false;
        bool previewRuns = false;
        double previewGrey = 0;
        Media::Timecode firstSeen;
        Media::Timecode laterSeen;
        QList<QVariantMap> stored;
        QString failure;

        StartupTest::Script script{ demoUser, { demoPassword }, QString() };
        script.realDatabase = true;
        // The site's services the client reaches, on free ports: the metadata
        // service over the test's database, and the ingest server, which the
        // admin service lists by its id.
        script.services = [&](StandIn::AdminState &site, StartupTest::SitePorts &ports) {
            database = std::make_unique<StandIn::SiteDatabase>(StandIn::SiteDatabase::Server{
                MariaDbServer::host(), MariaDbServer::port(), MariaDbServer::user(), MariaDbServer::password() });
            QString error;
            if (!database->prepare(&error)) {
                failure = error;
                return;
            }
            metadata = std::make_unique<StandIn::MetadataService>(*database, access, nullptr, media);
            metadataServer = std::make_unique<HttpStandIn>(HttpStandIn::Tls);
            metadata->addTo(*metadataServer);
            if (!metadataServer->start()) {
                failure = QStringLiteral("the metadata service cannot listen");
                return;
            }
            ingest = std::make_unique<StandIn::SiteIngest>(demoUser, demoPassword);
            quint16 failed = 0;
            if (!ingest->start(0, 0, &failed)) {
                failure = QStringLiteral("the ingest server cannot listen");
                return;
            }
            if (!ingest->recordCapture(*metadata, *database, &error)) {
                failure = error;
                return;
            }
            ports.services.insert(QStringLiteral("metadata"), metadataServer->port());
            ports.services.insert(QStringLiteral("ingest"), ingest->restPort());
            ports.ingestRpc = ingest->rpcPort();
            site.ingestServers.append(ingest->listed());
        };
        script.whenShown = [&](HttpStandIn &) {
            auto *window = qobject_cast<Logger *>(QApplication::activeWindow());
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (!window)
                    window = qobject_cast<Logger *>(widget);
            }
            if (!window) {
                failure = QStringLiteral("no main window");
                return;
            }
            window->resize(1600, 1000);
            auto *view = window->findChild<CaptureView *>();
            auto *preview = window->findChild<Logging::Preview *>();
            auto *text = window->findChild<WrappingTextEdit *>(QStringLiteral("loggingText"));
            if (!view || !preview || !text) {
                failure = QStringLiteral("the window lacks its capture view, preview or text entry");
                return;
            }
            // Live logging, as Alt+L switches to it.
            window->setLoggingMode(1);
            QElapsedTimer waited;
            waited.start();
            auto waitFor = [&](const std::function<bool()> &done, int ms) {
                waited.restart();
                while (!done() && waited.elapsed() < ms)
                    QTest::qWait(50);
                return done();
            };
            captureListed = waitFor(
                [&] {
                    return view->captures().size() == 1
                           && view->captures().first().captureId == StandIn::SiteIngest::captureId;
                },
                30000);
            if (!captureListed)
                return;
            thumbnailShown = waitFor(
                [&] {
                    const QModelIndex tile = view->model()->index(0, 0);
                    return greyShare(qvariant_cast<QPixmap>(tile.data(Qt::DecorationRole)).toImage()) > 0.9;
                },
                30000);
            StartupTest::keepPicture(view->parentWidget(), QStringLiteral("live-capture-view.png"));
            // The logger picks the capture: it plays in the preview and is what is logged against.
            view->selectCapture(0);
            auto shown = [&] { return preview->currentTimecode(); };
            previewRuns = waitFor([&] { return shown().frameRate().isValid(); }, 30000);
            firstSeen = shown();
            waitFor([&] { return shown().isValid() && shown() != firstSeen; }, 30000);
            laterSeen = shown();
            waitFor([&] { return greyShare(StartupTest::grabShown(preview->playerWidget())) > 0.5; }, 30000);
            previewGrey = greyShare(StartupTest::grabShown(preview->playerWidget()));
            StartupTest::keepPicture(preview, QStringLiteral("live-preview.png"));
            StartupTest::keepPicture(window, QStringLiteral("live-window.png"));

            // The window system makes the window active some time after it is
            // asked to: until then the text has no focus and shows its help
            // text, and what is typed into it starts no entry.
            window->activateWindow();
            text->setFocus();
            if (!waitFor([&] { return text->hasFocus() && text->toPlainText().isEmpty(); }, 30000)) {
                failure = QStringLiteral("the logging text never got the keyboard focus");
                return;
            }
            QTest::keyClicks(text, QStringLiteral("Kick-off"));
            QTest::keyClick(text, Qt::Key_Return);
            waitFor(
                [&] {
                    stored.clear();
                    for (const QVariantMap &entry : database->all(QStringLiteral("log_entries"))) {
                        if (entry.value(QStringLiteral("capture_id")).toInt() == StandIn::SiteIngest::captureId)
                            stored.append(entry);
                    }
                    return !stored.isEmpty();
                },
                30000);
            StartupTest::keepPicture(window, QStringLiteral("live-window-logged.png"));
        };
        const StartupTest::Outcome outcome = StartupTest::runStartup(state, script);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(outcome.windowShown);
        QVERIFY(captureListed);
        QVERIFY(thumbnailShown);
        QVERIFY(previewRuns);
        // The timecode runs from the capture's start.
        const Media::Timecode start(10, 0, 0, 0, Media::FrameRate(25, 1, false));
        QVERIFY2(firstSeen.frames() >= start.frames(), qPrintable(firstSeen.toString()));
        QVERIFY2(laterSeen.frames() > firstSeen.frames(),
                 qPrintable(laterSeen.toString() + QLatin1Char(' ') + firstSeen.toString()));
        QVERIFY2(previewGrey > 0.5, qPrintable(QString::number(previewGrey)));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value(QStringLiteral("comment")).toString(), QStringLiteral("Kick-off"));
        const Media::Timecode in = Media::Timecode::fromString(stored.first().value(QStringLiteral("in_time")).toString(),
                                                               Media::Timecode::FormatWithRate, Media::FrameRate());
        QVERIFY2(in.frames() >= firstSeen.frames(), qPrintable(stored.first().value(QStringLiteral("in_time")).toString()));
    }
};

int main(int argc, char **argv)
{
    // A real display, so the pictures are what a user sees.
    std::unique_ptr<TestSupport::XvfbDisplay> display;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        display = std::make_unique<TestSupport::XvfbDisplay>();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    TestLoggerLive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loggerlive.moc"
