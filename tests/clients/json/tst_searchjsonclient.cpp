#include "clients/json/searchjsonclient.h"
#include "standinclients.h"
#include "support/messagelog.h"

#include <QtTest>

using TestSupport::AtStandIn;
using TestSupport::HttpStandIn;
using TestSupport::HttpStandInReply;
using TestSupport::HttpStandInRequest;
using TestSupport::MessageLog;

namespace {

using Client = AtStandIn<Search::JSONClient>;

const QUuid cache("{c0000000-0000-4000-8000-0000000000c1}");
const QByteArray cachePath = "/search/cached/c0000000-0000-4000-8000-0000000000c1";

Kelm::UserData user()
{
    Kelm::UserData record;
    record.fromJSON(QVariantMap{ { "user_id", 3 }, { "username", "ann" } });
    return record;
}

Search::Description tapeSearch()
{
    Search::Description description;
    description.root.filters << Search::Filter(Search::TAPE, Search::EQUAL_TO, QStringLiteral("T1"));
    return description;
}

} // namespace

class TestSearchJSONClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void directSearch_data();
    void directSearch();
    void cachedSearchCreated_data();
    void cachedSearchCreated();
    void pageQueries_data();
    void pageQueries();
    void pageRead();
    void nullCacheSendsNothing();

private:
    HttpStandIn m_server;
};

void TestSearchJSONClient::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestSearchJSONClient::cleanup()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void TestSearchJSONClient::directSearch_data()
{
    QTest::addColumn<bool>("stream");
    QTest::newRow("qvariant") << true;
    QTest::newRow("json behind the gateway") << false;
}

void TestSearchJSONClient::directSearch()
{
    QFETCH(bool, stream);
    const QVariantList hits{ QVariantMap{ { "clip_id", 4 } }, QVariantMap{ { "unknown", 1 } } };
    const QByteArray path = stream ? "/search" : "/api/v2/search";
    m_server.addRoute("GET", path, { stream ? HttpStandIn::qvariant(hits) : HttpStandIn::json(hits) });
    Client client(m_server.port(), 0, user());
    client.setUseGateway(!stream);
    const QList<Search::Result> results = client.search(tapeSearch());
    QCOMPARE(results.size(), 2); // a reply element that is no hit is kept
    QCOMPARE(results.at(0).clipId, 4);
    QVERIFY(!results.at(1).isValid());
    const HttpStandInRequest request = m_server.requests().first();
    QCOMPARE(request.header("Accept"), stream ? QByteArray("application/x-qvariant") : QByteArray());
    QVERIFY(!request.hasHeader("Content-Type"));
    QCOMPARE(TestSupport::jsonBody(request), tapeSearch().root.toJSON(0));
}

void TestSearchJSONClient::cachedSearchCreated_data()
{
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<int>("total");
    QTest::addColumn<QUuid>("cacheId");
    QTest::newRow("hits") << QVariantMap{ { "results", 12 }, { "cache_id", cache.toString() } } << 12 << cache;
    QTest::newRow("no hits, cache named") << QVariantMap{ { "results", 0 }, { "cache_id", cache.toString() } } << 0
                                          << QUuid();
    QTest::newRow("count out of range") << QVariantMap{ { "results", 1e12 }, { "cache_id", cache.toString() } } << 0
                                        << QUuid();
}

void TestSearchJSONClient::cachedSearchCreated()
{
    QFETCH(QVariantMap, reply);
    QFETCH(int, total);
    QFETCH(QUuid, cacheId);
    // Behind the gateway the JSON form is asked for.
    Client client(m_server.port(), 0, user());
    client.setUseGateway(true);
    m_server.addRoute("POST", "/api/v2/search/cached", { HttpStandIn::json(reply) });
    const Search::ResultPage page = client.createCachedSearch(tapeSearch());
    QCOMPARE(page.total, total);
    QCOMPARE(page.cacheId, cacheId);
    QVERIFY(!page.complete);
    const HttpStandInRequest request = m_server.requests().first();
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QVERIFY(!request.header("Idempotency-Key").isEmpty());
}

void TestSearchJSONClient::pageQueries_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("query");
    QTest::newRow("defaults") << 0 << "" << 0 << 0 << 0 << "&sort_order=ascending&wait_for_results=true";
    QTest::newRow("fixed field, range") << int(Search::CLIPNAME) << "ignored" << 1 << 20 << 10
                                        << "&sort_order=descending&sort_by=CLIPNAME&start=20&max_results=10"
                                           "&wait_for_results=true";
    QTest::newRow("custom field encoded") << 0 << "field_a b&c" << 0 << 0 << -1
                                          << "&sort_order=ascending&sort_by=field_a%20b%26c&wait_for_results=true";
}

void TestSearchJSONClient::pageQueries()
{
    QFETCH(int, field);
    QFETCH(QString, custom);
    QFETCH(int, order);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, query);
    Search::RangeRequest request;
    request.cacheId = cache;
    request.sorting = Search::Sorting(field, custom, order);
    request.start = start;
    request.count = count;
    QCOMPARE(Search::JSONClient::rangeQuery(request), query);
}

void TestSearchJSONClient::pageRead()
{
    const QVariantMap page{ { "cache_id", cache.toString() }, { "complete", true }, { "total", 2 },
                            { "start", 0 },                   { "range", 2 },       { "results", QVariantList{ QVariantMap{ { "clip_id", 5 } } } } };
    m_server.addRoute("GET", cachePath, { HttpStandIn::qvariant(page), HttpStandIn::json("gone", 404) });
    Client client(m_server.port(), 0, user());
    Search::RangeRequest request;
    request.cacheId = cache;
    bool failed = true;
    const Search::ResultPage read = client.cachedResults(request, failed);
    QVERIFY(!failed);
    QVERIFY(read.complete);
    QCOMPARE(read.results.size(), 1);
    QCOMPARE(m_server.requests().first().target, cachePath + "?&sort_order=ascending&wait_for_results=true");
    QCOMPARE(m_server.requests().first().header("Accept"), QByteArray("application/x-qvariant"));
    client.cachedResults(request, failed);
    QVERIFY(failed);
    m_server.addRoute("DELETE", cachePath, { HttpStandIn::json(QVariant()) });
    QVERIFY(client.deleteCachedSearch(cache));
}

void TestSearchJSONClient::nullCacheSendsNothing()
{
    Client client(m_server.port(), 0, user());
    bool failed = false;
    client.cachedResults(Search::RangeRequest(), failed);
    QVERIFY(failed);
    QVERIFY(!client.deleteCachedSearch(QUuid()));
    QCOMPARE(m_server.requests().size(), 0);
}

QTEST_MAIN(TestSearchJSONClient)
#include "tst_searchjsonclient.moc"
