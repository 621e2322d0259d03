#include "logging/logdataproviderinterface.h"

namespace Logging {

LogDataProviderInterface::LogDataProviderInterface(QObject *parent) : QObject(parent)
{
}

LogDataProviderInterface::~LogDataProviderInterface() = default;

void LogDataProviderInterface::open(const Media::FrameRate &rate)
{
    Q_UNUSED(rate);
}

LogListEntry *LogDataProviderInterface::fetchEntry(int kind, int dbId, bool withCustom)
{
    Q_UNUSED(kind);
    Q_UNUSED(dbId);
    Q_UNUSED(withCustom);
    return nullptr;
}

} // namespace Logging
