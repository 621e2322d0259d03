/*
 * Answers lookups between ids and values from an in-memory cache and goes to the table on a miss.
 * Both directions fill the same cache, which is keyed by id. Entries are neither refreshed nor
 * dropped, so a row changed elsewhere keeps its old answer for the life of the object.
 */
#include "database/keyvaluemap.h"

#include "database/databaseutil.h"

#include <QDebug>
#include <QMap>
#include <QSqlQuery>

namespace Database {

class KeyValueMap::Private
{
public:
    QMap<int, QVariant> cache;
    QString schema;
    QString table;
    QString idColumn;
    QString valueColumn;
    MissingValue missing = InsertMissing;
    // Cleared when the constructor refuses a name. The cache then stays empty, so lookups answer
    // -1 or a null QVariant without running SQL.
    bool usable = true;
};

KeyValueMap::KeyValueMap(const QString &schema, const QString &table, const QString &idColumn,
                         const QString &valueColumn, MissingValue missing)
    : d(new Private)
{
    d->schema = schema;
    d->table = table;
    d->idColumn = idColumn;
    d->valueColumn = valueColumn;
    d->missing = missing;
    // The names go into the statement text: only plain identifiers are accepted.
    for (const QString &name : {schema, table, idColumn, valueColumn}) {
        if (!DatabaseUtil::isSafeIdentifier(name)) {
            qWarning() << "KeyValueMap: refusing the name" << name;
            d->usable = false;
        }
    }
}

KeyValueMap::~KeyValueMap()
{
    delete d;
}

// The cache is searched entry by entry, since its key is the id and not the value. *inserted is
// set to true for a new row but never to false, so the caller must initialise it.
int KeyValueMap::keyFor(const QVariant &value, bool *inserted)
{
    for (auto it = d->cache.cbegin(); it != d->cache.cend(); ++it) {
        if (it.value() == value && DatabaseUtil::isValidId(it.key()))
            return it.key();
    }
    if (!d->usable)
        return -1;
    const int found = DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT %1 FROM %2.%3 WHERE( %4=? )").arg(d->idColumn, d->schema, d->table, d->valueColumn),
        d->schema, {value});
    if (DatabaseUtil::isValidId(found)) {
        d->cache.insert(found, value);
        return found;
    }
    if (d->missing == LookupOnly)
        return -1;
    int newId = -1;
    // The NULL lets an auto-increment id column assign the number, which comes back through newId.
    if (DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO %1.%2 (%3, %4 ) VALUES( NULL, ? )")
                                        .arg(d->schema, d->table, d->idColumn, d->valueColumn),
                                    d->schema, {value}, &newId)) {
        if (inserted)
            *inserted = true;
        d->cache.insert(newId, value);
        return newId;
    }
    qWarning() << "KeyValueMap: failed to insert" << value << "into" << d->table;
    return -1;
}

QVariant KeyValueMap::valueFor(int id)
{
    if (!DatabaseUtil::isValidId(id))
        return QVariant();
    const auto cached = d->cache.constFind(id);
    if (cached != d->cache.cend())
        return cached.value();
    if (!d->usable)
        return QVariant();
    // The id fills %5 in a second arg() call. The names already put in cannot contain a "%" of
    // their own, as the constructor has checked them.
    const QString statement = QStringLiteral("SELECT %1 FROM %2.%3 WHERE( %4='%5' )")
                                  .arg(d->valueColumn, d->schema, d->table, d->idColumn)
                                  .arg(id);
    bool ok = false;
    QSqlQuery query = DatabaseUtil::executeQuery(statement, d->schema, {}, &ok);
    if (!ok)
        return QVariant();
    if (query.size() > 1)
        qWarning().noquote() << "Multiple results for what should have been a single result query:" << statement;
    if (!query.next())
        return QVariant();
    const QVariant value = query.value(0);
    // A NULL is not cached, and neither is a missing row, so the next call asks the table again.
    if (!value.isNull())
        d->cache.insert(id, value);
    return value;
}

} // namespace Database
