#include "player/pacingclock.h"

#include "player/picturesink.h"

#include <QThread>

PictureSink::~PictureSink() = default;

Media::OwnedPicture PictureSink::copyOf(const Media::Picture &picture)
{
    if (picture.isNull())
        return Media::OwnedPicture();
    // A decoder that keeps a held buffer lends it: the view holds the block
    // until it shows the next picture, and the decoder takes another meanwhile.
    Media::OwnedPicture held = Media::OwnedPicture::holding(picture);
    if (!held.isNull())
        return held;
    return Media::OwnedPicture::plainCopy(picture);
}

PacingClock::~PacingClock() = default;

void PacingClock::restart()
{
    m_timer.restart();
}

qint64 PacingClock::elapsed() const
{
    return m_timer.isValid() ? m_timer.elapsed() : 0;
}

void PacingClock::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(unsigned(milliseconds));
}

void PacingClock::waitFor(const std::function<bool()> &ready, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    QMutexLocker locker(&m_lock);
    while (!ready()) {
        const qint64 left = milliseconds - waited.elapsed();
        if (left <= 0)
            return;
        m_changed.wait(&m_lock, quint64(left));
    }
}

void PacingClock::wake()
{
    // Taken so that a waiter between its ready() and its wait is not passed by.
    QMutexLocker locker(&m_lock);
    m_changed.wakeAll();
}
