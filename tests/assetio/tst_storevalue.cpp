/*
 * Stores imported text through AssetIO::storeValue and storeMultiValue and checks what lands in an
 * ImportAsset. The tests build a field mapping from JSON, store a value through it, then read it
 * back from the clip, the asset or the message list. Custom values and comments are expected in
 * both asset.asset and asset.clip.asset(), so the two records have to stay in step. The last
 * argument decides whether the append behaviour is honoured or the new value just replaces the old
 * one.
 */
#include "assetio/storevalue.h"
#include "data/searchfield.h"
#include "support/messagelog.h"

#include <QtTest>

using AssetIO::ImportAsset;
using TestSupport::MessageLog;

namespace {

Kelm::MetadataFieldMapping mapping(const QVariantMap &json)
{
    Kelm::MetadataFieldMapping f;
    f.fromJSON(json);
    return f;
}

// The behaviour numbers used below are 0 to append, 1 to overwrite and 2 to keep a value that is
// already there.
Kelm::MetadataFieldMapping custom(const QString &name, const char *type, int behaviour, const QString &format = {})
{
    return mapping({{"custom_field", name}, {"type", type}, {"overwrite_behaviour", behaviour}, {"value_format", format}});
}

} // namespace

class TestStoreValue : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void keepBehaviour();
    void appendNeedsText();
    void fixedFields();
    void lists();
};

void TestStoreValue::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");
    // The text in brackets is a separator, written only when there is something to append to: "Day
    // 1" gives "Day 1; Scene 12", an empty field just "Scene 12".
    QTest::newRow("append") << "[; ]Scene ?" << 0 << "Day 1" << "Day 1; Scene 12";
    QTest::newRow("overwrite") << "[; ]Scene ?" << 1 << "Day 1" << "Scene 12";
    QTest::newRow("append to nothing") << "[; ]Scene ?" << 0 << "" << "Scene 12";
    // The mapping sees Q\?: ? here; the escaped mark stays literal and the second becomes 12. A
    // format without a mark, as in the next row, puts the value at its end.
    QTest::newRow("literal question mark") << "Q\\?: ?" << 1 << "" << "Q?: 12";
    QTest::newRow("prefix") << "Take-" << 1 << "" << "Take-12";
    QTest::newRow("plain") << "" << 1 << "" << "12";
    QTest::newRow("twice") << "?-?" << 1 << "" << "12-12";
}

void TestStoreValue::formats()
{
    QFETCH(QString, format);
    QFETCH(int, behaviour);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    const Kelm::MetadataFieldMapping f = custom("Notes", "QString", behaviour, format);
    ImportAsset asset;
    // Leaves the field unset, rather than set to an empty text, for rows without a current value.
    if (!current.isEmpty())
        asset.asset.setCustomValue("Notes", current);
    QVERIFY(AssetIO::storeValue(f, "12", asset, true));
    QCOMPARE(asset.asset.customValue("Notes").toString(), expected);
    QCOMPARE(asset.clip.asset().customValue("Notes").toString(), expected);
}

void TestStoreValue::keepBehaviour()
{
    ImportAsset asset;
    // A stored 0 counts as a current value, so keep must test for presence and not for truth.
    // Ignoring the 7 still returns true; the message is what tells the user.
    asset.asset.setCustomValue("Count", 0);
    QVERIFY(AssetIO::storeValue(custom("Count", "int", 2), "7", asset, true));
    QCOMPARE(asset.asset.customValue("Count").toInt(), 0);
    QCOMPARE(asset.messages.size(), 1);
    QVERIFY(asset.messages.first().startsWith("Ignoring new value 7 for field Count."));
    QVERIFY(AssetIO::storeValue(custom("Empty", "QString", 2), "new", asset, true));
    QCOMPARE(asset.asset.customValue("Empty").toString(), QString("new"));
    // Start times have no current value: keep stores them all the same.
    Kelm::MetadataFieldMapping start = mapping({{"fixed_field", "CLIP_START_TIME"}, {"overwrite_behaviour", 2}});
    // Frame 50 does not exist at 25 or 50 frames per second, so the expected time is reached only
    // if the text is read at a rate of 100.
    asset.clip.metadata().setTimecodeIn(Media::Timecode(1, 0, 0, 0, Media::FrameRate(100, 1, false)));
    QVERIFY(AssetIO::storeValue(start, "10:00:00:50", asset, true));
    QCOMPARE(asset.clip.metadata().timecodeIn(), Media::Timecode(10, 0, 0, 50, Media::FrameRate(100, 1, false)));
}

void TestStoreValue::appendNeedsText()
{
    ImportAsset asset;
    // A number has nothing to append to, so with the flag set the call fails and must not leave a
    // Count key behind. With the flag off the same mapping stores 7.
    QVERIFY(!AssetIO::storeValue(custom("Count", "int", 0), "7", asset, true));
    QVERIFY(!asset.asset.custom().contains("Count"));
    QVERIFY(AssetIO::storeValue(custom("Count", "int", 0), "7", asset, false));
    QCOMPARE(asset.asset.customValue("Count").toInt(), 7);
    QVERIFY(!AssetIO::storeValue(custom("Count", "int", 1), "seven", asset, true));
}

void TestStoreValue::fixedFields()
{
    ImportAsset asset;
    QVERIFY(AssetIO::storeValue(mapping({{"fixed_field", "SCENE"}}), "5", asset, true));
    QVERIFY(AssetIO::storeValue(mapping({{"fixed_field", "COMMENTS"}}), "note", asset, true));
    QVERIFY(AssetIO::storeValue(mapping({{"fixed_field", "TAPE"}}), "T1", asset, true));
    QCOMPARE(asset.clip.metadata().scene(), QString("5"));
    QCOMPARE(asset.asset.comment(), QString("note"));
    QCOMPARE(asset.clip.asset().comment(), QString("note"));
    QCOMPARE(asset.clip.capture().tape(), QString("T1"));
    QVERIFY(!AssetIO::storeValue(mapping({{"fixed_field", "CLIP_END_TIME"}}), "not a time", asset, true));
    // A capture date needs a value_format to be read at all. Here that is a date pattern, not the
    // question mark template of the custom fields; the 1960 date also covers times before the 1970
    // epoch.
    QVERIFY(!AssetIO::storeValue(mapping({{"fixed_field", "CAPTURED"}}), "2021-01-01", asset, true));
    QVERIFY(AssetIO::storeValue(
        mapping({{"fixed_field", "CAPTURED"}, {"value_format", "dd/MM/YYYY hh:mmZ"}}), "24/12/1960 10:00Z", asset, true));
    QCOMPARE(asset.clip.metadata().captured(), QDateTime(QDate(1960, 12, 24), QTime(10, 0), Qt::UTC));
}

void TestStoreValue::lists()
{
    ImportAsset asset;
    asset.asset.setCustomValue("Players", QStringList{"A"});
    // With the flag off, append replaces the list: A is gone and B, C remain.
    QVERIFY(AssetIO::storeMultiValue(custom("Players", "QStringList", 0), {"B", "C"}, asset, false));
    QCOMPARE(asset.asset.customValue("Players").toStringList(), (QStringList{"B", "C"}));
    MessageLog log;
    QVERIFY(!AssetIO::storeMultiValue(mapping({{"fixed_field", "CLIPNAME"}}), {"x"}, asset, true));
    QVERIFY(log.contains(QtDebugMsg, "AssetIO::storeMultiValue - aonly supported for custom fields"));
    QVERIFY(AssetIO::storeMultiValue(custom("Players", "QStringList", 2), {"D"}, asset, true));
    QCOMPARE(asset.asset.customValue("Players").toStringList(), (QStringList{"B", "C"}));
    QVERIFY(asset.messages.last().startsWith("Ignoring new values D for field Players."));
}

QTEST_GUILESS_MAIN(TestStoreValue)
#include "tst_storevalue.moc"
