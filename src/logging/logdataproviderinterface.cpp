/*
 * Gives the optional calls of the storage interface defaults that report no failure and no
 * refusal, and builds findStored() from fetchEntries() and readFailed(), so a provider has to keep
 * readFailed() current for the fetch it has just made.
 */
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

bool LogDataProviderInterface::readFailed() const
{
    return false;
}

int LogDataProviderInterface::findStored(int kind, int id, const QUuid &uuid)
{
    const QList<LogListEntry *> entries = fetchEntries(kind, id, QString());
    // A failed read sets -1, which also shuts the loop below: it takes a match only while found is
    // 0, so partial results never count.
    int found = readFailed() ? -1 : 0;
    for (const LogListEntry *entry : entries) {
        for (const Kelm::LogEntryData &record : entry->records()) {
            if (found == 0 && !uuid.isNull() && record.uuid() == uuid && record.logEntryID() >= 1)
                found = record.logEntryID();
        }
    }
    qDeleteAll(entries);
    return found;
}

QString LogDataProviderInterface::writeRefusal() const
{
    return QString();
}

bool LogDataProviderInterface::deletionRefused() const
{
    return false;
}

} // namespace Logging
