/*
 * Registers the logging resources once, on the first call.
 */
#include "logging/loggingresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE does not work inside a namespace, so this function stays global.
static void initLoggingQrc()
{
    Q_INIT_RESOURCE(logging);
}

namespace LoggingResources {

void initLoggingResources()
{
    static const bool done = (initLoggingQrc(), true);
    Q_UNUSED(done)
}

} // namespace LoggingResources
