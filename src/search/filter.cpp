/*
 * Gives a search criterion its outward forms: a JSON map for the search service, a binary stream
 * for saving, and a debug line. JSON carries the value converted by the field's type, while the
 * stream keeps the variant itself. Both stream operators must keep the order field, match, value.
 */
#include "search/filter.h"

#include "util/variantstream.h"

#include <QColor>
#include <QDateTime>
#include <QDebug>

namespace Search {

namespace {

// Runs during static initialisation, so that a QVariant holding a Filter can be streamed; without
// the registered operators QVariant could not save or load it.
[[maybe_unused]] const int registered = [] {
    qRegisterMetaType<Filter>("Search::Filter");
    qRegisterMetaTypeStreamOperators<Filter>("Search::Filter");
    return 0;
}();

//! The value as the search service reads it for a field type.
QVariant searchValue(const QVariant &value, int type)
{
    if (value.isNull())
        return value;
    switch (type) {
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : value;
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.isValid() ? QVariant(time.toString(Qt::ISODate)) : value;
    }
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // Times go out in UTC: 14:00 at two hours ahead becomes 12:00 with a trailing Z. A value
        // holding only a time makes no valid date-time and is sent below as a bare time,
        // unshifted.
        if (dateTime.isValid())
            return dateTime.toUTC().toString(Qt::ISODate);
        const QTime time = value.toTime();
        return time.isValid() ? QVariant(time.toString(Qt::ISODate)) : value;
    }
    case QMetaType::QColor: {
        const QColor color = value.canConvert<QColor>() ? value.value<QColor>() : QColor();
        // name() gives the #rrggbb form, so pure red is #ff0000 and any transparency is dropped.
        return color.isValid() ? QVariant(color.name()) : value;
    }
    default:
        return value;
    }
}

} // namespace

Filter::Filter(const SearchField &field, Match match, const QVariant &value)
    : field(field), match(match), value(value)
{
}

Filter::Filter(Field fixed, Match match, const QVariant &value) : field(fixed), match(match), value(value) {}

int Filter::valueType() const
{
    return field.type != 0 ? field.type : value.userType();
}

QVariant Filter::toJSON(int flags) const
{
    QVariantMap json;
    json.insert(QStringLiteral("field"), field.toJSON(flags));
    json.insert(QStringLiteral("match"), matchAsString(match));
    // The field's own type decides here, not valueType(): with type 0 the value passes unchanged,
    // even when it is a date.
    json.insert(QStringLiteral("search"), searchValue(value, field.type));
    return json;
}

QDataStream &operator<<(QDataStream &stream, const Filter &filter)
{
    return stream << filter.field << qint32(filter.match) << filter.value;
}

QDataStream &operator>>(QDataStream &stream, Filter &filter)
{
    // Reading into locals leaves the caller's filter untouched when the stream ends early or is
    // corrupt.
    SearchField field;
    qint32 match = 0;
    QVariant value;
    stream >> field >> match;
    // Saved searches come back from settings files and databases: the value's
    // lists are read with checked counts, not Qt's reserve-what-is-announced.
    Util::readVariant(stream, value);
    if (stream.status() != QDataStream::Ok)
        return stream;
    filter.field = field;
    filter.match = Match(match);
    filter.value = value;
    return stream;
}

QDebug operator<<(QDebug debug, const Filter &filter)
{
    QDebugStateSaver saver(debug);
    debug << "Filter:" << filter.field << matchAsString(filter.match) << filter.value;
    return debug;
}

} // namespace Search
