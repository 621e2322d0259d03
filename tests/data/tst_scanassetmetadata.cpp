/*
 * Checks how asset metadata supplied as JSON is read, written back and passed on to clips and
 * assets. A ScanAssetMetaData is filled by fromJSON or by hand, then the AssetIO functions copy it
 * into the Kelm objects, which mark what was changed. Where warnings matter, a MessageLog is
 * created before the call under check, so that it catches them.
 */
#include "data/assetdata.h"
#include "data/clipdata.h"
#include "data/scanassetmetadata.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::MessageLog;

class TestScanAssetMetaData : public QObject
{
    Q_OBJECT

private slots:
    void readAndWrite_data();
    void readAndWrite();
    void appliedToClip();
    void customValues();
};

void TestScanAssetMetaData::readAndWrite_data()
{
    QTest::addColumn<QVariantMap>("json");
    QTest::addColumn<QVariantMap>("written");
    QTest::addColumn<int>("warnings");
    QTest::newRow("empty") << QVariantMap() << QVariantMap() << 0;
    // With both keys present the value of comments is kept, is written back under comment, and
    // costs one warning.
    QTest::newRow("comments wins") << QVariantMap{ { "comment", "a" }, { "comments", "b" } }
                                   << QVariantMap{ { "comment", "b" } } << 1;
    // Ids of 0 and -1 are left out on writing without a warning, while the offset of 0 in the next
    // row is a real value and stays.
    QTest::newRow("ids below 1") << QVariantMap{ { "project_id", 0 }, { "project_folder_id", -1 } } << QVariantMap() << 0;
    QTest::newRow("offset 0") << QVariantMap{ { "thumbnail_offset", 0 } } << QVariantMap{ { "thumbnail_offset", 0 } } << 0;
    QTest::newRow("braced uuid") << QVariantMap{ { "asset_uuid", "{0f0e0d0c-0b0a-4900-8000-000000000001}" } }
                                 << QVariantMap{ { "asset_uuid", "0f0e0d0c-0b0a-4900-8000-000000000001" } } << 0;
    QTest::newRow("custom") << QVariantMap{ { "custom", QVariantMap{ { "field_a", 1 } } } }
                            << QVariantMap{ { "custom", QVariantMap{ { "field_a", 1 } } } } << 0;
}

void TestScanAssetMetaData::readAndWrite()
{
    QFETCH(QVariantMap, json);
    QFETCH(QVariantMap, written);
    QFETCH(int, warnings);
    ScanAssetMetaData data;
    // Set so that the empty row proves a read clears the object first: a scene left over would
    // turn up in the written map.
    data.scene = QStringLiteral("reset by reading");
    MessageLog log;
    data.fromJSON(json);
    QCOMPARE(data.toJSON().toMap(), written);
    QCOMPARE(log.warnings().size(), warnings);
}

void TestScanAssetMetaData::appliedToClip()
{
    Kelm::ClipData clip;
    // The supplied scene stays empty, so this value must survive: an empty supplied field does not
    // overwrite the clip.
    clip.metadata().setScene(QStringLiteral("kept"));
    ScanAssetMetaData supplied;
    supplied.clipName = QStringLiteral("A001");
    supplied.tape = QStringLiteral("T1");
    AssetIO::applySuppliedMetaData(supplied, clip);
    QCOMPARE(clip.metadata().clipName(), QStringLiteral("A001"));
    QCOMPARE(clip.metadata().scene(), QStringLiteral("kept"));
    QCOMPARE(clip.capture().tape(), QStringLiteral("T1"));
    QVERIFY(clip.capture().isFieldModified(Kelm::CaptureData::TapeField));
}

void TestScanAssetMetaData::customValues()
{
    ScanAssetMetaData supplied;
    // Just field_genre reaches the asset; Genre is dropped and accounts for the one warning.
    supplied.custom = QVariantMap{ { "field_genre", "news" }, { "Genre", "sport" } };
    Kelm::AssetData asset;
    MessageLog log;
    AssetIO::addSuppliedCustomMetaData(supplied, asset);
    QCOMPARE(asset.custom(), (QVariantMap{ { "field_genre", "news" } }));
    QVERIFY(asset.isCustomModified(QStringLiteral("field_genre")));
    QCOMPARE(log.warnings().filter("addSuppliedCustomMetaData").size(), 1);
}

QTEST_MAIN(TestScanAssetMetaData)
#include "tst_scanassetmetadata.moc"
