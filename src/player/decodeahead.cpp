#include "player/decodeahead.h"

#include "media/heldpictures.h"
#include "player/controlinterface.h"
#include "player/pacingclock.h"
#include "player/serverwait.h"
#include "util/stoprequest.h"

#include <QThread>

#include <chrono>
#include <climits>

namespace
{

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 pictureBytes(const Media::Picture &picture)
{
    qint64 bytes = 0;
    for (int i = 0; i < picture.planeCount(); ++i)
        bytes += qint64(picture.plane(i).data().size());
    return bytes;
}

// How long a waiting thread looks again at flags raised without a wake().
constexpr int WaitSliceMs = 100;

} // namespace

DecodeAhead::DecodeAhead(PacingClock *clock, std::atomic<qint64> *stallStart, std::atomic<qint64> *serverSince)
    : m_clock(clock), m_stallStart(stallStart), m_serverSince(serverSince), m_depth(Media::PicturesDecodedAhead),
      // Enough blocks for copies that every picture the player holds has one
      // and one more is free.
      m_pool(Media::PicturesHeldByPlayer + 1)
{
}

DecodeAhead::~DecodeAhead()
{
    flush();
    if (!m_thread)
        return;
    {
        QMutexLocker locker(&m_lock);
        m_quit = true;
        m_started.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

DecodeAhead::Entry DecodeAhead::capture(ControlInterface *control, const Media::Frame &frame,
                                        Media::PicturePool *pool)
{
    Entry entry;
    entry.picture = frame.picture();
    if (pool && !frame.isNull()) {
        // The decoder writes its next picture over a buffer it does not lend;
        // the pool's copy is written again only once nobody holds it, which
        // lets the view hold it in turn instead of copying it once more.
        const bool lent = frame.picture().keepsBufferWhileHeld();
        entry.kept = pool->keep(frame.picture());
        if (!lent && !entry.kept.isNull())
            entry.kept.picture().setKeepsBufferWhileHeld(true);
        entry.picture = entry.kept.picture();
    }
    entry.hasPicture = !frame.isNull() && !entry.picture.isNull();
    entry.rate = control->frameRate();
    entry.fresh = entry.hasPicture && control->hasNewFrame();
    entry.fetchedAt = control->currentFrame();
    entry.position = entry.hasPicture ? entry.fetchedAt : -1;
    entry.frameCount = qint32(qBound<qint64>(0, control->frameCount(), INT_MAX));
    entry.playerSpeed = control->speed();
    entry.frameDelay = control->frameDelay();
    entry.timecode = control->currentTimecode();
    if (!frame.audio().isNull() && !frame.audio().data().isNull())
        entry.sound = Media::OwnedInterleavedAudio(frame.audio());
    return entry;
}

void DecodeAhead::start(ControlInterface *control)
{
    if (!control)
        return;
    if (!m_thread) {
        m_thread = QThread::create([this] { loop(); });
        m_thread->start();
    }
    // Counted before the reader runs: the clock must not move on while the
    // reader is about to fetch.
    m_clock->enter();
    QMutexLocker locker(&m_lock);
    m_control = control;
    m_stop = false;
    m_abortReads = false;
    m_fetching = true;
    m_started.wakeAll();
}

bool DecodeAhead::take(Entry *entry)
{
    {
        QMutexLocker locker(&m_lock);
        if (m_entries.empty())
            return false;
        *entry = std::move(m_entries.front());
        m_entries.pop_front();
        ++m_taken;
    }
    m_clock->wake();
    return true;
}

void DecodeAhead::release(Entry &&entry)
{
    bool reading = false;
    {
        QMutexLocker locker(&m_lock);
        m_released.push_back(std::move(entry));
        reading = m_fetching && !m_stop;
    }
    // Once the reader stopped nothing decodes: no pool's lock is held long,
    // and these go (after any the reader left) at once.
    if (reading)
        m_clock->wake();
    else
        dropReleased();
}

void DecodeAhead::dropReleased()
{
    std::deque<Entry> dropped;
    {
        QMutexLocker locker(&m_lock);
        dropped.swap(m_released);
    }
    while (!dropped.empty())
        dropped.pop_front();
}

bool DecodeAhead::hasEntry() const
{
    QMutexLocker locker(&m_lock);
    return !m_entries.empty();
}

bool DecodeAhead::full() const
{
    QMutexLocker locker(&m_lock);
    return int(m_entries.size()) >= m_depth;
}

bool DecodeAhead::idle() const
{
    QMutexLocker locker(&m_lock);
    return !m_fetching && m_entries.empty();
}

bool DecodeAhead::fetching() const
{
    QMutexLocker locker(&m_lock);
    return m_fetching;
}

int DecodeAhead::depth() const
{
    QMutexLocker locker(&m_lock);
    return m_depth;
}

bool DecodeAhead::flush(bool abortReads)
{
    if (abortReads)
        m_abortReads = true;
    m_stop = true;
    m_clock->wake();
    while (fetching())
        m_clock->waitFor([this] { return !fetching(); }, WaitSliceMs);
    std::deque<Entry> dropped;
    bool moved = false;
    {
        QMutexLocker locker(&m_lock);
        // The frames let go of are older than those still queued.
        dropped.swap(m_released);
        for (Entry &entry : m_entries)
            dropped.push_back(std::move(entry));
        m_entries.clear();
        moved = m_fetched > m_taken;
        m_fetched = 0;
        m_taken = 0;
    }
    while (!dropped.empty())
        dropped.pop_front();
    return moved;
}

void DecodeAhead::loop()
{
    // A flush makes the reads of a fetch under way give up (network waits).
    const Util::StopScope scope(&m_abortReads);
    const Cache::ServerWait::Watch serverWait(m_serverSince);
    QMutexLocker locker(&m_lock);
    for (;;) {
        while (!m_fetching && !m_quit)
            m_started.wait(&m_lock);
        if (m_quit)
            return;
        ControlInterface *control = m_control;
        locker.unlock();
        readRun(control);
        locker.relock();
        m_fetching = false;
        locker.unlock();
        m_clock->leave();
        m_clock->wake();
        locker.relock();
    }
}

void DecodeAhead::readRun(ControlInterface *control)
{
    // Frames let go of wake the reader too: it drops them while it waits.
    auto busy = [this] {
        QMutexLocker locker(&m_lock);
        return m_stop || int(m_entries.size()) < m_depth || !m_released.empty();
    };
    for (;;) {
        while (!busy())
            m_clock->waitFor(busy, WaitSliceMs);
        dropReleased();
        if (m_stop)
            return;
        if (full())
            continue;
        {
            QMutexLocker locker(&m_lock);
            ++m_fetched;
        }
        control->seek(1, true);
        if (*m_stallStart < 0)
            *m_stallStart = steadyMs();
        const Media::Frame frame = control->getFrame();
        Entry entry = capture(control, frame, &m_pool);
        if (entry.hasPicture)
            *m_stallStart = -1;
        // The reader stops where the pacing loop stops (the last frame) and at
        // a frame without picture: the loop decides what comes next.
        const bool last = !entry.hasPicture || entry.position >= entry.frameCount - 1;
        {
            QMutexLocker locker(&m_lock);
            if (m_stop)
                return;
            if (entry.hasPicture) {
                const qint64 bytes = qMax<qint64>(1, pictureBytes(entry.picture));
                m_depth = int(qBound<qint64>(1, MemoryBudget / bytes, Media::PicturesDecodedAhead));
            }
            m_entries.push_back(std::move(entry));
        }
        m_clock->wake();
        if (last)
            return;
    }
}
