/*
 * Checks how assets are read, versioned, linked to sites and deleted, against a MariaDB server. A
 * test seeds rows with raw SQL where it needs them, calls SQL::Asset, then compares the returned
 * AssetData or reads the tables back. The tests reuse fixed ids and count whole tables, so they
 * depend on init() for a database without rows from the test before.
 */
#include "databasetest.h"

#include "database/sqlasset.h"

#include <QSet>
#include <QThread>
#include <QtTest>

using TestSupport::MariaDbServer;

namespace {

// Site 1 is local and site 2 is not, so a test can tell an origin read from a link (2) from the
// fallback to the local site (1).
bool addLocalSite()
{
    return MariaDbServer::exec(QStringLiteral(
        "INSERT INTO quillmere.sites ( site_id, uuid, name, is_local ) VALUES "
        "(1, '{aaaaaaaa-0000-0000-0000-000000000001}', 'here', 1), (2, '{aaaaaaaa-0000-0000-0000-000000000002}', "
        "'there', 0)"));
}

int count(const QString &table)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

} // namespace

class TestSqlAsset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    // QtTest runs this before each data row too, which lets all four rows of
    // typedRowsAndRevisions() insert asset 9.
    void init() { KELM_DB_INIT(); }

    void readsAHeader()
    {
        QVERIFY(addLocalSite());
        // Asset type 3 is a clip, so the type id has to come from clip row 70, and the link row
        // (2, 7) makes site 2 the origin. Inserts without a column list depend on the column order
        // of the schema.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets VALUES (7, 3, 'a comment', 'thumb.png', "
                           "'{bbbbbbbb-0000-0000-0000-000000000007}', '2024-01-02 03:04:05', 4, 'nle-1', 2, "
                           "'2024-02-03 04:05:06', '{cccccccc-0000-0000-0000-000000000001}')"),
            QStringLiteral("INSERT INTO quillmere.clips ( clip_id, asset_id ) VALUES (70, 7)"),
            QStringLiteral("INSERT INTO quillmere.link_assets_sites VALUES (2, 7)"),
            QStringLiteral("INSERT INTO kelm_custom.custom_fields VALUES (1, '{00000000-0000-0000-0000-000000000001}', "
                           "'cf_int', 'int', 0)"),
            QStringLiteral("INSERT INTO kelm_custom.link_custom_asset_meta_data ( asset_id, cf_int ) VALUES (7, 5)")}));
        const Kelm::AssetData a = SQL::Asset::getAsset(7, true);
        QCOMPARE(a.assetID(), 7);
        QCOMPARE(a.assetType(), Kelm::AssetData::Clip);
        QCOMPARE(a.assetTypeID(), 70);
        QCOMPARE(a.comment(), QStringLiteral("a comment"));
        QCOMPARE(a.thumbnail(), QStringLiteral("thumb.png"));
        QCOMPARE(a.uuid(), QUuid(QStringLiteral("{bbbbbbbb-0000-0000-0000-000000000007}")));
        // The stored text has no time zone and must be read as UTC; taken as local time it would
        // shift with the machine's zone.
        QCOMPARE(a.lastModified(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(a.revision(), 4);
        QCOMPARE(a.nleID(), QStringLiteral("nle-1"));
        QCOMPARE(a.assetVersion(), 2);
        QCOMPARE(a.versionCreationTime(), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
        QCOMPARE(a.customValue(QStringLiteral("cf_int")), QVariant(5));
        QCOMPARE(a.originSite().siteID(), 2);
        QVERIFY(!a.isModified());
    }

    void typedRowsAndRevisions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typedRow");
        QTest::addColumn<int>("typedId");
        QTest::newRow("file") << 1 << "INSERT INTO quillmere.files ( file_id, asset_id ) VALUES (11, 9)" << 11;
        QTest::newRow("image") << 2 << "INSERT INTO quillmere.images VALUES (12, 9)" << 12;
        QTest::newRow("sequence") << 10 << "INSERT INTO kelm_bins.sequences VALUES (13, 9)" << 13;
        // Without a typed row the asset still reads as type 3, but its type id is -1.
        QTest::newRow("clip row missing") << 3 << "" << -1;
    }

    void typedRowsAndRevisions()
    {
        QFETCH(int, type);
        QFETCH(QString, typedRow);
        QFETCH(int, typedId);
        QVERIFY(MariaDbServer::exec(
            QStringLiteral("INSERT INTO quillmere.assets ( asset_id, asset_type, revision ) VALUES (9, %1, 0)").arg(type)));
        if (!typedRow.isEmpty())
            QVERIFY(MariaDbServer::exec(typedRow));
        const Kelm::AssetData a = SQL::Asset::getAsset(9, false);
        QCOMPARE(int(a.assetType()), type);
        QCOMPARE(a.assetTypeID(), typedId);
        // A stored revision of 0 is read as -1, yet the first raise gives 1: the counter goes on
        // from the stored 0, not from the -1 that a reader sees.
        QCOMPARE(a.revision(), -1);
        QCOMPARE(SQL::Asset::updateRevision(9), 1);
        QCOMPARE(SQL::Asset::updateRevision(9), 2);
        QCOMPARE(SQL::Asset::getAsset(9, false).revision(), 2);
    }

    // Reading an asset without a site link takes the local site as its origin
    // and leaves the database as it was.
    void readingWritesNothing()
    {
        QVERIFY(addLocalSite());
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.assets ( asset_id, asset_type ) VALUES (8, 0)")));
        const Kelm::AssetData a = SQL::Asset::getAsset(8, true);
        QCOMPARE(a.originSite().siteID(), 1);
        // The fallback supplies the local site's id, but the flag stays unset even though row 1
        // has is_local = 1.
        QVERIFY(!a.originSite().isLocal());
        QCOMPARE(count(QStringLiteral("quillmere.link_assets_sites")), 0);
        QCOMPARE(count(QStringLiteral("kelm_custom.link_custom_asset_meta_data")), 0);

        // With no site row left there is nothing to fall back on, so the origin id is -1. Asset
        // ids without a row give an AssetData whose own id is -1.
        QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.sites")));
        QCOMPARE(SQL::Asset::getAsset(8, true).originSite().siteID(), -1);
        QCOMPARE(SQL::Asset::getAsset(0, true).assetID(), -1);
        QCOMPARE(SQL::Asset::getAsset(99, true).assetID(), -1);
    }

    void revisionRaisedByTwoClientsAtOnce()
    {
        // Two threads raise the revision 40 times each, so 3 must end at 83 and the calls must
        // return 4 to 83 once each. Raising and reading back in two separate steps could give both
        // threads the same number.
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.assets ( asset_id, revision ) VALUES (5, 3)")));
        QList<int> seen[2];
        QThread *threads[2];
        for (int t = 0; t < 2; ++t) {
            // The index is captured by value because the loop changes it. Each thread appends to
            // its own list, so the lists need no lock.
            threads[t] = QThread::create([&seen, t] {
                for (int i = 0; i < 40; ++i)
                    seen[t] << SQL::Asset::updateRevision(5);
            });
            threads[t]->start();
        }
        for (QThread *thread : threads) {
            // The lists may be read only once their threads have ended, and a QThread must not be
            // deleted while it runs.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        QSet<int> all;
        for (const QList<int> &list : seen) {
            for (int r : list)
                all.insert(r);
        }
        QCOMPARE(all.size(), 80); // no revision handed out twice
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT revision FROM quillmere.assets")).toInt(), 83);
        // One failed raise would add a single -1, and 79 good numbers plus -1 still make 80, so
        // the size alone would not show it.
        QVERIFY(!all.contains(-1));
    }

    // A site's database may check each change of an asset's row by a trigger,
    // after which the server no longer gives the statement's insert id back.
    void revisionHandedBackUnderARowCheck()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.assets ( asset_id, revision ) VALUES (6, 3)")));
        // Assigning the column to itself changes no data; the trigger only has to exist. OR
        // REPLACE copes with one left by an interrupted run.
        QVERIFY(MariaDbServer::exec(QStringLiteral("CREATE OR REPLACE TRIGGER quillmere.check_asset_row BEFORE UPDATE ON "
                                                   "quillmere.assets FOR EACH ROW SET NEW.comments = NEW.comments")));
        // An id this session made before is not taken for the revision.
        int chain = -1;
        QVERIFY(DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.chains ( project ) VALUES ( 'p' )"),
                                            QStringLiteral("quillmere"), {}, &chain));
        QVERIFY(chain > 0);
        const int first = SQL::Asset::updateRevision(6);
        const int second = SQL::Asset::updateRevision(6);
        // The trigger is dropped before the results are compared, because a failing QCOMPARE
        // returns at once and would leave it in place for later tests.
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP TRIGGER quillmere.check_asset_row")));
        QCOMPARE(first, 4);
        QCOMPARE(second, 5);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT revision FROM quillmere.assets")).toInt(), 5);
    }

    void revisionOfMissingAsset()
    {
        DatabaseTest::LogCapture log;
        // No row matches id 404, so nothing is raised and the caller gets -1 along with a log
        // line.
        QCOMPARE(SQL::Asset::updateRevision(404), -1);
        QVERIFY(log.contains(QStringLiteral("SQL::Asset::updateRevision: executeUpdateQuery was noop - same asset? id:")));
        QCOMPARE(SQL::Asset::updateRevision(0), -1);
    }

    void siteLinks()
    {
        DatabaseTest::LogCapture log;
        QVERIFY(!SQL::Asset::linkToSite(0, 1));
        QVERIFY(log.contains(QStringLiteral("Asset::linkToSite: invalid asset or site id")));
        // Linking is repeatable: the second call finds the link, logs it and still succeeds
        // without adding a row. The asset id comes first here, while the table's rows start with
        // the site id.
        QVERIFY(SQL::Asset::linkToSite(3, 1));
        QVERIFY(SQL::Asset::linkToSite(3, 1));
        QVERIFY(log.contains(QStringLiteral("Asset::linkToSite: already have link (site_id, asset_id, count)")));
        QCOMPARE(count(QStringLiteral("quillmere.link_assets_sites")), 1);
        QCOMPARE(SQL::Asset::siteForAsset(3), 1);
        QCOMPARE(SQL::Asset::siteForAsset(4), -1);
    }

    void deletion()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets ( asset_id ) VALUES (6)"),
            QStringLiteral("INSERT INTO quillmere.clips ( clip_id, asset_id ) VALUES (60, 6)"),
            QStringLiteral("INSERT INTO quillmere.vendor_data ( id, vendor_name ) VALUES (1, 'v')"),
            QStringLiteral("INSERT INTO quillmere.link_assets_vendor_data VALUES (6, 1)")}));
        QCOMPARE(SQL::Asset::assetIdForClip(60), 6);
        QCOMPARE(SQL::Asset::assetIdForClip(61), -1);
        // Deleting the asset also takes the vendor data linked to it. A second delete of the same
        // id succeeds, since the asset is already gone, whereas id 0 is refused.
        QVERIFY(SQL::Asset::deleteAsset(6));
        QCOMPARE(count(QStringLiteral("quillmere.assets")), 0);
        QCOMPARE(count(QStringLiteral("quillmere.vendor_data")), 0);
        QVERIFY(SQL::Asset::deleteAsset(6));
        QVERIFY(!SQL::Asset::deleteAsset(0));
    }
};

QTEST_GUILESS_MAIN(TestSqlAsset)
#include "tst_sqlasset.moc"
