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
};

QTEST_GUILESS_MAIN(TestSearchResult)
#include "tst_searchresult.moc"
