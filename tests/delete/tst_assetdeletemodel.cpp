/*
 * Checks the tree offered for a deletion and the records made from its check marks. DeleteEntries
 * first groups the copies and backups that the rules allow, and AssetDeleteModel then shows such
 * parts in one of several views. Two fixed clips cover a locked copy, three servers, disk and tape
 * backups and a proxy. Rules, locks and model are built in that dependency order in each test,
 * with the locks outliving the rules that point to them. The views may order things differently,
 * but the resulting records must agree.
 */
#include "deletefixture.h"
#include "delete/assetdeletemodel.h"
#include "delete/deleteentries.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace DeleteFixture;

namespace {

QStringList childNames(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r)
        names << model.index(r, 0, parent).data().toString();
    return names;
}

// Walks down from the root by display name and takes the first match on each level. Both an
// unknown name and an empty path give an invalid index, so callers check isValid() where a wrong
// name should be reported clearly.
QModelIndex find(const QAbstractItemModel &model, const QStringList &path)
{
    QModelIndex at;
    for (const QString &name : path) {
        const QStringList names = childNames(model, at);
        const int row = names.indexOf(name);
        if (row < 0)
            return {};
        at = model.index(row, 0, at);
    }
    return at;
}

} // namespace

class TestAssetDeleteModel : public QObject
{
    Q_OBJECT

private:
    // Read once per run; locks are set a day after it, so they cannot end while the tests run.
    QDateTime m_now = QDateTime::currentDateTimeUtc();

    //! Clip 1: online on news (two copies, one locked) and share, archived with
    //! two disk backups of one raid; clip 2: proxy, online on sport.
    QList<DeletableAsset> assets() const
    {
        // "news" and "RAID7" in the tag are what tie a disk backup to its media space and to the
        // RAID of servedContext(). Clip 1 has status 3, which lacks the proxy bit 8; clip 2 has 9,
        // which is 8 and 1.
        const QString disk = QStringLiteral("x-y-z-news-RAID7");
        return {clip(1,
                     {location(1, 11, QStringLiteral("news")), location(2, 12, QStringLiteral("news")),
                      location(3, 13, QStringLiteral("share"))},
                     {backup(5, 1, 1, disk), backup(6, 1, 2, disk), backup(7, 2, 1, QStringLiteral("tape"))}, 3),
                clip(2, {location(4, 14, QStringLiteral("sport"))}, {}, 9)};
    }

private slots:
    void entries()
    {
        // Locks location 12, which is the copy with file 2 on news.
        ArchiveLocks locks(lockTable({{12, m_now.addDays(1)}}));
        DeleteRules rules(servedContext(), &locks);
        DeleteEntries entries(rules);
        for (const DeletableAsset &a : assets())
            entries.prepare(a);
        const QList<OnlineEntry> &online = entries.onlineEntries();
        QCOMPARE(online.size(), 3);
        // The locked copy is not offered, though its media space is.
        QCOMPARE(online.at(0).groupPath(), QStringList({"Online Storage: 10.0.0.1", "Unmanaged", "news"}));
        QCOMPARE(online.at(0).locations.size(), 1);
        QCOMPARE(online.at(0).locations.first().fileID(), 1);
        // External storage is offered under its storage kind's text.
        QCOMPARE(online.at(1).name, QStringLiteral("share"));
        QVERIFY(online.at(1).type.endsWith(QStringLiteral(" Mediaspace")));
        QCOMPARE(online.at(2).name, QStringLiteral("sport"));

        const QList<BackupEntry> &backups = entries.backupEntries();
        // Disk backups 5 and 6 share a RAID and a space and so form one entry; tape backup 7 forms
        // the other. Backup 6 is offered although the online copy of its file 2 is locked.
        QCOMPARE(backups.size(), 2);
        QCOMPARE(backups.at(0).group, QStringLiteral("Zuv Disk: archive-1: first raid"));
        QCOMPARE(backups.at(0).name, QStringLiteral("news"));
        QCOMPARE(backups.at(0).type, QStringLiteral("Unmanaged"));
        QCOMPARE(backups.at(0).backups.size(), 2);
        QCOMPARE(backups.at(1).kind, 2);
        QCOMPARE(backups.at(1).type, QStringLiteral("Unknown"));
    }

    void views_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QStringList>("top");
        QTest::newRow("clip") << int(AssetDeleteModel::ClipView) << QStringList{"clip 1", "clip 2"};
        QTest::newRow("type") << int(AssetDeleteModel::TypeView)
                              << QStringList{"Kelm Metadata", "Online Storage", "Backups", "Kelm Proxy Files"};
        QTest::newRow("location") << int(AssetDeleteModel::LocationView)
                                  << QStringList{"Online Storage: 10.0.0.1", "Online Storage: 10.0.0.3",
                                                 "Online Storage: 10.0.0.2", "Zuv Disk: archive-1: first raid",
                                                 "Zuv Tape: : ", "Kelm Metadata", "Kelm Proxy Files"};
        QTest::newRow("nle") << int(AssetDeleteModel::NLEView)
                             << QStringList{"Unmanaged", "SMB Mediaspace", "Unknown"};
        // 48 is no known view. It has the same top level as the clip view, which the model falls
        // back to after a warning.
        QTest::newRow("unsupported") << 48 << QStringList{"clip 1", "clip 2"};
    }

    // Every view is a sound model, and every view hands over the same deletion
    // when everything is checked: each copy and backup once.
    void views()
    {
        QFETCH(int, view);
        QFETCH(QStringList, top);
        ArchiveLocks locks(lockTable({{12, m_now.addDays(1)}}));
        DeleteRules rules(servedContext(), &locks);
        // Has to be set before the model is built, since the warning comes from there. Qt Test
        // also fails the row if the warning does not appear.
        if (view == 48)
            QTest::ignoreMessage(QtWarningMsg, "AssetDeleteModel: unsupported view type");
        AssetDeleteModel model(assets(), view, 15, rules);
        // Checks the model's structure and keeps watching it for the rest of the test; breaches
        // are reported as test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList names = childNames(model);
        QCOMPARE(names, top);

        const AssetDeleteRecordList records = model.deleteRecords();
        QCOMPARE(records.size(), 2);
        // The order of the records depends on the view, so clip 1 is picked by its id.
        const AssetDeleteRecord &first = records.at(0).entry.id() == 1 ? records.at(0) : records.at(1);
        QVERIFY(first.deleteMetadata);
        QVERIFY(!first.deleteProxy);
        QVERIFY(!first.deleteAaf);
        // Copies may also come in any order and are sorted before comparing. File 2 is locked,
        // which leaves 1 and 3.
        QList<int> files;
        for (const Kelm::LocationData &l : first.onlineLocations)
            files << l.fileID();
        std::sort(files.begin(), files.end());
        QCOMPARE(files, (QList<int>{1, 3}));
        QCOMPARE(first.diskBackups.size(), 2);
        QCOMPARE(first.tapeBackups.size(), 1);
    }

    void countsSizesAndHeader()
    {
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(servedContext(), &locks);
        // Holds clip 2 only, which has a proxy, metadata and one online copy.
        AssetDeleteModel model({assets().at(1)}, AssetDeleteModel::ClipView, 15, rules);
        const QModelIndex clip2 = model.index(0, 0);
        QCOMPARE(childNames(model, clip2), QStringList({"Kelm Proxy Files", "Kelm Metadata", "Online Storage"}));
        // Proxy, metadata and one file item below, and the clip item itself.
        QCOMPARE(model.index(0, 1).data().toInt(), 4);
        // The first child (proxy) has no size, so neither has the clip.
        QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("-"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString());
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("# Clips"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Size"));
        QCOMPARE(model.headerData(5, Qt::Vertical, Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));
    }

    // Unchecking a group disables what is below it and leaves it out; a click on
    // a partially checked item unchecks it.
    void checking()
    {
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(servedContext(), &locks);
        AssetDeleteModel model(assets(), AssetDeleteModel::TypeView, 15, rules);
        const QModelIndex online = find(model, {"Online Storage"});
        QVERIFY(online.isValid());
        const QModelIndex server = model.index(0, 0, online);
        // The item checked next is two levels below the unchecked one, so disabling must reach
        // past the direct children.
        QVERIFY(model.setData(online, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!(model.flags(model.index(0, 0, server)) & Qt::ItemIsEnabled));
        for (const AssetDeleteRecord &r : model.deleteRecords())
            QVERIFY(r.onlineLocations.isEmpty());
        // Checking the group again enables the items below. The indexes taken earlier are still
        // used, which relies on check marks changing no rows.
        QVERIFY(model.setData(online, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.flags(model.index(0, 0, server)) & Qt::ItemIsEnabled);

        const QModelIndex metadata = find(model, {"Kelm Metadata"});
        // One of the two clips' metadata items is unchecked, so the group is only partly checked.
        QVERIFY(model.setData(model.index(0, 0, metadata), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(metadata.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        // setData returns true although the item does not end up with the value asked for: a view
        // sends Checked on such a click, and the model turns it into Unchecked.
        QVERIFY(model.setData(metadata, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(metadata.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        model.setAllChecked(false);
        // With nothing checked there are no records at all, rather than one empty record for each
        // clip.
        QVERIFY(model.deleteRecords().isEmpty());
        model.setAllChecked(true);
        QCOMPARE(model.deleteRecords().size(), 2);
    }

    // Part flags off: the file items start unchecked below checked path items.
    void partFlags()
    {
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(servedContext(), &locks);
        // Only the metadata flag is passed, against 15 in the other tests.
        AssetDeleteModel model(assets(), AssetDeleteModel::LocationView, AssetDeleteModel::MetaData, rules);
        const QModelIndex server = find(model, {"Online Storage: 10.0.0.1"});
        // Path items start checked whatever the flags are, so the server is partly checked and not
        // unchecked. The records must follow the file items, or copies would be deleted that were
        // never chosen.
        QCOMPARE(server.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        for (const AssetDeleteRecord &r : model.deleteRecords()) {
            QVERIFY(r.deleteMetadata);
            QVERIFY(r.onlineLocations.isEmpty());
            QVERIFY(r.diskBackups.isEmpty() && r.tapeBackups.isEmpty() && !r.deleteProxy);
        }
    }

    void noAssets()
    {
        ArchiveLocks locks(lockTable({}));
        DeleteRules rules(servedContext(), &locks);
        // An empty list must give an empty tree in each of these views, with no group headings
        // left standing.
        for (int view : {16, 32, 64, 128}) {
            AssetDeleteModel model({}, view, 15, rules);
            QCOMPARE(model.rowCount(), 0);
            QVERIFY(model.deleteRecords().isEmpty());
        }
    }
};

QTEST_MAIN(TestAssetDeleteModel)
#include "tst_assetdeletemodel.moc"
