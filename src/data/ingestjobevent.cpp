/*
 * Converts job events to and from JSON maps, singly and as lists. The severity is a number in
 * memory and a word in JSON, translated both ways through one table.
 */
#include "data/ingestjobevent.h"

#include "data/ingestjson_p.h"
#include "data/listrule.h"
#include "data/systemdata.h"

#include <QDebug>

namespace Ingest {

namespace {

// The position is the number in JobEvent::Severity, so "warning" must stay at index 2. A new entry
// also needs the bounds of 4 and the last index 3 below adjusted.
const char *const severityNames[] = { "none", "info", "warning", "error" };

} // namespace

JobEvent::JobEvent(qint32 severity, const QString &description, const QString &type)
    : severity(severity), messageKey(QStringLiteral("UNKNOWN_MESSAGE_KEY")), description(description),
      time(QDateTime::currentDateTimeUtc()), type(type)
{
}

bool JobEvent::fromJSON(const QVariant &value)
{
    *this = JobEvent();
    const QVariantMap map = value.toMap();
    const QString severityText = map.value(QStringLiteral("severity")).toString();
    // A match breaks out before the check for the last index, so the message appears just when
    // none of the four words fits. A missing key gives an empty text and ends there too, with the
    // severity still None from the reset.
    for (int i = 0; i < 4; ++i) {
        if (severityText == QLatin1String(severityNames[i])) {
            severity = i;
            break;
        }
        if (i == 3)
            qDebug() << "Unknown ingest job event severity" << severityText;
    }
    json::readText(map, "message_key", messageKey);
    json::readText(map, "description", description);
    json::readText(map, "type", type);
    json::readTimecode(map, "timecode", timecode);
    if (map.contains(QStringLiteral("time")))
        time = Kelm::SystemData::dateTimeFromJSON(map.value(QStringLiteral("time")).toString());
    return true;
}

QVariant JobEvent::toJSON() const
{
    QVariantMap map;
    // The range check keeps the index inside the table, since the severity is a plain integer that
    // can hold other values.
    if (severity >= 0 && severity < 4) {
        map.insert(QStringLiteral("severity"), QString::fromLatin1(severityNames[severity]));
    } else {
        qDebug() << "Unknown ingest job event severity" << severity;
        map.insert(QStringLiteral("severity"), QStringLiteral("unkown"));
    }
    map.insert(QStringLiteral("message_key"), messageKey);
    map.insert(QStringLiteral("description"), description);
    json::writeTimecode(map, "timecode", timecode);
    // A default event has a null time and so writes no "time" key.
    if (!time.isNull())
        map.insert(QStringLiteral("time"), Kelm::SystemData::dateTimeToJSON(time));
    if (!type.isEmpty())
        map.insert(QStringLiteral("type"), type);
    return map;
}

QList<JobEvent> JobEvent::listFromJSON(const QVariant &value)
{
    return Kelm::readRecords<JobEvent>(value, [](JobEvent &event, const QVariant &element) {
        return event.fromJSON(element);
    });
}

QVariantList JobEvent::listToJSON(const QList<JobEvent> &events)
{
    QVariantList list;
    for (const JobEvent &event : events)
        list.append(event.toJSON());
    return list;
}

} // namespace Ingest
