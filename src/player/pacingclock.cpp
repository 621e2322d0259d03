#include "player/pacingclock.h"

#include "player/picturesink.h"

#include <QThread>

PictureSink::~PictureSink() = default;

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
