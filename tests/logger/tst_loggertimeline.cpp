// Logging against a clip chosen in the window: the preview plays it, an entry
// typed while it plays lands in the logging table and as a mark on the
// timeline, and a change made on the timeline is an undo step of the window.
// The window is kept as a picture for people to look at. In live logging the
// captures chosen in the capture view become the target.

// The logging table first: its headers name the custom-field class before
// the field enumeration does.
#include "logging/panel.h"
#include "support/windowwait.h"

#include "../assets/assetsfixture.h"
#include "startupdriver.h"
#include "windowclip.h"
#include "windowsettings.h"

#include "assets/clip.h"
#include "assets/sequence.h"
#include "data/markerdata.h"
#include "data/capturedescription.h"
#include "media/aspectratio.h"
#include "player/controlinterface.h"
#include "player/mediaplayerwidget.h"
#include "player/openalsystem.h"
#include "player/player_testsupport.h"
#include "player/previewinterface.h"
#include "preview/previewpanel.h"
#include "preview/timeline.h"
#include "preview/timelineslider.h"
#include "support/xvfbdisplay.h"
#include "util/settings.h"
#include "widgets/imagebutton.h"
#include "widgets/shortcutactions.h"
#include "widgets/kelmundostack.h"
#include "widgets/wrappingtextedit.h"

#include <QAction>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMutex>
#include <QScopeGuard>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

class TestLoggerTimeline : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    AssetsFixture m_assets;

    //! The window shown and logging against a new timecoded clip, with a player.
    //! The caller's audio system must outlive the window.
    void openOnClip(std::unique_ptr<Logger> &window, const QString &file, int id, const QString &name,
                    int frames = 75)
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), file, id, name, frames);
        QVERIFY(clip && clip->isValid());
        window.reset(new Logger);
        window->show();
        QVERIFY(TestSupport::exposed(window.get()));
        KelmUndoStack::instance()->clear();
        window->chooseLoggingTarget(clip);
        QVERIFY(Logging::Panel::instance()->previewInterface());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        WindowTest::setUpSettings(m_folder);
        PlayerTestSupport::registerFormats();
        QVERIFY(m_assets.start());
        // The service stores what is logged. A route it does not hold answers
        // 404, a refusal, which takes a new entry's row away as soon as its
        // creation is answered: on a loaded machine, before the checks.
        auto nextId = std::make_shared<std::atomic<int>>(5000);
        m_assets.server.addRoute("POST", "/log_entries", [nextId](const TestSupport::HttpStandInRequest &) {
            return TestSupport::HttpStandIn::json(nextId->fetch_add(1));
        });
        m_assets.server.addRoute("PUT", "/log_entries/*", [](const TestSupport::HttpStandInRequest &) {
            return TestSupport::HttpStandIn::json(QVariantMap());
        });
    }

    void anEntryTypedAgainstTheChosenClipShowsOnTheTimeline()
    {
        // Twenty seconds: the entry is typed and closed while the clip plays on,
        // however long a loaded machine takes between the keystrokes.
        const int frames = 500;
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("chosen.mov"), 41,
                                                             QStringLiteral("Harbour, take 1"), frames);
        QVERIFY(clip && clip->isValid());

        OpenAlSystem audio;
        // Deleted also when a check fails: the next case starts without it.
        const std::unique_ptr<Logger> window(new Logger);
        window->resize(1280, 800);
        window->show();
        QVERIFY(TestSupport::exposed(window.get()));
        TimelineSlider *slider = WindowTest::timelineSlider(window.get());
        QVERIFY(slider);
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);
        Logging::Panel *panel = Logging::Panel::instance();
        KelmUndoStack::instance()->clear();

        window->chooseLoggingTarget(clip);
        QVERIFY(panel->sequence());
        QVERIFY(panel->previewInterface());
        QCOMPARE(panel->previewInterface(), preview->previewInterface());
        QVERIFY(window->findChild<QPushButton *>(QStringLiteral("log"))->isEnabled());
        QVERIFY(WindowTest::playPast(preview, slider, 10));

        auto *text = window->findChild<WrappingTextEdit *>(QStringLiteral("loggingText"));
        QVERIFY(text);
        window->activateWindow();
        text->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(text, QStringLiteral("boat leaves"));
        // The first keystroke logged the entry where the playing clip stood.
        QCOMPARE(panel->entryCount(), 1);
        const Media::Timecode typedIn = panel->entryAt(0).inTime();
        QVERIFY(!typedIn.frameRate().isNull());
        const int typedAt = slider->currentFrame();
        QTRY_VERIFY2_WITH_TIMEOUT(slider->currentFrame() >= typedAt + 5,
                                  qPrintable(QStringLiteral("the player stands at frame %1 of %2, typed at %3")
                                                 .arg(slider->currentFrame())
                                                 .arg(frames)
                                                 .arg(typedAt)),
                                  10000);
        QVERIFY(preview->previewInterface()->isPlaying());
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(panel->entryCount(), 1);
        const Logging::LogListEntry entry = panel->entryAt(0);
        QCOMPARE(entry.comment(), QStringLiteral("boat leaves"));
        QCOMPARE(entry.inTime(), typedIn);
        QVERIFY(!entry.outTime().frameRate().isNull());
        // Closed later in the clip than it was opened.
        QVERIFY(entry.outTime().frames() > entry.inTime().frames());
        QVERIFY(text->toPlainText().isEmpty());

        // The mark follows the table's selection, and the timeline edits the entry.
        panel->selectEntry(entry.id());
        QCOMPARE(slider->selectedMarker(), entry.id());
        const int steps = KelmUndoStack::instance()->count();
        emit slider->markerCommentChanged(QStringLiteral("boat leaves the harbour"), entry.id());
        QCOMPARE(panel->entry(entry.id()).comment(), QStringLiteral("boat leaves the harbour"));
        QCOMPARE(KelmUndoStack::instance()->count(), steps + 1);
        KelmUndoStack::instance()->undo();
        QCOMPARE(panel->entry(entry.id()).comment(), QStringLiteral("boat leaves"));

        // The rest of the clip plays out from near its end.
        const Media::FrameRate rate(25, 1, false);
        preview->previewInterface()->seek(
            Media::Timecode::fromFrames(Media::Timecode(10, 0, 0, 0, rate).frames() + frames - 10, rate));
        // Played out: stopped at the end, not in the moment the seek stops it.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->previewInterface()->isPlaying() && slider->currentFrame() >= frames - 10,
                                 20000);
        // OUT moves the current entry's out point to where the player stands.
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("out")), Qt::LeftButton);
        // The player stands at the clip's end now, well after the typed entry.
        QVERIFY(panel->entry(entry.id()).outTime().frames() > entry.outTime().frames());
        QCOMPARE(panel->entry(entry.id()).inTime(), entry.inTime());
        QVERIFY(KelmUndoStack::instance()->canUndo());
        QCoreApplication::processEvents();
        StartupTest::keepPicture(window.get(), QStringLiteral("logger-timeline.png"));
        KelmUndoStack::instance()->clear();
    }

    void theTimelineCommandsWorkFromTheirKeys()
    {
        OpenAlSystem audio;
        std::unique_ptr<Logger> window;
        openOnClip(window, QStringLiteral("keys.mov"), 43, QStringLiteral("Pier, take 3"));
        if (QTest::currentTestFailed())
            return;
        Logging::Panel *panel = Logging::Panel::instance();
        PreviewInterface *player = panel->previewInterface();
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);
        const auto command = [&window](const char *key) {
            for (QAction *action : window->actions()) {
                if (action->objectName() == QLatin1String(key))
                    return action;
            }
            return static_cast<QAction *>(nullptr);
        };
        const auto seek = [player](const Media::Timecode &time) {
            player->seek(time);
            QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), time, 10000);
        };
        const Media::FrameRate rate(25, 1, false);
        const Media::Timecode first(10, 0, 0, 10, rate);
        const Media::Timecode second(10, 0, 1, 5, rate);
        for (const char *key : {"logging/set_in_point", "logging/create_in_point", "logging/clear_in_point",
                                "logging/set_out_point", "logging/clear_out_point", "logging/clear_in_out_points",
                                "markers/set_marker", "markers/clear_marker", "markers/next_marker",
                                "markers/previous_marker", "marks/mark_in_point", "marks/clear_mark_in_point",
                                "marks/mark_out_point", "marks/clear_mark_out_point"})
            QVERIFY2(command(key), key);

        // In and out points of entries.
        seek(first);
        command("logging/create_in_point")->trigger();
        QCOMPARE(panel->entryCount(), 1);
        const int id = panel->entryAt(0).id();
        QCOMPARE(panel->entry(id).inTime(), first);
        panel->selectEntry(id);
        seek(second);
        command("logging/set_out_point")->trigger();
        QCOMPARE(panel->entry(id).outTime(), second);
        command("logging/clear_out_point")->trigger();
        QVERIFY(panel->entry(id).outTime().isNull());
        QCOMPARE(panel->entry(id).inTime(), first);
        command("logging/set_out_point")->trigger();
        QCOMPARE(panel->entry(id).outTime(), second);
        command("logging/clear_in_out_points")->trigger();
        QCOMPARE(panel->entryCount(), 0);

        // Marks of the clip.
        command("marks/mark_in_point")->trigger();
        QCOMPARE(preview->timeline()->trimInPoint(), second);

        // A marker from its key, in the default marker colour and text: a capture
        // marker of the clip's capture at the player's time, stored on a worker;
        // it is no log entry.
        QMutex storedLock;
        QList<Kelm::OldCaptureMarker> stored;
        QList<bool> storedOnGuiThread;
        Logger::setCaptureMarkerStoreForTest([&](Kelm::OldCaptureMarker &marker) {
            QMutexLocker locker(&storedLock);
            stored.append(marker);
            storedOnGuiThread.append(QThread::currentThread() == qApp->thread());
            return true;
        });
        const auto restoreStore = qScopeGuard([] { Logger::setCaptureMarkerStoreForTest({}); });
        const auto storedCount = [&] {
            QMutexLocker locker(&storedLock);
            return stored.size();
        };
        Settings::instance()->setValue(Settings::Key("mediabrowser/marker-color"), QColor(Qt::cyan));
        Settings::instance()->setValue(Settings::Key("mediabrowser/marker-text"), QStringLiteral("gull"));
        command("markers/set_marker")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(storedCount(), 1, 10000);
        QCOMPARE(stored.first().captureID(), panel->sequence()->logID());
        QVERIFY(stored.first().captureID() > 0);
        QCOMPARE(stored.first().time(), second);
        QCOMPARE(stored.first().comment(), QStringLiteral("gull"));
        QCOMPARE(stored.first().color(), QColor(Qt::cyan));
        QCOMPARE(storedOnGuiThread, QList<bool>{ false });
        QCOMPARE(panel->entryCount(), 0);

        // The player's keys are on the window too: one press is one step of
        // the display ratio, not one for each handler that hears it.
        const Settings::Key ratioKey("playback/display-aspect-ratio");
        Settings::instance()->setValue(ratioKey, QVariant::fromValue(Media::AspectRatio(2)));
        command("playback/toggle_aspect_ratio")->trigger();
        QCOMPARE(Settings::instance()->value(ratioKey).value<Media::AspectRatio>(), Media::AspectRatio(3));
        Settings::instance()->remove(ratioKey);
        KelmUndoStack::instance()->clear();
    }

    void inAndOutAtCameraRates_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<Media::Timecode>("start");
        QTest::addColumn<Media::Timecode>("in");
        QTest::addColumn<int>("steps");
        QTest::addColumn<Media::Timecode>("out");
        QTest::addColumn<QString>("shownOut");
        QTest::addColumn<QString>("storedOut");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("codec");
        const QStringList h264{ "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p" };
        // XDCAM HD 422 as cameras write it: long-GOP MPEG-2 in MXF.
        const QStringList xdcam{ "-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M", "-g", "12", "-f", "mxf" };
        const QStringList xdcamFields = xdcam + QStringList{ "-flags", "+ildct+ilme", "-top", "1" };
        const Media::FrameRate df5994(60000, 1001, true), nd5994(60000, 1001, false), df2997(30000, 1001, true),
            p50(50, 1, false);
        // The labels 00:01:00;00 to ;03 do not exist at 59.94 drop-frame.
        QTest::newRow("59.94 drop-frame over a dropped minute")
            << "60000/1001" << Media::Timecode(0, 0, 59, 30, df5994) << Media::Timecode(0, 0, 59, 58, df5994) << 3
            << Media::Timecode(0, 1, 0, 5, df5994) << "00:01:00,02" << "00:01:00:05:60000/1001" << "mov" << "320x180"
            << h264;
        QTest::newRow("29.97 drop-frame over the tenth minute")
            << "30000/1001" << Media::Timecode(0, 9, 59, 15, df2997) << Media::Timecode(0, 9, 59, 28, df2997) << 4
            << Media::Timecode(0, 10, 0, 2, df2997) << "00:10:00;02" << "00:10:00:02:30000/1001" << "mov"
            << "320x180" << h264;
        QTest::newRow("50p over midnight") << "50" << Media::Timecode(23, 59, 59, 20, p50)
                                           << Media::Timecode(23, 59, 59, 48, p50) << 5
                                           << Media::Timecode(0, 0, 0, 3, p50) << "00:00:00.01" << "00:00:00:03:50/1"
                                           << "mov" << "320x180" << h264;
        QTest::newRow("59.94 non-drop over midnight")
            << "60000/1001" << Media::Timecode(23, 59, 59, 30, nd5994) << Media::Timecode(23, 59, 59, 58, nd5994) << 3
            << Media::Timecode(0, 0, 0, 1, nd5994) << "00:00:00.00" << "00:00:00:01:60000/1001 nd" << "mov"
            << "320x180" << h264;
        QTest::newRow("XDCAM HD 1080i59.94 over the hour")
            << "30000/1001" << Media::Timecode(0, 59, 59, 0, df2997) << Media::Timecode(0, 59, 59, 27, df2997) << 5
            << Media::Timecode(1, 0, 0, 2, df2997) << "01:00:00;02" << "01:00:00:02:30000/1001" << "mxf"
            << "1920x1080" << xdcamFields;
        QTest::newRow("XDCAM HD 720p59.94 over a dropped minute")
            << "60000/1001" << Media::Timecode(0, 0, 59, 30, df5994) << Media::Timecode(0, 0, 59, 57, df5994) << 7
            << Media::Timecode(0, 1, 0, 8, df5994) << "00:01:00;04" << "00:01:00:08:60000/1001" << "mxf"
            << "1280x720" << xdcam;
    }

    // A logger's in and out points at the rates cameras record: the entry
    // takes the frame the player shows after a seek and after steps over a
    // label drop-frame counting skips or over midnight; the table shows it,
    // and the metadata service is sent it with its rate.
    void inAndOutAtCameraRates()
    {
        QFETCH(QString, rate);
        QFETCH(Media::Timecode, start);
        QFETCH(Media::Timecode, in);
        QFETCH(int, steps);
        QFETCH(Media::Timecode, out);
        QFETCH(QString, shownOut);
        QFETCH(QString, storedOut);
        QFETCH(QString, file);
        QFETCH(QString, size);
        QFETCH(QStringList, codec);
        QVERIFY(start.isValid() && in.isValid() && out.isValid());
        QCOMPARE(Media::TimecodePeriod::framesBetween(in, out), qint64(steps));
        static int clips = 0;
        const int id = 60 + clips++;
        const Kelm::ClipPtr clip =
            WindowTest::cameraClip(m_folder.path(), QStringLiteral("camera%1.%2").arg(id).arg(file), id,
                                   QStringLiteral("Camera, take %1").arg(id), rate, start, 90, size, codec);
        QVERIFY(clip && clip->isValid());
        OpenAlSystem audio;
        const std::unique_ptr<Logger> window(new Logger);
        window->show();
        QVERIFY(TestSupport::exposed(window.get()));
        KelmUndoStack::instance()->clear();
        const auto clearSteps = qScopeGuard([] { KelmUndoStack::instance()->clear(); });
        window->chooseLoggingTarget(clip);
        Logging::Panel *panel = Logging::Panel::instance();
        PreviewInterface *player = panel->previewInterface();
        QVERIFY(player);
        auto *transport = dynamic_cast<ControlInterface *>(player);
        QVERIFY(transport);
        // The whole clip, over midnight too.
        QCOMPARE(transport->frameRate(), start.frameRate());
        QCOMPARE(transport->frameCount(), qint64(90));
        const auto command = [&window](const char *key) {
            for (QAction *action : window->actions()) {
                if (action->objectName() == QLatin1String(key))
                    return action;
            }
            return static_cast<QAction *>(nullptr);
        };
        // The player's keys are registered ones, on the preview.
        QAction *stepForward = ShortCutActions::find(QStringLiteral("playback/step_forwd"));
        QVERIFY(stepForward);
        m_assets.server.clearRequests();

        player->seek(in);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), in, 10000);
        command("logging/create_in_point")->trigger();
        QCOMPARE(panel->entryCount(), 1);
        const int entry = panel->entryAt(0).id();
        QCOMPARE(panel->entry(entry).inTime(), in);
        panel->selectEntry(entry);
        // Each step shows the next frame's label.
        for (int step = 1; step <= steps; ++step) {
            stepForward->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), in + step, 10000);
        }
        QCOMPARE(player->currentTimecode(), out);
        command("logging/set_out_point")->trigger();
        QCOMPARE(panel->entry(entry).outTime(), out);
        QCOMPARE(panel->entry(entry).inTime(), in);

        const QAbstractItemModel *table = panel->tableView()->model();
        int outColumn = -1;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->headerData(column, Qt::Horizontal).toString() == QLatin1String("Out"))
                outColumn = column;
        }
        QVERIFY(outColumn >= 0);
        QCOMPARE(table->index(0, outColumn).data().toString(), shownOut);

        // The service is sent the out point with its rate.
        const auto sentOut = [this] {
            QString last;
            for (const TestSupport::HttpStandInRequest &request : m_assets.server.requests()) {
                if (!request.target.startsWith("/log_entries"))
                    continue;
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                if (body.contains(QStringLiteral("out_time")))
                    last = body.value(QStringLiteral("out_time")).toString();
            }
            return last;
        };
        QTRY_COMPARE_WITH_TIMEOUT(sentOut(), storedOut, 20000);
    }

    // The move and slip keys act on every selected entry, by whole seconds, and
    // leave a point the entry does not have alone; the entries stay selected for
    // the next press.
    void theSelectedEntriesMoveBySeconds()
    {
        OpenAlSystem audio;
        std::unique_ptr<Logger> window;
        openOnClip(window, QStringLiteral("moves.mov"), 45, QStringLiteral("Breakwater, take 2"), 125);
        if (QTest::currentTestFailed())
            return;
        Logging::Panel *panel = Logging::Panel::instance();
        PreviewInterface *player = panel->previewInterface();
        const auto command = [&window](const char *key) {
            for (QAction *action : window->actions()) {
                if (action->objectName() == QLatin1String(key))
                    return action;
            }
            return static_cast<QAction *>(nullptr);
        };
        const Media::FrameRate rate(25, 1, false);
        const auto at = [rate](int seconds, int frames) { return Media::Timecode(10, 0, seconds, frames, rate); };
        const auto seek = [player](const Media::Timecode &time) {
            player->seek(time);
            QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), time, 10000);
        };
        // One entry with both points, one with an in point only.
        seek(at(1, 10));
        command("logging/create_in_point")->trigger();
        const int both = panel->entryAt(0).id();
        panel->selectEntry(both);
        seek(at(3, 5));
        command("logging/set_out_point")->trigger();
        seek(at(2, 20));
        command("logging/create_in_point")->trigger();
        QCOMPARE(panel->entryCount(), 2);
        const int inOnly = panel->entryAt(0).id() == both ? panel->entryAt(1).id() : panel->entryAt(0).id();
        QVERIFY(panel->entry(inOnly).outTime().isNull());
        panel->tableView()->selectAll();
        QCOMPARE(panel->selectedEntries().size(), 2);

        struct Step
        {
            const char *key;
            const char *logged;
            Media::Timecode bothIn, bothOut, inOnlyIn;
        };
        const Step steps[] = {
            { "logger/slip_entry_back", "Slip back", at(0, 10), at(2, 5), at(1, 20) },
            { "logger/move_out_point_forward", "Move out point forward", at(0, 10), at(3, 5), at(1, 20) },
            { "logger/move_in_point_forward", "Move in point forward", at(1, 10), at(3, 5), at(2, 20) },
            { "logger/move_out_point_back", "Move out point back", at(1, 10), at(2, 5), at(2, 20) },
            { "logger/move_in_point_back", "Move in point back", at(0, 10), at(2, 5), at(1, 20) },
            { "logger/slip_entry_forward", "Slip forward", at(1, 10), at(3, 5), at(2, 20) },
        };
        for (const Step &step : steps) {
            QTest::ignoreMessage(QtDebugMsg, step.logged);
            QAction *action = command(step.key);
            QVERIFY2(action, step.key);
            action->trigger();
            QCOMPARE(panel->entry(both).inTime(), step.bothIn);
            QCOMPARE(panel->entry(both).outTime(), step.bothOut);
            QCOMPARE(panel->entry(inOnly).inTime(), step.inOnlyIn);
            QVERIFY2(panel->entry(inOnly).outTime().isNull(), step.key);
        }
        KelmUndoStack::instance()->clear();
    }

    void doubleClickingAnEntryTakesThePlayerToIt()
    {
        OpenAlSystem audio;
        std::unique_ptr<Logger> window;
        openOnClip(window, QStringLiteral("revisit.mov"), 44, QStringLiteral("Slipway, take 1"));
        if (QTest::currentTestFailed())
            return;
        Logging::Panel *panel = Logging::Panel::instance();
        PreviewInterface *player = panel->previewInterface();
        const Media::FrameRate rate(25, 1, false);
        const Media::Timecode logged(10, 0, 0, 12, rate);
        const Media::Timecode later(10, 0, 2, 3, rate);
        player->seek(logged);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), logged, 10000);
        panel->addLogAtCurrentTime(false);
        QCOMPARE(panel->entryCount(), 1);
        QCOMPARE(panel->entryAt(0).inTime(), logged);
        player->seek(later);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), later, 10000);

        QTableView *table = panel->tableView();
        QTRY_VERIFY(table->isVisible());
        const QModelIndex number = table->model()->index(0, 0);
        const QPoint centre = table->visualRect(number).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), logged, 10000);
        KelmUndoStack::instance()->clear();
    }

    void insertTimecodeTakesThePlayersTime()
    {
        const Kelm::ClipPtr clip = WindowTest::timecodedClip(m_folder.path(), QStringLiteral("inserted.mov"), 42,
                                                             QStringLiteral("Quay, take 2"));
        QVERIFY(clip && clip->isValid());
        OpenAlSystem audio;
        // Deleted also when a check fails: the logging panel outlives the window.
        const std::unique_ptr<Logger> window(new Logger);
        window->show();
        QVERIFY(TestSupport::exposed(window.get()));
        window->chooseLoggingTarget(clip);
        PreviewInterface *player = Logging::Panel::instance()->previewInterface();
        QVERIFY(player);
        const Media::Timecode time(10, 0, 1, 7, Media::FrameRate(25, 1, false));
        player->seek(time);
        QTRY_COMPARE_WITH_TIMEOUT(player->currentTimecode(), time, 10000);

        QAction *insert = nullptr;
        for (QAction *action : window->actions()) {
            if (action->objectName() == QLatin1String("misc/insert_timecode"))
                insert = action;
        }
        QVERIFY(insert);
        auto *field = new QLineEdit(window.get());
        field->show();
        window->activateWindow();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field));
        field->setText(QStringLiteral("cut at "));
        insert->trigger();
        QCOMPARE(field->text(), QStringLiteral("cut at 10:00:01:07"));
    }

    void liveCapturesBecomeTheTarget()
    {
        OpenAlSystem audio;
        const std::unique_ptr<Logger> window(new Logger);
        window->show();
        QVERIFY(TestSupport::exposed(window.get()));
        Logging::Panel *panel = Logging::Panel::instance();
        auto *log = window->findChild<QPushButton *>(QStringLiteral("log"));
        QList<CaptureDescription> captures;
        for (int id : { 901, 902 }) {
            CaptureDescription capture;
            capture.captureId = id;
            capture.clipName = QStringLiteral("Studio %1").arg(id);
            capture.sourceNames = QStringList{ QStringLiteral("cam %1").arg(id) };
            capture.start = Media::Timecode(10, 0, 0, 0, Media::FrameRate(25, 1, false));
            captures.append(capture);
        }
        // In file logging the capture view's choice is not a target.
        window->setLoggingMode(0);
        window->chooseLiveCaptures(captures);
        QVERIFY(!panel->sequence());

        window->setLoggingMode(1);
        window->chooseLiveCaptures(captures);
        const Kelm::SequencePtr sequence = panel->sequence();
        QVERIFY(sequence);
        QCOMPARE(sequence->logIDs(), (QList<int>{ 901, 902 }));
        QCOMPARE(sequence->sequenceName(), QStringLiteral("Studio 902"));
        QVERIFY(log->isEnabled());
        window->chooseLiveCaptures(captures);
        QCOMPARE(panel->sequence(), sequence);

        window->chooseLiveCaptures({});
        QVERIFY(!panel->sequence());
        QVERIFY(!log->isEnabled());

        // Switching to file logging drops the live target: nothing typed then
        // goes to a capture the window no longer shows. Asking for the mode
        // already on keeps the target.
        window->chooseLiveCaptures(captures);
        const Kelm::SequencePtr live = panel->sequence();
        QVERIFY(live);
        const auto command = [&window](const char *key) {
            for (QAction *action : window->actions()) {
                if (action->objectName() == QLatin1String(key))
                    return action;
            }
            return static_cast<QAction *>(nullptr);
        };
        QVERIFY(command("logger/switch_to_live_logging") && command("logger/switch_to_file_logging"));
        command("logger/switch_to_live_logging")->trigger();
        QCOMPARE(panel->sequence(), live);
        command("logger/switch_to_file_logging")->trigger();
        QCOMPARE(window->loggingMode(), 0);
        QVERIFY(!panel->sequence());
        QVERIFY(!log->isEnabled());
    }

    // Back in file logging with nothing chosen, the picture shows nothing of
    // the live capture it left, and no black picture in a frame either: the
    // view has no player, as before anything was chosen.
    void backInFileLoggingNoPictureIsShown()
    {
        OpenAlSystem audio;
        const std::unique_ptr<Logger> window(new Logger);
        window->show();
        QVERIFY(TestSupport::exposed(window.get()));
        auto *preview = window->findChild<Logging::Preview *>();
        QVERIFY(preview);
        CaptureDescription capture;
        capture.captureId = 903;
        capture.clipName = QStringLiteral("Studio 903");
        capture.sourceNames = QStringList{ QStringLiteral("cam 903") };
        capture.start = Media::Timecode(10, 0, 0, 0, Media::FrameRate(25, 1, false));
        window->setLoggingMode(1);
        window->chooseLiveCaptures({ capture });
        QVERIFY(Logging::Panel::instance()->sequence());

        window->setLoggingMode(0);
        window->chooseLoggingTarget(Kelm::ClipPtr(), Kelm::SequencePtr());
        MediaPlayerWidget *view = preview->playerWidget();
        QCOMPARE(view->controlInterface(), static_cast<ControlInterface *>(nullptr));
        QVERIFY(view->image().isNull());
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestLoggerTimeline>(argc, argv);
}

#include "tst_loggertimeline.moc"
