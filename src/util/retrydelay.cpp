#include "util/retrydelay.h"

#include "util/stoprequest.h"
#include "util/utilities.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <QDebug>
#include <QMutex>

namespace Util {

namespace {

QMutex sleeperMutex;

RetrySleeper &installedSleeper()
{
    static RetrySleeper sleeper;
    return sleeper;
}

RetryTimer &installedTimer()
{
    static RetryTimer timer;
    return timer;
}

// The client's sixth attempt is its last: its pauses grow no further.
constexpr quint32 lastRetry = 5;

} // namespace

quint32 retryDelay(quint32 retry, RetryMode mode)
{
    if (retry == 0) {
        qWarning() << "Unexpected value for retry.  Should be at least 1";
        retry = 1;
    }
    switch (mode) {
    case RetryLinear:
        return retry;
    case RetryDoubling:
        return quint32(1) << ((retry - 1) % 32);
    case RetryConstant:
    default:
        return 1;
    }
}

quint64 retryPauseSeconds(quint32 retry)
{
    return 5 * quint64(retryDelay(retry, RetryDoubling));
}

bool sleepBeforeRetry(quint32 retry)
{
    const quint64 seconds = retryPauseSeconds(retry);
    RetrySleeper sleeper;
    {
        QMutexLocker lock(&sleeperMutex);
        sleeper = installedSleeper();
    }
    if (stopRequested())
        return false;
    if (sleeper) {
        sleeper(seconds);
        return !stopRequested();
    }
    // A worker asked to stop (a cancelled sign-in, the end of the run) ends its pause early.
    const QDeadlineTimer deadline(qint64(qMin<quint64>(seconds, 24 * 3600)) * 1000);
    while (!deadline.hasExpired()) {
        if (stopRequested())
            return false;
        Util::msleep(static_cast<unsigned long>(qBound<qint64>(1, deadline.remainingTime(), 50)));
    }
    return !stopRequested();
}

RetrySleeper setRetrySleeper(RetrySleeper sleeper)
{
    QMutexLocker lock(&sleeperMutex);
    RetrySleeper previous = std::move(installedSleeper());
    installedSleeper() = std::move(sleeper);
    return previous;
}

void afterRetryPause(quint32 retry, QObject *context, std::function<void()> then)
{
    const quint64 seconds = retryPauseSeconds(qBound<quint32>(1, retry, lastRetry));
    RetryTimer timer;
    {
        QMutexLocker lock(&sleeperMutex);
        timer = installedTimer();
    }
    if (timer) {
        timer(seconds, context, std::move(then));
        return;
    }
    QTimer::singleShot(int(seconds * 1000), context, std::move(then));
}

RetryTimer setRetryTimer(RetryTimer timer)
{
    QMutexLocker lock(&sleeperMutex);
    RetryTimer previous = std::move(installedTimer());
    installedTimer() = std::move(timer);
    return previous;
}

} // namespace Util
