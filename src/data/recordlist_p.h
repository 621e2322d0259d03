#pragma once

#include <QList>
#include <QVariant>

namespace Kelm {

//! Each record's JSON form with \a flags, in order.
template<typename T>
QVariantList recordsToJSON(const QList<T> &records, int flags = 0)
{
    QVariantList list;
    list.reserve(records.size());
    for (const T &record : records)
        list.append(record.toJSON(flags));
    return list;
}

//! One new record per element of a JSON list; elements that are no record are dropped.
template<typename T>
QList<T> recordsFromJSON(const QVariant &value)
{
    QList<T> records;
    const QVariantList items = value.toList();
    records.reserve(items.size());
    for (const QVariant &item : items) {
        T record;
        if (record.fromJSON(item))
            records.append(record);
    }
    return records;
}

} // namespace Kelm
