#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace TestSupport {

//! The longest gap between the ticks of a 5 ms timer on the GUI thread while the
//! probe lives: how long the event loop was held (a frozen window) at worst.
class StallProbe
{
public:
    StallProbe()
    {
        m_clock.start();
        m_last = m_clock.elapsed();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(5);
    }

    //! Milliseconds; a gap still open counts too.
    qint64 worst() const { return qMax(m_worst, m_clock.elapsed() - m_last); }
    void reset()
    {
        m_worst = 0;
        m_last = m_clock.elapsed();
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_worst = qMax(m_worst, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

} // namespace TestSupport
