#include "util/stoprequest.h"

#include <QThread>

#include <atomic>

namespace Util {

namespace {
std::atomic<bool> ending{ false };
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
    QThread *thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

} // namespace Util
