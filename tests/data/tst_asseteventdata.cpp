// Asset history events.

#include "../support/messagelog.h"

#include "data/asseteventdata.h"

#include <QTest>

using namespace Kelm;

// Each private slot is a test that Qt Test runs by itself; typeTexts() runs once per row of
// typeTexts_data(). Events are built afresh in each slot, so no slot depends on another.
class TestAssetEventData : public QObject
{
    Q_OBJECT

private slots:
    void defaultEvent()
    {
        // Maps are equal only with the same keys, so this also shows that an event with no asset,
        // id or time leaves those keys out.
        const QVariantMap expected{{"event_type", "unknown"}, {"user", ""}, {"comment", ""}, {"name", ""}};
        QCOMPARE(AssetEventData().toJSON().toMap(), expected);
        QVERIFY(!AssetEventData().hasEventType());
    }

    void madeEvent()
    {
        // One second of slack lets the check hold even if a time is kept in whole seconds: an
        // event made at 10:00:00.700 and cut to 10:00:00 is still later than 09:59:59.700.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const AssetEventData a(AssetEventData::Deleted, 5, "ann", "clip", "gone");
        const AssetEventData b(AssetEventData::ProxyDownload, 5, "ann", "clip", "");
        QVERIFY(a.eventUuid() != b.eventUuid());
        QVERIFY(!a.eventUuid().isNull());
        QVERIFY(a.time() >= before && a.time().timeSpec() == Qt::UTC);
        // The 5 given above is the asset's id; the event's own id stays -1 until something sets
        // it.
        QCOMPARE(a.eventID(), -1);
        const QVariantMap json = a.toJSON().toMap();
        QCOMPARE(json.value("event_type").toString(), QStringLiteral("deleted"));
        QCOMPARE(json.value("asset_id").toInt(), 5);
        QVERIFY(json.value("time").toString().endsWith('Z'));

        AssetEventData back;
        QVERIFY(back.fromJSON(json));
        QCOMPARE(back.toJSON().toMap(), json);
        const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QCOMPARE(AssetEventData(AssetEventData::Scan, 1, "", "", "", when).time(), when);
    }

    void typeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::newRow("deleted") << "deleted" << 11;
        QTest::newRow("drag") << "drag_and_drop" << 34;
        // Type texts are matched with their case, so a capital letter is enough to fall back to 0.
        QTest::newRow("capital") << "Deleted" << 0;
        QTest::newRow("empty") << "" << 0;
        // A number given as text is not taken as a type number.
        QTest::newRow("six is unused") << "6" << 0;
    }
    void typeTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        // The log has to exist before fromJSON() runs, or the warning would go unseen.
        TestSupport::MessageLog log;
        AssetEventData event;
        event.fromJSON(QVariantMap{{"event_type", text}});
        QCOMPARE(event.eventType(), type);
        QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("assetEventTypeFromString:unknown type")), type == 0);
    }

    void unknownNumberWritesUnknown()
    {
        TestSupport::MessageLog log;
        QCOMPARE(AssetEventData::eventTypeToString(6), QStringLiteral("unknown"));
        QCOMPARE(log.warnings(), QStringList{"unknown type of asset event 6"});
    }

    void readingKeepsWhatIsLeftOut()
    {
        TestSupport::MessageLog log;
        AssetEventData event(AssetEventData::Comment, 3, "u", "n", "c");
        const QUuid uuid = event.eventUuid();
        const QDateTime time = event.time();
        // Three rules meet in this body: a time that can't be parsed leaves the old one,
        // "comments" wins over "comment", and a missing asset_id resets to -1 although a missing
        // user is kept.
        event.fromJSON(QVariantMap{{"event_type", "comment"}, {"time", "no date"}, {"comment", "a"},
                                   {"comments", "b"}});
        QCOMPARE(event.eventUuid(), uuid);
        QCOMPARE(event.time(), time);
        QCOMPARE(event.comment(), QStringLiteral("b"));
        QCOMPARE(event.user(), QStringLiteral("u"));
        QCOMPARE(event.assetID(), -1);
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("use 'comment' rather than 'comments'")));
        // Empty text clears the time, unlike the unreadable text above.
        event.fromJSON(QVariantMap{{"event_type", "comment"}, {"time", ""}});
        QVERIFY(!event.time().isValid());
    }
};

QTEST_GUILESS_MAIN(TestAssetEventData)
#include "tst_asseteventdata.moc"
