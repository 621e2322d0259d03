#include "search/searchresult.h"

#include <QRegularExpression>
#include <QTest>

using namespace Search;

class TestSearchResult : public QObject
{
    Q_OBJECT

private slots:
    void validity()
    {
        Result result;
        QVERIFY(result.fromJSON(QVariantMap{{"project_id", 4}}));
        QVERIFY(!result.isValid());
        QVERIFY(result.fromJSON(QVariantMap{{"clip_id", 0}, {"marker_id", 5}}));
        QVERIFY(result.isValid());
        QCOMPARE(result.toJSON().toMap(), (QVariantMap{{"clip_id", 0}, {"marker_id", 5}, {"project_id", 4}}));
        QCOMPARE(Result().toJSON().toMap(), QVariantMap());
    }

    void hitWithData()
    {
        ResultWithData hit;
        QTest::ignoreMessage(QtWarningMsg, "SearchResult::fromJSON: use 'comment' rather than 'comments'");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignoring unreadable \"out\""));
        QVERIFY(hit.fromJSON(QVariantMap{{"log_entry_id", 3}, {"comment", "a"}, {"comments", "b"},
                                         {"in", "10:00:00:00:25/1"}, {"out", "10:00:01:00"},
                                         {"data", QVariantMap{{"clip_id", 9}}}}));
        QCOMPARE(hit.comment, QString("b"));
        const QVariantMap json = hit.toJSON().toMap();
        QCOMPARE(json.value("in_time"), json.value("in"));
        QVERIFY(!json.contains("out") && !json.contains("time"));

        ResultWithData clipHit;
        QVERIFY(clipHit.fromJSON(QVariantMap{{"clip_id", 9}, {"data", QVariantMap{{"clip_id", 9}}}}));
        QCOMPARE(clipHit.clip.clipID(), 9);
        QVERIFY(!clipHit.clip.isModified());
    }

    void page()
    {
        const QVariantMap body{{"cache_id", QUuid::createUuid().toString()}, {"total", 40}, {"range", 2},
                               {"results", QVariantList{QVariantMap{{"project_id", 1}}, QVariantMap{{"file_id", 3}}}}};
        ResultPage page;
        QVERIFY(page.fromJSON(body));
        QVERIFY(page.fromJSON(body));
        QCOMPARE(page.results.size(), 1); // the hit without an identifier is dropped; a second read adds none
        QCOMPARE(page.total, 40);
        QVERIFY(!page.cacheId.isNull());
    }

    // Numbers arrive as JSON doubles: one outside the 32-bit range must not
    // become an identifier or a count by an undefined conversion.
    void outOfRangeNumbers_data()
    {
        QTest::addColumn<QVariantMap>("hit");
        QTest::addColumn<QVariantMap>("written");
        QTest::newRow("huge id") << QVariantMap{{"clip_id", 1e20}, {"marker_id", 5.0}}
                                 << QVariantMap{{"marker_id", 5}};
        QTest::newRow("id just above int") << QVariantMap{{"file_id", 2147483648.0}} << QVariantMap();
        QTest::newRow("huge negative id") << QVariantMap{{"image_id", -1e12}, {"sequence_id", 7.0}}
                                          << QVariantMap{{"sequence_id", 7}};
        QTest::newRow("largest id kept") << QVariantMap{{"log_entry_id", 2147483647.0}}
                                         << QVariantMap{{"log_entry_id", 2147483647}};
    }

    void outOfRangeNumbers()
    {
        QFETCH(QVariantMap, hit);
        QFETCH(QVariantMap, written);
        Result result;
        if (written.size() < hit.size())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Result::fromJSON - ignoring unreadable"));
        QVERIFY(result.fromJSON(hit));
        QCOMPARE(result.toJSON().toMap(), written);
    }

    void pageCountsOutOfRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("total") << "total" << 1e20;
        QTest::newRow("start") << "start" << 4294967296.0;
        QTest::newRow("range") << "range" << -1e15;
    }

    void pageCountsOutOfRange()
    {
        QFETCH(QString, key);
        QFETCH(double, value);
        QVariantMap body{{"total", 40.0}, {"start", 0.0}, {"range", 1.0},
                         {"results", QVariantList{QVariantMap{{"file_id", 3.0}}}}};
        body.insert(key, value);
        ResultPage page;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ResultPage::fromJSON - refused page"));
        QVERIFY(!page.fromJSON(body));
        QVERIFY(page.results.isEmpty());
        QCOMPARE(page.total, 0);
    }
};

QTEST_GUILESS_MAIN(TestSearchResult)
#include "tst_searchresult.moc"
