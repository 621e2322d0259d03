/*
 * Holds for each thread a pointer to the start time its innermost Watch was given; reads set and
 * clear that value atomically.
 */
#include "player/serverwait.h"

#include <chrono>

namespace Cache {

namespace {
thread_local ServerWait::Since *t_since = nullptr;
} // namespace

ServerWait::Watch::Watch(Since *since) : m_outer(t_since)
{
    t_since = since;
}

ServerWait::Watch::~Watch()
{
    t_since = m_outer;
}

void ServerWait::reading()
{
    if (!t_since)
        return;
    qint64 unset = -1;
    // An earlier read still unanswered keeps its start.
    t_since->compare_exchange_strong(unset, nowMs());
}

void ServerWait::answered()
{
    if (t_since)
        t_since->store(-1);
}

qint64 ServerWait::awaitedForMs(const Since &since, qint64 nowMs)
{
    // Loaded once, so the test and the subtraction see the same value: a start of 1000 at 1500
    // gives 500, at 900 gives 0.
    const qint64 start = since.load();
    return start < 0 ? 0 : qMax<qint64>(0, nowMs - start);
}

qint64 ServerWait::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace Cache
