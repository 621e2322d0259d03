#include "util/timeinterval.h"

#include <QStringList>

namespace {

const int kRegistered = [] {
    qRegisterMetaType<TimeInterval>("TimeInterval");
    qRegisterMetaTypeStreamOperators<TimeInterval>("TimeInterval");
    return 0;
}();

void parseThree(const QString &text, QChar separator, qint32 &a, qint32 &b, qint32 &c)
{
    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return;
    qint32 *fields[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = parts.at(i).toInt(&ok, 10);
        *fields[i] = ok ? value : -1;
    }
}

void carry(qint32 &part, qint32 &larger, qint32 base)
{
    while (part >= base) {
        part -= base;
        ++larger;
    }
    while (part < 0) {
        part += base;
        --larger;
    }
}

} // namespace

TimeInterval TimeInterval::fromString(const QString &text)
{
    TimeInterval interval;
    const QStringList halves = text.split(QLatin1Char('T'));
    if (halves.size() == 2) {
        parseThree(halves.at(0), QLatin1Char('-'), interval.years, interval.months, interval.days);
        parseThree(halves.at(1), QLatin1Char(':'), interval.hours, interval.minutes, interval.seconds);
    }
    interval.normalise();
    return interval;
}

QString TimeInterval::toString() const
{
    if (isInvalid())
        return {};
    return QString::asprintf("%02d-%02d-%02dT%02d:%02d:%02d", years, months, days, hours, minutes, seconds);
}

bool TimeInterval::isInvalid() const
{
    return years < 0 || months < 0 || days < 0 || hours < 0 || minutes < 0 || seconds < 0;
}

void TimeInterval::normalise()
{
    carry(seconds, minutes, 60);
    carry(minutes, hours, 60);
    carry(hours, days, 24);
}

bool TimeInterval::operator==(const TimeInterval &other) const
{
    return years == other.years && months == other.months && days == other.days && hours == other.hours
        && minutes == other.minutes && seconds == other.seconds;
}

QDataStream &operator<<(QDataStream &stream, const TimeInterval &interval)
{
    return stream << interval.years << interval.months << interval.days << interval.hours << interval.minutes
                  << interval.seconds;
}

QDataStream &operator>>(QDataStream &stream, TimeInterval &interval)
{
    return stream >> interval.years >> interval.months >> interval.days >> interval.hours >> interval.minutes
        >> interval.seconds;
}
