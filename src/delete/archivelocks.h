#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <functional>

//! The archive's locks on media-space locations (table locked_locations of the
//! asset database), looked up once per location for the life of one object:
//! each dialog or model makes its own, so a lock set later in the run is seen.
//! Times are compared in UTC, as the database stores them.
class ArchiveLocks
{
public:
    enum State { Unlocked = 0, Locked = 1, LockExpired = 2, Unknown = 3 };

    //! One answer of the lock table: whether the query ran, whether the location
    //! has a row, and the row's end of lock (UTC).
    struct Row
    {
        bool queried = false;
        bool present = false;
        QDateTime until;
    };
    using Lookup = std::function<Row(int mediaSpaceLocationId)>;
    using Clock = std::function<QDateTime()>;

    //! Defaults: the asset database on the calling thread's connection, and the
    //! system clock in UTC.
    explicit ArchiveLocks(Lookup lookup = {}, Clock clock = {});

    //! May be called from any thread; the look-up itself runs outside the guard.
    //! Unknown when the table could not be read: the caller treats it as locked,
    //! so a copy is never deleted on a lock nobody could check. With \a until
    //! given, the end of a lock is written to it.
    State state(int mediaSpaceLocationId, QDateTime *until = nullptr);
    //! Locked or Unknown.
    static bool holds(State state) { return state == Locked || state == Unknown; }

    //! The database's answer for one location.
    static Row databaseRow(int mediaSpaceLocationId);

private:
    Lookup m_lookup;
    Clock m_clock;
    //! Guards m_rows: a dialog's model is read on a worker while its run may ask too.
    QMutex m_mutex;
    QHash<int, Row> m_rows;
};
