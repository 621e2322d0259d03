#pragma once

#include "media/audiolevels.h"
#include "media/framerate.h"

#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>

class ControlInterface;
class PacingClock;
class PictureSink;

//! The thread that makes pictures move: one per player widget. It fetches
//! one frame per tick through the current player, hands the picture to the
//! widget's sink, pushes the sound to its audio player, keeps time against
//! a frame clock and reaches the GUI thread only by posted events.
class MediaPlayerThread : public QThread
{
    Q_OBJECT

public:
    struct Command
    {
        enum Type : qint32 { SetSpeed = 1, JumpTo = 2 };
        qint32 type = 0;
        qint32 value = 0;
    };

    //! Pictures go to the sink and ShowFrameEvent to the event target; the
    //! player widget is both.
    MediaPlayerThread(QObject *parent, QObject *eventTarget, PictureSink *sink);
    ~MediaPlayerThread() override;

    //! What the pacing loop counts while frames play: pictures handed over,
    //! those handed over more than one frame period after their time, frames
    //! skipped to catch up, and the worst lateness.
    struct PacingFigures {
        qint64 shown = 0;
        qint64 late = 0;
        qint64 dropped = 0;
        qint64 worstLateMs = 0;
        //! Frames of the run whose picture did not decode: skipped.
        qint64 failed = 0;
    };

    //! Pictures in a row that fail to decode before the view says so; the
    //! run goes on to the next picture that decodes.
    static constexpr int MaxFailedInARow = 12;
    //! Pictures shown after such a run before the view stops saying so.
    static constexpr int FailedNoticePictures = 50;

    //! Replaces a queued command of the same type; starts the thread.
    void addCommand(Command command);
    //! Hands the thread another player (null detaches); returns once the
    //! thread has taken it, at most one tick later.
    void setControlInterface(ControlInterface *control);
    QPointer<ControlInterface> controlInterface() const;
    //! Runs work on the calling thread while the pacing thread is parked
    //! between ticks, so that it can replace the current player's input.
    void whileParked(const std::function<void()> &work);
    //! Lets go of a player that is going away, parked as for a hand-over, so
    //! that no fetch of its input is under way once this returns; the thread
    //! then idles. Does nothing for a player the thread does not play.
    void release(ControlInterface *control);
    //! Makes the frame fetch under way give up its network reads; the frame is
    //! then missing. For a player that must let go of an entry player being read.
    void abortFetch();
    //! How long frame fetches have been failing or taking (a stalled proxy
    //! server); 0 while frames come.
    qint64 stalledForMs() const;
    //! How long the thread's reads have awaited bytes that the proxy server
    //! has not sent; 0 while they await nothing or were answered.
    qint64 serverAwaitedForMs() const;
    //! Whether a run of pictures that did not decode is to be told, and
    //! which (frame numbers, first and last so far): from MaxFailedInARow
    //! of them in a row until FailedNoticePictures pictures have been shown
    //! after it, the next command, a new player or a reset.
    bool picturesFailed(qint32 *first = nullptr, qint32 *last = nullptr) const;
    //! Counted since the thread was made or the figures were last reset.
    PacingFigures figures() const;
    void resetFigures();
    qint32 speed() const;
    //! True, with its frame, while a jump is queued or being carried out
    //! (until the player's seek to it has returned).
    bool pendingJump(qint32 *position) const;
    bool isPlaying() const { return speed() != 0; }
    void setMuted(bool muted);
    //! Per-channel gains of the played sound.
    void setLevels(const Media::AudioLevels &gains);
    void resetState();
    void shutdown();
    //! For tests: the clock and the way the thread waits. Set before the
    //! thread starts; the thread owns it.
    void setClock(PacingClock *clock);

    //! Zeroes the samples (silence) or applies the gains; the peak levels
    //! of what was there before, negative samples counted.
    static Media::AudioLevels processSound(Media::InterleavedAudio &audio, const Media::AudioLevels &gains,
                                           bool silence);

    //! Whether a picture taken \a lateMs after its time on the frame clock is
    //! skipped. Only a picture whose slot has passed, whose next picture is
    //! decoded already (showing that one catches up) and that is not the
    //! run's last; a few in a row at most. A picture whose next one is still
    //! being decoded is shown late: skipping it would save no decoding and
    //! only leave the screen on an older picture for longer.
    static bool skipsLatePicture(double lateMs, double periodMs, int skippedInARow, bool nextDecoded,
                                 bool last);
    //! The frame period the clock paces a picture of this rate by: 40 ms
    //! without a rate, and never beyond 1 ms to a minute, whatever a damaged
    //! header says, so that no wait reckoned from it overflows.
    static double framePeriodMs(const Media::FrameRate &rate);

protected:
    void run() override;

private:
    static qint64 steadyMs();
    //! The value of the newest queued command of a type, if one is queued.
    bool queued(qint32 type, qint32 *value) const;
    class MediaPlayerThreadPrivate;
    MediaPlayerThreadPrivate *d;
};
