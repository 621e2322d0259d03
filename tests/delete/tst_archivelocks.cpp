/*
 * Checks how ArchiveLocks turns rows of the lock table into a state, using a real server and a
 * fixed clock of 12:00 UTC on 1 June 2026. Before each test the table is filled with an ended lock
 * (1), a running lock (2) and a lock without end (4); location 3 has no row. The time zone and the
 * table's name are changed by some tests and put back in cleanup(). An empty lookup passed to
 * ArchiveLocks makes it read the database.
 */
#include "database/databasetest.h"
#include "delete/archivelocks.h"

#include <QtTest>

#include <ctime>

using TestSupport::MariaDbServer;

class TestArchiveLocks : public QObject
{
    Q_OBJECT

private:
    QByteArray m_tz;

    // Without tzset() the C library could go on using the zone it read before.
    static void setZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private slots:
    void initTestCase()
    {
        m_tz = qgetenv("TZ");
        QVERIFY(DatabaseTest::connectToServer());
    }

    void init()
    {
        QVERIFY(DatabaseTest::resetServer());
        // Stored in UTC: one hour before and one hour after the fixed now.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.locked_locations VALUES (1, '2026-06-01 11:00:00')"),
            QStringLiteral("INSERT INTO quillmere.locked_locations VALUES (2, '2026-06-01 13:00:00')"),
            QStringLiteral("INSERT INTO quillmere.locked_locations VALUES (4, NULL)")}));
    }

    void cleanup()
    {
        // Needed when a test stopped while the table was renamed. Otherwise there is no
        // locked_gone, the statement fails, and the result is ignored on purpose.
        MariaDbServer::exec(QStringLiteral("RENAME TABLE quillmere.locked_gone TO quillmere.locked_locations"));
        setZone(m_tz);
    }

    void lockTable_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("state");
        // Zones behind, at and ahead of UTC catch errors in both directions. Read as New York
        // time, 11:00 would be 15:00 UTC and the ended lock would seem to run; read as Tokyo time,
        // 13:00 would be 04:00 UTC and the running lock would seem ended.
        for (const char *zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
            QTest::addRow("%s past", zone) << QByteArray(zone) << 1 << int(ArchiveLocks::LockExpired);
            QTest::addRow("%s future", zone) << QByteArray(zone) << 2 << int(ArchiveLocks::Locked);
            QTest::addRow("%s missing", zone) << QByteArray(zone) << 3 << int(ArchiveLocks::Unlocked);
            // A row with a NULL end is a lock that holds, not the absence of one.
            QTest::addRow("%s no end", zone) << QByteArray(zone) << 4 << int(ArchiveLocks::Locked);
        }
    }

    // The end of a lock is compared in UTC whatever the machine's zone.
    void lockTable()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, location);
        QFETCH(int, state);
        setZone(zone);
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        // The clock hands over local time on purpose: the same instant must give the same state.
        // The zone has to be set before this is called.
        ArchiveLocks locks({}, [&] { return now.toLocalTime(); });
        QDateTime until;
        QCOMPARE(int(locks.state(location, &until)), state);
        // Only locations 1 and 2 have an end to compare.
        if (location == 1 || location == 2)
            QCOMPARE(until, QDateTime(QDate(2026, 6, 1), QTime(location == 1 ? 11 : 13, 0), Qt::UTC));
    }

    // A table that cannot be read keeps every copy locked, and is asked again
    // once it can be read, rather than remembered as "no lock".
    void unreadableTableCountsAsLocked()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("RENAME TABLE quillmere.locked_locations TO quillmere.locked_gone")));
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        ArchiveLocks locks({}, [&] { return now; });
        QCOMPARE(locks.state(3), ArchiveLocks::Unknown);
        QVERIFY(ArchiveLocks::holds(locks.state(1)));
        QVERIFY(MariaDbServer::exec(QStringLiteral("RENAME TABLE quillmere.locked_gone TO quillmere.locked_locations")));
        // Asks the same object again, so a remembered Unknown would show up here.
        QCOMPARE(locks.state(3), ArchiveLocks::Unlocked);
        QCOMPARE(locks.state(1), ArchiveLocks::LockExpired);
    }

    // A lock set after a look-up is seen by the next dialog's look-ups.
    void eachRunLooksAgain()
    {
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
        ArchiveLocks first({}, [&] { return now; });
        QCOMPARE(first.state(3), ArchiveLocks::Unlocked);
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.locked_locations VALUES (3, '2027-01-01 00:00:00')")));
        // A new object is needed for the check, since the first has already answered Unlocked for
        // location 3. Whether the first would notice the new lock is not tested.
        ArchiveLocks second({}, [&] { return now; });
        QCOMPARE(second.state(3), ArchiveLocks::Locked);
    }
};

QTEST_GUILESS_MAIN(TestArchiveLocks)
#include "tst_archivelocks.moc"
