/*
 * Runs the capture, log entry and marker queries against a MariaDB server and checks both the
 * objects handed back and the rows left behind. A capture is a row in chains; newCapture() makes
 * one with a chunk group, and addClipToCapture() then attaches clips to it chunk by chunk. These
 * calls write new ids and indexes into the object passed to them, so a test must keep using the
 * same object for its later steps. Deletion goes the other way: clips are unlinked first, and the
 * chain goes with its last group.
 */
#include "databasetest.h"

#include "data/markerdata.h"
#include "database/sqlcapture.h"
#include "database/sqllogging.h"
#include "database/databaseutil.h"
#include "util/utilities.h"

#include <QtTest>

using TestSupport::MariaDbServer;

namespace {

// Adds the schema itself, so callers pass the bare table name.
int count(const QString &table)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.%1").arg(table)).toInt();
}

// Clip n gets asset id 100 + n, so {1, 2} becomes (1,101) and (2,102) in a single INSERT. No asset
// rows are made; a test that needs one adds it. The list must not be empty, or the statement ends
// after VALUES.
bool addClips(const QList<int> &ids)
{
    QStringList rows;
    for (int id : ids)
        rows << QStringLiteral("(%1, %2)").arg(id).arg(100 + id);
    return MariaDbServer::exec(QStringLiteral("INSERT INTO quillmere.clips ( clip_id, asset_id ) VALUES ") +
                               rows.join(','));
}

// A new capture with its first chunk group.
Kelm::CaptureData newCapture(const QString &tape)
{
    // createCapture() has to come first, because it fills in the capture id that the group needs.
    // Callers go on with the returned object, which carries the group's id as well.
    Kelm::CaptureData capture;
    capture.setProject(QStringLiteral("proj"));
    capture.setTape(tape);
    SQL::Capture::createCapture(capture);
    return SQL::Capture::createCaptureGroup(capture, QStringLiteral("cam A"));
}

} // namespace

class TestSqlCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    // Several checks select from a table without a WHERE clause and expect a single row, so each
    // test needs to start without earlier rows.
    void init() { KELM_DB_INIT(); }

    void createReadAndNumberChunks()
    {
        QVERIFY(addClips({1, 2, 3}));
        Kelm::CaptureData capture = newCapture(QStringLiteral("T1"));
        QVERIFY(capture.captureID() > 0);
        QVERIFY(capture.chunkGroupID() > 0);
        // The index of -1 means that the group has no chunk yet; the first new chunk becomes 0.
        QCOMPARE(capture.chunkGroupIndex(), -1);
        QVERIFY(!capture.recordingID().isNull());
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT recording_id FROM quillmere.chains")).toString(),
                 capture.recordingID().toString());
        // A UUID takes 36 characters without braces and 38 with them, so this column must hold the
        // form without.
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT chunk_group_uuid FROM quillmere.chunk_groups"))
                     .toString()
                     .size(),
                 36);

        // Passing true opens a new chunk and false stays in the current one. Clip 1 opens chunk 0,
        // clip 2 opens chunk 1 and clip 3 joins it, which is why the index ends at 1 and the group
        // query, using that index, gives clips 2 and 3.
        QVERIFY(SQL::Capture::addClipToCapture(capture, 1, true));
        QVERIFY(SQL::Capture::addClipToCapture(capture, 2, true));
        QVERIFY(SQL::Capture::addClipToCapture(capture, 3, false));
        QCOMPARE(capture.chunkGroupIndex(), 1);
        QCOMPARE(SQL::Capture::clipIdsForChunk(capture.captureID(), 0), QList<int>{1});
        QCOMPARE(SQL::Capture::clipIdsForChunkGroup(capture), (QList<int>{2, 3}));
        QCOMPARE(SQL::Capture::clipIdsForChain(capture.captureID()).size(), 3);
        QVERIFY(SQL::Capture::clipIdsForChain(-1).isEmpty());

        const Kelm::CaptureData read = SQL::Capture::getCapture(capture.captureID());
        QCOMPARE(read.tape(), QStringLiteral("T1"));
        QCOMPARE(read.recordingID(), capture.recordingID());
        // Only the chain is read back, so the capture has no group id until a group is set on it.
        QCOMPARE(read.chunkGroupID(), -1);
        QVERIFY(!read.isModified());

        DatabaseTest::LogCapture log;
        QCOMPARE(SQL::Capture::getCapture(999).captureID(), -1);
        QVERIFY(log.contains(QStringLiteral("SQL::Capture::getCapture: couldn't get capture data from database:")));
        // A clip that does not exist breaks the foreign key: reported, record unchanged.
        QVERIFY(!SQL::Capture::addClipToCapture(capture, 4242, true));
        // An index raised ahead of the failed insert would be 2 here, and the next new chunk would
        // leave a gap.
        QCOMPARE(capture.chunkGroupIndex(), 1);
    }

    void deletion()
    {
        QVERIFY(addClips({1}));
        Kelm::CaptureData capture = newCapture(QStringLiteral("T2"));
        QVERIFY(SQL::Capture::addClipToCapture(capture, 1, true));
        DatabaseTest::LogCapture log;
        // A capture that still has a clip is refused and its chain stays. Once the clip is
        // unlinked, the same call removes both the chain and the chunk group.
        QVERIFY(!SQL::Capture::deleteCapture(capture));
        QVERIFY(log.contains(QStringLiteral("links to this Chain.  Won't remove it")));
        QCOMPARE(count(QStringLiteral("chains")), 1);

        QVERIFY(SQL::Capture::removeClipFromCapture(capture, 1));
        QVERIFY(SQL::Capture::deleteCapture(capture));
        QCOMPARE(count(QStringLiteral("chains")), 0);
        QCOMPARE(count(QStringLiteral("chunk_groups")), 0);
        QVERIFY(!SQL::Capture::removeClipFromCapture(Kelm::CaptureData(), 1));
    }

    void chainWithAnotherGroupStays()
    {
        Kelm::CaptureData capture = newCapture(QStringLiteral("T3"));
        const Kelm::CaptureData second = SQL::Capture::createCaptureGroup(capture, QStringLiteral("cam B"));
        QVERIFY(second.chunkGroupID() > capture.chunkGroupID());
        DatabaseTest::LogCapture log;
        // The chain is shared by both groups, so this call returns false and leaves it for the
        // second one. The later call can remove the chain because no other group uses it by then.
        QVERIFY(!SQL::Capture::deleteCapture(capture));
        QVERIFY(log.contains(QStringLiteral("link(s) to chunk groups so not removing it")));
        QCOMPARE(count(QStringLiteral("chains")), 1);
        QVERIFY(SQL::Capture::deleteCapture(second));
        QCOMPARE(count(QStringLiteral("chains")), 0);
    }

    void chunkGroups()
    {
        Kelm::ChunkGroupData group;
        group.setSource(QStringLiteral("cam C"));
        // A group can be stored without a capture. The insert writes the new id into the object
        // and gives it a UUID, since none was set.
        QVERIFY(SQL::Capture::insertChunkGroup(group));
        QVERIFY(group.chunkGroupID() > 0);
        QVERIFY(!group.chunkGroupUuid().isNull());
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT chunk_group_uuid FROM quillmere.chunk_groups")).toString(),
                 Util::uuidString(group.chunkGroupUuid()));
    }

    void failedInsertIsReported()
    {
        Kelm::CaptureData capture;
        // The test relies on the server rejecting the long text; in a non-strict SQL mode it would
        // cut the text and store the row. After the failure the capture must keep its id of -1.
        capture.setTape(QString(300, QLatin1Char('t'))); // longer than its column
        QVERIFY(!SQL::Capture::createCapture(capture));
        QCOMPARE(capture.captureID(), -1);
        QCOMPARE(count(QStringLiteral("chains")), 0);
    }

    void groupNeedsACapture()
    {
        DatabaseTest::LogCapture log;
        // The capture id is checked before anything is written, so no group without a chain is
        // left behind.
        QCOMPARE(SQL::Capture::createCaptureGroup(Kelm::CaptureData(), QStringLiteral("x")).captureID(), -1);
        QVERIFY(log.contains(QStringLiteral("no capture id - can't create new capture group")));
        QCOMPARE(count(QStringLiteral("chunk_groups")), 0);
    }

    void startTimecodeAndMasterMobs()
    {
        QVERIFY(addClips({1, 2}));
        Kelm::CaptureData capture = newCapture(QStringLiteral("T4"));
        QVERIFY(SQL::Capture::addClipToCapture(capture, 1, true));
        // Clip 1 goes with file 11 and clip 2 with file 12, and both files start out with the same
        // master mob id.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.video_essence VALUES (1, 1, 11, 0, '10:00:00:00:25/1'), "
                           "(2, 2, 12, 0, '10:01:00:00:25/1')"),
            QStringLiteral("INSERT INTO quillmere.link_files_aaf ( file_id, master_mob_id ) VALUES "
                           "(11, '{dddddddd-0000-0000-0000-000000000001}'), (12, '{dddddddd-0000-0000-0000-000000000001}')")}));
        // Clip 2 is not part of the capture yet, so the start comes from clip 1.
        QCOMPARE(SQL::Capture::startTimecode(capture.captureID()).toString(Media::Timecode::FormatWithRate),
                 QStringLiteral("10:00:00:00:25/1"));
        QVERIFY(!SQL::Capture::startTimecode(0).isValid());
        QVERIFY(!SQL::Aaf::chunkMasterMobIds(capture)); // a single chunk
        // With a second chunk there are two ids to compare: they match at first, and the check
        // fails once file 12 is given a different one.
        QVERIFY(SQL::Capture::addClipToCapture(capture, 2, true));
        QVERIFY(SQL::Aaf::chunkMasterMobIds(capture));
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "UPDATE quillmere.link_files_aaf SET master_mob_id = '{dddddddd-0000-0000-0000-000000000002}' WHERE file_id = 12")));
        QVERIFY(!SQL::Aaf::chunkMasterMobIds(capture));
    }

    void countsAndMoves()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.chains ( chain_id ) VALUES (1), (2)"),
            QStringLiteral("INSERT INTO quillmere.logging ( chain_id, source ) VALUES (1, 'user'), (1, 'import'), "
                           "(1, 'qc'), (2, 'user')"),
            QStringLiteral("INSERT INTO quillmere.markers ( chain_id ) VALUES (1), (1)")}));
        // The text begins with AND because it is appended to a WHERE clause that already has a
        // condition. Filter 0 adds nothing and counts all three entries of chain 1, while filter 9
        // leaves out the 'qc' entry and counts two.
        QCOMPARE(SQL::Logging::sourceFilter(9), QStringLiteral(" AND ( source = 'user' OR source = 'import' )"));
        QVERIFY(SQL::Logging::sourceFilter(0).isEmpty());
        QCOMPARE(SQL::Logging::logEntryCount(1, 0), 3);
        QCOMPARE(SQL::Logging::logEntryCount(1, 9), 2);
        QCOMPARE(SQL::Markers::markerCount(1), 2);

        QVERIFY(SQL::Logging::moveLogEntriesBetweenCaptures(1, 2));
        QVERIFY(SQL::Markers::moveMarkersBetweenCaptures(1, 2));
        // Three moved entries join the one that chain 2 already had.
        QCOMPARE(SQL::Logging::logEntryCount(2, 0), 4);
        QCOMPARE(SQL::Markers::markerCount(2), 2);
        // Moving no rows counts as success, and so does a move onto the same chain; only an
        // invalid id or a failed statement gives false.
        QVERIFY(SQL::Logging::moveLogEntriesBetweenCaptures(1, 2)); // nothing left to move
        QVERIFY(SQL::Logging::moveLogEntriesBetweenCaptures(2, 2));
        QVERIFY(!SQL::Markers::moveMarkersBetweenCaptures(0, 2));
        DatabaseTest::LogCapture log;
        // The move starts from chain 2 because it now holds the markers. An UPDATE that matches no
        // row could not break a foreign key.
        QVERIFY(!SQL::Markers::moveMarkersBetweenCaptures(2, 77)); // no such chain
        QVERIFY(log.contains(QStringLiteral("SQL::Markers::moveMarkersBetweenCaptures: failed to move markers from")));
    }

    void captureMarkers()
    {
        QVERIFY(addClips({1}));
        Kelm::CaptureData capture = newCapture(QStringLiteral("T5"));
        QVERIFY(SQL::Capture::addClipToCapture(capture, 1, true));
        // Asset 101 belongs to clip 1, the capture's only clip. Its revision of 4 lets the test
        // see that adding a marker raises it to 5.
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.assets ( asset_id, revision ) VALUES (101, 4)"),
            QStringLiteral("INSERT INTO kelm_custom.custom_fields VALUES (1, '{00000000-0000-0000-0000-000000000001}', "
                           "'cf_text', 'QString', 2)")}));

        Kelm::OldCaptureMarker marker(Media::Timecode(1, 2, 3, 4, Media::FrameRate(30000, 1001, false)),
                                      QStringLiteral("look"), QColor(0x10, 0x20, 0x30));
        marker.setCaptureID(capture.captureID());
        marker.setCustomValue(QStringLiteral("cf_text"), QStringLiteral("custom"));
        // Storing the marker fills in its id and UUID and clears its modified flag.
        QVERIFY(Kelm::Marker::addCaptureMarker(marker));
        QVERIFY(marker.markerID() > 0);
        QVERIFY(!marker.markerUuid().isNull());
        QVERIFY(!marker.isModified());
        const QVariantList row = DatabaseUtil::executeMultiColumnSelectQuery(
            QStringLiteral("SELECT time, color, marker_uuid FROM quillmere.markers WHERE marker_id = ?"),
            QStringLiteral("quillmere"), 3, {marker.markerID()});
        // The time is kept as text together with its frame rate, and "nd" comes from the false
        // passed to FrameRate for drop frame.
        QCOMPARE(row.value(0).toString(), QStringLiteral("01:02:03:04:30000/1001 nd"));
        // The colour is stored as one ARGB number. QColor defaults to full alpha, so 0x10, 0x20,
        // 0x30 becomes 0xff102030.
        QCOMPARE(row.value(1).toUInt(), 0xff102030u);
        QCOMPARE(row.value(2).toString(), Util::uuidString(marker.markerUuid()));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT cf_text FROM kelm_custom.link_custom_marker_data")).toString(),
                 QStringLiteral("custom"));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT revision FROM quillmere.assets")).toInt(), 5);

        DatabaseTest::LogCapture log;
        // The marker has an id since the first call, and that id makes a second insert invalid, so
        // it cannot be stored twice.
        QVERIFY(!Kelm::Marker::addCaptureMarker(marker)); // stored already
        QVERIFY(log.contains(QStringLiteral("invalid ids in capture marker")));

        // A marker without a valid time is still accepted; its column gets dashes in place of the
        // digits.
        Kelm::OldCaptureMarker invalidTime;
        invalidTime.setCaptureID(capture.captureID());
        QVERIFY(Kelm::Marker::addCaptureMarker(invalidTime));
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT time FROM quillmere.markers WHERE marker_id = %1")
                                           .arg(invalidTime.markerID()))
                     .toString(),
                 QStringLiteral("--:--:--:--:--"));
    }
};

QTEST_GUILESS_MAIN(TestSqlCapture)
#include "tst_sqlcapture.moc"
