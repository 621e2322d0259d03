#include "player/mediaplayerthread.h"

#include "media/ownedaudio.h"
#include "player/audioplayer.h"
#include "player/audiosystem.h"
#include "player/controlinterface.h"
#include "player/decodeahead.h"
#include "player/pacingclock.h"
#include "player/serverwait.h"
#include "player/picturesink.h"
#include "player/playerevents.h"
#include "util/stoprequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <cstring>

namespace
{

// Frames skipped in a row before one is shown late all the same.
constexpr int MaxSkippedInARow = 3;
// How long a late picture waits for its successor to leave the decoder
// before it is shown rather than skipped: one that leaves within it was
// as good as decoded.
constexpr int NextPictureWaitMs = 1;
// How long a played picture waits for the one before it to reach the
// screen. A view that has not painted for this long (a window off the
// screen that said nothing) is not waited for again until it paints.
constexpr int ScreenWaitMs = 500;
// How long, in frame periods, a run's first picture waits for the pictures
// after it to be decoded before it leaves.
constexpr int FirstPictureWaitPeriods = 3;

} // namespace

class MediaPlayerThread::MediaPlayerThreadPrivate : public QObject
{
public:
    explicit MediaPlayerThreadPrivate(QObject *parent) : QObject(parent) {}

    std::atomic<bool> muted{false};
    Media::AudioLevels gains{8, 1.0};
    std::atomic<qint32> speed{0};
    std::atomic<qint32> position{-1};
    qint32 frameCounter = 0;
    std::unique_ptr<PacingClock> clock{new PacingClock};
    QPointer<ControlInterface> control;
    mutable QMutex controlLock;
    QList<Command> commands;
    // A jump taken from the queue whose seek has not yet returned: until
    // then the control's position is still the one it leaves.
    bool jumpUnderWay = false;
    qint32 jumpUnderWayTo = 0;
    //! Whether commands are queued, for a loop waiting for decoded frames.
    std::atomic<bool> commandsQueued{false};
    QMutex commandLock;
    QMutex loopLock;
    QMutex levelsLock;
    QSemaphore parked;
    QSemaphore resume;
    QObject *eventTarget = nullptr;
    PictureSink *sink = nullptr;
    std::atomic<bool> stopRequested{false};
    qint32 lastFrameCount = 0;
    std::atomic<bool> shutDown{false};
    std::atomic<bool> handOverPending{false};
    //! One caller at a time holds the thread parked; it may park it again.
    QMutex parkLock;
    std::atomic<QThread *> parkedFor{nullptr};
    //! Raised to make the frame fetch under way give up its reads.
    std::atomic<bool> abortFetch{false};
    //! Steady-clock milliseconds since fetches began to fail or to take long;
    //! -1 while frames come.
    std::atomic<qint64> stallStart{-1};
    //! Since when the pacing thread and the decode-ahead reader have awaited
    //! the proxy server's bytes; -1 while they await nothing.
    Cache::ServerWait::Since serverSince{-1};
    Cache::ServerWait::Since readerServerSince{-1};
    std::unique_ptr<AudioPlayer> audio;

    //! Set while a run of pictures that did not decode is told; the run's
    //! first and last frame under figuresLock.
    std::atomic<bool> picturesFailed{false};
    qint32 failedFirst = -1;
    qint32 failedLast = -1;

    QMutex figuresLock;
    PacingFigures figures;
    PacingFigures playbackFigures;

    ControlInterface *current() const
    {
        QMutexLocker locker(&controlLock);
        return control.data();
    }
};

MediaPlayerThread::MediaPlayerThread(QObject *parent, QObject *eventTarget, PictureSink *sink)
    : QThread(parent), d(new MediaPlayerThreadPrivate(this))
{
    d->eventTarget = eventTarget;
    d->sink = sink;
    if (sink)
        sink->setScreenChanged([this] { d->clock->wake(); });
}

MediaPlayerThread::~MediaPlayerThread()
{
    qDebug() << "MediaPlayerThread >> DTOR";
    if (isRunning()) {
        d->stopRequested = true;
        // A fetch under way gives up its reads (the proxy cache's HTTP waits
        // and block waits ask for it), so the thread ends within a slice of them.
        requestInterruption();
        d->abortFetch = true;
        // A hand-over waiting for the thread is let go.
        d->resume.release();
        d->clock->wake();
        if (!wait(2000)) {
            qWarning()
                << "MediaPlayerThread - the pacing thread is still in a read after 2000 ms, waiting on";
            wait();
        }
    }
    if (d->sink)
        d->sink->setScreenChanged(nullptr);
    qDebug() << "MediaPlayerThread << DTOR";
}

void MediaPlayerThread::addCommand(Command command)
{
    {
        QMutexLocker locker(&d->commandLock);
        for (int i = d->commands.size() - 1; i >= 0; --i) {
            if (d->commands.at(i).type == command.type)
                d->commands.removeAt(i);
        }
        switch (command.type) {
        case Command::SetSpeed:
            qDebug() << "command: set speed: " << command.value;
            if (command.value != d->speed)
                d->commands.append(command);
            break;
        case Command::JumpTo:
            qDebug() << "command: jump to pos: " << command.value;
            d->commands.append(command);
            break;
        default:
            qWarning() << "MediaPlayerThread::addCommand: unknown command" << command.type;
            return;
        }
        d->commandsQueued = !d->commands.isEmpty();
    }
    d->clock->wake();
    if (!isRunning())
        start();
}

void MediaPlayerThread::whileParked(const std::function<void()> &work)
{
    // The pacing thread itself, and a caller that holds it parked already (a
    // player let go of in a hand-over replacing its input), run the work at
    // once: nothing else reads the player meanwhile, and waiting for a park
    // would never end.
    QThread *caller = QThread::currentThread();
    if (!isRunning() || caller == this || d->parkedFor.load() == caller) {
        work();
        return;
    }
    QMutexLocker parking(&d->parkLock);
    d->handOverPending = true;
    d->clock->wake();
    // A fetch under way gives up its reads: the thread parks at the top of
    // its next tick within a frame period, whatever a server does. A thread
    // that ended in the meantime never parks, and nothing is then running to
    // race with.
    d->abortFetch = true;
    bool parked = false;
    while (!(parked = d->parked.tryAcquire(1, 10))) {
        if (!isRunning())
            break;
    }
    d->parkedFor = caller;
    work();
    d->parkedFor = nullptr;
    d->clock->restart();
    d->frameCounter = 0;
    d->handOverPending = false;
    if (parked)
        d->resume.release();
}

void MediaPlayerThread::release(ControlInterface *control)
{
    if (!control || controlInterface() != control)
        return;
    whileParked([this, control] {
        QMutexLocker locker(&d->controlLock);
        if (d->control == control)
            d->control = nullptr;
    });
}

void MediaPlayerThread::setControlInterface(ControlInterface *control)
{
    if (control == d->current())
        return;
    qDebug() << "MediaPlayerThread::setControlInterface >>>" << control;
    if (!isRunning())
        start();
    whileParked([this, control] {
        if (ControlInterface *old = d->current()) {
            old->shutdown();
            if (old->m_pacer == this)
                old->m_pacer = nullptr;
        }
        if (control)
            control->m_pacer = this;
        QMutexLocker locker(&d->controlLock);
        d->control = control;
    });
    qDebug() << "MediaPlayerThread::setControlInterface <<<";
    resetState();
}

QPointer<ControlInterface> MediaPlayerThread::controlInterface() const
{
    QMutexLocker locker(&d->controlLock);
    return d->control;
}

bool MediaPlayerThread::queued(qint32 type, qint32 *value) const
{
    QMutexLocker locker(&d->commandLock);
    for (int i = d->commands.size() - 1; i >= 0; --i) {
        if (d->commands.at(i).type == type) {
            *value = d->commands.at(i).value;
            return true;
        }
    }
    return false;
}

bool MediaPlayerThread::pendingJump(qint32 *position) const
{
    if (queued(Command::JumpTo, position))
        return true;
    QMutexLocker locker(&d->commandLock);
    if (!d->jumpUnderWay)
        return false;
    *position = d->jumpUnderWayTo;
    return true;
}

qint32 MediaPlayerThread::speed() const
{
    // A speed asked for and not yet taken up by the pacing loop is the speed
    // callers see: whoever stores the transport's state in between (a player
    // swapped in for the next entry) must not store the old one.
    qint32 asked = 0;
    return queued(Command::SetSpeed, &asked) ? asked : d->speed.load();
}

void MediaPlayerThread::abortFetch()
{
    d->abortFetch = true;
}

qint64 MediaPlayerThread::stalledForMs() const
{
    const qint64 start = d->stallStart;
    return start < 0 ? 0 : qMax<qint64>(0, steadyMs() - start);
}

qint64 MediaPlayerThread::serverAwaitedForMs() const
{
    const qint64 now = steadyMs();
    return qMax(Cache::ServerWait::awaitedForMs(d->serverSince, now),
                Cache::ServerWait::awaitedForMs(d->readerServerSince, now));
}

MediaPlayerThread::PacingFigures MediaPlayerThread::figures() const
{
    QMutexLocker locker(&d->figuresLock);
    return d->figures;
}

bool MediaPlayerThread::picturesFailed(qint32 *first, qint32 *last) const
{
    QMutexLocker locker(&d->figuresLock);
    if (first)
        *first = d->failedFirst;
    if (last)
        *last = d->failedLast;
    return d->picturesFailed;
}

void MediaPlayerThread::resetFigures()
{
    QMutexLocker locker(&d->figuresLock);
    d->figures = PacingFigures();
}

qint64 MediaPlayerThread::steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MediaPlayerThread::setMuted(bool muted)
{
    d->muted = muted;
}

void MediaPlayerThread::setLevels(const Media::AudioLevels &gains)
{
    QMutexLocker locker(&d->levelsLock);
    if (gains != d->gains)
        d->gains = gains;
}

void MediaPlayerThread::resetState()
{
    {
        QMutexLocker locker(&d->commandLock);
        d->speed = 0;
        d->position = -1;
        d->commands.clear();
        d->commandsQueued = false;
    }
    d->stallStart = -1;
    d->serverSince = -1;
    d->readerServerSince = -1;
    d->picturesFailed = false;
    if (d->shutDown)
        return;
    ControlInterface *control = d->current();
    const Media::Timecode start = control ? control->startTimecode() : Media::Timecode();
    if (d->sink)
        d->sink->offerPicture(Media::Picture());
    if (d->eventTarget)
        QCoreApplication::postEvent(d->eventTarget, new ShowFrameEvent(start, Media::AudioLevels()));
}

void MediaPlayerThread::shutdown()
{
    d->shutDown = true;
    resetState();
}

void MediaPlayerThread::setClock(PacingClock *clock)
{
    if (clock)
        d->clock.reset(clock);
}

Media::AudioLevels MediaPlayerThread::processSound(Media::InterleavedAudio &audio, const Media::AudioLevels &gains,
                                                   bool silence)
{
    const int channels = audio.channelCount();
    if (channels < 1 || audio.isNull())
        return Media::AudioLevels(8, 0.0);
    if (silence) {
        audio.zero();
        return Media::AudioLevels(channels, 0.0);
    }
    Media::AudioLevels levels(channels, 0.0);
    if (audio.packing().bytesPerSample() != 2)
        return levels;
    const qint64 sets = qMin<qint64>(audio.sampleCount(), qint64(audio.data().size()) / (2 * channels));
    uchar *bytes = const_cast<uchar *>(audio.data().constData());
    if (!bytes)
        return levels;
    QVector<int> peaks(channels, 0);
    QVector<qint64> factors(channels, 0);
    for (int c = 0; c < channels; ++c)
        factors[c] = qint64(qBound(-64.0, gains.level(c), 64.0) * 65536.0);
    for (qint64 i = 0; i < sets; ++i) {
        for (int c = 0; c < channels; ++c) {
            uchar *at = bytes + 2 * (i * channels + c);
            const qint16 sample = qint16(quint16(at[0]) | (quint16(at[1]) << 8));
            const int magnitude = sample == -32768 ? 32767 : qAbs(int(sample));
            if (magnitude > peaks[c])
                peaks[c] = magnitude;
            // A gain above 1 saturates instead of wrapping round.
            const qint64 scaled = qBound<qint64>(-32768, (qint64(sample) * factors[c]) / 65536, 32767);
            const quint16 out = quint16(qint16(scaled));
            at[0] = uchar(out & 0xff);
            at[1] = uchar(out >> 8);
        }
    }
    for (int c = 0; c < channels; ++c)
        levels.setLevel(c, peaks[c] / 32767.0);
    return levels;
}

bool MediaPlayerThread::skipsLatePicture(double lateMs, double periodMs, int skippedInARow, bool nextDecoded,
                                         bool last)
{
    return lateMs >= periodMs && nextDecoded && skippedInARow < MaxSkippedInARow && !last;
}

double MediaPlayerThread::framePeriodMs(const Media::FrameRate &rate)
{
    if (rate.isNull())
        return 40.0;
    return qBound(1.0, rate.denominator() * 1000.0 / rate.numerator(), 60000.0);
}

void MediaPlayerThread::run()
{
    qDebug() << "player thread running";
    const Cache::ServerWait::Watch serverWait(&d->serverSince);
    if (AudioSystem::exists())
        d->audio.reset(AudioSystem::instance()->createUniversalPlayer());
    else
        d->audio.reset(new NullAudioPlayer);
    d->audio->setAutoPlayAfter(1);
    if (ControlInterface *control = d->current())
        QCoreApplication::postEvent(control, new StateChangeEvent(0));
    d->position = -1;
    bool previousFresh = true;
    PacingClock &clock = *d->clock;
    int skippedInARow = 0;
    // Pictures of the run that failed to decode since the last one shown,
    // and the frames the first and the last of them were fetched at.
    int failedInARow = 0;
    qint32 failedFrom = -1, failedTo = -1;
    // Pictures shown since a run of failures that is being told.
    int shownSinceFailures = 0;
    // Set when the picture handed over last was held up past its slot.
    bool heldUpBefore = false;
    // Set when the view let a picture wait past ScreenWaitMs; cleared once
    // it has drawn what it was given.
    bool screenStalled = false;
    // Set while the first picture of a run is on its way to the screen.
    bool firstOnItsWay = false;
    // What a wait of the loop gives way to at once.
    auto interrupted = [this] { return d->stopRequested || d->handOverPending || d->commandsQueued; };

    auto postState = [](ControlInterface *control) {
        if (control)
            QCoreApplication::postEvent(control, new StateChangeEvent(0));
    };
    auto endPlayback = [this]() {
        PacingFigures played;
        {
            QMutexLocker figures(&d->figuresLock);
            played = d->playbackFigures;
            d->playbackFigures = PacingFigures();
        }
        if (played.shown > 0 || played.dropped > 0 || played.failed > 0)
            qInfo().noquote() << QStringLiteral(
                                     "MediaPlayerThread - playback ended: %1 pictures shown, %2 late, "
                                     "%3 skipped, worst %4 ms late, %5 not decoded")
                                     .arg(played.shown)
                                     .arg(played.late)
                                     .arg(played.dropped)
                                     .arg(played.worstLateMs)
                                     .arg(played.failed);
    };
    auto count = [this](qint64 shown, qint64 lateMs, qint64 dropped, double period, qint64 failed = 0) {
        QMutexLocker figures(&d->figuresLock);
        for (PacingFigures *f : {&d->figures, &d->playbackFigures}) {
            f->shown += shown;
            f->dropped += dropped;
            f->failed += failed;
            if (shown > 0 && lateMs > period)
                ++f->late;
            f->worstLateMs = qMax(f->worstLateMs, lateMs);
        }
    };
    // A run of pictures that did not decode is over: one that was long
    // enough to be told is said once, with the frames it covered.
    auto closeFailedRun = [&failedInARow, &failedFrom, &failedTo] {
        if (failedInARow >= MaxFailedInARow)
            qWarning().noquote() << QStringLiteral("MediaPlayerThread - pictures %1-%2 could not be decoded")
                                        .arg(failedFrom)
                                        .arg(failedTo);
        failedInARow = 0;
    };
    // At an end the queued sound is played out and the transport stops.
    auto endCheck = [this, &postState, &closeFailedRun](ControlInterface *control) {
        if (!control || control->isLive())
            return;
        const qint32 speed = d->speed, position = d->position;
        if ((position >= control->frameCount() - 1 && speed > 0) || (position <= 0 && speed < 0)) {
            closeFailedRun();
            d->audio->blockingPlayToFinishThenStop();
            d->speed = 0;
            postState(control);
        }
    };
    // An idle tick waits for what ends it: for a stopped player a jump (a
    // logger scrubbing), a speed, a hand-over or the end, taken up at once,
    // never after a sleep that no command ends (a tenth of a second added to
    // every seek). Without a player to take them, queued commands wait for a
    // hand-over instead of ending every tick at once.
    auto idle = [this, &clock, &interrupted](bool commandsEndIt) {
        clock.waitFor([this, &interrupted, commandsEndIt] {
            return commandsEndIt ? interrupted() : d->stopRequested || d->handOverPending;
        }, 100);
        clock.restart();
        d->frameCounter = 0;
    };

    // A forward run at normal speed is fetched ahead on a thread of its own;
    // every other run (other speeds, live sources, single frames) is fetched
    // here, one frame per tick.
    clock.enter();
    DecodeAhead ahead(&clock, &d->stallStart, &d->readerServerSince);
    // Before this loop moves the player itself: the reader stops, and a run
    // left off (not one handed over) goes back to the last frame handled. A
    // local decode under way is let finish (giving it up leaves warnings); a
    // network read, or a player being let go, gives up at once.
    auto stopAhead = [this, &ahead](ControlInterface *control) {
        if (ahead.flush(!control || control->readsOverNetwork()) && control && d->position >= 0)
            control->seek(d->position, false);
    };

    while (!d->stopRequested) {
        QMutexLocker loop(&d->loopLock);
        // Cleared before the hand-over check: a hand-over that raises it after
        // this point finds the check still to come, or aborts the fetch below.
        d->abortFetch = false;
        if (d->handOverPending) {
            // The player may be swapped or its input replaced: nothing of the
            // old one is read or kept past this point.
            stopAhead(nullptr);
            d->parked.release();
            d->resume.acquire();
            if (d->stopRequested)
                break;
            d->abortFetch = false;
        }
        // Every read of this tick gives up when a hand-over or the end of the
        // thread raises the flag.
        const Util::StopScope fetchScope(&d->abortFetch);
        ControlInterface *control = d->current();
        if (!control || !control->isValid()) {
            closeFailedRun();
            stopAhead(nullptr);
            endPlayback();
            idle(false);
            continue;
        }
        // Held only for a few instructions by anyone: waiting is cheaper than
        // idling a whole tick.
        d->commandLock.lock();
        if (d->commands.isEmpty() && d->speed == 0) {
            d->commandLock.unlock();
            closeFailedRun();
            stopAhead(control);
            endPlayback();
            idle(true);
            continue;
        }
        if (!d->commands.isEmpty()) {
            const Command command = d->commands.takeFirst();
            d->commandsQueued = !d->commands.isEmpty();
            // Stored before the lock is let go: addCommand compares a new
            // set-speed with the stored speed, and a command taken but not yet
            // stored made it drop a press (Play right after Stop).
            if (command.type == Command::SetSpeed)
                d->speed = command.value;
            // Likewise a jump: a player swapped in while this one is carried
            // out (the transport's place stored for it) must find where the
            // transport goes, not the frame it leaves.
            if (command.type == Command::JumpTo) {
                d->jumpUnderWay = true;
                d->jumpUnderWayTo = command.value;
            }
            d->commandLock.unlock();
            // What the user asks for next ends a run of failures and its notice.
            closeFailedRun();
            d->picturesFailed = false;
            if (command.type == Command::JumpTo) {
                // The jump moves the input wherever the reader left it.
                ahead.flush(control->readsOverNetwork());
                control->seek(command.value, false);
                {
                    QMutexLocker locker(&d->commandLock);
                    d->jumpUnderWay = false;
                }
                // A jump while playing starts a new run on the frame clock.
                d->frameCounter = 0;
            } else {
                stopAhead(control);
            }
            postState(control);
        } else {
            d->commandLock.unlock();
        }
        endCheck(control);

        const qint32 speed = d->speed;
        const bool fetchAhead = speed == 1 && !control->isLive();
        if (!fetchAhead)
            stopAhead(control);
        if (speed == 0) {
            clock.restart();
            d->frameCounter = 0;
            closeFailedRun();
        }
        DecodeAhead::Entry frame;
        if (fetchAhead) {
            if (ahead.idle())
                ahead.start(control);
            // A stall longer than the frames fetched ahead ends here; a
            // command or a hand-over arriving meanwhile is taken up at once.
            bool taken = false;
            while (!(taken = ahead.take(&frame)) && ahead.fetching() && !interrupted()) {
                clock.waitFor([&ahead, &interrupted] { return ahead.hasEntry() || !ahead.fetching() || interrupted(); },
                              100);
            }
            if (!taken)
                continue;
        } else {
            if (speed != 0)
                control->seek(speed, true);
            if (d->stallStart < 0)
                d->stallStart = steadyMs();
            frame = DecodeAhead::capture(control, control->getFrame(), nullptr);
            if (frame.hasPicture)
                d->stallStart = -1;
        }
        const bool hasPicture = frame.hasPicture;
        // A frame of the clip whose picture did not decode, in a run: it is
        // skipped in its time (the run goes on from it, never fetches it
        // again), and so is a run of them, up to the next picture that
        // decodes or the clip's end: a damaged stretch of a clip does not
        // end playback of the rest. Past the clip's ends a frame has no
        // picture either, and the end of the run stops it there.
        const bool failed = !hasPicture && speed != 0 && frame.fetchedAt >= 0 && frame.fetchedAt < frame.frameCount
                            && frame.fetchedAt != d->position;
        if (hasPicture)
            closeFailedRun();
        if (failed) {
            if (failedInARow == 0)
                failedFrom = frame.fetchedAt;
            failedTo = frame.fetchedAt;
            ++failedInARow;
        }
        const Media::FrameRate rate = frame.rate;
        const double duration = hasPicture ? framePeriodMs(rate) : 40.0;
        const bool fresh = frame.fresh;
        const qint32 oldPosition = d->position;
        // A jump onto a picture that does not decode goes there all the
        // same: the transport left at its old place (the clip's end) took the
        // next Play for one at the end, which stopped at once.
        const bool landed = !hasPicture && speed == 0 && frame.fetchedAt >= 0 && frame.fetchedAt < frame.frameCount;
        const qint32 newPosition = hasPicture ? frame.position : failed || landed ? frame.fetchedAt : oldPosition;
        const qint32 oldCount = d->lastFrameCount;
        const qint32 newCount = frame.frameCount;
        d->position = newPosition;
        d->lastFrameCount = newCount;
        const bool moved = newPosition != oldPosition || newCount != oldCount;

        const double playerSpeed = frame.playerSpeed;
        const bool silence = d->muted || speed != 1 || playerSpeed != 1.0;
        Media::AudioLevels gains;
        {
            QMutexLocker levels(&d->levelsLock);
            gains = d->gains;
        }
        // Gains and silence work on the frame's copy of the sound.
        Media::InterleavedAudio sound = frame.sound.toInterleavedAudio();
        const Media::AudioLevels levels = processSound(sound, gains, silence);

        // A frame whose time slot has passed while the loop was held up
        // before it took the frame (a busy machine, a decoder stall) is
        // skipped when the pictures after it are decoded already: the loop
        // catches up with them, never by handing over a burst of late
        // pictures. One whose successor is still
        // being decoded (a decoder slower than the clock) is shown late, as
        // skipping it would not bring the next one sooner. Past a late picture
        // the clock starts again from it. Live sources show what they have.
        bool skip = false;
        bool restartAfter = false;
        if (speed == 1 && hasPicture && d->frameCounter > 0 && !control->isLive()) {
            const double late = double(clock.elapsed()) - d->frameCounter * duration;
            if (late >= duration) {
                if (!ahead.hasEntry() && ahead.fetching())
                    clock.waitFor([&ahead] { return ahead.hasEntry() || !ahead.fetching(); }, NextPictureWaitMs);
                skip = skipsLatePicture(late, duration, skippedInARow, ahead.hasEntry(),
                                        newPosition >= newCount - 1);
                // Shown a period or more late: the frames decoded ahead after
                // it would otherwise leave at once, in a burst, to catch up.
                restartAfter = !skip;
            }
        }
        skippedInARow = skip ? skippedInARow + 1 : 0;
        const bool handOver = !skip && hasPicture && (moved || fresh != previousFresh) && d->sink;
        // What the view needs done to the picture before it can show it (its
        // sampling at the view's size) is done while the picture waits for
        // its time: done once that has come, it would make the picture late
        // by as much (far more on a busy machine, where the work is cut into
        // slices), and two held up in a row let the next ones be skipped.
        if (handOver)
            d->sink->preparePicture(frame.picture);

        // The frame is decoded ahead and waits for its time on the frame
        // clock: picture and sound leave together, each at its own tick.
        const int wait = int(d->frameCounter * duration - double(clock.elapsed()));
        if (wait > 0)
            clock.sleep(wait);
        if (frame.frameDelay > 0)
            clock.sleep(frame.frameDelay);
        // A GUI thread behind with its paints has not drawn the picture
        // before: this one waits for it and leaves late (the pictures after it
        // then catch up as any late picture's do) rather than replace it
        // unseen. Live sources show what they have.
        const bool afterFirst = firstOnItsWay;
        firstOnItsWay = false;
        if (handOver && speed != 0 && !control->isLive()) {
            if (!d->sink->awaitsScreen()) {
                screenStalled = false;
            } else if (!screenStalled) {
                clock.waitForGuiThread([this, &interrupted] { return !d->sink->awaitsScreen() || interrupted(); },
                                       ScreenWaitMs);
                screenStalled = d->sink->awaitsScreen() && !interrupted();
                // The run's frame clock starts again once the picture it
                // started from has reached the screen: the first paint of a
                // run (a view making its textures and programs, on a busy
                // machine a tenth of a second or more) is not owed by the
                // pictures after it, which would otherwise be skipped.
                if (afterFirst && d->frameCounter == 1 && !screenStalled) {
                    clock.restart();
                    d->frameCounter = 0;
                }
            }
        }
        // A run's first picture leaves, and its clock starts, once the
        // pictures after it fill the decode-ahead (for a few periods at most):
        // a decoder still filling its threads and its fresh picture memory on
        // a busy machine would otherwise owe the pictures right after it, and
        // show them late. The lead they give is what covers its slow start.
        if (handOver && speed != 0 && fetchAhead && d->frameCounter == 0 && !afterFirst && !ahead.full()
            && ahead.fetching())
            clock.waitFor([&ahead, &interrupted] { return ahead.full() || !ahead.fetching() || interrupted(); },
                          int(FirstPictureWaitPeriods * duration));
        if (handOver) {
            d->sink->offerPicture(frame.picture);
            // Dropped with this frame: on the reader's thread when it decodes
            // ahead, never on the GUI thread.
            frame.letGo = d->sink->takeLetGo();
        }
        const qint64 leftLate =
            speed != 0 && handOver && d->frameCounter > 0
                ? qMax<qint64>(0, qint64(double(clock.elapsed()) - d->frameCounter * duration))
                : 0;
        if (speed != 0 && (handOver || skip || failed))
            count(handOver ? 1 : 0, leftLate, skip ? 1 : 0, duration, failed ? 1 : 0);
        if (handOver && d->picturesFailed && failedInARow == 0 && ++shownSinceFailures >= FailedNoticePictures)
            d->picturesFailed = false;
        // A picture held up after it was taken (the wait for the view to draw
        // the one before, its hand-over, a thread the machine did not run for
        // a while) and leaving a period or more late starts the clock again,
        // as a picture late from its decode does: the next one, decoded
        // already, would otherwise find its slot over and be skipped for a
        // delay that was not its own. Not twice in a row: a view or a machine
        // too slow for the clip goes on catching up by skipping rather than
        // play slower than the clip.
        const bool heldUp = handOver && !restartAfter && speed == 1 && !control->isLive() && leftLate >= duration;
        if (heldUp && !heldUpBefore)
            restartAfter = true;
        if (handOver)
            heldUpBefore = heldUp;
        if (restartAfter) {
            clock.restart();
            d->frameCounter = 0;
        }
        // The run's frame clock starts when its first picture leaves, not when
        // its fetch began: the first decode after a start or a jump (a
        // decoder filling its threads, a cold read) would otherwise be owed
        // by the pictures after it, and a decoder faster than the clock would
        // skip them to catch up with a time no picture was late for.
        if (speed != 0 && handOver && d->frameCounter == 0) {
            clock.restart();
            // Not after a late picture, nor once the first has been drawn.
            firstOnItsWay = !restartAfter && !afterFirst;
        }
        const bool sounding = speed != 0 && playerSpeed != 0.0;
        if (sounding && !sound.isNull() && !sound.data().isNull() && sound.sampleCount() > 0)
            d->audio->push(sound);

        if (!(sounding && hasPicture && sound.channelCount() > 0))
            d->audio->stop();
        if (failed && failedInARow >= MaxFailedInARow) {
            // Told where the user sees it while it lasts and for a while
            // after, the frames it covers growing with it.
            {
                QMutexLocker figures(&d->figuresLock);
                d->failedFirst = failedFrom;
                d->failedLast = failedTo;
            }
            shownSinceFailures = 0;
            d->picturesFailed = true;
        }
        endCheck(control);
        if (hasPicture && moved && !skip && d->eventTarget)
            QCoreApplication::postEvent(d->eventTarget, new ShowFrameEvent(frame.timecode, levels));
        ++d->frameCounter;
        previousFresh = fresh;
        // The reader lets go of a picture it decoded ahead: handing a
        // decoder's buffer back may wait for the decoder's pool while the
        // decoder allocates under its lock, a wait this thread's next tick
        // would pay.
        if (fetchAhead)
            ahead.release(std::move(frame));
    }
    stopAhead(nullptr);
    clock.leave();
    d->speed = 0;
    endPlayback();
    if (ControlInterface *control = d->current())
        postState(control);
    d->audio.reset();
    qDebug() << "player thread exiting";
}
