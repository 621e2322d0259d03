#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>

//! A duration in calendar parts: years, months, days, hours, minutes and seconds.
//! Every part is -1 when unset; an interval with a negative part is invalid.
class TimeInterval
{
public:
    TimeInterval() = default;
    TimeInterval(qint32 years, qint32 months, qint32 days, qint32 hours, qint32 minutes, qint32 seconds)
        : years(years), months(months), days(days), hours(hours), minutes(minutes), seconds(seconds)
    {
    }

    //! Reads "YY-MM-DDTHH:MM:SS"; the time parts are carried into the larger ones.
    static TimeInterval fromString(const QString &text);
    //! The text form, or an empty text for an invalid interval.
    QString toString() const;
    bool isInvalid() const;
    //! Brings seconds, minutes and hours into their ranges by carrying into the next
    //! larger part; days, months and years are left as they are. A carry that would
    //! take a part out of the int32 range warns and leaves the unset interval.
    void normalise();

    bool operator==(const TimeInterval &other) const;
    bool operator!=(const TimeInterval &other) const { return !(*this == other); }

    qint32 years = -1;
    qint32 months = -1;
    qint32 days = -1;
    qint32 hours = -1;
    qint32 minutes = -1;
    qint32 seconds = -1;
};

QDataStream &operator<<(QDataStream &stream, const TimeInterval &interval);
QDataStream &operator>>(QDataStream &stream, TimeInterval &interval);

Q_DECLARE_METATYPE(TimeInterval)
