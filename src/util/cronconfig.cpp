/*
 * Checks five-field cron texts, turns them into value lists and writes such lists back as text. A
 * Config made from a text runs validate first and calls parseField only on pieces that passed, so
 * the parser needs no error path. The table of ranges drives the checks, the expansion of steps
 * and their recognition in fieldText, and its rows must stay in the order of Config::Field.
 */
#include "util/cronconfig.h"

#include <QStringList>
#include <QVector>

namespace Cron {

namespace {

struct Range
{
    int lowest;
    int highest;
};

constexpr Range ranges[Config::FieldCount] = { { 0, 59 }, { 0, 23 }, { 1, 31 }, { 1, 12 }, { 0, 6 } };

const int metaTypeId = qRegisterMetaType<Cron::Config>("Cron::Config");

// Digits only: toInt alone would also accept "+5" and " 5".
bool readNumber(const QString &text, int *value)
{
    // Nine digits at most keep the number within an int; an empty text is refused too, so "1,,2"
    // fails as a list.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = text.toInt();
    return true;
}

bool inRange(int value, Config::Field index)
{
    return value >= ranges[index].lowest && value <= ranges[index].highest;
}

bool validPiece(const QString &piece, Config::Field index)
{
    if (piece == QLatin1String("*"))
        return true;
    int value = 0;
    // A step of 0 is refused because stepSeries would never reach the end of the range with it.
    if (piece.startsWith(QLatin1String("*/")))
        return readNumber(piece.mid(2), &value) && value != 0 && inRange(value, index);
    const QStringList numbers = piece.split(QLatin1Char(','));
    for (const QString &number : numbers) {
        if (!readNumber(number, &value) || !inRange(value, index))
            return false;
    }
    return true;
}

QList<int> stepSeries(int step, Config::Field index)
{
    QList<int> values;
    for (int value = ranges[index].lowest; value <= ranges[index].highest; value += step)
        values.append(value);
    return values;
}

} // namespace

Config::Config() = default;

Config::Config(const QString &text) : m_fromText(true), m_text(text)
{
    Q_UNUSED(metaTypeId);
    m_valid = validate(text);
    if (!m_valid)
        return;
    const QStringList pieces = text.split(QLatin1Char(' '));
    for (int i = 0; i < FieldCount; ++i)
        m_fields[i] = parseField(pieces.at(i), Field(i));
}

QString Config::toString() const
{
    // A default config has neither a text nor m_fromText, so its five empty lists come out as "* *
    // * * *".
    if (!m_text.isEmpty() || (m_fromText && !m_valid))
        return m_text;
    QStringList pieces;
    for (int i = 0; i < FieldCount; ++i)
        pieces << fieldText(m_fields[i], Field(i));
    return pieces.join(QLatin1Char(' '));
}

bool Config::validate(const QString &text)
{
    // Empty pieces are kept by split, so a doubled space gives a sixth piece and fails.
    const QStringList pieces = text.split(QLatin1Char(' '));
    if (pieces.size() != FieldCount)
        return false;
    for (int i = 0; i < FieldCount; ++i) {
        if (!validPiece(pieces.at(i), Field(i)))
            return false;
    }
    return true;
}

QList<int> Config::parseField(const QString &piece, Field index)
{
    if (piece == QLatin1String("*"))
        return {};
    if (piece.startsWith(QLatin1String("*/")))
        return stepSeries(piece.mid(2).toInt(), index);
    QList<int> values;
    const QStringList numbers = piece.split(QLatin1Char(','));
    for (const QString &number : numbers)
        values.append(number.toInt());
    return values;
}

QString Config::fieldText(const QList<int> &values, Field index)
{
    if (values.isEmpty())
        return QStringLiteral("*");
    if (values.size() == 1)
        return QString::number(values.first());
    const int step = values.at(1) - values.at(0);
    if (values.first() == ranges[index].lowest && step > 0 && values == stepSeries(step, index))
        return QStringLiteral("*/%1").arg(step);
    QStringList numbers;
    for (const int value : values)
        numbers << QString::number(value);
    return numbers.join(QLatin1Char(','));
}

int Config::lowest(Field index)
{
    return ranges[index].lowest;
}

int Config::highest(Field index)
{
    return ranges[index].highest;
}

} // namespace Cron
