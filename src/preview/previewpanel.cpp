/*
 * Builds a preview pane (level meters, video, time display, transport buttons) and ties it to a
 * global ::Preview controller that chooses the player. A selection made through setSequence,
 * setClip or setCapture goes to the controller; the panel then asks it for the resulting player,
 * hands that to the timeline and follows its stateChanged signal to set buttons and meters. Times
 * and audio levels come back as controller signals, while clicks and slider moves go straight to
 * the player current at that moment. The old player has to be disconnected before the controller
 * switches and the new one connected afterwards, since connectedPlayer holds one player at a time.
 */
#include "preview/previewpanel.h"

#include "data/capturedescription.h"
#include "player/mediaplayerwidget.h"
#include "preview/abstracttimelineinterface.h"
#include "preview/audiochannel.h"
#include "preview/livepreviewplayers.h"
#include "preview/preview.h"
#include "preview/previewpanel_p.h"
#include "preview/previewresources.h"
#include "preview/timedisplaywidget.h"
#include "preview/timeline.h"
#include "util/settings.h"
#include "util/utilities.h"
#include "widgets/imagebutton.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

//! \a picture faded to a third, for a button that is off.
QPixmap dimmed(const QPixmap &picture)
{
    // The size is in device pixels, so the ratio has to be copied before painting: a 48 pixel
    // picture at ratio 2 is drawn 24 units wide and fills the copy exactly. The fill is needed
    // because a new pixmap's contents are undefined.
    QPixmap faded(picture.size());
    faded.setDevicePixelRatio(picture.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.35);
    painter.drawPixmap(0, 0, picture);
    return faded;
}

// One row of the transport bar. The slot is the string that SLOT() makes, so a misspelt name
// compiles and shows up only as a failed connect at run time.
struct TransportButton
{
    const char *name;
    const char *picture;
    bool autoRepeat;
    const char *slot;
};

// The order is the order on screen from left to right, and also the link to the slots: buildForm()
// appends one button per row, and the constructor connects button i to the slot of row i.
const TransportButton transportButtons[] = {
    { "goto_begin", "start", false, SLOT(onBeginClicked()) },
    { "rewind", "rew", false, SLOT(onRewindClicked()) },
    { "frame_backward", "frame_back", true, SLOT(onFrameBackClicked()) },
    { "stop", "stop", false, SLOT(onStopClicked()) },
    { "play", "play", false, SLOT(onPlayClicked()) },
    { "frame_forward", "frame_fwd", true, SLOT(onFrameFwdClicked()) },
    { "forward", "fwd", false, SLOT(onForwardClicked()) },
    { "goto_end", "endr", false, SLOT(onEndClicked()) },
};

// The fixed vertical policy holds the frame at its hinted height, so that spare height in the
// panel goes to the video widget.
QFrame *panelFrame(const char *name, QWidget *parent, QFrame::Shape shape)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// With a parent the layout is installed on that widget at once. Without one it has to be added to
// another layout, which then takes ownership, as happens with the column of meters.
template <typename Layout>
Layout *tightLayout(const char *name, QWidget *parent = nullptr)
{
    auto *layout = new Layout(parent);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

namespace Logging {

//! The channel gains of "audio-levels": parts separated by ",", each a
//! number clamped to 0..1 (a part that is not a number counts as 1).
Media::AudioLevels storedAudioLevels()
{
    static const Settings::Key key("audio-levels");
    const QString text = Settings::instance()->value(key).toString();
    QList<double> values;
    // Empty parts are dropped, not counted as channels, so later gains move down: "0.5,,2" gives
    // channel 0 the gain 0.5 and channel 1 the gain 1.0 (2 clamped).
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        // "nan" reads as a number, yet would make every sample of its channel NaN.
        values.append(ok && !std::isnan(value) ? std::clamp(value, 0.0, 1.0) : 1.0);
    }
    // An empty setting gives zero channels, which the constructor takes as nothing stored.
    Media::AudioLevels levels(values.size(), 0.0);
    for (int i = 0; i < values.size(); ++i)
        levels.setLevel(i, values.at(i));
    if (!values.isEmpty())
        qDebug() << "levels:" << values << "source setting:" << text;
    return levels;
}

// The order matters: buildForm() needs q and creates the video widget that the controller is
// given, and current() can be used only once the controller exists. The slider may be null; the
// panel then works without one.
PreviewPanelPrivate::PreviewPanelPrivate(Logging::Preview *panel, AbstractTimelineInterface *s)
    : QObject(panel), q(panel), slider(s)
{
    buildForm();
    ui.timeDisplay->setMode(0);
    controller = new ::Preview(ui.mediaPlayerWidget, this);
    controller->setMuted(false);
    // With no stored gains the controller keeps the levels it starts with, instead of being handed
    // an empty set.
    const Media::AudioLevels levels = storedAudioLevels();
    if (levels.count() > 0)
        controller->setLevels(levels);
    ui.mediaPlayerWidget->setScaleToFit(true);
    timeline = new ::Timeline(slider, this);
    for (AudioChannel *meter : { ui.leftAudio, ui.rightAudio }) {
        meter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        meter->setOrientation(Qt::Horizontal);
        meter->setPixmaps(QPixmap(QStringLiteral(":/style/volume-display-horizontal-enabled")),
                          QPixmap(QStringLiteral(":/style/volume-display-horizontal-disabled")));
    }
    Util::connect(controller, SIGNAL(audioLevelsChanged(Media::AudioLevels)), this,
                  SLOT(onAudioLevelsChanged(Media::AudioLevels)));
    Util::connect(controller, SIGNAL(currentTimeChanged(Media::Timecode)), this,
                  SLOT(onCurrentTimecodeChanged(Media::Timecode)));
    if (slider) {
        Util::connect(slider, SIGNAL(userInteractionInProgress(bool)), this, SLOT(onUserInteractionInProgress(bool)));
        Util::connect(slider, SIGNAL(currentChanged(Media::Timecode)), this,
                      SLOT(onTimelineSetCurrentTimecode(Media::Timecode)));
    }
    connect(controller, &::Preview::previewInterfaceChanged, this, &PreviewPanelPrivate::onPreviewInterfaceChanged);
    for (int i = 0; i < ui.buttons.size(); ++i)
        connect(ui.buttons.at(i), SIGNAL(clicked(bool)), this, transportButtons[i].slot);
    // Nothing is selected yet, so the buttons stay off until a player with a usable state is
    // connected.
    for (ImageButton *button : ui.buttons)
        button->setEnabled(false);
}

// Creates the widgets from top to bottom: meters, video, time display, transport buttons. It makes
// no connections; the constructor does that once the controller and timeline exist.
void PreviewPanelPrivate::buildForm()
{
    PreviewResources::initPreviewResources();
    if (q->objectName().isEmpty())
        q->setObjectName(QStringLiteral("Preview"));
    q->resize(531, 241);
    q->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    q->setWindowTitle(QCoreApplication::translate("Preview", "Form"));
    auto *layout = tightLayout<QVBoxLayout>("verticalLayout", q);

    auto *holder = new QFrame(q);
    holder->setObjectName(QStringLiteral("dsfds"));
    auto *holderLayout = tightLayout<QVBoxLayout>("verticalLayoutPreview", holder);
    ui.top = panelFrame("preview_frame_top", holder, QFrame::StyledPanel);
    ui.top->setMinimumHeight(30);
    auto *meters = tightLayout<QHBoxLayout>("horizontalLayout_2", ui.top);
    meters->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *meterColumn = tightLayout<QVBoxLayout>("verticalLayout_3");
    ui.leftAudio = new AudioChannel(ui.top);
    ui.leftAudio->setObjectName(QStringLiteral("leftAudio"));
    ui.rightAudio = new AudioChannel(ui.top);
    ui.rightAudio->setObjectName(QStringLiteral("rightAudio"));
    meterColumn->addWidget(ui.leftAudio);
    meterColumn->addWidget(ui.rightAudio);
    meters->addLayout(meterColumn);
    meters->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    holderLayout->addWidget(ui.top);
    layout->addWidget(holder);

    ui.mediaPlayerWidget = new MediaPlayerWidget(q);
    ui.mediaPlayerWidget->setObjectName(QStringLiteral("mediaPlayerWidget"));
    ui.mediaPlayerWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    ui.mediaPlayerWidget->setMinimumHeight(120);
    layout->addWidget(ui.mediaPlayerWidget);

    ui.bottom = panelFrame("preview_frame_bottom", q, QFrame::NoFrame);
    ui.bottom->setMinimumHeight(30);
    auto *bottomLayout = tightLayout<QVBoxLayout>("verticalLayout_2", ui.bottom);
    ui.timeDisplay = new TimeDisplayWidget(ui.bottom, 2);
    ui.timeDisplay->setObjectName(QStringLiteral("timeDisplay"));
    bottomLayout->addWidget(ui.timeDisplay);
    layout->addWidget(ui.bottom);

    ui.controls = panelFrame("preview_frame_controls", q, QFrame::StyledPanel);
    auto *buttons = tightLayout<QHBoxLayout>("horizontalLayout_3", ui.controls);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (const TransportButton &spec : transportButtons) {
        auto *button = new ImageButton(ui.controls);
        button->setObjectName(QLatin1String(spec.name));
        // The three pictures share a stem: "rew" gives ":/controls/rew_off",
        // ":/controls/rew_hover" and ":/controls/rew_on".
        const QString base = QStringLiteral(":/controls/%1_").arg(QLatin1String(spec.picture));
        const QPixmap off(base + QLatin1String("off"));
        button->setProperty("image", off);
        button->setProperty("hoverImage", QPixmap(base + QLatin1String("hover")));
        button->setProperty("pressedImage", QPixmap(base + QLatin1String("on")));
        // The buttons are off while nothing can play: drawn as the others,
        // they would look as if a click played something.
        button->setProperty("disabledImage", dimmed(off));
        // While a repeating button is held down it keeps emitting clicked, so holding a frame
        // button steps on frame by frame.
        button->setAutoRepeat(spec.autoRepeat);
        buttons->addWidget(button);
        ui.buttons.append(button);
    }
    buttons->addItem(new QSpacerItem(124, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(ui.controls);
}

// Asked afresh on each use, because the controller changes players with the kind of selection.
// Null when the current mode has no player, so callers check it.
PreviewInterface *PreviewPanelPrivate::current() const
{
    return controller->previewInterface();
}

// A state other than these three leaves the buttons as they were.
void PreviewPanelPrivate::setButtonsFrom(PreviewInterface::State state)
{
    if (state == PreviewInterface::Invalid) {
        for (ImageButton *button : ui.buttons)
            button->setEnabled(false);
    } else if (state == PreviewInterface::Stopped || state == PreviewInterface::Playing) {
        for (ImageButton *button : ui.buttons)
            button->setEnabled(true);
    }
}

// Called before the controller is given something else, so that state changes of the outgoing
// player no longer reach the buttons. Does nothing more than clear the pointer when no player is
// connected.
void PreviewPanelPrivate::disconnectPlayer()
{
    if (connectedPlayer)
        disconnect(connectedPlayer.data(), &PreviewInterface::stateChanged, this,
                   &PreviewPanelPrivate::onPlayerStateChanged);
    connectedPlayer = nullptr;
}

// Overwrites connectedPlayer without disconnecting it, so disconnectPlayer() has to run first or
// the earlier player would go on driving the buttons. The unique connection matters because a
// controller call can emit previewInterfaceChanged, which connects the new player, before the
// setter that made the call connects it again.
void PreviewPanelPrivate::connectPlayer()
{
    connectedPlayer = current();
    if (connectedPlayer)
        connect(connectedPlayer.data(), &PreviewInterface::stateChanged, this,
                &PreviewPanelPrivate::onPlayerStateChanged, Qt::UniqueConnection);
}

void PreviewPanelPrivate::onAudioLevelsChanged(Media::AudioLevels levels)
{
    // The last frame played can reach the panel after the player stopped:
    // its level is not sounding any more.
    if (connectedPlayer && !connectedPlayer->isPlaying()) {
        silenceMeters();
        return;
    }
    // Channels 0 and 1 are the two that have a meter; further channels are not shown.
    ui.leftAudio->setLevel(levels.level(0));
    ui.rightAudio->setLevel(levels.level(1));
}

void PreviewPanelPrivate::silenceMeters()
{
    ui.leftAudio->setLevel(0.0);
    ui.rightAudio->setLevel(0.0);
}

// Undoes two separate kinds of hiding: setCapture() hides the whole frame, and showRoute() can
// hide the single buttons. A child widget hidden by itself stays hidden when its parent is shown,
// so both need showing.
void PreviewPanelPrivate::showTransport()
{
    ui.controls->show();
    // A file plays under the user's hand again.
    for (ImageButton *button : ui.buttons)
        button->show();
}

// The time display follows at all times, but a hidden slider is not moved.
void PreviewPanelPrivate::onCurrentTimecodeChanged(Media::Timecode time)
{
    ui.timeDisplay->setCurrentTimecode(time);
    if (slider && slider->isVisible())
        slider->setCurrentTimecode(time);
}

void PreviewPanelPrivate::onPlayerStateChanged(PreviewInterface::State state)
{
    setButtonsFrom(state);
    // The meters show the last level they were given, and a stopped player
    // shows no more frames: without this they would hold the level of the
    // last frame played.
    if (state == PreviewInterface::Stopped || state == PreviewInterface::Invalid)
        silenceMeters();
}

// The state is read once here because stateChanged reports later changes only; a player that is
// already stopped would otherwise leave the buttons as the previous one had them.
void PreviewPanelPrivate::onPreviewInterfaceChanged()
{
    disconnectPlayer();
    connectPlayer();
    setButtonsFrom(connectedPlayer ? connectedPlayer->state() : PreviewInterface::Invalid);
}

// Pauses playback while the user drags the slider and resumes it on release, if it was running.
// Example: a playing clip is grabbed, so wasPlaying becomes true and the player stops; the moves
// seek; the release calls play(). A clip that stood still when grabbed stays still.
void PreviewPanelPrivate::onUserInteractionInProgress(bool status)
{
    PreviewInterface *player = current();
    if (!player)
        return;
    if (status) {
        // Has to be read before stop(), and at the start of the drag, since
        // onTimelineSetCurrentTimecode() also stops the player with each move.
        wasPlaying = player->isPlaying();
        if (wasPlaying)
            player->stop();
    } else if (wasPlaying) {
        player->play();
    }
}

// Stops first so that the player rests on the chosen time instead of running on from it. Only the
// end of a drag, in onUserInteractionInProgress(), starts it again.
void PreviewPanelPrivate::onTimelineSetCurrentTimecode(Media::Timecode time)
{
    if (PreviewInterface *player = current()) {
        player->stop();
        player->seek(time);
    }
}

// Like the click handlers below, this passes the request to the current player and ignores it when
// there is none. The buttons are not touched here; they change when the player reports a new
// state.
void PreviewPanelPrivate::onBeginClicked()
{
    if (PreviewInterface *player = current())
        player->toStart();
}

void PreviewPanelPrivate::onRewindClicked()
{
    if (PreviewInterface *player = current())
        player->rewind();
}

void PreviewPanelPrivate::onFrameBackClicked()
{
    if (PreviewInterface *player = current())
        player->framesBack(1);
}

void PreviewPanelPrivate::onStopClicked()
{
    if (PreviewInterface *player = current())
        player->stop();
}

void PreviewPanelPrivate::onPlayClicked()
{
    if (PreviewInterface *player = current())
        player->play();
}

void PreviewPanelPrivate::onFrameFwdClicked()
{
    if (PreviewInterface *player = current())
        player->framesForward(1);
}

void PreviewPanelPrivate::onForwardClicked()
{
    if (PreviewInterface *player = current())
        player->forward();
}

void PreviewPanelPrivate::onEndClicked()
{
    if (PreviewInterface *player = current())
        player->toEnd();
}

// The private object is made a QObject child of this widget, so it is destroyed along with it and
// the destructor has nothing to delete.
Preview::Preview(AbstractTimelineInterface *slider, QWidget *parent)
    : QWidget(parent), d(new PreviewPanelPrivate(this, slider))
{
}

Preview::~Preview() = default;

// Shows a sequence from its start. When the controller has no player afterwards, the buttons are
// left to onPreviewInterfaceChanged().
void Preview::setSequence(Kelm::SequencePtr sequence)
{
    d->showTransport();
    d->disconnectPlayer();
    // The old player is disconnected by now, so its stopping would not be heard and the meters
    // would keep their last level.
    d->silenceMeters();
    d->controller->setPlaybackSequence(sequence);
    // For a null or invalid sequence the controller is given a null clip as well, and the player
    // is asked for only after both calls.
    if (!sequence || !sequence->isValid())
        d->controller->setPlaybackClip(Kelm::ClipPtr());
    d->timeline->setPreviewInterface(d->current());
    if (PreviewInterface *player = d->current()) {
        d->connectPlayer();
        // Rewinding comes before the state is read, so the buttons match the state the player has
        // after the move.
        player->toStart();
        d->setButtonsFrom(player->state());
    }
    // Forgets a drag begun on the previous selection; otherwise releasing the slider would start
    // the new one playing.
    d->wasPlaying = false;
}

// Follows the same steps as setSequence() but hands the clip over as a device file and does not
// rewind the player itself.
void Preview::setClip(Kelm::ClipPtr clip)
{
    d->showTransport();
    d->disconnectPlayer();
    d->controller->setDeviceFile(clip);
    d->timeline->setPreviewInterface(d->current());
    if (PreviewInterface *player = d->current()) {
        d->connectPlayer();
        d->setButtonsFrom(player->state());
    }
    d->wasPlaying = false;
}

// Shows a live capture, which has no transport controls. The route to its source comes through a
// callback, so the switch of player happens in showRoute() and not here.
void Preview::setCapture(const CaptureDescription &capture)
{
    qDebug() << "setCapture:" << capture.sourceNames << capture.clipName;
    d->ui.controls->hide();
    // A capture without a server or job id empties the live preview right away; the route is still
    // asked for afterwards.
    if (capture.serverId.isNull() || capture.jobId.isNull())
        clearLivePreview();
    // At most one lookup object exists: the previous capture's is deleted before a new one is
    // passed to routeFor().
    delete d->routeLookup;
    d->routeLookup = nullptr;
    LivePreviewPlayers *players = LivePreviewPlayers::instance();
    if (!players) {
        qWarning() << "Logging::Preview::setCapture: no live players registered.  can't preview";
    } else {
        // A child of the private object, so the lookup does not outlive the panel pointer that the
        // callback captures.
        d->routeLookup = new QObject(d);
        PreviewPanelPrivate *panel = d;
        players->routeFor(capture, d->routeLookup,
                          [panel](const LivePreviewPlayers::CaptureRoute &route) { panel->showRoute(route); });
    }
    // Gives the timeline the player there is now; showRoute() does it again once the route is
    // known.
    d->timeline->setPreviewInterface(d->current());
}

// Applies the answer to a route request. A warning takes precedence and leaves the player as it
// was, then comes a Tulvo source, then an ingest server. A route with none of these changes no
// source, and the timeline is given the current player in all cases.
void PreviewPanelPrivate::showRoute(const LivePreviewPlayers::CaptureRoute &route)
{
    if (!route.warning.isEmpty()) {
        qWarning().noquote() << route.warning;
    } else if (route.isTulvo) {
        for (ImageButton *button : ui.buttons)
            button->hide();
        disconnectPlayer();
        controller->setTulvoIngestSource(route.tulvo);
        connectPlayer();
    } else if (route.server) {
        disconnectPlayer();
        controller->setKelmIngestSource(route.server, route.sourceId);
        connectPlayer();
    }
    timeline->setPreviewInterface(current());
}

// Empties both live kinds without asking which one is in use: a null server for one, a default
// description for the other.
void Preview::clearLivePreview()
{
    d->controller->setKelmIngestSource(nullptr, QUuid());
    d->controller->setTulvoIngestSource(PreviewDescription());
}

void Preview::setAspectRatio(const Media::AspectRatio &ratio)
{
    d->controller->setAspectRatio(ratio);
}

// May be null, and may be a different player after the next selection, so callers should ask again
// rather than keep the pointer.
PreviewInterface *Preview::previewInterface() const
{
    return d->current();
}

::Timeline *Preview::timeline() const
{
    return d->timeline;
}

// Read from the time display, not from the player, so it is the time on show and can be asked for
// even when there is no player.
Media::Timecode Preview::currentTimecode() const
{
    return d->ui.timeDisplay->currentTimecode();
}

::Preview *Preview::controller() const
{
    return d->controller;
}

MediaPlayerWidget *Preview::playerWidget() const
{
    return d->ui.mediaPlayerWidget;
}

} // namespace Logging
