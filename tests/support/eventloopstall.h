#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace TestSupport {

//! The longest time the calling thread's event loop went without turning while
//! the meter lived: a timer that fires every few milliseconds notes the longest
//! gap between two of its shots. A window that waits on a server or reads a
//! file on that thread shows here as a long gap.
class EventLoopStallMeter : public QObject
{
public:
    explicit EventLoopStallMeter(int intervalMs = 5)
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(intervalMs);
    }

    //! In milliseconds, the gap still open counted.
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace TestSupport
