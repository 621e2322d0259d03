#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace Cron {

//! A five-field cron schedule (minute, hour, day of month, month, day of week), kept
//! as its text and as value lists; an empty list stands for "*". Schedules are stored
//! and exchanged as values; nothing evaluates them against a date.
class Config
{
public:
    enum Field { Minute = 0, Hour = 1, DayOfMonth = 2, Month = 3, DayOfWeek = 4, FieldCount = 5 };

    Config();
    explicit Config(const QString &text);

    bool isValid() const { return m_valid; }
    QString text() const { return m_text; }
    QList<int> minutes() const { return m_fields[Minute]; }
    QList<int> hours() const { return m_fields[Hour]; }
    QList<int> daysOfMonth() const { return m_fields[DayOfMonth]; }
    QList<int> months() const { return m_fields[Month]; }
    QList<int> daysOfWeek() const { return m_fields[DayOfWeek]; }
    QList<int> field(Field index) const { return m_fields[index]; }

    //! The text the config was made from, even when it did not validate, so that a
    //! stored schedule is written back as it was read; a default config (and one made
    //! from an empty valid text) gives the text rebuilt from the lists.
    QString toString() const;

    static bool validate(const QString &text);
    static QList<int> parseField(const QString &piece, Field index);
    static QString fieldText(const QList<int> &values, Field index);
    static int lowest(Field index);
    static int highest(Field index);

private:
    bool m_valid = false;
    bool m_fromText = false;
    QString m_text;
    QList<int> m_fields[FieldCount];
};

} // namespace Cron

Q_DECLARE_METATYPE(Cron::Config)
