#pragma once

#include <QList>
#include <QVariant>

namespace Kelm {

//! The records of a reply that is a list of records or one record: each element
//! (or the whole value) is read into a default record, which is kept only when
//! \a read accepts it.
template<typename Record, typename Read>
QList<Record> readRecords(const QVariant &reply, Read read)
{
    const QVariantList elements = reply.type() == QVariant::List ? reply.toList() : QVariantList{ reply };
    QList<Record> records;
    for (const QVariant &element : elements) {
        Record record;
        if (read(record, element))
            records.append(record);
    }
    return records;
}

} // namespace Kelm
