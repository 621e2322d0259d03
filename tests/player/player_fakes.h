#pragma once

// Stand-ins around the pacing thread: a clock that only counts, a player
// over any input, an input of numbered frames, a sink and an event target
// that record, and an audio system that keeps what is pushed.

#include "media/ownedaudio.h"
#include "player/audioplayer.h"
#include "player/audiosystem.h"
#include "player/controlinterface.h"
#include "player/frameinput.h"
#include "player/pacingclock.h"
#include "player/picturesink.h"
#include "player/playerevents.h"

#include "player_testsupport.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <functional>

namespace PlayerFakes {

//! Virtual milliseconds shared by the threads that wait through the clock
//! (the pacing thread and the one decoding ahead): time moves on, to the
//! earliest end of a wait, only once every such thread waits and none of
//! them has what it waits for. A thread's sleep thus lasts while the other
//! works, as on a real clock, and nothing waits for real.
class FakeClock : public PacingClock
{
public:
    void restart() override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_base = m_now;
    }
    qint64 elapsed() const override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_now - m_base;
    }
    void sleep(int milliseconds) override
    {
        if (milliseconds > 0) {
            std::unique_lock<std::mutex> locker(m_lock);
            block(locker, m_now + milliseconds, nullptr);
        }
        // Let the test thread run; idle ticks would otherwise spin.
        if (milliseconds >= 100)
            QThread::msleep(1);
        else
            QThread::yieldCurrentThread();
    }
    void waitFor(const std::function<bool()> &ready, int milliseconds) override
    {
        bool waitedOut = false;
        {
            std::unique_lock<std::mutex> locker(m_lock);
            if (!ready()) {
                block(locker, m_now + qMax(1, milliseconds), &ready);
                waitedOut = !ready();
            }
        }
        // As in sleep(): an idle tick's wait that nothing ended lets the test
        // thread run instead of spinning.
        if (waitedOut && milliseconds >= 100)
            QThread::msleep(1);
    }
    void waitForGuiThread(const std::function<bool()> &ready, int milliseconds) override
    {
        std::unique_lock<std::mutex> locker(m_lock);
        if (ready())
            return;
        if (m_guiThreadTakesPart) {
            block(locker, m_now + qMax(1, milliseconds), &ready);
            return;
        }
        // A GUI thread outside the virtual time paints in real time: the
        // clock stands still meanwhile, as it does while a thread works.
        m_changed.wait_for(locker, std::chrono::milliseconds(milliseconds), ready);
    }
    void wake() override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        moveOn();
        m_changed.notify_all();
    }
    //! From the application's thread, a test holding its GUI thread in the
    //! virtual time: the pacing thread's waits for paints then take time.
    void enter() override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        ++m_threads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_guiThreadTakesPart = true;
    }
    void leave() override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        --m_threads;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            m_guiThreadTakesPart = false;
        moveOn();
        m_changed.notify_all();
    }
    qint64 now() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_now;
    }

private:
    struct Waiter
    {
        qint64 until;
        const std::function<bool()> *ready;
    };
    void block(std::unique_lock<std::mutex> &locker, qint64 until, const std::function<bool()> *ready)
    {
        auto it = m_waiters.insert(m_waiters.end(), Waiter{until, ready});
        moveOn();
        m_changed.wait(locker, [&] { return m_now >= until || (ready && (*ready)()); });
        m_waiters.erase(it);
    }
    // With the lock held.
    void moveOn()
    {
        if (m_waiters.empty() || int(m_waiters.size()) < m_threads)
            return;
        qint64 next = m_waiters.front().until;
        for (const Waiter &waiter : m_waiters) {
            if (waiter.until <= m_now || (waiter.ready && (*waiter.ready)()))
                return;
            next = qMin(next, waiter.until);
        }
        m_now = next;
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::list<Waiter> m_waiters;
    qint64 m_now = 0;
    qint64 m_base = 0;
    int m_threads = 0;
    bool m_guiThreadTakesPart = false;
};
//! A player over an input, its transport left to the test.
class FakePlayer : public ControlInterface
{
public:
    FakePlayer(FrameInput *input, const Media::FrameRate &rate, bool live = false)
        : ControlInterface(nullptr), m_rate(rate), m_live(live)
    {
        setInput(input);
        setFrameCount(input ? input->frameCount() : 0);
    }
    // As every player: the pacing thread lets go before the fake's state goes.
    ~FakePlayer() override { detachFromPacer(); }
    bool isLive() override { return m_live; }
    State state() override { return Stopped; }
    bool isPlaying() override { return false; }
    double speed() override { return m_speed; }
    Media::FrameRate frameRate() override { return m_rate; }
    void toStart() override {}
    void toEnd() override {}
    void rewind() override {}
    void forward() override {}
    void framesBack(int) override {}
    void framesForward(int) override {}
    void stop() override {}
    void play() override {}
    void shuttle(double) override {}
    void seek(const Media::Timecode &) override {}
    using ControlInterface::seek;
    void jog(int) override {}
    void shutdown() override { ++shutdowns; }
    using ControlInterface::setView;

    std::atomic<double> m_speed{1.0};
    int shutdowns = 0;
    int stateEvents = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == StateChangeEvent::EventType)
            ++stateEvents;
    }

private:
    Media::FrameRate m_rate;
    bool m_live;
};

//! Frames whose luma is their index, with `channels` of sound at the given
//! sample values; positions past the end are refused unless it wraps.
class NumberedInput : public FrameInput
{
public:
    NumberedInput(int count, QVector<qint16> samples = {}, bool wraps = false)
        : m_count(count), m_samples(samples), m_wraps(wraps)
    {
    }
    int frameCount() override { return m_count; }
    int position() override { return m_position; }
    bool setPosition(int position) override
    {
        if (m_wraps)
            position = ((position % m_count) + m_count) % m_count;
        if (position < 0 || position >= m_count)
            return false;
        m_position = position;
        return true;
    }
    Media::Frame getFrame() override
    {
        m_picture = PlayerTestSupport::yuvPicture(16, 8, [this](int, int) {
            return QVector<int>{m_position, 128, 128};
        });
        Media::InterleavedAudio audio;
        if (!m_samples.isEmpty()) {
            m_audio = Media::OwnedInterleavedAudio(
                Media::AudioSpec(Media::AudioPacking::pcm16le, 48000, m_samples.size()), 1920);
            audio = m_audio.toInterleavedAudio();
            for (int i = 0; i < 1920; ++i)
                for (int c = 0; c < m_samples.size(); ++c)
                    audio.setSample(i, c, quint16(m_samples[c]));
        }
        return Media::Frame(m_picture.picture(), audio, Media::FrameAncData());
    }
    void refreshIndex() override {}

private:
    int m_count;
    QVector<qint16> m_samples;
    bool m_wraps;
    int m_position = 0;
    Media::OwnedPicture m_picture;
    Media::OwnedInterleavedAudio m_audio;
};

//! Numbered frames lent as a decoder lends its held buffers: each picture in a
//! block of its own, kept by the input until its next fetch and alive while
//! anybody holds it. Letting go of a block's last reference calls released
//! with the frame's luma, on the thread that let go, as handing a buffer back
//! to a decoder's pool runs there.
class ReleaseWatchInput : public NumberedInput
{
public:
    ReleaseWatchInput(int count, std::function<void(int luma)> released)
        : NumberedInput(count), m_released(std::move(released))
    {
    }
    Media::Frame getFrame() override
    {
        const Media::Frame frame = NumberedInput::getFrame();
        const auto copy = std::make_shared<Media::OwnedPicture>(Media::OwnedPicture::plainCopy(frame.picture()));
        const Mem::BlockPtr block = copy->wholeBuffer().blockRef().lock();
        if (!block)
            return Media::Frame();
        const int luma = position();
        const std::function<void(int)> released = m_released;
        m_lent = Mem::BlockPtr(block.get(), [copy, luma, released](Mem::Block *) { released(luma); });
        const Media::Picture &own = copy->picture();
        auto plane = [&](int i) { return Mem::Section(m_lent, own.plane(i).data().range()); };
        Media::Picture picture(own.packing(), own.dominance(), own.physicalDominance(), own.geometry(), plane(0),
                               own.plane(0).stride(), plane(1), own.plane(1).stride(), plane(2),
                               own.plane(2).stride());
        picture.setKeepsBufferWhileHeld(true);
        return Media::Frame(picture, frame.audio(), frame.ancData());
    }

private:
    std::function<void(int)> m_released;
    Mem::BlockPtr m_lent;
};

//! Records each picture it is offered with the clock's time.
class RecordingSink : public PictureSink
{
public:
    explicit RecordingSink(FakeClock *clock = nullptr) : m_clock(clock) {}
    void preparePicture(const Media::Picture &picture) override
    {
        const int luma = picture.isNull() ? -1 : int(picture.plane(0).data().constData()[0]);
        int cost = 0;
        {
            QMutexLocker locker(&lock);
            cost = preparing.value(luma, 0);
            prepared << luma;
        }
        if (cost > 0 && m_clock)
            m_clock->sleep(cost);
    }
    void offerPicture(const Media::Picture &picture) override
    {
        int hold = 0;
        // A picture not prepared before is prepared now, before it is shown.
        if (!picture.isNull()) {
            const int luma = int(picture.plane(0).data().constData()[0]);
            int cost = 0;
            {
                QMutexLocker locker(&lock);
                cost = prepared.removeAll(luma) > 0 ? 0 : preparing.value(luma, 0);
            }
            if (cost > 0 && m_clock)
                m_clock->sleep(cost);
        }
        {
            QMutexLocker locker(&lock);
            hashes << (picture.isNull() ? QString() : PlayerTestSupport::lumaMd5(picture));
            lumas << (picture.isNull() ? -1 : int(picture.plane(0).data().constData()[0]));
            times << (m_clock ? m_clock->now() : 0);
            if (!picture.isNull())
                hold = holds.value(lumas.last(), 0);
        }
        // The hand-over of these pictures keeps the pacing thread this long.
        if (hold > 0 && m_clock)
            m_clock->sleep(hold);
    }
    QStringList shownHashes()
    {
        QMutexLocker locker(&lock);
        QStringList shown;
        for (const QString &hash : hashes)
            if (!hash.isEmpty())
                shown << hash;
        return shown;
    }
    QList<int> shownLumas()
    {
        QMutexLocker locker(&lock);
        QList<int> shown;
        for (int luma : lumas)
            if (luma >= 0)
                shown << luma;
        return shown;
    }

    QMutex lock;
    QStringList hashes;
    QList<int> lumas;
    QList<qint64> times;
    //! Virtual milliseconds the hand-over of a picture (by luma) takes.
    QMap<int, int> holds;
    //! Virtual milliseconds the preparation of a picture (by luma) takes,
    //! and the pictures prepared and not yet offered.
    QMap<int, int> preparing;
    QList<int> prepared;

private:
    FakeClock *m_clock;
};

//! Keeps the ShowFrameEvents posted to it.
class EventTarget : public QObject
{
public:
    QList<qint64> frames;
    QList<Media::AudioLevels> levels;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() != ShowFrameEvent::EventType)
            return;
        const auto *show = static_cast<ShowFrameEvent *>(event);
        frames << (show->timecode().isValid() ? show->timecode().frames() : -1);
        levels << show->levels();
    }
};

//! Keeps a copy of every pushed buffer.
class RecordingAudioSystem : public AudioSystem
{
public:
    class Player : public AudioPlayer
    {
    public:
        explicit Player(RecordingAudioSystem *system) : m_system(system) {}
        bool init() override { return true; }
        void push(Media::InterleavedAudio audio) override
        {
            QMutexLocker locker(&m_system->lock);
            QVector<qint16> samples;
            for (int i = 0; i < audio.sampleCount(); ++i)
                for (int c = 0; c < audio.channelCount(); ++c)
                    samples << qint16(audio.getSample(i, c));
            m_system->pushes << samples;
        }
        void play() override {}
        qint64 stop() override { return 0; }
        void blockingPlayToFinishThenStop() override {}
        qint64 sampleSetsPlayed() override { return 0; }
        void setAutoPlayAfter(quint32) override {}

    private:
        RecordingAudioSystem *m_system;
    };

    AudioPlayer *createPlayer(Media::AudioSpec) override { return new Player(this); }

    QMutex lock;
    QList<QVector<qint16>> pushes;
};

} // namespace PlayerFakes
