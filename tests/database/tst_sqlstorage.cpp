/*
 * Checks the storage accessors for locations, locks, backups, essences, images and clip metadata
 * against a MariaDB server. Rows go in as raw SQL, one accessor is called, and the result is
 * judged by its return value, the log, or a count read back with MariaDbServer::scalar. The
 * process runs in a zone far from UTC for all tests, which has to be set before the server setup
 * starts. What an accessor answers to id 0 differs from one to the next, and the tests pin that
 * down for several of them.
 */
#include "databasetest.h"

#include "database/sqlessence.h"
#include "database/sqllocation.h"
#include "database/sqlzuv.h"

#include <QtTest>

#include <ctime>

using TestSupport::MariaDbServer;

class TestSqlStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Far from UTC, so that a lock time read in local time shows.
        qputenv("TZ", "Pacific/Auckland");
        // The C library keeps the zone it has read, so the changed TZ counts for its time
        // functions only after tzset().
        tzset();
        KELM_DB_INIT_TESTCASE();
    }
    void init() { KELM_DB_INIT(); }

    // A link in any one of the three tables is enough to make the location count as used. The
    // empty table name in the last row means that no link is inserted.
    void locationUse_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("inUse");
        QTest::newRow("online") << "files_in_media_spaces" << true;
        QTest::newRow("gone only") << "gone_file_locations" << true;
        QTest::newRow("archive") << "archive_file_locations" << true;
        QTest::newRow("no link") << "" << false;
    }

    void locationUse()
    {
        QFETCH(QString, table);
        QFETCH(bool, inUse);
        QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.media_space_locations VALUES (4, 1, '/x')")));
        // One statement serves all three tables because each takes two values with the location id
        // first.
        if (!table.isEmpty())
            QVERIFY(MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.%1 VALUES (4, 9)").arg(table)));
        QCOMPARE(SQL::Location::isInUse(4), inUse);
        QVERIFY(!SQL::Location::isInUse(0));
        // This succeeds in every data row, also while a link row still exists. deleteLocation does
        // not refuse a used location, so a caller that cares has to ask isInUse first.
        QVERIFY(SQL::Location::deleteLocation(4));
        QVERIFY(!SQL::Location::deleteLocation(0));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.media_space_locations")).toInt(), 0);
    }

    void lockEndIsUtc()
    {
        QVERIFY(MariaDbServer::exec(
            QStringLiteral("INSERT INTO quillmere.locked_locations VALUES (5, '2020-01-01 10:00:00')")));
        // The end time is an optional output: the call without a pointer only tells whether there
        // is a lock row.
        QVERIFY(SQL::Location::lockedUntil(5));
        QDateTime until;
        QVERIFY(SQL::Location::lockedUntil(5, &until)); // passed long ago: still reported
        // Auckland is 13 hours ahead of UTC in January, so 10:00 wrongly taken as local time would
        // come out as 21:00 UTC on 31 December 2019.
        QCOMPARE(until, QDateTime(QDate(2020, 1, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(until.timeSpec(), Qt::UTC);

        // The preset value shows that the output is left alone when location 6 has no lock row, so
        // callers may keep a default in it.
        QDateTime untouched(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
        QVERIFY(!SQL::Location::lockedUntil(6, &untouched));
        QCOMPARE(untouched, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
        QVERIFY(!SQL::Location::lockedUntil(6));
        QVERIFY(!SQL::Location::lockedUntil(0));
    }

    void backups()
    {
        // In SQL a doubled quote stands for one quote, so the second tag is stored as x' OR 1=1 --
        // with a trailing space.
        QVERIFY(MariaDbServer::exec(QStringList{QStringLiteral("INSERT INTO quillmere.zuv_tags VALUES ('t1'), ('x'' OR 1=1 -- ')"),
                                                QStringLiteral("INSERT INTO quillmere.zuv_backups VALUES (3, 't1')")}));
        // The tag must be compared as plain data. Pasted between quotes it would read as tag = ''
        // OR 1=1 and delete both rows; here it matches none, the count stays at 2, and the call
        // still reports success.
        QVERIFY(Zuv::removeBackupTag(QStringLiteral("' OR 1=1 -- ")));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_tags")).toInt(), 2);
        QVERIFY(Zuv::removeBackupTag(QStringLiteral("t1")));
        // Removing the same tag again is a success as well, and the same holds for the backup
        // below, so both calls can be repeated.
        QVERIFY(Zuv::removeBackupTag(QStringLiteral("t1")));
        QVERIFY(Zuv::removeBackup(3));
        QVERIFY(Zuv::removeBackup(3));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.zuv_backups")).toInt(), 0);
    }

    void essences()
    {
        const Media::Timecode start(10, 0, 0, 12, Media::FrameRate(25, 1, false));
        // Clip 7 gets two video rows with different start times. Row 1 has the lower id but the
        // later timecode, 10:00:00:12 against 01:00:00:00, so an accessor that took the earliest
        // start would fail the comparison below.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.video_essence VALUES (1, 7, 70, 0, '%1'), (2, 8, 80, 1, NULL), "
                           "(3, 7, 71, 0, '01:00:00:00:25/1')")
                .arg(start.toString(Media::Timecode::FormatWithRate)),
            QStringLiteral("INSERT INTO quillmere.link_video_essence_frames VALUES (2, 81), (2, 82), (2, 81), (1, 90)"),
            QStringLiteral("INSERT INTO quillmere.audio_essence VALUES (4, 7, 72)"),
            QStringLiteral("INSERT INTO quillmere.data_essence VALUES (5, 7, 73)"),
            QStringLiteral("INSERT INTO quillmere.images VALUES (6, 60)")}));
        const Media::Timecode read = SQL::VideoEssence::timecodeStartForClip(7);
        QCOMPARE(read, start);
        QVERIFY(!SQL::VideoEssence::timecodeStartForClip(9).isValid());
        QVERIFY(!SQL::VideoEssence::timecodeStartForClip(0).isValid());

        // Essence 2 is linked to 81, 82 and 81 again; the set keeps each file once.
        QCOMPARE(SQL::ImageSequenceSQL::imageFilesForVideoEssence(2), (QSet<int>{81, 82}));
        DatabaseTest::LogCapture log;
        // Essence 1 does have a linked frame, 90, but its row is not flagged as an image sequence.
        // The link is therefore ignored and the call logged.
        QVERIFY(SQL::ImageSequenceSQL::imageFilesForVideoEssence(1).isEmpty());
        QVERIFY(log.contains(QStringLiteral("called for non-image sequence essence")));
        QVERIFY(SQL::ImageSequenceSQL::imageFilesForVideoEssence(99).isEmpty());
        QVERIFY(SQL::ImageSequenceSQL::imageFilesForVideoEssence(0).isEmpty());

        QCOMPARE(SQL::Image::imageIdForAsset(60), 6);
        QCOMPARE(SQL::Image::imageIdForAsset(61), -1);
        QVERIFY(SQL::VideoEssence::deleteVideoEssence(1));
        QVERIFY(SQL::AudioEssence::deleteAudioEssence(4));
        QVERIFY(SQL::DataEssence::deleteDataEssence(5));
        // Id 0 counts as success here, unlike in deleteLocation and deleteClipMetaData, which
        // return false for it.
        QVERIFY(SQL::DataEssence::deleteDataEssence(0));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.video_essence")).toInt(), 2);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.audio_essence")).toInt(), 0);
    }

    void imageDeletion()
    {
        QVERIFY(MariaDbServer::exec(QStringList{QStringLiteral("INSERT INTO quillmere.assets ( asset_id ) VALUES (60)"),
                                                QStringLiteral("INSERT INTO quillmere.images VALUES (6, 60), (7, NULL)")}));
        // Deleting an image also deletes the asset named in the object passed in. The second image
        // has no asset, in the row or in the object, and must still be deleted.
        Kelm::ImageEssenceData image;
        image.setEssenceID(6);
        image.asset().setAssetID(60);
        QVERIFY(SQL::Image::deleteImage(image));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.assets")).toInt(), 0);
        Kelm::ImageEssenceData noAsset;
        noAsset.setEssenceID(7);
        QVERIFY(SQL::Image::deleteImage(noAsset));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.images")).toInt(), 0);
    }

    void clipMetaData()
    {
        // Metadata 1 is used by two clips and metadata 2 by none, so only the second may be
        // deleted.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.clip_meta_data VALUES (1, 'shared'), (2, 'alone')"),
            QStringLiteral("INSERT INTO quillmere.assets ( asset_id, revision ) VALUES (10, 1), (11, 1)"),
            QStringLiteral("INSERT INTO quillmere.clips ( clip_id, asset_id, clip_meta_id ) VALUES (1, 10, 1), (2, 11, 1)")}));
        DatabaseTest::LogCapture log;
        QVERIFY(!SQL::ClipMetaData::deleteClipMetaData(1));
        QVERIFY(log.contains(QStringLiteral("There are still 2 links to this meta data.  Won't remove it.")));
        QVERIFY(SQL::ClipMetaData::deleteClipMetaData(2));
        QVERIFY(!SQL::ClipMetaData::deleteClipMetaData(0));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.clip_meta_data")).toInt(), 1);
        // Both assets reach metadata 1 through their clips, so each revision goes from 1 to 2 and
        // the sum from 2 to 4.
        SQL::ClipMetaData::updateAssetRevisions(1);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT SUM(revision) FROM quillmere.assets")).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(TestSqlStorage)
#include "tst_sqlstorage.moc"
