/*
 * Counts milliseconds from the first call, on one timer shared by all callers.
 */
#include "ingest/monotonicclock.h"

#include <QElapsedTimer>

namespace Ingest {

qint64 monotonicMs()
{
    // Started once, by whichever call comes first; initialisation of a local static is thread-safe
    // in C++11 and later.
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace Ingest
