/*
 * Converts time intervals between text, their six parts and a data stream. fromString() splits the
 * text at the T, reads three numbers from each half and passes the result through normalise(),
 * which carries seconds up into days. The stream operators transfer the parts as they are, without
 * normalising.
 */
#include "util/timeinterval.h"

#include <QDebug>
#include <QStringList>

#include <limits>

namespace {

// The initialiser runs while static objects are set up, which registers the type without any
// explicit call.
const int kRegistered = [] {
    qRegisterMetaType<TimeInterval>("TimeInterval");
    qRegisterMetaTypeStreamOperators<TimeInterval>("TimeInterval");
    return 0;
}();

// A text without exactly three parts leaves the outputs unchanged; a part that is not a decimal
// integer becomes -1.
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

// Moves whole units of \a base from \a part into \a larger with floor division,
// so a negative part borrows. 64 bits hold any carry out of int32 parts.
void carry(qint64 &part, qint64 &larger, qint64 base)
{
    // Division truncates toward zero, hence the correction for a negative rest: -90 seconds give
    // -1 and -30 at first, then -2 minutes and 30 seconds.
    qint64 units = part / base;
    part %= base;
    if (part < 0) {
        part += base;
        --units;
    }
    larger += units;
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
    qint64 s = seconds;
    qint64 m = minutes;
    qint64 h = hours;
    qint64 d = days;
    // Each carry feeds the next, so the order must run from the smallest unit up: 3725 seconds
    // become 62 minutes 5 seconds, then 1 hour 2 minutes. Days are not carried into months, whose
    // lengths vary.
    carry(s, m, 60);
    carry(m, h, 60);
    carry(h, d, 24);
    // Only the days can leave the 32-bit range, as the other parts are now below their base.
    if (d >= std::numeric_limits<qint32>::min() && d <= std::numeric_limits<qint32>::max()) {
        seconds = qint32(s);
        minutes = qint32(m);
        hours = qint32(h);
        days = qint32(d);
        return;
    }
    qWarning() << "TimeInterval::normalise - interval out of range:" << years << months << days << hours << minutes
               << seconds;
    *this = TimeInterval();
}

// Compares part by part, so 60 seconds and 1 minute are equal only once both are normalised.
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

// Must read the parts in the order in which operator<< writes them.
QDataStream &operator>>(QDataStream &stream, TimeInterval &interval)
{
    return stream >> interval.years >> interval.months >> interval.days >> interval.hours >> interval.minutes
        >> interval.seconds;
}
