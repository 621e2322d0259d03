#pragma once

#include "media/audiolevels.h"
#include "media/timecode.h"
#include "player/previewinterface.h"
#include "preview/livepreviewplayers.h"

#include <QObject>
#include <QPointer>

class AbstractTimelineInterface;
class AudioChannel;
class ImageButton;
class MediaPlayerWidget;
class Preview;
class QFrame;
class TimeDisplayWidget;
class Timeline;

namespace Logging {

class Preview;

//! The channel gains of the "audio-levels" setting.
Media::AudioLevels storedAudioLevels();

class PreviewPanelPrivate : public QObject
{
    Q_OBJECT

public:
    PreviewPanelPrivate(Logging::Preview *panel, AbstractTimelineInterface *slider);

    void buildForm();
    void setButtonsFrom(PreviewInterface::State state);
    void disconnectPlayer();
    void connectPlayer();
    void silenceMeters();
    //! The controls frame and its buttons, which a Tulvo capture hides.
    void showTransport();
    //! Every call of a transport button goes to the player current at the click.
    PreviewInterface *current() const;
    void showRoute(const LivePreviewPlayers::CaptureRoute &route);

    struct
    {
        QFrame *top = nullptr;
        AudioChannel *leftAudio = nullptr;
        AudioChannel *rightAudio = nullptr;
        MediaPlayerWidget *mediaPlayerWidget = nullptr;
        QFrame *bottom = nullptr;
        TimeDisplayWidget *timeDisplay = nullptr;
        QFrame *controls = nullptr;
        QList<ImageButton *> buttons;
    } ui;
    ::Preview *controller = nullptr;
    Logging::Preview *q;
    bool wasPlaying = false;
    ::Timeline *timeline = nullptr;
    AbstractTimelineInterface *slider;
    QPointer<PreviewInterface> connectedPlayer;
    //! The context of the route lookup of the capture chosen last: a capture
    //! chosen since replaces it, which drops the earlier answer and stops its lookup.
    QObject *routeLookup = nullptr;

public slots:
    void onAudioLevelsChanged(Media::AudioLevels levels);
    void onCurrentTimecodeChanged(Media::Timecode time);
    void onPlayerStateChanged(PreviewInterface::State state);
    //! The controller may settle on its player after it was told what to show
    //! (a folder's file is found off the window's thread): the buttons follow
    //! the player it settles on.
    void onPreviewInterfaceChanged();
    void onUserInteractionInProgress(bool status);
    void onTimelineSetCurrentTimecode(Media::Timecode time);
    void onBeginClicked();
    void onRewindClicked();
    void onFrameBackClicked();
    void onStopClicked();
    void onPlayClicked();
    void onFrameFwdClicked();
    void onForwardClicked();
    void onEndClicked();
};

} // namespace Logging
