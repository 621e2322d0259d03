// The asset browser's way to the delete dialogs: live assets handed over as
// variants become the deletion's view of them, with their copies and backups.

#include "assets/assetsystemholder.h"
#include "assets/clip.h"
#include "assets/file.h"
#include "delete/deletedialogopener.h"
#include "support/messagelog.h"

#include <QtTest>

// Builds a live clip and a live file from plain records, passes them through assetsFrom as
// variants, and checks that IDs, copies and backups arrive in the deletion's own type.
class TestDeleteDialogOpener : public QObject
{
    Q_OBJECT

private:
    // Held from initTestCase to cleanupTestCase, so it exists before the first live asset is made
    // and goes while the application object is still there.
    std::unique_ptr<Kelm::AssetSystemHolder> m_assets;

private slots:
    void initTestCase() { m_assets = std::make_unique<Kelm::AssetSystemHolder>(3600 * 1000); }
    void cleanupTestCase() { m_assets.reset(); }

    void registers()
    {
        DeleteDialogOpener::registerInstance();
        // instance() is typed as the general deleter, so the cast proves that the registered
        // object is this opener.
        QVERIFY(dynamic_cast<DeleteDialogOpener *>(Deletion::AssetDeleter::instance()));
    }

    void assetsFromVariants()
    {
        Kelm::ClipData record;
        record.setClipID(801);
        record.metadata().setClipName(QStringLiteral("Interview"));
        record.asset().setAssetID(3801);
        record.clearModified();
        const Kelm::ClipPtr clip = Kelm::Clip::fromData(record);

        Kelm::FileData fileData;
        fileData.setFileID(802);
        Kelm::FileLocationData file(fileData);
        file.addLocation(Kelm::LocationData(802, 90, QStringLiteral("news"), QUuid(), QString(),
                                            QStringLiteral("/news/a.wav"), false, QDateTime(), QVariant()));
        Kelm::BackupLocationData backup;
        backup.setBackupLocationID(5);
        backup.setBackupType(Kelm::BackupLocationData::Disk);
        file.backupLocations() << backup;
        const Kelm::FilePtr live = Kelm::File::fromData(file);

        // Has to exist before the call, or the warning about the left-out entry would be missed.
        TestSupport::MessageLog log;
        // The number 7 is no asset: it is dropped with a warning and the rest keep their order.
        // Three variants become two assets, and the file moves from index 2 to index 1.
        const QList<DeletableAsset> assets = DeleteDialogOpener::assetsFrom(
            {QVariant::fromValue(Kelm::AssetPtr(clip.data())), QVariant(7), QVariant::fromValue(Kelm::AssetPtr(live.data()))});
        QCOMPARE(assets.size(), 2);
        QVERIFY(log.contains(QtWarningMsg, QStringList{QStringLiteral("left out")}));
        QVERIFY(assets.at(0).hasClip());
        // The clip has two IDs: 801 is its own and 3801 is that of its asset record.
        QCOMPARE(assets.at(0).id(), 801);
        QCOMPARE(assets.at(0).assetId(), 3801);
        QVERIFY(assets.at(1).hasFile());
        QCOMPARE(assets.at(1).locations().size(), 1);
        QCOMPARE(assets.at(1).locations().first().mediaSpaceLocationID(), 90);
        QCOMPARE(assets.at(1).backupLocations().size(), 1);
        // The same live asset is the same entry, whatever else changed.
        QVERIFY(assets.at(0) == DeletableAsset::fromClip(clip));
        QVERIFY(assets.at(0) != assets.at(1));
    }
};

QTEST_MAIN(TestDeleteDialogOpener)
#include "tst_deletedialogopener.moc"
