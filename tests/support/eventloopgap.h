#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace TestSupport {

//! Measures how long the event loop of the thread that makes it went without
//! running its timers: a window that waits for a server on that thread shows as
//! one long gap. A timer that should fire every millisecond notes each gap.
class EventLoopGap : public QObject
{
public:
    EventLoopGap()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
            ++m_ticks;
        });
        m_clock.start();
        m_timer.start();
    }

    //! The longest gap so far, in milliseconds, the one still open included.
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

} // namespace TestSupport
