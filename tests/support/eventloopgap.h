#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace TestSupport {

//! The longest a test lets the GUI thread stand still while a service, a file or
//! a database is slow, failing or silent. Far above what a loaded machine costs a
//! thread between two turns (half a second at a load of 26 to 43 on 8 cores), and
//! far below the shortest wait the faults these tests catch put the window
//! through: the shared back-off's first pause (5 s), a request's time-out (60 s),
//! or a stand-in that holds its answer longer than twice this.
constexpr qint64 guiStallLimitMs = 2000;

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
