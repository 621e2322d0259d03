#include "util/retrydelay.h"

#include "util/utilities.h"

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

void sleepBeforeRetry(quint32 retry)
{
    const quint64 seconds = retryPauseSeconds(retry);
    RetrySleeper sleeper;
    {
        QMutexLocker lock(&sleeperMutex);
        sleeper = installedSleeper();
    }
    if (sleeper)
        sleeper(seconds);
    else
        Util::sleep(static_cast<unsigned long>(seconds));
}

RetrySleeper setRetrySleeper(RetrySleeper sleeper)
{
    QMutexLocker lock(&sleeperMutex);
    RetrySleeper previous = std::move(installedSleeper());
    installedSleeper() = std::move(sleeper);
    return previous;
}

} // namespace Util
