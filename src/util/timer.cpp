/*
 * Measures elapsed time from a start mark and writes it to the debug log. Starting stores a clock
 * reading, and laps, intervals and the final report subtract it from a fresh one. The destructor
 * makes the final report unless it was made earlier. One clock function serves the timers of the
 * whole process, so replacing it while a timer runs would subtract readings of two different
 * clocks.
 */
#include "util/timer.h"

#include <QDebug>
#include <QElapsedTimer>

#include <atomic>

namespace {

qint64 monotonicNs()
{
    static QElapsedTimer origin = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return origin.nsecsElapsed();
}

std::atomic<Timer::Clock> g_clock{&monotonicNs};

void debugText(const QString &text)
{
    qDebug() << text.toLocal8Bit().constData();
}

} // namespace

Timer::Timer(const QString &name, int thresholdMs, bool enable) : m_name(name), m_threshold(thresholdMs)
{
    Timer::start(enable);
}

Timer::Timer(const QString &name, bool enable) : m_name(name)
{
    Timer::start(enable);
}

Timer::~Timer()
{
    log();
}

void Timer::setClock(Clock clock)
{
    g_clock = clock ? clock : &monotonicNs;
}

void Timer::startClock()
{
    m_startNs = g_clock.load()();
}

qint64 Timer::elapsedNs() const
{
    return m_startNs < 0 ? 0 : g_clock.load()() - m_startNs;
}

void Timer::start(bool enable)
{
    m_lapMark = 0;
    m_enabled = enable;
    if (!enable) {
        m_startNs = -1;
        return;
    }
    if (!m_name.isEmpty())
        debugText(QStringLiteral("\n >> TIMER: %1\n").arg(m_name));
    // The clock is read after the message is printed, so the cost of logging is not measured.
    startClock();
}

void Timer::interval(const QString &label)
{
    if (!m_enabled)
        return;
    const qint64 ns = elapsedNs();
    debugText(QStringLiteral("INTERVAL: %1 (%2) - %3 ms or %4 ns\n")
                  .arg(m_name, label)
                  .arg(qint32(ns / 1000000))
                  .arg(ns));
}

void Timer::interval()
{
    if (!m_enabled)
        return;
    const qint64 ns = elapsedNs();
    debugText(QStringLiteral("INTERVAL: %1 - %2 ms or %3 ns\n").arg(m_name).arg(qint32(ns / 1000000)).arg(ns));
}

int Timer::lap()
{
    if (!m_enabled)
        return -1;
    // Both marks are whole milliseconds since the start, so rounding does not add up over laps:
    // readings at 10.6 and 20.9 ms give laps of 10 and 10.
    const int now = elapsedMs();
    const int lapped = now - m_lapMark;
    m_lapMark = now;
    return lapped;
}

int Timer::elapsedMs() const
{
    return m_enabled ? qint32(elapsedNs() / 1000000) : -1;
}

void Timer::log()
{
    if (!m_enabled)
        return;
    if (!m_reported && !m_name.isEmpty()) {
        const qint64 ns = elapsedNs();
        const qint32 ms = qint32(ns / 1000000);
        if (m_threshold >= 0) {
            // The fraction is cut off first: 5.9 ms counts as 5 and stays silent with a threshold
            // of 5.
            if (ms > m_threshold)
                debugText(QStringLiteral("TIMER: %1 took %2 ms or %3 ns\n").arg(m_name).arg(ms).arg(ns));
        } else {
            debugText(QStringLiteral("\n << TIMER: %1 took %2 ms or %3 ns\n").arg(m_name).arg(ms).arg(ns));
        }
    }
    // Set even when the threshold or an empty name kept the report silent, so a later call adds
    // nothing.
    m_reported = true;
}
