/*
 * Deletes media space locations and reports whether one is still linked or locked. The three
 * functions are independent queries on a location id: deleteLocation does not consult isInUse or
 * lockedUntil, so a caller that depends on those answers has to ask first.
 */
#include "database/sqllocation.h"

#include "database/databaseutil.h"

#include <QDebug>

namespace SQL::Location {

namespace {
const QString q = QStringLiteral("quillmere");
}

bool deleteLocation(int locationId)
{
    if (locationId < 1)
        return false;
    const bool ok = DatabaseUtil::executeUpdate(
        QStringLiteral("DELETE FROM quillmere.media_space_locations WHERE( media_space_location_id='%1')").arg(locationId),
        q);
    if (!ok)
        qWarning() << "SQL::Location::deleteLocation: failed to remove entry from database";
    return ok;
}

bool isInUse(int locationId)
{
    if (locationId <= 0)
        return false;
    // These are the three link tables; a new kind of link has to be added here to keep its
    // location in use. The first table with a row ends the search.
    for (const char *table : {"files_in_media_spaces", "gone_file_locations", "archive_file_locations"}) {
        if (DatabaseUtil::selectSingleInt(
                QStringLiteral("SELECT COUNT(*) FROM quillmere.%1 WHERE media_space_location_id='%2'")
                    .arg(QLatin1String(table))
                    .arg(locationId),
                q)
            > 0)
            return true;
    }
    return false;
}

// A row in locked_locations is what makes a location locked; the end time is handed out but not
// compared with the current time. When the result is false, *until keeps its old value, so callers
// must check the result before reading it.
bool lockedUntil(int locationId, QDateTime *until)
{
    if (!until) {
        return DatabaseUtil::selectSingleInt(
                   QStringLiteral("SELECT media_space_location_id FROM quillmere.locked_locations WHERE "
                                  "media_space_location_id=?"),
                   q, {locationId})
            > 0;
    }
    const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
        QStringLiteral("SELECT media_space_location_id, until FROM quillmere.locked_locations WHERE "
                       "media_space_location_id=?"),
        q, 2, {locationId});
    if (row.size() != 2)
        return false;
    // Stored in UTC like every time of the database; read as local time it
    // would move the end of the lock by the local offset.
    *until = DatabaseUtil::markUtc(row.at(1).toDateTime());
    return true;
}

} // namespace SQL::Location
