/*
 * Runs AssetRowRemover::remove against a MariaDB server and counts what is left in the tables. The
 * server is reset and filled with two small assets before each test function, so the functions do
 * not depend on each other's rows. The asset handed to the remover is built in memory by
 * fileAsset, whose IDs must match the inserted rows.
 */
#include "database/databasetest.h"
#include "delete/assetrowremover.h"
#include "delete/deletableasset.h"

#include <QtTest>

using TestSupport::MariaDbServer;

namespace {

Kelm::LocationData copy(int fileId, int locationId)
{
    return Kelm::LocationData(fileId, locationId, QStringLiteral("news"), QUuid(), QString(), QString(), false,
                              QDateTime(), QVariant());
}

DeletableAsset fileAsset()
{
    // File 10 of asset 1, with copies at locations 100 and 101 and a gone entry at 100. The IDs
    // are set both in the values and in the file record, and the two must agree.
    DeletableAsset::Values v;
    v.kind = DeletableAsset::FileAsset;
    v.id = 10;
    v.assetId = 1;
    v.name = QStringLiteral("a.wav");
    v.valid = true;
    v.locations = {copy(10, 100), copy(10, 101)};
    v.goneLocations = {copy(10, 100)};
    v.fileRecord.setFileID(10);
    Kelm::AssetData header;
    header.setAssetID(1);
    v.fileRecord.setAsset(header);
    return DeletableAsset(v);
}

// The argument is a table name, optionally followed by a WHERE clause, and is appended to the
// schema name as it stands.
int count(const QString &where)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.") + where).toInt();
}

} // namespace

class TestAssetRowRemover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(DatabaseTest::connectToServer()); }

    void init()
    {
        QVERIFY(DatabaseTest::resetServer());
        // Location 101 holds files 10 and 11, location 100 only file 10. The link rows name the
        // location first and the file second, the reverse of copy().
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets (asset_id, asset_type) VALUES (1, 3), (2, 3)"),
            QStringLiteral("INSERT INTO quillmere.files (file_id, asset_id) VALUES (10, 1), (11, 2)"),
            QStringLiteral("INSERT INTO quillmere.media_space_locations (media_space_location_id, media_space_id) "
                           "VALUES (100, 1), (101, 1)"),
            QStringLiteral("INSERT INTO quillmere.files_in_media_spaces VALUES (100, 10), (101, 10), (101, 11)"),
            QStringLiteral("INSERT INTO quillmere.gone_file_locations VALUES (100, 10)")}));
    }

    void cleanup()
    {
        // Undoes the rename made in failureLeavesEveryRow, also when that test stops early. The
        // result is not checked, because after the other tests there is no archive_gone to rename.
        MariaDbServer::exec(QStringLiteral("RENAME TABLE quillmere.archive_gone TO quillmere.archive_file_locations"));
    }

    // The file's rows, links and asset go; a location another file still uses stays.
    void removesTheRows()
    {
        QVariantMap message;
        QString error;
        QVERIFY2(AssetRowRemover::remove(fileAsset(), &message, &error), qPrintable(error));
        QCOMPARE(message, (QVariantMap{{QStringLiteral("asset_id"), 1}, {QStringLiteral("file_id"), 10}}));
        QCOMPARE(count(QStringLiteral("files WHERE file_id=10")), 0);
        QCOMPARE(count(QStringLiteral("assets WHERE asset_id=1")), 0);
        QCOMPARE(count(QStringLiteral("files_in_media_spaces WHERE file_id=10")), 0);
        QCOMPARE(count(QStringLiteral("gone_file_locations")), 0);
        // Location 100 loses its last file and goes; 101 is still used by file 11 and has to stay.
        QCOMPARE(count(QStringLiteral("media_space_locations WHERE media_space_location_id=100")), 0);
        QCOMPARE(count(QStringLiteral("media_space_locations WHERE media_space_location_id=101")), 1);
        QCOMPARE(count(QStringLiteral("files_in_media_spaces WHERE file_id=11")), 1);
        QCOMPARE(count(QStringLiteral("assets WHERE asset_id=2")), 1);
    }

    // A statement that fails half way leaves every row in place and no message.
    void failureLeavesEveryRow()
    {
        // With this table out of reach the removal fails part way, so whatever was deleted before
        // that point must come back.
        QVERIFY(MariaDbServer::exec(
            QStringLiteral("RENAME TABLE quillmere.archive_file_locations TO quillmere.archive_gone")));
        QVariantMap message;
        QString error;
        QVERIFY(!AssetRowRemover::remove(fileAsset(), &message, &error));
        QVERIFY(message.isEmpty());
        QVERIFY(error.contains(QStringLiteral("file 10")));
        // The three links are (100, 10), (101, 10) and (101, 11), as inserted by init.
        QCOMPARE(count(QStringLiteral("files_in_media_spaces")), 3);
        QCOMPARE(count(QStringLiteral("gone_file_locations")), 1);
        QCOMPARE(count(QStringLiteral("files WHERE file_id=10")), 1);
        QCOMPARE(count(QStringLiteral("assets WHERE asset_id=1")), 1);
    }

    void notLoadedRemovesNothing()
    {
        DeletableAsset::Values v = fileAsset().values();
        v.valid = false;
        QVariantMap message;
        QString error;
        QVERIFY(!AssetRowRemover::remove(DeletableAsset(v), &message, &error));
        QCOMPARE(count(QStringLiteral("files")), 2);
    }
};

QTEST_GUILESS_MAIN(TestAssetRowRemover)
#include "tst_assetrowremover.moc"
