/*
 * Answers stopRequested() from three sources in turn: the process-wide flag, the calling thread's
 * chain of StopScope objects, linked from the innermost outwards, and the interruption flag of its
 * QThread.
 */
#include "util/stoprequest.h"

#include <QThread>

#include <atomic>

namespace Util {

namespace {
std::atomic<bool> ending{ false };
thread_local const StopScope *innermost = nullptr;
}

void setRunEnding(bool value)
{
    ending.store(value, std::memory_order_release);
}

bool runEnding()
{
    return ending.load(std::memory_order_acquire);
}

bool stopRequested()
{
    if (runEnding())
        return true;
    for (const StopScope *scope = innermost; scope; scope = scope->m_outer) {
        if (scope->m_flag->load(std::memory_order_acquire))
            return true;
    }
    QThread *thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

StopScope::StopScope(const std::atomic<bool> *flag) : m_flag(flag), m_outer(innermost)
{
    innermost = this;
}

// Scopes must end in reverse order on their own thread, or innermost would point to a dead one.
StopScope::~StopScope()
{
    innermost = m_outer;
}

} // namespace Util
