/*
 * Returns free heap memory to the system from a pool thread, started by a timer on the owner's
 * thread.
 */
#include "util/heaptrim.h"

#include <QRunnable>
#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Util {

struct HeapTrim::State
{
    std::atomic<bool> running{ false };
    std::atomic<int> trims{ 0 };
};

HeapTrim::HeapTrim(int intervalMs, QObject *parent) : QObject(parent), m_state(std::make_shared<State>())
{
    // An interval of 0 would fire on every pass of the event loop.
    m_timer.setInterval(qMax(1, intervalMs));
    connect(&m_timer, &QTimer::timeout, this, &HeapTrim::start);
    m_timer.start();
}

// A trim still running ends on its own: it holds only the shared state.
HeapTrim::~HeapTrim() = default;

bool HeapTrim::trimNow()
{
#if defined(__GLIBC__)
    return malloc_trim(0) == 1;
#else
    return false;
#endif
}

bool HeapTrim::limitArenas(int arenas)
{
    // Checked before mallopt(), which would otherwise override the user's setting.
    if (qEnvironmentVariableIsSet("MALLOC_ARENA_MAX")
        || qEnvironmentVariable("GLIBC_TUNABLES").contains(QLatin1String("arena_max")))
        return false;
#if defined(__GLIBC__)
    return mallopt(M_ARENA_MAX, qMax(1, arenas)) == 1;
#else
    Q_UNUSED(arenas);
    return false;
#endif
}

int HeapTrim::trims() const
{
    return m_state->trims.load();
}

void HeapTrim::start()
{
    // A tick that finds a trim queued or running is dropped, not postponed.
    if (m_state->running.exchange(true))
        return;
    // The task captures this copy instead of the object, which may be destroyed before the task
    // runs.
    std::shared_ptr<State> state = m_state;
    QThreadPool::globalInstance()->start(QRunnable::create([state] {
        trimNow();
        ++state->trims;
        state->running.store(false);
    }));
}

} // namespace Util
