#pragma once

#include "search/searchfielddefinition.h"

#include <QDataStream>
#include <QMetaType>
#include <QVariant>

class QDebug;

namespace Search {

//! One criterion of a search: a field, how to match, and the value.
class Filter
{
public:
    Filter() = default;
    Filter(const SearchField &field, Match match, const QVariant &value);
    Filter(Field field, Match match, const QVariant &value);

    bool isValid() const { return match != MATCH_NONE; }
    //! The field's type, else the value's.
    int valueType() const;
    void setValue(const QVariant &newValue) { value = newValue; }
    bool operator==(const Filter &other) const
    {
        return field == other.field && match == other.match && value == other.value;
    }
    bool operator!=(const Filter &other) const { return !(*this == other); }

    //! "field", "match" and "search" (the value in the text form its type asks for).
    QVariant toJSON(int flags = 0) const;

    SearchField field;
    Match match = MATCH_NONE;
    QVariant value;
};

QDataStream &operator<<(QDataStream &stream, const Filter &filter);
//! The field read into a default search field.
QDataStream &operator>>(QDataStream &stream, Filter &filter);
QDebug operator<<(QDebug debug, const Filter &filter);

} // namespace Search

Q_DECLARE_METATYPE(Search::Filter)
