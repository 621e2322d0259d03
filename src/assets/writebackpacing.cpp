#include "assets/writebackpacing.h"

#include "util/usernotices.h"

#include <QElapsedTimer>
#include <QMutex>

namespace Kelm {

namespace {
QMutex clockMutex;
WriteBackPacing::Clock clock;

qint64 realNow()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}
} // namespace

WriteBackPacing::Clock WriteBackPacing::setClock(Clock replacement)
{
    QMutexLocker lock(&clockMutex);
    Clock previous = std::move(clock);
    clock = std::move(replacement);
    return previous;
}

qint64 WriteBackPacing::now()
{
    Clock current;
    {
        QMutexLocker lock(&clockMutex);
        current = clock;
    }
    return current ? current() : realNow();
}

bool WriteBackPacing::due() const
{
    // The clock is read only after a failure: a pass over many clips that write
    // well costs one load each.
    return m_failures.load(std::memory_order_acquire) == 0
        || m_signInsAtFailure.load(std::memory_order_acquire) != Util::UserNotices::signIns()
        || now() >= m_next.load(std::memory_order_acquire);
}

qint64 WriteBackPacing::failed()
{
    const int failures = m_failures.load(std::memory_order_relaxed);
    const qint64 delay = qMin(firstDelayMs << qMin(failures, 15), lastDelayMs);
    // The time first, then the count that makes due() read it.
    m_next.store(now() + delay, std::memory_order_release);
    m_signInsAtFailure.store(Util::UserNotices::signIns(), std::memory_order_release);
    // Counted no further than the last delay needs: the shift stays in range.
    m_failures.store(qMin(failures + 1, 16), std::memory_order_release);
    return delay;
}

void WriteBackPacing::succeeded()
{
    m_failures.store(0, std::memory_order_release);
}

} // namespace Kelm
