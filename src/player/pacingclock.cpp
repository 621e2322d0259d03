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
