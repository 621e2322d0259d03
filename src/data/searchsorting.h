#pragma once

#include "data/searchfield.h"

#include <QVariant>

namespace Search {

//! The sort order of a cached search; also a setting of a metadata template.
struct Sorting
{
    int fixedField = NO_FIELD;
    QString customField;
    int order = 0; //!< Qt::SortOrder: 0 ascending, 1 descending

    Sorting() = default;
    Sorting(int field, const QString &custom, int sortOrder)
        : fixedField(field), customField(custom), order(sortOrder) {}

    bool isValid() const { return fixedField != NO_FIELD || !customField.isEmpty(); }
    bool operator==(const Sorting &other) const
    {
        return order == other.order && fixedField == other.fixedField && customField == other.customField;
    }
    bool operator!=(const Sorting &other) const { return !(*this == other); }

    QVariant toJSON() const;
    bool fromJSON(const QVariant &json);
};

} // namespace Search
