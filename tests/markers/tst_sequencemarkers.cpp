// The markers of a database sequence against the metadata service stand-in:
// loading and placing, every change reaching the server once across an outage
// and a lost answer, a marker in no entry refused, timing changes that never
// delete on the server, and local changes surviving reads of other clients'.

#include "markersfixture.h"

#include "logging/journalrun.h"
#include "markers/marker.h"
#include "markers/sequencemarkers.h"

#include <QSignalSpy>
#include <QtTest>

using Markers::SequenceMarkers;

class TestSequenceMarkers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpMarkerClient();
    }

    void init()
    {
        // A new store per test starts without records or counted requests, which lets the tests
        // compare request counts with absolute numbers.
        m_store.reset(new LogStore);
        QVERIFY(m_store->start());
        pointAt(*m_store);
        // The tests rely on this layout: entry 101 covers timeline frames 0 to 49, entry 102
        // covers 50 to 99 and shows its clip from frame 100 on.
        m_sequence = twoEntrySequence();
        QCOMPARE(m_sequence->entryCount(), 2);
    }

    void cleanup()
    {
        m_sequence.reset();
        m_store.reset();
    }

    void loadPlacesMarkersOnTheirEntries()
    {
        // Stored times are clip times, not timeline times. Clip frame 110 minus the entry's first
        // clip frame 100 is 10 frames in, and 50 + 10 gives timeline frame 60.
        m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 102 }, { "comment", "second" },
                             { "time_in_sequence_entry", stored(clipTime(110)) } });
        // Entry 999 is not in the sequence. The record must still be loaded, only without a place
        // on the timeline.
        m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 999 }, { "comment", "unknown" },
                             { "time_in_sequence_entry", stored(clipTime(5)) } });
        SequenceMarkers markers(m_sequence);
        QSignalSpy added(&markers, &SequenceMarkers::markerAdded);
        // The load cannot finish before the event loop runs, so the loaded spy may be attached
        // after construction without missing its signal.
        QVERIFY(markers.isLoading());
        QSignalSpy loaded(&markers, &SequenceMarkers::loaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(markers.markers().size(), 2);
        // The first load is announced by loaded() alone. A listener that fills its view from
        // markerAdded has to read markers() once after it.
        QCOMPARE(added.count(), 0);
        // The order of loaded markers is not part of the contract here, so the two are told apart
        // by comment.
        const Markers::Marker *second = markers.markers().at(0)->comment() == "second" ? markers.markers().at(0)
                                                                                       : markers.markers().at(1);
        const Markers::Marker *unknown = second == markers.markers().at(0) ? markers.markers().at(1)
                                                                          : markers.markers().at(0);
        // 10 frames into the second entry, which starts at timeline frame 50.
        QCOMPARE(second->time(), seqTime(60));
        // entryKey ties a marker to its entry: positive when placed, 0 together with an invalid
        // time when the entry is unknown.
        QVERIFY(second->entryKey > 0);
        QCOMPARE(unknown->entryKey, 0);
        QVERIFY(!unknown->time().isValid());
        // Working out the timeline time must not count as a local edit, or a marker that was
        // merely loaded would look as if it had something to write.
        QVERIFY(!second->isModified());
    }

    void everyChangeReachesTheServerOnceAcrossAnOutage()
    {
        SequenceMarkers markers(m_sequence);
        // The load has to be over before the outage starts, so that only the changes below are
        // held up by it.
        QTRY_VERIFY(!markers.hasPendingRequests());
        m_store->setDown(true);
        // The last argument -1 asks for a new local id. It is handed out at once even though the
        // service is down, and stays valid after the database id arrives.
        const int a = markers.addDatabaseEntry(seqTime(10), Qt::red, QStringLiteral("a"), {}, -1);
        const int b = markers.addDatabaseEntry(seqTime(60), Qt::blue, QStringLiteral("b"), {}, -1);
        const int c = markers.addDatabaseEntry(seqTime(70), Qt::green, QStringLiteral("c"), {}, -1);
        QVERIFY(a > 0 && b > a && c > b);
        // Both the edit of b and the delete of c concern markers whose creates have not got
        // through yet. They must still end as one edited record for b and none for c.
        markers.setComment(b, QStringLiteral("b edited"));
        markers.writeChanges();
        markers.deleteDatabaseEntry(c);
        QCOMPARE(markers.markers().size(), 2);
        // Set while the service is still down, so it hits a create sent after the return: the
        // record is made, but the client does not hear of it and has to ask again.
        m_store->losePostAnswers(1);
        // Requests logged up to here are cut off below with mid(), so tries made during the outage
        // cannot pass for the repeat that is looked for.
        const int beforeOutageEnds = m_store->server.requests().size();
        m_store->setDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!markers.hasPendingRequests(), 10000);
        QStringList comments;
        for (const QVariantMap &record : m_store->markers())
            comments << record.value("comment").toString();
        comments.sort();
        QCOMPARE(comments, (QStringList{ "a", "b edited" }));
        // The lost answer's repeat found the record made then: the service holds
        // exactly the client's markers, one record each.
        QSet<int> storedIds;
        for (const QVariantMap &record : m_store->markers())
            storedIds << record.value("sequence_marker_id").toInt();
        QSet<int> clientIds;
        for (const Markers::Marker *marker : markers.markers())
            clientIds << marker->databaseId();
        QCOMPARE(clientIds, storedIds);
        // A database id of -1 would mean a marker that has not learnt the id of its record.
        QVERIFY(!clientIds.contains(-1));
        // The answer was lost indeed: once the service was back, one create went
        // twice, under its first key.
        QStringList keys;
        for (const auto &request : m_store->server.requests().mid(beforeOutageEnds)) {
            if (request.method == "POST")
                keys << QString::fromLatin1(request.header("Idempotency-Key"));
        }
        // A create sent without the header would show up as an empty string in the list.
        QVERIFY(!keys.contains(QString()));
        // removeDuplicates() returns how many strings it took out. Keys k1, k1, k2 give 1, while
        // creates sent once each give 0 and fail the test.
        QVERIFY2(keys.removeDuplicates() > 0, qPrintable(keys.join(QLatin1Char(' '))));
        // Frame 10 lies in the first entry and frame 60 in the second, so the markers carry the
        // database ids of those entries.
        QVERIFY(markers.marker(a)->sequenceMarker.sequenceEntryID() == 101);
        QVERIFY(markers.marker(b)->sequenceMarker.sequenceEntryID() == 102);
    }

    void failedRequestsAreRetriedInOrder()
    {
        SequenceMarkers markers(m_sequence);
        QTRY_VERIFY(!markers.hasPendingRequests());
        // Two creates answered with 502 (which the client does not repeat by
        // itself), then a delete answered so twice: each is tried again until the
        // server takes it, and the delete waits for its create.
        m_store->failPosts(2, {}, 502);
        // Like the creates, the delete gets two failures, so its third try is the one that
        // succeeds.
        m_store->failDeletes(2, 502);
        const int id = markers.addDatabaseEntry(seqTime(40), Qt::red, QStringLiteral("retried"), {}, -1);
        markers.setComment(id, QStringLiteral("retried and edited"));
        markers.writeChanges();
        // Created and deleted in a row: the delete has no database id to name until the create has
        // been answered, so the order of the queue decides whether a stray record stays behind.
        const int gone = markers.addDatabaseEntry(seqTime(41), Qt::red, QStringLiteral("gone"), {}, -1);
        markers.deleteDatabaseEntry(gone);
        QTRY_VERIFY_WITH_TIMEOUT(!markers.hasPendingRequests(), 10000);
        QCOMPARE(m_store->markers().size(), 1);
        QCOMPARE(m_store->markers().first().value("comment").toString(), QStringLiteral("retried and edited"));
        // Two deletes answered with 502 and the accepted one make 3.
        QCOMPARE(m_store->requestCount("DELETE", "/sequence_markers"), 3);
    }

    void readOnlySequenceRefusesEveryWriteOnceAndTheClientFollowsTheServer()
    {
        const int theirs = m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 101 },
                                                { "comment", "kept" },
                                                { "time_in_sequence_entry", stored(clipTime(3)) } });
        const int other = m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 102 },
                                               { "comment", "not deleted" },
                                               { "time_in_sequence_entry", stored(clipTime(120)) } });
        SequenceMarkers markers(m_sequence);
        QTRY_VERIFY(!markers.hasPendingRequests());
        QCOMPARE(markers.markers().size(), 2);
        // Switched on only after the load, so the client already shows both markers when its
        // writes begin to be refused.
        m_store->setReadOnlySequence(sequenceId);
        // The full records are kept, not just their number, so that a half-applied edit would be
        // noticed too.
        const QList<QVariantMap> before = m_store->markers();
        QSignalSpy removed(&markers, &SequenceMarkers::markerRemoved);
        QSignalSpy added(&markers, &SequenceMarkers::markerAdded);
        QSignalSpy told(&markers, &SequenceMarkers::changeRefused);

        // Turns a database id into the local id that the calls on SequenceMarkers take, or -1 when
        // no marker has that record.
        const auto idOf = [&markers](int databaseId) {
            for (const Markers::Marker *marker : markers.markers()) {
                if (marker->databaseId() == databaseId)
                    return marker->id();
            }
            return -1;
        };
        const int refused = markers.addDatabaseEntry(seqTime(30), Qt::red, QStringLiteral("refused"), {}, -1);
        // setComment() changes the marker locally. The request goes out only with writeChanges().
        markers.setComment(idOf(theirs), QStringLiteral("edit refused"));
        markers.writeChanges();
        markers.deleteDatabaseEntry(idOf(other));
        QTRY_VERIFY_WITH_TIMEOUT(!markers.hasPendingRequests(), 10000);

        // A refusal is final: one request each, never a retry loop.
        QCOMPARE(m_store->requestCount("POST", "/sequence_markers"), 1);
        QCOMPARE(m_store->requestCount("PUT", "/sequence_markers"), 1);
        QCOMPARE(m_store->requestCount("DELETE", "/sequence_markers"), 1);
        QCOMPARE(m_store->markers(), before);
        // Each refusal is told, for the window to say so.
        QCOMPARE(told.count(), 3);
        // The client is back at the server's state: the refused marker gone,
        // the refused edit undone, the refused delete's marker shown again.
        QVERIFY(!markers.marker(refused));
        // markerRemoved carries the local id, the only one a marker has whose create was refused.
        QVERIFY(removed.contains(QVariantList{ refused }));
        QCOMPARE(markers.markers().size(), 2);
        QStringList comments;
        for (const Markers::Marker *marker : markers.markers())
            comments << marker->comment();
        comments.sort();
        QCOMPARE(comments, (QStringList{ "kept", "not deleted" }));
        // The one markerAdded belongs to the marker whose delete was refused. Adding a marker
        // through addDatabaseEntry() does not emit it, otherwise the count would be 2.
        QCOMPARE(added.count(), 1);
        // Undoing the refused edit has to clear the modified state as well, or the next
        // writeChanges() would send it again.
        for (const Markers::Marker *marker : markers.markers())
            QVERIFY(!marker->isModified());
    }

    void markerInNoEntryIsRefused()
    {
        SequenceMarkers markers(m_sequence);
        QTRY_VERIFY(!markers.hasPendingRequests());
        // The expected warning must be registered before the call that logs it. QtTest also fails
        // the test when the message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no entry of the sequence at"));
        // Frame 500 is past the last timeline frame, 99. The result is -1 and no marker is kept
        // locally.
        QCOMPARE(markers.addDatabaseEntry(seqTime(500), Qt::red, QStringLiteral("nowhere"), {}, -1), -1);
        QVERIFY(markers.markers().isEmpty());
        const int id = markers.addDatabaseEntry(seqTime(5), Qt::red, QStringLiteral("here"), {}, -1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("marker [0-9]+ stays"));
        // Moving to a place outside the entries is refused as a whole: the marker keeps frame 5
        // instead of losing its place.
        markers.setTime(id, seqTime(400));
        QCOMPARE(markers.marker(id)->time(), seqTime(5));
        QTRY_VERIFY(!markers.hasPendingRequests());
        QCOMPARE(m_store->markers().size(), 1);
        // The one create belongs to the accepted marker, so the refused one did not reach the
        // service.
        QCOMPARE(m_store->requestCount("POST", "/sequence_markers"), 1);
    }

    void localIdsStayUnique()
    {
        SequenceMarkers markers(m_sequence);
        const int first = markers.addDatabaseEntry(seqTime(5), Qt::red, QString(), {}, -1);
        // A former id comes back; one in use does not.
        QCOMPARE(markers.addDatabaseEntry(seqTime(6), Qt::red, QString(), {}, first + 1000), first + 1000);
        // New ids must also lie above any id taken back. If first is 1, then 1001 was adopted
        // above and the next new id is at least 1002.
        const int again = markers.addDatabaseEntry(seqTime(7), Qt::red, QString(), {}, first);
        QVERIFY(again != first);
        QVERIFY(again > first + 1000);
        QTRY_VERIFY(!markers.hasPendingRequests());
    }

    void timingChangesNeverDeleteOnTheServer()
    {
        SequenceMarkers markers(m_sequence);
        QTRY_VERIFY(!markers.hasPendingRequests());
        const int id = markers.addDatabaseEntry(seqTime(60), Qt::red, QStringLiteral("late"), {}, -1);
        // The create must be answered first. Only a marker with a record on the server could show
        // a wrongly sent delete.
        QTRY_VERIFY(!markers.hasPendingRequests());
        QSignalSpy invalidated(&markers, &SequenceMarkers::markerInvalidated);
        QSignalSpy times(&markers, &SequenceMarkers::timesChanged);
        // The second entry is trimmed to its first 5 frames: the marker 10 frames in falls out.
        m_sequence->setEntryEnd(m_sequence->entries().at(1), clipTime(104), true);
        // The signal is raised by hand with the frames cut off. Clip frames 100 to 104 remain,
        // which are timeline frames 50 to 54, so 55 to 99 are gone and the marker at 60 with them.
        // The call is direct, so the spies can be read without waiting.
        QMetaObject::invokeMethod(m_sequence.data(), "timeRemoved", Q_ARG(Media::TimecodePeriod, seqFrames(55, 99)));
        QCOMPARE(invalidated.count(), 1);
        QCOMPARE(invalidated.first().first().toInt(), id);
        QVERIFY(times.count() >= 1);
        QVERIFY(!markers.marker(id));
        QTRY_VERIFY(!markers.hasPendingRequests());
        // The marker is dropped on the client alone, and its record stays for whoever still has
        // the old timing.
        QCOMPARE(m_store->requestCount("DELETE", "/sequence_markers"), 0);
        QCOMPARE(m_store->markers().size(), 1);
    }

    void localChangesSurviveReads()
    {
        const int remote = m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 101 },
                                                { "comment", "theirs" },
                                                { "time_in_sequence_entry", stored(clipTime(3)) } });
        SequenceMarkers markers(m_sequence);
        QTRY_VERIFY(!markers.hasPendingRequests());
        QCOMPARE(markers.markers().size(), 1);
        // The local id is held through all the reads below, which have to update this marker in
        // place rather than replace it.
        const int id = markers.markers().first()->id();
        QSignalSpy changed(&markers, &SequenceMarkers::markerChanged);
        QSignalSpy removed(&markers, &SequenceMarkers::markerRemoved);
        QSignalSpy added(&markers, &SequenceMarkers::markerAdded);

        // Another client's change is read back.
        m_store->changeMarker(remote, { { "comment", "changed there" } });
        // changeMarker() alters the record behind the client's back. The client learns of it
        // through this read, which takes the database id.
        markers.updateMarkerFromDatabase(remote);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(markers.marker(id)->comment(), QStringLiteral("changed there"));

        // An edit not yet written wins over a re-read and a resync.
        markers.setComment(id, QStringLiteral("mine"));
        // The record now differs from the unwritten local edit, so a read that simply took over
        // the server's values would lose "mine".
        m_store->changeMarker(remote, { { "comment", "theirs again" } });
        markers.updateMarkerFromDatabase(remote);
        markers.resync();
        // Both reads must have been answered before the comment is compared, or the check would
        // pass without testing them.
        QTRY_VERIFY(!markers.hasPendingRequests());
        QCOMPARE(markers.marker(id)->comment(), QStringLiteral("mine"));
        // The write then replaces "theirs again" on the server: the later writer wins.
        markers.writeChanges();
        QTRY_VERIFY(!markers.hasPendingRequests());
        QCOMPARE(m_store->markers().first().value("comment").toString(), QStringLiteral("mine"));

        // A marker waiting for its create stays through a resync.
        m_store->setDown(true);
        const int waiting = markers.addDatabaseEntry(seqTime(20), Qt::red, QStringLiteral("waiting"), {}, -1);
        markers.resync();
        // A fixed wait, because requests stay pending while the service is down and waiting for
        // them to end would time out.
        QTest::qWait(50);
        QVERIFY(markers.marker(waiting));
        m_store->setDown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!markers.hasPendingRequests(), 10000);
        QVERIFY(markers.marker(waiting));
        // This spy is not cleared anywhere, so it covers the re-reads and both resyncs so far.
        QCOMPARE(removed.count(), 0);
        // The author's own echo: a resync after the create changes nothing.
        changed.clear();
        markers.resync();
        QTRY_VERIFY(!markers.hasPendingRequests());
        // The resync must match the new record with the marker that created it. Otherwise the same
        // marker would be added a second time.
        QCOMPARE(added.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_store->markers().size(), 2);

        // Another client's delete drops the marker here only.
        markers.removeMarkerByDatabaseId(remote);
        QCOMPARE(removed.count(), 1);
        // Both records are still there: removeMarkerByDatabaseId() follows a delete made elsewhere
        // and sends none of its own.
        QCOMPARE(m_store->markers().size(), 2);
    }

    void changesOutliveTheMarkersAndTheRun_data()
    {
        // The rows differ in what the service knows when the markers go: nothing of the new
        // marker, or its record without the client having heard.
        QTest::addColumn<bool>("answerLost");
        QTest::newRow("service away all along") << false;
        QTest::newRow("created, but the answer was lost") << true;
    }

    void changesOutliveTheMarkersAndTheRun()
    {
        QFETCH(bool, answerLost);
        Logging::WriteJournal *journal = Logging::WriteJournal::instance();
        // The journal must be open before the changes are made, since it is what carries them past
        // the end of the markers.
        QVERIFY(openJournal(QStringLiteral("cluster:markers"), QStringLiteral("ann"), true));
        const int theirs = m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 101 },
                                                { "comment", "edit me" },
                                                { "time_in_sequence_entry", stored(clipTime(3)) } });
        const int gone = m_store->addMarker({ { "sequence_id", sequenceId }, { "sequence_entry_id", 102 },
                                              { "comment", "gone" },
                                              { "time_in_sequence_entry", stored(clipTime(120)) } });
        QElapsedTimer ending;
        {
            // The inner scope ends the life of the markers while their changes are still unsent.
            SequenceMarkers markers(m_sequence);
            QTRY_VERIFY(!markers.hasPendingRequests());
            QCOMPARE(markers.markers().size(), 2);
            const auto idOf = [&markers](int databaseId) {
                for (const Markers::Marker *marker : markers.markers()) {
                    if (marker->databaseId() == databaseId)
                        return marker->id();
                }
                return -1;
            };
            if (answerLost)
                m_store->losePostAnswers(1, true);
            else
                m_store->setDown(true);
            QVERIFY(markers.addDatabaseEntry(seqTime(30), Qt::red, QStringLiteral("typed while away"), {}, -1) > 0);
            markers.setComment(idOf(theirs), QStringLiteral("edited while away"));
            markers.writeChanges();
            markers.deleteDatabaseEntry(idOf(gone));
            // Waits for a first try of the create, so that destruction meets a request already
            // begun. Tries during the outage are counted too, which is why postsBefore is taken
            // below.
            QTRY_VERIFY(m_store->requestCount("POST", "/sequence_markers") >= 1);
            // The markers go (another sequence, or the end of the run) while the
            // service is away: nothing is waited for, nothing is lost.
            ending.start();
        }
        // The timer starts as the last statement of the scope, so it measures little more than the
        // destructors.
        QVERIFY2(ending.elapsed() < 2500, qPrintable(QStringLiteral("the end took %1 ms").arg(ending.elapsed())));
        const QString fileName = journal->fileName();

        // The next run on this site, the service back (restarted meanwhile): the
        // backlog writer sends each change once.
        QVERIFY(nextRun(*m_store, QStringLiteral("cluster:markers"), QStringLiteral("ann")));
        // Read before the backlog writer starts, so that any increase is the writer's own.
        const int postsBefore = m_store->requestCount("POST", "/sequence_markers");
        // No SequenceMarkers exists at this point, so the writer has just the journal to work
        // from.
        Markers::MarkerWriter backlog(nullptr);
        backlog.takeJournal();
        // Without this check an empty backlog would pass the wait for 0 below, although nothing
        // had been carried over.
        QVERIFY(backlog.unsentCount() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(backlog.unsentCount(), 0, 15000);
        QStringList comments;
        for (const QVariantMap &record : m_store->markers())
            comments << record.value("comment").toString();
        comments.sort();
        QCOMPARE(comments, (QStringList{ "edited while away", "typed while away" }));
        // With the record already made, the writer must recognise it and send no further create.
        // In the other row exactly one is due.
        if (answerLost)
            QCOMPARE(m_store->requestCount("POST", "/sequence_markers"), postsBefore);
        else
            QCOMPARE(m_store->requestCount("POST", "/sequence_markers"), postsBefore + 1);
        // With the backlog sent, the first run's file has to disappear. The flush lets the journal
        // finish its work before the check.
        QVERIFY(journal->flush(5000));
        QVERIFY(!QFile::exists(fileName));
        // The journal is one shared instance, so it is closed here for the next data row to open
        // it again.
        journal->close(5000);
    }

private:
    QScopedPointer<LogStore> m_store;
    Kelm::SequencePtr m_sequence;
};

QTEST_MAIN(TestSequenceMarkers)
#include "tst_sequencemarkers.moc"
