/*
 * Checks how file rows are read into records, found by hash or asset, removed, and tied to
 * locations and clips, against a MariaDB server. Each test inserts the rows it needs after init()
 * and then calls SQL::File, SQL::FileData or SQL::MediaSpace. Results are checked through return
 * values, row counts and, where input must be refused early, the number of statements sent.
 */
#include "databasetest.h"

#include "database/sqlfile.h"
#include "database/sqlfilelinks.h"

#include <QtTest>

using TestSupport::MariaDbServer;

namespace {

int count(const QString &table)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.%1").arg(table)).toInt();
}

} // namespace

class TestSqlFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init() { KELM_DB_INIT(); }

    void readsAFile()
    {
        // The values follow the column order of the files table: file, asset, created, modified,
        // owner, type, size, hash and placeholder flag. The checks below use that order to show
        // that each one reaches its own property.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets ( asset_id, asset_type, comments ) VALUES (40, 1, 'c')"),
            QStringLiteral("INSERT INTO quillmere.files VALUES (4, 40, '2024-01-01 01:02:03', '2024-01-02 01:02:03', "
                           "'ann', 'mxf', 1234, '1:abcdef0123456789abcdef0123456789', 0)")}));
        const Kelm::FileData file = SQL::FileData::getFileData(4, true);
        QCOMPARE(file.fileID(), 4);
        QCOMPARE(file.created(), QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3), Qt::UTC));
        QCOMPARE(file.modified(), QDateTime(QDate(2024, 1, 2), QTime(1, 2, 3), Qt::UTC));
        QCOMPARE(file.owner(), QStringLiteral("ann"));
        QCOMPARE(file.type(), Util::FileType::fromSuffix(QStringLiteral("mxf")));
        QCOMPARE(file.filesize(), qint64(1234));
        QCOMPARE(file.hash(), QByteArray("1:abcdef0123456789abcdef0123456789"));
        QVERIFY(!file.isPlaceholder());
        QCOMPARE(file.asset().assetID(), 40);
        // The stored asset_type is 1, so this expected 4 is not a copy of that column.
        QCOMPARE(file.asset().assetTypeID(), 4);
        QVERIFY(!file.isModified());
        QVERIFY(!file.asset().isModified());
        // With these arguments the asset is not filled in and keeps the default id -1.
        QCOMPARE(SQL::FileData::getFileData(4, false, true).asset().assetID(), -1);
    }

    void placeholdersAndEmptyTypes()
    {
        // Both rows have the same hash text and differ in the flag. The flag alone decides that
        // the hash of row 5 is dropped and that of row 6 is kept.
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "INSERT INTO quillmere.files ( file_id, type, hash, is_placeholder ) VALUES (5, '', 'placeholder-77', 1), "
            "(6, NULL, 'placeholder-77', 0)")));
        const Kelm::FileData placeholder = SQL::FileData::getFileData(5, true);
        QVERIFY(placeholder.isPlaceholder());
        QVERIFY(placeholder.hash().isEmpty());
        QCOMPARE(placeholder.type(), Kelm::FileData().type());
        QCOMPARE(SQL::FileData::getFileData(6, true).hash(), QByteArray("placeholder-77"));
    }

    void missingRows()
    {
        DatabaseTest::LogCapture log;
        // A missing row gives a default record with id -1 and a log message, so callers must look
        // at the id before they use the rest.
        QCOMPARE(SQL::FileData::getFileData(77, true).fileID(), -1);
        QVERIFY(log.contains(QStringLiteral("SQL::FileData::getFileData: no file with id")));
        QCOMPARE(SQL::FileData::getFileData(0, true).fileID(), -1);
        Kelm::FileData file;
        QVERIFY(!SQL::FileData::setField(5, 6, file));
        QVERIFY(log.contains(QStringLiteral("Can't convert from database value  6")));
        QCOMPARE(SQL::FileData::allFields().size(), 8);
    }

    void findByHashAndAsset()
    {
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "INSERT INTO quillmere.files ( file_id, asset_id, hash ) VALUES (7, 70, 'abc123'), (8, 70, '1:abc123'), "
            "(9, 71, '2:abc123')")));
        // The number given to Hash is not the prefix in the column: 1 matches the text without a
        // prefix, 2 matches '1:' and 4 matches '2:'. That is why the same digits lead to three
        // different files.
        QCOMPARE(SQL::File::fileIdForHash(Kelm::Hash(1, "abc123")), 7);
        QCOMPARE(SQL::File::fileIdForHash(Kelm::Hash(2, "abc123")), 8);
        QCOMPARE(SQL::File::fileIdForHash(Kelm::Hash(4, "abc123")), 9);
        QCOMPARE(SQL::File::fileIdForHash(Kelm::Hash(1, "' OR '1'='1")), -1);
        DatabaseTest::StatementCounter s;
        // An empty hash is answered without a statement.
        QCOMPARE(SQL::File::fileIdForHash(Kelm::Hash()), -1);
        QCOMPARE(s.count(), 0);
        QCOMPARE(SQL::File::fileIdsForAsset(70), (QList<int>{7, 8}));
        QCOMPARE(SQL::File::fileIdForAsset(71), 9);
        QCOMPARE(SQL::File::fileIdForAsset(72), -1);
    }

    void removal()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets ( asset_id ) VALUES (30)"),
            QStringLiteral("INSERT INTO quillmere.files ( file_id, asset_id ) VALUES (3, 30)")}));
        DatabaseTest::StatementCounter s;
        QVERIFY(!SQL::File::removeFromDatabase(-1));
        QCOMPARE(s.count(), 0);
        // Deletes only the asset row and leaves the file row, which needs removeFromDatabase() to
        // go.
        QVERIFY(SQL::File::deleteFileAsset(SQL::FileData::getFileData(3, true)));
        QCOMPARE(count(QStringLiteral("assets")), 0);
        QCOMPARE(count(QStringLiteral("files")), 1);
        QVERIFY(SQL::File::removeFromDatabase(3));
        // Removing a file that has already gone still succeeds, so a repeated call does no harm;
        // only an invalid id is refused.
        QVERIFY(SQL::File::removeFromDatabase(3));
        QCOMPARE(count(QStringLiteral("files")), 0);
    }

    void fileLinks()
    {
        // Each pair is a location followed by a file. The rows with another location or another
        // file are there to show that deleteLinks() matches both.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.gone_file_locations VALUES (1, 5), (2, 5)"),
            QStringLiteral("INSERT INTO quillmere.archive_file_locations VALUES (1, 5), (1, 6)"),
            QStringLiteral("INSERT INTO quillmere.files_in_media_spaces VALUES (3, 5)")}));
        Kelm::LocationData location;
        location.setFileID(5);
        location.setMediaSpaceLocationID(1);
        // No online link at this location: the gone and archive links still go.
        QVERIFY(SQL::MediaSpace::deleteLinks(location));
        QCOMPARE(count(QStringLiteral("gone_file_locations")), 1);
        QCOMPARE(count(QStringLiteral("archive_file_locations")), 1);
        QVERIFY(SQL::MediaSpace::deleteFileLinks(5));
        // Adding the counts checks two tables at once, as the sum is 0 only if both are empty. The
        // gone link at location 2 and the online link at location 3 have been removed without
        // naming a location.
        QCOMPARE(count(QStringLiteral("gone_file_locations")) + count(QStringLiteral("files_in_media_spaces")), 0);
        QCOMPARE(count(QStringLiteral("archive_file_locations")), 1);
    }

    void usedByOtherClips()
    {
        // File 10 is the video of clips 1 and 2, file 11 of clip 1 only, and file 12 is the audio
        // of clips 1 and 3. File 13 has no essence, just a link that names clip 4.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.video_essence ( clip_id, file_id ) VALUES (1, 10), (2, 10), (1, 11)"),
            QStringLiteral("INSERT INTO quillmere.audio_essence ( clip_id, file_id ) VALUES (1, 12), (3, 12)"),
            QStringLiteral("INSERT INTO quillmere.link_files_assets VALUES (13, 9, 4)")}));
        QVERIFY(SQL::File::isUsedByOtherClip(10, 1));
        QVERIFY(!SQL::File::isUsedByOtherClip(11, 1));
        QVERIFY(SQL::File::isUsedByOtherClip(12, 1));
        // The link alone counts as use by clip 4. Asked on behalf of clip 4 itself, the answer is
        // therefore no.
        QVERIFY(SQL::File::isUsedByOtherClip(13, 1));
        QVERIFY(!SQL::File::isUsedByOtherClip(13, 4));
    }
};

QTEST_GUILESS_MAIN(TestSqlFile)
#include "tst_sqlfile.moc"
