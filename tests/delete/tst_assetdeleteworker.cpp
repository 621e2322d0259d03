/*
 * Runs the planning, confirmation and execution of a deletion without a server or a window. The
 * test functions fill an AssetDeleteRecord by hand or let buildRecords make it from a
 * DeletableAsset, then hand it to AssetDeleteWorker together with a Services fake that logs calls,
 * boxes, history events, announcements and refreshes. Setting failAt to a step's name before the
 * run makes that step refuse. DeleteRules gets a pointer to an ArchiveLocks table, so the table is
 * declared first and outlives the rules.
 */
#include "deletefixture.h"
#include "delete/assetdeleteworker.h"

#include <QtTest>

using LockRows = QMap<int, QDateTime>;

using namespace DeleteFixture;

class TestAssetDeleteWorker : public QObject
{
    Q_OBJECT

private:
    // A record for which no step is skipped: one online copy, one disk backup, one tape backup and
    // three flags set. The call names in stepFailures depend on the numbers used here: file 1
    // gives "online 1" and backup 7 gives "tape 7".
    static AssetDeleteRecord fullRecord()
    {
        AssetDeleteRecord r;
        // The second number of backup() is its type: 1 belongs in the disk list, 2 in the tape
        // list. The entry says which copies exist, the lists below say which of them are to go.
        r.entry = clip(1, {location(1, 11, QStringLiteral("news"), QStringLiteral("ann"))},
                       {backup(5, 1, 1, QStringLiteral("tagA")), backup(7, 2, 1, QStringLiteral("tape"))});
        r.onlineLocations = r.entry.locations();
        r.diskBackups << backup(5, 1, 1, QStringLiteral("tagA"));
        r.tapeBackups << backup(7, 2, 1, QStringLiteral("tape"));
        r.deleteProxy = true;
        r.deleteMetadata = true;
        r.deleteAaf = true;
        return r;
    }

private slots:
    void stepFailures_data()
    {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("refreshed");

        // The order of a complete run. A step is logged before it refuses, so a row expects the
        // failing step as its last call: "tape" takes mid(0, 4), which is online 1, hash, archive,
        // tape 7.
        const QStringList all = {"online 1", "hash", "archive", "tape 7", "proxy", "rows", "announce", "aaf"};
        const QString d = QStringLiteral("action:deleted_disk_backups"), t = QStringLiteral("action:deleted_tape_backups"),
                      p = QStringLiteral("action:deleted_proxy"), m = QStringLiteral("action:deleted_metadata"),
                      a = QStringLiteral("action:deleted_aaf");
        QTest::newRow("none") << QString() << all << QString() << QStringList{d, t, p, m, a}.join(',') << true << true;
        // Nothing has gone yet when the online step fails, so no event and no refresh is expected.
        // In the rows below the online copy is already deleted, hence their refresh.
        QTest::newRow("online") << QStringLiteral("online 1") << QStringList(all.mid(0, 1))
                                << QStringLiteral("Delete online file failed. File id : 1 .online 1 refused") << QString() << false
                                << false;
        QTest::newRow("hash") << QStringLiteral("hash") << QStringList(all.mid(0, 2)) << QStringLiteral("Delete disk backups failedhash refused") << QString()
                              << false << true;
        QTest::newRow("archive") << QStringLiteral("archive") << QStringList(all.mid(0, 3)) << QStringLiteral("Delete disk backups failedarchive refused")
                                 << QString() << false << true;
        QTest::newRow("tape") << QStringLiteral("tape 7") << QStringList(all.mid(0, 4)) << QStringLiteral("Delete tape backups failedtape 7 refused") << d << false
                              << true;
        QTest::newRow("proxy") << QStringLiteral("proxy") << QStringList(all.mid(0, 5)) << QStringLiteral("Delete proxy file failed. proxy refused")
                               << QStringList{d, t}.join(',') << false << true;
        QTest::newRow("rows") << QStringLiteral("rows") << QStringList(all.mid(0, 6)) << QStringLiteral("Delete metadata failedrows refused")
                              << QStringList{d, t, p}.join(',') << false << true;
        // Rows and announcement count as one metadata step: when the announcement fails, m is
        // missing from the history, just as when the rows fail.
        QTest::newRow("announce") << QStringLiteral("announce") << QStringList(all.mid(0, 7)) << QStringLiteral("Delete metadata failedannounce refused")
                                  << QStringList{d, t, p}.join(',') << false << true;
        // The AAF step follows the announcement, so the calls are complete and the asset is
        // announced although the run returns false.
        QTest::newRow("aaf") << QStringLiteral("aaf") << all << QStringLiteral("Delete aaf failedaaf refused") << QStringList{d, t, p, m}.join(',')
                             << true << true;
    }

    // Each step's failure stops the later steps, shows that step's own error,
    // and the history lists only what went before it.
    void stepFailures()
    {
        QFETCH(QString, failAt);
        QFETCH(QStringList, calls);
        QFETCH(QString, box);
        QFETCH(QString, event);
        QFETCH(bool, announced);
        QFETCH(bool, refreshed);

        Services services;
        services.failAt = failAt;
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(context({QStringLiteral("news")}), &locks);
        const bool ok = AssetDeleteWorker::deleteAsset(fullRecord(), services, rules);

        QCOMPARE(ok, failAt.isEmpty());
        QCOMPARE(services.calls, calls);
        QCOMPARE(services.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        // The size is checked before first() is used, which must not be called on an empty list.
        QCOMPARE(services.events.size(), event.isEmpty() ? 0 : 1);
        if (!event.isEmpty()) {
            QCOMPARE(services.events.first().comment(), event);
            // The event carries the asset's ID, which the fixture sets to 1001 for clip 1, not the
            // clip's own ID.
            QCOMPARE(services.events.first().assetID(), 1001);
            QCOMPARE(services.events.first().user(), QStringLiteral("ann"));
        }
        QCOMPARE(services.announced.size(), announced ? 1 : 0);
        QCOMPARE(services.refreshed.contains(QStringLiteral("clip 1")), refreshed);
    }

    // Rows describe every copy: they stay while a copy is locked, unreadable or
    // another user's, and nothing is announced.
    void rowsStayUnderCopiesTheUserMayNotDelete_data()
    {
        // Keys are media space location IDs, values the time the lock ends. No entry means no
        // lock, and an invalid QDateTime stands for a lock that could not be read.
        QTest::addColumn<LockRows>("locks");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("removed");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTest::newRow("free") << LockRows{} << QStringLiteral("ann") << true;
        QTest::newRow("expired lock") << LockRows{{11, now.addDays(-1)}} << QStringLiteral("ann") << true;
        QTest::newRow("locked") << LockRows{{11, now.addDays(1)}} << QStringLiteral("ann") << false;
        QTest::newRow("lock unreadable") << LockRows{{11, QDateTime()}} << QStringLiteral("ann") << false;
        QTest::newRow("other user") << LockRows{} << QStringLiteral("bob") << false;
    }

    void rowsStayUnderCopiesTheUserMayNotDelete()
    {
        // The alias is needed here: the comma in QMap<int, QDateTime> would split the macro's
        // arguments.
        QFETCH(LockRows, locks);
        QFETCH(QString, owner);
        QFETCH(bool, removed);
        AssetDeleteRecord r;
        // The copy is in the entry but not in onlineLocations, so this run does not delete it. The
        // rows may go only if the rules would let the user delete that copy.
        r.entry = clip(1, {location(1, 11, QStringLiteral("news"), owner)});
        r.deleteMetadata = true;
        Services services;
        ArchiveLocks table(lockTable(locks));
        DeleteRules rules(context({QStringLiteral("news")}), &table);
        QCOMPARE(AssetDeleteWorker::deleteAsset(r, services, rules), removed);
        QCOMPARE(services.calls.contains(QStringLiteral("rows")), removed);
        QCOMPARE(services.announced.size(), removed ? 1 : 0);
        QCOMPARE(services.boxes.size(), removed ? 0 : 1);
    }

    void buildRecords_data()
    {
        // In the rows below mode 1 asks for the metadata, 2 for the proxy, 4 for online copies, 8
        // for backups and 15 for these four together.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("deleteAll");
        QTest::addColumn<QList<int>>("files");
        QTest::addColumn<bool>("metadata");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<int>("disk");
        QTest::addColumn<int>("tape");
        // Copies: 1 own, 2 another user's, 3 locked, 4 lock unreadable, 5 lock
        // expired, 6 on a media space the user does not have, 7 without owner.
        QTest::newRow("metadata") << 1 << false << QList<int>{} << true << false << 0 << 0;
        QTest::newRow("proxy") << 2 << false << QList<int>{} << false << true << 0 << 0;
        QTest::newRow("online") << 4 << false << QList<int>{1, 5, 7} << false << false << 0 << 0;
        // deleteAll adds copy 2, which belongs to bob, and nothing more: 3 and 4 stay out because
        // of their locks, 6 because of its media space.
        QTest::newRow("online, all files") << 4 << true << QList<int>{1, 2, 5, 7} << false << false << 0 << 0;
        QTest::newRow("backups") << 8 << false << QList<int>{} << false << false << 1 << 1;
        // Metadata stays requested although locked and foreign copies exist. buildRecords does not
        // settle that question; deleteAsset refuses the rows later, as
        // rowsStayUnderCopiesTheUserMayNotDelete shows.
        QTest::newRow("all") << 15 << false << QList<int>{1, 5, 7} << true << true << 1 << 1;
    }

    // The quick deletion applies the same rules as the advanced one.
    void buildRecords()
    {
        QFETCH(int, mode);
        QFETCH(bool, deleteAll);
        QFETCH(QList<int>, files);
        QFETCH(bool, metadata);
        QFETCH(bool, proxy);
        QFETCH(int, disk);
        QFETCH(int, tape);

        const QString news = QStringLiteral("news");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Backup 8 has type 0, neither disk nor tape, so the expected counts stay at 1 and 1.
        const DeletableAsset entry =
            clip(1,
                 {location(1, 11, news, QStringLiteral("ann")), location(2, 12, news, QStringLiteral("bob")),
                  location(3, 13, news), location(4, 14, news), location(5, 15, news),
                  location(6, 16, QStringLiteral("elsewhere")), location(7, 17, news)},
                 {backup(5, 1, 1, QStringLiteral("tagA")), backup(7, 2, 1, QStringLiteral("tape")),
                  backup(8, 0, 1, QStringLiteral("odd"))});
        // Location 13 is locked for another 60 seconds, 14 has an unreadable lock, and the lock on
        // 15 ended 60 seconds ago. File 5 can therefore be deleted while 3 and 4 cannot.
        ArchiveLocks locks(lockTable({{13, now.addSecs(60)}, {14, QDateTime()}, {15, now.addSecs(-60)}}));
        DeleteRules rules(context({news}, QStringLiteral("ann"), deleteAll), &locks);

        const AssetDeleteRecordList records = AssetDeleteWorker::buildRecords({entry}, mode, rules);
        QCOMPARE(records.size(), 1);
        QList<int> got;
        for (const Kelm::LocationData &l : records.first().onlineLocations)
            got << l.fileID();
        QCOMPARE(got, files);
        QCOMPARE(records.first().deleteMetadata, metadata);
        QCOMPARE(records.first().deleteProxy, proxy);
        QCOMPARE(records.first().diskBackups.size(), disk);
        QCOMPARE(records.first().tapeBackups.size(), tape);
        QVERIFY(!records.first().deleteAaf);
    }

    // Status 1 gives a clip without a proxy, and this one has no copies or backups either. Modes
    // that ask for just those must return no record, so that the list holds none with nothing to
    // do.
    void buildRecordsSkipsWhatIsNotThere()
    {
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(context({QStringLiteral("news")}), &locks);
        const DeletableAsset bare = clip(2, {}, {}, 1);
        QCOMPARE(AssetDeleteWorker::buildRecords({bare}, 2, rules).size(), 0);
        QCOMPARE(AssetDeleteWorker::buildRecords({bare}, 4, rules).size(), 0);
        QCOMPARE(AssetDeleteWorker::buildRecords({bare}, 8, rules).size(), 0);
        QCOMPARE(AssetDeleteWorker::buildRecords({bare}, 3, rules).size(), 0);
        // Mode 15 still yields a record, because the metadata can go even where there are no
        // copies.
        QCOMPARE(AssetDeleteWorker::buildRecords({bare}, 15, rules).size(), 1);
    }

    // One archive call, a detail per tag in ascending order, files in list order.
    void diskBackupsGroupByTag()
    {
        Services services;
        QString error;
        // The tags arrive as zz, aa, zz and leave as two details: aa with /b, then zz with /a and
        // /c. The third argument is the file ID, which is why the last file's hash is "hash-12".
        QVERIFY(AssetDeleteWorker::deleteDiskBackups({backup(1, 1, 10, QStringLiteral("zz"), QStringLiteral("/a")),
                                                      backup(2, 1, 11, QStringLiteral("aa"), QStringLiteral("/b")),
                                                      backup(3, 1, 12, QStringLiteral("zz"), QStringLiteral("/c"))},
                                                     services, &error));
        QCOMPARE(services.sentBackups.size(), 2);
        QCOMPARE(services.sentBackups.at(0).tag, QStringLiteral("aa"));
        QCOMPARE(services.sentBackups.at(1).tag, QStringLiteral("zz"));
        QCOMPARE(services.sentBackups.at(1).files.size(), 2);
        QCOMPARE(services.sentBackups.at(1).files.at(0).path, QStringLiteral("/a"));
        QCOMPARE(services.sentBackups.at(1).files.at(1).hash, QByteArray("hash-12"));
        // An empty list succeeds without calling the archive, so the count below is still 1.
        QVERIFY(AssetDeleteWorker::deleteDiskBackups({}, services, &error));
        QCOMPARE(services.calls.count(QStringLiteral("archive")), 1);
    }

    void tapeStepStopsAtTheFailingRow()
    {
        Services services;
        services.failAt = QStringLiteral("tape 2");
        QString error;
        QVERIFY(!AssetDeleteWorker::deleteTapeBackups(
            {backup(1, 2, 1, QStringLiteral("t")), backup(2, 2, 1, QStringLiteral("t")), backup(3, 2, 1, QStringLiteral("t"))},
            services, &error));
        // Row 3 is not asked for once row 2 has refused. A caller that gets false must expect the
        // rows before the failing one to be gone.
        QCOMPARE(services.calls, QStringList({"tape 1", "tape 2"}));
        // The step hands back the server's whole text. The boxes in stepFailures show just the
        // quoted part, which is the cut errorDetail makes.
        QCOMPARE(error, QStringLiteral("server said \"tape 2 refused\""));
    }

    // No proxy, no proxy call, and the history does not claim one went.
    void proxyRecordedOnlyWhenDeleted()
    {
        AssetDeleteRecord r;
        r.entry = clip(3, {}, {}, 1);
        // The flag asks for a proxy that clip 3 does not have. That counts as success, with
        // nothing to record or refresh.
        r.deleteProxy = true;
        Services services;
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(context({}), &locks);
        QVERIFY(AssetDeleteWorker::deleteAsset(r, services, rules));
        QVERIFY(services.calls.isEmpty());
        QVERIFY(services.events.isEmpty());
        QVERIFY(services.refreshed.isEmpty());
    }

    void invalidEntryDeletesNothing()
    {
        AssetDeleteRecord r = fullRecord();
        // Only valid changes; the record still asks for a full deletion, so this flag alone must
        // stop the run before its first step.
        DeletableAsset::Values v = r.entry.values();
        v.valid = false;
        r.entry = DeletableAsset(v);
        Services services;
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(context({QStringLiteral("news")}), &locks);
        QVERIFY(!AssetDeleteWorker::deleteAsset(r, services, rules));
        QVERIFY(services.calls.isEmpty());
        QVERIFY(services.boxes.isEmpty());
    }

    void duplicateCopiesAreDeletedOnce()
    {
        AssetDeleteRecord r;
        // The same file at the same location counts once. File 1 at location 12 is a different
        // copy, which makes two.
        r.addOnlineLocation(location(1, 11, QStringLiteral("news")));
        r.addOnlineLocation(location(1, 11, QStringLiteral("news")));
        r.addOnlineLocation(location(1, 12, QStringLiteral("news")));
        r.addBackup(backup(5, 1, 1, QStringLiteral("a")));
        r.addBackup(backup(5, 1, 1, QStringLiteral("a")));
        r.addBackup(backup(6, 2, 1, QStringLiteral("a")));
        r.addBackup(backup(7, 0, 1, QStringLiteral("a")));
        QCOMPARE(r.onlineLocations.size(), 2);
        QCOMPARE(r.diskBackups.size(), 1);
        QCOMPARE(r.tapeBackups.size(), 1);
    }

    void errorDetail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        const auto row = [](const char *name, const char *text, const char *detail) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(detail);
        };
        // The text between the last two quotes is taken. There are four here, and the earlier pair
        // around error is passed over.
        row("two quotes", "HTTP 500: {\"error\": \"disk full\"}", "disk full");
        row("none", "timed out", "timed out");
        // A single quote makes no pair, so the text comes back unchanged.
        row("one", "half \"quoted", "half \"quoted");
        row("last first", "\"", "\"");
        // A pair with nothing between gives an empty detail, not the whole text.
        row("empty between", "a\"\"b", "");
        row("empty", "", "");
    }

    void errorDetail()
    {
        QFETCH(QString, text);
        QFETCH(QString, detail);
        QCOMPARE(AssetDeleteWorker::errorDetail(text), detail);
    }

    void confirmationText()
    {
        AssetDeleteRecord plain;
        plain.deleteMetadata = true;
        const QString without = AssetDeleteWorker::confirmationText({plain});
        QVERIFY(without.startsWith(QStringLiteral("Are you sure you want to delete the selected data? \n\n")));
        QVERIFY(without.contains(QStringLiteral("0 Kelm proxy clip(s).\n1 Kelm metadata entries.\n0 Quillmere online "
                                                "clip(s).\n0 Zuv Disk backup clip(s).\n0 Zuv Tape backup clip(s).\n")));
        QVERIFY(!without.contains(QStringLiteral("AAF")));
        QVERIFY(!without.contains(QStringLiteral("Trash")));

        AssetDeleteRecord full = fullRecord();
        // Counts are summed over the records: both delete metadata, giving 2, while the online
        // clip and the AAF file come from full alone.
        const QString with = AssetDeleteWorker::confirmationText({full, plain});
        QVERIFY(with.contains(QStringLiteral("1 Quillmere online clip(s).")));
        QVERIFY(with.contains(QStringLiteral("2 Kelm metadata entries.")));
        QVERIFY(with.contains(QStringLiteral("1 Kelm AAF file(s).")));
        QVERIFY(with.contains(QStringLiteral("\"Manage Trash\"")));
    }
};

// No widget is created, so a core application is enough. The .moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAssetDeleteWorker)
#include "tst_assetdeleteworker.moc"
