#pragma once

#include "assets/clip.h"
#include "media/audiolevels.h"
#include "player/previewinterface.h"
#include "util/rational.h"

#include <QByteArray>
#include <QSet>
#include <QUrl>

#include <memory>

class AudioPump;

namespace Thread {
template <typename T>
class MessageProcessorThread;
}

//! Plays the proxy of a clip that has sound but no picture, without the
//! player widget: the work runs on an audio pump thread, this side reports
//! the playing time (in hundredths of a second) and the levels.
class AudioPreview : public PreviewInterface
{
    Q_OBJECT

public:
    explicit AudioPreview(QObject *parent = nullptr);
    ~AudioPreview() override;

    QImage getImage() override;
    //! Hundredths of a second at the rate 100/1.
    Media::Timecode currentTimecode() override;
    bool canRecord() override;
    bool hasTransportControl() override;
    bool hasControl() override;
    bool isLive() override;
    State state() override;
    bool isPlaying() override;
    bool isRecording() override;
    double speed() override;
    void setAspectRatio(const Media::AspectRatio &ratio) override;

    Kelm::ClipPtr clip() const { return m_clip; }
    //! The last playing time the pump reported, in seconds.
    Rational position() const { return m_position; }

signals:
    void currentTimeChanged(Media::Timecode timecode);
    void levelsChanged(Media::AudioLevels levels);

public slots:
    void toStart() override;
    void toEnd() override;
    void rewind() override;
    void forward() override;
    void framesBack(int n) override;
    void framesForward(int n) override;
    void stop() override;
    void play() override;
    void shuttle(double speed) override;
    bool startRecord() override;
    bool stopRecord() override;
    bool chunkNow(const Media::Timecode &timecode) override;
    void seek(const Media::Timecode &timecode) override;
    void setInTime(const Media::Timecode &timecode) override;
    void setOutTime(const Media::Timecode &timecode) override;
    void setStartTime(const Media::Timecode &timecode) override;

    //! Opens the clip's proxy on the file server. The state becomes Stopped,
    //! or Invalid without a clip, without a known server, or (later, by
    //! stateChanged) when the proxy turns out not to open or to have no sound,
    //! so that the caller can fall back to another player.
    void setClip(Kelm::ClipPtr clip);
    //! Per-channel gains, as the player widget takes them.
    void setLevels(Media::AudioLevels levels);

    void onPlayingTime(Rational seconds);
    void onReachedEnd();
    void onOpenFailed(QUrl url);

private:
    void setState(State state);
    void openUrl(const QUrl &url);
    //! Warns of a call a sound-only preview has nothing to do for, once per preview:
    //! the window makes these calls at every entry typed and every clip opened.
    void warnUnsupported(const char *text);

    std::unique_ptr<Thread::MessageProcessorThread<AudioPump>> m_thread;
    State m_state = Invalid;
    Rational m_position;
    Kelm::ClipPtr m_clip;
    QUrl m_url;
    QSet<QByteArray> m_warned;
};
