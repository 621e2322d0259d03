/*
 * Checks that merging clips into one new capture moves their links, log entries and markers,
 * removes captures left without clips, and changes nothing when it fails. The fixture is reset and
 * seeded before each test, so the tests can rely on fixed row ids. A test builds clip records,
 * passes them to mergeClipsIntoCapture, and compares the returned capture and the tables with what
 * the seed implies. The failure tests take a text snapshot of the capture tables before and after,
 * and expect capture ID -1. Locks, a trigger and a second thread bring about the failures at a
 * chosen point inside the transaction.
 */
#include "databasetest.h"

#include "database/capturemerge.h"
#include "database/databaseutil.h"
#include "database/sqlcapture.h"
#include "database/sqllogging.h"

#include <QSqlQuery>
#include <QSemaphore>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

using TestSupport::MariaDbServer;

namespace {

// Every row of the capture tables, as text, to compare states.
QString snapshot()
{
    QString text;
    // Read through a side session, not the one that merges, so work the merge has not committed
    // does not pass for a result.
    QSqlQuery q(MariaDbServer::openSide(QStringLiteral("kelm-test-admin")));
    for (const char *table : {"chains", "chunk_groups", "link_chains_groups", "link_chunk_groups_files", "logging",
                              "markers"}) {
        // Without a fixed order two equal states could give different texts. The first two columns
        // are enough to tell the rows of the link tables apart.
        q.exec(QStringLiteral("SELECT * FROM quillmere.%1 ORDER BY 1, 2").arg(QLatin1String(table)));
        text += QLatin1String(table) + QLatin1Char(':');
        while (q.next()) {
            // Values are compared as text, so NULL and an empty string look the same here.
            for (int c = 0; c < q.record().count(); ++c)
                text += q.value(c).toString() + QLatin1Char(',');
            text += QLatin1Char(';');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

int count(const QString &table)
{
    return MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.%1").arg(table)).toInt();
}

// Two captures (chains 1 and 2), each with one chunk group holding clips, log
// entries and markers; clip 5 exists but belongs to no capture.
bool seed()
{
    // Capture 1 holds group 10 with clips 1 and 3, and capture 2 holds group 20 with clip 2. Log
    // entries are split 2 and 1, markers 1 and 2, so both totals are 3. A group's id is ten times
    // its capture's, which recordsWithoutChunkGroups relies on. Clips, chains and groups are
    // inserted before the links that refer to them.
    return MariaDbServer::exec(QStringList{
        QStringLiteral("INSERT INTO quillmere.clips ( clip_id, asset_id ) VALUES (1, 11), (2, 12), (3, 13), (5, 15)"),
        QStringLiteral("INSERT INTO quillmere.chains VALUES (1, 'projA', 'tapeA', '{11111111-0000-0000-0000-000000000001}'), "
                       "(2, 'projB', 'tapeB', '{11111111-0000-0000-0000-000000000002}')"),
        QStringLiteral("INSERT INTO quillmere.chunk_groups VALUES (10, 'camA', '10000000-0000-0000-0000-000000000000'), "
                       "(20, 'camB', '20000000-0000-0000-0000-000000000000')"),
        QStringLiteral("INSERT INTO quillmere.link_chains_groups VALUES (1, 10), (2, 20)"),
        QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files VALUES (10, 1, 0), (10, 3, 1), (20, 2, 0)"),
        QStringLiteral("INSERT INTO quillmere.logging ( chain_id, source ) VALUES (1, 'user'), (1, 'qc'), (2, 'user')"),
        QStringLiteral("INSERT INTO quillmere.markers ( chain_id ) VALUES (1), (2), (2)")});
}

// Tape and source are made from the capture ID, so the merged capture shows which clip its values
// came from. An ID of -1 stands for no capture or an unknown chunk group.
Kelm::ClipData clip(int clipId, int captureId, int groupId, const QString &project = QString())
{
    Kelm::ClipData c;
    c.setClipID(clipId);
    c.capture().setCaptureID(captureId);
    c.capture().setChunkGroupID(groupId);
    c.capture().setProject(project);
    c.capture().setTape(QStringLiteral("tape-of-%1").arg(captureId));
    c.capture().setSource(QStringLiteral("source-%1").arg(captureId));
    return c;
}

} // namespace

class TestCaptureMerge : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them.
    void initTestCase() { KELM_DB_INIT_TESTCASE(); }
    // Runs before each test and each data row. The reset has to come first, because the seed
    // inserts fixed ids that would collide with rows left by the test before.
    void init()
    {
        KELM_DB_INIT();
        QVERIFY(seed());
    }

    void emptyListChangesNothing()
    {
        const QString before = snapshot();
        // An empty list gives -1, the same ID as a failed merge, and creates no empty capture.
        QCOMPARE(SQL::Capture::mergeClipsIntoCapture({}).captureID(), -1);
        QCOMPARE(snapshot(), before);
    }

    void clipsOfTwoCaptures()
    {
        // Clip 3 stays behind in capture 1, which therefore stays too.
        const Kelm::CaptureData merged =
            SQL::Capture::mergeClipsIntoCapture({clip(2, 2, 20, QStringLiteral("projB")), clip(1, 1, 10)});
        // The seed uses chain ids 1 and 2, so a higher one proves a new row and not a reused
        // capture.
        QVERIFY(merged.captureID() > 2);
        // The index is that of the last clip attached: two clips take 0 and 1.
        QCOMPARE(merged.chunkGroupIndex(), 1);
        // Project, tape and source match the first clip in the list, here clip 2, and not the one
        // with the lowest ID.
        QCOMPARE(merged.project(), QStringLiteral("projB"));
        QCOMPARE(merged.tape(), QStringLiteral("tape-of-2"));
        QCOMPARE(merged.source(), QStringLiteral("source-2"));
        QVERIFY(!merged.recordingID().isNull());

        QCOMPARE(SQL::Capture::clipIdsForChunk(merged.captureID(), 0), QList<int>{2});
        QCOMPARE(SQL::Capture::clipIdsForChunk(merged.captureID(), 1), QList<int>{1});
        // Entries and markers move with their whole capture, even when one of its clips stays
        // behind: 2 + 1 entries and 1 + 2 markers. Capture 1 therefore survives with clip 3 but
        // has no entries left.
        QCOMPARE(SQL::Logging::logEntryCount(merged.captureID(), 0), 3);
        QCOMPARE(SQL::Markers::markerCount(merged.captureID()), 3);
        // Capture 2 lost its only clip and went with its chunk group.
        QCOMPARE(SQL::Capture::getCapture(2).captureID(), -1);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chunk_groups WHERE chunk_group_id = 20"))
                     .toInt(),
                 0);
        QCOMPARE(SQL::Capture::clipIdsForChain(1), QList<int>{3});
        QCOMPARE(SQL::Logging::logEntryCount(1, 0), 0);
    }

    void twoClipsOfOneCapture()
    {
        // With clip 3 unlinked, clip 1 is the last one in capture 1. The merge then empties both
        // old captures, and one chain and one chunk group remain in total.
        QVERIFY(MariaDbServer::exec(QStringLiteral("DELETE FROM quillmere.link_chunk_groups_files WHERE clip_id = 3")));
        DatabaseTest::LogCapture log;
        const Kelm::CaptureData merged =
            SQL::Capture::mergeClipsIntoCapture({clip(1, 1, 10), clip(5, -1, -1), clip(2, 2, 20)});
        QVERIFY(merged.captureID() > 0);
        QCOMPARE(merged.chunkGroupIndex(), 2);
        QCOMPARE(count(QStringLiteral("chains")), 1);
        QCOMPARE(count(QStringLiteral("chunk_groups")), 1);
        // Clip 5 had no capture to be detached from and is simply attached. The clips come back in
        // the order of the list, not by ID.
        QCOMPARE(SQL::Capture::clipIdsForChain(merged.captureID()), (QList<int>{1, 5, 2}));
    }

    // A capture recorded in two parts (two chunk groups): merging all its clips
    // removes both groups and the capture.
    void allClipsOfACaptureWithTwoChunkGroups()
    {
        QVERIFY(MariaDbServer::exec(QStringList{
            QStringLiteral("INSERT INTO quillmere.clips ( clip_id, asset_id ) VALUES (6, 16), (7, 17)"),
            QStringLiteral("INSERT INTO quillmere.chains VALUES (3, 'projC', 'tapeC', '{11111111-0000-0000-0000-000000000003}')"),
            QStringLiteral("INSERT INTO quillmere.chunk_groups VALUES (30, 'camC', '30000000-0000-0000-0000-000000000000'), "
                           "(31, 'camC', '31000000-0000-0000-0000-000000000000')"),
            QStringLiteral("INSERT INTO quillmere.link_chains_groups VALUES (3, 30), (3, 31)"),
            QStringLiteral("INSERT INTO quillmere.link_chunk_groups_files VALUES (30, 6, 0), (31, 7, 0)"),
            QStringLiteral("INSERT INTO quillmere.logging ( chain_id, source ) VALUES (3, 'user')")}));
        const Kelm::CaptureData merged = SQL::Capture::mergeClipsIntoCapture({clip(6, 3, 30), clip(7, 3, 31)});
        QVERIFY(merged.captureID() > 3);
        QCOMPARE(SQL::Capture::clipIdsForChain(merged.captureID()), (QList<int>{6, 7}));
        // Both clips come from capture 3, yet its single entry is there once: entries move per
        // capture, not per clip.
        QCOMPARE(SQL::Logging::logEntryCount(merged.captureID(), 0), 1);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chains WHERE chain_id = 3")).toInt(), 0);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chunk_groups WHERE chunk_group_id "
                                                      "IN (30, 31)"))
                     .toInt(),
                 0);
    }

    // The media browser's clip records name their capture but not its chunk
    // group: each clip still ends in the new capture alone, and a capture left
    // without clips goes whole.
    void recordsWithoutChunkGroups_data()
    {
        // The columns hold the clips to merge, the capture each record names, the captures that
        // must disappear, the clips capture 1 keeps, and the log entries the new capture ends up
        // with.
        QTest::addColumn<QList<int>>("clipIds");
        QTest::addColumn<QList<int>>("captureIds");
        QTest::addColumn<QList<int>>("gone");
        QTest::addColumn<QList<int>>("leftInOne");
        QTest::addColumn<int>("entries");
        QTest::newRow("clips of two captures") << QList<int>{2, 1} << QList<int>{2, 1} << QList<int>{2}
                                               << QList<int>{3} << 3;
        QTest::newRow("every clip of both captures") << QList<int>{1, 3, 2} << QList<int>{1, 1, 2}
                                                     << QList<int>{1, 2} << QList<int>{} << 3;
        // Clip 5 brings no entries and clip 1 brings the two of capture 1, hence 2. Capture 1
        // keeps clip 3, so nothing is gone.
        QTest::newRow("one clip of a capture, with a clip of no capture")
            << QList<int>{5, 1} << QList<int>{-1, 1} << QList<int>{} << QList<int>{3} << 2;
    }

    void recordsWithoutChunkGroups()
    {
        QFETCH(QList<int>, clipIds);
        QFETCH(QList<int>, captureIds);
        QFETCH(QList<int>, gone);
        QFETCH(QList<int>, leftInOne);
        QFETCH(int, entries);
        // The records carry -1 as chunk group, so the merge cannot take the old link from them and
        // has to find it through the clip and its capture.
        QList<Kelm::ClipData> clips;
        for (int i = 0; i < clipIds.size(); ++i)
            clips.append(clip(clipIds.at(i), captureIds.at(i), -1));
        const Kelm::CaptureData merged = SQL::Capture::mergeClipsIntoCapture(clips);
        QVERIFY(merged.captureID() > 2);
        QCOMPARE(SQL::Capture::clipIdsForChain(merged.captureID()), clipIds);
        for (int clipId : qAsConst(clipIds)) {
            const QString links =
                QStringLiteral("SELECT COUNT(*) FROM quillmere.link_chunk_groups_files WHERE clip_id = %1").arg(clipId);
            // Two rows would mean that the old link was left in place, none that the clip was
            // lost.
            QCOMPARE(MariaDbServer::scalar(links).toInt(), 1);
        }
        QCOMPARE(SQL::Logging::logEntryCount(merged.captureID(), 0), entries);
        for (int captureId : qAsConst(gone)) {
            QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chains WHERE chain_id = %1")
                                               .arg(captureId))
                         .toInt(),
                     0);
            // Relies on the seed's numbering: capture 2 has chunk group 20.
            QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.chunk_groups WHERE "
                                                          "chunk_group_id = %1")
                                               .arg(captureId * 10))
                         .toInt(),
                     0);
        }
        // Holds for a removed capture too, which lists no clips and counts no entries.
        QCOMPARE(SQL::Capture::clipIdsForChain(1), leftInOne);
        QCOMPARE(SQL::Logging::logEntryCount(1, 0), 0);
    }

    // A detach that waits too long for a row another session holds fails, but
    // leaves the transaction open: the merge must fail whole, not commit the clip
    // into two captures and report success.
    void failedDetachChangesNothing()
    {
        const QString before = snapshot();
        QSqlDatabase holder = MariaDbServer::openSide(QStringLiteral("holder"));
        // Must precede the transaction, because the session's isolation level applies to
        // transactions started after it.
        QSqlQuery(holder).exec(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        QVERIFY(holder.transaction());
        QSqlQuery lock(holder);
        // Read committed: the one row is locked, no gaps, so only the detach waits.
        QVERIFY(lock.exec(QStringLiteral("SELECT * FROM quillmere.link_chunk_groups_files WHERE chunk_group_id = 20 AND "
                                         "clip_id = 2 FOR UPDATE")));
        // QVERIFY returns from the test at once when it fails. The destructor frees the row and
        // restores the timeout on that path too, so the tests that follow do not inherit either.
        struct Release
        {
            QSqlDatabase &db;
            ~Release()
            {
                db.rollback();
                DatabaseUtil::executeUpdate(QStringLiteral("SET SESSION innodb_lock_wait_timeout = DEFAULT"), QString());
            }
        } release{holder};
        // Set on the session that merges, since that is the one that has to give up. One second
        // keeps the test short; the server's default wait is far longer.
        QVERIFY(DatabaseUtil::executeUpdate(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"), QString()));
        DatabaseTest::LogCapture log;
        const Kelm::CaptureData merged = SQL::Capture::mergeClipsIntoCapture({clip(2, 2, 20), clip(1, 1, 10)});
        // The row is freed only after the merge has returned, so the detach cannot get its lock
        // late and succeed.
        holder.rollback();
        QCOMPARE(merged.captureID(), -1);
        QCOMPARE(snapshot(), before);
        // Shows that the merge failed at the detach; the ID -1 alone would fit a failure anywhere.
        QVERIFY(log.contains(QStringLiteral("removeClipFromCapture - failed to remove")));
    }

    // A failure in the middle (a clip that does not exist breaks the foreign key
    // after the detaching, the new chain and the first attachment) leaves
    // everything as it was.
    void failureInTheMiddleChangesNothing()
    {
        const QString before = snapshot();
        // The missing clip stands second on purpose: clip 2 is already attached when 4242 fails,
        // so there is work to roll back.
        const Kelm::CaptureData merged =
            SQL::Capture::mergeClipsIntoCapture({clip(2, 2, 20), clip(4242, 1, 10), clip(1, 1, 10)});
        QCOMPARE(merged.captureID(), -1);
        QCOMPARE(snapshot(), before);
    }

    void lostConnectionChangesNothing()
    {
        const QString before = snapshot();
        Database::Connection *c = Database::Connection::get();
        // Makes sure the connection is open, so that the ID read next belongs to the session the
        // merge will use. Killing an older session would leave the merge untouched.
        QCOMPARE(DatabaseUtil::selectSingleInt(QStringLiteral("SELECT 1"), QString()), 1);
        const quint64 session = c->serverConnectionId();
        // The first attachment waits on a named lock that the killer holds, so the
        // merge is certainly in flight, inside its transaction, when it is killed.
        QVERIFY(MariaDbServer::exec(QStringLiteral(
            "CREATE TRIGGER quillmere.gate_attach AFTER INSERT ON quillmere.link_chunk_groups_files FOR EACH ROW "
            "SET @gate = GET_LOCK('kelm_merge_gate', 60)")));
        // The merge may start only once the killer holds the named lock. Otherwise the trigger
        // would get the lock at once and the merge could finish before the kill.
        QSemaphore gateHeld;
        QThread *killer = QThread::create([session, &gateHeld] {
            // Opened inside the thread, because Qt allows a database connection to be used only
            // from the thread that created it.
            QSqlDatabase side = MariaDbServer::openSide(QStringLiteral("killer"));
            QSqlQuery(side).exec(QStringLiteral("SELECT GET_LOCK('kelm_merge_gate', 10)"));
            gateHeld.release();
            // Poll until the merge's session waits on the gate; the wait is bounded.
            for (int i = 0; i < 60000; ++i) {
                QSqlQuery q(side);
                // The server's process list shows the merge's session in a lock state while its
                // trigger waits in GET_LOCK.
                q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = %1 AND "
                                      "state LIKE '%lock%'")
                           .arg(session));
                if (q.next() && q.value(0).toInt() > 0)
                    break;
                QThread::yieldCurrentThread();
            }
            // The kill has to come before the release. In the other order the waiting insert would
            // go on, and the merge might commit before its session ends.
            QSqlQuery(side).exec(QStringLiteral("KILL CONNECTION %1").arg(session));
            QSqlQuery(side).exec(QStringLiteral("SELECT RELEASE_LOCK('kelm_merge_gate')"));
        });
        killer->start();
        // Waits at most 30 seconds, so a killer that does not get going fails the test instead of
        // hanging it.
        QVERIFY(gateHeld.tryAcquire(1, 30000));
        const Kelm::CaptureData merged =
            SQL::Capture::mergeClipsIntoCapture({clip(2, 2, 20), clip(1, 1, 10), clip(3, 1, 10)});
        // A QThread must have finished before it is deleted.
        killer->wait();
        delete killer;
        // Dropped before the checks below, because a failing one returns at once and would leave
        // the trigger on the table.
        QVERIFY(MariaDbServer::exec(QStringLiteral("DROP TRIGGER quillmere.gate_attach")));
        QCOMPARE(merged.captureID(), -1);
        QCOMPARE(snapshot(), before);
        // No retry pause was asked for, so the merge gave up after the loss instead of waiting to
        // try again. The record was emptied in init, so what it holds belongs to this test.
        QVERIFY(DatabaseTest::sleeps().take().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCaptureMerge)
#include "tst_capturemerge.moc"
