#pragma once

#include <QString>
#include <QVariant>

namespace Database {

//! A cached two-way map between the ids and the values of one column of a
//! lookup table. Not for use by two threads at once.
class KeyValueMap
{
public:
    enum MissingValue {
        InsertMissing, //!< keyFor() adds a row for a value that has none
        LookupOnly,    //!< keyFor() answers -1 for a value that has no row
    };

    KeyValueMap(const QString &schema, const QString &table, const QString &idColumn, const QString &valueColumn,
                MissingValue missing = InsertMissing);
    virtual ~KeyValueMap();
    KeyValueMap(const KeyValueMap &) = delete;
    KeyValueMap &operator=(const KeyValueMap &) = delete;

    //! The id of the row holding the value; -1 when there is none (or it could
    //! not be added).
    int keyFor(const QVariant &value, bool *inserted = nullptr);
    //! The value of the row with that id; a null QVariant when there is none.
    QVariant valueFor(int id);

private:
    class Private;
    Private *d;
};

} // namespace Database
