/*
 * Reads a job's repeat and start settings from a variant map and writes them back. A value that is
 * no map reads as an empty one, so the reader ends with the repeat settings cleared and an invalid
 * start date.
 */
#include "data/ingestjobschedule.h"

#include "data/ingestjson_p.h"

namespace Ingest {

bool JobSchedule::fromJSON(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    repeatCount = 0;
    repeatCurrent = 0;
    repeatInterval = TimeInterval();
    if (map.contains(QStringLiteral("repeat_interval")))
        repeatInterval = TimeInterval::fromString(map.value(QStringLiteral("repeat_interval")).toString());
    json::readInt(map, "repeat_count", repeatCount);
    json::readInt(map, "repeat_current", repeatCurrent);
    startDate = QDate::fromString(map.value(QStringLiteral("start_date")).toString(), Qt::ISODate);
    return true;
}

QVariant JobSchedule::toJSON() const
{
    QVariantMap map;
    // The counts travel with the interval: without a usable one they are left out, and reading
    // that map back gives 0 for both.
    if (!repeatInterval.isInvalid()) {
        map.insert(QStringLiteral("repeat_interval"), repeatInterval.toString());
        map.insert(QStringLiteral("repeat_count"), repeatCount);
        map.insert(QStringLiteral("repeat_current"), repeatCurrent);
    }
    map.insert(QStringLiteral("start_date"), startDate.isValid() ? QVariant(startDate.toString(Qt::ISODate)) : QVariant());
    return map;
}

} // namespace Ingest
