/*
 * Drives the preview panel through its public calls, posted events and emitted signals, then
 * checks what its buttons, meters, time display and timeline show. A test that needs a panel
 * builds its own PanelWindow, so no widget state passes between tests. Frames go in as
 * ShowFrameEvent objects posted to the player widget and take effect when processEvents() runs.
 * Where a test needs a certain player state or live route it uses fakes: a recording player wired
 * to the panel's private object, or a live set installed as the shared instance and removed by a
 * scope guard.
 */
#include "preview_fakes.h"
#include "support/windowwait.h"

#include "data/capturedescription.h"
#include "player/mediaplayerwidget.h"
#include "player/playerevents.h"
#include "player/sequenceplayer.h"
#include "preview/audiochannel.h"
#include "preview/preview.h"
#include "preview/previewpanel.h"
#include "preview/previewpanel_p.h"
#include "preview/timedisplaywidget.h"
#include "preview/timelineslider.h"
#include "util/settings.h"
#include "widgets/imagebutton.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

namespace {

const Media::FrameRate rate25(25, 1, false);

// Object names by which button() finds the transport buttons. A renamed button turns into a null
// pointer: form() checks for that, while the other tests dereference the result at once.
const char *const buttonNames[] = { "goto_begin", "rewind", "frame_backward", "stop",
                                    "play", "frame_forward", "forward", "goto_end" };

// The panel beside the window's timeline slider.
struct PanelWindow
{
    // The slider has to exist first because the panel takes it in its constructor. A panel that is
    // not exposed only logs a warning and the test carries on.
    PanelWindow()
    {
        view.setScene(&scene);
        slider = new TimelineSlider(&scene);
        // addItem() hands the slider to the scene, which deletes it; the pointer kept here owns
        // nothing.
        scene.addItem(slider);
        view.resize(800, 55);
        view.show();
        panel = new Logging::Preview(slider);
        panel->resize(640, 420);
        panel->show();
        if (!TestSupport::exposed(panel))
            qWarning("the panel was never shown");
        // Found as a QObject descendant of the panel, so d is null if there is none. form() checks
        // it; the other tests that use d rely on it.
        d = panel->findChild<Logging::PreviewPanelPrivate *>();
    }
    // The panel was given the slider, so it goes here, while scene and slider are still alive. The
    // members follow in reverse order of declaration: the view first, the scene with its slider
    // last.
    ~PanelWindow() { delete panel; }

    ImageButton *button(const char *name) const { return panel->findChild<ImageButton *>(QLatin1String(name)); }

    QGraphicsScene scene;
    QGraphicsView view;
    TimelineSlider *slider = nullptr;
    Logging::Preview *panel = nullptr;
    Logging::PreviewPanelPrivate *d = nullptr;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending.
class TestPreviewPanel : public QObject
{
    Q_OBJECT

private slots:
    // A new panel, before any sequence, clip or capture is set, has its buttons disabled, a
    // timeline and no player. It is setSequence(), even with a null pointer, that brings a player,
    // as nullSequenceClearsThePicture() shows.
    void form()
    {
        PanelWindow w;
        QVERIFY(w.d);
        for (const char *name : buttonNames) {
            ImageButton *button = w.button(name);
            QVERIFY2(button, name);
            QVERIFY(!button->isEnabled());
            QVERIFY(!button->property("image").value<QPixmap>().isNull());
            QVERIFY(!button->property("pressedImage").value<QPixmap>().isNull());
            // Off, it looks off: a button that does nothing must not look as
            // if it played.
            const QImage off = button->grab().toImage();
            // grab() paints the widget in its present state, so the same button is rendered once
            // in each state and a failure names the button whose two images match.
            button->setEnabled(true);
            const QImage on = button->grab().toImage();
            button->setEnabled(false);
            QVERIFY2(off != on, name);
        }
        // Holding frame_forward keeps stepping, while a held play button must count as a single
        // press.
        QVERIFY(w.button("frame_forward")->autoRepeat());
        QVERIFY(!w.button("play")->autoRepeat());
        auto *left = w.panel->findChild<AudioChannel *>(QStringLiteral("leftAudio"));
        QVERIFY(left);
        QCOMPARE(left->orientation(), Qt::Horizontal);
        QCOMPARE(w.panel->findChild<TimeDisplayWidget *>(QStringLiteral("timeDisplay"))->mode(), 0);
        QVERIFY(w.panel->findChild<MediaPlayerWidget *>(QStringLiteral("mediaPlayerWidget")));
        QVERIFY(w.panel->timeline());
        QVERIFY(!w.panel->previewInterface());
    }

    // The setting is comma separated text. Empty parts drop out, so ",,0.25," gives one level. A
    // part that is not a number counts as full level and numbers are held to 0..1, so
    // "0.5,abc,2,-1" gives 0.5, 1.0, 1.0, 0.0. NaN has its own row because it compares false with
    // both limits and could slip through a plain range check.
    void audioLevelsSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<double>>("levels");
        QTest::newRow("unset") << QString() << QList<double>();
        QTest::newRow("one") << "1" << QList<double>{ 1.0 };
        QTest::newRow("separators and one part") << ",,0.25," << QList<double>{ 0.25 };
        QTest::newRow("clamped and not numbers") << "0.5,abc,2,-1" << QList<double>{ 0.5, 1.0, 1.0, 0.0 };
        QTest::newRow("nan and infinities") << "nan,inf,-inf" << QList<double>{ 1.0, 1.0, 0.0 };
    }

    void audioLevelsSetting()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, levels);
        // Each row writes the key before reading it back, so no row depends on what an earlier one
        // stored.
        Settings::instance()->setValue(Settings::Key("audio-levels"), text, Settings::SessionStore);
        const Media::AudioLevels read = Logging::storedAudioLevels();
        QCOMPARE(QList<double>(read.begin(), read.end()), levels);
    }

    // A shown frame reaches the meters, the time display and the slider's head.
    void shownFrames()
    {
        PanelWindow w;
        // The period starts at 10:00:00:00, and the slider counts frames from there, not from
        // midnight.
        w.slider->setPeriod(Media::TimecodePeriod(Media::Timecode(10, 0, 0, 0, rate25),
                                                  Media::Timecode(10, 0, 9, 24, rate25)));
        // One channel only: the left meter shows it, and the right one has to read 0.0 for the
        // channel that is not there.
        Media::AudioLevels levels(1, 0.5);
        const Media::Timecode time(10, 0, 2, 3, rate25);
        // postEvent() takes ownership of the event, hence the bare new. Nothing is shown until
        // processEvents() delivers it.
        QCoreApplication::postEvent(w.panel->playerWidget(), new ShowFrameEvent(time, levels));
        QCoreApplication::processEvents();
        QCOMPARE(w.panel->findChild<AudioChannel *>(QStringLiteral("leftAudio"))->level(), 0.5);
        QCOMPARE(w.panel->findChild<AudioChannel *>(QStringLiteral("rightAudio"))->level(), 0.0);
        QCOMPARE(w.panel->currentTimecode(), time);
        // 10:00:02:03 lies 2 * 25 + 3 = 53 frames after the start of the period.
        QCOMPARE(w.slider->currentFrame(), 53);
    }

    // The meters show the sound of the frames played; once nothing plays they
    // fall to zero instead of holding the last frame's level.
    void metersFallToZeroWhenPlaybackEnds_data()
    {
        // The text in "then" selects the branch taken in the test; a text that matches none of the
        // comparisons there falls through to setting Playing. That row is the counter case: while
        // the player plays on, the levels must stay.
        QTest::addColumn<QString>("then");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::newRow("player stops") << "stopped" << 0.0 << 0.0;
        QTest::newRow("player goes away") << "invalid" << 0.0 << 0.0;
        QTest::newRow("another clip is chosen") << "new sequence" << 0.0 << 0.0;
        QTest::newRow("player still plays") << "playing" << 0.5 << 0.75;
        QTest::newRow("last frame arrives after the stop") << "frame after stop" << 0.0 << 0.0;
    }

    void metersFallToZeroWhenPlaybackEnds()
    {
        QFETCH(QString, then);
        QFETCH(double, left);
        QFETCH(double, right);
        PanelWindow w;
        PreviewFakes::RecordingPlayer player;
        // Wires the fake up by hand, without setSequence() or setCapture(), so that
        // onPlayerStateChanged() can be driven by plain setState() calls.
        w.d->connectedPlayer = &player;
        connect(&player, &PreviewInterface::stateChanged, w.d, &Logging::PreviewPanelPrivate::onPlayerStateChanged);
        // Has to come before the frame is posted: levels that arrive while the player is stopped
        // are dropped, as the last row checks.
        player.setState(PreviewInterface::Playing);
        Media::AudioLevels levels(2, 0.0);
        levels.setLevel(0, 0.5);
        levels.setLevel(1, 0.75);
        QCoreApplication::postEvent(w.panel->playerWidget(),
                                    new ShowFrameEvent(Media::Timecode(10, 0, 1, 0, rate25), levels));
        QCoreApplication::processEvents();
        auto *leftMeter = w.panel->findChild<AudioChannel *>(QStringLiteral("leftAudio"));
        auto *rightMeter = w.panel->findChild<AudioChannel *>(QStringLiteral("rightAudio"));
        QCOMPARE(leftMeter->level(), 0.5);
        QCOMPARE(rightMeter->level(), 0.75);
        if (then == QLatin1String("stopped"))
            player.setState(PreviewInterface::Stopped);
        else if (then == QLatin1String("invalid"))
            player.setState(PreviewInterface::Invalid);
        else if (then == QLatin1String("new sequence"))
            w.panel->setSequence(Kelm::SequencePtr());
        else if (then == QLatin1String("frame after stop")) {
            // The stop clears the meters first, then a frame with sound still arrives. If its
            // levels were taken, the meters would hang at 0.5 and 0.75 with no further state
            // change to clear them.
            player.setState(PreviewInterface::Stopped);
            QCoreApplication::postEvent(w.panel->playerWidget(),
                                        new ShowFrameEvent(Media::Timecode(10, 0, 1, 1, rate25), levels));
            QCoreApplication::processEvents();
        }
        else
            player.setState(PreviewInterface::Playing);
        QCOMPARE(leftMeter->level(), left);
        QCOMPARE(rightMeter->level(), right);
    }

    // The buttons follow the current player's state and drive it.
    void buttonsFollowThePlayer()
    {
        PanelWindow w;
        PreviewFakes::RecordingPlayer player;
        w.d->connectedPlayer = &player;
        connect(&player, &PreviewInterface::stateChanged, w.d, &Logging::PreviewPanelPrivate::onPlayerStateChanged);
        player.setState(PreviewInterface::Stopped);
        for (const char *name : buttonNames)
            QVERIFY(w.button(name)->isEnabled());
        player.setState(PreviewInterface::FastForward);
        QVERIFY(w.button("play")->isEnabled());
        player.setState(PreviewInterface::Invalid);
        for (const char *name : buttonNames)
            QVERIFY(!w.button(name)->isEnabled());
        // No current player at the controller: a click reaches nobody.
        player.setState(PreviewInterface::Stopped);
        // The fake is wired for its state signal only, so the button is enabled although the
        // controller has no player to pass the click to.
        QTest::mouseClick(w.button("play"), Qt::LeftButton);
        QVERIFY(player.calls.isEmpty());
    }

    void sliderDragPausesPlayback()
    {
        // Emits the slider's signals by hand in the order of a drag: begin, end, new time. With
        // nothing to pause, wasPlaying must stay false, as there is no playback to resume
        // afterwards.
        PanelWindow w;
        // Dragging without a player does nothing.
        emit w.slider->userInteractionInProgress(true);
        emit w.slider->userInteractionInProgress(false);
        emit w.slider->currentChanged(Media::Timecode(10, 0, 1, 0, rate25));
        QVERIFY(!w.d->wasPlaying);
    }

    void nullSequenceClearsThePicture()
    {
        PanelWindow w;
        w.panel->setSequence(Kelm::SequencePtr());
        // The sequence player stays current, empty, and the buttons follow its
        // state: with nothing to play they are off (a click would do nothing).
        PreviewInterface *player = w.panel->previewInterface();
        QVERIFY(player);
        QVERIFY(w.panel->playerWidget()->image().isNull());
        // The controls stay on show and the buttons are disabled, not hidden. Hiding belongs to
        // the capture tested in transportComesBackAfterATulvoCapture().
        QVERIFY(w.panel->findChild<QFrame *>(QStringLiteral("preview_frame_controls"))->isVisible());
        QCOMPARE(player->state(), PreviewInterface::Invalid);
        for (const char *name : buttonNames)
            QVERIFY2(!w.button(name)->isEnabled(), name);
    }

    // Back from live logging with nothing chosen (and whenever the sequence
    // goes): the view is given no player, so the empty sequence's gap never
    // comes up as a black picture in a frame as if something played.
    void nothingChosenLeavesTheViewEmpty_data()
    {
        QTest::addColumn<bool>("fromLive");
        QTest::newRow("from live logging") << true;
        QTest::newRow("from the start") << false;
    }
    void nothingChosenLeavesTheViewEmpty()
    {
        QFETCH(bool, fromLive);
        auto *live = new PreviewFakes::FakeLivePlayers;
        live->route.warning = QStringLiteral("no matching Tulvo server.  can't preview");
        LivePreviewPlayers::setInstance(live);
        // Runs on every way out of the test, a failed check included, so the fake does not reach
        // the next test. It is declared before the window, so the panel is destroyed before the
        // instance is reset.
        const auto forget = qScopeGuard([] { LivePreviewPlayers::setInstance(nullptr); });
        PanelWindow w;
        MediaPlayerWidget *view = w.panel->playerWidget();
        // This row first puts a player into the view, so the check after setSequence() proves that
        // it is taken out again.
        if (fromLive) {
            w.panel->setCapture(CaptureDescription());
            QVERIFY(view->controlInterface());
        }
        w.panel->setSequence(Kelm::SequencePtr());
        QCOMPARE(view->controlInterface(), static_cast<ControlInterface *>(nullptr));
        QVERIFY(view->image().isNull());
        // The transport and the timeline still have the sequence player.
        QVERIFY(qobject_cast<SequencePlayer *>(w.panel->previewInterface()));
    }

    // A picture the live player showed while the switch waited for the pacing
    // thread is still queued: its time is not taken for the next one's, and
    // the timeline, whose range went with the target, makes up none from it.
    void aPictureOfThePlayerLeftTellsNoTime()
    {
        auto *live = new PreviewFakes::FakeLivePlayers;
        live->route.warning = QStringLiteral("no matching Tulvo server.  can't preview");
        LivePreviewPlayers::setInstance(live);
        const auto forget = qScopeGuard([] { LivePreviewPlayers::setInstance(nullptr); });
        PanelWindow w;
        w.panel->setCapture(CaptureDescription());
        // Delivers whatever setCapture() queued, so that the frame posted below is still pending
        // when the target changes.
        QCoreApplication::processEvents();
        QVERIFY(w.slider->period().isNull());
        // The order is the point: posted while the live player is the target, delivered after
        // setSequence() has replaced it. 10:01:25:00 is a valid time, so taking it over would show
        // up as a valid currentTimecode() or a period on the slider.
        QCoreApplication::postEvent(w.panel->playerWidget(),
                                    new ShowFrameEvent(Media::Timecode(10, 1, 25, 0, rate25), Media::AudioLevels()));
        w.panel->setSequence(Kelm::SequencePtr());
        QCoreApplication::processEvents();
        QVERIFY2(w.slider->period().isNull(), qPrintable(w.slider->period().start().toString() + QLatin1Char('-')
                                                         + w.slider->period().end().toString()));
        QVERIFY(!w.panel->currentTimecode().isValid());
    }

    // A Tulvo server's capture plays without transport: its buttons go, and
    // come back with the next file shown.
    void transportComesBackAfterATulvoCapture_data()
    {
        QTest::addColumn<bool>("asClip");
        QTest::newRow("sequence") << false;
        QTest::newRow("camera card clip") << true;
    }
    void transportComesBackAfterATulvoCapture()
    {
        QFETCH(bool, asClip);
        auto *live = new PreviewFakes::FakeLivePlayers;
        live->route.isTulvo = true;
        live->route.tulvo.hostAddress = QHostAddress::LocalHost;
        live->route.tulvo.videoPort = 9001;
        live->route.tulvo.audioPort = 9002;
        LivePreviewPlayers::setInstance(live);
        const auto forget = qScopeGuard([] { LivePreviewPlayers::setInstance(nullptr); });
        PanelWindow w;
        CaptureDescription capture;
        capture.serverId = QUuid::createUuid();
        capture.jobId = QUuid::createUuid();
        w.panel->setCapture(capture);
        // Makes sure the capture took this route; otherwise the hidden buttons would prove nothing
        // about it.
        QCOMPARE(live->calls.last(), QStringLiteral("tulvo"));
        // isHidden() looks at the button's own flag. isVisible(), used after the switch, also
        // needs the parents shown, so it catches a container left hidden.
        for (const char *name : buttonNames)
            QVERIFY2(w.button(name)->isHidden(), name);
        // A null clip or sequence is enough, since only visibility is checked here; with nothing
        // to play the buttons may well be disabled.
        if (asClip)
            w.panel->setClip(Kelm::ClipPtr());
        else
            w.panel->setSequence(Kelm::SequencePtr());
        for (const char *name : buttonNames)
            QVERIFY2(w.button(name)->isVisible(), name);
    }
};

// Supplies main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file; without it the class's meta-object would
// be undefined when linking.
QTEST_MAIN(TestPreviewPanel)

#include "tst_previewpanel.moc"
