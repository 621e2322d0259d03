#pragma once

#include "media/frame.h"
#include "media/framerate.h"
#include "player/previewinterface.h"

#include <QPointer>
#include <QVariant>

#include <functional>

class FrameInput;
class MediaPlayerThread;
class Player;

//! The base of every player that shows its pictures through the player
//! widget: it owns the frame input, keeps the in, out and start frames and
//! the frame count, and gives the pacing thread its per-frame operations.
//! Frame numbers are absolute (frames since 00:00:00:00) unless named
//! positions, which are 0-based input indexes.
class ControlInterface : public PreviewInterface
{
    Q_OBJECT

public:
    ControlInterface(Player *view, QObject *parent = nullptr);
    ~ControlInterface() override;

    QImage getImage() override;
    Media::Timecode currentTimecode() override;
    void setAspectRatio(const Media::AspectRatio &ratio) override;

    virtual bool isValid();
    //! Whether frames come over the network (a proxy server), so that a fetch
    //! that takes long is the server's doing.
    virtual bool readsOverNetwork();
    virtual bool hasNewFrame();
    //! Extra milliseconds the pacing thread waits after each frame.
    virtual int frameDelay();
    virtual Media::FrameRate frameRate() = 0;
    virtual void setScaleToFit(bool scale);

    //! Moves the input to a position, or by that many frames when relative.
    virtual bool seek(int frame, bool relative);
    using PreviewInterface::seek;
    //! The input's position; -1 without input.
    virtual int currentFrame();
    virtual void shutdown();
    virtual Media::Frame getFrame();
    virtual void setInputSpeed(double speed);

    //! Takes ownership; deletes the previous input unless it is the same.
    void setInput(FrameInput *input);
    qint64 startFrame() const { return m_startFrame; }
    qint64 lastFrame() const { return m_startFrame + m_frameCount - 1; }
    qint64 inFrame() const { return m_inFrame; }
    qint64 outFrame() const { return m_outFrame; }
    qint64 frameCount() const { return m_frameCount; }
    //! -1 when not valid.
    qint64 absoluteFrame();
    Media::Timecode startTimecode();
    Player *view() const { return m_view; }

public slots:
    void setInTime(const Media::Timecode &timecode) override;
    void setOutTime(const Media::Timecode &timecode) override;
    void setStartTime(const Media::Timecode &timecode) override;
    virtual void singleFrameBack();
    virtual void singleFrameForward();
    virtual void jog(int framerate) = 0;
    virtual void reset();
    FrameInput *input() const { return m_input; }
    void onAspectRatioChanged();

protected:
    void setFrameCount(qint64 count) { m_frameCount = count; }
    void setStartFrameOnly(qint64 frame) { m_startFrame = frame; }
    void setView(Player *view) { m_view = view; }
    //! Runs work that replaces or deletes the input while no pacing thread
    //! reads it: a thread playing this player is parked for it (at most one
    //! tick, its reads giving up), any other caller runs it at once.
    void whileInputIdle(const std::function<void()> &work);
    //! First thing in a concrete player's destructor: a pacing thread that
    //! plays it lets go of it (at most one tick, its reads giving up) before
    //! any of the player's state goes; it calls the player's overrides until then.
    void detachFromPacer();

private:
    friend class MediaPlayerThread;
    Player *m_view = nullptr;
    //! The pacing thread this player was last handed to; only that thread
    //! fetches frames of the input while it plays this player.
    QPointer<MediaPlayerThread> m_pacer;
    qint64 m_inFrame = 0;
    qint64 m_outFrame = 0;
    qint64 m_startFrame = 0;
    qint64 m_frameCount = 0;
    FrameInput *m_input = nullptr;
};
