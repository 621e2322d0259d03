/*
 * Narrows imported log records to those that fit a target period, keeping their order.
 */
#include "logging/importfilter.h"

#include "media/timecodeperiod.h"

#include <QDebug>

namespace Logging {

QList<Kelm::LogEntryData> filterImported(QList<Kelm::LogEntryData> records, quint16 options,
                                         const Media::TimecodePeriod &period,
                                         const std::function<bool(const Kelm::LogEntryData &)> &matchesExisting)
{
    // For example, 0x0100 keeps absolute times and drops matches, while 0x0001 counts from the
    // period's start and keeps them.
    const bool absolute = (options >> 8) != 0;
    // Converted first, so that the offset and the bounds check work at the period's rate.
    Kelm::LogEntryData::convertTimes(records, period.start().frameRate());
    if (!absolute)
        Kelm::LogEntryData::offsetTimes(records, period.start());
    QList<Kelm::LogEntryData> taken;
    for (Kelm::LogEntryData &record : records) {
        // An invalid period sets no bounds.
        if (period.isValid() && !period.contains(record.inTime())) {
            qDebug() << "skipping entry at" << record.inTime().toString(0) << "as it is outside of bounds";
            continue;
        }
        if (!replacesMatches(options) && matchesExisting(record)) {
            qDebug() << "skipping entry at" << record.inTime().toString(0) << "as it is matched an existing entry time";
            continue;
        }
        record.clearModified();
        taken.append(record);
    }
    return taken;
}

} // namespace Logging
