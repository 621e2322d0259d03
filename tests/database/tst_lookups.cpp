/*
 * Runs KeyValueMap and the small SQL::Admin, SQL::Bins and SQL::Aaf queries against a MariaDB test
 * server. Tests that need rows put them in directly through MariaDbServer, then call the code and
 * check what it returns. StatementCounter shows whether an answer came from the cache or the
 * server, and LogCapture shows which warnings were given. Both see only what happens after they
 * are constructed, so where they are declared is part of each test.
 */
#include "databasetest.h"

#include "database/databaseutil.h"
#include "database/keyvaluemap.h"
#include "database/smallqueries.h"

#include <QtTest>

using Database::KeyValueMap;
using TestSupport::MariaDbServer;

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    // Qt Test calls this before each test function. The tests need the tables empty: two of them
    // insert backup_id 5 with different tags, and lookupOnlyNeverWrites expects no rows in
    // media_spaces.
    void init() { KELM_DB_INIT(); }

    void keyForFindsCachesAndAdds()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_backups VALUES (5, 'five')")));
        KeyValueMap map(QStringLiteral("quillmere"), QStringLiteral("zuv_backups"), QStringLiteral("backup_id"),
                        QStringLiteral("tag"));
        {
            // The row was inserted without the map knowing, so the first lookup has to ask the
            // server once.
            DatabaseTest::StatementCounter s;
            QCOMPARE(map.keyFor(QStringLiteral("five")), 5);
            QCOMPARE(s.count(), 1);
        }
        {
            // The one lookup filled both directions: key by value and value by key now cost no
            // statement.
            DatabaseTest::StatementCounter s;
            QCOMPARE(map.keyFor(QStringLiteral("five")), 5);
            QCOMPARE(map.valueFor(5), QVariant(QStringLiteral("five")));
            QCOMPARE(s.count(), 0);
        }
        bool inserted = false;
        const int added = map.keyFor(QStringLiteral("new"), &inserted);
        QVERIFY(inserted);
        // Above 5 means a newly made key, and also rules out the -1 of a failure.
        QVERIFY(added > 5);
        // Read from the table itself, as the map could answer from its cache.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT tag FROM quillmere.zuv_backups WHERE backup_id = %1")
                                           .arg(added))
                     .toString(),
                 QStringLiteral("new"));
    }

    void failedInsertIsTriedAgain()
    {
        // The value column does not take the value: the insert fails.
        KeyValueMap map(QStringLiteral("quillmere"), QStringLiteral("zuv_backups"), QStringLiteral("backup_id"),
                        QStringLiteral("no_such_column"));
        DatabaseTest::LogCapture log;
        QCOMPARE(map.keyFor(QStringLiteral("x")), -1);
        QVERIFY(log.contains(QStringLiteral("KeyValueMap: failed to insert")));
        // Counts the second call alone. A remembered failure would give 0 here; 2 shows that the
        // map went back to the server.
        DatabaseTest::StatementCounter s;
        QCOMPARE(map.keyFor(QStringLiteral("x")), -1);
        QCOMPARE(s.count(), 2);
    }

    void lookupOnlyNeverWrites()
    {
        KeyValueMap map(QStringLiteral("quillmere"), QStringLiteral("media_spaces"), QStringLiteral("media_space_id"),
                        QStringLiteral("uuid"), KeyValueMap::LookupOnly);
        QCOMPARE(map.keyFor(QStringLiteral("{00000000-0000-0000-0000-00000000abcd}")), -1);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.media_spaces")).toInt(), 0);
    }

    void unsafeNamesAreRefused()
    {
        // Must stand before the map: the name is already refused in the constructor, ahead of any
        // lookup.
        DatabaseTest::LogCapture log;
        KeyValueMap map(QStringLiteral("quillmere"), QStringLiteral("zuv_tags; DROP TABLE x"), QStringLiteral("id"),
                        QStringLiteral("tag"));
        QVERIFY(log.contains(QStringLiteral("KeyValueMap: refusing the name")));
        DatabaseTest::StatementCounter s;
        QCOMPARE(map.keyFor(QStringLiteral("a")), -1);
        QVERIFY(!map.valueFor(3).isValid());
        QCOMPARE(s.count(), 0);
    }

    void valueFor()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.zuv_backups VALUES (5, NULL), (6, 'six')")));
        KeyValueMap map(QStringLiteral("quillmere"), QStringLiteral("zuv_backups"), QStringLiteral("backup_id"),
                        QStringLiteral("tag"));
        DatabaseTest::StatementCounter s;
        // Key 0 gives null without asking the server.
        QVERIFY(map.valueFor(0).isNull());
        QCOMPARE(s.count(), 0);
        QVERIFY(map.valueFor(5).isNull());
        QVERIFY(map.valueFor(5).isNull()); // a NULL is not cached: asked again
        QCOMPARE(s.count(), 2);
        QCOMPARE(map.valueFor(6).toString(), QStringLiteral("six"));
        QCOMPARE(map.valueFor(6).toString(), QStringLiteral("six"));
        // Two statements for the NULL of key 5 and one for key 6, whose second read comes from the
        // cache.
        QCOMPARE(s.count(), 3);
        // A missing row reads like a stored NULL, so a caller cannot tell them apart.
        QVERIFY(map.valueFor(99).isNull());
    }

    void adminAndBins()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO admin.users VALUES (3, 'ann'), (4, 'bob'), (5, 'bob')"),
            QStringLiteral("INSERT INTO kelm_bins.link_project_items ( project_id ) VALUES (8), (8), (9)")}));
        QCOMPARE(SQL::Admin::userIdForName(QStringLiteral("ann")), 3);
        QCOMPARE(SQL::Admin::userIdForName(QStringLiteral("nobody")), -1);
        // Spliced into the statement unescaped, this name would match every user and return an id
        // instead of -1.
        QCOMPARE(SQL::Admin::userIdForName(QStringLiteral("x' OR '1'='1")), -1);
        DatabaseTest::LogCapture log;
        // Two users are called bob, 4 and 5: the first id is returned and the ambiguity only
        // logged.
        QCOMPARE(SQL::Admin::userIdForName(QStringLiteral("bob")), 4);
        QVERIFY(log.contains(QStringLiteral("Multiple results")));
        QCOMPARE(SQL::Bins::projectItemCount(8), 2);
        QCOMPARE(SQL::Bins::projectItemCount(7), 0);
        // Project 0 gives -1, which keeps it apart from the 0 of a project without items.
        QCOMPARE(SQL::Bins::projectItemCount(0), -1);
    }

    void aafData()
    {
        // The doubled quotes store the mob id of file 3 as x' OR '1'='1, which is looked up below.
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "INSERT INTO quillmere.link_files_aaf VALUES (1, 'AAFDATA', 'src-1', 'fm-1', NULL), "
            "(2, '', 'src-1', 'fm-2', NULL), (3, NULL, 'x'' OR ''1''=''1', 'fm-3', NULL), "
            "(4, 'more', '{11111111-2222-3333-4444-555555555555}', 'fm-4', NULL)")));
        QCOMPARE(SQL::Aaf::aafData(1), QStringLiteral("AAFDATA"));
        QVERIFY(SQL::Aaf::hasAafData(1));
        // An empty value, a NULL and a missing row all count as no data.
        QVERIFY(!SQL::Aaf::hasAafData(2));
        QVERIFY(!SQL::Aaf::hasAafData(3));
        QVERIFY(!SQL::Aaf::hasAafData(99));
        // File 2 is listed although its data is empty: the search goes by mob id alone.
        QCOMPARE(SQL::Aaf::fileIdsForSourceMob(QStringLiteral("src-1")), (QList<int>{1, 2}));
        // Mob ids are values, not SQL.
        QCOMPARE(SQL::Aaf::fileIdsForSourceMob(QStringLiteral("x' OR '1'='1")), QList<int>{3});
        QCOMPARE(SQL::Aaf::sourceMobForFileMob(QStringLiteral("fm-4")),
                 QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}")));
        QVERIFY(SQL::Aaf::sourceMobForFileMob(QStringLiteral("fm-none")).isNull());

        QVERIFY(!Aaf::deleteAafDataResourceID(0));
        QVERIFY(Aaf::deleteAafDataResourceID(1));
        QVERIFY(!SQL::Aaf::hasAafData(1));
        QVERIFY(MariaDbServer::scalar(QStringLiteral("SELECT aaf FROM quillmere.link_files_aaf WHERE file_id = 1"))
                    .isNull());
        // No row has id 77, yet the result is true: it does not tell whether anything was deleted.
        QVERIFY(Aaf::deleteAafDataResourceID(77));
    }
};

QTEST_GUILESS_MAIN(TestLookups)
#include "tst_lookups.moc"
