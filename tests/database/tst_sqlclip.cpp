/*
 * Checks clip lookup and clip deletion in SQL::Clip against a MariaDB server. Before each test,
 * init() prepares the database and seed() inserts three clips that share files, metadata and a
 * capture, while clipOne() and virtualSubclip() build the matching records in memory. The tests
 * hand such a record to a delete call and then count rows with plain SQL, so the outcome is read
 * apart from the code under test. The ids in seed() and in the two builders must agree, because
 * the expected counts rest on both.
 */
#include "databasetest.h"

#include "database/databaseutil.h"
#include "database/sqlclip.h"

#include <QtTest>

using TestSupport::MariaDbServer;

namespace {

// The condition is pasted in as SQL text, so callers pass literals only. An empty condition drops
// the WHERE and counts the whole table.
int count(const QString &table, const QString &where = QString())
{
    // Both values go into one arg() call, which fills the markers in a single pass, so a percent
    // sign inside the condition is not taken for a marker.
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.%1 %2")
                                     .arg(table, where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where))
        .toInt();
}

Kelm::LocationData location(int fileId, int locationId)
{
    Kelm::LocationData l;
    l.setFileID(fileId);
    l.setMediaSpaceLocationID(locationId);
    return l;
}

Kelm::BackupLocationData backup(int fileId, const QString &tag)
{
    Kelm::BackupLocationData b;
    b.setFileID(fileId);
    b.setTag(tag);
    return b;
}

// Clip 1 (asset 10, metadata 100, capture chain 1 / group 11) has video file 5
// and audio file 6; clip 2 (asset 20) is a virtual subclip of clip 1 using file
// 5; clip 3 (asset 30) shares clip 1's capture.
bool seed()
{
    // Inserts without a column list depend on the column order of the schema. In
    // files_in_media_spaces the location comes first, then the file: the row (2, 99) names a file
    // that has no row in files, and it keeps location 2 in use after file 6 has gone.
    return MariaDbServer::exec(QStringList{
        QStringLiteral("INSERT INTO quillmere.assets ( asset_id ) VALUES (10), (20), (30)"),
        QStringLiteral("INSERT INTO quillmere.clip_meta_data VALUES (100, 'shot'), (200, 'sub')"),
        QStringLiteral("INSERT INTO quillmere.clips VALUES (1, 10, 100, NULL), (2, 20, 200, 1), (3, 30, 100, NULL)"),
        QStringLiteral("INSERT INTO quillmere.files ( file_id, asset_id ) VALUES (5, 10), (6, 10), (7, 10)"),
        QStringLiteral("UPDATE quillmere.files SET is_placeholder = 1, hash = 'placeholder-x' WHERE file_id = 7"),
        QStringLiteral("INSERT INTO quillmere.video_essence VALUES (50, 1, 5, 0, NULL), (52, 2, 5, 0, NULL)"),
        QStringLiteral("INSERT INTO quillmere.audio_essence VALUES (60, 1, 6)"),
        QStringLiteral("INSERT INTO quillmere.link_files_assets VALUES (5, 20, 2)"),
        QStringLiteral("INSERT INTO quillmere.media_space_locations VALUES (1, 1, '/a'), (2, 1, '/b')"),
        QStringLiteral("INSERT INTO quillmere.files_in_media_spaces VALUES (1, 5), (1, 6), (2, 6), (2, 99)"),
        QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ('tag5'), ('tag6')"),
        QStringLiteral("INSERT INTO quillmere.chains ( chain_id ) VALUES (1)"),
        QStringLiteral("INSERT INTO quillmere.chunk_groups ( chunk_group_id ) VALUES (11)"),
        QStringLiteral("INSERT INTO quillmere.link_chains_groups VALUES (1, 11)"),
        QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files VALUES (11, 1, 0), (11, 3, 1)")});
}

// Mirrors the seeded rows of clip 1: file 5 at location 1, file 6 at locations 1 and 2, each with
// its backup tag. File 7 is left out although it belongs to asset 10, so a delete has to find it
// in the database and not in this record.
Kelm::ClipData clipOne()
{
    Kelm::ClipData clip;
    clip.setClipID(1);
    clip.asset().setAssetID(10);
    clip.metadata().setMetadataID(100);
    clip.metadata().setClipName(QStringLiteral("shot"));
    clip.capture().setCaptureID(1);
    clip.capture().setChunkGroupID(11);
    Kelm::VideoEssenceData video;
    video.setEssenceID(50);
    video.setFileID(5);
    video.file().locations() << location(5, 1);
    video.file().backupLocations() << backup(5, QStringLiteral("tag5"));
    Kelm::AudioEssenceData audio;
    audio.setEssenceID(60);
    audio.setFileID(6);
    audio.file().locations() << location(6, 1) << location(6, 2);
    audio.file().backupLocations() << backup(6, QStringLiteral("tag6"));
    clip.video() << video;
    clip.audio() << audio;
    return clip;
}

// Metadata 200 and asset 20 belong to this clip alone, but file 5 is the parent's and reaches
// asset 20 only through link_files_assets. The parent id 1 is what makes the record a virtual
// subclip.
Kelm::ClipData virtualSubclip()
{
    Kelm::ClipData clip;
    clip.setClipID(2);
    clip.asset().setAssetID(20);
    clip.metadata().setMetadataID(200);
    clip.setVirtualParentClipID(1);
    Kelm::VideoEssenceData video;
    video.setEssenceID(52);
    video.setFileID(5);
    clip.video() << video;
    return clip;
}

} // namespace

// Qt Test runs each private slot as a test, with initTestCase() once at the start and init()
// before each test, so no test may rely on rows that another one changed.
class TestSqlClip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    void init()
    {
        // Has to come before seed(): the seed uses fixed ids and several tests count whole tables,
        // so rows from the previous test must be gone.
        KELM_DB_INIT();
        QVERIFY(seed());
    }

    void finders()
    {
        // Clips 1 and 3 both point to metadata 100, so one name yields two ids.
        QCOMPARE(SQL::Clip::clipIdsForName(QStringLiteral("shot")), (QList<int>{1, 3}));
        // Pasted into the statement, this text would match every row; the empty result shows that
        // it is compared as a value.
        QVERIFY(SQL::Clip::clipIdsForName(QStringLiteral("' OR '1'='1")).isEmpty());
        QCOMPARE(SQL::Clip::clipIdForAsset(30), 3);
        QCOMPARE(SQL::Clip::clipIdForAsset(31), -1);
        QCOMPARE(SQL::Clip::clipIdForFile(6), 1); // audio only
        // Ties file 8 to clip 2 alone, whose parent is clip 1. The general lookup passes over
        // virtual subclips and gives -1, while the video lookup accepts them and gives 2.
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.video_essence VALUES (53, 2, 8, 0, NULL)")));
        QCOMPARE(SQL::Clip::clipIdForFile(8), -1); // used by a virtual subclip only
        QCOMPARE(SQL::Clip::clipIdForVideoFile(8), 2);
    }

    void clipWithoutIdOpensNothing()
    {
        DatabaseTest::StatementCounter s;
        QVERIFY(!SQL::Clip::deleteClip(Kelm::ClipData(), true));
        // A record without a clip id must be refused before the first statement, not by a query
        // that finds nothing.
        QCOMPARE(s.count(), 0);
    }

    void virtualSubclipLinkGoes()
    {
        QVERIFY(SQL::Clip::deleteClip(virtualSubclip()));
        QCOMPARE(count(QStringLiteral("link_files_assets")), 0);
        QCOMPARE(count(QStringLiteral("clips"), QStringLiteral("clip_id = 2")), 0);
        QCOMPARE(count(QStringLiteral("clip_meta_data"), QStringLiteral("clip_meta_id = 200")), 0);
        QCOMPARE(count(QStringLiteral("assets"), QStringLiteral("asset_id = 20")), 0);
        // The parent's file and essence are untouched.
        QCOMPARE(count(QStringLiteral("files"), QStringLiteral("file_id = 5")), 1);
    }

    // Clip 1's capture still holds clip 3, and its metadata is shared with
    // clip 3: both stay. File 5 is also the virtual subclip's: it stays with
    // its links and backup tag. File 6 and the unused location 1 go.
    void clipWithMedia()
    {
        // The second argument asks for the media to go as well; lastClipTakesItsCapture() passes
        // false and keeps all three files.
        QVERIFY(SQL::Clip::deleteClip(clipOne(), true));
        QCOMPARE(count(QStringLiteral("clips"), QStringLiteral("clip_id = 1")), 0);
        QCOMPARE(count(QStringLiteral("link_files_assets")), 1);
        QCOMPARE(count(QStringLiteral("chains")), 1);
        QCOMPARE(count(QStringLiteral("clip_meta_data"), QStringLiteral("clip_meta_id = 100")), 1);
        QCOMPARE(count(QStringLiteral("assets"), QStringLiteral("asset_id = 10")), 0);

        QCOMPARE(count(QStringLiteral("files"), QStringLiteral("file_id = 5")), 1);
        QCOMPARE(count(QStringLiteral("files_in_media_spaces"), QStringLiteral("file_id = 5")), 1);
        QCOMPARE(count(QStringLiteral("zuv_tags"), QStringLiteral("tag = 'tag5'")), 1);
        QCOMPARE(count(QStringLiteral("files"), QStringLiteral("file_id = 6")), 0);
        QCOMPARE(count(QStringLiteral("files"), QStringLiteral("file_id = 7")), 0); // placeholder of the asset
        QCOMPARE(count(QStringLiteral("zuv_tags"), QStringLiteral("tag = 'tag6'")), 0);
        // Both locations stay: location 1 is still named by file 5, and location 2 by the link to
        // file 99.
        QCOMPARE(count(QStringLiteral("media_space_locations"), QStringLiteral("media_space_location_id = 1")), 1);
        QCOMPARE(count(QStringLiteral("media_space_locations"), QStringLiteral("media_space_location_id = 2")), 1);
        QCOMPARE(count(QStringLiteral("audio_essence")), 0);
        // Essence 50 went with clip 1; the one left is 52, which belongs to clip 2.
        QCOMPARE(count(QStringLiteral("video_essence")), 1);
    }

    void lastClipTakesItsCapture()
    {
        // With clip 3 gone, clip 1 is the last one in the capture, so the chain that survives in
        // clipWithMedia() must go here.
        QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.clips WHERE clip_id = 3")));
        QVERIFY(SQL::Clip::deleteClip(clipOne(), false));
        QCOMPARE(count(QStringLiteral("chains")), 0);
        QCOMPARE(count(QStringLiteral("files")), 3);
    }

    // A failure in the middle leaves everything as it was.
    void deletionIsAllOrNothing()
    {
        // Makes every delete from assets fail, which stops deleteClip() at that step and forces it
        // to undo the rest.
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "CREATE TRIGGER quillmere.refuse_asset_delete BEFORE DELETE ON quillmere.assets FOR EACH ROW "
            "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")));
        // The result is kept and checked only after the trigger is dropped, since a failing
        // QVERIFY leaves the function at once and the trigger would stay behind.
        const bool deleted = SQL::Clip::deleteClip(clipOne(), true);
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP TRIGGER quillmere.refuse_asset_delete")));
        QVERIFY(!deleted);
        // These are the full seeded counts, so rows deleted before the refusal must have come back
        // too.
        QCOMPARE(count(QStringLiteral("clips")), 3);
        QCOMPARE(count(QStringLiteral("files")), 3);
        QCOMPARE(count(QStringLiteral("audio_essence")), 1);
        QCOMPARE(count(QStringLiteral("files_in_media_spaces")), 4);
        QCOMPARE(count(QStringLiteral("zuv_tags")), 2);
        // No sleep was recorded, so the refusal was not followed by a wait.
        QVERIFY(DatabaseTest::sleeps().take().isEmpty());
    }

    void locationsOnce()
    {
        // The checks below read the logged statements, so logging and the capture must both be in
        // place before deleteLocations() runs.
        DatabaseUtil::setDebugQueries(true);
        DatabaseTest::LogCapture log;
        // File 6 appears at two locations and tag6 under two files, to show that repeats are
        // merged. With true as the last argument, files 5 and 6 are deleted and only file 7
        // remains.
        QVERIFY(SQL::Clip::deleteLocations({location(6, 2), location(6, 1), location(5, 1)},
                                           {backup(6, QStringLiteral("tag6")), backup(5, QStringLiteral("tag6"))}, true));
        DatabaseUtil::setDebugQueries(false);
        // Location 2 is still named by file 99; location 1 was still named by
        // file 5 when it was handled, and is asked about only once.
        QCOMPARE(count(QStringLiteral("media_space_locations")), 2);
        QCOMPARE(count(QStringLiteral("files")), 1);
        QCOMPARE(count(QStringLiteral("zuv_tags")), 1);
        // Counts only captured lines that start with "query:", so other messages that quote the
        // same SQL don't add to the number. The texts searched for must match the generated
        // statements to the space.
        const auto statements = [&](const QString &text) {
            int n = 0;
            for (const QString &line : log.lines())
                n += line.startsWith(QLatin1String("query:")) && line.contains(text) ? 1 : 0;
            return n;
        };
        QCOMPARE(statements(QStringLiteral("DELETE FROM quillmere.files WHERE( file_id='6')")), 1);
        QCOMPARE(statements(QStringLiteral("FROM quillmere.files_in_media_spaces WHERE media_space_location_id='1'")), 1);
        QCOMPARE(statements(QStringLiteral("DELETE FROM quillmere.zuv_tags")), 1);
        // Named by nothing any more: it goes with the next deletion there.
        QVERIFY(SQL::Clip::deleteLocations({location(5, 1)}, {}, false));
        // Location 2 is the one left, still held by the link to file 99.
        QCOMPARE(count(QStringLiteral("media_space_locations")), 1);
    }
};

// Supplies a main() without a GUI. The .moc include after it is needed because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSqlClip)
#include "tst_sqlclip.moc"
