#include "player/pacingclock.h"

#include "player/picturesink.h"

#include <QThread>

PictureSink::~PictureSink() = default;

Media::OwnedPicture PictureSink::copyOf(const Media::Picture &picture)
{
    if (picture.isNull())
        return Media::OwnedPicture();
    Media::OwnedPicture copy(picture);
    copy.picture().setAspectRatio(picture.aspectRatio());
    copy.picture().setYcbcrMatrix(picture.ycbcrMatrix());
    return copy;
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
