/*
 * Keeps one unowned pointer to the registered formats and clears it when that same object is
 * destroyed.
 */
#include "logging/logfileformats.h"

namespace Logging {

namespace {
LogFileFormats *registered = nullptr;
} // namespace

LogFileFormats::~LogFileFormats()
{
    if (registered == this)
        registered = nullptr;
}

LogFileFormats *LogFileFormats::instance()
{
    return registered;
}

void LogFileFormats::setInstance(LogFileFormats *formats)
{
    registered = formats;
}

} // namespace Logging
