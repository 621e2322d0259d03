/*
 * Runs the site and vendor data accessors against a MariaDB server and checks the objects they
 * return. A test writes its rows as raw SQL through MariaDbServer::exec, reads them back through
 * SQL::Sites or SQL::VendorData and compares the fields. The test class has no members, so the
 * server's content is all that its tests share. Log texts are checked too, so rewording a message
 * in the accessors can fail a test here.
 */
#include "databasetest.h"

#include "database/sqlsites.h"
#include "database/sqlvendordata.h"

#include <QtTest>

using TestSupport::MariaDbServer;

class TestSqlSites : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init() { KELM_DB_INIT(); }

    void readsASite()
    {
        // The insert names no columns, so its values must follow the table's column order. The
        // colour 4278255360 is larger than a signed 32-bit integer can hold (2147483647), so the
        // value must survive the read as an unsigned or wider number.
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "INSERT INTO quillmere.sites VALUES (4, '{aaaaaaaa-0000-0000-0000-000000000004}', 'Berlin', 'BER', "
            "4278255360, 'gw.example', 1, '2024-01-02 03:04:05', 1, 0)")));
        const Kelm::SiteData site = SQL::Sites::getSite(4);
        QCOMPARE(site.siteID(), 4);
        QCOMPARE(site.uuid(), QUuid(QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000004}")));
        QCOMPARE(site.name(), QStringLiteral("Berlin"));
        QCOMPARE(site.label(), QStringLiteral("BER"));
        QCOMPARE(site.color(), QColor(0, 255, 0)); // 0xFF00FF00: the top byte is ignored
        QCOMPARE(site.gatewayLanAddress(), QStringLiteral("gw.example"));
        QVERIFY(site.isLocal());
        QCOMPARE(site.deleted(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QVERIFY(site.connected());
        QVERIFY(!site.storage());
        QVERIFY(!site.isModified());
    }

    void nullColourAndEmptyUuid()
    {
        QVERIFY(MariaDbServer::exec(
            QStringLiteral("INSERT INTO quillmere.sites ( site_id, uuid, name, color ) VALUES (5, '', 'x', NULL)")));
        // SQL NULL must become an invalid QColor rather than black, and an empty uuid text a null
        // QUuid, with the rest of the row still read.
        const Kelm::SiteData site = SQL::Sites::getSite(5);
        QCOMPARE(site.siteID(), 5);
        QVERIFY(!site.color().isValid());
        QVERIFY(site.uuid().isNull());
    }

    void missingSites()
    {
        // Id 0 gives the empty site without a log line, while 99, a possible id with no row, gives
        // the same result and logs it. The order matters: the log must be checked as empty before
        // 99 is asked for.
        DatabaseTest::LogCapture log;
        QCOMPARE(SQL::Sites::getSite(0).siteID(), -1);
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(SQL::Sites::getSite(99).siteID(), -1);
        QVERIFY(log.contains(QStringLiteral("SQL::Sites::getSite: incorrect number of values")));
        QCOMPARE(SQL::Sites::localSite().siteID(), -1);
    }

    void localSite()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "INSERT INTO quillmere.sites ( site_id, uuid, name, is_local ) VALUES (2, '{aaaaaaaa-0000-0000-0000-000000000002}', "
            "'remote', 0), (3, '{aaaaaaaa-0000-0000-0000-000000000003}', 'here', 1)")));
        QCOMPARE(SQL::Sites::localSite().name(), QStringLiteral("here"));
        // Now rows 2 and 3 both count as local. A site is still returned along with the warning,
        // but which of the two is left open, so only a positive id is checked.
        QVERIFY(MariaDbServer::exec(QStringLiteral("UPDATE quillmere.sites SET is_local = 1")));
        DatabaseTest::LogCapture log;
        QVERIFY(SQL::Sites::localSite().siteID() > 0);
        QVERIFY(log.contains(QStringLiteral("More than 1 local site in the database")));
    }

    void fieldNamesAndConversions()
    {
        QCOMPARE(SQL::Sites::databaseFieldName(8), QStringLiteral("hostname"));
        DatabaseTest::LogCapture log;
        // Field 5 has no column name, and the answer is an empty string.
        QVERIFY(SQL::Sites::databaseFieldName(5).isEmpty());
        Kelm::SiteData site;
        QVERIFY(!SQL::Sites::fromDBValue(site, 0, 3));
        QVERIFY(log.contains(QStringLiteral("SQL::Sites::fromDBValue Cannot convert from database value")));
    }

    void vendorData()
    {
        // Row 1 is stored as 'Acme' and must be read as 'acme'. Row 2 holds a bare JSON string and
        // NULL times, so forAsset(10) has to cope with both shapes to return two entries.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.vendor_data VALUES (1, 'Acme', 'k1', '{\"a\":[1,2]}', "
                           "'2024-05-06 07:08:09', '2024-05-07 00:00:00'), (2, 'acme', 'k2', '\"text\"', NULL, NULL)"),
            QStringLiteral("INSERT INTO quillmere.link_assets_vendor_data VALUES (10, 1), (10, 2)"),
            QStringLiteral("INSERT INTO kelm_bins.link_projects_vendor_data VALUES (3, 1)"),
            QStringLiteral("INSERT INTO kelm_bins.link_user_folders_vendor_data VALUES (3, 1)")}));
        const Kelm::VendorData v = SQL::VendorData::get(1);
        QCOMPARE(v.vendorDataID(), 1);
        QCOMPARE(v.vendor(), QStringLiteral("acme"));
        QCOMPARE(v.key(), QStringLiteral("k1"));
        QCOMPARE(v.value().toMap().value(QStringLiteral("a")).toList().size(), 2);
        QCOMPARE(v.firstSeen(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
        QVERIFY(!v.isModified());
        QCOMPARE(SQL::VendorData::forAsset(10).size(), 2);
        QCOMPARE(SQL::VendorData::get(0).vendorDataID(), -1);
        {
            DatabaseTest::LogCapture log;
            QCOMPARE(SQL::VendorData::get(77).vendorDataID(), -1);
            QVERIFY(log.contains(QStringLiteral("SQL::VendorData::get: incorrect number of values")));
        }
        // Asset 10 links to both vendor rows, so removing its data must empty the vendor table as
        // well as the asset links. The project and folder links to row 1 in kelm_bins have to go
        // too, or they would point at a deleted row.
        SQL::VendorData::removeForAsset(10);
        for (const char *table : {"quillmere.vendor_data", "quillmere.link_assets_vendor_data",
                                  "kelm_bins.link_projects_vendor_data", "kelm_bins.link_user_folders_vendor_data"})
            QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
        QVERIFY(!SQL::VendorData::remove(0));
        QVERIFY(SQL::VendorData::remove(55)); // nothing to delete is no failure
    }
};

QTEST_GUILESS_MAIN(TestSqlSites)
#include "tst_sqlsites.moc"
