/*
 * Takes an imported clip through the whole supplied metadata path: suppliedMetaDataFromClip, a
 * JSON round trip, then the two calls that write onto a live clip. A field lost in any of these
 * steps shows up in the final comparisons.
 */
#include "assetio/suppliedmetadata.h"
#include "data/clipdata.h"

#include <QtTest>

class TestSuppliedMetaData : public QObject
{
    Q_OBJECT

private slots:
    void importedAssetOntoClip();
};

void TestSuppliedMetaData::importedAssetOntoClip()
{
    AssetIO::ImportAsset imported;
    imported.clip.metadata().setClipName("A001");
    imported.clip.metadata().setScene("5");
    imported.clip.capture().setTape("T9");
    imported.asset.setComment("from the card");
    imported.asset.setCustomValue("field_3", "wide");
    imported.logEntries = {Kelm::LogEntryData()};
    const ScanAssetMetaData supplied = AssetIO::suppliedMetaDataFromClip(imported);
    QCOMPARE(supplied.logEntries.size(), 1);
    // Nothing set an asset id or thumbnail above, so these must hold their unset values, a null id
    // and -1.
    QVERIFY(supplied.assetUuid.isNull());
    QCOMPARE(supplied.thumbnailOffset, -1);

    // Through the scan request's JSON and onto the live clip's records.
    ScanAssetMetaData sent;
    sent.fromJSON(supplied.toJSON());
    Kelm::ClipData clip;
    // Take is set on the target alone and must survive, while scene is set on both sides and the
    // supplied "5" must replace "old".
    clip.metadata().setTake("2");
    clip.metadata().setScene("old");
    AssetIO::applySuppliedMetaData(sent, clip);
    AssetIO::addSuppliedCustomMetaData(sent, clip.asset());
    QCOMPARE(clip.metadata().clipName(), QString("A001"));
    QCOMPARE(clip.metadata().scene(), QString("5"));
    QCOMPARE(clip.metadata().take(), QString("2"));
    QCOMPARE(clip.capture().tape(), QString("T9"));
    QCOMPARE(clip.asset().comment(), QString("from the card"));
    QCOMPARE(clip.asset().customValue("field_3").toString(), QString("wide"));
}

QTEST_GUILESS_MAIN(TestSuppliedMetaData)
#include "tst_suppliedmetadata.moc"
