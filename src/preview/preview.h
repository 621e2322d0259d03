#pragma once

#include "assets/clip.h"
#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "clients/json/previewdescription.h"
#include "media/aspectratio.h"
#include "media/audiolevels.h"
#include "media/timecode.h"

#include <QObject>
#include <QUuid>

#include <functional>

class MediaPlayerWidget;
class PreviewInterface;

namespace Ingest {
class CaptureConfiguration;
class Server;
} // namespace Ingest

//! Decides what the player widget plays for what the user selects: a clip (the
//! server proxy over HTTP, a local proxy or the clip's own media, in the order
//! that "play-proxy-file" and the Ctrl key set), a camera card's clip, a
//! sequence, a still image, a file, or a live source of an ingest server. One
//! player per kind is made on first use; the ones not needed are emptied.
class Preview : public QObject
{
    Q_OBJECT

public:
    enum Mode {
        ModeNone = 0,
        ModeIngestControl = 1,
        ModeKelmIngestSource = 2,
        ModeTulvoIngestSource = 3,
        ModeLocalFiles = 4,
        ModeHttpProxy = 5,
        ModeAudioOnly = 6,
        ModeSequence = 7,
        ModeImage = 8,
        ModeFile = 9
    };

    //! Given a clip's media path, asks for the proxy file that the camera card
    //! holding it names, and hands it to the answer later, on the caller's
    //! thread, unless the context object has gone; empty when no card holds the
    //! file or the card does not answer in time. The card folder registers it.
    using DeviceProxyAnswer = std::function<void(const QString &proxy)>;
    using DeviceProxyLookup =
        std::function<void(const QString &mediaPath, QObject *context, const DeviceProxyAnswer &answer)>;

    Preview(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~Preview() override;

    //! The player of the current mode (the audio-only preview in its mode);
    //! null when the mode has none.
    PreviewInterface *previewInterface() const;
    int mode() const;
    void setAspectRatio(const Media::AspectRatio &ratio);
    void setMuted(bool muted);

    static void setDeviceProxyLookup(const DeviceProxyLookup &lookup);
    //! Off in tests and benchmarks: the failure is only signalled.
    static void setMessageBoxesEnabled(bool enabled);

signals:
    void currentTimeChanged(Media::Timecode time);
    void audioLevelsChanged(Media::AudioLevels levels);
    //! Nothing could play the selected clip; the texts of the message shown.
    void playbackFailed(const QString &text, const QString &informativeText);
    //! The clip's own file plays without what its reader left out (a sound
    //! stream it cannot read): the reader's words, told once per start.
    void playbackNotice(const QString &text);
    //! The player that previewInterface() gives changed (null: none now).
    void previewInterfaceChanged(PreviewInterface *player);

public slots:
    void clearPreview();
    void setLevels(Media::AudioLevels levels);
    void setDeviceFile(Kelm::ClipPtr clip);
    void setPlaybackClip(Kelm::ClipPtr clip);
    void setPlaybackSequence(Kelm::SequencePtr sequence);
    void setKelmIngestSource(Ingest::Server *server, QUuid source_id);
    void setTulvoIngestSource(PreviewDescription pd);
    void setIngestConfiguration(Ingest::CaptureConfiguration *configuration);
    void setPreviewImage(Kelm::ImagePtr image);
    void setPreviewFile(Kelm::FilePtr file);

private:
    class PreviewPrivate;
    PreviewPrivate *d;
};
