#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

namespace Util {

//! Growth rule of retryDelay. Values outside the enumeration behave as RetryConstant.
enum RetryMode { RetryConstant = 0, RetryLinear = 1, RetryDoubling = 2 };

//! Delay factor before retry n (counted from 1); n = 0 warns and counts as 1.
quint32 retryDelay(quint32 retry, RetryMode mode);

//! Seconds the shared back-off pauses before retry n: 5 × retryDelay(n, RetryDoubling).
quint64 retryPauseSeconds(quint32 retry);

//! Blocks the calling thread for the shared back-off before retry n, through the
//! installed sleep function; the real sleep ends early on a thread asked to stop
//! (QThread::requestInterruption, as a cancelled OffThreadCall does) and when the
//! run ends (Util::stopRequested). Returns false when the pause ended that way:
//! the caller gives up instead of trying again.
bool sleepBeforeRetry(quint32 retry);

using RetrySleeper = std::function<void(quint64 seconds)>;

//! Replaces the function that sleepBeforeRetry sleeps through and returns the previous
//! one; an empty function restores the real sleep. Tests install a recorder here so
//! that no retry loop ever sleeps for seconds.
RetrySleeper setRetrySleeper(RetrySleeper sleeper);

//! For a thread that serves other work while a failed call waits to be tried again:
//! runs \a then on \a context's thread (the calling thread, which runs an event
//! loop) once the shared back-off before retry n has passed, without blocking it.
//! Retries past the client's last (the fifth) wait as long as that one. Nothing
//! runs when \a context goes first.
void afterRetryPause(quint32 retry, QObject *context, std::function<void()> then);

using RetryTimer = std::function<void(quint64 seconds, QObject *context, std::function<void()> then)>;

//! Replaces the timer afterRetryPause waits through and returns the previous one;
//! an empty function restores the real timer. Tests install one that runs the
//! pauses on a clock of their own.
RetryTimer setRetryTimer(RetryTimer timer);

} // namespace Util
