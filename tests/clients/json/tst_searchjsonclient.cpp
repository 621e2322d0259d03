#include "clients/json/searchjsonclient.h"
#include "standinclients.h"
#include "support/messagelog.h"
#include "support/searchcatalogue.h"
#include "support/searchstandin.h"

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

// The asset behind a generated hit: its index, and its kind as the hit names it.
int assetIndex(const Search::Result &hit)
{
    for (int id : { hit.clipId, hit.logEntryId, hit.sequenceMarkerId, hit.imageId, hit.fileId, hit.sequenceId }) {
        if (id > 0)
            return id - 1;
    }
    return -1;
}

// Which generated assets a search finds and what it sorts them by, worked out
// from the stand-in's description of its assets: kind by i % 20 (0-9 clips,
// 10-12 log entries, 13-14 markers, 15 sequences, 16-18 images, 19 files), tape
// (i / 20) % 250, scene (i / 20) % 100 + 1, shot word (i / 3) % 5.
enum Scenario { Everything, OneTapeByScene, EitherByClipName, ImagesByCustom };

bool isClip(int index)
{
    return index % 20 <= 9;
}

bool foundIn(Scenario scenario, int index)
{
    switch (scenario) {
    case Everything:
        return true;
    case OneTapeByScene:
        return index % 20 <= 12 && (index / 20) % 250 == 7;
    case EitherByClipName:
        return (index / 3) % 5 == 1 || (isClip(index) && (index / 20) % 100 + 1 < 3);
    case ImagesByCustom:
        return index % 20 >= 16 && index % 20 <= 18;
    }
    return false;
}

// The key a hit sorts by (an invalid variant: none, which sorts first).
QVariant keyIn(Scenario scenario, int index, const Search::ResultWithData &hit)
{
    switch (scenario) {
    case OneTapeByScene:
        return isClip(index) ? QVariant((index / 20) % 100 + 1) : QVariant();
    case EitherByClipName:
        return isClip(index) ? QVariant(hit.name.toLower()) : QVariant();
    default:
        return QVariant();
    }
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
    void failuresAreNoEmptyAnswers_data();
    void failuresAreNoEmptyAnswers();
    void nullCacheSendsNothing();
    void pagesThroughGeneratedAssets_data();
    void pagesThroughGeneratedAssets();
    void unknownCodesRefused();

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
    QList<Search::Result> results;
    QVERIFY(client.search(tapeSearch(), results));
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
    QTest::addColumn<bool>("ok");
    QTest::newRow("hits") << QVariantMap{ { "results", 12 }, { "cache_id", cache.toString() } } << 12 << cache
                          << true;
    QTest::newRow("no hits, cache named") << QVariantMap{ { "results", 0 }, { "cache_id", cache.toString() } } << 0
                                          << QUuid() << true;
    // A reply that says no count is no search without hits.
    QTest::newRow("count out of range") << QVariantMap{ { "results", 1e12 }, { "cache_id", cache.toString() } } << 0
                                        << QUuid() << false;
    QTest::newRow("negative count") << QVariantMap{ { "results", -3 }, { "cache_id", cache.toString() } } << 0
                                    << QUuid() << false;
    QTest::newRow("no count") << QVariantMap{ { "cache_id", cache.toString() } } << 0 << QUuid() << false;
    QTest::newRow("hits without a cache") << QVariantMap{ { "results", 4 } } << 0 << QUuid() << false;
}

void TestSearchJSONClient::cachedSearchCreated()
{
    QFETCH(QVariantMap, reply);
    QFETCH(int, total);
    QFETCH(QUuid, cacheId);
    QFETCH(bool, ok);
    MessageLog log;
    // Behind the gateway the JSON form is asked for.
    Client client(m_server.port(), 0, user());
    client.setUseGateway(true);
    m_server.addRoute("POST", "/api/v2/search/cached", { HttpStandIn::json(reply) });
    Search::ResultPage page;
    QCOMPARE(client.createCachedSearch(tapeSearch(), page), ok);
    QCOMPARE(client.hasError(), !ok);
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

void TestSearchJSONClient::failuresAreNoEmptyAnswers_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<HttpStandInReply>("reply");
    // Failures the client does not repeat: each must come back as a failure.
    const HttpStandInReply refused = HttpStandIn::json(QVariantMap{ { "details", "bad tree" } }, 400);
    QTest::newRow("direct, refused") << QByteArray("GET") << QByteArray("/search") << refused;
    QTest::newRow("direct, no list") << QByteArray("GET") << QByteArray("/search")
                                     << HttpStandIn::qvariant(QVariantMap{ { "clip_id", 4 } });
    QTest::newRow("create, refused") << QByteArray("POST") << QByteArray("/search/cached") << refused;
    QTest::newRow("create, no count") << QByteArray("POST") << QByteArray("/search/cached")
                                      << HttpStandIn::qvariant(QVariantList{ 1, 2 });
    QTest::newRow("page, refused") << QByteArray("GET") << cachePath << refused;
    QTest::newRow("page, no page") << QByteArray("GET") << cachePath << HttpStandIn::qvariant(QVariantList());
    QTest::newRow("page, negative total")
        << QByteArray("GET") << cachePath
        << HttpStandIn::qvariant(QVariantMap{ { "total", -1 }, { "complete", true } });
}

void TestSearchJSONClient::failuresAreNoEmptyAnswers()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(HttpStandInReply, reply);
    MessageLog log;
    m_server.addRoute(method, path, { reply });
    Client client(m_server.port(), 0, user());
    QVERIFY(client.retry()); // the product's default
    bool answered = true;
    if (path == cachePath) {
        Search::RangeRequest request;
        request.cacheId = cache;
        bool failed = false;
        client.cachedResults(request, failed);
        answered = !failed;
    } else if (method == "POST") {
        Search::ResultPage page;
        answered = client.createCachedSearch(tapeSearch(), page);
        QCOMPARE(page.total, 0);
        QVERIFY(page.cacheId.isNull());
    } else {
        QList<Search::Result> hits{ Search::Result() };
        answered = client.search(tapeSearch(), hits);
        QVERIFY(hits.isEmpty());
    }
    QVERIFY(!answered);
    QVERIFY(client.hasError());
    QVERIFY(!client.replyDetails().isEmpty());
    QCOMPARE(m_server.requests().size(), 1);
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

void TestSearchJSONClient::pagesThroughGeneratedAssets_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<Search::Description>("description");
    QTest::addColumn<int>("sortField");
    QTest::addColumn<QString>("sortCustom");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("pageSize");

    Search::Description everything;
    everything.root.filters << Search::Filter(Search::CREATED, Search::LATER_THAN_EQUAL_TO, QDate(2021, 1, 1));
    QTest::newRow("everything, index order, 100 pages")
        << int(Everything) << everything << 0 << QString() << 0 << 1000;

    Search::Description tape;
    tape.root.filters << Search::Filter(Search::TAPE, Search::EQUAL_TO, QStringLiteral("tape007"));
    QTest::newRow("one tape by scene, descending, uneven pages")
        << int(OneTapeByScene) << tape << int(Search::SCENE) << QString() << 1 << 37;

    Search::Description either;
    either.root.rule = Search::MATCH_ANY;
    either.root.filters << Search::Filter(Search::COMMENTS, Search::CONTAINS_WORD, QStringLiteral("CLOSE"))
                        << Search::Filter(Search::SCENE, Search::LESS_THAN, QStringLiteral("3"));
    QTest::newRow("either of two, by clip name")
        << int(EitherByClipName) << either << int(Search::CLIPNAME) << QString() << 0 << 500;

    Search::Description images;
    images.root.filters << Search::Filter(Search::MEDIA_TYPE, Search::EQUAL_TO, QStringLiteral("Image"));
    QTest::newRow("images, custom sort name keeps index order, descending")
        << int(ImagesByCustom) << images << 0 << QStringLiteral("reel name") << 1 << 999;
}

void TestSearchJSONClient::pagesThroughGeneratedAssets()
{
    QFETCH(int, scenario);
    QFETCH(Search::Description, description);
    QFETCH(int, sortField);
    QFETCH(QString, sortCustom);
    QFETCH(int, order);
    QFETCH(int, pageSize);
    const auto found = [scenario](int index) { return foundIn(Scenario(scenario), index); };
    TestSupport::SearchStandIn service;
    service.useCatalogue(TestSupport::SearchCatalogue::make());
    QVERIFY(service.start());
    Client client(service.port(), 0, user());
    client.setRetry(false);
    // A search over all 100,000 assets takes longer than the stand-in clients' short default.
    client.m_timeoutMs = 30000;

    int expected = 0;
    for (int i = 0; i < TestSupport::SearchCatalogue::defaultSize; ++i)
        expected += found(i) ? 1 : 0;
    Search::ResultPage created;
    QVERIFY2(client.createCachedSearch(description, created), qPrintable(client.lastError()));
    QCOMPARE(created.total, expected);

    QVector<bool> seen(TestSupport::SearchCatalogue::defaultSize);
    QList<QPair<QVariant, int>> keys;
    for (int start = 0; start < created.total; start += pageSize) {
        Search::RangeRequest request;
        request.requestId = QUuid::createUuid();
        request.cacheId = created.cacheId;
        request.sorting = Search::Sorting(sortField, sortCustom, order);
        request.start = start;
        request.count = pageSize;
        bool failed = true;
        const Search::ResultPage page = client.cachedResults(request, failed);
        QVERIFY(!failed);
        QVERIFY(page.complete);
        QCOMPARE(page.total, expected);
        QCOMPARE(page.start, start);
        QCOMPARE(page.range, qMin(pageSize, expected - start));
        QCOMPARE(page.results.size(), page.range);
        for (const Search::ResultWithData &hit : page.results) {
            const int index = assetIndex(hit);
            QVERIFY2(index >= 0 && found(index), qPrintable(QString::number(index)));
            QVERIFY2(!seen.at(index), qPrintable(QStringLiteral("seen twice: %1").arg(index)));
            seen[index] = true;
            keys << qMakePair(keyIn(Scenario(scenario), index, hit), index);
        }
    }
    QCOMPARE(keys.size(), expected);
    // Ascending: no key first, then by key, ties by index; descending is its exact reverse.
    const auto inOrder = [](const QPair<QVariant, int> &a, const QPair<QVariant, int> &b) {
        if (a.first.isValid() != b.first.isValid())
            return !a.first.isValid();
        if (a.first != b.first)
            return a.first.type() == QVariant::String ? a.first.toString() < b.first.toString()
                                                      : a.first.toInt() < b.first.toInt();
        return a.second < b.second;
    };
    for (int at = 1; at < keys.size(); ++at) {
        const auto &before = order == 0 ? keys.at(at - 1) : keys.at(at);
        const auto &after = order == 0 ? keys.at(at) : keys.at(at - 1);
        QVERIFY2(inOrder(before, after), qPrintable(QStringLiteral("out of order at %1: asset %2 after %3")
                                                         .arg(at)
                                                         .arg(keys.at(at).second)
                                                         .arg(keys.at(at - 1).second)));
    }
    QVERIFY(client.deleteCachedSearch(created.cacheId));
    QCOMPARE(service.cachedSearches(), 0);
}

void TestSearchJSONClient::unknownCodesRefused()
{
    TestSupport::SearchStandIn service;
    service.useCatalogue(TestSupport::SearchCatalogue::make(100));
    QVERIFY(service.start());
    Client client(service.port(), 0, user());
    client.setRetry(false);
    Search::Description description;
    description.root.filters << Search::Filter(Search::ARCHIVE_TYPE, Search::CONTAINS, QStringLiteral("lto"));
    Search::ResultPage page;
    QVERIFY(!client.createCachedSearch(description, page));
    QCOMPARE(page.total, 0);
    QVERIFY(client.hasError());
    QVERIFY2(client.lastError().contains(QLatin1String("ARCHIVE_TYPE")), qPrintable(client.lastError()));
    QCOMPARE(service.cachedSearches(), 0);
}

QTEST_MAIN(TestSearchJSONClient)
#include "tst_searchjsonclient.moc"
