#pragma once

#include <atomic>

namespace Util {

//! Marks the run as ending (true) for every thread: from then on each retry pause,
//! HTTP wait and retry loop that asks stopRequested() gives up at once, so that no
//! worker keeps the process alive for a server that does not answer. The program
//! sets it once its window has gone; tests set it back.
void setRunEnding(bool ending);
bool runEnding();

//! Whether the calling thread should give up what it waits for: the thread was
//! asked to stop (QThread::requestInterruption, as a cancelled OffThreadCall or a
//! worker's owner does) or the run is ending.
bool stopRequested();

//! While it lives, stopRequested() on the constructing thread also answers
//! \a flag: another thread raises the flag to make the waits of this one give
//! up without ending the thread (a pacing thread's frame fetch when its
//! player is swapped). Scopes nest, each flag counting; a flag must outlive
//! its scope.
class StopScope
{
public:
    explicit StopScope(const std::atomic<bool> *flag);
    ~StopScope();
    StopScope(const StopScope &) = delete;
    StopScope &operator=(const StopScope &) = delete;

private:
    friend bool stopRequested();
    const std::atomic<bool> *m_flag;
    const StopScope *m_outer;
};

} // namespace Util
