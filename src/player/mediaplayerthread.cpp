#include "player/mediaplayerthread.h"

#include "media/ownedaudio.h"
#include "player/audioplayer.h"
#include "player/audiosystem.h"
#include "player/controlinterface.h"
#include "player/pacingclock.h"
#include "player/picturesink.h"
#include "player/playerevents.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <cstring>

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
    std::unique_ptr<AudioPlayer> audio;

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
}

MediaPlayerThread::~MediaPlayerThread()
{
    qDebug() << "MediaPlayerThread >> DTOR";
    const bool wasRunning = isRunning();
    if (wasRunning) {
        d->stopRequested = true;
        // A hand-over waiting for the thread is let go.
        d->resume.release();
        wait(2000);
        quit();
    }
    qDebug() << "MediaPlayerThread << DTOR";
    if (wasRunning && (isRunning() || !isFinished()))
        qWarning() << "\nMediaPlayerThread - not shutdown";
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
    }
    if (!isRunning())
        start();
}

void MediaPlayerThread::whileParked(const std::function<void()> &work)
{
    if (!isRunning()) {
        work();
        return;
    }
    d->handOverPending = true;
    // The thread parks at the top of its next tick; a thread that ended in
    // the meantime never will, and nothing is then running to race with.
    bool parked = false;
    while (!(parked = d->parked.tryAcquire(1, 50))) {
        if (!isRunning())
            break;
    }
    work();
    d->clock->restart();
    d->frameCounter = 0;
    d->handOverPending = false;
    if (parked)
        d->resume.release();
}

void MediaPlayerThread::setControlInterface(ControlInterface *control)
{
    if (control == d->current())
        return;
    qDebug() << "MediaPlayerThread::setControlInterface >>>" << control;
    if (!isRunning())
        start();
    whileParked([this, control] {
        if (ControlInterface *old = d->current())
            old->shutdown();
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
    return queued(Command::JumpTo, position);
}

qint32 MediaPlayerThread::speed() const
{
    // A speed asked for and not yet taken up by the pacing loop is the speed
    // callers see: whoever stores the transport's state in between (a player
    // swapped in for the next entry) must not store the old one.
    qint32 asked = 0;
    return queued(Command::SetSpeed, &asked) ? asked : d->speed.load();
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
    }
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

void MediaPlayerThread::run()
{
    qDebug() << "player thread running";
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

    auto postState = [](ControlInterface *control) {
        if (control)
            QCoreApplication::postEvent(control, new StateChangeEvent(0));
    };
    // At an end the queued sound is played out and the transport stops.
    auto endCheck = [this, &postState](ControlInterface *control) {
        if (!control || control->isLive())
            return;
        const qint32 speed = d->speed, position = d->position;
        if ((position >= control->frameCount() - 1 && speed > 0) || (position <= 0 && speed < 0)) {
            d->audio->blockingPlayToFinishThenStop();
            d->speed = 0;
            postState(control);
        }
    };
    auto idle = [this, &clock]() {
        clock.sleep(100);
        clock.restart();
        d->frameCounter = 0;
    };

    while (!d->stopRequested) {
        QMutexLocker loop(&d->loopLock);
        if (d->handOverPending) {
            d->parked.release();
            d->resume.acquire();
            if (d->stopRequested)
                break;
        }
        ControlInterface *control = d->current();
        if (!control || !control->isValid()) {
            idle();
            continue;
        }
        // Held only for a few instructions by anyone: waiting is cheaper than
        // idling a whole tick.
        d->commandLock.lock();
        if (d->commands.isEmpty() && d->speed == 0) {
            d->commandLock.unlock();
            idle();
            continue;
        }
        if (!d->commands.isEmpty()) {
            const Command command = d->commands.takeFirst();
            d->commandLock.unlock();
            if (command.type == Command::SetSpeed)
                d->speed = command.value;
            else
                control->seek(command.value, false);
            postState(control);
        } else {
            d->commandLock.unlock();
        }
        endCheck(control);

        const qint32 speed = d->speed;
        if (speed != 0) {
            control->seek(speed, true);
        } else {
            clock.restart();
            d->frameCounter = 0;
        }
        Media::Frame frame = control->getFrame();
        const bool hasPicture = !frame.isNull();
        const Media::FrameRate rate = control->frameRate();
        const double duration = hasPicture && !rate.isNull() ? rate.denominator() * 1000.0 / rate.numerator() : 40.0;
        const bool fresh = hasPicture && control->hasNewFrame();
        const qint32 oldPosition = d->position;
        const qint32 newPosition = hasPicture ? control->currentFrame() : oldPosition;
        const qint32 oldCount = d->lastFrameCount;
        const qint32 newCount = qint32(qBound<qint64>(0, control->frameCount(), INT_MAX));
        d->position = newPosition;
        d->lastFrameCount = newCount;
        const bool moved = newPosition != oldPosition || newCount != oldCount;

        const double playerSpeed = control->speed();
        const bool silence = d->muted || speed != 1 || playerSpeed != 1.0;
        Media::AudioLevels gains;
        {
            QMutexLocker levels(&d->levelsLock);
            gains = d->gains;
        }
        // Gains and silence work on a copy: the frame's sound may be the
        // reader's own buffer, read again for the same frame later.
        Media::OwnedInterleavedAudio ownedSound;
        if (!frame.audio().isNull() && !frame.audio().data().isNull())
            ownedSound = Media::OwnedInterleavedAudio(frame.audio());
        Media::InterleavedAudio sound = ownedSound.toInterleavedAudio();
        const Media::AudioLevels levels = processSound(sound, gains, silence);

        // The frame is decoded ahead and waits for its time on the frame
        // clock: picture and sound leave together, each at its own tick.
        const int wait = int(d->frameCounter * duration - double(clock.elapsed()));
        if (wait > 0)
            clock.sleep(wait);
        const int delay = control->frameDelay();
        if (delay > 0)
            clock.sleep(delay);
        if (hasPicture && (moved || fresh != previousFresh) && d->sink)
            d->sink->offerPicture(frame.picture());
        const bool sounding = speed != 0 && playerSpeed != 0.0;
        if (sounding && !sound.isNull() && !sound.data().isNull() && sound.sampleCount() > 0)
            d->audio->push(sound);

        if (!(sounding && hasPicture && sound.channelCount() > 0))
            d->audio->stop();
        endCheck(control);
        if (hasPicture && moved && d->eventTarget)
            QCoreApplication::postEvent(d->eventTarget, new ShowFrameEvent(control->currentTimecode(), levels));
        ++d->frameCounter;
        previousFresh = fresh;
    }
    d->speed = 0;
    if (ControlInterface *control = d->current())
        postState(control);
    d->audio.reset();
    qDebug() << "player thread exiting";
}
