/*
 * Tells whether a location is locked, using a cache per object that an exchangeable look-up fills.
 * state() searches the cache under the mutex, asks the look-up without it, stores an answer that
 * could be read and then weighs the end of the lock against the clock. The row is cached, not the
 * state, so a lock can still run out during the object's life.
 */
#include "delete/archivelocks.h"

#include "database/databaseutil.h"

#include <QDebug>
#include <QSqlQuery>

ArchiveLocks::ArchiveLocks(Lookup lookup, Clock clock)
    : m_lookup(lookup ? std::move(lookup) : Lookup(&ArchiveLocks::databaseRow)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

ArchiveLocks::Row ArchiveLocks::databaseRow(int mediaSpaceLocationId)
{
    Row row;
    bool ok = false;
    QSqlQuery query = DatabaseUtil::executeQuery(
        QStringLiteral("SELECT until FROM quillmere.locked_locations WHERE media_space_location_id=?"),
        QStringLiteral("quillmere"), {mediaSpaceLocationId}, &ok);
    if (!ok)
        return row;
    // From here on, no row means no lock, as against a query that failed.
    row.queried = true;
    if (query.next()) {
        row.present = true;
        row.until = DatabaseUtil::markUtc(query.value(0).toDateTime());
    }
    return row;
}

ArchiveLocks::State ArchiveLocks::state(int mediaSpaceLocationId, QDateTime *until)
{
    Row row;
    bool known = false;
    {
        QMutexLocker guard(&m_mutex);
        const auto it = m_rows.constFind(mediaSpaceLocationId);
        if (it != m_rows.constEnd()) {
            row = it.value();
            known = true;
        }
    }
    if (!known) {
        row = m_lookup(mediaSpaceLocationId);
        // A failed look-up is asked again next time rather than kept.
        if (!row.queried) {
            qWarning() << "ArchiveLocks::state: lock of location" << mediaSpaceLocationId
                       << "could not be read; it counts as locked";
            return Unknown;
        }
        // Two threads may both have missed the cache and asked; the later insert replaces the row
        // of the earlier one.
        QMutexLocker guard(&m_mutex);
        m_rows.insert(mediaSpaceLocationId, row);
    }
    if (!row.present)
        return Unlocked;
    if (until)
        *until = row.until;
    // A lock row without a readable end is a lock nobody can see the end of.
    if (!row.until.isValid())
        return Locked;
    // The end itself lies outside the lock: with until at 12:00:00 UTC, a clock at 12:00:00 gives
    // LockExpired.
    return m_clock().toUTC() < row.until.toUTC() ? Locked : LockExpired;
}
