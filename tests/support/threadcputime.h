#pragma once

#include <QtGlobal>

#include <ctime>

namespace TestSupport {

//! Processor time the calling thread has used so far, in ms. A bound on the
//! cost of work the test runs on its own thread holds against this on a busy
//! machine, where the wall clock also counts the time others had the core.
inline qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

//! Measures the calling thread's processor time from its construction.
class ThreadCpuTimer
{
public:
    ThreadCpuTimer() : m_start(threadCpuMs()) {}
    qint64 elapsed() const { return threadCpuMs() - m_start; }

private:
    qint64 m_start;
};

} // namespace TestSupport
